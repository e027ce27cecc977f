/*
 * Adds columns and cells to tables: a column at a picked edge, columns beside the selection, or
 * cells that push others right or down. The work is done on a copy of a row's data: empty cell
 * paragraphs go into the text, matching cell records into the copy, and FormatRows or FormatRow
 * then installs it, so that paragraphs and records stay in step. Columns are matched across rows
 * by the position of their edges, not by cell number, and an edge can be unset until layout has
 * placed it. Rows that gain cells are handled from the last up, because an insertion shifts the
 * paragraph numbers behind it. Shifting right runs InsertColumns on one row at a time; shifting
 * down first adds rows and then moves cell contents.
 */
#include "operations/TableColumns.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/containers/List.h"
#include "core/text/Units.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Editing.h"
#include "operations/Insertion.h"
#include "operations/TableEditing.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"

namespace {

using tableedit::AppendCharFormat;
using tableedit::CellCount;
using tableedit::CellValue;
using tableedit::OwnFragments;
using tableedit::PlaceCaretAfterChange;
using tableedit::TOwnedFragments;

using TCellData = std::array<std::int32_t, trCellSize>;

std::int32_t rightOf(const TRowData& d, std::int32_t cell) { return CellValue(d, cell, tcRight); }
// The left boundary of a cell: the row's left edge, or the right edge of the cell before.
std::int32_t leftOf(const TRowData& d, std::int32_t cell) { return cell == 0 ? d[trLeft] : rightOf(d, cell - 1); }
// The width of a cell; unset while layout has not placed its edges yet.
std::int32_t widthOf(const TRowData& d, std::int32_t cell) {
  const std::int32_t l = leftOf(d, cell), r = rightOf(d, cell);
  return l == BoundaryUnset || r == BoundaryUnset ? BoundaryUnset : r - l;
}
// BoundaryUnset is a marker, not a position: adding to it would turn it into a false edge.
void moveEdge(std::int32_t& edge, std::int32_t by) {
  if (edge != BoundaryUnset) edge += by;
}
// Cells From on move right by By twips.
void shiftCells(TRowData& d, std::int32_t from, std::int32_t by) {
  // An unset distance moves nothing. The row's left edge is not touched here, so a caller that
  // moves the whole row must move trLeft itself.
  if (by == BoundaryUnset) return;
  for (std::int32_t i = from; i < CellCount(d); ++i) moveEdge(CellValue(d, i, tcRight), by);
}

// Returns a copy, because insertCellData shifts the records of the same row the template cell
// comes from.
TCellData cellData(const TRowData& d, std::int32_t cell) {
  TCellData c{};
  for (int v = 0; v < trCellSize; ++v) c[static_cast<std::size_t>(v)] = CellValue(d, cell, v);
  return c;
}

// Count copies of Cell go in at Position, each Width wide; the cells after
// them move right by Count x Width. The caller checked the cell limit.
void insertCellData(TRowData& d, std::int32_t position, std::int32_t count, const TCellData& cell,
                    std::int32_t width) {
  const std::int32_t n = CellCount(d);
  // Goes from the last cell down, so no record is overwritten before it is copied: with 3 cells,
  // position 1 and count 2, cell 2 goes to 4, then cell 1 to 3.
  for (std::int32_t i = n - 1; i >= position; --i)
    for (int v = 0; v < trCellSize; ++v) CellValue(d, i + count, v) = CellValue(d, i, v);
  // Depends only on the cell before position or on trLeft, which the shift above left alone.
  const std::int32_t left = leftOf(d, position);
  for (std::int32_t k = 0; k < count; ++k) {
    for (int v = 0; v < trCellSize; ++v) CellValue(d, position + k, v) = cell[static_cast<std::size_t>(v)];
    // With left 1000 and width 500, two new cells end at 1500 and 2000, and the cells after them
    // move by 1000. Without a left edge or a width the new edges stay unset.
    CellValue(d, position + k, tcRight) =
        left == BoundaryUnset || width == BoundaryUnset ? BoundaryUnset : left + width * (k + 1);
  }
  d[trCellCount] = n + count;
  if (width != BoundaryUnset)
    for (std::int32_t i = position + count; i < n + count; ++i) moveEdge(CellValue(d, i, tcRight), count * width);
}

// The paragraph ranges of a row's cells (its Range current), row end left out.
std::vector<TFragment> cellRanges(const TDoc& doc, const TTableRow& row) {
  std::vector<TFragment> cells;
  // Steps from cell to cell, as a cell can hold several paragraphs. The index in the result is the
  // cell number, and callers check it against the size before use.
  for (std::int32_t par = row.Range.StartPos.Par; par < row.Range.EndPos.Par && !IsRowEndPar(doc, par);) {
    TFragment cell;
    GetCellRange(doc, par, cell);
    cells.push_back(cell);
    par = cell.EndPos.Par + 1;
  }
  return cells;
}

// Count empty cell paragraphs in the given formats.
void appendEmptyCells(TMemory& content, std::int32_t count, const TCharFormat& charFormat, const TParFormat& parFormat) {
  for (std::int32_t k = 0; k < count; ++k) {
    // An empty cell is its end mark alone: the character format comes before the mark it applies
    // to, the paragraph format with the piece end.
    AppendCharFormat(content, charFormat);
    AppendContentRecord(content, ccCellEnd, 0);
    AppendPieceEnd(content, &parFormat);
  }
}

// The row boundary nearly equal to Edge: 0 for the row's left edge, i + 1
// for the right edge of cell i; -1 when the row has none there.
std::int32_t boundaryAt(const TRowData& d, std::int32_t edge) {
  // Unset edges match nothing, and the leftmost match wins.
  if (d[trLeft] != BoundaryUnset && IsNearlyEqual(d[trLeft], edge)) return 0;
  for (std::int32_t i = 0; i < CellCount(d); ++i)
    if (rightOf(d, i) != BoundaryUnset && IsNearlyEqual(rightOf(d, i), edge)) return i + 1;
  return -1;
}

// The cell of the first row's selected cells (a column or table selection)
// that kind 71 takes room from, with their widths.
struct TShrink {
  bool On = false;
  // Sum of the selected cells' widths, and their number.
  std::int32_t Total = 0, N = 0;
  std::vector<std::int32_t> Edges;  // the selected cells' right edges
};

// Decides whether a new column can take its room from the selected cells, so that the table keeps
// its width. Three cells of 1200 total 3600: the new column gets 3600 / 4 = 900 and the three
// shrink to 900 as well. A refusal returns with On false while the other fields may be partly
// filled, so On must be tested first.
TShrink shrinkMode(TDoc& doc, const TList& rows, std::int32_t edge) {
  TShrink s;
  if (!HasSelection(doc) || rows.Count == 0) return s;
  const std::uint8_t kind = GetTableSelectionKind(doc);
  if (kind != tskColumns && kind != tskTable) return s;
  const TTableRow& first = *rows.Get<TTableRow>(0);
  const TRowData& d = first.Values;
  TOwnedFragments cells = OwnFragments(SplitFragmentsByRows(doc, *doc.Selection));
  if (cells->IsEmpty()) return s;
  SplitFragmentsByCells(doc, *cells);
  std::int32_t minWidth = 0x7FFFFFFF, firstCol = MaxRowCells, lastCol = -1;
  for (std::int32_t k = 0; k < cells->GetCount(); ++k) {
    const std::int32_t par = cells->GetItem(k)->StartPos.Par;
    // Only cells of the table's first row are measured; the other rows are compared with them
    // below.
    if (par < first.Range.StartPos.Par || par >= first.Range.EndPos.Par || IsRowEndPar(doc, par)) continue;
    const std::int32_t i = GetCellNumber(doc, par);
    if (i >= CellCount(d)) continue;
    const std::int32_t w = widthOf(d, i);
    if (w == BoundaryUnset) return s;
    s.Edges.push_back(rightOf(d, i));
    s.Total += w;
    minWidth = std::min(minWidth, w);
    firstCol = std::min(firstCol, i);
    lastCol = std::max(lastCol, i);
  }
  s.N = static_cast<std::int32_t>(s.Edges.size());
  // The narrowest cell must stay wider than 179 after shrinking: with three cells, 240 gives 180
  // and passes, 239 gives 179 and fails. The product is taken in 64 bits so that it cannot
  // overflow.
  if (s.N == 0 || static_cast<std::int64_t>(minWidth) * s.N / (s.N + 1) <= 179) return s;
  const std::int32_t at = boundaryAt(d, edge);
  if (at < 0) return s;
  // The cell beside the picked edge joins the columns to compare, even when it is not selected.
  if (at == 0) {
    firstCol = 0;
  } else {
    firstCol = std::min(firstCol, at - 1);
    lastCol = std::max(lastCol, at - 1);
  }
  // Shrinking moves edges the rows share, so the other rows must have the same right edges over
  // these columns; a row too short for them rules it out.
  for (std::int32_t r = 1; r < rows.Count; ++r) {
    const TRowData& o = rows.Get<TTableRow>(r)->Values;
    if (CellCount(o) <= lastCol) return s;
    for (std::int32_t i = firstCol; i <= lastCol; ++i)
      if (rightOf(o, i) == BoundaryUnset || !IsNearlyEqual(rightOf(o, i), rightOf(d, i))) return s;
  }
  s.On = true;
  return s;
}

// The rows of the table the view shows handles for, else of the caret's table.
bool currentTableRows(TDoc& doc, TList& rows, TFragment& table) {
  // Starts at -1 so that without a current table, or with a paragraph outside any table, the
  // caret's paragraph decides.
  std::int32_t par = -1;
  if (doc.LayoutState && doc.LayoutState->CurrentTable) par = doc.LayoutState->CurrentTable->TableFirstPar;
  if (!IsParInTable(doc, par)) par = GetCurrentPar(doc);
  if (!IsParInTable(doc, par)) return false;
  GetTableRows(doc, par, rows, table);
  return true;
}

}  // namespace

