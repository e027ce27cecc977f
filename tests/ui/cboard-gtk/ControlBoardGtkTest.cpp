// The Control Board of the program under an X server: it shows beside the
// document, F6 hides and shows it, its page buttons switch pages, dragging
// its inner edge widens it for the next start, the wheel over the Styles
// list scrolls it and a double click on a style applies it to the caret's
// paragraph. QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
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

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

void mouseTo(int X, int Y) { Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y)); }

constexpr std::uint32_t pressedFace = 0xC8DFF7;

using boardpicture::TBox;

// The pressed page button: the pressed face in the board's corner of the screen.
TBox PressedPage(const TPicture& P) {
  return boardpicture::BoxOf(P, 0, 100, 700, 260, [](std::uint32_t C) { return C == pressedFace; });
}

// A document with forty styles (so that the Styles list scrolls) and three paragraphs.
std::string StyledDocument() {
  std::ostringstream s;
  s << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}";
  for (int i = 1; i <= 40; ++i) s << "{\\s" << i << "\\sbasedon0\\fs" << (16 + i % 8) << " Alpha " << (i < 10 ? "0" : "") << i << ";}";
  s << "}\\pard\\plain\\s0 First paragraph\\par\\pard\\plain\\s0 Second\\par\\pard\\plain\\s0 Third\\par}";
  return s.str();
}

// A crop of the screen's board area as a fingerprint of what it shows.
std::vector<std::uint32_t> Area(const TPicture& P, int Left, int Top, int Right, int Bottom) {
  std::vector<std::uint32_t> px;
  for (int y = Top; y < Bottom && y < P.Height; ++y)
    for (int x = Left; x < Right && x < P.Width; ++x) px.push_back(P.At(x, y));
  return px;
}

std::string ReadFile(const fs::path& File) {
  std::stringstream text;
  text << std::ifstream(File, std::ios::binary).rdbuf();
  return text.str();
}

// Waits until Ready holds; false when it never did.
template <class TReady>
bool WaitUntil(TReady Ready) {
  return testsupport::WaitUntil(Ready, testsupport::StateSeconds);
}

}  // namespace

