// The program itself under an X server: the main window appears under the
// application title, and Alt+F4 in it ends the program with status 0; the
// uninstaller asks its question in a message window.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"

namespace {

using testsupport::Output;
using testsupport::WaitFor;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

}  // namespace

TEST(ShellGtk, TheMainWindowShowsItsTitleAndAltF4EndsTheProgramWithStatusZero) {
  // A runtime folder of its own, so that no running instance takes the start.
  char runtime[] = "/tmp/quillora-shell-gtk-XXXXXX";
  ASSERT_NE(mkdtemp(runtime), nullptr);
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  // Settings, documents and the recent list of its own as well.
  const std::string home = std::string(runtime) + "/home";
  mkdir(home.c_str(), 0700);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  // A first run with "ShutDown" closes as soon as it started and counts the
  // run in the settings, so that the second one asks no first-run question.
  pid_t first = Start({"-sd"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);

  pid_t pid = Start({"-dss"});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  // The first document window opens maximized: its name joins the title.
  const std::string title = Output("xdotool getwindowname " + window);
  EXPECT_EQ(title.rfind("Quillora Word Processor - [", 0), 0u) << title;
  EXPECT_NE(title.find("Doc"), std::string::npos) << title;
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// While the first-run question is up the main window is disabled: keys sent
// straight to its X window type nothing into the document (Alt+F4 then ends
// the program without asking to save), and the question itself still takes
// the keyboard.
TEST(ShellGtk, AModalQuestionKeepsKeysFromTheDisabledMainWindow) {
  namespace fs = std::filesystem;
  char dir[] = "/tmp/quillora-disabled-keys-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const fs::path shots = testsupport::PrepareHome(dir, "disabled-keys");
  pid_t pid = Start({"-dss"});
  ASSERT_GT(pid, 0);
  const std::string question = testsupport::WaitForWindow(pid, "Confirm");
  ASSERT_FALSE(question.empty()) << "the first-run question did not appear";
  const std::string window = testsupport::WindowOf(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty());
  // The keyboard focus of the display on the main window, as a click there gives it.
  Output("xdotool windowfocus --sync " + window);
  Output("xdotool key x y z");
  Output("xdotool type typed");
  Output("xdotool key --window " + window + " a b c");
  // The program takes the keys in the order they come: whatever they did
  // shows once the screen is done painting.
  testsupport::SettledScreen(shots, "question-over-disabled-window");
  EXPECT_FALSE(testsupport::WindowOf(pid, "Confirm").empty()) << "the question was answered";
  // Escape, pressed with the display's focus still there, answers "No": the
  // question goes and a note follows it; Return closes the note.
  Output("xdotool key Escape");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Confirm"));
  const std::string note = testsupport::WaitForWindow(pid, "Information");
  EXPECT_FALSE(note.empty()) << "no note after the answer";
  Output("xdotool key Return");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Information"));
  testsupport::Screen(shots, "questions-answered");
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0) << "the document was changed by keys sent to the disabled window";
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

TEST(ShellGtk, TheUninstallerAsksItsQuestionInAWindowAndNoEndsIt) {
  char dir[] = "/tmp/quillora-uninstall-gtk-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::filesystem::path shots = testsupport::PrepareHome(dir, "uninstall-question");
  const std::string errors = std::string(dir) + "/errors.txt";
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-ui"}, errors);
  ASSERT_GT(pid, 0);
  // The question shows in the program's message window before anything is removed.
  const std::string window = testsupport::WaitForWindow(pid, "Confirm", 60);
  ASSERT_FALSE(window.empty()) << "no question window";
  testsupport::Screen(shots, "uninstall-question");
  Output("xdotool windowfocus --sync " + window + " key Escape");
  EXPECT_EQ(WaitFor(pid, 30), 0);
  const std::string text = testsupport::ReadFile(errors);
  EXPECT_EQ(text.find("completely remove"), std::string::npos) << "the question went to the error output: " << text;
  std::filesystem::remove_all(dir);
}
