// The Sections, Reveal formatting and Format Palette pages of the program
// under an X server: each page button makes its page current and the page
// draws beside the document; a double click on the Bookmarks page takes the
// caret to the bookmark. QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The small square frames at the left of the Sections page's text: a
// category's expand or collapse box (a dark frame all round) or a check box
// (dark only at its top and left), with whether a check box holds its mark.
struct TSquare {
  int X = 0, Y = 0;
  bool Toggle = false, Checked = false;
  int CentreX() const { return X + 5; }
  int CentreY() const { return Y + 5; }
};

bool Dark(std::uint32_t C) {
  const int r = (C >> 16) & 255, g = (C >> 8) & 255, b = C & 255;
  return (r * 299 + g * 587 + b * 114) / 1000 < 100;
}

std::vector<TSquare> Squares(const TPicture& P, int Top, int Bottom) {
  std::vector<TSquare> found;
  auto run = [&](int X, int Y, int Dx, int Dy) {
    int n = 0;
    while (P.Has(X + n * Dx, Y + n * Dy) && Dark(P.At(X + n * Dx, Y + n * Dy))) ++n;
    return n;
  };
  for (int y = std::max(Top, 1); y < Bottom && y + 12 < P.Height; ++y)
    for (int x = 4; x < 40 && x < P.Width; ++x) {
      if (Dark(P.At(x - 1, y)) || Dark(P.At(x, y - 1))) continue;
      const int across = run(x, y, 1, 0), down = run(x, y, 0, 1);
      if (across < 9 || across > 12 || down < 9 || down > 12) continue;
      TSquare q{x, y};
      q.Toggle = run(x, y + 8, 1, 0) >= 9;
      for (int iy = y + 2; iy < y + 9 && !q.Toggle; ++iy)
        for (int ix = x + 2; ix < x + 9; ++ix) q.Checked = q.Checked || Dark(P.At(ix, iy));
      found.push_back(q);
    }
  return found;
}

std::vector<TSquare> OfKind(const std::vector<TSquare>& All, bool Toggle) {
  std::vector<TSquare> out;
  for (const TSquare& q : All)
    if (q.Toggle == Toggle) out.push_back(q);
  return out;
}

// A fresh home's first run, which stores the settings and ends at once.
bool FirstRun() {
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"});
  return pid > 0 && WaitFor(pid, 60) == 0;
}

// The program on Doc, its window focused and the board shown on a page.
struct TBoardRun {
  pid_t Pid = -1;
  std::string Window;
  TBox First;  // the pressed page button, not Found when none showed
};

TBoardRun StartWithBoard(const fs::path& Doc, const fs::path& Shots) {
  TBoardRun run;
  run.Pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", Doc.string()});
  if (run.Pid <= 0) return run;
  run.Window = testsupport::WaitForWindow(run.Pid, "Quillora Word Processor.*");
  if (run.Window.empty()) return run;
  Output("xdotool windowfocus --sync " + run.Window);
  // (A busy machine paints it late.)
  testsupport::WaitUntil([&] { return (run.First = PressedPage(testsupport::Screen(Shots, "shown"))).Found(); },
                         testsupport::StateSeconds);
  return run;
}

}  // namespace

