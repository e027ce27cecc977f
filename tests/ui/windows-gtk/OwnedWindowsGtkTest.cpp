// The program itself on an X server without a window manager, as a new user
// meets it: every question and form stands above the main window (in the
// server's stacking order) and takes the keys; the first-run question is
// asked once, whichever the answer; Alt+F4 with two changed documents asks
// twice, each question on top; a start on another display runs a program of
// its own there while a start on the same display hands its file over; Save
// As under the DOCX type with a name ending in ".rtf" writes RTF.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The top-level windows of the display from the bottom of the stack to the
// top, as hex ids ("0x400007").
std::vector<std::string> StackingOrder() {
  std::istringstream lines(Output("xwininfo -root -children"));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find("0x");
    if (at == std::string::npos || line.find("child") != std::string::npos) continue;
    ids.push_back(line.substr(at, line.find(' ', at) - at));
  }
  // xwininfo lists the top of the stack first.
  return {ids.rbegin(), ids.rend()};
}

std::string Hex(const std::string& DecimalId) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", std::strtoul(DecimalId.c_str(), nullptr, 10));
  return buf;
}

// True when window Upper (an xdotool id) stands above Lower.
bool Above(const std::string& Upper, const std::string& Lower) {
  const std::vector<std::string> order = StackingOrder();
  int upper = -1, lower = -1;
  for (int i = 0; i < static_cast<int>(order.size()); ++i) {
    if (order[i] == Hex(Upper)) upper = i;
    if (order[i] == Hex(Lower)) lower = i;
  }
  return upper >= 0 && lower >= 0 && upper > lower;
}

// A title's words as a whole-title pattern for WindowOf: the main window
// names the file it shows after the program's name.
std::string Showing(const std::string& FileName) { return ".*" + FileName + ".*"; }

const std::string MainTitle = "Quillora Word Processor.*";

class OwnedWindowsGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir("owned-windows-gtk");
    Shots = Dir;
    if (const char* keep = std::getenv("QUILLORA_SCREENSHOT_DIR")) {
      Shots = fs::path(keep) / "owned-windows-gtk";
      fs::create_directories(Shots);
    }
  }

  // A fresh home: no settings, so the first-run question comes.
  void FreshHome(const std::string& Name) {
    const fs::path home = Dir / Name;
    const fs::path runtime = home / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    Docs = home / "Quillora" / "Documents";
  }

  pid_t Start(const std::vector<std::string>& Args, const std::string& Log) {
    return StartProgram(QUILLORA_PROGRAM, Args, (Dir / Log).string());
  }

  void Keys(const std::string& Window, const std::string& Keys) {
    Output("xdotool windowfocus --sync " + Window + " key --delay 100 " + Keys);
  }

  // Answers the first-run question with Key; the window that follows it
  // must stand above the main window and take the keys: CloseKeys close it
  // (sent to it when FocusNext, else as they are).
  void AnswerFirstRun(const std::string& Name, const std::string& Key, const std::string& NextCaption,
                      const std::string& CloseKeys, bool FocusNext = false) {
    FreshHome(Name);
    const pid_t pid = Start({}, Name + ".txt");
    ASSERT_GT(pid, 0);
    const std::string main = WaitForWindow(pid, MainTitle);
    ASSERT_FALSE(main.empty()) << ReadFile(Dir / (Name + ".txt"));
    const std::string question = WaitForWindow(pid, "Confirm");
    ASSERT_FALSE(question.empty()) << "no first-run question";
    // The order is judged once the windows are done showing: a main window
    // raised late would cover the question.
    SettledScreen(Shots, Name + "-question");
    EXPECT_TRUE(Above(question, main)) << "the question is behind the main window";
    Keys(question, Key);
    const std::string next = WaitForWindow(pid, NextCaption);
    ASSERT_FALSE(next.empty()) << "nothing followed the answer";
    // Quick Personalization keeps flashing frames around the parts of the
    // main window it speaks of: the form itself settles.
    SettledWindow(Shots, Name + "-next-form", next);
    Screen(Shots, Name + "-next");
    EXPECT_TRUE(Above(next, main)) << "the form after the answer is behind the main window";
    if (FocusNext) {
      // Each key to the window then on top: the form, its question, the note after it.
      std::istringstream keys(CloseKeys);
      std::string key, on = next;
      for (const char* caption : {"", "Confirm", "Information"}) {
        if (!(keys >> key)) break;
        if (*caption) on = WaitForWindow(pid, caption);
        ASSERT_FALSE(on.empty()) << "no window " << caption;
        Keys(on, key);
      }
    } else {
      // Sent as they are: the form on top must have taken the keys itself.
      Output("xdotool key --delay 1500 " + CloseKeys);
    }
    EXPECT_TRUE(WaitForWindowGone(pid, NextCaption)) << CloseKeys << " did not reach the form on top";
    // Killed rather than closed: the answer counts all the same.
    kill(pid, SIGKILL);
    WaitFor(pid, 10);

    // The next starts ask nothing. The question would come as the start-up
    // ends, before the main window is done painting.
    for (int run = 0; run < 2; ++run) {
      const pid_t again = Start({}, Name + "-again.txt");
      ASSERT_GT(again, 0);
      const std::string window = WaitForWindow(again, MainTitle);
      ASSERT_FALSE(window.empty());
      PaintedWindow(Shots, Name + "-again", window);
      EXPECT_TRUE(WindowOf(again, "Confirm").empty()) << "the first-run question came back";
      Keys(window, "alt+F4");
      EXPECT_EQ(WaitFor(again, 30), 0) << ReadFile(Dir / (Name + "-again.txt"));
    }
  }

  fs::path Dir, Shots, Docs;
};

}  // namespace

