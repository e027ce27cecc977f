// Merging and splitting table cells: the row definitions change through
// FormatRows, the content through paragraph moves and mark changes, and the
// table is normalised once at the end.
#include "operations/TableMerging.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Editing.h"
#include "operations/TableEditing.h"
#include "operations/TableRows.h"

namespace {

using tableedit::AppendCharFormat;
using tableedit::CellValue;
using tableedit::OwnFragments;
using tableedit::TOwnedFragments;

constexpr std::uint8_t ParagraphMarkKind = 2;
constexpr std::uint8_t CellEndKind = 4;

// Prepared content of Count empty cells with the format at the start of Par.
void appendBlankCells(TDoc& doc, std::int32_t par, std::int32_t count, TMemory& content) {
  TCharFormat format;
  GetCharFormatAt(doc, TTextPos{par, 0, 0, 0}, format);
  for (std::int32_t i = 0; i < count; ++i) {
    AppendCharFormat(content, format);
    AppendContentRecord(content, ccCellEnd, 0);
    AppendPieceEnd(content, &doc.GetPar(par)->ParFormat());
  }
}

// A cell of one paragraph that holds only its cell-end mark.
bool isEmptyCell(const TDoc& doc, const TFragment& cell) {
  return cell.StartPos.Par == cell.EndPos.Par && doc.GetPar(cell.EndPos.Par)->GetLength() <= 1;
}

void turnCellEndIntoParagraphMark(TDoc& doc, std::int32_t par) {
  ChangeMarkKind(doc, par, doc.GetPar(par)->GetLength() - 1, ParagraphMarkKind);
}

// The cell Index of the row that starts at RowStart.
TFragment cellOfRow(const TDoc& doc, std::int32_t rowStart, std::int32_t index) {
  TFragment cell;
  GetCellRangeAfter(doc, rowStart, index, cell);
  return cell;
}

void setCellRecord(TRowData& d, std::int32_t cell, const TRowData& from, std::int32_t fromCell) {
  for (int v = 0; v < trCellSize; ++v) CellValue(d, cell, v) = CellValue(from, fromCell, v);
}

// The first paragraph of a row whose Range is current.
std::int32_t rowStartOf(TTableRow* row) { return row->Range.StartPos.Par; }

}  // namespace

std::int32_t SplitShare(std::int32_t Part, std::int32_t Total, std::int32_t Parts) {
  if (Parts < 1) return 1;
  return std::max(1, Total / Parts + (Part < Total % Parts ? 1 : 0));
}

void CheckMergeCells(const TDoc& Doc, TMergeCheck& Check) {
  Check = TMergeCheck{};
  if (!HasSelection(Doc)) return;
  // A selection of nothing but row ends has no format of its own to be
  // cellwise by; it is told apart first.
  TOwnedFragments split = OwnFragments(SplitFragmentsByRows(Doc, *Doc.Selection));
  if (split->IsEmpty() && IsParInTable(Doc, Doc.Selection->GetItem(0)->StartPos.Par)) {
    Check.Reason = MergeReasonRowEndsOnly;
    return;
  }
  if (!IsCellwiseSelection(Doc) || split->IsEmpty()) return;
  TFragment first;
  GetCellRange(Doc, split->GetItem(0)->StartPos.Par, first);
  bool oneCell = true;
  for (std::int32_t k = 0; k < split->GetCount() && oneCell; ++k) {
    const TFragment& f = *split->GetItem(k);
    oneCell = f.StartPos.Par >= first.StartPos.Par && f.EndPos.Par <= first.EndPos.Par;
  }
  if (oneCell) return;
  Check.Reason = MergeReasonNotMergeable;
  // The spans of the selected cells, per row from the first.
  std::int32_t firstRow = -1;
  std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> spans;
  auto add = [&](std::int32_t row, std::int32_t left, std::int32_t right) {
    if (firstRow < 0) firstRow = row;
    const std::int32_t i = row - firstRow;
    if (i < 0 || i > static_cast<std::int32_t>(spans.size())) return false;
    if (i == static_cast<std::int32_t>(spans.size())) spans.emplace_back();
    auto& list = spans[static_cast<std::size_t>(i)];
    const std::pair<std::int32_t, std::int32_t> s{left, right};
    if (std::find(list.begin(), list.end(), s) == list.end())
      list.insert(std::upper_bound(list.begin(), list.end(), s), s);
    return true;
  };
  for (std::int32_t k = 0; k < split->GetCount(); ++k) {
    const TFragment& f = *split->GetItem(k);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && IsParInTable(Doc, par);) {
      TFragment cell;
      GetCellRange(Doc, par, cell);
      par = cell.EndPos.Par + 1;
      if (IsRowEndPar(Doc, cell.StartPos.Par) || IsInMergedCell(Doc, cell.StartPos.Par)) continue;
      std::int32_t left = 0, right = 0;
      if (!GetCellBounds(Doc, cell.StartPos.Par, left, right)) return;
      const std::int32_t row = GetRowNumber(Doc, cell.StartPos.Par);
      if (!add(row, left, right)) return;
      const auto below = static_cast<std::int32_t>(GetMergeContinuationCells(Doc, cell.StartPos.Par).size());
      for (std::int32_t r = 1; r <= below; ++r)
        if (!add(row + r, left, right)) return;
    }
  }
  if (spans.empty()) return;
  const std::int32_t left = spans[0].front().first, right = spans[0].back().second;
  for (const auto& list : spans) {
    if (list.empty() || list.front().first != left || list.back().second != right) return;
    for (std::size_t i = 1; i < list.size(); ++i)
      if (list[i].first != list[i - 1].second) return;
  }
  Check.Ok = true;
  Check.Left = left;
  Check.Right = right;
  Check.FirstRow = firstRow;
  Check.LastRow = firstRow + static_cast<std::int32_t>(spans.size()) - 1;
}

