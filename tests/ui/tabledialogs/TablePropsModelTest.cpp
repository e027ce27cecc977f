// The Table Properties dialog's work on its row copies: neighbours, border
// lines and their summaries, the border buttons and clicks, the width hint,
// and the width changes.
#include <gtest/gtest.h>

#include <initializer_list>

#include "ui/dialogs/tables/TablePropsModel.h"

namespace {

// The value is above the largest signed 32-bit number, so the cast makes it negative. Row items
// and border colours are compared here as signed 32-bit values.
constexpr std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
// Red sits in the low byte, so the order is blue, green, red from the top.
constexpr std::int32_t red = 0x0000FF;

// Rights are absolute right edges, not widths, and must ascend: makeRow(100, {1100, 2100}) gives
// two cells of 1000 twips each, the first starting at 100.
TRowData makeRow(std::int32_t Left, std::initializer_list<std::int32_t> Rights) {
  TRowData row{};
  row[trLeft] = Left;
  row[trCellCount] = static_cast<std::int32_t>(Rights.size());
  std::int32_t c = 0;
  for (std::int32_t r : Rights) {
    row[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcRight)] = r;
    // Each side gets an explicit "no border" in the automatic colour. Zeroed items alone would
    // leave colour 0, which is a different colour from autoColor.
    for (int side = 0; side < 4; ++side) SetCellBorder(row, c, side, TCellBorder{0, NoBorderStyle, autoColor});
    ++c;
  }
  return row;
}

// Rows of three 1000-twip cells from 0, numbered from 0.
TEditedRows grid(int Rows) {
  // Rows and Numbers run in parallel: Numbers[i] is the position of Rows[i] in the table, and it
  // decides whether two rows count as neighbours.
  TEditedRows t;
  for (int r = 0; r < Rows; ++r) {
    t.Rows.push_back(makeRow(0, {1000, 2000, 3000}));
    t.Numbers.push_back(r);
  }
  return t;
}

// Widths are in twips, 20 to the point, so this line is 1/2 pt.
const TCellBorder thin{10, SingleBorderStyle, autoColor};

TEST(TablePropsModel, OneCellHasOnlyOutsideLines) {
  TEditedRows t = grid(1);
  const std::vector<TCellRef> target{{0, 1}};
  EXPECT_EQ(GetBorderShape(t, target), bsOneCell);
  ApplyBorders(t, target, BorderButtons[3].Remove, BorderButtons[3].Set, thin);
  const TBorderLines lines = SummarizeBorders(t, target);
  for (int line = 0; line < 4; ++line) EXPECT_EQ(lines[line].Style, SingleBorderStyle) << line;
  // The cells beside it are no part of the target and keep their sides.
  EXPECT_EQ(GetCellBorder(t.Rows[0], 0, 2).Style, NoBorderStyle);
  // Sides count from 0 at the left through 1 at the top to 2 at the right, so these two checks
  // look at the edges that touch cell 1 from either side.
  EXPECT_EQ(GetCellBorder(t.Rows[0], 2, 0).Style, NoBorderStyle);
}

TEST(TablePropsModel, OutsideBordersOfTwoCellsSideBySideRemoveTheLineBetween) {
  TEditedRows t = grid(1);
  const std::vector<TCellRef> target{{0, 0}, {0, 1}};
  EXPECT_EQ(GetBorderShape(t, target), bsTwoColumns);
  // All borders go on first, so that the outside-only button has an inside line to remove.
  ApplyBorders(t, target, BorderButtons[3].Remove, BorderButtons[3].Set, thin);
  EXPECT_EQ(SummarizeBorders(t, target)[blInsideVertical].Style, SingleBorderStyle);
  ApplyBorders(t, target, BorderButtons[2].Remove, BorderButtons[2].Set, thin);
  const TBorderLines lines = SummarizeBorders(t, target);
  EXPECT_EQ(lines[blInsideVertical].Style, NoBorderStyle);
  // The line between two cells is held twice, as the right side of one and the left side of the
  // other. Both must be cleared, or the line would remain in one of them.
  EXPECT_EQ(GetCellBorder(t.Rows[0], 0, 2).Style, NoBorderStyle);
  EXPECT_EQ(GetCellBorder(t.Rows[0], 1, 0).Style, NoBorderStyle);
  for (int line = 0; line < 4; ++line) EXPECT_EQ(lines[line].Style, SingleBorderStyle) << line;
}