TEST(BoardPagesGtk, SectionsRevealAndPalettePagesShow) {
  const fs::path dir = testsupport::TempDir("board-pages-gtk");
  // A fresh home: the board starts on its first page, Headings.
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "board-pages-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  ASSERT_TRUE(FirstRun());
  const fs::path doc = dir / "sections.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Sans Mono;}}\\pard\\plain\\f0 Plain and "
         "\\f1 mono\\f0  text\\par\\sect\\sbkpage\\pard\\plain\\f0\\b Second section\\par}";

  const TBoardRun run = StartWithBoard(doc, shots);
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TBox first = run.First;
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
    // The button pressed and its page drawn below.
    TPicture shot;
    TBox now;
    testsupport::WaitUntil(
        [&] {
          now = PressedPage(shot = screen(b.Name));
          return now.Found() && std::abs(now.CentreX() - b.X) <= 3 && std::abs(now.CentreY() - b.Y) <= 6 &&
                 Colours(shot, now.Bottom + 40) > 4u;
        },
        testsupport::StateSeconds);
    ASSERT_TRUE(now.Found()) << b.Name;
    EXPECT_NEAR(now.CentreX(), b.X, 3) << b.Name;
    EXPECT_NEAR(now.CentreY(), b.Y, 6) << b.Name;
    EXPECT_GT(Colours(shot, now.Bottom + 40), 4u) << b.Name << " draws its page";
  }
  // The question about saving the document is answered No.
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The Bookmarks page lists the document's bookmark; a double click on it
// takes the caret to the bookmark on the last page, where a typed letter
// lands (the saved file shows it).
TEST(BoardPagesGtk, ADoubleClickOnABookmarkTakesTheCaretThere) {
  const fs::path dir = testsupport::TempDir("bookmarks-page-gtk");
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "bookmarks-page-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  ASSERT_TRUE(FirstRun());
  const fs::path doc = dir / "marks.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0 Start here.\\par\\page Middle page.\\par"
         "\\page Before {\\*\\bkmkstart faraway}Target{\\*\\bkmkend faraway} after.\\par}";

  const TBoardRun run = StartWithBoard(doc, shots);
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TBox first = run.First;
  ASSERT_TRUE(first.Found()) << "the board shows on its first page";
  const int bookmarksX = first.CentreX() + (first.Right - first.Left + 5);
  Output("xdotool mousemove " + std::to_string(bookmarksX) + " " + std::to_string(first.CentreY()) + " click 1");
  Output("xdotool mousemove 640 600");
  TBox row;
  TPicture listed;
  testsupport::WaitUntil([&] { return (row = SelectedRow(listed = screen("bookmarks"), first.Bottom + 20)).Found(); },
                         testsupport::StateSeconds);
  ASSERT_TRUE(row.Found()) << "no bookmark listed";
  Output("xdotool mousemove " + std::to_string(row.CentreX()) + " " + std::to_string(row.CentreY()) +
         " click --repeat 2 --delay 80 1");
  Output("xdotool mousemove 640 600");
  // The document shows the bookmark's page; the letter lands there and is saved.
  bool moved = false;
  testsupport::ScreenAfterChange(shots, "at-the-bookmark", listed, testsupport::StateSeconds, &moved);
  EXPECT_TRUE(moved) << "the double click changed nothing";
  Output("xdotool windowfocus --sync " + window + " key Q");
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(doc).find("QTarget") != std::string::npos; }, 20))
      << ReadFile(doc);
  EXPECT_NE(ReadFile(doc).find("Start here."), std::string::npos);
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}