bool CanMergeCells(const TDoc& Doc, std::int32_t& Reason) {
  TMergeCheck check;
  CheckMergeCells(Doc, check);
  Reason = check.Reason;
  return check.Ok;
}

void MergeCells(TDoc& Doc) {
  TMergeCheck check;
  CheckMergeCells(Doc, check);
  if (!check.Ok) return;
  const std::int32_t startPar = Doc.Selection->GetItem(0)->StartPos.Par;
  TFragment table;
  TList list;
  GetTableRows(Doc, startPar, list, table);
  if (check.LastRow >= list.Count) return;
  std::vector<TTableRow*> rows;
  for (std::int32_t r = check.FirstRow; r <= check.LastRow; ++r) rows.push_back(list.Get<TTableRow>(r));
  const bool vertical = rows.size() > 1;
  std::vector<std::int32_t> firstCells(rows.size(), 0);
  std::vector<TRowData> data;
  for (TTableRow* row : rows) data.push_back(row->Values);
  // The cells of a row that the block covers.
  auto cellsInBlock = [&](const TTableRow& row, std::int32_t n, std::int32_t& firstCell, std::int32_t& lastCell) {
    lastCell = n - 1;
    for (std::int32_t c = n - 2; c >= 0; --c)
      if (IsNearlyEqual(GetTableCellRight(row, c), check.Right)) {
        lastCell = c;
        break;
      }
    firstCell = 0;
    while (firstCell < lastCell && !(check.Left < GetTableCellRight(row, firstCell))) ++firstCell;
  };
  // A row of automatic height whose every cell ends up vertically merged
  // would lay out with no height of its own: it keeps the height it has now
  // (that of its first unmerged cell of the block) as an at-least height.
  std::vector<std::int32_t> keptHeights(rows.size(), 0);
  if (vertical) {
    std::vector<std::pair<const TTableRow*, std::int32_t>> measured;
    std::vector<std::size_t> measuredRows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const TTableRow& row = *rows[i];
      const std::int32_t n = GetTableRowCellCount(row);
      if (n == 0 || row.Values[trHeight] != 0) continue;
      std::int32_t firstCell = 0, lastCell = 0;
      cellsInBlock(row, n, firstCell, lastCell);
      bool othersMerged = true;
      for (std::int32_t c = 0; c < n && othersMerged; ++c)
        if (c < firstCell || c > lastCell) othersMerged = GetTableCellMerge(row, c) != cmNone;
      if (!othersMerged) continue;
      std::int32_t c = firstCell;
      while (c <= lastCell && GetTableCellMerge(row, c) != cmNone) ++c;
      if (c > lastCell) continue;
      measured.emplace_back(&row, c);
      measuredRows.push_back(i);
    }
    const std::vector<std::int32_t> heights = MeasureCellHeights(Doc, startPar, measured);
    for (std::size_t k = 0; k < heights.size(); ++k) keptHeights[measuredRows[k]] = heights[k];
  }
  Doc.PushFlag(mfTableStructure);
  for (std::size_t i = rows.size(); i-- > 0;) {
    TTableRow& row = *rows[i];
    const std::int32_t n = GetTableRowCellCount(row);
    if (n == 0) continue;
    std::int32_t firstCell = 0, lastCell = 0;
    cellsInBlock(row, n, firstCell, lastCell);
    firstCells[i] = firstCell;
    const std::int32_t rowStart = rowStartOf(&row);
    if (firstCell < lastCell) {
      bool keptLater = false;
      for (std::int32_t c = lastCell; c >= firstCell; --c) {
        const TFragment cell = cellOfRow(Doc, rowStart, c);
        if (isEmptyCell(Doc, cell)) {
          if (c != firstCell || keptLater) {
            TFragment whole;
            MakeFragment(cell.StartPos.Par, 0, cell.EndPos.Par + 1, 0, whole);
            DeleteRange(Doc, whole, 0);
          }
          continue;
        }
        if (keptLater) turnCellEndIntoParagraphMark(Doc, cell.EndPos.Par);
        keptLater = true;
      }
    }
    TRowData& d = data[i];
    const TRowData old = row.Values;
    CellValue(d, firstCell, tcRight) = GetTableCellRight(row, lastCell);
    if (i == 0)
      for (int v = 0; v < BorderRecordSize; ++v)
        CellValue(d, firstCell, tcBorders + 2 * BorderRecordSize + v) =
            CellValue(old, lastCell, tcBorders + 2 * BorderRecordSize + v);
    const std::int32_t removed = lastCell - firstCell;
    for (std::int32_t c = firstCell + 1; c < n; ++c) setCellRecord(d, c, old, c + removed);
    for (std::int32_t c = n - removed; c < n; ++c)
      for (int v = 0; v < trCellSize; ++v) CellValue(d, c, v) = 0;
    d[trCellCount] = n - removed;
    CellValue(d, firstCell, tcMerge) = !vertical ? cmNone : (i == 0 ? cmMergedFirst : cmMergedContinue);
    if (keptHeights[i] > 0) d[trHeight] = keptHeights[i];
  }
  // The block's bottom border runs down its left side of every row.
  if (vertical) {
    const TRowData& last = data.back();
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
      for (int v = 0; v < BorderRecordSize; ++v)
        CellValue(data[i], firstCells[i], tcBorders + 3 * BorderRecordSize + v) =
            CellValue(last, firstCells.back(), tcBorders + 3 * BorderRecordSize + v);
  }
  TFormatRowsRequest request;
  request.Rows = rows;
  request.NewRows = data;
  request.TablePar = startPar;
  FormatRows(Doc, request);
  Doc.ClearTableCache();
  // The lower rows' content moves up into the merged cell, row by row.
  if (vertical) {
    for (std::size_t i = 1; i < rows.size(); ++i) {
      GetTableRows(Doc, startPar, list, table);
      const TFragment top = cellOfRow(Doc, rowStartOf(rows[0]), firstCells[0]);
      const TFragment low = cellOfRow(Doc, rowStartOf(rows[i]), firstCells[i]);
      if (isEmptyCell(Doc, low)) continue;
      if (isEmptyCell(Doc, top)) {
        // The two change places.
        const std::int32_t count = low.EndPos.Par - low.StartPos.Par + 1;
        AddMoveParagraphsStep(Doc, low.StartPos.Par, low.EndPos.Par, true, top.StartPos.Par);
        AddMoveParagraphsStep(Doc, top.StartPos.Par + count, top.StartPos.Par + count, true, low.EndPos.Par + 1);
      } else {
        turnCellEndIntoParagraphMark(Doc, top.EndPos.Par);
        TMemory empty;
        appendBlankCells(Doc, low.StartPos.Par, 1, empty);
        InsertContentAt(Doc, empty, TTextPos{low.StartPos.Par, 0, 0, 0}, 0);
        AddMoveParagraphsStep(Doc, low.StartPos.Par + 1, low.EndPos.Par + 1, true, top.EndPos.Par + 1);
      }
      Doc.ClearTableCache();
    }
  }
  Doc.PopFlag();
  NormalizeTable(Doc, startPar);
  TPostActions& pa = Doc.GetPostActions();
  if (startPar < Doc.GetParCount() && IsParInTable(Doc, startPar)) {
    TFragment cell;
    GetCellRange(Doc, startPar, cell);
    PlaceCaret(Doc, cell.StartPos, PlaceCaretCollapse);
    pa.CaretPos = cell.StartPos;
    pa.Selection->Clear();
    pa.Selection->Insert(0, cell);
  } else {
    const TTextPos at{std::min(table.StartPos.Par, Doc.GetParCount() - 1), 0, 0, 0};
    PlaceCaret(Doc, at, PlaceCaretCollapse);
    pa.CaretPos = at;
    pa.Selection->Clear();
  }
}

