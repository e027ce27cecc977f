#pragma once
// Table and ruler geometry: snapping of dragged ruler positions, tolerant
// comparison of twip positions, spreading cell boundaries over a row width,
// choosing between two conflicting cell borders and keeping text visible on a
// coloured page. Also the places of the values of a TTableRow record that
// these functions and the table lookups read.
#include <cstdint>
#include <vector>

#include "document/model/TableRow.h"

class TList;

// Layout of a TTableRow record: a header of 20 values, then 64 cells of 36 values.
constexpr int trLeft = 0;            // left edge, twips
constexpr int trPreferredWidth = 1;  // fiftieths of a percent of the available width; 0 none
constexpr int trCellCount = 2;
constexpr int trSpreadWidth = 3;     // the width the boundaries were last spread over
constexpr int trPercentWidth = 4;    // the width the percentage was last applied to
constexpr int trSerial = 5;          // row number within the table
constexpr int trHeaderSize = 20;
constexpr int trCellSize = 36;
constexpr int trMaxCells = 64;
constexpr int tcRight = 0;  // right boundary, twips; 0x80000000 = not set yet
constexpr int tcMerge = 1;  // vertical merge: cmNone, cmMergedFirst, cmMergedContinue
// The rest of the row header: flags, alignment (0 left, 1 centred, 2 right),
// height (0 automatic, positive at least, negative exactly), the default cell
// paddings (left, top, right, bottom), background, pattern colour, shading
// (0-10000) and the preferred width's unit. Colours are 0x00BBGGRR with
// 0xFF000000 automatic.
constexpr int trKeepTogether = 6;
constexpr int trHeaderRow = 7;
constexpr int trAlignment = 8;
constexpr int trHeight = 9;
constexpr int trPadding = 10;  // 4 values: left, top, right, bottom
constexpr int trBackColor = 14;
constexpr int trPatternColor = 15;
constexpr int trShading = 16;
constexpr int trWidthUnit = 17;
// The rest of a cell: relative-width flag, paddings (top, left, right, bottom;
// 0x80000000 = the row's), vertical alignment (0 top, 1 centre, 2 bottom),
// four border records (left, top, right, bottom: width, style, colour; style
// 0 never set, 255 none, else the border style code), background, pattern
// colour and shading.
constexpr int tcRelativeWidth = 2;
constexpr int tcPadding = 3;  // 4 values: top, left, right, bottom
constexpr int tcVertAlign = 7;
constexpr int tcBorders = 8;  // 4 records of 3 values: left, top, right, bottom
constexpr int tcBorderWidth = 0, tcBorderStyle = 1, tcBorderColor = 2, tcBorderSize = 3;
constexpr int tcBackColor = 20;
constexpr int tcPatternColor = 21;
constexpr int tcShading = 22;
constexpr int cbLeft = 0, cbTop = 1, cbRight = 2, cbBottom = 3;
static_assert(trHeaderSize + trMaxCells * trCellSize == TableRowValueCount);

constexpr std::int32_t cmNone = 0, cmMergedFirst = 1, cmMergedContinue = 2;
constexpr std::int32_t BoundaryUnset = static_cast<std::int32_t>(0x80000000u);

inline std::int32_t GetTableRowLeft(const TTableRow& Row) { return Row.Values[trLeft]; }
inline std::int32_t GetTableRowCellCount(const TTableRow& Row) {
  const std::int32_t n = Row.Values[trCellCount];
  return n < 0 ? 0 : (n > trMaxCells ? trMaxCells : n);
}
inline std::int32_t& TableCellValue(TTableRow& Row, std::int32_t Cell, int Item) {
  return Row.Values[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}
inline std::int32_t TableCellValue(const TTableRow& Row, std::int32_t Cell, int Item) {
  return Row.Values[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}
inline std::int32_t GetTableCellRight(const TTableRow& Row, std::int32_t Cell) {
  return TableCellValue(Row, Cell, tcRight);
}
inline std::int32_t GetTableCellMerge(const TTableRow& Row, std::int32_t Cell) {
  return TableCellValue(Row, Cell, tcMerge);
}

// Ruler units (the Measurements option): the step of a ruler number in twips
// and the number of divisions between two numbers.
struct TRulerUnit {
  std::int32_t StepTwips;
  std::int32_t Divisions;
};
TRulerUnit GetRulerUnit(std::uint8_t Unit);

// What the geometry asks of the subsystems above it.
struct TTableGeometryServices {
  // True while the Alt key is held down.
  bool (*IsAltDown)() = nullptr;
  // The user's unit of measurement. Unset: centimetres.
  std::uint8_t (*Measurements)() = nullptr;
  // The page colour of the palette when the custom page colour option is on, else 0xFF000000.
  std::int32_t (*CustomPageColor)() = nullptr;
};
TTableGeometryServices& TableGeometryServices();

// Pos snapped to the grid of the current unit or to the nearest candidate
// (Marks and Current; 0x80000000 = absent) within the tolerance.
std::int32_t SnapRulerPos(std::int32_t Pos, std::int32_t Current, const std::vector<std::int32_t>* Marks,
                          bool AltCheck);
std::int32_t DiffBeyondTolerance(std::int32_t A, std::int32_t B);
bool IsNearlyEqual(std::int32_t A, std::int32_t B);
std::int32_t SnapToNearlyEqual(std::int32_t Value, const std::vector<std::int32_t>& List);
// Rows: a list of TTableRow.
void SpreadCellBoundaries(TList& Rows, std::int32_t Width, bool KeepIndents);

struct TCellBorder {
  std::int32_t Width = 0;                // twips
  std::int32_t Style = BoundaryUnset;    // 0x80000000 unset, 255 none
  std::int32_t Color = static_cast<std::int32_t>(0xFF000000u);
};
// 0 equal, 1 A is drawn, -1 B is drawn.
int CompareBorders(const TCellBorder& A, const TCellBorder& B, bool AFlag, bool BFlag);
// Colours are 0x00BBGGRR; 0xFF000000 automatic.
std::int32_t ContrastTextColor(std::int32_t Color, std::int32_t Background);