// True also when there is no table. Looks at all rows of the table, whereas AddTableColumn tests
// only those that have a boundary at the picked edge.
bool CheckColumnLimit(TDoc& Doc) {
  TList rows;
  TFragment table;
  if (!currentTableRows(Doc, rows, table)) return true;
  for (std::int32_t r = 0; r < rows.Count; ++r)
    if (GetTableRowCellCount(*rows.Get<TTableRow>(r)) > MaxRowCells - 1) return RefuseColumnLimit();
  return true;
}

// Treats a row by where the edge falls: on a boundary it gets a new cell, left of the row the row
// moves right, inside a cell that cell widens, and beyond the row's end the row stays as it is.
// False is returned before anything changes.
bool AddTableColumn(TDoc& Doc, const TTableInsertPick& Pick) {
  if (!IsParInTable(Doc, Pick.TablePar)) return false;
  TFragment table;
  TList rows;
  GetTableRows(Doc, Pick.TablePar, rows, table);
  if (rows.Count == 0) return false;
  const std::int32_t edge = Pick.Edge;
  const TShrink shrink = shrinkMode(Doc, rows, edge);
  // The new column's width.
  std::int32_t width = BoundaryUnset;
  if (shrink.On) {
    width = shrink.Total / (shrink.N + 1);
  } else {
    // Without shrinking, the column is as wide as the narrowest cell left of the edge in the rows
    // that have it, or the first cell when the edge is the row's left one.
    for (std::int32_t r = 0; r < rows.Count; ++r) {
      const TRowData& d = rows.Get<TTableRow>(r)->Values;
      const std::int32_t at = boundaryAt(d, edge);
      if (at < 0 || CellCount(d) == 0) continue;
      const std::int32_t w = widthOf(d, at == 0 ? 0 : at - 1);
      if (w != BoundaryUnset && (width == BoundaryUnset || w < width)) width = w;
    }
  }
  // No row offers a known width, so there is nothing to build a column from.
  if (width == BoundaryUnset) return false;
  // A row that would receive a cell must have room for it, before anything changes.
  for (std::int32_t r = 0; r < rows.Count; ++r) {
    const TRowData& d = rows.Get<TTableRow>(r)->Values;
    if (boundaryAt(d, edge) >= 0 && CellCount(d) >= MaxRowCells) return RefuseColumnLimit();
  }
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  TTextPos caret = Doc.Caret;
  bool added = false;
  // From the last row up; the paragraphs after them are renumbered once.
  std::optional<TParIndexBatch> batch(std::in_place, Doc);
  for (std::int32_t r = rows.Count - 1; r >= 0; --r) {
    TTableRow& row = *rows.Get<TTableRow>(r);
    // A copy: row.Values keeps the old state until FormatRows installs the new one.
    TRowData d = row.Values;
    const std::int32_t n = CellCount(d);
    const std::int32_t lastRight = n > 0 ? rightOf(d, n - 1) : BoundaryUnset;
    // Found before shrinking, as the shrunken edges no longer match; the index stays valid.
    const std::int32_t at = boundaryAt(d, edge);
    if (n > 0 && at >= 0) {
      if (shrink.On) {
        // Goes from right to left, because shrinking cell i moves its right edge and those after
        // it. The edges still to be compared with shrink.Edges are thus unmoved.
        for (std::int32_t i = n - 1; i >= 0; --i) {
          if (std::none_of(shrink.Edges.begin(), shrink.Edges.end(),
                           [&](std::int32_t e) { return IsNearlyEqual(rightOf(d, i), e); }))
            continue;
          const std::int32_t w = widthOf(d, i);
          if (w == BoundaryUnset) continue;
          // A cell of 1200 with N = 3 keeps MulDiv(1200, 3, 4) = 900, so it and the cells after it
          // move left by 300.
          shiftCells(d, i, -(w - MulDiv(w, shrink.N, shrink.N + 1)));
        }
      }
      // The new cell takes its formats and its record from the cell left of the edge, or from the
      // first cell at the row's left edge.
      const std::int32_t like = at == 0 ? 0 : at - 1;
      const std::vector<TFragment> cells = cellRanges(Doc, row);
      if (static_cast<std::size_t>(like) >= cells.size()) continue;
      TCharFormat charFormat;
      GetCharFormatAt(Doc, cells[static_cast<std::size_t>(like)].StartPos, charFormat);
      TMemory content;
      appendEmptyCells(content, 1, charFormat, Doc.GetPar(cells[static_cast<std::size_t>(like)].StartPos.Par)->ParFormat());
      // In front of the cell now at this index, or in front of the row end when the new cell comes
      // last.
      const std::int32_t insertPar =
          static_cast<std::size_t>(at) < cells.size() ? cells[static_cast<std::size_t>(at)].StartPos.Par : row.Range.EndPos.Par;
      InsertContentAt(Doc, content, TTextPos{insertPar, 0, 0, 0}, 0);
      insertCellData(d, at, 1, cellData(d, like), width);
      // The loop goes up, so the value that remains is the new cell of the topmost row that got
      // one, and no later insertion shifts it.
      caret = TTextPos{insertPar, 0, 0, 0};
      added = true;
    } else if (d[trLeft] != BoundaryUnset && edge < d[trLeft] && !IsNearlyEqual(edge, d[trLeft])) {
      // Both the left edge and the cells' right edges move, so the row shifts without changing its
      // widths.
      moveEdge(d[trLeft], width);
      shiftCells(d, 0, width);
    } else if (lastRight != BoundaryUnset && edge > lastRight && !IsNearlyEqual(edge, lastRight)) {
      // The row ends before the new column; it is left out of the request.
      continue;
    } else {
      // The edge falls inside a cell: it widens.
      for (std::int32_t i = 0; i < n; ++i)
        if (rightOf(d, i) != BoundaryUnset && edge < rightOf(d, i)) {
          // The first cell that reaches past the edge takes the whole width; moving its right edge
          // and those after it keeps the later cells' widths.
          shiftCells(d, i, width);
          break;
        }
    }
    request.Rows.push_back(&row);
    request.NewRows.push_back(d);
  }
  // Ends the batch before FormatRows runs, which then meets the final paragraph numbers.
  batch.reset();
  // Top row first.
  std::reverse(request.Rows.begin(), request.Rows.end());
  // Reversed like Rows: the two lists are matched by index.
  std::reverse(request.NewRows.begin(), request.NewRows.end());
  FormatRows(Doc, request);
  if (added) {
    PlaceCaretAfterChange(Doc, caret);
  } else {
    // No cell was added, only edges moved, so there is no new cell to put the caret in.
    Doc.GetPostActions().Selection->Clear();
  }
  return true;
}