namespace {

// Moves the share of Count paragraphs after the first Keep paragraphs of
// Source into the empty cell Target (a later cell); the target stays empty
// when the source has none to spare.
void moveShare(TDoc& doc, const TFragment& source, std::int32_t keep, std::int32_t count, const TFragment& target) {
  const std::int32_t pars = source.EndPos.Par - source.StartPos.Par + 1;
  if (pars <= keep || count < 1) return;
  count = std::min(count, pars - keep);
  const std::int32_t first = source.StartPos.Par + keep, last = first + count - 1;
  const bool tookLast = last == source.EndPos.Par;
  // The share's last paragraph ends the target cell; the source's new last
  // paragraph ends the source.
  if (!tookLast) ChangeMarkKind(doc, last, doc.GetPar(last)->GetLength() - 1, CellEndKind);
  if (tookLast) ChangeMarkKind(doc, first - 1, doc.GetPar(first - 1)->GetLength() - 1, CellEndKind);
  // The target (one empty paragraph) goes; the share takes its place.
  TFragment whole;
  MakeFragment(target.StartPos.Par, 0, target.StartPos.Par + 1, 0, whole);
  DeleteRange(doc, whole, 0);
  AddMoveParagraphsStep(doc, first, last, true, target.StartPos.Par);
  doc.ClearTableCache();
}

// Splits the cell starting at Par into Columns cells; the new cells and their
// definitions follow it.
void splitColumns(TDoc& doc, std::int32_t par, std::int32_t columns) {
  TFragment cell;
  GetCellRange(doc, par, cell);
  TTableRow* row = GetTableRow(doc, par);
  if (!row || columns < 2) return;
  const std::int32_t index = GetCellNumber(doc, par);
  const std::int32_t n = GetTableRowCellCount(*row);
  if (index >= n || n + columns - 1 > MaxRowCells) return;
  TRowData d = row->Values;
  const TRowData old = row->Values;
  const std::int32_t a = index == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, index - 1);
  const std::int32_t b = GetTableCellRight(*row, index);
  const std::int32_t step = (b - a) / columns;
  for (std::int32_t c = n - 1; c > index; --c) setCellRecord(d, c + columns - 1, old, c);
  for (std::int32_t k = 0; k < columns; ++k) {
    setCellRecord(d, index + k, old, index);
    CellValue(d, index + k, tcRight) = b - (columns - 1 - k) * step;
  }
  d[trCellCount] = n + columns - 1;
  FormatRow(doc, *row, par, d);
  TMemory empty;
  appendBlankCells(doc, cell.StartPos.Par, columns - 1, empty);
  InsertContentAt(doc, empty, TTextPos{cell.EndPos.Par + 1, 0, 0, 0}, 0);
  doc.ClearTableCache();
  const std::int32_t pars = cell.EndPos.Par - cell.StartPos.Par + 1;
  const std::int32_t kept = SplitShare(0, pars, columns);
  // The shares, from the last new cell, so the earlier cells stay where they are.
  std::vector<std::int32_t> shares(static_cast<std::size_t>(columns), 0);
  for (std::int32_t k = 1; k < columns; ++k) shares[static_cast<std::size_t>(k)] = SplitShare(k, pars, columns);
  std::int32_t before = kept;
  for (std::int32_t k = 1; k < columns; ++k) before += shares[static_cast<std::size_t>(k)];
  for (std::int32_t k = columns - 1; k >= 1; --k) {
    before -= shares[static_cast<std::size_t>(k)];
    TFragment source;
    GetCellRange(doc, cell.StartPos.Par, source);
    moveShare(doc, source, before, shares[static_cast<std::size_t>(k)], cellOfRow(doc, cell.StartPos.Par, k));
  }
}

