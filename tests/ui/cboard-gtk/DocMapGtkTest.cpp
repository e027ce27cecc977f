// The document map of the program under an X server: the Headings page
// lists a long document's headings; a click on one moves the caret there and
// scrolls the document (what is typed next lands before the heading); a
// heading dragged below another moves with its body text and Ctrl+Z puts it
// back; a heading dragged sideways is demoted. QUILLORA_SCREENSHOT_DIR keeps
// the screenshots.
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

void mouseTo(int X, int Y) { Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y)); }

std::string readFile(const fs::path& File) {
  std::stringstream text;
  text << std::ifstream(File, std::ios::binary).rdbuf();
  return text.str();
}

// Eight level-1 headings "Chapter 1".."Chapter 8", each with thirty lines of body text.
std::string longDocument() {
  std::ostringstream s;
  s << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
  for (int h = 1; h <= 8; ++h) {
    s << "\\pard\\plain\\outlinelevel0\\fs32 Chapter " << h << "\\par";
    for (int l = 0; l < 30; ++l) s << "\\pard\\plain\\fs24 Body " << h << "." << l << "\\par";
  }
  return s.str() + "}";
}

using boardpicture::TBox;

// The highlighted row of the map: the selection's dark blue in the board's column.
TBox highlightedRow(const TPicture& P) {
  return boardpicture::BoxOf(P, 0, 180, 190, P.Height - 80, [](std::uint32_t c) {
    const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
    return bl > 90 && r < 70 && bl - r > 50 && g < bl;
  });
}

std::vector<std::uint32_t> area(const TPicture& P, int Left, int Top, int Right, int Bottom) {
  std::vector<std::uint32_t> px;
  for (int y = Top; y < Bottom && y < P.Height; ++y)
    for (int x = Left; x < Right && x < P.Width; ++x) px.push_back(P.At(x, y));
  return px;
}

// The order of the headings in the saved file.
std::vector<int> headingOrder(const std::string& Rtf) {
  std::vector<std::pair<std::size_t, int>> at;
  for (int h = 1; h <= 8; ++h) at.emplace_back(Rtf.find("Chapter " + std::to_string(h)), h);
  std::sort(at.begin(), at.end());
  std::vector<int> order;
  for (const auto& [pos, h] : at) order.push_back(h);
  return order;
}

// The outline level written for a heading's paragraph (-1: none).
int savedLevel(const std::string& Rtf, int Heading) {
  const std::size_t text = Rtf.find("Chapter " + std::to_string(Heading));
  const std::size_t pard = Rtf.rfind("\\pard", text);
  if (text == std::string::npos || pard == std::string::npos) return -1;
  const std::size_t level = Rtf.find("\\outlinelevel", pard);
  return level != std::string::npos && level < text ? Rtf[level + 13] - '0' : -1;
}

}  // namespace

TEST(DocMapGtk, ClickMovesTheCaretAndDragsMoveAndDemote) {
  const fs::path dir = testsupport::TempDir("docmap-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "docmap-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  const fs::path doc = dir / "chapters.rtf";
  std::ofstream(doc, std::ios::binary) << longDocument();
  // A first run answers the first start's questions.
  const pid_t setup = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"});
  ASSERT_GT(setup, 0);
  ASSERT_EQ(WaitFor(setup, 60), 0);

  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  // An RTF file is saved without a question.
  auto save = [&] {
    EXPECT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"))
        << "not saved";
    return readFile(doc);
  };

  // The map shows the headings, the first one current.
  // (A busy machine paints it late.)
  TPicture first;
  TBox row0;
  testsupport::WaitUntil([&] { return (row0 = highlightedRow(first = screen("map"))).Found(); }, 30);
  ASSERT_TRUE(row0.Found()) << "no highlighted heading";
  const int h = row0.Bottom - row0.Top + 1;
  ASSERT_GT(h, 8);
  ASSERT_LT(h, 40);
  auto rowY = [&](int Row) { return row0.Top + Row * h + h / 2; };
  const int textX = row0.Left + 12;

  // A click on "Chapter 6" scrolls the document there and highlights it.
  mouseTo(textX, rowY(5));
  Output("xdotool click 1");
  mouseTo(640, 950);
  TPicture clicked;
  TBox row5;
  testsupport::WaitUntil(
      [&] {
        row5 = highlightedRow(clicked = screen("clicked"));
        return row5.Found() && std::abs(row5.Top - (row0.Top + 5 * h)) <= 3 &&
               area(clicked, 320, 200, 1100, 900) != area(first, 320, 200, 1100, 900);
      },
      testsupport::StateSeconds);
  ASSERT_TRUE(row5.Found());
  EXPECT_NEAR(row5.Top, row0.Top + 5 * h, 3) << "the clicked heading is current";
  EXPECT_NE(area(clicked, 320, 200, 1100, 900), area(first, 320, 200, 1100, 900)) << "the document scrolled";
  Output("xdotool windowfocus --sync " + window + " type Z");
  // The letter shows and the program is done with it before the save.
  testsupport::ScreenAfterChange(shots, "typed", clicked);
  std::string saved = save();
  EXPECT_NE(saved.find("ZChapter 6"), std::string::npos) << "the caret was at the heading's start";
  Output("xdotool windowfocus --sync " + window + " key ctrl+z");
  // The map shows the document as it is again before a drag starts on it.
  testsupport::SettledScreen(shots, "typing-undone");

  // "Chapter 2" dragged below "Chapter 3" moves there with its body text.
  const std::vector<int> inOrder{1, 2, 3, 4, 5, 6, 7, 8};
  // (The pointer moves in small steps with a pause between, as a hand drags:
  // the map follows the motion, and nothing shows when it has taken a step.)
  Output("xdotool mousemove " + std::to_string(textX) + " " + std::to_string(rowY(1)) + " mousedown 1");
  for (int k = 1; k <= 6; ++k) {
    mouseTo(textX, rowY(1) + (rowY(3) - h / 2 - rowY(1)) * k / 6);
    Pause(80);
  }
  const TPicture dragging = screen("drop-band");
  Output("xdotool mouseup 1");
  mouseTo(640, 950);
  testsupport::ScreenAfterChange(shots, "dropped", dragging);
  saved = save();
  EXPECT_EQ(headingOrder(saved), (std::vector<int>{1, 3, 2, 4, 5, 6, 7, 8}));
  EXPECT_LT(saved.find("Body 3.29"), saved.find("Chapter 2")) << "with its body text";
  Output("xdotool windowfocus --sync " + window + " key ctrl+z");
  testsupport::SettledScreen(shots, "move-undone");

  // Ctrl+Z put it back: "Chapter 4" is the fourth row again. Dragged two
  // indents to the right it becomes a level-3 heading.
  Output("xdotool mousemove " + std::to_string(textX) + " " + std::to_string(rowY(3)) + " mousedown 1");
  for (int k = 1; k <= 6; ++k) {
    mouseTo(textX + 44 * k / 6, rowY(3));
    Pause(80);
  }
  const TPicture sideways = screen("level-drag");
  Output("xdotool mouseup 1");
  mouseTo(640, 950);
  testsupport::ScreenAfterChange(shots, "demoted-shown", sideways);
  saved = save();
  screen("demoted");
  EXPECT_EQ(headingOrder(saved), inOrder) << "Ctrl+Z put the moved heading back";
  EXPECT_EQ(savedLevel(saved, 4), 2);
  EXPECT_EQ(savedLevel(saved, 3), 0);

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}