namespace {

// What InsertColumns works on: the rows, whether the columns go at the rows'
// ends, how many, and the edge they go beside.
struct TColumnPlan {
  TList Rows;
  TFragment Table{};
  bool RowEndColumn = false;
  std::int32_t Count = 1;
  // Measured in the first row of the reference cells and then looked up in each row; stays unset
  // for columns at the row ends.
  std::int32_t X = BoundaryUnset;
  std::int32_t Width = BoundaryUnset;
};

// The insertion position in a row: the index the first new cell gets, or -1.
std::int32_t insertionPosition(const TColumnPlan& plan, const TRowData& d, bool left) {
  const std::int32_t n = CellCount(d);
  if (n == 0) return -1;
  if (plan.RowEndColumn) return n;
  if (plan.X == BoundaryUnset) return -1;
  // The result is the index in front of which the cells go. If X is the edge between cells 1 and
  // 2, both directions give 2: its left neighbour ends there, its right neighbour begins there. A
  // row without that edge gives -1 and receives nothing.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t e = left ? leftOf(d, i) : rightOf(d, i);
    if (e != BoundaryUnset && IsNearlyEqual(e, plan.X)) return left ? i : i + 1;
  }
  return -1;
}

// Works out rows, edge, number and width without changing the document. With given cells the plan
// covers their row only, which is how cells are pushed right; otherwise it covers the whole table.
// False means that the position is in no table or the row was not found.
bool planColumns(TDoc& doc, bool left, const TCompoundFragment* given, TColumnPlan& plan) {
  const std::int32_t current = given ? given->GetItem(0)->StartPos.Par : GetCurrentPar(doc);
  if (!IsParInTable(doc, current)) return false;
  TList all;
  GetTableRows(doc, current, all, plan.Table);
  TOwnedFragments reference = OwnFragments(AllocCompoundFragment());
  if (given) {
    reference->Assign(*given);
    TTableRow* row = GetTableRow(doc, given->GetItem(0)->StartPos.Par);
    if (!row || !all.ContainsItem(row)) return false;
    plan.Rows.Add(row);
  } else {
    for (std::int32_t r = 0; r < all.Count; ++r) plan.Rows.Add(all.Get<TTableRow>(r));
    if (HasSelection(doc)) {
      reference.reset(SplitFragmentsByRows(doc, *doc.Selection));
    }
    if (!HasSelection(doc) || reference->IsEmpty()) {
      if (HasSelection(doc)) {
        plan.RowEndColumn = true;  // only row ends are selected
      } else {
        // Without a selection the caret's cell is the reference.
        TFragment cell;
        GetCellRange(doc, doc.Caret.Par, cell);
        *reference->GetItem(0) = cell;
      }
    }
  }
  if (!plan.RowEndColumn && IsRowEndPar(doc, reference->GetItem(0)->StartPos.Par)) plan.RowEndColumn = true;
  if (!plan.RowEndColumn) {
    // Asked before SplitFragmentsByCells rewrites the reference.
    const bool whole = IsWholeCellsFragment(doc, *reference);
    const TTableRow* firstRow = GetTableRow(doc, reference->GetItem(0)->StartPos.Par);
    if (!firstRow) return false;
    const TFragment rowRange = firstRow->Range;
    SplitFragmentsByCells(doc, *reference);
    // Lowest and highest cell number and number of cells, taken from the first reference row
    // alone.
    std::int32_t lo = MaxRowCells, hi = -1, count = 0;
    for (std::int32_t k = 0; k < reference->GetCount(); ++k) {
      const std::int32_t par = reference->GetItem(k)->StartPos.Par;
      if (par < rowRange.StartPos.Par || par >= rowRange.EndPos.Par || IsRowEndPar(doc, par)) continue;
      const std::int32_t i = GetCellNumber(doc, par);
      if (i >= GetTableRowCellCount(*firstRow)) continue;
      lo = std::min(lo, i);
      hi = std::max(hi, i);
      ++count;
    }
    if (hi < 0) {
      plan.RowEndColumn = true;
    } else {
      // Whole cells ask for as many columns as there are cells: with cells 1 and 2 selected, two
      // columns go at the left edge of cell 1 or the right edge of cell 2. A selection inside
      // cells asks for one.
      plan.Count = whole ? count : 1;
      plan.X = left ? leftOf(firstRow->Values, lo) : rightOf(firstRow->Values, hi);
    }
  }
  // The width: the narrowest cell beside the edge on the side the columns go.
  for (std::int32_t r = 0; r < plan.Rows.Count && !plan.RowEndColumn; ++r) {
    const TRowData& d = plan.Rows.Get<TTableRow>(r)->Values;
    const std::int32_t at = insertionPosition(plan, d, left);
    if (at < 0) continue;
    // For Left the cell that begins at the edge, otherwise the one that ends there.
    const std::int32_t beside = left ? at : at - 1;
    if (beside >= CellCount(d)) continue;
    const std::int32_t w = widthOf(d, beside);
    if (w != BoundaryUnset && (plan.Width == BoundaryUnset || w < plan.Width)) plan.Width = w;
  }
  // Columns at the row ends skip the loop above and take the width of the first row's last cell,
  // as does a plan for which no width was found. It may remain unset, and the new cells then have
  // unset edges.
  if (plan.Width == BoundaryUnset && plan.Rows.Count > 0) {
    const TRowData& d = plan.Rows.Get<TTableRow>(0)->Values;
    if (CellCount(d) > 0) plan.Width = widthOf(d, CellCount(d) - 1);
  }
  return true;
}

}  // namespace