// The row Count rows below the row of Par (0: that row); false past the table's end.
bool rowBelow(const TDoc& doc, std::int32_t par, std::int32_t count, TFragment& row) {
  GetRowRange(doc, par, row);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t next = row.EndPos.Par + 1;
    if (next >= doc.GetParCount() || !IsParInTable(doc, next) || doc.GetStoryOfPar(next) != doc.GetStoryOfPar(par))
      return false;
    GetRowRange(doc, next, row);
  }
  return true;
}

// The number of the cell of Row whose right edge is nearly Edge; -1 when none.
std::int32_t cellAtEdge(const TTableRow& row, std::int32_t edge) {
  for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c)
    if (IsNearlyEqual(GetTableCellRight(row, c), edge)) return c;
  return -1;
}

// Count empty rows below Above that only add height to the column at Edge:
// each copies Above with its other cells continuing merges, which start in
// Above where they did not already run.
void insertRowsBelow(TDoc& doc, const TFragment& above, std::int32_t edge, std::int32_t count) {
  TTableRow* row = GetTableRow(doc, above.EndPos.Par);
  if (!row || count < 1) return;
  const std::int32_t cells = GetTableRowCellCount(*row);
  TRowData top = row->Values, added = row->Values;
  for (std::int32_t c = 0; c < cells; ++c) {
    const bool atEdge = IsNearlyEqual(GetTableCellRight(*row, c), edge);
    if (!atEdge && CellValue(top, c, tcMerge) == cmNone) CellValue(top, c, tcMerge) = cmMergedFirst;
    CellValue(added, c, tcMerge) = atEdge ? cmNone : cmMergedContinue;
  }
  TMemory content;
  TCharFormat format;
  GetCharFormatAt(doc, above.StartPos, format);
  for (std::int32_t r = 0; r < count; ++r) {
    appendBlankCells(doc, above.StartPos.Par, cells, content);
    auto* newRow = new TTableRow;
    newRow->Values = added;
    AppendCharFormat(content, format);
    AppendContentRecord(content, ccRowEnd, doc.Refs.Add(newRow));
    AppendPieceEnd(content, &doc.GetPar(above.EndPos.Par)->ParFormat());
  }
  FormatRow(doc, *row, above.StartPos.Par, top);
  InsertContentAt(doc, content, TTextPos{above.EndPos.Par + 1, 0, 0, 0}, 0);
  doc.ClearTableCache();
}