TEST_F(OwnedWindowsGtk, TheFirstRunQuestionAnsweredYesIsAskedOnceAndWhatFollowsIsOnTop) {
  // Yes starts Quick Personalization; cancelling it asks first, then says
  // where to find it later. Without a window manager the wizard does not take
  // the keyboard of itself yet: the keys are sent to it.
  AnswerFirstRun("first-run-yes", "Return", "Quick Personalization", "Escape Return Return", true);
}

TEST_F(OwnedWindowsGtk, TheFirstRunQuestionAnsweredNoIsAskedOnceAndWhatFollowsIsOnTop) {
  AnswerFirstRun("first-run-no", "Escape", "Information", "Return");
}

TEST_F(OwnedWindowsGtk, AltF4WithTwoChangedDocumentsAsksTwiceOnTop) {
  FreshHome("two-changed");
  ASSERT_EQ(WaitFor(Start({"-sd"}, "two-first.txt"), 60), 0);
  std::vector<std::string> files;
  for (const char* name : {"one.rtf", "two.rtf"}) {
    const fs::path file = Dir / name;
    std::ofstream(file) << "{\\rtf1\\ansi Text\\par}";
    files.push_back(file.string());
  }
  std::vector<std::string> args{"-dss"};
  args.insert(args.end(), files.begin(), files.end());
  const pid_t pid = Start(args, "two.txt");
  ASSERT_GT(pid, 0);
  // The main window names the active document: the last one opened, then
  // after Ctrl+F6 the other.
  const std::string main = WaitForWindow(pid, MainTitle + Showing("two.rtf"));
  ASSERT_FALSE(main.empty()) << "two.rtf did not open";
  PaintedWindow(Shots, "two-opened", main);
  // A change in each: the active one, then the other.
  Keys(main, "x ctrl+F6");
  ASSERT_FALSE(WaitForWindow(pid, MainTitle + Showing("one.rtf")).empty()) << "Ctrl+F6 did not show one.rtf";
  const TPicture other = SettledScreen(Shots, "two-other");
  Keys(main, "y");
  ASSERT_TRUE(WaitUntil([&] { return !Difference(other, Screen(Shots, "two-changed")).OnlyCaret(); }, StateSeconds))
      << "y changed nothing";
  Keys(main, "alt+F4");
  for (int i = 1; i <= 2; ++i) {
    const std::string question = WaitForWindow(pid, "Confirm");
    ASSERT_FALSE(question.empty()) << "question " << i << " did not come";
    const TPicture asked = SettledScreen(Shots, "save-question-" + std::to_string(i));
    EXPECT_TRUE(Above(question, main)) << "question " << i << " is behind the main window";
    // No, by the keys the question has (not forced onto it); the question
    // goes (and the next comes, or the program ends).
    Output("xdotool key n");
    EXPECT_TRUE(WaitUntil([&] { return !Difference(asked, Screen(Shots, "save-answered")).OnlyCaret(); }, StateSeconds))
        << "n did not answer question " << i;
  }
  EXPECT_EQ(WaitFor(pid, 30), 0) << ReadFile(Dir / "two.txt");
}

