#pragma once
// How pages sit on the printer's sheets: the choice of columns, rows and
// sheet orientation for several pages a sheet side, the shrink that keeps a
// page's margins inside the printable area, and the dotted cut lines.
#include <cstdint>

// The dialog's "Pages per s&heet:" entries by item (0-5).
constexpr std::int32_t PagesPerSheetCounts[6] = {1, 2, 4, 6, 8, 16};

struct TSheetLayout {
  std::int32_t Columns = 1, Rows = 1;
  bool Landscape = false;
  std::int32_t SheetWidth = 0, SheetHeight = 0;  // twips, in the chosen orientation
};

// The layout for PagesPerSheet pages a side of a sheet of SheetWidth x
// SheetHeight twips (either orientation), the largest page being MaxWidth x
// MaxHeight twips: the candidate (columns, rows) and orientation, portrait
// sheets first, that scales the pages most; ties keep the earlier one.
TSheetLayout ChooseSheetLayout(std::int32_t PagesPerSheet, std::int32_t MaxWidth, std::int32_t MaxHeight,
                               std::int32_t SheetWidth, std::int32_t SheetHeight);

// The scale that keeps a margin of Margin pixels clear of a printer minimum
// of Minimum pixels across Extent pixels: Scale itself when the margin is
// wide enough, else at most (Extent + 2 Margin - 2 Minimum) / Extent.
double FitMarginScale(double Scale, std::int32_t Margin, std::int32_t Minimum, std::int32_t Extent);

// Rounds to the nearest integer, a half going to the even neighbour.
std::int32_t RoundEven(double Value);

// The device coordinates a dotted cut line from A to B (inclusive) marks:
// every one divisible by 3.
template <typename F>
void ForEachCutLineDot(std::int32_t A, std::int32_t B, F Mark) {
  for (std::int32_t v = A; v <= B; ++v)
    if (v % 3 == 0) Mark(v);
}
