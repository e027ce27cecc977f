// The document bar's geometry: rows of buttons, scrolling, the rotated and
// list forms, cut captions, the resize strip's rows and reordering by drag.
#include <gtest/gtest.h>

#include <string>

#include "ui/shell/DocBarLayout.h"

namespace {

TDocBarLayoutRequest horizontal(std::int32_t Count, std::int32_t Width, std::int32_t Rows) {
  TDocBarLayoutRequest r;
  r.Count = Count;
  r.Width = Width;
  r.Rows = Rows;
  return r;
}

std::int32_t rowOf(const RECT& R) { return (R.top - 3) / 26; }

TEST(DocBarLayoutTest, SevenDocumentsInTwoRowsGoFourAndThree) {
  const TDocBarLayout l = LayoutDocBar(horizontal(7, 644, 2));
  EXPECT_FALSE(l.Scrolling);
  EXPECT_EQ(l.PerRow, 4);
  EXPECT_EQ(l.Thickness, 2 * 26 + 5);
  std::int32_t first = 0, second = 0;
  for (const RECT& r : l.Buttons) (rowOf(r) == 0 ? first : second) += 1;
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 3);
  EXPECT_EQ(l.Buttons[4].left, 2);
  EXPECT_EQ(l.Buttons[3].right, 2 + 4 * 160);
}

TEST(DocBarLayoutTest, AFewDocumentsFillTheLowestRows) {
  TDocBarLayout l = LayoutDocBar(horizontal(1, 800, 3));
  EXPECT_EQ(l.EmptyRows, 2);
  EXPECT_EQ(rowOf(l.Buttons[0]), 2);
  EXPECT_EQ(l.Buttons[0].right - l.Buttons[0].left, 160);
  // Five of them in two rows: the wider bar keeps them in one row, the lower.
  l = LayoutDocBar(horizontal(5, 1000, 2));
  EXPECT_EQ(l.PerRow, 5);
  EXPECT_EQ(l.EmptyRows, 1);
  for (const RECT& r : l.Buttons) EXPECT_EQ(rowOf(r), 1);
}

TEST(DocBarLayoutTest, TooManyDocumentsScrollWithTheActiveOneShown) {
  TDocBarLayoutRequest r = horizontal(30, 500, 1);
  r.ActiveIndex = 20;
  r.ShowActive = true;
  TDocBarLayout l = LayoutDocBar(r);
  EXPECT_TRUE(l.Scrolling);
  // Thirty buttons would need three bar widths: the small width.
  EXPECT_EQ(l.PerRow, (500 - 68) / 60);
  EXPECT_LE(l.FirstVisible, 20);
  EXPECT_GT(l.FirstVisible + l.PerRow, 20);
  EXPECT_TRUE(l.BackEnabled);
  EXPECT_TRUE(l.ForwardEnabled);
  EXPECT_EQ(l.Buttons[static_cast<std::size_t>(l.FirstVisible)].left, 32 + 2);
  EXPECT_EQ(l.Buttons[0].right, 0) << "scrolled away";
  EXPECT_EQ(l.Forward.right, 500 - 2);
  // Forward by a step less one, never beyond the last full page.
  const std::int32_t next = ScrollDocBar(l, 30, 1, true, 1);
  EXPECT_EQ(next, std::min(30 - l.PerRow, l.FirstVisible + l.PerRow - 1));
  r.FirstVisible = 0;
  r.ShowActive = false;
  l = LayoutDocBar(r);
  EXPECT_EQ(l.FirstVisible, 0);
  EXPECT_FALSE(l.BackEnabled);
  EXPECT_EQ(ScrollDocBar(l, 30, 1, true, -1), 0);
}

TEST(DocBarLayoutTest, RotatedAndListForms) {
  TDocBarLayoutRequest r = horizontal(3, 600, 2);
  r.Form = TDocBarForm::Rotated;
  const TDocBarLayout rotated = LayoutDocBar(r);
  // Columns across the bar's width, buttons running down it.
  EXPECT_EQ(rotated.Buttons[0].left, rotated.Buttons[1].left);
  EXPECT_GT(rotated.Buttons[1].top, rotated.Buttons[0].top);
  EXPECT_EQ(rotated.Buttons[0].right - rotated.Buttons[0].left, 26);

  TDocBarLayoutRequest list;
  list.Form = TDocBarForm::VerticalList;
  list.Count = 4;
  list.Width = 170;
  list.Height = 400;
  TDocBarLayout l = LayoutDocBar(list);
  EXPECT_FALSE(l.Scrolling);
  EXPECT_EQ(l.Buttons[3].top, 3 + 3 * 26);
  EXPECT_EQ(l.Buttons[3].right, 168);
  list.Count = 40;
  l = LayoutDocBar(list);
  EXPECT_TRUE(l.Scrolling);
  EXPECT_EQ(l.PerRow, (400 - 5 - 64) / 26);
  EXPECT_EQ(l.Forward.bottom, 398);
  EXPECT_EQ(l.Buttons[0].top, l.Back.bottom);
}

TEST(DocBarCaptionTest, LongNamesAreCutWithDots) {
  const auto width = [](const std::string& S) { return static_cast<std::int32_t>(S.size()) * 7; };
  EXPECT_EQ(FitDocBarCaption("Report", 120, width), "Report");
  EXPECT_EQ(FitDocBarCaption("Annual plans", 120, width), "Annual plans");
  // 12 characters (84 px) exceed 110 - 35; cut to at most 110 - 45 = 65 px.
  EXPECT_EQ(FitDocBarCaption("Annual plans", 110, width), "Annual pl...");
  // A cut never splits a character.
  const auto bytes = [](const std::string& S) { return static_cast<std::int32_t>(S.size()) * 4; };
  const std::string cut = FitDocBarCaption("\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9", 61, bytes);
  EXPECT_EQ(cut, "\xC3\xA9t...");
}