// Splits the cell starting at Par into Rows pieces down its column, using
// the rows its vertical merge already covers and inserting the rest; each
// piece takes its share of the cell's paragraphs. Returns the pieces below
// the cell (their first paragraphs), top first.
std::vector<std::int32_t> splitRows(TDoc& doc, std::int32_t par, std::int32_t rows) {
  std::vector<std::int32_t> pieces;
  TTableRow* row = GetTableRow(doc, par);
  if (!row || rows < 2) return pieces;
  const std::int32_t edge = GetTableCellRight(*row, GetCellNumber(doc, par));
  const auto k = static_cast<std::int32_t>(GetMergeContinuationCells(doc, par).size());
  if (k < rows - 1) {
    const std::int32_t extra = rows - 1 - k;
    for (std::int32_t g = k; g >= 0; --g) {
      const std::int32_t count = extra / (k + 1) + (g < extra % (k + 1) ? 1 : 0);
      TFragment above;
      if (count > 0 && rowBelow(doc, par, g, above)) insertRowsBelow(doc, above, edge, count);
    }
  }
  // Which rows below start a piece.
  const std::int32_t n = std::max(rows - 1, k);
  std::vector<std::int32_t> starts;  // rows below the cell's row
  if (rows - 1 >= k) {
    for (std::int32_t i = 1; i <= n; ++i) starts.push_back(i);
  } else {
    const double w = static_cast<double>(rows) / (k + 1);
    std::int32_t p = 1;
    for (std::int32_t i = 1; i <= n && p <= rows - 1; ++i) {
      const double a = std::nearbyint(i * w), b = std::nearbyint((i + 1) * w);
      if (a == p && (a < b || std::fabs(a - i * w) < std::fabs(b - (i + 1) * w))) {
        starts.push_back(i);
        ++p;
      }
    }
  }
  for (std::int32_t i : starts) {
    TFragment r;
    if (!rowBelow(doc, par, i, r)) break;
    TTableRow* def = GetTableRow(doc, r.EndPos.Par);
    const std::int32_t c = def ? cellAtEdge(*def, edge) : -1;
    if (c < 0) break;
    TRowData d = def->Values;
    CellValue(d, c, tcMerge) = cmMergedFirst;
    FormatRow(doc, *def, r.StartPos.Par, d);
  }
  doc.ClearTableCache();
  // The shares, from the last piece, so the places above stay put.
  TFragment cell;
  GetCellRange(doc, par, cell);
  const std::int32_t total = cell.EndPos.Par - cell.StartPos.Par + 1;
  std::int32_t before = 0;
  for (std::size_t p = 0; p < starts.size(); ++p) before += SplitShare(static_cast<std::int32_t>(p), total, rows);
  for (std::size_t p = starts.size(); p-- > 0;) {
    const std::int32_t share = SplitShare(static_cast<std::int32_t>(p + 1), total, rows);
    TFragment r;
    GetCellRange(doc, par, cell);
    if (rowBelow(doc, par, starts[p], r)) {
      const TTableRow* def = GetTableRow(doc, r.EndPos.Par);
      const std::int32_t c = def ? cellAtEdge(*def, edge) : -1;
      if (c >= 0) {
        const TFragment target = cellOfRow(doc, r.StartPos.Par, c);
        if (isEmptyCell(doc, target)) moveShare(doc, cell, before, share, target);
      }
    }
    before -= SplitShare(static_cast<std::int32_t>(p), total, rows);
  }
  for (std::int32_t i : starts) {
    TFragment r;
    if (!rowBelow(doc, par, i, r)) break;
    const TTableRow* def = GetTableRow(doc, r.EndPos.Par);
    const std::int32_t c = def ? cellAtEdge(*def, edge) : -1;
    if (c >= 0) pieces.push_back(cellOfRow(doc, r.StartPos.Par, c).StartPos.Par);
  }
  return pieces;
}

