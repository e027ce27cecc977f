// The Sections, Reveal formatting and Format Palette pages of the program
// under an X server: each page button makes its page current and the page
// draws beside the document; a double click on the Bookmarks page takes the
// caret to the bookmark. QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/ui/cboard-gtk/BoardPicture.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::TPicture;
using testsupport::WaitFor;

constexpr std::uint32_t pressedFace = 0xC8DFF7;

using boardpicture::TBox;

TBox PressedPage(const TPicture& P) {
  // Only the selector's rows: a highlighted list row below has the same face.
  return boardpicture::BoxOf(P, 0, 100, 700, 195, [](std::uint32_t C) { return C == pressedFace; });
}

// Distinct colours in the board's area below the page buttons: a drawn page
// has text, links and frames, an empty host one colour.
std::size_t Colours(const TPicture& P, int Top) {
  std::vector<std::uint32_t> seen;
  for (int y = Top; y < Top + 300 && y < P.Height; y += 2)
    for (int x = 5; x < 300 && x < P.Width; x += 2)
      if (std::find(seen.begin(), seen.end(), P.At(x, y)) == seen.end()) seen.push_back(P.At(x, y));
  return seen.size();
}

// The selected row of a list on the board (below the page buttons).
TBox SelectedRow(const TPicture& P, int Top) {
  return boardpicture::BoxOf(P, 0, Top, 190, Top + 400, [](std::uint32_t C) { return C == 0x0A246Au; });
}

std::string ReadFile(const fs::path& File) {
  std::stringstream text;
  text << std::ifstream(File, std::ios::binary).rdbuf();
  return text.str();
}

}  // namespace

TEST(BoardPagesGtk, SectionsRevealAndPalettePagesShow) {
  const fs::path dir = testsupport::TempDir("board-pages-gtk");
  // A fresh home: the board starts on its first page, Headings.
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "board-pages-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  const pid_t counting = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  const fs::path doc = dir / "sections.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Sans Mono;}}\\pard\\plain\\f0 Plain and "
         "\\f1 mono\\f0  text\\par\\sect\\sbkpage\\pard\\plain\\f0\\b Second section\\par}";

  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  // (A busy machine paints it late.)
  TBox first;
  testsupport::WaitUntil([&] { return (first = PressedPage(screen("shown"))).Found(); }, 30);
  ASSERT_TRUE(first.Found()) << "the board shows on its first page";
  const int pitch = first.Right - first.Left + 5, row2 = first.CentreY() + (first.Bottom - first.Top) + 5;
  // First row: Headings, Bookmarks, Index, Sections, Styles; second row:
  // Lists, Reveal formatting, Selection, Format Palette, Clip Library.
  struct TPageButton {
    const char* Name;
    int X, Y;
  } const buttons[] = {{"sections", first.CentreX() + 3 * pitch, first.CentreY()},
                       {"reveal-formatting", first.CentreX() + pitch, row2},
                       {"format-palette", first.CentreX() + 3 * pitch, row2}};
  for (const TPageButton& b : buttons) {
    Output("xdotool mousemove " + std::to_string(b.X) + " " + std::to_string(b.Y) + " click 1");
    Output("xdotool mousemove 640 600");
    Pause(1500);
    const TPicture shot = screen(b.Name);
    const TBox now = PressedPage(shot);
    ASSERT_TRUE(now.Found()) << b.Name;
    EXPECT_NEAR(now.CentreX(), b.X, 3) << b.Name;
    EXPECT_NEAR(now.CentreY(), b.Y, 6) << b.Name;
    EXPECT_GT(Colours(shot, now.Bottom + 40), 4u) << b.Name << " draws its page";
  }
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  // The question about saving the document is answered No.
  testsupport::WaitUntil([] { return !Output("xdotool search --onlyvisible --name '^Confirm$'").empty(); }, 15);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// The Bookmarks page lists the document's bookmark; a double click on it
// takes the caret to the bookmark on the last page, where a typed letter
// lands (the saved file shows it).
TEST(BoardPagesGtk, ADoubleClickOnABookmarkTakesTheCaretThere) {
  const fs::path dir = testsupport::TempDir("bookmarks-page-gtk");
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "bookmarks-page-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  const pid_t counting = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  const fs::path doc = dir / "marks.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0 Start here.\\par\\page Middle page.\\par"
         "\\page Before {\\*\\bkmkstart faraway}Target{\\*\\bkmkend faraway} after.\\par}";

  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  TBox first;
  testsupport::WaitUntil([&] { return (first = PressedPage(screen("shown"))).Found(); }, 30);
  ASSERT_TRUE(first.Found()) << "the board shows on its first page";
  const int bookmarksX = first.CentreX() + (first.Right - first.Left + 5);
  Output("xdotool mousemove " + std::to_string(bookmarksX) + " " + std::to_string(first.CentreY()) + " click 1");
  Output("xdotool mousemove 640 600");
  TBox row;
  testsupport::WaitUntil([&] { return (row = SelectedRow(screen("bookmarks"), first.Bottom + 20)).Found(); }, 20);
  ASSERT_TRUE(row.Found()) << "no bookmark listed";
  Output("xdotool mousemove " + std::to_string(row.CentreX()) + " " + std::to_string(row.CentreY()) +
         " click --repeat 2 --delay 80 1");
  Output("xdotool mousemove 640 600");
  Pause(1500);
  screen("at-the-bookmark");
  Output("xdotool windowfocus --sync " + window + " key Q");
  Pause(500);
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(doc).find("QTarget") != std::string::npos; }, 20))
      << ReadFile(doc);
  EXPECT_NE(ReadFile(doc).find("Start here."), std::string::npos);
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}
