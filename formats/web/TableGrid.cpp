// The grid of a table for web pages and e-books.
#include "formats/web/TableGrid.h"

#include <algorithm>

#include "core/containers/List.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"

// Takes the rows from the cached table, then the column edges, and derives the row spans, FullRow
// and ExtraHeight from both. With no rows or fewer than two edges it stops early and Usable() is
// false, but After is already set, so a caller can still step past the table.
TWebTableGrid::TWebTableGrid(const TDoc& Doc, std::int32_t Par) : doc_(Doc) {
  TFragment tableRange;
  {
    TList& cached = GetCachedTableRows(Doc, Par, tableRange);
    Rows.resize(static_cast<std::size_t>(cached.Count));
    for (std::int32_t i = 0; i < cached.Count; ++i) {
      const TTableRow* r = cached.Get<TTableRow>(i);
      Rows[static_cast<std::size_t>(i)].Row.Values = r->Values;
      Rows[static_cast<std::size_t>(i)].Range = r->Range;
    }
  }
  After = tableRange.EndPos.Par + 1;
  if (Rows.empty()) return;
  Edges = GetTableColumnEdges(Doc, Par, nullptr, false);
  if (Edges.size() < 2) return;
  Width = Edges.back() - Edges.front();
  Percent = Rows.front().Row.Values[trPreferredWidth] > 0;

  // Row spans of the cells that start vertical merges, rows and cells from the last.
  spans_.resize(Rows.size());
  // Going upwards makes the last assignment to FullRow the topmost row that qualifies.
  for (std::int32_t r = static_cast<std::int32_t>(Rows.size()) - 1; r >= 0; --r) {
    const TTableRow& row = Rows[static_cast<std::size_t>(r)].Row;
    const std::int32_t n = GetTableRowCellCount(row);
    spans_[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(std::max(n, 0)), 1);
    for (std::int32_t c = n - 1; c >= 0; --c) {
      if (GetTableCellMerge(row, c) != cmMergedFirst) continue;
      std::int32_t span = 1;
      // The span grows while the next row has a continuing cell with nearly the same right
      // boundary. A merge started in row 1 and continued in rows 2 and 3 gives 3; the first row
      // without such a cell ends it, even if later rows continue one.
      for (std::size_t q = static_cast<std::size_t>(r) + 1; q < Rows.size(); ++q) {
        const TTableRow& next = Rows[q].Row;
        bool found = false;
        for (std::int32_t d = 0; d < GetTableRowCellCount(next) && !found; ++d)
          found = IsNearlyEqual(GetTableCellRight(next, d), GetTableCellRight(row, c)) &&
                  GetTableCellMerge(next, d) == cmMergedContinue;
        if (!found) break;
        ++span;
      }
      spans_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = span;
      if (row.Values[trHeight] != 0) ExtraHeight = true;
    }
    // A row of n cells has n + 1 boundaries, so with four edges a row needs three cells to fill
    // every column.
    if (n + 1 == static_cast<std::int32_t>(Edges.size())) FullRow = r;
  }
}

std::int32_t TWebTableGrid::FindEdge(std::int32_t X) const {
  for (std::int32_t i = static_cast<std::int32_t>(Edges.size()) - 1; i >= 0; --i)
    if (IsNearlyEqual(Edges[static_cast<std::size_t>(i)], X)) return i;
  return -1;
}

std::int32_t TWebTableGrid::LeftEdge(std::size_t R) const {
  return std::max(0, FindEdge(GetTableRowLeft(Rows[R].Row)));
}

bool TWebTableGrid::SameBorders(const std::int32_t* B) {
  // Only the first three values of each record are compared; anything after them does not count as
  // a difference.
  const auto same = [](const std::int32_t* x, const std::int32_t* y) { return std::equal(x, x + 3, y); };
  return same(B, B + BorderRecordSize) && same(B, B + 2 * BorderRecordSize) && same(B, B + 3 * BorderRecordSize);
}

std::vector<TWebTableGrid::TCell> TWebTableGrid::Cells(std::size_t R) const {
  std::vector<TCell> cells;
  const TTableRow& row = Rows[R].Row;
  std::int32_t p = Rows[R].Range.StartPos.Par;
  std::int32_t prevRight = GetTableRowLeft(row);
  const std::int32_t n = GetTableRowCellCount(row);
  // The row's cells end before its row-end paragraph, whatever the definition counts.
  const std::int32_t rowEnd = Rows[R].Range.EndPos.Par;
  for (std::int32_t c = 0; c < n && p < rowEnd; ++c) {
    TFragment range;
    GetCellRange(doc_, p, range);
    TCell cell;
    cell.Index = c;
    cell.FirstPar = p;
    // The upper limit keeps the row-end paragraph out of the last cell. The lower one keeps the
    // cell from ending before it starts, so p moves on with each pass.
    cell.LastPar = std::min(std::max(range.EndPos.Par, p), rowEnd - 1);
    cell.Left = prevRight;
    cell.Right = GetTableCellRight(row, c);
    cell.Continues = GetTableCellMerge(row, c) == cmMergedContinue;
    if (GetTableCellMerge(row, c) == cmMergedFirst && c < static_cast<std::int32_t>(spans_[R].size()))
      cell.RowSpan = spans_[R][static_cast<std::size_t>(c)];
    // With edges at 0, 1000, 2000 and 3000, a cell from 1000 to 3000 lies between edges 1 and 3
    // and spans two columns.
    cell.ColSpan = FindEdge(cell.Right) - FindEdge(prevRight);
    auto pad = [&](int CellItem, int RowItem) {
      // A padding of 0 set on the cell is kept; the row's default is taken just when the cell's
      // value is unset.
      const std::int32_t own = TableCellValue(row, c, CellItem);
      return own != FormatUnset ? own : row.Values[static_cast<std::size_t>(RowItem)];
    };
    cell.Pad[0] = pad(tcPadLeft, trPadLeft);
    cell.Pad[1] = pad(tcPadTop, trPadTop);
    cell.Pad[2] = pad(tcPadRight, trPadRight);
    cell.Pad[3] = pad(tcPadBottom, trPadBottom);
    // This points into the grid's own Rows, so a TCell must not outlive the grid or a change to
    // its rows.
    cell.Borders = &row.Values[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcBorders)];
    cells.push_back(cell);
    p = cell.LastPar + 1;
    prevRight = cell.Right;
  }
  return cells;
}

const char* TWebTableGrid::BorderStyleName(std::int32_t Type) {
  switch (Type) {
    case 3: case 10: case 21: return "double";
    case 6: case 9: return "dotted";
    case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18: case 19: case 22: case 23:
      return "dashed";
    case 24: return "ridge";
    case 25: return "groove";
    case 26: return "outset";
    case 27: return "inset";
    default: return "solid";
  }
}
