/*
 * Checks the arithmetic behind table editing: snapping positions, comparing widths with a
 * tolerance, choosing between two borders, spreading cell edges over a width and picking a
 * readable text colour. The functions work on plain numbers and on rows built in the test, so no
 * document is needed.
 */
#include <gtest/gtest.h>

#include "core/containers/List.h"
#include "document/model/TableGeometry.h"

TEST(TableGeometry, RulerSnapping) {
  // Centimetres: the grid step is 567 / 4 / 2 twips.
  const std::vector<std::int32_t> marks{1000 + 50};
  EXPECT_EQ(SnapRulerPos(1000, BoundaryUnset, &marks, false), 1050);
  // Without candidates the grid point wins.
  const std::int32_t grid = SnapRulerPos(1000, BoundaryUnset, nullptr, false);
  EXPECT_LE(std::abs(grid - 1000), 71);
  // The nearer of two candidates.
  const std::vector<std::int32_t> two{1090, 1020};
  // 1020 is 20 away, 1090 is 90 away and the 1080 of the second argument 80 away.
  EXPECT_EQ(SnapRulerPos(1000, 1080, &two, false), 1020);
}

// A difference of up to 3 counts as none; from 4 on it is returned with its sign.
TEST(TableGeometry, Tolerances) {
  EXPECT_EQ(DiffBeyondTolerance(1443, 1440), 0);
  EXPECT_EQ(DiffBeyondTolerance(1444, 1440), 4);
  EXPECT_EQ(DiffBeyondTolerance(1436, 1440), -4);
  EXPECT_TRUE(IsNearlyEqual(100, 103));
  EXPECT_FALSE(IsNearlyEqual(100, 104));
  EXPECT_EQ(SnapToNearlyEqual(1001, {500, 999, 1002}), 1002);
  EXPECT_EQ(SnapToNearlyEqual(700, {500, 999}), 700);
}

// Want is 1 when A wins, -1 when B wins and 0 for a tie. An unset border loses to a set one.
TEST(TableGeometry, Borders) {
  struct TCase {
    TCellBorder A, B;
    bool AFlag, BFlag;
    int Want;
  };
  const std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
  const TCase cases[] = {
      {{10, 1, 0}, {10, 1, autoColor}, false, false, 1},  // black beats automatic
      {{10, 1, autoColor}, {10, 1, 0}, false, false, -1},
      {{15, 1, 0}, {10, 1, 0}, false, false, 1},
      {{10, 1, 0}, {10, 1, 0}, true, false, -1},
      {{10, 1, 0}, {10, 1, 0}, false, false, 0},
      {{10, 255, 0}, {30, 255, 0}, false, false, 0},
      {{10, 3, 0}, {10, 1, 0}, false, false, -1},
      {{10, 1, 0}, {10, 3, 0}, false, false, 1},
      {{10, BoundaryUnset, 0}, {10, 1, 0}, false, false, -1},
      {{10, BoundaryUnset, 0}, {10, BoundaryUnset, 0}, false, false, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareBorders(c.A, c.B, c.AFlag, c.BFlag), c.Want);
}

// Three unset edges share 9000 evenly, giving 3000 each; edges already set are left alone.
TEST(TableGeometry, SpreadingCellBoundaries) {
  TTableRow a, b;
  a.Values[trCellCount] = 3;
  for (int i = 0; i < 3; ++i) TableCellValue(a, i, tcRight) = BoundaryUnset;
  b.Values[trCellCount] = 2;
  b.Values[trLeft] = 100;
  TableCellValue(b, 0, tcRight) = 600;
  TableCellValue(b, 1, tcRight) = 1100;
  b.LayoutStale = 1;
  TList rows;
  rows.Add(&a);
  rows.Add(&b);
  SpreadCellBoundaries(rows, 9000, true);
  EXPECT_EQ(GetTableCellRight(a, 0), 3000);
  EXPECT_EQ(GetTableCellRight(a, 1), 6000);
  EXPECT_EQ(GetTableCellRight(a, 2), 9000);
  EXPECT_EQ(GetTableCellRight(b, 1), 1100);  // set boundaries stay
  EXPECT_EQ(b.Values[trSpreadWidth], 9000);
  EXPECT_EQ(b.LayoutStale, 0);
  // A row at 50 % of 9000 scales around the smallest left edge.
  b.Values[trPreferredWidth] = 2500;
  b.Values[trLeft] = 0;
  TList one;
  one.Add(&b);
  SpreadCellBoundaries(one, 9000, false);
  EXPECT_EQ(GetTableCellRight(b, 1), 4500);
  // 2500 stands for 50 %, so the row becomes 4500 wide and 600 of 1100 scales to 2454.5, rounded
  // up.
  EXPECT_EQ(GetTableCellRight(b, 0), 2455);
  EXPECT_EQ(b.Values[trPercentWidth], 4500);
}

// An automatic background leaves the text colour alone; otherwise it changes to white or black
// when too close to the background.
TEST(TableGeometry, ContrastTextColor) {
  const std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
  EXPECT_EQ(ContrastTextColor(0x123456, autoColor), 0x123456);
  EXPECT_EQ(ContrastTextColor(0x000000, 0x101010), 0xFFFFFF);
  EXPECT_EQ(ContrastTextColor(0xFFFFFF, 0xF0F0F0), 0x000000);
  EXPECT_EQ(ContrastTextColor(0x0000FF, 0xFFFFFF), 0x0000FF);
}