// The Index page cuts off a line with a long cross-reference; the pointer
// resting on it shows the whole line in a hint over the row, reaching past
// the board into the document's area.
TEST(BoardPagesGtk, ACutOffIndexLineShowsItsHint) {
  const fs::path dir = testsupport::TempDir("index-page-gtk");
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "index-page-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  ASSERT_TRUE(FirstRun());
  const fs::path doc = dir / "index.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0 Nests{\\field{\\*\\fldinst XE "
         "\"nests\" \\\\t \"See also the trees of the forest and the birds living there\"}} here.\\par}";
  const TBoardRun run = StartWithBoard(doc, shots);
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TBox first = run.First;
  ASSERT_TRUE(first.Found()) << "the board shows on its first page";
  // Index is the third button of the first row.
  const int indexX = first.CentreX() + 2 * (first.Right - first.Left + 5);
  Output("xdotool mousemove " + std::to_string(indexX) + " " + std::to_string(first.CentreY()) + " click 1");
  Output("xdotool mousemove 640 600");
  TBox row;
  testsupport::WaitUntil([&] { return (row = SelectedRow(screen("index"), first.Bottom + 20)).Found(); }, 20);
  ASSERT_TRUE(row.Found()) << "no entry listed";
  const TPicture before = screen("index-no-hint");
  // The pointer comes to rest on the row.
  Output("xdotool mousemove " + std::to_string(row.CentreX() - 4) + " " + std::to_string(row.CentreY()));
  // (Two motion events apart in time, as a hand comes to rest.)
  Pause(100);
  Output("xdotool mousemove " + std::to_string(row.CentreX()) + " " + std::to_string(row.CentreY()));
  // Right of the board, along the row: the hint covers what was there.
  int changed = 0;
  testsupport::WaitUntil(
      [&] {
        const TPicture hinted = screen("index-hint");
        changed = 0;
        for (int x = 200; x < 500; x += 2)
          for (int y = row.Top; y <= row.Bottom; ++y)
            if (before.At(x, y) != hinted.At(x, y)) ++changed;
        return changed > 100;
      },
      testsupport::StateSeconds);
  EXPECT_GT(changed, 100) << "no hint over the cut-off line";
  Output("xdotool mousemove 640 600");
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The Sections page of a one-section document with a header: clicking the
// box of the first category (Page Settings) collapses it, the categories
// below move up and its check box goes; clicking "Different header and
// footer on the first page" checks it and the saved file has a first page of
// its own; Ctrl+Z takes it back (the box unchecked, the file without it).
TEST(BoardPagesGtk, ASectionsCategoryCollapsesAndTheFirstPageSwitchIsUndone) {
  const fs::path dir = testsupport::TempDir("sections-page-gtk");
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "sections-page-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  ASSERT_TRUE(FirstRun());
  const fs::path doc = dir / "header.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}{\\header \\pard\\plain\\f0 Head text\\par}"
         "\\pard\\plain\\f0 Body text\\par}";
  const TBoardRun run = StartWithBoard(doc, shots);
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TBox first = run.First;
  ASSERT_TRUE(first.Found()) << "the board shows on its first page";
  auto click = [&](int X, int Y) {
    Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y) + " click 1");
    Output("xdotool mousemove 640 600");
  };
  // Sections is the fourth button of the first row.
  click(first.CentreX() + 3 * (first.Right - first.Left + 5), first.CentreY());
  const int top = first.Bottom + 20, bottom = 990;
  std::vector<TSquare> before;
  testsupport::WaitUntil([&] { return OfKind(before = Squares(screen("sections"), top, bottom), true).size() >= 5; },
                         20);
  const std::vector<TSquare> toggles = OfKind(before, true), boxes = OfKind(before, false);
  // Page Settings, Column Settings, Page Numbering, Headers/Footers, Footnotes/Endnotes;
  // Mirror margins, the first page, odd and even pages.
  ASSERT_EQ(toggles.size(), 5u);
  ASSERT_EQ(boxes.size(), 3u);
  for (const TSquare& b : boxes) EXPECT_FALSE(b.Checked);

  click(toggles[0].CentreX(), toggles[0].CentreY());
  std::vector<TSquare> collapsed;
  testsupport::WaitUntil(
      [&] { return OfKind(collapsed = Squares(screen("page-settings-collapsed"), top, bottom), false).size() == 2; },
      testsupport::StateSeconds);
  const std::vector<TSquare> toggles2 = OfKind(collapsed, true), boxes2 = OfKind(collapsed, false);
  ASSERT_EQ(toggles2.size(), 5u);
  EXPECT_EQ(toggles2[0].Y, toggles[0].Y) << "the heading stays where it was";
  EXPECT_LT(toggles2[1].Y, toggles[1].Y - 50) << "Column Settings moves up";
  ASSERT_EQ(boxes2.size(), 2u) << "Mirror margins went with its category";

  click(boxes2[0].CentreX(), boxes2[0].CentreY());
  std::vector<TSquare> on;
  testsupport::WaitUntil([&] {
    on = OfKind(Squares(screen("first-page-on"), top, bottom), false);
    return on.size() == 2 && on[0].Checked;
  }, 15);
  ASSERT_EQ(on.size(), 2u);
  EXPECT_TRUE(on[0].Checked) << "the first-page switch is on";
  EXPECT_FALSE(on[1].Checked);
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(doc).find("\\titlepg") != std::string::npos; }, 20))
      << ReadFile(doc);

  Output("xdotool windowfocus --sync " + window + " key ctrl+z");
  std::vector<TSquare> undone;
  testsupport::WaitUntil([&] {
    undone = OfKind(Squares(screen("first-page-undone"), top, bottom), false);
    return undone.size() == 2 && !undone[0].Checked;
  }, 15);
  ASSERT_EQ(undone.size(), 2u);
  EXPECT_FALSE(undone[0].Checked) << "Ctrl+Z turned the switch off again";
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(doc).find("\\titlepg") == std::string::npos; }, 20))
      << ReadFile(doc);
  EXPECT_NE(ReadFile(doc).find("Head text"), std::string::npos);

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The program starts with the board on the Clip Library page and the clip
// chosen last deep in the library: the page opens that clip's folder with
// the clip highlighted, and a double click on the highlighted row inserts
// that clip (the saved file shows it).
TEST(BoardPagesGtk, TheClipLibraryPageOpensOnTheClipChosenLast) {
  const fs::path dir = testsupport::TempDir("clip-page-gtk");
  fs::remove_all(dir / "home");
  const fs::path shots = testsupport::PrepareHome(dir, "clip-page-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  ASSERT_TRUE(FirstRun());
  const fs::path library = dir / "home" / "Quillora" / "Clip Library";
  ASSERT_TRUE(fs::is_directory(library));
  for (const char* clip : {"Letters/Greeting", "Letters/Replies/Thanks", "Letters/Replies/Yes"}) {
    const fs::path file = library / (std::string(clip) + ".rtf");
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi " << file.stem().string() << " clip text\\par}\n";
  }
  // The settings: the clip chosen last, the board on its Clip Library page.
  const fs::path registry = dir / "home" / "config" / "quillora" / "registry";
  std::string settings = ReadFile(registry);
  auto setValue = [&settings](const std::string& Name, const std::string& Value) {
    const std::string key = "\"" + Name + "\"=";
    const std::size_t at = settings.find("\n" + key);
    ASSERT_NE(at, std::string::npos) << Name;
    const std::size_t end = settings.find('\n', at + 1);
    settings.replace(at + 1, end - at - 1, key + Value);
  };
  setValue("RecentClip", "s:\"" + (library / "Letters" / "Replies" / "Yes.rtf").string() + "\"");
  setValue("ControlBoardTab", "d:00000006");
  std::ofstream(registry, std::ios::binary) << settings;
  const fs::path doc = dir / "letter.rtf";
  std::ofstream(doc, std::ios::binary) << "{\\rtf1\\ansi{\\fonttbl{\\f0 DejaVu Sans;}}\\pard\\plain\\f0 Dear friend,\\par}";

  const TBoardRun run = StartWithBoard(doc, shots);
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TBox first = run.First;
  ASSERT_TRUE(first.Found()) << "the board shows";
  TBox row;
  TPicture listed;
  testsupport::WaitUntil(
      [&] { return (row = SelectedRow(listed = screen("clip-library"), first.Bottom + 20)).Found(); },
      testsupport::StateSeconds);
  ASSERT_TRUE(row.Found()) << "no clip highlighted";
  Output("xdotool mousemove " + std::to_string(row.CentreX()) + " " + std::to_string(row.CentreY()) +
         " click --repeat 2 --delay 80 1");
  Output("xdotool mousemove 640 600");
  // The clip shows in the document before it is saved.
  bool inserted = false;
  testsupport::ScreenAfterChange(shots, "inserted", listed, testsupport::StateSeconds, &inserted);
  EXPECT_TRUE(inserted) << "the double click changed nothing";
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(doc).find("Yes clip text") != std::string::npos; }, 20))
      << ReadFile(doc);
  EXPECT_EQ(ReadFile(doc).find("Thanks clip text"), std::string::npos);
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}