// Returns false with nothing changed when there is no table or a row would exceed MaxRowCells.
// CheckOnly gives the same answer without the refusal, so insertCellsRight can test its rows first
// and refuse once.
bool InsertColumns(TDoc& Doc, bool Left, const TCompoundFragment* Cells, bool CheckOnly) {
  TColumnPlan plan;
  if (!planColumns(Doc, Left, Cells, plan)) return false;
  // The limit, for every row that receives cells, before anything changes.
  for (std::int32_t r = 0; r < plan.Rows.Count; ++r) {
    const TRowData& d = plan.Rows.Get<TTableRow>(r)->Values;
    if (insertionPosition(plan, d, Left) >= 0 && CellCount(d) + plan.Count > MaxRowCells) {
      if (!CheckOnly) RefuseColumnLimit();
      return false;
    }
  }
  if (CheckOnly) return true;
  Doc.PushFlag(mfStructureChange);
  TFormatRowsRequest request;
  request.TablePar = plan.Table.StartPos.Par;
  TTextPos caret = Doc.Caret;
  caret.Line = 0;
  // From the last row up, so the rows still to come keep their paragraph
  // numbers; the paragraphs after them are renumbered once, at the end.
  std::optional<TParIndexBatch> batch(std::in_place, Doc);
  for (std::int32_t r = plan.Rows.Count - 1; r >= 0; --r) {
    TTableRow& row = *plan.Rows.Get<TTableRow>(r);
    TRowData d = row.Values;
    const std::int32_t at = insertionPosition(plan, d, Left);
    // A row without the edge gets no cell and stays out of the request.
    if (at < 0) continue;
    const std::vector<TFragment> cells = cellRanges(Doc, row);
    // The template cell: right of the edge for Left, else left of it.
    const std::int32_t like = std::min(Left && !plan.RowEndColumn ? at : at - 1, CellCount(d) - 1);
    if (like < 0 || static_cast<std::size_t>(like) >= cells.size()) continue;
    const TFragment& likeCell = cells[static_cast<std::size_t>(like)];
    const TPar* lastPar = Doc.GetPar(likeCell.EndPos.Par);
    TCharFormat charFormat;
    // The format of the last character of the cell's last paragraph; max keeps the offset at 0 for
    // an empty one.
    GetCharFormatAt(Doc, TTextPos{likeCell.EndPos.Par, std::max(0, lastPar->GetLength() - 1), 0, 0}, charFormat);
    TMemory content;
    appendEmptyCells(content, plan.Count, charFormat, lastPar->ParFormat());
    const std::int32_t insertPar =
        static_cast<std::size_t>(at) < cells.size() ? cells[static_cast<std::size_t>(at)].StartPos.Par : row.Range.EndPos.Par;
    InsertContentAt(Doc, content, TTextPos{insertPar, 0, 0, 0}, 0);
    // Keeps the caret with its text: cells inserted at or before its paragraph push it down by
    // Count for each such row. Rows below the caret do not count.
    if (insertPar <= caret.Par) caret.Par += plan.Count;
    insertCellData(d, at, plan.Count, cellData(d, like), plan.Width);
    request.Rows.push_back(&row);
    request.NewRows.push_back(d);
  }
  batch.reset();
  // Top row first.
  std::reverse(request.Rows.begin(), request.Rows.end());
  std::reverse(request.NewRows.begin(), request.NewRows.end());
  FormatRows(Doc, request);
  Doc.PopFlag();
  NormalizeTable(Doc, plan.Table.StartPos.Par);
  // The table has just been normalized, so the caret is held within the document and its
  // paragraph.
  caret.Par = std::min(caret.Par, Doc.GetParCount() - 1);
  caret.Offset = std::min(caret.Offset, Doc.GetPar(caret.Par)->GetLength() - 1);
  PlaceCaretAfterChange(Doc, caret);
  return true;
}

