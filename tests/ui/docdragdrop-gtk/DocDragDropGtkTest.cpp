// The program itself under an X server with two documents: "One " selected
// with the mouse in the front window and dragged onto the window behind it
// moves there (the drop brings that window to the front), and both files,
// saved with Ctrl+S, show the move.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::Screen;
using testsupport::TPicture;
using testsupport::WaitFor;

// The box of dark pixels in a region of the screen (the first line of text).
struct TInk {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Found() const { return Right >= 0; }
};
TInk FindInk(const TPicture& P, int X0, int Y0, int X1, int Y1) {
  TInk ink;
  for (int y = Y0; y < Y1; ++y)
    for (int x = X0; x < X1; ++x) {
      if (!P.Has(x, y)) continue;
      const std::uint32_t c = P.At(x, y);
      if (((c >> 16) & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 && (c & 0xFF) < 0x50) {
        ink.Left = std::min(ink.Left, x);
        ink.Top = std::min(ink.Top, y);
        ink.Right = std::max(ink.Right, x);
        ink.Bottom = std::max(ink.Bottom, y);
      }
    }
  return ink;
}

// One step of a drag with the mouse. The program follows the pointer's
// motion as it comes, step by step; the steps are spaced as a hand moves.
void Mouse(const std::string& Steps) {
  Output("xdotool " + Steps);
  Pause(150);
}

TEST(DocDragDropGtk, ASelectionDraggedIntoAnotherWindowMovesThere) {
  const fs::path dir = testsupport::TempDir("docdragdrop-gtk");
  const fs::path runtime = dir / "runtime", home = dir / "home";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  fs::create_directories(home);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const fs::path a = dir / "a.rtf", b = dir / "b.rtf";
  std::ofstream(a, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs32 Alpha "
                                        "beta gamma\\par}\n";
  std::ofstream(b, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs32 One two "
                                        "three\\par}\n";
  const pid_t counting = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  ASSERT_TRUE(testsupport::OpenWindowsNormal(home / "config"));
  // The windows' left edges stand at the screen's: no Control Board beside them.
  ASSERT_TRUE(testsupport::SwitchStoredValueOff(home / "config", "ControlBoard"));
  const pid_t pid =
      testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", a.string(), b.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);

  // b.rtf's window is in front, cascaded below and right of a.rtf's, whose
  // left edge shows beside it. Its first line of text, once it is painted:
  TPicture before;
  TInk line;
  testsupport::WaitUntil([&] { return (line = FindInk(Screen(dir, "before"), 250, 150, 1150, 450)).Found(); },
                         testsupport::StateSeconds);
  before = testsupport::SettledScreen(dir, "before");
  line = FindInk(before, 250, 150, 1150, 450);
  ASSERT_TRUE(line.Found()) << "no text on the screen";
  const int y = (line.Top + line.Bottom) / 2;
  // "One " is about the first third of "One two three".
  const int oneEnd = line.Left + (line.Right - line.Left) * 4 / 13;
  Mouse("mousemove " + std::to_string(line.Left - 1) + " " + std::to_string(y) + " mousedown 1");
  Mouse("mousemove " + std::to_string(line.Left + 10) + " " + std::to_string(y));
  Mouse("mousemove " + std::to_string(oneEnd) + " " + std::to_string(y) + " mouseup 1");
  bool selected = false;
  testsupport::ScreenAfterChange(dir, "selected", before, testsupport::StateSeconds, &selected);
  ASSERT_TRUE(selected) << "the drag over the text selected nothing";
  // Pressed on the selection and dragged onto a.rtf's edge at the left.
  Mouse("mousemove " + std::to_string(line.Left + 8) + " " + std::to_string(y) + " mousedown 1");
  for (int x = line.Left + 2; x > 20; x -= 40) Mouse("mousemove " + std::to_string(x) + " " + std::to_string(y + 20));
  Mouse("mousemove 21 " + std::to_string(y + 20));
  // The pointer rests over the drop place before the release, as a hand does.
  Pause(500);
  const TPicture dragging = Screen(dir, "dragging");
  Mouse("mouseup 1");
  testsupport::ScreenAfterChange(dir, "dropped", dragging);

  // The drop's window (a.rtf) is in front: save it, then the other one.
  EXPECT_TRUE(testsupport::SaveAndWait(a, "xdotool windowfocus --sync " + window + " key --delay 100 ctrl+s"))
      << "a.rtf was not saved";
  const TPicture aInFront = Screen(dir, "a-in-front");
  Output("xdotool windowfocus --sync " + window + " key --delay 100 ctrl+F6");
  testsupport::ScreenAfterChange(dir, "b-in-front", aInFront);
  EXPECT_TRUE(testsupport::SaveAndWait(b, "xdotool windowfocus --sync " + window + " key --delay 100 ctrl+s"))
      << "b.rtf was not saved";
  const std::string savedA = testsupport::ReadFile(a), savedB = testsupport::ReadFile(b);
  EXPECT_NE(savedA.find("Alpha"), std::string::npos);
  EXPECT_NE(savedA.find("One"), std::string::npos) << savedA;
  EXPECT_LT(savedA.find("One"), savedA.find("Alpha")) << savedA;
  EXPECT_EQ(savedB.find("One"), std::string::npos) << savedB;
  EXPECT_NE(savedB.find("two three"), std::string::npos) << savedB;

  Output("xdotool windowfocus --sync " + window + " key --delay 80 alt+F4");
  if (WaitFor(pid, 30) != 0) ADD_FAILURE() << testsupport::ReadFile(dir / "errors.txt");
}

}  // namespace