TEST(ControlBoardGtk, PagesEdgeWheelAndDoubleClick) {
  const fs::path dir = testsupport::TempDir("cboard-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "cboard-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  const fs::path doc = dir / "styles.rtf";
  std::ofstream(doc, std::ios::binary) << StyledDocument();

  // This run keeps its settings (the board's width) for the next.
  pid_t pid = Start({doc.string()});
  ASSERT_GT(pid, 0);
  std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);

  // The board is shown on the stored page, Headings: the first of the
  // first row (a busy machine paints it late).
  TBox first;
  testsupport::WaitUntil([&] { return (first = PressedPage(screen("shown"))).Found(); }, 30);
  ASSERT_TRUE(first.Found()) << "no pressed page button";
  const int pitch = first.Right - first.Left + 5;
  const int indexX = first.CentreX() + 2 * pitch, indexY = first.CentreY();

  // F6 (the board's command) hides it and shows it again.
  // (Each step waits for the screen to show what it did.)
  Output("xdotool key F6");
  EXPECT_TRUE(WaitUntil([&] { return !PressedPage(screen("hidden")).Found(); })) << "F6 hides the board";
  Output("xdotool key F6");
  ASSERT_TRUE(WaitUntil([&] { return PressedPage(screen("again")).Found(); })) << "F6 shows it again";

  // First row: Headings, Bookmarks, Index, Sections, Styles; second row:
  // Lists, Reveal formatting, Selection, Format Palette, Clip Library.
  struct TPageButton {
    const char* Name;
    int X, Y;
  } const buttons[] = {{"selection", indexX, indexY + pitch},
                       {"clip-library", indexX + 2 * pitch, indexY + pitch},
                       {"lists", indexX - 2 * pitch, indexY + pitch},
                       {"index", indexX, indexY},
                       {"styles", indexX + 2 * pitch, indexY}};
  TBox last;
  for (const TPageButton& b : buttons) {
    mouseTo(b.X, b.Y);
    Output("xdotool click 1");
    mouseTo(640, 600);
    TBox now;
    WaitUntil([&] {
      now = PressedPage(screen(b.Name));
      return now.Found() && std::abs(now.CentreX() - b.X) <= 3 && std::abs(now.CentreY() - b.Y) <= 3;
    });
    ASSERT_TRUE(now.Found()) << b.Name;
    EXPECT_NEAR(now.CentreX(), b.X, 3) << b.Name;
    EXPECT_NEAR(now.CentreY(), b.Y, 3) << b.Name;
    last = now;
  }
  const TBox styles = last;
  const TPicture stylesShot = testsupport::SettledScreen(shots, "styles-list");

  // The wheel over the list scrolls it (up: the caret's style, the last
  // row, is in view).
  const int listX = 60, listY = styles.Bottom + 150;
  const auto before = Area(stylesShot, 5, styles.Bottom + 80, 180, styles.Bottom + 400);
  mouseTo(listX, listY);
  Output("xdotool click 4 click 4 click 4");
  EXPECT_TRUE(WaitUntil([&] {
    return Area(screen("styles-wheel"), 5, styles.Bottom + 80, 180, styles.Bottom + 400) != before;
  })) << "the wheel scrolled the list";
  for (int i = 0; i < 4; ++i) Output("xdotool click 4 click 4 click 4 click 4 click 4");
  testsupport::SettledScreen(shots, "styles-top");

  // A double click on the first row ("Alpha 01") applies it to the caret's
  // paragraph.
  mouseTo(listX, styles.Bottom + 76);
  Output("xdotool click 1");
  Pause(600);
  Output("xdotool click --repeat 2 --delay 80 1");
  testsupport::SettledScreen(shots, "applied");

  // The inner edge widens the board.
  const int edgeX = [&] {
    // The page selector is two pixels narrower than the board: where its
    // background ends along the row of buttons, the board's edge begins.
    const TPicture p = screen("before-drag");
    const int y = styles.CentreY(), from = styles.Right + 4;
    int x = from;
    while (x < 700 && p.At(x, y) == p.At(from, y)) ++x;
    return x + 1;
  }();
  mouseTo(edgeX, 600);
  Pause(200);
  Output("xdotool mousedown 1");
  for (int x = edgeX; x <= edgeX + 120; x += 20) {
    mouseTo(x, 600);
    Pause(60);
  }
  Output("xdotool mouseup 1");
  // A busy machine lays the board out again late: wait for its buttons to move.
  TBox wider;
  testsupport::WaitUntil([&] {
    wider = PressedPage(screen("wider"));
    return wider.Found() && wider.CentreX() != styles.CentreX();
  }, 20);
  ASSERT_TRUE(wider.Found());
  EXPECT_NE(wider.CentreX(), styles.CentreX()) << "the page buttons are laid out for the wider board";

  // Save (keeping RTF) and leave.
  const auto written = testsupport::WrittenAt(doc);
  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  WaitUntil([&] { return testsupport::WrittenAt(doc) != written || testsupport::FocusedWindow() != window; });
  if (testsupport::WrittenAt(doc) == written) Output("xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return testsupport::WrittenAt(doc) != written; })) << "not saved";
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);

  // The style was applied: the first paragraph carries the number of "Alpha 01".
  const std::string saved = ReadFile(doc);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(saved, m, std::regex("\\{\\\\s(\\d+)[^;]*Alpha 01;"))) << saved.substr(0, 400);
  const std::string number = m[1];
  const std::size_t body = saved.find("First paragraph");
  ASSERT_NE(body, std::string::npos);
  const std::size_t mark = saved.rfind("\\s" + number, body);
  EXPECT_NE(mark, std::string::npos);
  EXPECT_GT(mark, saved.find("Alpha 40")) << "the paragraph, not the style sheet, names the style";

  // The extra width is stored.
  const std::string settings = ReadFile(dir / "home" / "config" / "quillora" / "registry");
  ASSERT_TRUE(std::regex_search(settings, m, std::regex("\"ControlBoardWidthEx\"=d:([0-9a-fA-F]+)")));
  const long extra = std::stol(m[1].str(), nullptr, 16);
  EXPECT_GT(extra, 60);
  EXPECT_LT(extra, 200);

  // The width survives a restart.
  pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty());
  TBox restarted;
  testsupport::WaitUntil([&] {
    restarted = PressedPage(screen("restarted"));
    return restarted.Found() && std::abs(restarted.CentreX() - wider.CentreX()) <= 4;
  }, 20);
  ASSERT_TRUE(restarted.Found());
  EXPECT_NEAR(restarted.CentreX(), wider.CentreX(), 4) << "as wide as it was left";
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}
