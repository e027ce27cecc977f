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
static_assert(trHeaderSize + trMaxCells * trCellSize == TableRowValueCount);
// The rest of the row header, as the document readers fill it.
constexpr int trKeepTogether = 6;   // 1: the row is not broken across pages
constexpr int trHeaderRow = 7;      // 1: repeated at the top of each page
constexpr int trAlignment = 8;      // 0 left, 1 centred, 2 right
constexpr int trHeight = 9;         // twips; negative: exact
constexpr int trPadLeft = 10;       // default cell padding, twips
constexpr int trPadTop = 11;
constexpr int trPadRight = 12;
constexpr int trPadBottom = 13;
constexpr int trBackground = 14;    // colour
constexpr int trPatternColor = 15;  // colour
constexpr int trShading = 16;       // 0-10000, 0x80000000 not set
constexpr int trWidthUnit = 17;     // unit of the preferred width (2: fiftieths of a percent)
// A row holds at most 63 cells; the slot of a 64th cell holds the row's six
// borders (left, top, right, bottom, inner horizontal, inner vertical).
constexpr int MaxRowCells = 63;
constexpr int trBorders = trHeaderSize + MaxRowCells * trCellSize;
// A border record: width (twips), style code (255 none), colour, then three
// values kept at 0.
constexpr int brWidth = 0, brStyle = 1, brColor = 2, BorderRecordSize = 6;
// The rest of a cell record.
constexpr int tcPadTop = 2;          // twips, 0x80000000 not set
constexpr int tcPadLeft = 3;
constexpr int tcPadRight = 4;
constexpr int tcPadBottom = 5;
constexpr int tcVertAlign = 6;       // 0 top, 1 centre, 2 bottom
constexpr int tcBorders = 7;         // four border records: left, top, right, bottom
constexpr int tcBackground = 31;     // colour
constexpr int tcPatternColor = 32;   // colour, 0x80000000 not set
constexpr int tcShading = 33;        // 0-10000, 0x80000000 not set
constexpr int tcCount = 34;
constexpr int tcRelativeWidth = 35;  // 1: the width is relative
static_assert(tcBorders + 4 * BorderRecordSize == tcBackground);
static_assert(trBorders + 6 * BorderRecordSize == TableRowValueCount);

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
