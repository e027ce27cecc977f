// Dragging cell borders, row borders, the table's size handle and pictures:
// the limits and the edges a release leaves.
#include <gtest/gtest.h>

#include "ui/docwindow/TableDrags.h"

namespace {

TDragRow row(std::int32_t Left, std::vector<std::int32_t> Rights) {
  TDragRow r;
  r.Left = Left;
  r.Rights = std::move(Rights);
  r.Merged.assign(r.Rights.size(), false);
  r.MergeOutside.assign(r.Rights.size(), false);
  return r;
}

}  // namespace

TEST(TableDragsTest, BorderCellsAndThePlainRange) {
  const TDragRow r = row(0, {1000, 2000, 3000});
  struct Case {
    std::int32_t Border, Left, Right;
  } cases[] = {{0, -1, 0}, {1000, 0, 1}, {1002, 0, 1}, {3000, 2, -1}, {1500, -1, -1}};
  for (const Case& c : cases) {
    std::int32_t l, rt;
    FindBorderCells(r, c.Border, l, rt);
    EXPECT_EQ(l, c.Left) << c.Border;
    EXPECT_EQ(rt, c.Right) << c.Border;
  }
  // A 100-twip cell left of the border and a 300-twip cell right of it: no
  // way left, 120 twips right.
  const std::vector<TDragRow> narrow{row(0, {100, 400})};
  const TBorderRange range = PlainBorderRange(narrow, 100);
  EXPECT_EQ(range.Min, 0);
  EXPECT_EQ(range.Max, 120);
  EXPECT_EQ(range.Clamp(-50), 0);
  EXPECT_EQ(range.Clamp(500), 120);
  // The row's left edge has no cell on its left; the last edge none on its right.
  EXPECT_TRUE(PlainBorderRange(narrow, 0).MinOpen);
  EXPECT_TRUE(PlainBorderRange(narrow, 400).MaxOpen);
}

TEST(TableDragsTest, ReleasedColumnBorders) {
  const std::vector<TDragRow> four{row(0, {1000, 2000, 3000, 4000})};
  const TBorderRange plain = PlainBorderRange(four, 2000);
  struct Case {
    const char* Name;
    std::int32_t Variant, Delta, Used;
    std::vector<std::int32_t> Rights;
  } cases[] = {
      {"plain: only the border", bvPlain, 200, bvPlain, {1000, 2200, 3000, 4000}},
      {"plain beyond the next cell's 180 twips", bvPlain, 5000, bvPlain, {1000, 2820, 3000, 4000}},
      {"Shift: the cells to the right follow", bvFollowing, 200, bvFollowing, {1000, 2200, 3200, 4200}},
      {"Ctrl: both sides share, the outer edges stay", bvShared, 200, bvShared, {1100, 2200, 3100, 4000}},
      {"Ctrl to the left", bvShared, -400, bvShared, {800, 1600, 2800, 4000}},
      {"Ctrl as far as the shrinking cells keep 180", bvShared, 5000, bvShared, {1820, 3640, 3820, 4000}},
  };
  for (const Case& c : cases) {
    std::vector<TDragRow> rows = four;
    EXPECT_EQ(ReleaseColumnBorder(rows, 2000, c.Delta, c.Variant, plain), c.Used) << c.Name;
    EXPECT_EQ(rows[0].Rights, c.Rights) << c.Name;
    EXPECT_EQ(rows[0].Left, 0) << c.Name;
  }
}

TEST(TableDragsTest, SelectedColumnsAndMergedCells) {
  // The same two columns selected in both rows: only they share the change.
  std::vector<TDragRow> rows{row(0, {1000, 2000, 3000, 4000}), row(0, {1000, 2000, 3000, 4000})};
  for (TDragRow& r : rows) r.Spans = {{1000, 3000}};
  const TBorderRange plain = PlainBorderRange(rows, 2000);
  EXPECT_EQ(ReleaseColumnBorder(rows, 2000, 200, bvShared, plain), bvSelected);
  for (const TDragRow& r : rows) EXPECT_EQ(r.Rights, (std::vector<std::int32_t>{1000, 2200, 3000, 4000}));

  // Spans that differ between the rows: all cells share.
  std::vector<TDragRow> uneven{row(0, {1000, 2000, 3000, 4000}), row(0, {1000, 2000, 3000, 4000})};
  uneven[0].Spans = {{1000, 3000}};
  uneven[1].Spans = {{0, 3000}};
  EXPECT_EQ(ReleaseColumnBorder(uneven, 2000, 200, bvShared, plain), bvShared);

  // A Shift drag whose merged cell reaches rows outside the drag moves only the border.
  std::vector<TDragRow> merged{row(0, {1000, 2000, 3000})};
  merged[0].Merged[2] = true;
  merged[0].MergeOutside[2] = true;
  const TBorderRange range = PlainBorderRange(merged, 2000);
  EXPECT_EQ(ReleaseColumnBorder(merged, 2000, 900, bvFollowing, range), bvPlain);
  EXPECT_EQ(merged[0].Rights, (std::vector<std::int32_t>{1000, 2820, 3000}));

  // A merged cell whose rows all take part does not stop the Shift drag.
  std::vector<TDragRow> inside{row(0, {1000, 2000, 3000})};
  inside[0].Merged[2] = true;
  EXPECT_EQ(ReleaseColumnBorder(inside, 2000, 600, bvFollowing, range), bvFollowing);
  EXPECT_EQ(inside[0].Rights, (std::vector<std::int32_t>{1000, 2600, 3600}));
}

TEST(TableDragsTest, RowHeightsSizeHandleAndPictures) {
  struct Case {
    const char* Name;
    std::int32_t Current, New;
    bool AllMerged, Down;
    std::int32_t Expected;
  } cases[] = {
      {"automatic dragged up stays automatic", 0, 200, false, false, 0},
      {"automatic dragged down becomes at least", 0, 600, false, true, 600},
      {"exact stays exact", -400, 700, false, true, -700},
      {"at least stays at least", 400, 300, false, false, 300},
      {"a fully merged row keeps 180", 400, 50, true, false, 180},
  };
  for (const Case& c : cases) EXPECT_EQ(ReleasedRowHeight(c.Current, c.New, c.AllMerged, c.Down), c.Expected) << c.Name;

  // A table 4 inches wide with three cells in its widest row and 1 inch high:
  // the handle goes back until 540 twips are left across and 180 down.
  const TSizeLimits l = TableSizeLimits(500, 300, 5760, 1440, 3, 96, 96);
  EXPECT_EQ(l.XFrom, 500 - (5760 - 540) * 96 / 1440);
  EXPECT_EQ(l.YFrom, 300 - (1440 - 180) * 96 / 1440);
  // A table already narrower than that cannot shrink.
  EXPECT_EQ(TableSizeLimits(500, 300, 400, 100, 3, 96, 96).XFrom, 500);

  EXPECT_EQ(PictureScale(1440 * 12, 1440), 1000);
  EXPECT_EQ(PictureScale(10, 1440), 5);
  EXPECT_EQ(PictureScale(720, 1440), 50);
}