TEST_F(OwnedWindowsGtk, AStartOnAnotherDisplayRunsThereAndOneOnTheSameHandsItsFileOver) {
  FreshHome("displays");
  ASSERT_EQ(WaitFor(Start({"-sd"}, "displays-first.txt"), 60), 0);
  const fs::path first = Dir / "first.rtf", second = Dir / "second.rtf", third = Dir / "third.rtf";
  for (const fs::path& f : {first, second, third}) std::ofstream(f) << "{\\rtf1\\ansi Text\\par}";
  const pid_t running = Start({"-dss", first.string()}, "displays-running.txt");
  ASSERT_GT(running, 0);
  const std::string main = WaitForWindow(running, MainTitle);
  ASSERT_FALSE(main.empty());
  PaintedWindow(Shots, "displays-running", main);

  // Another X server: a start there opens a window of its own.
  const fs::path displayFile = Dir / "display";
  const std::string here = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  const std::string server = Output("Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>" + displayFile.string() +
                                    " >/dev/null 2>&1 & echo $!");
  std::string other;
  WaitUntil(
      [&] {
        other = ReadFile(displayFile);
        while (!other.empty() && (other.back() == '\n' || other.back() == ' ')) other.pop_back();
        return !other.empty();
      },
      StateSeconds);
  ASSERT_FALSE(other.empty()) << "no second X server";
  setenv("DISPLAY", (":" + other).c_str(), 1);
  const pid_t elsewhere = Start({"-dss", second.string()}, "displays-elsewhere.txt");
  const std::string there = WaitForWindow(elsewhere, Showing("second.rtf"));
  EXPECT_FALSE(there.empty()) << "no window on the other display: " << ReadFile(Dir / "displays-elsewhere.txt");
  Screen(Shots, "other-display");
  if (!there.empty()) Keys(there, "alt+F4");
  EXPECT_EQ(WaitFor(elsewhere, 30), 0);
  setenv("DISPLAY", here.c_str(), 1);
  Output("kill " + server);

  // The same display: the file goes to the running program, which shows it.
  const pid_t handing = Start({"-dss", third.string()}, "displays-handing.txt");
  EXPECT_EQ(WaitFor(handing, 30), 0) << ReadFile(Dir / "displays-handing.txt");
  EXPECT_FALSE(WaitForWindow(running, Showing("third.rtf")).empty()) << "the running program did not show the file";
  Screen(Shots, "handed-over");
  Keys(main, "alt+F4");
  EXPECT_EQ(WaitFor(running, 30), 0) << ReadFile(Dir / "displays-running.txt");
}

TEST_F(OwnedWindowsGtk, SaveAsUnderTheDocxTypeWithAnRtfNameWritesRtf) {
  FreshHome("save-as");
  ASSERT_EQ(WaitFor(Start({"-sd"}, "save-first.txt"), 60), 0);
  const pid_t pid = Start({"-dss"}, "save.txt");
  ASSERT_GT(pid, 0);
  const std::string main = WaitForWindow(pid, MainTitle);
  ASSERT_FALSE(main.empty());
  PaintedWindow(Shots, "save-opened", main);
  Keys(main, "H i");
  // The type list at the bottom right of a chooser of 1280 x 1024: RTF, DOC,
  // DOCX, ... On a busy screen the list may miss the click: tried again.
  const fs::path saved = Docs / "x.rtf";
  for (int attempt = 0; attempt < 3 && !fs::exists(saved); ++attempt) {
    Keys(main, "F12");
    const std::string save = WaitForWindow(pid, "Save Document As");
    ASSERT_FALSE(save.empty()) << "F12 showed no chooser";
    SettledWindow(Shots, "chooser", save);
    const int windows = VisibleWindows(pid);
    if (!CommandOpeningPopup(pid, "xdotool mousemove --sync 991 826 click 1", 20)) {
      Keys(save, "Escape");
      WaitForWindowGone(pid, "Save Document As");
      continue;
    }
    Output("xdotool key Home Down Down Return");
    WaitUntil([&] { return VisibleWindows(pid) == windows; }, StateSeconds);
    SettledScreen(Shots, "docx-type");
    Keys(save, "ctrl+a");
    Output("xdotool type --delay 50 x.rtf");
    if (!SaveAndWait(saved, "xdotool windowfocus --sync " + save + " key Return", 30) &&
        !WindowOf(pid, "Save Document As").empty())
      Keys(save, "Escape");
    WaitForWindowGone(pid, "Save Document As");
  }
  ASSERT_TRUE(fs::exists(saved)) << "nothing saved as x.rtf";
  EXPECT_FALSE(fs::exists(Docs / "x.rtf.docx"));
  EXPECT_EQ(ReadFile(saved).rfind("{\\rtf", 0), 0u) << "x.rtf is not RTF";
  const std::string dump = Output(std::string(QUILLORA_QDOC) + " dump " + saved.string() + " 2>&1");
  EXPECT_NE(dump.find("Hi"), std::string::npos) << dump;
  Keys(main, "alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0) << ReadFile(Dir / "save.txt");
}