// A cell that a split processed: its row and its left and right edges.
struct TSplitPiece {
  const TTableRow* Row;
  std::int32_t Left, Right;
};

// Adds to Selection, for each piece, the cells of its row between its edges.
void selectPieces(TDoc& doc, std::int32_t tablePar, const std::vector<TSplitPiece>& pieces, TCompoundFragment& selection) {
  TFragment table;
  TList rows;
  GetTableRows(doc, tablePar, rows, table);
  std::vector<TFragment> found;
  for (const TSplitPiece& piece : pieces) {
    TTableRow* row = nullptr;
    for (std::int32_t r = 0; r < rows.Count && !row; ++r)
      if (rows.Get<TTableRow>(r) == piece.Row) row = rows.Get<TTableRow>(r);
    if (!row) continue;
    const std::int32_t n = GetTableRowCellCount(*row);
    std::int32_t first = -1, last = -1;
    for (std::int32_t c = 0; c < n; ++c) {
      const std::int32_t left = c == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, c - 1);
      const std::int32_t right = GetTableCellRight(*row, c);
      const bool inside = (left >= piece.Left || IsNearlyEqual(left, piece.Left)) &&
                          (right <= piece.Right || IsNearlyEqual(right, piece.Right));
      if (!inside) continue;
      if (first < 0) first = c;
      last = c;
    }
    if (first < 0) continue;
    const TFragment a = cellOfRow(doc, rowStartOf(row), first), b = cellOfRow(doc, rowStartOf(row), last);
    found.push_back(TFragment{a.StartPos, b.EndPos});
  }
  std::sort(found.begin(), found.end(),
            [](const TFragment& x, const TFragment& y) { return CompareTextPos(x.StartPos, y.StartPos) < 0; });
  for (const TFragment& f : found) {
    if (selection.IsEmpty()) {
      *selection.GetItem(0) = f;
    } else {
      selection.Insert(selection.GetCount(), f);
    }
  }
}

