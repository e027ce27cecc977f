// The sheet layout for several pages a side and the margin scale.
#include "printing/SheetLayout.h"

#include <algorithm>
#include <cmath>

namespace {

// Chooses how pages are arranged on a printer sheet by trying a small table of column and row
// candidates in both orientations, and supplies the arithmetic for shrinking to the margins and
// for rounding.
struct TCandidate {
  std::int32_t Columns, Rows;
};

// Up to three candidates a choice; a candidate of 0 columns ends the list.
constexpr TCandidate Layouts[6][3] = {
    {{1, 1}, {0, 0}, {0, 0}}, {{1, 2}, {2, 1}, {0, 0}}, {{2, 2}, {0, 0}, {0, 0}},
    {{2, 3}, {3, 2}, {0, 0}}, {{2, 4}, {4, 2}, {0, 0}}, {{2, 8}, {4, 4}, {8, 2}}};

}  // namespace

TSheetLayout ChooseSheetLayout(std::int32_t PagesPerSheet, std::int32_t MaxWidth, std::int32_t MaxHeight,
                               std::int32_t SheetWidth, std::int32_t SheetHeight) {
  TSheetLayout best;
  int item = 0;
  while (item < 5 && PagesPerSheetCounts[item] != PagesPerSheet) ++item;
  // The search stops at the last item without testing it, so the count is compared again here.
  if (PagesPerSheetCounts[item] != PagesPerSheet || PagesPerSheet == 1 || MaxWidth <= 0 || MaxHeight <= 0) {
    best.SheetWidth = SheetWidth;
    best.SheetHeight = SheetHeight;
    return best;
  }
  const std::int32_t shortSide = std::min(SheetWidth, SheetHeight), longSide = std::max(SheetWidth, SheetHeight);
  double bestScale = 0;
  for (bool landscape : {false, true}) {
    const std::int32_t w = landscape ? longSide : shortSide, h = landscape ? shortSide : longSide;
    for (const TCandidate& c : Layouts[item]) {
      if (c.Columns == 0) break;
      const double scale = std::min(static_cast<double>(w) / MaxWidth / c.Columns,
                                    static_cast<double>(h) / MaxHeight / c.Rows);
      // Two 12240 x 15840 pages on such a sheet scale by 0.5 in portrait; landscape with 2 columns
      // gives 0.647 and wins.
      if (scale > bestScale) {
        bestScale = scale;
        best = TSheetLayout{c.Columns, c.Rows, landscape, w, h};
      }
    }
  }
  return best;
}

double FitMarginScale(double Scale, std::int32_t Margin, std::int32_t Minimum, std::int32_t Extent) {
  if (Margin >= Minimum || Extent <= 0) return Scale;
  // With Extent 1000, Margin 20 and Minimum 50 the limit is 940 / 1000 = 0.94.
  return std::min(Scale, static_cast<double>(Extent + 2 * Margin - 2 * Minimum) / Extent);
}

// Relies on the default floating-point rounding mode: 2.5 gives 2 and 3.5 gives 4.
std::int32_t RoundEven(double Value) { return static_cast<std::int32_t>(std::nearbyint(Value)); }
