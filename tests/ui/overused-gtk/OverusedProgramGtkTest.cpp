// The Overused Words window in the program on an X server without a window
// manager, from a fresh home: on a line that repeats a word, Next selects
// both places of the repetition (a screenshot is kept to look at), and Send
// to Clipboard of the frequency list gives one "word<TAB>count" line per
// word, read back with xclip. Screenshots go to QUILLORA_SCREENSHOT_DIR
// when it is set.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;

bool Until(const std::function<bool()>& Done, int Ms = 10000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    if (Done()) return true;
    Pause(100);
  }
  return Done();
}

std::string Clipboard() { return Output("timeout 5 xclip -o -selection clipboard 2>/dev/null"); }
// xclip keeps serving the empty text in the background until the program
// takes the clipboard: its output must not hold the pipe open.
void ClearClipboard() { Output("printf '' | xclip -selection clipboard -i >/dev/null 2>&1"); }

void Keys(const std::string& Keys) { Output("xdotool key --delay 60 " + Keys); }
void Type(const std::string& Text) { Output("xdotool type --delay 60 '" + Text + "'"); }

// The window's place and size on the screen.
struct TGeometry {
  int X = 0, Y = 0, Width = 0, Height = 0;
};
TGeometry GeometryOf(const std::string& Window) {
  TGeometry g;
  const std::string text = Output("xdotool getwindowgeometry --shell " + Window);
  auto value = [&](const std::string& Name) {
    const std::size_t at = text.find(Name + "=");
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + Name.size() + 1);
  };
  g.X = value("X");
  g.Y = value("Y");
  g.Width = value("WIDTH");
  g.Height = value("HEIGHT");
  return g;
}

}  // namespace

TEST(OverusedProgramGtk, NextSelectsBothPlacesAndTheListGoesToTheClipboard) {
  const fs::path dir = testsupport::TempDir("overused-program-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "overused-program-gtk");
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  // A step that fails early still ends the program.
  struct TEnd {
    pid_t Pid;
    ~TEnd() {
      if (Pid > 0) testsupport::WaitFor(Pid, 0);
    }
  } end{pid};
  // The first-run question answered "later", its note closed.
  std::string failure;
  const std::string main = testsupport::AnswerFirstRunQuestions(pid, failure);
  ASSERT_FALSE(main.empty()) << failure;
  Output("xdotool windowfocus --sync " + main + " mousemove 640 500 click 1");

  // "green" twice, three words apart; every other word once.
  Type("We like green apples and green pears");
  Keys("ctrl+Home");

  // Tools, Overused Words by its access key (no other item of the menu,
  // enabled or not, shares it); the Repetitions page; Next (its default
  // button).
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Keys("o");
  const std::string window = testsupport::WaitForDialog(pid, "Overused Words");
  ASSERT_FALSE(window.empty()) << "no Overused Words window";
  const testsupport::TPicture before = testsupport::SettledScreen(shots, "overused-start");
  Output("xdotool windowfocus --sync " + window + " key Return");
  bool selected = false;
  testsupport::ScreenAfterChange(shots, "overused-next", before, testsupport::StateSeconds, &selected);
  EXPECT_TRUE(selected) << "Next showed nothing";
  // Both places are selected: copying the selection gives the word twice.
  ClearClipboard();
  Output("xdotool windowfocus --sync " + main);
  Keys("ctrl+c");
  std::string copied;
  EXPECT_TRUE(Until([&] {
    copied = Clipboard();
    return !copied.empty();
  }, 5000)) << "nothing was selected";
  std::size_t count = 0;
  for (std::size_t at = copied.find("green"); at != std::string::npos; at = copied.find("green", at + 1)) ++count;
  EXPECT_EQ(count, 2u) << copied;
  EXPECT_EQ(copied.find("apples"), std::string::npos) << "only the two places, not the words between: " << copied;

  // The Frequencies page (Ctrl+Tab in the window) lists the words; the
  // list's menu sends them to the clipboard.
  const testsupport::TPicture repetitions = testsupport::SettledWindow(shots, "overused-repetitions", window);
  Output("xdotool windowfocus --sync " + window + " key ctrl+Tab");
  bool turned = false;
  testsupport::WindowAfterChange(shots, "overused-frequencies", window, repetitions, testsupport::StateSeconds,
                                 &turned);
  EXPECT_TRUE(turned) << "the page did not change";
  ClearClipboard();
  // The list sits at the left of the page: right-click its first item.
  const TGeometry g = GeometryOf(window);
  EXPECT_TRUE(testsupport::CommandOpeningPopup(
      pid, "xdotool mousemove " + std::to_string(g.X + 60) + " " + std::to_string(g.Y + 70) + " click 3"));
  testsupport::Screen(shots, "overused-list-menu");
  Keys("c");
  std::string list;
  EXPECT_TRUE(Until([&] {
    list = Clipboard();
    return !list.empty();
  })) << "nothing on the clipboard";
  // One line a word: the word as the list shows it (lower case), a TAB and
  // its count; the most frequent first, the others alphabetically.
  std::string lines;
  for (const char c : list)
    if (c != '\r') lines += c;
  EXPECT_EQ(lines, "green\t2\nand\t1\napples\t1\nlike\t1\npears\t1\nwe\t1");

  kill(pid, SIGTERM);
  EXPECT_NE(testsupport::WaitFor(pid, 10), -1) << "the program did not end on SIGTERM";
  end.Pid = 0;
  if (!HasFailure()) fs::remove_all(dir);
}
