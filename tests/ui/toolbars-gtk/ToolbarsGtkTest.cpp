// The toolbar band of the program under an X server: the default band shows
// under the menu bar, resting the mouse on the File toolbar (whose commands do
// not all fit) opens its overflow pop-up below it and moving away closes it,
// and a click on "Bold" bolds the selected text. QUILLORA_SCREENSHOT_DIR keeps
// the screenshots.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::Screen;
using testsupport::TPicture;
using testsupport::WaitFor;

pid_t Start(const std::vector<std::string> &Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

struct TDifference {
  int Differing = 0;
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// The differing pixels of two screens in rows From to To (exclusive).
TDifference Compare(const TPicture &A, const TPicture &B, int From, int To) {
  TDifference d;
  if (A.Width != B.Width || A.Height != B.Height) {
    d.Differing = A.Width * A.Height;
    d.Left = d.Top = 0;
    d.Right = A.Width - 1;
    d.Bottom = A.Height - 1;
    return d;
  }
  for (int y = std::max(0, From); y < std::min(To, A.Height); ++y)
    for (int x = 0; x < A.Width; ++x) {
      if (A.At(x, y) == B.At(x, y)) continue;
      ++d.Differing;
      d.Left = std::min(d.Left, x);
      d.Top = std::min(d.Top, y);
      d.Right = std::max(d.Right, x);
      d.Bottom = std::max(d.Bottom, y);
    }
  return d;
}

void mouseTo(int X, int Y) { Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y)); }

// The band's rows: the white toolbar background below the grey menu bar.
struct TBandRows {
  int Top = -1, Bottom = -1;
};

TBandRows FindBand(const TPicture &P) {
  TBandRows b;
  const int x = 900;  // in the band's spare room between the toolbars and Help
  for (int y = 0; y < P.Height; ++y) {
    const bool white = P.At(x, y) == 0xFFFFFF;
    if (white && b.Top < 0) b.Top = y;
    if (!white && b.Top >= 0) {
      b.Bottom = y;
      break;
    }
  }
  return b;
}

// The rows above the status bar. (The status bar's word count is filled in
// whenever the program is idle: it may change at any time.)
int DocumentBottom(const TPicture &P) { return P.Height - 26; }

// Whether the band's toolbars have their buttons drawn.
bool BandDrawn(const TPicture &P) {
  const TBandRows band = FindBand(P);
  if (band.Top <= 0 || band.Bottom <= band.Top) return false;
  int drawn = 0;
  for (int y = band.Top; y < band.Bottom; ++y)
    for (int x = 0; x < std::min(700, P.Width); ++x) drawn += P.At(x, y) != 0xFFFFFF;
  return drawn > 1500;
}

// Whether the document shows text (dark pixels) below the band.
bool TextDrawn(const TPicture &P) {
  const TBandRows band = FindBand(P);
  if (band.Bottom <= 0) return false;
  for (int y = band.Bottom + 100; y < P.Height - 60; ++y)
    for (int x = 320; x < std::min(900, P.Width); ++x)
      if ((P.At(x, y) & 0xFF) < 0x40) return true;
  return false;
}

