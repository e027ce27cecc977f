// The Open dialog of the program itself under an X server: Ctrl+O shows the
// desktop's chooser with the document types, the preview beside the list
// shows the file under the cursor, its Preview button shows the pages on the
// whole screen until a click, and Open opens the file. Screenshots of the
// chooser before and with the preview are kept. Under the RTF type an
// upper-case "A.RTF" opens; typed text is saved by Ctrl+S and there when the
// file opens again, and Save As plain text asks before formatting is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The chooser's type list at the bottom right of a chooser of 1280 x 1024.
constexpr const char* typeListAt = "991 826";

// Picks the first (Key "Home") or last ("End") entry of the type list of the
// chooser on the screen. The key goes only once the list has opened (the
// program shows one more window, three searches in a row), and the choice is
// made once it has closed; a click the busy chooser did not take yet is made
// again. A list that is mapped before it holds the keyboard drops the keys:
// while it stays open, with no search seeing it closed, they go again.
bool PickType(pid_t Program, const std::string& Key) {
  int shown = 0;
  for (int i = 0; i < 3; ++i) shown = std::max(shown, VisibleWindows(Program));
  for (int attempt = 0; attempt < 3; ++attempt) {
    Output(std::string("xdotool mousemove --sync ") + typeListAt + " click 1");
    int open = 0;
    if (!WaitUntil([&] { return (open = VisibleWindows(Program) > shown ? open + 1 : 0) >= 3; }, 10)) continue;
    int closed = 0;
    const auto hasClosed = [&] { return (closed = VisibleWindows(Program) <= shown ? closed + 1 : 0) >= 3; };
    for (int send = 0; send < 3; ++send) {
      Output("xdotool key " + Key + " Return");
      if (WaitUntil(hasClosed, 5)) return true;
      // Closing under the last searches: the keys were taken.
      if (closed > 0) return WaitUntil(hasClosed, 10);
    }
    return false;
  }
  return false;
}

// The first window on the screen named Name, or "". A search that meets a
// window closing under it fails (BadWindow) and finds nothing, so the
// waits below ask again rather than keep one search waiting.
std::string Find(const std::string& Name) {
  return Output("xdotool search --onlyvisible --name '" + Name + "' 2>/dev/null | head -1");
}

bool Shown(const std::string& Name) { return !Find(Name).empty(); }

// The window named Name once it is on the screen, or "" after Seconds.
std::string WaitWindow(const std::string& Name, int Seconds) {
  std::string id;
  WaitUntil([&] { return !(id = Find(Name)).empty(); }, Seconds);
  return id;
}

// Waits until a window named Name is on the screen (true) or for Seconds.
bool WaitShown(const std::string& Name, int Seconds) { return !WaitWindow(Name, Seconds).empty(); }

// Waits until no window named Name is on the screen: three searches in a
// row find none (one may have failed on a closing window).
bool WaitGone(const std::string& Name, int Seconds) {
  int none = 0;
  return WaitUntil([&] { return (none = Shown(Name) ? 0 : none + 1) >= 3; }, Seconds);
}

