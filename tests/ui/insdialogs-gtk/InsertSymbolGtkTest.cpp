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

using testsupport::Difference;
using testsupport::Output;
using testsupport::Pause;
using testsupport::Screen;
using testsupport::ScreenAfterChange;
using testsupport::SettledScreen;
using testsupport::StateSeconds;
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

// The program started on doc.rtf in Dir, its main window done painting,
// and Insert > Symbol: the process, the main window and the Symbols &
// Characters window ("" when one did not show).
struct TSymbolsOpen {
  pid_t Pid = -1;
  std::string Window, Symbols;
};
TSymbolsOpen OpenSymbols(const fs::path& Dir, const fs::path& Shots) {
  TSymbolsOpen run;
  run.Pid = Start({"-dss", (Dir / "doc.rtf").string()});
  if (run.Pid <= 0) return run;
  run.Window = testsupport::WaitForWindow(run.Pid, "Quillora Word Processor.*");
  if (run.Window.empty()) return run;
  Output("xdotool windowfocus --sync " + run.Window);
  testsupport::PaintedWindow(Shots, "started", run.Window);
  if (!testsupport::KeysOpeningPopup(run.Pid, "alt+i")) return run;
  Output("xdotool key s");
  run.Symbols = testsupport::WaitForWindow(run.Pid, "Symbols & Characters");
  return run;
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

  const TSymbolsOpen run = OpenSymbols(dir, shots);
  const pid_t pid = run.Pid;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(run.Window.empty());
  ASSERT_FALSE(run.Symbols.empty()) << "Insert > Symbol shows no window";
  const std::string& window = run.Window;
  const TPicture opened = SettledScreen(shots, "opened");
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + run.Symbols);
  const int x = Field(geometry, "X") + GridLeft, y = Field(geometry, "Y") + GridTop;
  ASSERT_GE(x, GridLeft);

  // A press in the second row, dragged far below the grid: the pointer
  // stays on the grid's edge while the grid scrolls down.
  Output("xdotool mousemove " + std::to_string(x + 2 * CellWidth + 10) + " " + std::to_string(y + CellHeight + 10) +
         " mousedown 1");
  bool magnified = false;
  const TPicture pressed = ScreenAfterChange(shots, "pressed-magnifier", opened, StateSeconds, &magnified);
  EXPECT_TRUE(magnified) << "the press showed nothing";
  Output("xdotool mousemove " + std::to_string(x + 2 * CellWidth + 10) + " " + std::to_string(y + 5 * CellHeight + 200));
  // The grid scrolls a row at a time while the pointer stays below it:
  // waited for until it shows other characters.
  auto changedCells = [&](const TPicture& Now) {
    int changed = 0;
    for (int py = y + 2; py < y + 5 * CellHeight; py += 3)
      for (int px = x + 2; px < x + 16 * CellWidth; px += 3) changed += pressed.At(px, py) != Now.At(px, py);
    return changed;
  };
  TPicture dragged;
  WaitUntil([&] { return changedCells(dragged = Screen(shots, "dragged-magnifier")) > 200; }, StateSeconds);
  const std::string pointer = Output("xdotool getmouselocation --shell");
  Output("xdotool mouseup 1");
  EXPECT_LE(Field(pointer, "Y"), y + 5 * CellHeight + 1) << "the pointer left the grid";
  EXPECT_GE(Field(pointer, "Y"), y - 1);
  EXPECT_GT(changedCells(dragged), 200) << "the grid did not scroll";
  const TPicture released = SettledScreen(shots, "released");

  // A double click on a cell inserts its character; the saved file has it.
  Output("xdotool mousemove " + std::to_string(x + 5 * CellWidth + 10) + " " + std::to_string(y + 2 * CellHeight + 10) +
         " click --repeat 2 --delay 80 1");
  bool inserted = false;
  testsupport::ChangedWindow(shots, "inserted", "root", released, &inserted);
  EXPECT_TRUE(inserted) << "the double click showed nothing";
  Output("xdotool windowfocus --sync " + window + " key --delay 120 ctrl+s");
  EXPECT_TRUE(testsupport::WaitForFileChange(dir / "doc.rtf", original)) << "nothing was inserted";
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
  const TSymbolsOpen run = OpenSymbols(dir, shots);
  const pid_t pid = run.Pid;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(run.Window.empty());
  ASSERT_FALSE(run.Symbols.empty()) << "Insert > Symbol shows no window";
  const TPicture opened = SettledScreen(shots, "opened");
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + run.Symbols);
  const int left = Field(geometry, "X"), top = Field(geometry, "Y");
  // A cell of the grid, then "Add to Favorite symbols" (24 x 22 at 133, 236
  // of the window); the favourites map lies at 21, 263.
  Output("xdotool mousemove " + std::to_string(left + GridLeft + 3 * CellWidth + 10) + " " +
         std::to_string(top + GridTop + 2 * CellHeight + 10) + " click 1");
  bool changedOnce = false;
  const TPicture chosen = testsupport::ChangedWindow(shots, "favourite-chosen", "root", opened, &changedOnce);
  ASSERT_TRUE(changedOnce) << "the click chose no cell";
  Output("xdotool mousemove " + std::to_string(left + 145) + " " + std::to_string(top + 247) + " click 1");
  testsupport::ChangedWindow(shots, "favourite-clicked", "root", chosen, &changedOnce);
  ASSERT_TRUE(changedOnce) << "the favourite was not added";
  // The mouse away, then resting on the favourite.
  Output("xdotool mousemove " + std::to_string(left + 400) + " " + std::to_string(top + 10));
  const TPicture before = SettledScreen(shots, "favourite-added");
  const int fx = left + 21 + CellWidth / 2, fy = top + 263 + CellHeight / 2;
  Output("xdotool mousemove " + std::to_string(fx - 3) + " " + std::to_string(fy - 3));
  // Two moves, so that the map sees the pointer arrive over the favourite.
  Pause(100);
  Output("xdotool mousemove " + std::to_string(fx) + " " + std::to_string(fy));
  // The hint window below the pointer, once the program's hint delay has passed.
  auto hintPixels = [&](const TPicture& Now) {
    int changed = 0;
    for (int y = fy + 8; y < fy + 60; ++y)
      for (int x = fx - 20; x < fx + 200; ++x)
        if (before.Has(x, y) && Now.Has(x, y)) changed += before.At(x, y) != Now.At(x, y);
    return changed;
  };
  TPicture hinted;
  WaitUntil([&] { return hintPixels(hinted = Screen(shots, "favourite-hint")) > 300; }, StateSeconds);
  EXPECT_GT(hintPixels(hinted), 300) << "no hint over the favourite";
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}
