#pragma once
// TTableRow: the definition of one table row, kept in the document's
// TableRows and referred to by the row-end records (code 27) of the content
// stream. It is a fixed record of 2324 signed 32-bit values that the history
// compares and exchanges value by value; what each value means belongs to
// table layout and editing.
#include <array>
#include <cstdint>

#include "document/model/RefTable.h"
#include "document/model/TextPos.h"

constexpr int TableRowValueCount = 2324;
constexpr int TableRowMaxCells = 64;

// What layout keeps of one cell between formatting runs: the border widths
// that take part in drawing (effective), the widths shared with the
// neighbouring cells at each edge, and the effective widths in pixels.
// Sides: 0 left, 1 top, 2 right, 3 bottom.
struct TTableCellLayout {
  std::int32_t Effective[4] = {0, 0, 0, 0};
  std::int32_t Shared[4] = {0, 0, 0, 0};
  std::int32_t Pixel[4] = {0, 0, 0, 0};
};

class TTableRow : public TDocRefObject {
 public:
  std::array<std::int32_t, TableRowValueCount> Values{};
  std::uint8_t LayoutStale = 0;  // the row needs preparing for layout again

  // Kept by layout, never part of the row's data.
  TTableRow* PrevRow = nullptr;
  TTableRow* NextRow = nullptr;
  std::int32_t PreparedWidth = static_cast<std::int32_t>(0x80000000u);
  std::int32_t RowIndex = -1;  // 0-based number in its table; -1 until laid out
  TFragment Range{};           // the row's paragraphs
  std::array<TTableCellLayout, TableRowMaxCells> CellLayout{};
};

inline TTableCellLayout& GetCellLayout(TTableRow& Row, std::int32_t Cell) {
  return Row.CellLayout[static_cast<std::size_t>(Cell < 0 ? 0 : (Cell >= TableRowMaxCells ? TableRowMaxCells - 1 : Cell))];
}