// splitColumns for the cell of Par and, first, the cells continuing its merge.
void splitColumnsWithMerge(TDoc& doc, std::int32_t par, std::int32_t columns) {
  const std::vector<std::int32_t> below = GetMergeContinuationCells(doc, par);
  for (std::size_t i = below.size(); i-- > 0;) {
    TFragment r;
    if (rowBelow(doc, par, static_cast<std::int32_t>(i + 1), r))
      splitColumns(doc, cellOfRow(doc, r.StartPos.Par, below[i]).StartPos.Par, columns);
  }
  splitColumns(doc, par, columns);
}

}  // namespace

bool SplitExceedsRowCells(const TDoc& Doc, std::int32_t Columns) {
  if (Columns < 2) return false;
  std::vector<std::pair<std::int32_t, std::int32_t>> added;  // row-end paragraph, cells added
  for (std::int32_t par : GetSelectedCellStarts(Doc)) {
    if (IsRowEndPar(Doc, par) || IsInMergedCell(Doc, par)) continue;
    TFragment row;
    GetRowRange(Doc, par, row);
    auto it = std::find_if(added.begin(), added.end(), [&](const auto& e) { return e.first == row.EndPos.Par; });
    if (it == added.end()) it = added.insert(added.end(), {row.EndPos.Par, 0});
    it->second += Columns - 1;
    const TTableRow* def = GetTableRow(Doc, par);
    if (def && GetTableRowCellCount(*def) + it->second > MaxRowCells) return true;
  }
  return false;
}

void SplitCells(TDoc& Doc, std::int32_t Columns, std::int32_t Rows) {
  if (Columns < 1 || Rows < 1 || (Columns == 1 && Rows == 1)) return;
  const std::int32_t current = GetCurrentPar(Doc);
  if (!IsParInTable(Doc, current)) return;
  std::vector<std::int32_t> starts = GetSelectedCellStarts(Doc);
  if (SplitExceedsRowCells(Doc, Columns)) {
    RefuseColumnLimit();
    return;
  }
  TFragment table;
  GetTableRange(Doc, current, table);
  Doc.PushFlag(mfTableStructure);
  std::int32_t firstProcessed = -1;
  // Each piece by its row and its edges, which the column split keeps: the
  // cells it became are found by them once the table is normalised.
  std::vector<TSplitPiece> pieces;
  auto note = [&](std::int32_t par) {
    const TTableRow* row = GetTableRow(Doc, par);
    if (!row) return;
    const std::int32_t index = GetCellNumber(Doc, par);
    pieces.push_back({row, index == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, index - 1),
                      GetTableCellRight(*row, index)});
  };
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    const std::int32_t par = *it;
    if (IsRowEndPar(Doc, par) || IsInMergedCell(Doc, par)) continue;
    firstProcessed = par;
    const std::vector<std::int32_t> below = splitRows(Doc, par, Rows);
    for (auto p = below.rbegin(); p != below.rend(); ++p) {
      note(*p);
      splitColumnsWithMerge(Doc, *p, Columns);
    }
    note(par);
    splitColumnsWithMerge(Doc, par, Columns);
  }
  Doc.PopFlag();
  const bool rowsDeleted = NormalizeTable(Doc, table.StartPos.Par);
  TPostActions& pa = Doc.GetPostActions();
  pa.Selection->Clear();
  if (!rowsDeleted) selectPieces(Doc, table.StartPos.Par, pieces, *pa.Selection);
  if (firstProcessed >= 0) {
    const TTextPos at{std::min(firstProcessed, Doc.GetParCount() - 1), 0, 0, 0};
    PlaceCaret(Doc, at, PlaceCaretCollapse);
    pa.CaretPos = at;
  }
}

namespace {

void mergeWorker(TDoc& doc, TOperationArgs&) { MergeCells(doc); }
void splitWorker(TDoc& doc, TOperationArgs&) {
  SplitCells(doc, std::clamp(Options.Internal.SplitCellsCols, 1, MaxRowCells),
             std::clamp(Options.Internal.SplitCellsRows, 1, MaxRowCells));
}

}  // namespace

void RegisterTableMergingWorkers() {
  SetOperationWorker(okMergeCells, mergeWorker);
  SetOperationWorker(okSplitCells, splitWorker);
}
