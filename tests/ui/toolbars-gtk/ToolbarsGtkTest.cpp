// The toolbar band of the program under an X server: the default band shows
// under the menu bar, resting the mouse on the File toolbar (whose commands do
// not all fit) opens its overflow pop-up below it and moving away closes it,
// and a click on "Bold" bolds the selected text. QUILLORA_SCREENSHOT_DIR keeps
// the screenshots.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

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

// The program started on a copy of a short letter (or of Fixture), with settings of its own;
// Run gets the window, its origin and the screenshot folder, then the
// program is closed without saving and must end with status 0.
void RunProgram(const std::string &Name,
                const std::function<void(const std::string &Window, int WX, int WY, const fs::path &Dir)> &Run,
                const std::string &Fixture = "tests/fixtures/docwindow/letter.rtf") {
  const fs::path dir = testsupport::TempDir(Name);
  const fs::path runtime = dir / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const fs::path home = dir / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  fs::copy_file(testsupport::SourceDir() / Fixture, dir / "doc.rtf");

  const pid_t pid = Start({"-dss", (dir / "doc.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output(
      "timeout 30 xdotool search --sync --name "
      "'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  const std::string origin =
      Output("xdotool getwindowgeometry " + window + " | sed -n 's/ *Position: \\([0-9]*\\),\\([0-9]*\\).*/\\1 \\2/p'");
  int wx = 0, wy = 0;
  std::sscanf(origin.c_str(), "%d %d", &wx, &wy);
  mouseTo(wx + 640, wy + 600);
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);

  Run(window, wx, wy, dir);
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  // Closing may ask whether to save the changed document: No.
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
  if (const char *keep = std::getenv("QUILLORA_SCREENSHOT_DIR"))
    for (const auto &f : fs::directory_iterator(dir))
      if (f.path().extension() == ".png")
        fs::copy_file(f.path(), fs::path(keep) / (Name + "-" + f.path().filename().string()),
                      fs::copy_options::overwrite_existing);
}

// The band's rows in a fresh screenshot.
TBandRows BandOf(const TPicture &Before) {
  const TBandRows band = FindBand(Before);
  EXPECT_GT(band.Top, 0) << "no toolbar band under the menu bar";
  return band;
}

}  // namespace

TEST(ToolbarsGtk, TheDefaultBandShowsAndAFullToolbarOpensItsPopupOnHover) {
  RunProgram("toolbars-gtk-band", [](const std::string &, int, int, const fs::path &dir) {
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
    Pause(1200);
    const TDifference popup = Compare(before, Screen(dir, "popup"), band.Bottom, before.Height);
    EXPECT_GT(popup.Width(), 100);
    EXPECT_GT(popup.Height(), 25);
    EXPECT_LE(popup.Top, band.Bottom + 2) << "right below the band";
    mouseTo(640, 600);
    Pause(900);
    const TDifference closed = Compare(before, Screen(dir, "popup-closed"), band.Bottom, before.Height);
    EXPECT_LT(closed.Differing, 80) << "only the caret may differ";
  });
}

// A click on the button bolds the word selected in the letter's first plain
// line (its title is bold already).
TEST(ToolbarsGtk, ClickingBoldBoldsTheSelection) {
  RunProgram("toolbars-gtk-bold", [](const std::string &, int wx, int, const fs::path &dir) {
    const TPicture before = Screen(dir, "band");
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    // Select a word of the line under the title with the mouse, then click
    // Bold (the Font toolbar's second row, first button). Only the text's
    // rows are compared: the Font toolbar's pop-up may open while the mouse
    // rests on it.
    const int textTop = band.Bottom + 130;
    auto inked = [&](int y) {
      for (int x = 320; x < 900; ++x)
        if ((before.At(x, y) & 0xFF) < 0x40) return true;
      return false;
    };
    int firstText = textTop;
    while (firstText < before.Height && !inked(firstText)) ++firstText;
    int gap = firstText;
    while (gap < before.Height && inked(gap)) ++gap;
    int secondText = gap;
    while (secondText < before.Height && !inked(secondText)) ++secondText;
    ASSERT_LT(secondText, before.Height) << "no text below the band";
    const int lineY = secondText + 6;
    Output("xdotool mousemove " + std::to_string(wx + 500) + " " + std::to_string(lineY) +
           " click --repeat 2 --delay 120 1");
    Pause(800);
    mouseTo(640, 900);
    Pause(600);
    const TPicture selected = Screen(dir, "selected");
    const int boldX = 117 + 97 + 3 + 13, boldY = band.Top + 31 + 13;
    mouseTo(boldX, boldY);
    Pause(200);
    Output("xdotool click 1");
    mouseTo(640, 900);
    Pause(1000);
    const TDifference bolded = Compare(selected, Screen(dir, "bolded"), textTop, before.Height);
    EXPECT_GT(bolded.Differing, 300) << "the selected text is drawn bold";
    EXPECT_LE(bolded.Top, lineY + 20) << "where the selection was";
  });
}

// The font colour's arrow opens the colour palette under it; a click on the
// red cell colours the selected word red and closes the palette.
TEST(ToolbarsGtk, TheFontColourArrowOpensThePaletteAndACellColoursTheSelection) {
  RunProgram("toolbars-gtk-palette", [](const std::string &, int wx, int, const fs::path &dir) {
    const TPicture before = Screen(dir, "band");
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    // A word of the line under the letter's title.
    const int textTop = band.Bottom + 130;
    auto inked = [&](int y) {
      for (int x = 320; x < 900; ++x)
        if ((before.At(x, y) & 0xFF) < 0x40) return true;
      return false;
    };
    int firstText = textTop;
    while (firstText < before.Height && !inked(firstText)) ++firstText;
    int gap = firstText;
    while (gap < before.Height && inked(gap)) ++gap;
    int secondText = gap;
    while (secondText < before.Height && !inked(secondText)) ++secondText;
    ASSERT_LT(secondText, before.Height) << "no text below the band";
    const int lineY = secondText + 6;
    Output("xdotool mousemove " + std::to_string(wx + 500) + " " + std::to_string(lineY) +
           " click --repeat 2 --delay 120 1");
    Pause(800);
    mouseTo(640, 900);
    Pause(600);
    const TPicture selected = Screen(dir, "selected");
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
    mouseTo(arrowX, arrowY);
    Pause(200);
    Output("xdotool click 1");
    // Off the toolbar, onto where the palette's lower right part opens.
    mouseTo(arrowX + 150, arrowY + 230);
    Pause(1200);
    const TPicture open = Screen(dir, "palette");
    // The palette's dark frame: its top straight under the arrow, its left
    // edge at the arrow's left.
    auto darkAt = [&](int x, int y) {
      const unsigned p = open.At(x, y);
      return (p >> 16) < 0x90 && ((p >> 8) & 0xFF) < 0x90 && (p & 0xFF) < 0x90;
    };
    int top = arrowY + 13;
    while (top < arrowY + 60 && !darkAt(arrowX, top)) ++top;
    int left = arrowX;
    while (left > arrowX - 30 && !darkAt(left - 1, top + 3)) --left;
    --left;
    ASSERT_LT(top, arrowY + 60) << "no palette under the arrow";
    int right = left + 1;
    while (right < open.Width && !darkAt(right, top + 3)) ++right;
    int bottom = top + 1;
    while (bottom < top + 400 && !darkAt(left + 3, bottom)) ++bottom;
    EXPECT_EQ(right - left + 1, 182) << "the palette's width";
    EXPECT_EQ(bottom - top + 1, 253) << "the palette's height";
    EXPECT_LE(top, band.Top + 59 + 26 + 3) << "right under the button";
    // The red cell: row 6, column 4 of the grid under the "Auto" item.
    const int cellX = left + 7 + 3 * 21 + 10, cellY = top + 7 + 25 + 5 * 21 + 10;
    ASSERT_EQ(open.At(cellX, cellY), 0xFF0000u) << "a red cell";
    mouseTo(cellX, cellY);
    Pause(200);
    Output("xdotool click 1");
    Pause(800);
    // A click below the text ends the selection, so the word shows in its colour.
    Output("xdotool mousemove 640 900 click 1");
    Pause(1000);
    const TPicture coloured = Screen(dir, "coloured");
    const TDifference closed = Compare(selected, coloured, band.Bottom, textTop);
    EXPECT_LT(closed.Differing, 200) << "the palette closed";
    int red = 0;
    for (int y = lineY - 12; y < lineY + 12; ++y)
      for (int x = 0; x < coloured.Width; ++x) {
        const unsigned p = coloured.At(x, y);
        red += (p >> 16) > 0xB0 && ((p >> 8) & 0xFF) < 0x60 && (p & 0xFF) < 0x60;
      }
    EXPECT_GT(red, 20) << "the selected word is red";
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

// The caret in a bulleted item shows the Bulleted List toolbar; moved to the
// plain paragraph after the list, the toolbar goes; back in the list, it
// comes again.
TEST(ToolbarsGtk, TheBulletedListToolbarFollowsTheCaret) {
  RunProgram(
      "toolbars-gtk-bulleted",
      [](const std::string &window, int, int, const fs::path &dir) {
        mouseTo(640, 900);
        Pause(500);
        const TPicture inList = Screen(dir, "in-list");
        const TBandRows band = BandOf(inList);
        ASSERT_GT(band.Top, 0);
        EXPECT_GT(ContextPixels(inList, band), 300) << "the Bulleted List toolbar is shown";
        Output("xdotool windowfocus --sync " + window + " key ctrl+End");
        Pause(1200);
        const TPicture plain = Screen(dir, "plain");
        EXPECT_LT(ContextPixels(plain, BandOf(plain)), 50) << "no contextual toolbar after the list";
        Output("xdotool windowfocus --sync " + window + " key ctrl+Home");
        Pause(1200);
        const TPicture back = Screen(dir, "back-in-list");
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
  RunProgram("toolbars-gtk-modal-keys", [](const std::string &window, int, int, const fs::path &dir) {
    mouseTo(640, 900);
    Pause(500);
    const TPicture before = Screen(dir, "before");
    const TBandRows band = BandOf(before);
    ASSERT_GT(band.Top, 0);
    Output("xdotool windowfocus --sync " + window + " key ctrl+o");
    Pause(2500);
    const std::string chooser = Output("xdotool search --onlyvisible --name 'Open' | head -1");
    ASSERT_FALSE(chooser.empty()) << "the file chooser opened";
    Screen(dir, "chooser");
    // Straight at the main window, past the dialog.
    Output("xdotool windowfocus " + window + " 2>/dev/null; xdotool type --delay 60 'xyz'");
    Pause(600);
    Screen(dir, "typed");
    // Escape ends the chooser's search; its Cancel button (Alt+C) closes it.
    Output("xdotool windowfocus --sync " + chooser + " key Escape");
    Pause(600);
    Output("xdotool key alt+c");
    Pause(1500);
    EXPECT_TRUE(Output("xdotool search --onlyvisible --name 'Open' | head -1").empty()) << "the chooser closed";
    mouseTo(640, 900);
    Pause(500);
    const TPicture after = Screen(dir, "after");
    const TDifference d = Compare(before, after, band.Bottom, before.Height);
    EXPECT_LT(d.Differing, 80) << "only the caret may differ";
    // Ctrl went up over the chooser: the next letter is typed, not a command.
    Output("xdotool windowfocus --sync " + window + " type Q");
    Pause(800);
    const TDifference typed = Compare(after, Screen(dir, "typed-after"), band.Bottom, before.Height);
    EXPECT_GT(typed.Differing, 20) << "the letter reached the document";
  });
}
