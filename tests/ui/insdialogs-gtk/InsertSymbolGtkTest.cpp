// The Symbols & Characters window under an X server: Insert > Symbol opens
// it; a press in its grid dragged far below keeps the pointer in the grid,
// scrolls it and moves the magnifier along; a double click on a cell puts
// the character into the document, which then saves with it.
#include <gtest/gtest.h>

#include <cairo.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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
using testsupport::WaitUntil;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// xdotool's "X=.. Y=.." shell lines as numbers.
int Field(const std::string& Lines, const std::string& Name) {
  const std::size_t at = Lines.find(Name + "=");
  return at == std::string::npos ? -1 : std::atoi(Lines.c_str() + at + Name.size() + 1);
}

// Where the grid lies in the window: the page control's corner, its tab row
// and the grid's place on the page. Its cells are 30 by 32 pixels, 16 by 5.
constexpr int GridLeft = 21, GridTop = 69, CellWidth = 30, CellHeight = 32;

}  // namespace

TEST(InsertSymbolGtk, TheGridKeepsThePointerScrollsAndInserts) {
  const fs::path dir = testsupport::TempDir("insdialogs-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "insdialogs-gtk");
  // A first run that shuts down at once, so that no first-run question stands in the way.
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  fs::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf", dir / "doc.rtf");
  const std::string original = ReadFile(dir / "doc.rtf");

  const pid_t pid = Start({"-dss", (dir / "doc.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);
  Output("xdotool windowfocus --sync " + window + " key --delay 120 alt+i s");
  std::string symbols;
  ASSERT_TRUE(WaitUntil(
      [&] {
        symbols = Output("xdotool search --onlyvisible --name 'Symbols & Characters' | head -1");
        return !symbols.empty();
      },
      20))
      << "Insert > Symbol shows no window";
  Pause(800);
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + symbols);
  const int x = Field(geometry, "X") + GridLeft, y = Field(geometry, "Y") + GridTop;
  ASSERT_GE(x, GridLeft);
  Screen(shots, "opened");

  // A press in the second row, dragged far below the grid: the pointer
  // stays on the grid's edge while the grid scrolls down.
  Output("xdotool mousemove " + std::to_string(x + 2 * CellWidth + 10) + " " + std::to_string(y + CellHeight + 10) +
         " mousedown 1");
  Pause(500);
  const TPicture pressed = Screen(shots, "pressed-magnifier");
  Output("xdotool mousemove " + std::to_string(x + 2 * CellWidth + 10) + " " + std::to_string(y + 5 * CellHeight + 200));
  Pause(2000);
  const std::string pointer = Output("xdotool getmouselocation --shell");
  const TPicture dragged = Screen(shots, "dragged-magnifier");
  Output("xdotool mouseup 1");
  Pause(500);
  EXPECT_LE(Field(pointer, "Y"), y + 5 * CellHeight + 1) << "the pointer left the grid";
  EXPECT_GE(Field(pointer, "Y"), y - 1);
  // The grid shows other characters now.
  int changed = 0;
  for (int py = y + 2; py < y + 5 * CellHeight; py += 3)
    for (int px = x + 2; px < x + 16 * CellWidth; px += 3) changed += pressed.At(px, py) != dragged.At(px, py);
  EXPECT_GT(changed, 200) << "the grid did not scroll";

  // A double click on a cell inserts its character; the saved file has it.
  Output("xdotool mousemove " + std::to_string(x + 5 * CellWidth + 10) + " " + std::to_string(y + 2 * CellHeight + 10) +
         " click --repeat 2 --delay 80 1");
  Pause(800);
  Screen(shots, "inserted");
  Output("xdotool windowfocus --sync " + window + " key --delay 120 ctrl+s");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(dir / "doc.rtf") != original; }, 20)) << "nothing was inserted";
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

// A symbol added to the favourites tells its font and code in a hint when
// the mouse rests on it.
TEST(InsertSymbolGtk, AFavouriteShowsItsFontAndCodeInAHint) {
  const fs::path dir = testsupport::TempDir("insdialogs-gtk-hint");
  const fs::path shots = testsupport::PrepareHome(dir, "insdialogs-gtk-hint");
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  fs::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf", dir / "doc.rtf");
  const pid_t pid = Start({"-dss", (dir / "doc.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);
  Output("xdotool windowfocus --sync " + window + " key --delay 120 alt+i s");
  std::string symbols;
  ASSERT_TRUE(WaitUntil(
      [&] {
        symbols = Output("xdotool search --onlyvisible --name 'Symbols & Characters' | head -1");
        return !symbols.empty();
      },
      20));
  Pause(800);
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + symbols);
  const int left = Field(geometry, "X"), top = Field(geometry, "Y");
  // A cell of the grid, then "Add to Favorite symbols" (24 x 22 at 133, 236
  // of the window); the favourites map lies at 21, 263.
  Output("xdotool mousemove " + std::to_string(left + GridLeft + 3 * CellWidth + 10) + " " +
         std::to_string(top + GridTop + 2 * CellHeight + 10) + " click 1");
  Pause(400);
  Output("xdotool mousemove " + std::to_string(left + 145) + " " + std::to_string(top + 247) + " click 1");
  Pause(600);
  // The mouse away, then resting on the favourite.
  Output("xdotool mousemove " + std::to_string(left + 400) + " " + std::to_string(top + 10));
  Pause(800);
  const TPicture before = Screen(shots, "favourite-added");
  const int fx = left + 21 + CellWidth / 2, fy = top + 263 + CellHeight / 2;
  Output("xdotool mousemove " + std::to_string(fx - 3) + " " + std::to_string(fy - 3));
  Pause(100);
  Output("xdotool mousemove " + std::to_string(fx) + " " + std::to_string(fy));
  Pause(2000);
  const TPicture hinted = Screen(shots, "favourite-hint");
  // The hint window below the pointer.
  int changed = 0;
  for (int y = fy + 8; y < fy + 60; ++y)
    for (int x = fx - 20; x < fx + 200; ++x)
      if (before.Has(x, y) && hinted.Has(x, y)) changed += before.At(x, y) != hinted.At(x, y);
  EXPECT_GT(changed, 300) << "no hint over the favourite";
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}