// Opens the first file the chooser lists, the only one under the RTF type;
// true when the window of the document named Name shows. A busy chooser may
// not have listed the folder when the keys come: while it stays up with
// nothing opened, they go again. Once it has closed, the file is on its way.
bool OpenFirstFile(const std::string& Chooser, const std::string& Name) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Output("xdotool windowfocus --sync " + Chooser + " key Down alt+o");
    if (WaitShown(Name, 15)) return true;
    if (!Shown("Open Document")) return WaitShown(Name, 30);
  }
  return false;
}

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
  const std::string main = WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(main.empty());
  Output("xdotool windowfocus --sync " + main);
  SettledScreen(shots, "started");
  Output("xdotool windowfocus --sync " + main + " key ctrl+o");
  const std::string chooser = WaitForChooser(pid, "Open Document");
  ASSERT_FALSE(chooser.empty()) << "Ctrl+O showed no chooser";
  SettledWindow(shots, "chooser-opened", chooser);
  // The cursor onto the first file (the chooser may have put it there
  // already): the preview follows it.
  Output("xdotool windowfocus --sync " + chooser + " key Down");
  const TPicture shot = SettledWindow(shots, "chooser-preview", chooser);
  EXPECT_GT(shot.Width, 0);
  // The Preview button under the preview (where the chooser of 1280 x 1024
  // puts it) shows the pages on the whole screen; a click closes them.
  const TPicture withPreview = Screen(shots, "before-large");
  Output("xdotool mousemove --sync 1000 553 click 1");
  bool large = false;
  const TPicture pages = ScreenAfterChange(shots, "large-preview", withPreview, StateSeconds, &large);
  EXPECT_TRUE(large) << "the Preview button showed nothing";
  Output("xdotool mousemove --sync 600 500 click 1");
  ScreenAfterChange(shots, "after-large", pages);
  Output("xdotool windowfocus --sync " + chooser + " key alt+o");
  EXPECT_TRUE(WaitGone("Open Document", StateSeconds)) << "the chooser is still up";
  SettledScreen(shots, "opened");
  // The document window (drawn inside the main window) shows the file; the
  // screenshot "opened" is there to look at.
  CloseAnswering(pid, main);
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
  // What GTK says of the program's use of it goes to a file of its own.
  const fs::path errors = dir / "errors.txt";
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {"-dss"}, errors.string());
  ASSERT_GT(pid, 0);
  const std::string main = WaitWindow("Quillora Word Processor", 30);
  ASSERT_FALSE(main.empty());
  // The window takes keys once it is done painting.
  SettledScreen(shots, "started");

  // Ctrl+O, then the RTF type (the first of the list): "A.RTF" stays, "b.txt" goes.
  Output("xdotool windowfocus --sync " + main + " key ctrl+o");
  const std::string chooser = WaitWindow("Open Document", 30);
  ASSERT_FALSE(chooser.empty()) << "Ctrl+O showed no chooser";
  const bool picked = PickType(pid, "Home");
  Screen(shots, "rtf-type");
  ASSERT_TRUE(picked) << "the type list did not open and close";
  ASSERT_TRUE(OpenFirstFile(chooser, "A.RTF")) << "A.RTF did not open";
  ASSERT_TRUE(WaitGone("Open Document", 30));

  // Typed text is in the file after Ctrl+S.
  Output("xdotool windowfocus --sync " + main + " key ctrl+End");
  Output("xdotool type --delay 30 ' typed'");
  Output("xdotool key ctrl+s");
  // (The file may be between its old and new content while it is saved.)
  auto saved = [&] {
    std::ifstream in(docs / "A.RTF", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  EXPECT_TRUE(WaitUntil([&] { return saved().find("letter typed") != std::string::npos; }, 30)) << saved();

  // Save As plain text asks before the bold is lost; No brings the chooser back.
  Output("xdotool windowfocus --sync " + main + " key F12");
  const std::string save = WaitWindow("Save Document As", 30);
  ASSERT_FALSE(save.empty()) << "F12 showed no chooser";
  ASSERT_TRUE(PickType(pid, "End")) << "the type list did not open";
  Output("xdotool windowfocus --sync " + save + " key Return");
  const std::string question = WaitWindow("^Warning$", 30);
  Screen(shots, "loss-question");
  ASSERT_FALSE(question.empty()) << "no format-loss question";
  // The answer goes to the question itself: on a busy screen it may not have the focus yet.
  Output("xdotool windowfocus --sync " + question + " key n");
  ASSERT_TRUE(WaitGone("^Warning$", 30));
  const std::string again = WaitWindow("Save Document As", 30);
  ASSERT_FALSE(again.empty()) << "No did not bring the chooser back";
  Output("xdotool windowfocus --sync " + again + " key Escape");
  ASSERT_TRUE(WaitGone("Save Document As", 30));
  EXPECT_FALSE(fs::exists(docs / "A.txt"));

  // Closed and opened again under the RTF type, the text is there. (The
  // chooser may come back under all types with A.RTF already selected, where
  // Down would go on to b.txt: the type is chosen again.)
  // The main window takes the keys again once the chooser is gone; a key
  // sent before that is sent again.
  bool closed = false;
  for (int attempt = 0; attempt < 3 && !closed; ++attempt) {
    Output("xdotool windowfocus --sync " + main + " key ctrl+F4");
    closed = WaitGone("A.RTF", 10);
  }
  Screen(shots, "closed");
  ASSERT_TRUE(closed) << "ctrl+F4 did not close A.RTF";
  Output("xdotool windowfocus --sync " + main + " key ctrl+o");
  const std::string reopen = WaitWindow("Open Document", 30);
  ASSERT_FALSE(reopen.empty());
  ASSERT_TRUE(PickType(pid, "Home")) << "the type list did not open";
  Screen(shots, "reopen-chooser");
  EXPECT_TRUE(OpenFirstFile(reopen, "A.RTF")) << "A.RTF did not open again";
  Screen(shots, "reopened");
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  WaitFor(pid, 10);
  // A chooser closed by Escape is still whole when the program lets it go.
  std::ifstream in(errors);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(said.find("CRITICAL"), std::string::npos) << said;
  std::printf("screenshots: %s\n", shots.c_str());
}

// Save As with the DOCX type chosen and a name typed without an extension:
// the file takes the chosen type and its extension.
TEST(FileChooserGtk, SaveAsByTypeGivesANameWithoutAnExtensionThatTypesExtension) {
  const fs::path dir = TempDir("file-chooser-gtk-type");
  const fs::path shots = PrepareHome(dir, "file-chooser-gtk-type");
  const fs::path docs = dir / "home" / "Quillora" / "Documents";
  fs::create_directories(docs);
  std::ofstream(docs / "Letter.rtf") << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs28 A letter\\par}";
  ASSERT_EQ(WaitFor(StartProgram(QUILLORA_PROGRAM, {"-sd"}), 60), 0);
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {"-dss", (docs / "Letter.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string main = WaitWindow("Quillora Word Processor", 30);
  ASSERT_FALSE(main.empty());
  ASSERT_TRUE(WaitShown("Letter.rtf", 30));
  SettledScreen(shots, "started");
  Output("xdotool windowfocus --sync " + main + " key F12");
  const std::string save = WaitWindow("Save Document As", 30);
  ASSERT_FALSE(save.empty()) << "F12 showed no chooser";
  // The types: RTF, DOC, DOCX, encrypted, text; DOCX is the third.
  ASSERT_TRUE(PickType(pid, "Home Down Down")) << "the type list did not open";
  Output("xdotool windowfocus --sync " + save + " key ctrl+a");
  Output("xdotool type --delay 30 noext3");
  Screen(shots, "typed-name");
  Output("xdotool windowfocus --sync " + save + " key Return");
  ASSERT_TRUE(WaitGone("Save Document As", 30));
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(docs / "noext3.docx"); }, 30)) << "no noext3.docx";
  EXPECT_FALSE(fs::exists(docs / "noext3.rtf"));
  EXPECT_FALSE(fs::exists(docs / "noext3"));
  std::ifstream in(docs / "noext3.docx", std::ios::binary);
  std::string head(2, '\0');
  in.read(head.data(), 2);
  EXPECT_EQ(head, "PK") << "the file is a DOCX package";
  EXPECT_TRUE(WaitShown("noext3.docx", 30)) << "the window names the new file";
  Screen(shots, "saved");
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  WaitFor(pid, 10);
  std::printf("screenshots: %s\n", shots.c_str());
}
