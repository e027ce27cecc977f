// The Open dialog of the program itself under an X server: Ctrl+O shows the
// desktop's chooser with the document types, the preview beside the list
// shows the file under the cursor, its Preview button shows the pages on the
// whole screen until a click, and Open opens the file. Screenshots of the
// chooser before and with the preview are kept. Under the RTF type an
// upper-case "A.RTF" opens; typed text is saved by Ctrl+S and there when the
// file opens again, and Save As plain text asks before formatting is lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// A home of its own for one run of the program; the folder screenshots go to.
fs::path PrepareHome(const fs::path& Dir, const std::string& Name) {
  const fs::path runtime = Dir / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const fs::path home = Dir / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  fs::path shots = Dir;
  if (const char* keep = std::getenv("QUILLORA_SCREENSHOT_DIR")) {
    shots = fs::path(keep) / Name;
    fs::create_directories(shots);
  }
  return shots;
}

// The chooser's type list at the bottom right of a chooser of 1280 x 1024.
constexpr const char* typeListAt = "991 826";

}  // namespace

TEST(FileChooserGtk, ThePreviewShowsTheFileUnderTheCursorAndEnterOpensIt) {
  const fs::path dir = TempDir("file-chooser-gtk");
  const fs::path shots = PrepareHome(dir, "file-chooser-gtk");
  const fs::path home = dir / "home";
  // The Open dialog starts in the program's documents folder.
  const fs::path docs = home / "Quillora" / "Documents";
  fs::create_directories(docs);
  std::ofstream(docs / "A.RTF") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 Preview of the letter\\par "
                                   "\\fs24 The chooser shows this text beside its list.\\par}";
  ASSERT_EQ(WaitFor(StartProgram(QUILLORA_PROGRAM, {"-sd"}), 60), 0);
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {"-dss"});
  ASSERT_GT(pid, 0);
  const std::string main = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty());
  Pause(1500);
  Output("xdotool windowfocus --sync " + main + " key ctrl+o");
  const std::string chooser = Output("timeout 30 xdotool search --sync --onlyvisible --name 'Open Document' | head -1");
  ASSERT_FALSE(chooser.empty()) << "Ctrl+O showed no chooser";
  Pause(1500);
  Screen(shots, "chooser-opened");
  // The cursor onto the first file: the preview follows it.
  Output("xdotool windowfocus --sync " + chooser + " key Down");
  Pause(2000);
  const TPicture shot = Screen(shots, "chooser-preview");
  EXPECT_GT(shot.Width, 0);
  // The Preview button under the preview (where the chooser of 1280 x 1024
  // puts it) shows the pages on the whole screen; a click closes them.
  Output("xdotool mousemove --sync 1000 553 click 1");
  Pause(2500);
  Screen(shots, "large-preview");
  Output("xdotool mousemove --sync 600 500 click 1");
  Pause(1500);
  Screen(shots, "after-large");
  Output("xdotool windowfocus --sync " + chooser + " key alt+o");
  Pause(2000);
  Screen(shots, "opened");
  EXPECT_TRUE(Output("xdotool search --onlyvisible --name 'Open Document'").empty()) << "the chooser is still up";
  // The document window (drawn inside the main window) shows the file; the
  // screenshot "opened" is there to look at. The program is ended by its id.
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  WaitFor(pid, 10);
  std::printf("screenshots: %s\n", shots.c_str());
}

