#pragma once
// What the Table Properties dialog does to the copies of the rows it edits,
// apart from its controls: the cells of the rows and the cells touching
// each one, the six border lines of a set of cells (outside edges, inside
// lines) with their summaries and how a border is written to them, the width
// hint of a border, and the scaling of the table's width.
//
// The rows are copies of consecutive or scattered rows of one table; each
// comes with its row number in the table, which tells which rows lie one
// above the other.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/TableGeometry.h"
#include "operations/TableRows.h"

// The rows the dialog edits: the copies and their row numbers in the table.
struct TEditedRows {
  std::vector<TRowData> Rows;
  std::vector<std::int32_t> Numbers;
};

// One cell: the index of its row in TEditedRows and its number in the row.
struct TCellRef {
  std::int32_t Row = 0, Cell = 0;
  bool operator==(const TCellRef&) const = default;
};

std::int32_t CellLeft(const TRowData& Row, std::int32_t Cell);
std::int32_t CellRight(const TRowData& Row, std::int32_t Cell);

// Item Item (tc*) of cell Cell of a row, and the number of cells a row has.
inline std::int32_t& CellValue(TRowData& Row, std::int32_t Cell, int Item) {
  return Row[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}
inline std::int32_t CellValue(const TRowData& Row, std::int32_t Cell, int Item) {
  return Row[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}
inline std::int32_t RowCellCount(const TRowData& Row) { return std::clamp(Row[trCellCount], 0, MaxRowCells); }

// The cells of a set that touch one cell of it, by side (0 left, 1 top,
// 2 right, 3 bottom), and the sides that have any (bit n for side n).
struct TCellNeighbors {
  std::array<std::vector<TCellRef>, 4> Sides;
  std::uint8_t Present = 0;
};
// Two cells touch sideways when an edge of one meets the other's opposite
// edge (within 3 twips) in the same row; one above the other when their
// spans overlap and their rows follow each other in the table.
TCellNeighbors GetCellNeighbors(const TEditedRows& Rows, const std::vector<TCellRef>& Set, const TCellRef& Cell);

// Border lines of a cell set.
constexpr int blLeft = 0, blTop = 1, blRight = 2, blBottom = 3, blInsideHorizontal = 4, blInsideVertical = 5;
constexpr int BorderLineCount = 6;
// A summary whose sides differ carries this style.
constexpr std::int32_t MixedBorderStyle = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t NoBorderStyle = 255, SingleBorderStyle = 1;
using TBorderLines = std::array<TCellBorder, BorderLineCount>;

// Shapes of a border target: one cell, two rows, two columns, both.
constexpr std::uint8_t bsOneCell = 0, bsTwoRows = 1, bsTwoColumns = 2, bsRowsAndColumns = 3;

TCellBorder GetCellBorder(const TRowData& Row, std::int32_t Cell, int Side);
void SetCellBorder(TRowData& Row, std::int32_t Cell, int Side, const TCellBorder& Border);

// The common border of each line's cell sides (the stronger of two facing
// sides on an inside edge); MixedBorderStyle where they differ.
TBorderLines SummarizeBorders(const TEditedRows& Rows, const std::vector<TCellRef>& Target);
std::uint8_t GetBorderShape(const TEditedRows& Rows, const std::vector<TCellRef>& Target);

// Writes borders to the lines of the target: the lines in Remove (bit n for
// line n) get none; the lines in Set get Border, or with Pasted the copied
// line of the same number (a mixed copy is skipped, a copied "none" removes).
// Inside lines are written to both facing sides.
void ApplyBorders(TEditedRows& Rows, const std::vector<TCellRef>& Target, std::uint8_t Remove, std::uint8_t Set,
                  const TCellBorder& Border, const TBorderLines* Pasted = nullptr);
// The four border buttons: which lines each removes and sets.
struct TBorderButton {
  std::uint8_t Remove, Set;
};
constexpr TBorderButton BorderButtons[4] = {{0x3F, 0x00}, {0x0F, 0x30}, {0x30, 0x0F}, {0x00, 0x3F}};
// A click on a line: it goes when it already is a single line of the
// chosen width and colour, else it is set to them.
void ClickBorderLine(TEditedRows& Rows, const std::vector<TCellRef>& Target, int Line, const TCellBorder& Chosen);

// A border width in points as the preview's hint writes it: "2 1/4" for 45
// twips, "0.35" for 7.
std::string BorderWidthText(std::int32_t Twips);
// The hint over a line: "No border", "Mix of different border types" or
// the width and the colour's name.
std::string BorderHint(const TCellBorder& Border, const std::string& ColorName);

// The table's left edge (the smallest row left) and width (the largest right
// boundary of a row's last cell less that edge).
std::int32_t TableLeftEdge(const TEditedRows& Rows);
std::int32_t TableWidth(const TEditedRows& Rows);
// Scales every row's left position and cell boundaries from the table's left
// edge by Factor (a 32-bit float, as the dialog keeps it), rounding halves to
// even.
void ScaleTableWidth(TEditedRows& Rows, float Factor);

// The narrowest a cell becomes when others widen.
constexpr std::int32_t MinCellWidth = 180;
// Gives the Chosen cells of a row Tenths tenths of a percent of TableWidth
// each (together at most the row width less MinCellWidth for every other
// cell, shared equally); the difference is taken from or given to the other
// cells, first those to the right, then those to the left, none narrower than
// MinCellWidth. The row keeps its width.
void SetCellsPercentWidth(TRowData& Row, const std::vector<std::int32_t>& Chosen, std::int32_t TableWidth,
                          std::int32_t Tenths);

// A column of the dialog: the left and right edge of cells, twips.
struct TColumnSpan {
  std::int32_t Left = 0, Right = 0;
  bool operator==(const TColumnSpan&) const = default;
};
// The distinct spans of all cells of the rows, sorted; spans whose edges are
// nearly equal (IsNearlyEqual) are one column, and a continuation cell of a
// vertical merge counts with the merge's first cell.
std::vector<TColumnSpan> GetColumnSpans(const TEditedRows& Rows);