TEST(TablePropsModel, TwoByTwoHasBothInsideLinesAndMixedSummaries) {
  TEditedRows t = grid(2);
  const std::vector<TCellRef> target{{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(GetBorderShape(t, target), bsRowsAndColumns);
  ApplyBorders(t, target, BorderButtons[1].Remove, BorderButtons[1].Set, thin);
  TBorderLines lines = SummarizeBorders(t, target);
  EXPECT_EQ(lines[blInsideHorizontal].Style, SingleBorderStyle);
  EXPECT_EQ(lines[blLeft].Style, NoBorderStyle);
  // One cell's top in red: the top line is now mixed.
  SetCellBorder(t.Rows[0], 1, 1, TCellBorder{10, SingleBorderStyle, red});
  // The top line covers cells 0 and 1 of the first row. One has no border and the other a red one,
  // so no single style describes it.
  lines = SummarizeBorders(t, target);
  EXPECT_EQ(lines[blTop].Style, MixedBorderStyle);
  EXPECT_EQ(BorderHint(lines[blTop], ""), "Mix of different border types");
  // Rows that are not next to each other in the table do not touch.
  t.Numbers[1] = 5;
  // The target is unchanged, but the rows are now numbered 0 and 5. Only the side-by-side pairs
  // still touch, which leaves the shape of two columns.
  EXPECT_EQ(GetBorderShape(t, target), bsTwoColumns);
}

TEST(TablePropsModel, ClickingALineOfTheChosenBorderRemovesIt) {
  TEditedRows t = grid(1);
  const std::vector<TCellRef> target{{0, 0}, {0, 1}};
  ClickBorderLine(t, target, blInsideVertical, thin);
  EXPECT_EQ(SummarizeBorders(t, target)[blInsideVertical].Style, SingleBorderStyle);
  // Another width replaces the line instead of removing it.
  const TCellBorder thick{30, SingleBorderStyle, autoColor};
  ClickBorderLine(t, target, blInsideVertical, thick);
  EXPECT_EQ(SummarizeBorders(t, target)[blInsideVertical].Width, 30);
  ClickBorderLine(t, target, blInsideVertical, thick);
  EXPECT_EQ(SummarizeBorders(t, target)[blInsideVertical].Style, NoBorderStyle);
}

TEST(TablePropsModel, PastingCopiedLinesSkipsMixedOnes) {
  TEditedRows t = grid(1);
  const std::vector<TCellRef> target{{0, 0}};
  TBorderLines copied{};
  copied.fill(TCellBorder{0, MixedBorderStyle, autoColor});
  copied[blLeft] = TCellBorder{45, SingleBorderStyle, red};
  // The mask 0x3F asks for six lines. With copied lines given, each takes its own border from
  // there instead of thin, which is why the left side ends at 45 and not 10.
  ApplyBorders(t, target, 0, 0x3F, thin, &copied);
  const TBorderLines lines = SummarizeBorders(t, target);
  EXPECT_EQ(lines[blLeft].Width, 45);
  EXPECT_EQ(lines[blLeft].Color, red);
  EXPECT_EQ(lines[blTop].Style, NoBorderStyle);
}

TEST(TablePropsModel, BorderWidthsReadInQuartersOrAsDecimals) {
  const struct {
    std::int32_t Twips;
    const char* Text;
  } cases[] = {{45, "2 1/4"}, {7, "0.35"}, {5, "1/4"}, {10, "1/2"}, {20, "1"}, {30, "1 1/2"}, {90, "4 1/2"}, {120, "6"}};
  // A quarter point is 5 twips: 45 / 20 = 2.25 reads "2 1/4", while 7 is no multiple of 5 and
  // falls back to the decimal 0.35.
  for (const auto& c : cases) EXPECT_EQ(BorderWidthText(c.Twips), c.Text) << c.Twips;
  EXPECT_EQ(BorderHint(TCellBorder{45, SingleBorderStyle, autoColor}, "Auto"), "Width: 2 1/4 pt\rColor: Auto");
  EXPECT_EQ(BorderHint(TCellBorder{0, NoBorderStyle, autoColor}, "Auto"), "No border");
}

// Tenths are tenths of a percent of the 3000-twip row. 500 asks for 1500, so the cell needs 500
// more from its neighbours. 900 asks for 2700, but two neighbours at 180 leave only 3000 - 360 =
// 2640.
TEST(TablePropsModel, FiftyPercentForOneOfThreeColumnsKeepsTheRowWidth) {
  const struct {
    std::int32_t Column, Tenths;
    std::int32_t Widths[3];
  } cases[] = {
      {0, 500, {1500, 500, 1000}},  // taken from the right first
      {2, 500, {1000, 500, 1500}},  // nothing to the right: from the nearest on the left
      {0, 900, {2640, 180, 180}},   // never below 180 twips
      {1, 100, {1000, 300, 1700}},  // a narrower cell gives to its right
  };
  for (const auto& c : cases) {
    // The call changes the row in place, so each case starts from a fresh one.
    TRowData row = makeRow(0, {1000, 2000, 3000});
    SetCellsPercentWidth(row, {c.Column}, 3000, c.Tenths);
    std::int32_t left = 0;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(CellRight(row, i) - left, c.Widths[i]) << c.Column << " " << c.Tenths << " cell " << i;
      left = CellRight(row, i);
    }
    EXPECT_EQ(CellRight(row, 2), 3000);
  }
}

TEST(TablePropsModel, AWidthInTheUnitScalesEveryBoundaryFromTheLeftEdge) {
  TEditedRows t;
  t.Rows = {makeRow(100, {1100, 2100}), makeRow(300, {1100, 2100})};
  t.Numbers = {0, 1};
  EXPECT_EQ(TableLeftEdge(t), 100);
  EXPECT_EQ(TableWidth(t), 2000);
  // The factor 1.5 applies to distances from the table's left edge at 100, not to the positions
  // themselves: 1100 becomes 100 + 1500 = 1600, and the indented second row moves from 300 to 100
  // + 300 = 400.
  ScaleTableWidth(t, static_cast<float>(3000) / 2000);
  EXPECT_EQ(t.Rows[0][trLeft], 100);
  EXPECT_EQ(CellRight(t.Rows[0], 0), 1600);
  EXPECT_EQ(CellRight(t.Rows[0], 1), 3100);
  EXPECT_EQ(t.Rows[1][trLeft], 400);
  // Halves round to even: 5 x 0.5 = 2.5 gives 2, 7 x 0.5 = 3.5 gives 4.
  TEditedRows h;
  h.Rows = {makeRow(0, {5, 7})};
  h.Numbers = {0};
  ScaleTableWidth(h, 0.5f);
  EXPECT_EQ(CellRight(h.Rows[0], 0), 2);
  EXPECT_EQ(CellRight(h.Rows[0], 1), 4);
}

}  // namespace

namespace {

// Edges 0 and 2, and 1000 and 1002, count as one, so the second row adds no span of its own. Spans
// come out once each, ordered by left edge and then by right edge.
TEST(TablePropsModel, ColumnSpansJoinNearlyEqualEdgesAndSkipMergeContinuations) {
  TEditedRows t;
  t.Rows = {makeRow(0, {1000, 2000}), makeRow(2, {1002, 2000}), makeRow(0, {500, 1000, 2000})};
  t.Numbers = {0, 1, 2};
  // The continuation of a merge below the second cell of the first row.
  t.Rows[2][static_cast<std::size_t>(trHeaderSize + 2 * trCellSize + tcMerge)] = cmMergedContinue;
  // The right edge 2100 belongs only to the continuation cell, so it must not turn up in any
  // expected span.
  t.Rows[2][static_cast<std::size_t>(trHeaderSize + 2 * trCellSize + tcRight)] = 2100;
  const std::vector<TColumnSpan> spans = GetColumnSpans(t);
  const std::vector<TColumnSpan> expected{{0, 500}, {0, 1000}, {500, 1000}, {1000, 2000}};
  EXPECT_EQ(spans, expected);
}

}  // namespace
