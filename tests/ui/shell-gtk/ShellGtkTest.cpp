// The program itself under an X server: the main window appears under the
// application title, and Alt+F4 in it ends the program with status 0; the
// uninstaller asks its question in a message window.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramUnderX.h"

extern char** environ;

namespace {

std::string Output(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

pid_t Start(const std::vector<std::string>& Args) {
  std::vector<char*> argv;
  std::string program = QUILLORA_PROGRAM;
  argv.push_back(program.data());
  std::vector<std::string> copy = Args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The exit status, or -1 when the process did not end in time (it is then killed).
int WaitFor(pid_t Pid, int Seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    pid_t r = waitpid(Pid, &status, WNOHANG);
    if (r == Pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(Pid, SIGKILL);
  waitpid(Pid, &status, 0);
  return -1;
}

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
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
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
  const std::string question = Output("timeout 60 xdotool search --sync --onlyvisible --name '^Confirm$' | head -1");
  ASSERT_FALSE(question.empty()) << "the first-run question did not appear";
  const std::string window = Output("xdotool search --onlyvisible --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty());
  // The keyboard focus of the display on the main window, as a click there gives it.
  Output("xdotool windowfocus --sync " + window);
  Output("xdotool key x y z");
  Output("xdotool type typed");
  Output("xdotool key --window " + window + " a b c");
  testsupport::Pause(1000);
  testsupport::Screen(shots, "question-over-disabled-window");
  EXPECT_FALSE(Output("xdotool search --onlyvisible --name '^Confirm$'").empty()) << "the question was answered";
  // Escape, pressed with the display's focus still there, answers "No": the
  // question goes and a note follows it; Return closes the note.
  Output("xdotool key Escape");
  ASSERT_TRUE(testsupport::WaitUntil([] { return Output("xdotool search --onlyvisible --name '^Confirm$'").empty(); }, 30));
  const std::string note = Output("timeout 30 xdotool search --sync --onlyvisible --name '^Information$' | head -1");
  EXPECT_FALSE(note.empty()) << "no note after the answer";
  Output("xdotool key Return");
  ASSERT_TRUE(testsupport::WaitUntil([] { return Output("xdotool search --onlyvisible --name '^Information$'").empty(); }, 30));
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