TEST(DocBarResizeTest, TheStripGivesOneToFiveRows) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 1}, {30, 1}, {4 + 39, 2}, {4 + 52, 2}, {4 + 65, 2},
                                                         {4 + 91, 4}, {4 + 130, 5}, {1000, 5}};
  for (const auto& [distance, rows] : cases) EXPECT_EQ(DocBarRowsAt(distance), rows) << distance;
}

TEST(DocBarDragTest, ReorderingAndClosingByDrag) {
  // Onto its own place or right after it: nothing moves.
  EXPECT_EQ(DocBarMoveTarget(2, 2, false), -1);
  EXPECT_EQ(DocBarMoveTarget(2, 3, false), -1);
  EXPECT_EQ(DocBarMoveTarget(2, 0, false), 0);
  EXPECT_EQ(DocBarMoveTarget(0, 3, false), 2);
  // Sorted buttons never reorder.
  EXPECT_EQ(DocBarMoveTarget(0, 3, true), -1);
  const RECT bar{0, 500, 800, 531};
  EXPECT_FALSE(IsFarFromDocBar(bar, POINT{400, 490}));
  EXPECT_TRUE(IsFarFromDocBar(bar, POINT{400, 489}));
  EXPECT_TRUE(IsFarFromDocBar(bar, POINT{811, 510}));
}

TEST(EmbeddedDocBarTest, TheToolbarKeepsWhatItsRowsHoldAndThePopupTakesTheRest) {
  struct Case {
    const char* What;
    std::int32_t Count, Rows;
    bool Side;
    std::int32_t ScreenHeight;
    std::int32_t PerRow, Shown, OverflowPerRow, OverflowWidth, OverflowShown;
  };
  // A 270-pixel toolbar leaves a 264-pixel bar: two 120-pixel columns.
  const Case cases[] = {
      {"all fit", 5, 3, false, 1080, 2, 5, 1, 0, 0},
      {"the rest in the pop-up", 10, 3, false, 1080, 2, 6, 2, 264, 4},
      {"a side band's long list gets double columns", 20, 2, true, 1080, 2, 4, 4, 528, 16},
      {"a side band's short list keeps its columns", 10, 2, true, 1080, 2, 4, 2, 264, 6},
      {"the pop-up holds half a screen of rows", 100, 1, false, 400, 2, 2, 2, 264, 12},
      {"and never more than 15 rows", 100, 1, false, 2000, 2, 2, 2, 264, 30},
      {"no documents", 0, 3, false, 1080, 2, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    TEmbeddedDocBarRequest r;
    r.Count = c.Count;
    r.BarWidth = 264;
    r.Rows = c.Rows;
    r.Side = c.Side;
    r.ScreenWidth = 1920;
    r.ScreenHeight = c.ScreenHeight;
    const TEmbeddedDocBarSplit s = SplitEmbeddedDocBar(r);
    EXPECT_EQ(s.PerRow, c.PerRow) << c.What;
    EXPECT_EQ(s.Shown, c.Shown) << c.What;
    EXPECT_EQ(s.OverflowShown, c.OverflowShown) << c.What;
    if (c.OverflowShown) {
      EXPECT_EQ(s.OverflowPerRow, c.OverflowPerRow) << c.What;
      EXPECT_EQ(s.OverflowWidth, c.OverflowWidth) << c.What;
    }
  }
  // A bar narrower than one column still shows one document a row.
  TEmbeddedDocBarRequest narrow;
  narrow.Count = 3;
  narrow.BarWidth = 50;
  narrow.Rows = 2;
  EXPECT_EQ(SplitEmbeddedDocBar(narrow).PerRow, 1);
  EXPECT_EQ(SplitEmbeddedDocBar(narrow).Shown, 2);
}

TEST(EmbeddedDocBarTest, ButtonsLieOnTheToolbarsGridAndMoreEndsThePopup) {
  // Five documents two a row in the pop-up of a top band (B 30, S 4).
  TEmbeddedDocBarLayout l = LayoutEmbeddedDocBar(5, 2, 264, false, true, true, 30, 4);
  ASSERT_EQ(l.Buttons.size(), 5u);
  const std::int32_t width = (264 - 8 + 4) / 2;
  EXPECT_EQ(l.Buttons[0].left, 2);
  EXPECT_EQ(l.Buttons[0].top, 0);
  EXPECT_EQ(l.Buttons[1].left, 2 + width);
  EXPECT_EQ(l.Buttons[1].right - l.Buttons[1].left, width);
  EXPECT_EQ(l.Buttons[4].top, 2 * 34);
  EXPECT_EQ(l.Buttons[4].bottom - l.Buttons[4].top, 30);
  EXPECT_EQ(l.More.top, 3 * 34);
  EXPECT_EQ(l.More.right - l.More.left, 2 * width);
  EXPECT_EQ(l.Height, 4 * 34 - 2);
  // Without "More..." one row less; in a side band the rows start lower.
  EXPECT_EQ(LayoutEmbeddedDocBar(5, 2, 264, false, true, false, 30, 4).Height, 3 * 34 - 2);
  l = LayoutEmbeddedDocBar(5, 2, 264, true, true, false, 30, 4);
  EXPECT_EQ(l.Buttons[0].top, 2);
  EXPECT_EQ(l.Height, 3 * 34 + 2 - 2);
  // On the toolbar the first row sits at the toolbar's own button row, and
  // "More..." is never shown there.
  l = LayoutEmbeddedDocBar(3, 2, 264, false, false, true, 30, 4);
  EXPECT_EQ(l.Buttons[0].top, 2);
  EXPECT_EQ(l.More.bottom, 0);
}

}  // namespace
