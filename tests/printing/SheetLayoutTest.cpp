// Several pages a sheet side: the layout chosen, and the margin scale.
#include <gtest/gtest.h>

#include "printing/SheetLayout.h"

namespace {
constexpr std::int32_t A4W = 11906, A4H = 16838;
}

TEST(SheetLayoutTest, ChoosesTheLayoutThatScalesMost) {
  // Two A4 pages on A4: portrait sheets give 0.5, a landscape sheet of two
  // columns about 0.707, and wins.
  TSheetLayout l = ChooseSheetLayout(2, A4W, A4H, A4W, A4H);
  EXPECT_EQ(l.Columns, 2);
  EXPECT_EQ(l.Rows, 1);
  EXPECT_TRUE(l.Landscape);
  EXPECT_EQ(l.SheetWidth, A4H);
  EXPECT_EQ(l.SheetHeight, A4W);
  EXPECT_NEAR(static_cast<double>(l.SheetWidth) / A4W / 2, 0.707, 0.001);
  // Landscape pages two a side stand one above the other on a portrait sheet.
  l = ChooseSheetLayout(2, A4H, A4W, A4W, A4H);
  EXPECT_EQ(l.Columns, 1);
  EXPECT_EQ(l.Rows, 2);
  EXPECT_FALSE(l.Landscape);
  struct TCase {
    std::int32_t Pps, Columns, Rows;
    bool Landscape;
  } const cases[] = {{1, 1, 1, false}, {4, 2, 2, false}, {6, 3, 2, true}, {8, 4, 2, true}, {16, 4, 4, false}};
  for (const TCase& c : cases) {
    l = ChooseSheetLayout(c.Pps, A4W, A4H, A4W, A4H);
    EXPECT_EQ(l.Columns, c.Columns) << c.Pps;
    EXPECT_EQ(l.Rows, c.Rows) << c.Pps;
    EXPECT_EQ(l.Landscape, c.Landscape) << c.Pps;
  }
}

TEST(SheetLayoutTest, MarginScale) {
  // 0.1 inch against a 0.25 inch minimum at 600 dpi across 8.27 inches.
  const double s = FitMarginScale(1.0, 60, 150, 4961);
  EXPECT_NEAR(s, (4961.0 + 120 - 300) / 4961, 1e-9);
  EXPECT_EQ(FitMarginScale(1.0, 150, 150, 4961), 1.0);
  EXPECT_EQ(FitMarginScale(0.9, 60, 150, 4961), 0.9 < s ? 0.9 : s);
  EXPECT_EQ(RoundEven(2.5), 2);
  EXPECT_EQ(RoundEven(3.5), 4);
  EXPECT_EQ(RoundEven(-0.5), 0);
}