namespace {

// The selection cut by rows (or the caret's cell), grouped into the
// fragments of each row.
std::vector<TOwnedFragments> rowGroups(TDoc& doc) {
  TOwnedFragments cut = OwnFragments(AllocCompoundFragment());
  if (HasSelection(doc)) cut.reset(SplitFragmentsByRows(doc, *doc.Selection));
  // A selection that yields no row fragments is treated like none: the caret's cell stands in.
  if (!HasSelection(doc) || cut->IsEmpty()) {
    TFragment cell;
    GetCellRange(doc, doc.Caret.Par, cell);
    cut = OwnFragments(AllocCompoundFragment());
    *cut->GetItem(0) = cell;
  }
  std::vector<TOwnedFragments> groups;
  std::int32_t rowEnd = -1;
  for (std::int32_t k = 0; k < cut->GetCount(); ++k) {
    const TFragment& f = *cut->GetItem(k);
    if (IsFragmentEmpty(f) && !IsParInTable(doc, f.StartPos.Par)) continue;
    TFragment row;
    GetRowRange(doc, f.StartPos.Par, row);
    // Fragments with the same row end belong together. The first one fills the item a new compound
    // fragment starts with, later ones are added behind it.
    if (groups.empty() || row.EndPos.Par != rowEnd) {
      groups.push_back(OwnFragments(AllocCompoundFragment()));
      *groups.back()->GetItem(0) = f;
      rowEnd = row.EndPos.Par;
    } else {
      groups.back()->Insert(groups.back()->GetCount(), f);
    }
  }
  return groups;
}

// Pushes cells right row by row, each row by its own number of selected cells.
void insertCellsRight(TDoc& doc) {
  std::vector<TOwnedFragments> groups = rowGroups(doc);
  if (groups.empty()) return;
  // A trial run over the rows first, so that a full row stops the operation before any other row
  // has changed.
  for (const TOwnedFragments& g : groups)
    if (!InsertColumns(doc, true, g.get(), true)) {
      RefuseColumnLimit();
      return;
    }
  TFragment table;
  // Noted now because the groups' paragraphs go out of date; insertions at or behind the table's
  // start leave this number valid.
  GetTableRange(doc, groups[0]->GetItem(0)->StartPos.Par, table);
  const std::int32_t tablePar = table.StartPos.Par;
  doc.PushFlag(mfStructureChange);
  // From the last row, so that the rows above keep their paragraph numbers.
  for (std::size_t k = groups.size(); k > 0; --k) InsertColumns(doc, true, groups[k - 1].get(), false);
  doc.PopFlag();
  NormalizeTable(doc, tablePar);
}

// Marks of shifting cells down: which cells are selected, empty or done.
constexpr std::int8_t mkNone = 0, mkSelected = 1, mkEmpty = 2, mkMoved = 3, mkGivenUp = 4;

// Shifts the selected cells down by S rows, S being the number of rows that hold selected cells. S
// empty rows are added at the end, then S passes each move the selected cells and what lies below
// them down by one, into the nearest empty cell of the column.
void insertCellsDown(TDoc& doc) {
  const std::int32_t current = GetCurrentPar(doc);
  if (!IsParInTable(doc, current)) return;
  // The selected cells (merge continuations left out), by row and cell number.
  std::vector<std::int32_t> starts = GetSelectedCellStarts(doc);
  starts.erase(std::remove_if(starts.begin(), starts.end(),
                              [&](std::int32_t p) { return IsRowEndPar(doc, p) || IsInMergedCell(doc, p); }),
               starts.end());
  if (starts.empty()) return;
  TFragment table;
  TList rows;
  GetTableRows(doc, starts[0], rows, table);
  const std::int32_t tablePar = table.StartPos.Par;
  // Row and cell numbers, because paragraph numbers change as content moves.
  std::vector<std::pair<std::int32_t, std::int32_t>> selected;  // (row, cell)
  for (std::int32_t p : starts) {
    const std::int32_t r = rows.IndexOfItem(GetTableRow(doc, p));
    if (r >= 0) selected.emplace_back(r, GetCellNumber(doc, p));
  }
  if (selected.empty()) return;
  std::vector<std::int32_t> distinctRows;
  for (const auto& s : selected)
    if (std::find(distinctRows.begin(), distinctRows.end(), s.first) == distinctRows.end()) distinctRows.push_back(s.first);
  // Cells (1,0), (1,1) and (2,0) lie in two rows, so S is 2.
  const auto shiftRows = static_cast<std::int32_t>(distinctRows.size());
  const std::int32_t firstRow = *std::min_element(distinctRows.begin(), distinctRows.end());

  doc.PushFlag(mfStructureChange);
  // S empty rows like the last one after the table.
  {
    TTableInsertPick pick;
    pick.TablePar = tablePar;
    pick.SourceRow = rows.Get<TTableRow>(rows.Count - 1);
    for (std::int32_t k = 0; k < shiftRows; ++k) AddTableRow(doc, pick);
  }
  // The rows are read again to include the new ones; these come last, so the row numbers in
  // selected still hold.
  GetTableRows(doc, tablePar, rows, table);
  std::vector<std::vector<std::int8_t>> mark(static_cast<std::size_t>(rows.Count));
  for (std::int32_t r = 0; r < rows.Count; ++r)
    mark[static_cast<std::size_t>(r)].assign(static_cast<std::size_t>(GetTableRowCellCount(*rows.Get<TTableRow>(r))),
                                              r >= rows.Count - shiftRows ? mkEmpty : mkNone);
  for (const auto& [r, c] : selected)
    if (static_cast<std::size_t>(c) < mark[static_cast<std::size_t>(r)].size()) mark[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = mkSelected;
  auto markOf = [&](std::int32_t r, std::int32_t c) -> std::int8_t& {
    return mark[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
  };
  auto cellRange = [&](std::int32_t r, std::int32_t c) {
    TFragment f;
    GetCellRangeAfter(doc, rows.Get<TTableRow>(r)->Range.StartPos.Par, c, f);
    return f;
  };
  // The lists filled here are dropped; the call is made for the Range of the row objects, which
  // must be current before cellRange or an insertion uses it.
  auto refresh = [&] {
    TFragment t;
    TList fresh;
    GetTableRows(doc, tablePar, fresh, t);
  };

  for (std::int32_t pass = 0; pass < shiftRows; ++pass) {
    // Cells moved in the last pass may move again. Selected, empty and given-up marks carry over.
    for (auto& row : mark)
      for (auto& m : row)
        if (m == mkMoved) m = mkNone;
    // From the bottom up, so a selected cell that lands one row lower is not met again in the same
    // pass.
    for (std::int32_t r = rows.Count - 1; r >= 0; --r) {
      for (std::int32_t c = 0; c < static_cast<std::int32_t>(mark[static_cast<std::size_t>(r)].size()); ++c) {
        if (markOf(r, c) != mkSelected) continue;
        refresh();
        const TRowData& upper = rows.Get<TTableRow>(r)->Values;
        const std::int32_t l = leftOf(upper, c), rr = rightOf(upper, c);
        // The chain of cells below along the column, down to the first empty one.
        std::vector<std::pair<std::int32_t, std::int32_t>> chain{{r, c}};
        bool gaveUp = false;
        for (std::int32_t b = r + 1; b < rows.Count && !gaveUp; ++b) {
          TTableRow& lowerRow = *rows.Get<TTableRow>(b);
          const TRowData& d = lowerRow.Values;
          const std::int32_t n = CellCount(d);
          std::int32_t from = 0;
          for (std::int32_t i = 0; i < n; ++i) {
            // The search starts right of the last cell that is selected, moved or given up, so
            // that chains in neighbouring columns do not cross.
            const std::int8_t m = markOf(b, i);
            if (m == mkSelected || m == mkMoved || m == mkGivenUp) from = i + 1;
          }
          std::int32_t found = -1;
          for (std::int32_t i = from; i < n && found < 0; ++i) {
            const std::int32_t cl = leftOf(d, i), cr = rightOf(d, i);
            // Takes the first cell that shares an edge with the column, encloses it, or has an
            // edge inside it.
            if (IsNearlyEqual(cl, l) || IsNearlyEqual(cr, rr) || (cl < l && cr > rr) || (cl > l && cl < rr) ||
                (cr > l && cr < rr))
              found = i;
          }
          if (found < 0)
            for (std::int32_t i = from; i < n; ++i)
              if (rightOf(d, i) < l) found = i;
          // Nothing overlaps: the loop above took the last free cell that ends left of the column,
          // and failing that the first free cell serves.
          if (found < 0 && from < n) found = from;
          if (found < 0) {
            // A full row cannot grow, and a row without cells has none to copy.
            if (n > MaxRowCells - 1 || n == 0) {
              gaveUp = true;
              break;
            }
            // A new empty cell at the row's end.
            TRowData nd = d;
            insertCellData(nd, n, 1, cellData(d, n - 1), widthOf(d, n - 1));
            const std::vector<TFragment> cells = cellRanges(doc, lowerRow);
            const TFragment& lastCell = cells.back();
            TCharFormat charFormat;
            GetCharFormatAt(doc, lastCell.StartPos, charFormat);
            TMemory content;
            appendEmptyCells(content, 1, charFormat, doc.GetPar(lastCell.EndPos.Par)->ParFormat());
            InsertContentAt(doc, content, TTextPos{lowerRow.Range.EndPos.Par, 0, 0, 0}, 0);
            FormatRow(doc, lowerRow, tablePar, nd);
            // The marks must grow with the row, since found is about to index the new cell; being
            // empty, it ends the chain.
            mark[static_cast<std::size_t>(b)].push_back(mkEmpty);
            refresh();
            found = n;
          }
          // A merge continuation takes no content; the chain passes over it to the next row.
          if (GetTableCellMerge(lowerRow, found) == cmMergedContinue) continue;
          chain.emplace_back(b, found);
          if (markOf(b, found) == mkEmpty) break;
        }
        // Without an empty cell at its end the chain has nowhere to go. The cell stays where it
        // is, is not tried in later passes, and blocks the search in its row like a moved one.
        if (gaveUp || markOf(chain.back().first, chain.back().second) != mkEmpty) {
          markOf(r, c) = mkGivenUp;
          continue;
        }
        // Along the chain from the bottom up, each cell's content moves down one cell.
        for (std::size_t k = chain.size() - 1; k > 0; --k) {
          // The bottom cell is empty, so nothing is overwritten: in a chain of A, B and an empty
          // cell, B moves first, then A into B's place, and A's own place ends up empty.
          const auto [ur, uc] = chain[k - 1];
          const auto [lr, lc] = chain[k];
          refresh();
          TTableRow& lowerRow = *rows.Get<TTableRow>(lr);
          const TTableRow& upperRow = *rows.Get<TTableRow>(ur);
          TRowData nd = lowerRow.Values;
          // The cell's properties travel with its content, but the right edge stays, so the lower
          // row keeps its layout of columns.
          const std::int32_t keepRight = rightOf(nd, lc);
          for (int v = 0; v < trCellSize; ++v) CellValue(nd, lc, v) = CellValue(upperRow.Values, uc, v);
          CellValue(nd, lc, tcRight) = keepRight;
          FormatRow(doc, lowerRow, tablePar, nd);
          // A selected cell keeps its mark in its new place, so the next pass moves it on.
          markOf(lr, lc) = markOf(ur, uc) == mkSelected ? mkSelected : mkMoved;
          // The lower cell's paragraphs go; the upper cell's move into its place.
          const TFragment lower = cellRange(lr, lc);
          const TFragment upper = cellRange(ur, uc);
          const std::int32_t upperPars = upper.EndPos.Par - upper.StartPos.Par + 1;
          doc.PushFlag(mfTableStructure);
          // Removes the lower cell's paragraphs whole, its end included. They lie below the upper
          // cell, whose range read above therefore still holds.
          DeleteRange(doc, TFragment{{lower.StartPos.Par, 0, 0, 0}, {lower.EndPos.Par + 1, 0, 0, 0}}, 0);
          doc.PopFlag();
          TCharFormat charFormat;
          GetCharFormatAt(doc, upper.StartPos, charFormat);
          TMemory content;
          // An empty cell goes in front of the upper one, so its row keeps its number of cells
          // once the old paragraphs leave.
          appendEmptyCells(content, 1, charFormat, doc.GetPar(upper.StartPos.Par)->ParFormat());
          InsertContentAt(doc, content, TTextPos{upper.StartPos.Par, 0, 0, 0}, 0);
          // The upper cell's old paragraphs now follow the new empty one; the
          // lower cell's place moved down by one paragraph.
          const std::int32_t oldFirst = upper.StartPos.Par + 1;
          const std::int32_t dest = lower.StartPos.Par + 1;
          // With the upper cell at paragraphs 10 to 11 and the lower at 20: 20 is deleted, the new
          // empty cell becomes 10, the old content is now 11 to 12 and moves to 21.
          AddMoveParagraphsStep(doc, oldFirst, oldFirst + upperPars - 1, false, dest);
          markOf(ur, uc) = mkEmpty;
        }
      }
    }
  }
  doc.PopFlag();
  NormalizeTable(doc, tablePar);
  // The new selection: the empty cells from the first selected row on, S rows far.
  TList after;
  GetTableRows(doc, tablePar, after, table);
  TOwnedFragments selection = OwnFragments(AllocCompoundFragment());
  for (std::int32_t r = firstRow; r < std::min(firstRow + shiftRows, after.Count); ++r)
    for (std::int32_t c = 0; c < static_cast<std::int32_t>(mark[static_cast<std::size_t>(r)].size()); ++c) {
      // Marks can outnumber the cells the table has after normalizing, so the row is asked again.
      if (markOf(r, c) != mkEmpty || c >= GetTableRowCellCount(*after.Get<TTableRow>(r))) continue;
      TFragment f;
      GetCellRangeAfter(doc, after.Get<TTableRow>(r)->Range.StartPos.Par, c, f);
      if (selection->IsEmpty()) {
        *selection->GetItem(0) = f;
      } else {
        selection->Insert(selection->GetCount(), f);
      }
    }
  selection->Normalize();
  TPostActions& pa = doc.GetPostActions();
  pa.Selection->Assign(*selection);
  pa.CaretPos = selection->GetItem(0)->StartPos;
}

}  // namespace

// Does nothing outside a table. At a row end there is no cell to push down, so the cells go in to
// the right there.
void InsertCells(TDoc& Doc, bool ShiftDown) {
  if (!IsParInTable(Doc, GetCurrentPar(Doc))) return;
  if (!ShiftDown || IsAtRowEnd(Doc)) {
    insertCellsRight(Doc);
  } else {
    insertCellsDown(Doc);
  }
}

namespace {

// No cells are passed, so the columns go through the whole table, beside the selection or the
// caret's cell.
void columnsLeftWorker(TDoc& doc, TOperationArgs&) { InsertColumns(doc, true, nullptr, false); }
void columnsRightWorker(TDoc& doc, TOperationArgs&) { InsertColumns(doc, false, nullptr, false); }
void insertCellsWorker(TDoc& doc, TOperationArgs& args) { InsertCells(doc, args.Byte(0) != 0); }

}  // namespace

void RegisterTableColumnWorkers() {
  SetOperationWorker(okColumnsLeft, columnsLeftWorker);
  SetOperationWorker(okColumnsRight, columnsRightWorker);
  SetOperationWorker(okInsertCells, insertCellsWorker);
}
