#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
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

TEST(TableRowValues, EqualFittedRowsShareOneBlock) {
  const std::size_t before = TTableRowValues::SharedBlockCount();
  {
    TTableRow a = makeRow(3), b = makeRow(3), c = makeRow(4), whole = makeRow(63), wholeToo = makeRow(63);
    for (TTableRow* row : {&a, &b, &c, &whole, &wholeToo}) row->Values.Fit();
    EXPECT_TRUE(TTableRowValues::SameBlock(a.Values, b.Values));
    EXPECT_FALSE(TTableRowValues::SameBlock(a.Values, c.Values));
    // Rows that keep every value share as well.
    EXPECT_TRUE(TTableRowValues::SameBlock(whole.Values, wholeToo.Values));
    EXPECT_EQ(TTableRowValues::SharedBlockCount(), before + 3);
    // A copy of a shared row shares too; a move hands the block over.
    const TTableRowValues copy = a.Values;
    EXPECT_TRUE(TTableRowValues::SameBlock(copy, a.Values));
    TTableRowValues moved = std::move(b.Values);
    EXPECT_TRUE(TTableRowValues::SameBlock(moved, a.Values));
    EXPECT_FALSE(b.Values.Shared());
    EXPECT_TRUE(moved == makeRow(3).Values);
  }
  EXPECT_EQ(TTableRowValues::SharedBlockCount(), before);
}

TEST(TableRowValues, AWriteToASharedRowLeavesTheOthersAsTheyWere) {
  const std::size_t header = trLeft, cell = trHeaderSize + 2 * trCellSize + tcBackground,
                    border = trBorders + 3 * BorderRecordSize + brWidth, pastKept = trHeaderSize + 30 * trCellSize;
  struct TCase {
    const char* Name;
    std::function<void(TTableRowValues&)> Write;
    std::size_t At;
    std::int32_t Want;
  };
  const TCase cases[] = {
      {"header by reference", [&](TTableRowValues& v) { v[header] = 5; }, header, 5},
      {"cell by reference", [&](TTableRowValues& v) { v[cell] = 5; }, cell, 5},
      {"border by reference", [&](TTableRowValues& v) { v[border] = 5; }, border, 5},
      {"past the kept cells", [&](TTableRowValues& v) { v[pastKept] = 5; }, pastKept, 5},
      {"set", [&](TTableRowValues& v) { v.Set(cell, 5); }, cell, 5},
      {"set past the kept cells", [&](TTableRowValues& v) { v.Set(pastKept, 5); }, pastKept, 5},
      {"whole array", [&](TTableRowValues& v) {
         TTableRowValues::TArray a = v;
         a[border] = 5;
         v = a;
       }, border, 5},
      {"copy of another row", [&](TTableRowValues& v) { v = makeRow(5).Values; }, trCellCount, 5},
  };
  for (const TCase& c : cases) {
    TTableRow a = makeRow(3), b = makeRow(3);
    a.Values.Fit();
    b.Values.Fit();
    const TTableRowValues::TArray was = b.Values;
    std::int32_t* kept = &b.Values[cell];  // b owns its block from here on
    c.Write(a.Values);
    EXPECT_EQ(std::as_const(a.Values)[c.At], c.Want) << c.Name;
    EXPECT_FALSE(TTableRowValues::SameBlock(a.Values, b.Values)) << c.Name;
    EXPECT_TRUE(b.Values == was) << c.Name;
    *kept = 6;
    EXPECT_EQ(std::as_const(b.Values)[cell], 6) << c.Name;
    EXPECT_EQ(std::as_const(a.Values)[cell], c.At == cell ? 5 : 9) << c.Name;
    // The other values of the written row are the ones it had.
    if (c.At != trCellCount) { EXPECT_EQ(TableCellValue(std::as_const(a), 1, tcRight), 2880) << c.Name; }
  }
}

TEST(TableRowValues, SettingAValueSharesWithTheRowsEqualThen) {
  TTableRow a = makeRow(3), b = makeRow(3);
  b.Values[trSpreadWidth] = 9000;
  a.Values.Fit();
  b.Values.Fit();
  ASSERT_FALSE(TTableRowValues::SameBlock(a.Values, b.Values));
  TTableRow copy = a;
  a.Values.Set(trSpreadWidth, 9000);
  EXPECT_TRUE(TTableRowValues::SameBlock(a.Values, b.Values));
  EXPECT_EQ(copy.Values[trSpreadWidth], 0);
  // Setting the value a row already has keeps its block.
  a.Values.Set(trSpreadWidth, 9000);
  EXPECT_TRUE(TTableRowValues::SameBlock(a.Values, b.Values));
}

TEST(TableRowValues, ASharedBlockIsFreedByTheLastRowInAnyOrder) {
  // Three rows sharing one block (two fitted alike and a copy) let go of it
  // in every order; each one left still reads its values.
  const std::size_t before = TTableRowValues::SharedBlockCount();
  std::array<int, 3> order{0, 1, 2};
  const TTableRowValues::TArray want = makeRow(2).Values;
  do {
    std::array<std::unique_ptr<TTableRow>, 3> rows;
    rows[0] = std::make_unique<TTableRow>(makeRow(2));
    rows[1] = std::make_unique<TTableRow>(makeRow(2));
    rows[0]->Values.Fit();
    rows[1]->Values.Fit();
    rows[2] = std::make_unique<TTableRow>(*rows[0]);
    ASSERT_TRUE(TTableRowValues::SameBlock(rows[1]->Values, rows[2]->Values));
    for (const int gone : order) {
      rows[static_cast<std::size_t>(gone)].reset();
      for (const auto& row : rows)
        if (row) { EXPECT_TRUE(row->Values == want); }
    }
    EXPECT_EQ(TTableRowValues::SharedBlockCount(), before);
  } while (std::next_permutation(order.begin(), order.end()));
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