// The program started on a copy of a short letter (or of Fixture), with
// settings of its own; Run gets the program, its window, the window's origin
// and the screenshot folder, then the program is closed without saving and
// must end with status 0.
void RunProgram(
    const std::string &Name,
    const std::function<void(pid_t Pid, const std::string &Window, int WX, int WY, const fs::path &Dir)> &Run,
    const std::string &Fixture = "tests/fixtures/docwindow/letter.rtf") {
  const fs::path dir = testsupport::TempDir(Name);
  const fs::path shots = testsupport::PrepareHome(dir, Name);
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  fs::copy_file(testsupport::SourceDir() / Fixture, dir / "doc.rtf");

  const pid_t pid = Start({"-dss", (dir / "doc.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  const std::string origin =
      Output("xdotool getwindowgeometry " + window + " | sed -n 's/ *Position: \\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2/p'");
  int wx = 0, wy = 0;
  std::sscanf(origin.c_str(), "%d %d", &wx, &wy);
  mouseTo(wx + 640, wy + 600);
  Output("xdotool windowfocus --sync " + window);
  // The window paints in parts (a slow run can rest a while between them):
  // the band's buttons and the document's text show before the test starts.
  testsupport::ScreenWhen(shots, "started", [](const TPicture &P) { return BandDrawn(P) && TextDrawn(P); });

  Run(pid, window, wx, wy, shots);
  // Closing may ask whether to save the changed document: No.
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The band's rows in a fresh screenshot.
TBandRows BandOf(const TPicture &Before) {
  const TBandRows band = FindBand(Before);
  EXPECT_GT(band.Top, 0) << "no toolbar band under the menu bar";
  return band;
}

// The pointer rests a moment before a click, as a hand's would: a button
// lights up under it first, and nothing says when.
void clickAt(int X, int Y) {
  mouseTo(X, Y);
  Pause(200);
  Output("xdotool click 1");
}

// A word of the letter's line under its title (Before shows the letter,
// TextTop is where its text may start) selected by a double click, with the
// pointer moved off it. The line's middle row, and the settled screen.
struct TSelectedWord {
  int LineY = -1;
  TPicture Picture;
};

TSelectedWord SelectWordUnderTitle(const TPicture &Before, int WX, int TextTop, const fs::path &Dir) {
  auto inked = [&](int y) {
    for (int x = 320; x < 900; ++x)
      if ((Before.At(x, y) & 0xFF) < 0x40) return true;
    return false;
  };
  int firstText = TextTop;
  while (firstText < Before.Height && !inked(firstText)) ++firstText;
  int gap = firstText;
  while (gap < Before.Height && inked(gap)) ++gap;
  int secondText = gap;
  while (secondText < Before.Height && !inked(secondText)) ++secondText;
  TSelectedWord word;
  if (secondText >= Before.Height) return word;
  word.LineY = secondText + 6;
  Output("xdotool mousemove " + std::to_string(WX + 500) + " " + std::to_string(word.LineY) +
         " click --repeat 2 --delay 120 1");
  // The selection shows on the line.
  testsupport::ScreenShowing(Dir, "selecting", [&](const TPicture &P) {
    return Compare(Before, P, word.LineY - 10, word.LineY + 10).Differing > 100;
  });
  mouseTo(640, 900);
  word.Picture = testsupport::SettledScreen(Dir, "selected");
  return word;
}

}  // namespace

TEST(ToolbarsGtk, TheDefaultBandShowsAndAFullToolbarOpensItsPopupOnHover) {
  RunProgram("toolbars-gtk-band", [](pid_t, const std::string &, int, int, const fs::path &dir) {
    // The default band: three rows of buttons under the menu bar.
    const TPicture before = Screen(dir, "band");
    ASSERT_GT(before.Width, 0);
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    EXPECT_GT(band.Bottom - band.Top, 80) << "three rows of buttons";
    int drawn = 0;
    for (int y = band.Top; y < band.Bottom; ++y)
      for (int x = 0; x < 700; ++x) drawn += before.At(x, y) != 0xFFFFFF;
    EXPECT_GT(drawn, 1500) << "the toolbars' buttons are drawn";

    // Resting on the File toolbar opens its pop-up below the band; moving to
    // the document closes it.
    mouseTo(60, (band.Top + band.Bottom) / 2);
    const TPicture shown = testsupport::ScreenWhen(dir, "popup", [&](const TPicture &P) {
      const TDifference d = Compare(before, P, band.Bottom, DocumentBottom(before));
      return d.Width() > 100 && d.Height() > 25;
    });
    const TDifference popup = Compare(before, shown, band.Bottom, DocumentBottom(before));
    EXPECT_GT(popup.Width(), 100);
    EXPECT_GT(popup.Height(), 25);
    EXPECT_LE(popup.Top, band.Bottom + 2) << "right below the band";
    mouseTo(640, 600);
    const TPicture gone = testsupport::ScreenShowing(dir, "popup-closed", [&](const TPicture &P) {
      return Compare(before, P, band.Bottom, DocumentBottom(before)).Differing < 80;
    });
    EXPECT_LT(Compare(before, gone, band.Bottom, DocumentBottom(before)).Differing, 80)
        << "only the caret may differ";
  });
}

// A click on the button bolds the word selected in the letter's first plain
// line (its title is bold already).
TEST(ToolbarsGtk, ClickingBoldBoldsTheSelection) {
  RunProgram("toolbars-gtk-bold", [](pid_t, const std::string &, int wx, int, const fs::path &dir) {
    const TPicture before = Screen(dir, "band");
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    // Select a word of the line under the title with the mouse, then click
    // Bold (the Font toolbar's second row, first button). Only the text's
    // rows are compared: the Font toolbar's pop-up may open while the mouse
    // rests on it.
    const int textTop = band.Bottom + 130;
    const TSelectedWord word = SelectWordUnderTitle(before, wx, textTop, dir);
    ASSERT_GE(word.LineY, 0) << "no text below the band";
    const int boldX = 117 + 97 + 3 + 13, boldY = band.Top + 31 + 13;
    clickAt(boldX, boldY);
    mouseTo(640, 900);
    const TPicture bold = testsupport::ScreenWhen(dir, "bolded", [&](const TPicture &P) {
      return Compare(word.Picture, P, textTop, DocumentBottom(before)).Differing > 300;
    });
    const TDifference bolded = Compare(word.Picture, bold, textTop, DocumentBottom(before));
    EXPECT_GT(bolded.Differing, 300) << "the selected text is drawn bold";
    EXPECT_LE(bolded.Top, word.LineY + 20) << "where the selection was";
  });
}

// The font colour's arrow opens the colour palette under it; a click on the
// red cell colours the selected word red and closes the palette.
TEST(ToolbarsGtk, TheFontColourArrowOpensThePaletteAndACellColoursTheSelection) {
  RunProgram("toolbars-gtk-palette", [](pid_t, const std::string &, int wx, int, const fs::path &dir) {
    const TPicture before = Screen(dir, "band");
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    // A word of the line under the letter's title.
    const int textTop = band.Bottom + 130;
    const TSelectedWord word = SelectWordUnderTitle(before, wx, textTop, dir);
    ASSERT_GE(word.LineY, 0) << "no text below the band";
    const int lineY = word.LineY;
    const TPicture &selected = word.Picture;
    // The Font toolbar's font colour button, third row: its arrow part.
    const int arrowX = 214 + 66 + 4, arrowY = band.Top + 59 + 13;
    // The arrow shows disabled while no command family serves the font
    // colour tool; the palette cannot open then.
    bool dark = false;
    for (int y = arrowY - 6; y <= arrowY + 6; ++y)
      for (int x = arrowX - 4; x <= arrowX + 4; ++x) {
        const unsigned p = selected.At(x, y);
        dark = dark || ((p >> 16) < 0x60 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60);
      }
    if (!dark) GTEST_SKIP() << "the font colour command is not available";
    clickAt(arrowX, arrowY);
    // Off the toolbar, onto where the palette's lower right part opens.
    mouseTo(arrowX + 150, arrowY + 230);
    // The palette's dark frame: its top straight under the arrow, its left
    // edge at the arrow's left.
    auto darkAt = [](const TPicture &P, int x, int y) {
      const unsigned p = P.At(x, y);
      return (p >> 16) < 0x90 && ((p >> 8) & 0xFF) < 0x90 && (p & 0xFF) < 0x90;
    };
    auto frameTop = [&](const TPicture &P) {
      int top = arrowY + 13;
      while (top < arrowY + 60 && !darkAt(P, arrowX, top)) ++top;
      return top;
    };
    const TPicture open = testsupport::ScreenWhen(dir, "palette", [&](const TPicture &P) {
      return P.Width == before.Width && P.Height == before.Height && frameTop(P) < arrowY + 60;
    });
    ASSERT_EQ(open.Width, before.Width);
    const int top = frameTop(open);
    ASSERT_LT(top, arrowY + 60) << "no palette under the arrow";
    int left = arrowX;
    while (left > arrowX - 30 && !darkAt(open, left - 1, top + 3)) --left;
    --left;
    int right = left + 1;
    while (right < open.Width && !darkAt(open, right, top + 3)) ++right;
    int bottom = top + 1;
    while (bottom < top + 400 && !darkAt(open, left + 3, bottom)) ++bottom;
    EXPECT_EQ(right - left + 1, 182) << "the palette's width";
    EXPECT_EQ(bottom - top + 1, 253) << "the palette's height";
    EXPECT_LE(top, band.Top + 59 + 26 + 3) << "right under the button";
    // The red cell: row 6, column 4 of the grid under the "Auto" item.
    const int cellX = left + 7 + 3 * 21 + 10, cellY = top + 7 + 25 + 5 * 21 + 10;
    ASSERT_EQ(open.At(cellX, cellY), 0xFF0000u) << "a red cell";
    clickAt(cellX, cellY);
    const TPicture closedPicture = testsupport::ScreenShowing(dir, "palette-closed", [&](const TPicture &P) {
      return Compare(selected, P, band.Bottom, textTop).Differing < 200;
    });
    EXPECT_LT(Compare(selected, closedPicture, band.Bottom, textTop).Differing, 200) << "the palette closed";
    // A click below the text ends the selection, so the word shows in its colour.
    Output("xdotool mousemove 640 900 click 1");
    auto redIn = [&](const TPicture &P) {
      int red = 0;
      for (int y = lineY - 12; y < lineY + 12; ++y)
        for (int x = 0; x < P.Width; ++x) {
          const unsigned p = P.At(x, y);
          red += (p >> 16) > 0xB0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
        }
      return red;
    };
    const TPicture coloured =
        testsupport::ScreenShowing(dir, "coloured", [&](const TPicture &P) { return redIn(P) > 20; });
    EXPECT_LT(Compare(selected, coloured, band.Bottom, textTop).Differing, 200) << "the palette stayed closed";
    EXPECT_GT(redIn(coloured), 20) << "the selected word is red";
  });
}

// The band's rows right of the toolbars that are always shown, where the
// contextual toolbars appear.
int ContextPixels(const TPicture &P, const TBandRows &Band) {
  int drawn = 0;
  for (int y = Band.Top; y < Band.Bottom; ++y)
    for (int x = 720; x < 1100; ++x) drawn += P.At(x, y) != 0xFFFFFF;
  return drawn;
}

// Whether P shows the band with (Shown) or without a contextual toolbar.
bool ContextToolbarIs(const TPicture &P, bool Shown) {
  const TBandRows band = FindBand(P);
  if (band.Top <= 0) return false;
  return Shown ? ContextPixels(P, band) > 300 : ContextPixels(P, band) < 50;
}

// The caret in a bulleted item shows the Bulleted List toolbar; moved to the
// plain paragraph after the list, the toolbar goes; back in the list, it
// comes again.
TEST(ToolbarsGtk, TheBulletedListToolbarFollowsTheCaret) {
  RunProgram(
      "toolbars-gtk-bulleted",
      [](pid_t, const std::string &window, int, int, const fs::path &dir) {
        // (The pointer moves within the document: nothing on the screen changes.)
        mouseTo(640, 900);
        const TPicture inList = Screen(dir, "in-list");
        const TBandRows band = BandOf(inList);
        ASSERT_GT(band.Top, 0);
        EXPECT_GT(ContextPixels(inList, band), 300) << "the Bulleted List toolbar is shown";
        Output("xdotool windowfocus --sync " + window + " key ctrl+End");
        const TPicture plain =
            testsupport::ScreenShowing(dir, "plain", [](const TPicture &P) { return ContextToolbarIs(P, false); });
        EXPECT_LT(ContextPixels(plain, BandOf(plain)), 50) << "no contextual toolbar after the list";
        Output("xdotool windowfocus --sync " + window + " key ctrl+Home");
        const TPicture back = testsupport::ScreenShowing(dir, "back-in-list",
                                                         [](const TPicture &P) { return ContextToolbarIs(P, true); });
        EXPECT_GT(ContextPixels(back, BandOf(back)), 300) << "shown again in the list";
      },
      "tests/fixtures/toolbars/bulleted.rtf");
}

// Keys sent to the main window while a modal dialog (the file chooser) is
// open do not reach the document: the dialog takes them (its search starts),
// and the document's text stays as it was once the dialog is closed. The
// Ctrl of Ctrl+O, released over the chooser, is not held afterwards: the
// next letter goes into the document.
TEST(ToolbarsGtk, KeysSentToTheMainWindowBehindAModalDialogDoNotEditTheDocument) {
  RunProgram("toolbars-gtk-modal-keys", [](pid_t pid, const std::string &window, int, int, const fs::path &dir) {
    // (The pointer moves within the document: nothing on the screen changes.)
    mouseTo(640, 900);
    const TPicture before = Screen(dir, "before");
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    Output("xdotool windowfocus --sync " + window + " key ctrl+o");
    const std::string chooser = testsupport::WaitForWindow(pid, "Open.*");
    ASSERT_FALSE(chooser.empty()) << "the file chooser opened";
    const TPicture shown = testsupport::SettledWindow(dir, "chooser", chooser);
    // Straight at the main window, past the dialog: the chooser's search
    // shows the letters.
    Output("xdotool windowfocus " + window + " 2>/dev/null; xdotool type --delay 60 'xyz'");
    const TPicture typed = testsupport::WindowAfterChange(dir, "typed", chooser, shown);
    // Escape ends the chooser's search; its Cancel button (Alt+C) closes it.
    Output("xdotool windowfocus --sync " + chooser + " key Escape");
    testsupport::WindowShowing(dir, "search-ended", chooser, [&](const TPicture &P) {
      return !testsupport::Difference(typed, P).OnlyCaret();
    });
    Output("xdotool key alt+c");
    EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Open.*")) << "the chooser closed";
    mouseTo(640, 900);
    const TPicture after = testsupport::SettledScreen(dir, "after");
    const TDifference d = Compare(before, after, band.Bottom, DocumentBottom(before));
    EXPECT_LT(d.Differing, 80) << "only the caret may differ";
    // Ctrl went up over the chooser: the next letter is typed, not a command.
    Output("xdotool windowfocus --sync " + window + " type Q");
    const TPicture letter = testsupport::ScreenShowing(dir, "typed-after", [&](const TPicture &P) {
      return Compare(after, P, band.Bottom, DocumentBottom(before)).Differing > 20;
    });
    EXPECT_GT(Compare(after, letter, band.Bottom, DocumentBottom(before)).Differing, 20)
        << "the letter reached the document";
  });
}
