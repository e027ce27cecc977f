#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"

namespace {

// A row of Cells cells with values in its header, its cells and its borders.
TTableRow makeRow(std::int32_t Cells) {
  TTableRow row;
  row.Values[trLeft] = -108;
  row.Values[trCellCount] = Cells;
  for (std::int32_t c = 0; c < Cells; ++c) {
    TableCellValue(row, c, tcRight) = 1440 * (c + 1);
    TableCellValue(row, c, tcBackground) = 7 + c;
  }
  for (int b = 0; b < 6; ++b) row.Values[static_cast<std::size_t>(trBorders + b * BorderRecordSize + brWidth)] = 10 + b;
  return row;
}

}  // namespace

TEST(TableRowValues, FittedRowReadsAsTheWholeOne) {
  for (std::int32_t cells : {0, 1, 3, 62, 63}) {
    TTableRow row = makeRow(cells);
    const TTableRowValues::TArray whole = row.Values;
    row.Values.Fit();
    EXPECT_LE(row.Values.Kept(), static_cast<std::size_t>(TableRowValueCount)) << cells;
    if (cells <= 3) { EXPECT_LT(row.Values.Kept(), 300u) << cells; }
    EXPECT_TRUE(row.Values == whole) << cells;
    EXPECT_TRUE(std::equal(row.Values.begin(), row.Values.end(), whole.begin())) << cells;
    const TTableRowValues::TArray back = row.Values;
    EXPECT_EQ(back, whole) << cells;
    // Fitting again changes nothing.
    const std::size_t kept = row.Values.Kept();
    row.Values.Fit();
    EXPECT_EQ(row.Values.Kept(), kept);
  }
}

TEST(TableRowValues, CellValuesBeyondTheCountAreKept) {
  // A value left in a cell past the count (as an edit may leave it) survives fitting.
  TTableRow row = makeRow(2);
  TableCellValue(row, 9, tcMerge) = cmMergedFirst;
  row.Values.Fit();
  const TTableRow& fitted = row;
  EXPECT_EQ(TableCellValue(fitted, 9, tcMerge), cmMergedFirst);
  EXPECT_EQ(TableCellValue(fitted, 1, tcRight), 2880);
  EXPECT_EQ(TableCellValue(fitted, 30, tcRight), 0);
}

TEST(TableRowValues, WritingPastTheKeptCellsMakesTheRowWhole) {
  TTableRow row = makeRow(3);
  row.Values.Fit();
  // Values written through a reference before and after stay where they are written.
  std::int32_t* border = &row.Values[static_cast<std::size_t>(trBorders + 2 * BorderRecordSize)];
  border[brStyle] = 3;
  TableCellValue(row, 20, tcRight) = 99999;
  EXPECT_EQ(row.Values.Kept(), static_cast<std::size_t>(TableRowValueCount));
  EXPECT_EQ(TableCellValue(row, 20, tcRight), 99999);
  EXPECT_EQ(row.Values[static_cast<std::size_t>(trBorders + 2 * BorderRecordSize + brStyle)], 3);
  EXPECT_EQ(row.Values[static_cast<std::size_t>(trBorders + 2 * BorderRecordSize + brWidth)], 12);
  EXPECT_EQ(TableCellValue(row, 2, tcBackground), 9);
}

TEST(TableRowValues, ACellIsOneRangeOfAddresses) {
  // Callers copy a cell by the addresses of its first value and of the next
  // cell's first: both lie in one block, also for the last cell kept.
  TTableRow row = makeRow(3);
  row.Values.Fit();
  const TTableRowValues& v = row.Values;
  for (std::int32_t c = 0; c < 4; ++c) {
    const std::int32_t* from = &v[static_cast<std::size_t>(trHeaderSize + c * trCellSize)];
    const std::int32_t* to = &v[static_cast<std::size_t>(trHeaderSize + (c + 1) * trCellSize)];
    ASSERT_EQ(to - from, trCellSize) << c;
    EXPECT_EQ(from[tcRight], c < 3 ? 1440 * (c + 1) : 0) << c;
  }
}

TEST(TableRowValues, CopiesAndComparisons) {
  TTableRow row = makeRow(4);
  row.Values.Fit();
  TTableRowValues copy = row.Values;
  EXPECT_TRUE(copy == row.Values);
  copy[trLeft] = 0;
  EXPECT_FALSE(copy == row.Values);
  TTableRowValues moved = std::move(copy);
  EXPECT_EQ(moved[trLeft], 0);
  EXPECT_EQ(moved[trCellCount], 4);
  TTableRowValues::TArray whole{};
  whole[trCellCount] = 1;
  moved = whole;
  EXPECT_TRUE(moved == whole);
  EXPECT_EQ(moved.Kept(), static_cast<std::size_t>(TableRowValueCount));
}

TEST(TableCellLayouts, MadeOnDemandAndStable) {
  TTableRow row;
  const TTableRow& view = row;
  EXPECT_EQ(view.CellLayout[5].Effective[0], 0);
  TTableCellLayout& first = GetCellLayout(row, 0);
  first.Effective[1] = 4;
  GetCellLayout(row, 40).Pixel[2] = 6;
  EXPECT_EQ(&GetCellLayout(row, 0), &first);
  EXPECT_EQ(view.CellLayout[0].Effective[1], 4);
  EXPECT_EQ(view.CellLayout[40].Pixel[2], 6);
  TTableRow other;
  other.CellLayout = row.CellLayout;
  EXPECT_EQ(GetCellLayout(other, 40).Pixel[2], 6);
  // Cells past the last are the last one, as before.
  EXPECT_EQ(&GetCellLayout(row, 99), &GetCellLayout(row, TableRowMaxCells - 1));
}