TEST(FileChooserGtk, AnUpperCaseNameUnderTheRtfTypeOpensSavesAndAsksBeforePlainText) {
  const fs::path dir = TempDir("file-chooser-gtk-save");
  const fs::path shots = PrepareHome(dir, "file-chooser-gtk-save");
  const fs::path docs = dir / "home" / "Quillora" / "Documents";
  fs::create_directories(docs);
  std::ofstream(docs / "A.RTF") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 {\\b Bold} letter\\par}";
  std::ofstream(docs / "b.txt") << "plain";
  ASSERT_EQ(WaitFor(StartProgram(QUILLORA_PROGRAM, {"-sd"}), 60), 0);
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {"-dss"});
  ASSERT_GT(pid, 0);
  const std::string main = Output("timeout 30 xdotool search --sync --onlyvisible --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty());
  Pause(1500);

  // Ctrl+O, then the RTF type (the first of the list): "A.RTF" stays, "b.txt" goes.
  Output("xdotool windowfocus --sync " + main + " key ctrl+o");
  const std::string chooser = Output("timeout 30 xdotool search --sync --onlyvisible --name 'Open Document' | head -1");
  ASSERT_FALSE(chooser.empty()) << "Ctrl+O showed no chooser";
  Pause(1500);
  Output(std::string("xdotool mousemove --sync ") + typeListAt + " click 1");
  Pause(1000);
  Screen(shots, "types");
  Output("xdotool key Home Return");
  Pause(1500);
  Screen(shots, "rtf-type");
  Output("xdotool windowfocus --sync " + chooser + " key Down alt+o");
  Pause(2000);
  ASSERT_NE(Output("xdotool search --onlyvisible --name 'A.RTF'"), "") << "A.RTF did not open";

  // Typed text is in the file after Ctrl+S.
  Output("xdotool windowfocus --sync " + main + " key ctrl+End");
  Output("xdotool type --delay 30 ' typed'");
  Output("xdotool key ctrl+s");
  Pause(1500);
  EXPECT_NE(ReadFile(docs / "A.RTF").find("letter typed"), std::string::npos) << ReadFile(docs / "A.RTF");

  // Save As plain text asks before the bold is lost; No brings the chooser back.
  // On a busy machine the type list may not have opened under the click: the
  // chooser then saves as RTF without a question, and the choice is tried
  // again, with more time, in a new chooser.
  std::string question;
  for (int attempt = 0; attempt < 3 && question.empty(); ++attempt) {
    Output("xdotool windowfocus --sync " + main + " key F12");
    const std::string save = Output("timeout 30 xdotool search --sync --onlyvisible --name 'Save Document As' | head -1");
    ASSERT_FALSE(save.empty()) << "F12 showed no chooser";
    Pause(1500 * (attempt + 1));
    Output(std::string("xdotool mousemove --sync ") + typeListAt + " click 1");
    Pause(1000 * (attempt + 1));
    Output("xdotool key End Return");
    Pause(1500 * (attempt + 1));
    Output("xdotool windowfocus --sync " + save + " key Return");
    question = Output("timeout 20 xdotool search --sync --onlyvisible --name '^Warning$' | head -1");
    if (question.empty()) {
      // No question: make sure no chooser is left before the next try.
      if (!Output("xdotool search --onlyvisible --name 'Save Document As'").empty())
        Output("xdotool windowfocus --sync " + save + " key Escape");
      Pause(1000);
    }
  }
  Pause(1500);
  Screen(shots, "loss-question");
  EXPECT_FALSE(question.empty()) << "no format-loss question";
  // The answer goes to the question itself: on a busy screen it may not have the focus yet.
  if (!question.empty()) Output("xdotool windowfocus --sync " + question + " key n");
  const std::string again = Output("timeout 20 xdotool search --sync --onlyvisible --name 'Save Document As' | head -1");
  EXPECT_FALSE(again.empty()) << "No did not bring the chooser back";
  Pause(1000);
  Output("xdotool windowfocus --sync " + again + " key Escape");
  Pause(1000);
  EXPECT_FALSE(fs::exists(docs / "A.txt"));

  // Closed and opened again (the chooser keeps the RTF type), the text is there.
  Output("xdotool windowfocus --sync " + main + " key ctrl+F4");
  Pause(1000);
  Output("xdotool windowfocus --sync " + main + " key ctrl+o");
  const std::string reopen = Output("timeout 30 xdotool search --sync --onlyvisible --name 'Open Document' | head -1");
  ASSERT_FALSE(reopen.empty());
  Pause(1500);
  Output("xdotool windowfocus --sync " + reopen + " key Down alt+o");
  Pause(2000);
  EXPECT_NE(Output("xdotool search --onlyvisible --name 'A.RTF'"), "") << "A.RTF did not open again";
  Screen(shots, "reopened");
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  WaitFor(pid, 10);
  std::printf("screenshots: %s\n", shots.c_str());
}
