/*
 * Changes the edges, heights and merge states of table rows and records the changes as document
 * steps. The editing functions copy the values of the rows concerned, alter the copies and hand
 * both to FormatRows, which snaps edges to the table's columns and runs one step if anything
 * differs. NormalizeTable then brings merges, margins and header rows back into agreement, calling
 * FormatRows again for each row it corrects. Even row heights come from measuring laid-out boxes,
 * so the table is paginated first. The workers at the end make four of these functions available
 * as registered operations.
 */
#include "operations/TableRows.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/history/StructSteps.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "operations/TableEditing.h"

namespace {

using tableedit::CellCount;
using tableedit::CellValue;
using tableedit::OwnFragments;
using tableedit::TOwnedFragments;

// An unset boundary is returned as it is and is not compared with the edges, so it cannot be
// pulled onto a column.
std::int32_t snap(std::int32_t v, const std::vector<std::int32_t>& edges) {
  return v == BoundaryUnset ? v : SnapToNearlyEqual(v, edges);
}

// The cell of a row whose right edge is nearly Edge, or -1.
std::int32_t cellIndexAtEdge(const TRowData& d, std::int32_t edge) {
  for (std::int32_t i = 0; i < CellCount(d); ++i)
    if (IsNearlyEqual(CellValue(d, i, tcRight), edge)) return i;
  return -1;
}

// The item is the first of count consecutive values. The two cells have separate indexes because
// matching cells of two rows need not stand at the same place.
void copyValues(TRowData& to, std::int32_t toCell, const TRowData& from, std::int32_t fromCell, int item, int count) {
  for (int k = 0; k < count; ++k) CellValue(to, toCell, item + k) = CellValue(from, fromCell, item + k);
}

bool sameValues(const TRowData& a, std::int32_t ca, const TRowData& b, std::int32_t cb, int item, int count) {
  for (int k = 0; k < count; ++k)
    if (CellValue(a, ca, item + k) != CellValue(b, cb, item + k)) return false;
  return true;
}

// The bottom border is the fourth of a cell's four border records, so three records are skipped.
constexpr int bottomBorder = tcBorders + 3 * BorderRecordSize;

// Copies the caret and the selection into the post actions. FormatRows calls it after its step has
// run, so they hold the state that the step left.
void keepSelection(TDoc& doc) {
  TPostActions& pa = doc.GetPostActions();
  pa.CaretPos = doc.Caret;
  pa.Selection->Assign(*doc.Selection);
}

// With a selection, the paragraphs of its row-wise fragments are aligned; without one, those of
// the caret's cell. Outside a table nothing happens. The fragments from the split belong to this
// function and must be released, also when they are empty.
void alignCells(TDoc& doc, std::int32_t alignment) {
  TParFormat format = UnsetParFormat;
  format.Alignment = alignment;
  if (HasSelection(doc)) {
    TCompoundFragment* cells = SplitFragmentsByRows(doc, *doc.Selection);
    if (!cells->IsEmpty()) ApplyParFormat(doc, cells, nullptr, format);
    ReleaseCompoundFragment(cells);
  } else if (IsParInTable(doc, doc.Caret.Par)) {
    TFragment cell;
    GetCellRange(doc, doc.Caret.Par, cell);
    ApplyParFormat(doc, nullptr, &cell, format);
  }
}

}  // namespace

const char* const ColumnLimitMessage = "This operation would exceed the maximum number of columns in a table row.";

// Returns false in every case, so that a caller can show the message and report its refusal in one
// return statement.
bool RefuseColumnLimit() {
  ShowMessageBox(ColumnLimitMessage, 2, mbOKOnly);
  return false;
}

namespace {
// 50 pixels at 100 percent, in twips: the side of the square the view
// brings into sight around an anchor.
constexpr std::int32_t RowAnchorOffset = 750;
}  // namespace

// Rows and NewRows are paired by index, and surplus entries of the longer list are ignored.
// NewRows is snapped in place, so the caller's request holds the snapped values afterwards.
// Alignment is applied first and on its own, even when no row value turns out to change.
void FormatRows(TDoc& Doc, TFormatRowsRequest& Request) {
  const std::size_t n = std::min(Request.Rows.size(), Request.NewRows.size());
  if (Request.CellAlignment != -1) alignCells(Doc, Request.CellAlignment);
  const std::vector<std::int32_t> edges =
      IsParInTable(Doc, Request.TablePar) ? GetTableColumnEdges(Doc, Request.TablePar, nullptr, true)
                                          : std::vector<std::int32_t>{};
  bool same = true;
  for (std::size_t r = 0; r < n; ++r) {
    TRowData& d = Request.NewRows[r];
    d[trLeft] = snap(d[trLeft], edges);
    for (std::int32_t i = 0; i < CellCount(d); ++i) CellValue(d, i, tcRight) = snap(CellValue(d, i, tcRight), edges);
    same = same && d == Request.Rows[r]->Values;
  }
  // This also catches an empty request, since same then stays true. The code below reads Rows[0]
  // and relies on at least one pair.
  if (same) return;
  TList rows, newRows;
  // The lists hold plain pointers. This vector owns the new rows and keeps them alive until the
  // function ends, which is after the step has run; nothing may hold on to those pointers for
  // longer.
  std::vector<std::unique_ptr<TTableRow>> data;
  for (std::size_t r = 0; r < n; ++r) {
    rows.Add(Request.Rows[r]);
    auto next = std::make_unique<TTableRow>();
    next->Values = Request.NewRows[r];
    newRows.Add(next.get());
    data.push_back(std::move(next));
  }
  auto* step = new TFormatRowsOperation(&Doc, rows, newRows, Request.TablePar);
  // Undo and redo bring the changed rows back into view (not the caret): the
  // anchor square lies below and right of the first row's corner.
  std::int32_t first = Request.Rows[0]->Range.StartPos.Par;
  // The rows may come in any order, so the topmost one has to be searched for.
  // DistributeRowsEvenly, for example, collects a selection's rows from the bottom up.
  for (std::size_t r = 1; r < n; ++r) first = std::min(first, Request.Rows[r]->Range.StartPos.Par);
  step->AnchorPos = TTextPos{first, 0, 0, 0};
  step->UndoAnchorX = step->RedoAnchorX = RowAnchorOffset;
  step->UndoAnchorY = step->RedoAnchorY = RowAnchorOffset;
  RunStep(Doc, step);
  keepSelection(Doc);
  // NormalizeTable comes back here through FormatRow for each row it corrects. The recursion ends
  // there because it has pushed mfStructureChange, and the nested NormalizeTable call returns at
  // once.
  if (Doc.Flag(mfTablePropertiesDialog)) NormalizeTable(Doc, Request.TablePar);
}

// Par may be any paragraph of the table; it only tells FormatRows which table's column edges to
// snap to.
void FormatRow(TDoc& Doc, TTableRow& Row, std::int32_t Par, const TRowData& NewData) {
  TFormatRowsRequest request;
  request.Rows.push_back(&Row);
  request.NewRows.push_back(NewData);
  request.TablePar = Par;
  FormatRows(Doc, request);
}

namespace {

bool isContinuation(const TRowData& d, std::int32_t cell) { return CellValue(d, cell, tcMerge) == cmMergedContinue; }

// The cell holds nothing but its cell-end mark.
bool emptyCell(const TDoc& doc, const TTableRow& row, std::int32_t cell) {
  TFragment range;
  GetCellRangeAfter(doc, row.Range.StartPos.Par, cell, range);
  // The cell-end mark counts as one character, so a single paragraph of length 1 is still empty. A
  // second paragraph makes the cell non-empty even without text.
  return range.StartPos.Par == range.EndPos.Par && doc.GetPar(range.EndPos.Par)->GetLength() <= 1;
}

// Rows all of whose cells continue vertical merges, deleted from the last.
bool deleteContinuationRows(TDoc& doc, const TList& rows) {
  bool deleted = false;
  // Going backwards keeps the paragraph numbers of the rows still to be visited valid, as a
  // deletion only shifts what follows it.
  for (std::int32_t r = rows.Count - 1; r >= 0; --r) {
    const TTableRow& row = *rows.Get<TTableRow>(r);
    const std::int32_t n = GetTableRowCellCount(row);
    // A row without cells does not count as fully merged and is kept.
    bool all = n > 0;
    for (std::int32_t i = 0; i < n && all; ++i) all = GetTableCellMerge(row, i) == cmMergedContinue;
    if (!all) continue;
    const TFragment range = row.Range;
    TFragment whole;
    // The whole range must reach the start of the paragraph after the row: a row in paragraphs 4
    // to 7 is deleted from (4, 0) to (8, 0). At the end of the document that position lies one
    // past the last paragraph.
    if (range.EndPos.Par + 1 < doc.GetParCount()) {
      MakeFragment(range.StartPos.Par, 0, range.EndPos.Par + 1, 0, whole);
    } else if (range.StartPos.Par > 0) {
      MakeFragment(range.StartPos.Par, 0, doc.GetParCount(), 0, whole);
    } else {
      continue;  // the row is the whole document
    }
    DeleteRange(doc, whole, 0);
    deleted = true;
  }
  return deleted;
}

}  // namespace

// Returns whether rows were deleted, not whether anything was changed. Rows are worked from top to
// bottom, each as a copy that is compared with its neighbours above and below. Cells of different
// rows are matched by their right edge instead of their index, because rows may have different
// numbers of cells. While another structure change is running, the call does nothing.
bool NormalizeTable(TDoc& Doc, std::int32_t Par) {
  if (Doc.Flag(mfStructureChange) || !IsParInTable(Doc, Par)) return false;
  // Both flags are taken off together by PopFlags(2) at the end, so no return may be added in
  // between without popping them.
  Doc.PushFlag(mfStructureChange);
  Doc.PushFlag(mfTableStructure);
  TFragment table;
  TList rows;
  GetTableRows(Doc, Par, rows, table);
  // The edges are gathered before rows are deleted, so the columns of a deleted row still take
  // part in the snapping.
  const std::vector<std::int32_t> edges = GetTableColumnEdges(Doc, Par, &rows, true);
  const bool deleted = deleteContinuationRows(Doc, rows);
  const std::int32_t first = table.StartPos.Par;
  // The deletion may have removed the entire table. If it is still there, its rows are fetched
  // again, because the old list still has entries for deleted rows.
  if (IsParInTable(Doc, first)) {
    GetTableRows(Doc, first, rows, table);
    // This is null only for an empty list, and then the loop that dereferences it does not run.
    const TTableRowValues* top = rows.Count > 0 ? &rows.Get<TTableRow>(0)->Values : nullptr;
    for (std::int32_t r = 0; r < rows.Count; ++r) {
      TTableRow& row = *rows.Get<TTableRow>(r);
      const TTableRow* above = r > 0 ? rows.Get<TTableRow>(r - 1) : nullptr;
      const TTableRow* below = r + 1 < rows.Count ? rows.Get<TTableRow>(r + 1) : nullptr;
      TRowData d = row.Values;
      d[trLeft] = snap(d[trLeft], edges);
      const std::int32_t n = CellCount(d);
      for (std::int32_t i = 0; i < n; ++i) CellValue(d, i, tcRight) = snap(CellValue(d, i, tcRight), edges);
      // Cell margins are kept uniform over the table: each row takes the four values of the first
      // row.
      for (int k = 0; k < 4; ++k) d[trCellMargin + k] = (*top)[trCellMargin + k];
      bool allMerged = n > 0;
      for (std::int32_t i = 0; i < n && allMerged; ++i) allMerged = CellValue(d, i, tcMerge) != cmNone;
      // Such a row has no unmerged cell whose content belongs to it alone, so it gets a height of
      // its own. The test uses the merge states as they were before the loop below corrects them.
      if (d[trHeight] == 0 && allMerged) d[trHeight] = 360;
      for (std::int32_t i = n - 1; i >= 0; --i) {
        const std::int32_t right = CellValue(d, i, tcRight);
        if (CellValue(d, i, tcMerge) == cmMergedFirst) {
          // The merge's bottom border is that of its lowest cell.
          for (std::int32_t b = r + 1; b < rows.Count; ++b) {
            const TRowData& lower = rows.Get<TTableRow>(b)->Values;
            const std::int32_t c = cellIndexAtEdge(lower, right);
            if (c < 0 || !isContinuation(lower, c)) break;
            copyValues(d, i, lower, c, bottomBorder, BorderRecordSize);
          }
        } else if (CellValue(d, i, tcMerge) == cmMergedContinue) {
          const bool empty = emptyCell(Doc, row, i);
          const std::int32_t c = above ? cellIndexAtEdge(above->Values, right) : -1;
          // A continuation stays one only if it is empty and the cell above with the same right
          // edge is itself part of a merge. Otherwise it becomes the start of a merge, and the
          // check below decides whether that merge has anything to continue it.
          if (above && empty && c >= 0 && TableCellValue(*above, c, tcMerge) != cmNone) {
            if (!sameValues(d, i, above->Values, c, tcBorders, 4 * BorderRecordSize))
              copyValues(d, i, above->Values, c, tcBorders, 4 * BorderRecordSize);
          } else {
            CellValue(d, i, tcMerge) = cmMergedFirst;
          }
        }
        // Cells promoted just above are checked here too. A continuation containing text in row 3
        // becomes a merge start, and stays one if row 4 has an empty continuation at the same
        // edge; if not, it ends as an ordinary cell.
        if (CellValue(d, i, tcMerge) == cmMergedFirst) {
          // Only a continuation that stays one (empty) keeps the merge: one
          // pass reaches the state a second pass would leave alone.
          const std::int32_t c = below ? cellIndexAtEdge(below->Values, right) : -1;
          if (c < 0 || !isContinuation(below->Values, c) || !emptyCell(Doc, *below, c))
            CellValue(d, i, tcMerge) = cmNone;
        }
      }
      // Header rows form an unbroken run from the top. A row below a non-header row loses the
      // mark, and a row below a header row gains it when a merge reaches into it, so that the
      // merge is not divided between header and body.
      if (above) {
        if (!above->Values[trHeaderRow]) {
          d[trHeaderRow] = 0;
        } else {
          for (std::int32_t i = 0; i < n; ++i)
            if (CellValue(d, i, tcMerge) == cmMergedContinue) d[trHeaderRow] = 1;
        }
      }
      // Writing only on a difference means that a table already in order records no steps.
      if (d != row.Values) FormatRow(Doc, row, first, d);
    }
  }
  Doc.PopFlags(2);
  return deleted;
}

// Gives cells First to Last equal widths and leaves the outer edges where they are. A Last outside
// the row means its last cell, so 0 and -1 take the whole row. With fewer than two cells there is
// no inner edge to move, and NewData is a plain copy.
void DistributeCellEdges(const TTableRow& Row, std::int32_t First, std::int32_t Last, TRowData& NewData) {
  NewData = Row.Values;
  const std::int32_t n = GetTableRowCellCount(Row);
  if (Last < 0 || Last >= n) Last = n - 1;
  if (First < 0 || First >= Last) return;
  const std::int32_t a = First == 0 ? GetTableRowLeft(Row) : GetTableCellRight(Row, First - 1);
  const std::int32_t b = GetTableCellRight(Row, Last);
  const std::int32_t steps = Last - First;
  // With a = 0, b = 900 and three cells, the inner edges become 300 and 600. Each edge is computed
  // from a and not from its neighbour, so rounding errors do not add up.
  for (std::int32_t c = First; c < Last; ++c) CellValue(NewData, c, tcRight) = a + MulDiv(b - a, c - First + 1, steps + 1);
}

namespace {

void cleared(TCompoundFragment& f) { f.Clear(); }

// An empty compound fragment still has a first item, which is filled in here; inserting behind it
// would leave an empty fragment in front.
void append(TCompoundFragment& to, const TFragment& f) {
  if (to.IsEmpty()) {
    *to.GetItem(0) = f;
  } else {
    to.Insert(to.GetCount(), f);
  }
}

// The number of cells a fragment covers.
std::int32_t cellsCovered(const TDoc& doc, const TFragment& f) {
  return GetCellNumber(doc, f.EndPos.Par) - GetCellNumber(doc, f.StartPos.Par) + 1;
}

}  // namespace

// Returns the cells whose widths may be evened out, one fragment per row, or an empty compound
// fragment when the selection does not qualify. The caller owns the result. Qualifying takes whole
// cells, rows that follow one another directly, at least one row with two or more cells and, where
// merges are involved, the same outline in all rows.
TCompoundFragment* GetDistributableCells(TDoc& Doc, const TFragment& TableRange) {
  (void)TableRange;
  TCompoundFragment* result = SplitFragmentsByRows(Doc, *Doc.Selection);
  if (result->IsEmpty()) return result;
  // Whole cells only.
  for (std::int32_t k = 0; k < result->GetCount(); ++k) {
    const TFragment& f = *result->GetItem(k);
    TFragment a, b;
    GetCellRange(Doc, f.StartPos.Par, a);
    GetCellRange(Doc, f.EndPos.Par, b);
    // One partly selected cell rejects the whole selection.
    if (!TextPosEqual(f.StartPos, a.StartPos) || !TextPosEqual(f.EndPos, b.EndPos)) {
      cleared(*result);
      return result;
    }
  }
  // Fragments separated only by merge continuations are one.
  for (std::int32_t k = result->GetCount() - 1; k >= 1; --k) {
    // Steps back over the continuations directly before fragment k. If fragment k starts at
    // paragraph 8, 6 and 7 are continuations and the previous fragment ends at 5, p stops at 6 and
    // the two become one. Working from the last fragment keeps the indexes still to come valid
    // after a deletion.
    std::int32_t p = result->GetItem(k)->StartPos.Par;
    while (p - 1 >= 0 && IsParInTable(Doc, p - 1) && IsInMergedCell(Doc, p - 1)) --p;
    TFragment& before = *result->GetItem(k - 1);
    if (p < result->GetItem(k)->StartPos.Par && before.EndPos.Par == p - 1) {
      before.EndPos = result->GetItem(k)->EndPos;
      result->Delete(k);
    }
  }
  JoinTouchingFragments(Doc, *result);
  // The continuations below selected merge starts come along.
  bool merges = false;
  // The count is fixed here because the loop appends to the same list; the appended continuations
  // must not be visited themselves.
  const std::int32_t count = result->GetCount();
  for (std::int32_t k = 0; k < count; ++k) {
    // This is a copy, since append changes the list while the fragment is still in use.
    const TFragment f = *result->GetItem(k);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par;) {
      TFragment cell;
      GetCellRange(Doc, par, cell);
      const std::vector<std::int32_t> below = GetMergeContinuationCells(Doc, cell.StartPos.Par);
      TFragment row;
      GetRowRange(Doc, cell.StartPos.Par, row);
      // The list has one cell index for each row further down, so the row moves on by one with
      // each index.
      for (std::int32_t index : below) {
        merges = true;
        GetRowRange(Doc, row.EndPos.Par + 1, row);
        TFragment c;
        GetCellRangeAfter(Doc, row.StartPos.Par, index, c);
        append(*result, c);
      }
      par = cell.EndPos.Par + 1;
    }
  }
  if (merges) {
    // The continuations were appended behind all selected cells, out of document order, while the
    // checks below compare neighbouring fragments and expect the rows in sequence.
    result->Normalize();
    JoinTouchingFragments(Doc, *result);
  }
  bool wide = false;
  for (std::int32_t k = 0; k < result->GetCount(); ++k) wide |= cellsCovered(Doc, *result->GetItem(k)) >= 2;
  if (!wide) {
    cleared(*result);
    return result;
  }
  for (std::int32_t k = 1; k < result->GetCount(); ++k) {
    TFragment above, row;
    GetRowRange(Doc, result->GetItem(k - 1)->StartPos.Par, above);
    GetRowRange(Doc, result->GetItem(k)->StartPos.Par, row);
    // Two fragments within one row fail this test as well as a gap between rows.
    if (row.StartPos.Par != above.EndPos.Par + 1) {
      cleared(*result);
      return result;
    }
  }
  // A continuation in the first row belongs to a merge that begins above the selection, whose
  // start would keep its old edges.
  const TFragment first = *result->GetItem(0);
  for (std::int32_t par = first.StartPos.Par; par <= first.EndPos.Par; ++par)
    if (IsInMergedCell(Doc, par)) {
      cleared(*result);
      return result;
    }
  // Every row must have the first row's cell count and outer edges. Only then does the same
  // division give the same inner edges in each row, and NormalizeTable recognises a merge by equal
  // right edges.
  if (merges) {
    std::int32_t l0 = 0, r0 = 0, l = 0, r = 0, unused = 0;
    GetCellEdges(Doc, first.StartPos.Par, l0, unused);
    GetCellEdges(Doc, first.EndPos.Par, unused, r0);
    const std::int32_t n0 = cellsCovered(Doc, first);
    for (std::int32_t k = 1; k < result->GetCount(); ++k) {
      const TFragment& f = *result->GetItem(k);
      GetCellEdges(Doc, f.StartPos.Par, l, unused);
      GetCellEdges(Doc, f.EndPos.Par, unused, r);
      if (cellsCovered(Doc, f) != n0 || l != l0 || r != r0) {
        cleared(*result);
        return result;
      }
    }
  }
  return result;
}

// Works on the selected cells, or on every row of the current table when nothing is selected. The
// result is that of NormalizeTable: true if rows were deleted, not if widths changed.
bool DistributeColumnsEvenly(TDoc& Doc) {
  TFragment table;
  TList rows;
  GetCurrentTableRows(Doc, rows, table);
  if (rows.Count == 0) return false;
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  if (HasSelection(Doc)) {
    TOwnedFragments cells = OwnFragments(GetDistributableCells(Doc, table));
    for (std::int32_t k = 0; k < cells->GetCount(); ++k) {
      const TFragment& f = *cells->GetItem(k);
      // A rejected selection comes back as an empty fragment and is skipped here.
      if (IsFragmentEmpty(f)) continue;
      TTableRow* row = GetTableRow(Doc, f.EndPos.Par);
      if (!row) continue;
      TRowData d;
      DistributeCellEdges(*row, GetCellNumber(Doc, f.StartPos.Par), GetCellNumber(Doc, f.EndPos.Par), d);
      request.Rows.push_back(row);
      request.NewRows.push_back(d);
    }
  } else {
    for (std::int32_t r = 0; r < rows.Count; ++r) {
      TTableRow* row = rows.Get<TTableRow>(r);
      TRowData d;
      DistributeCellEdges(*row, 0, -1, d);
      request.Rows.push_back(row);
      request.NewRows.push_back(d);
    }
  }
  FormatRows(Doc, request);
  return NormalizeTable(Doc, request.TablePar);
}

namespace {

// The search does not go inside a table box, whether it matches or not, so nested tables are not
// found. A table continued over several pages has several boxes, recognised by the same first
// paragraph.
void collectTableBoxes(TBox& box, std::int32_t firstPar, std::vector<TCellBox*>& out) {
  if ((box.Flags & bfTable) && box.Kind == bxTable) {
    auto& table = static_cast<TCellBox&>(box);
    if (table.TableFirstPar == firstPar) out.push_back(&table);
    return;
  }
  for (std::int32_t i = 0; i < box.ChildCount(); ++i) collectTableBoxes(*box.Child(i), firstPar, out);
}

// Collected cells and table boxes are not entered, which keeps the cells of nested tables out.
void collectCellBoxes(TBox& box, std::vector<TCellBox*>& out) {
  for (std::int32_t i = 0; i < box.ChildCount(); ++i) {
    TBox& child = *box.Child(i);
    if (child.Kind == bxCell && (child.Flags & bfCell) && !(child.Flags & bfRowEnd)) {
      out.push_back(static_cast<TCellBox*>(&child));
    } else if (child.Kind != bxTable) {
      collectCellBoxes(child, out);
    }
  }
}

}  // namespace

// The result has the order of Rows. Total and Content are sums over the pieces of the table in
// which the row was measured, and Count is the number of those pieces, so callers divide by it. A
// row that was not measured keeps a Count of 0.
std::vector<TRowHeights> MeasureRowHeights(TDoc& Doc, std::int32_t TablePar, const std::vector<TTableRow*>& Rows) {
  std::vector<TRowHeights> heights(Rows.size());
  if (!IsParInTable(Doc, TablePar)) return heights;
  TFragment table;
  GetTableRange(Doc, TablePar, table);
  // The boxes exist only after layout, so pages are made up to the paragraph after the table, or
  // to the last one of the document.
  PaginateThroughPar(Doc, std::min(table.EndPos.Par + 1, Doc.GetParCount() - 1));
  const std::int32_t firstPage = PageOfParagraph(Doc, table.StartPos.Par);
  if (firstPage == NoPage || !Doc.Pages) return heights;
  // The pieces of the table, page by page.
  std::vector<TCellBox*> pieces;
  for (std::int32_t p = firstPage; p < Doc.Pages->Count; ++p) {
    std::vector<TCellBox*> found;
    collectTableBoxes(*Doc.Pages->Get<TBox>(p), table.StartPos.Par, found);
    // The pieces lie on successive pages, so the first page without one ends the search.
    if (found.empty()) break;
    pieces.insert(pieces.end(), found.begin(), found.end());
  }
  const bool onePage = pieces.size() == 1;
  for (TCellBox* piece : pieces) {
    std::vector<TCellBox*> cells;
    collectCellBoxes(*piece, cells);
    std::vector<std::int32_t> largest(Rows.size(), -1), content(Rows.size(), 0);
    bool counted = false;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const TCellBox& cell = *cells[i];
      if (!cell.Row || cell.CellDef < 0) continue;
      const std::int32_t merge = GetTableCellMerge(*cell.Row, cell.CellDef);
      if (merge == cmMergedContinue) continue;
      // A merge start is as tall as all the rows it spans and would distort its own row's height.
      // Only the very first cell of a table in one piece is counted all the same.
      if (merge == cmMergedFirst && !(onePage && i == 0 && !counted)) continue;
      const auto at = std::find(Rows.begin(), Rows.end(), cell.Row);
      if (at == Rows.end()) continue;
      const auto r = static_cast<std::size_t>(at - Rows.begin());
      std::int32_t inner = 0;
      for (std::int32_t c = 0; c < cell.ChildCount(); ++c) inner += cell.Child(c)->Height();
      largest[r] = std::max(largest[r], cell.Height());
      content[r] = std::max(content[r], inner);
      counted = true;
    }
    // A value of -1 means that this piece had no usable cell of the row. A row measured at 300 on
    // one page and 200 on the next ends with a Total of 500 and a Count of 2.
    for (std::size_t r = 0; r < Rows.size(); ++r)
      if (largest[r] >= 0) {
        heights[r].Total += largest[r];
        heights[r].Content += content[r];
        ++heights[r].Count;
      }
  }
  return heights;
}

// Unlike MeasureRowHeights, this adds up a cell's pieces over all pages and includes merged cells.
// A cell is identified by its row pointer together with its index in that row; one without a box
// stays at 0.
std::vector<std::int32_t> MeasureCellHeights(TDoc& Doc, std::int32_t TablePar,
                                             const std::vector<std::pair<const TTableRow*, std::int32_t>>& Cells) {
  std::vector<std::int32_t> heights(Cells.size(), 0);
  if (Cells.empty() || !IsParInTable(Doc, TablePar)) return heights;
  TFragment table;
  GetTableRange(Doc, TablePar, table);
  PaginateThroughPar(Doc, std::min(table.EndPos.Par + 1, Doc.GetParCount() - 1));
  const std::int32_t firstPage = PageOfParagraph(Doc, table.StartPos.Par);
  if (firstPage == NoPage || !Doc.Pages) return heights;
  for (std::int32_t p = firstPage; p < Doc.Pages->Count; ++p) {
    std::vector<TCellBox*> pieces;
    collectTableBoxes(*Doc.Pages->Get<TBox>(p), table.StartPos.Par, pieces);
    if (pieces.empty()) break;
    for (TCellBox* piece : pieces) {
      std::vector<TCellBox*> cells;
      collectCellBoxes(*piece, cells);
      for (const TCellBox* cell : cells)
        for (std::size_t k = 0; k < Cells.size(); ++k)
          if (cell->Row == Cells[k].first && cell->CellDef == Cells[k].second) heights[k] += cell->Height();
    }
  }
  return heights;
}

// Gives the selected rows, or all rows of the current table, their average height, but never less
// than the tallest content needs.
void DistributeRowsEvenly(TDoc& Doc) {
  std::vector<TTableRow*> rows;
  TFragment table;
  if (HasSelection(Doc)) {
    TOwnedFragments split = OwnFragments(SplitFragmentsByRows(Doc, *Doc.Selection));
    const TCompoundFragment& use = split->IsEmpty() ? *Doc.Selection : *split;
    for (std::int32_t k = use.GetCount() - 1; k >= 0; --k) {
      const TFragment& f = *use.GetItem(k);
      for (std::int32_t par = f.EndPos.Par; par >= f.StartPos.Par; --par) {
        if (!IsParInTable(Doc, par)) continue;
        TTableRow* row = GetTableRow(Doc, par);
        // A row has many paragraphs and is entered only at the first one met.
        if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
      }
    }
    if (IsParInTable(Doc, use.GetItem(0)->StartPos.Par)) GetTableRange(Doc, use.GetItem(0)->StartPos.Par, table);
  } else {
    TList list;
    GetCurrentTableRows(Doc, list, table);
    for (std::int32_t r = 0; r < list.Count; ++r) rows.push_back(list.Get<TTableRow>(r));
  }
  if (rows.empty()) return;
  const std::vector<TRowHeights> heights = MeasureRowHeights(Doc, table.StartPos.Par, rows);
  double sum = 0;
  std::int32_t floor = 0;
  for (const TRowHeights& h : heights)
    if (h.Count > 0) {
      sum += static_cast<double>(h.Total) / h.Count;
      floor = std::max(floor, static_cast<std::int32_t>(std::nearbyint(static_cast<double>(h.Content) / h.Count)));
    }
  // Heights of 300, 400 and 500 average 400; if the tallest content measures 450, all three rows
  // get 450.
  const auto height = std::max(static_cast<std::int32_t>(std::nearbyint(sum / static_cast<double>(rows.size()))), floor);
  if (height <= 0) return;
  TFormatRowsRequest request;
  request.TablePar = table.StartPos.Par;
  for (TTableRow* row : rows) {
    TRowData d = row->Values;
    // The sign says something apart from the size, so it is kept: at a new height of 450, a row
    // with -300 becomes -450. A height of 0 becomes positive.
    d[trHeight] = d[trHeight] < 0 ? -height : height;
    request.Rows.push_back(row);
    request.NewRows.push_back(d);
  }
  FormatRows(Doc, request);
}

// Fits the row at Par and all rows below it to the columns of the row above. These rows must share
// exactly the same edges; a single deviation leaves everything unchanged.
void AlignRowsToRowAbove(TDoc& Doc, std::int32_t Par) {
  if (!IsParInTable(Doc, Par) || !IsParInTable(Doc, Par - 1)) return;
  TFragment table, row;
  GetRowRange(Doc, Par, row);
  TList all;
  GetTableRows(Doc, Par, all, table);
  std::vector<TTableRow*> rows;
  for (std::int32_t r = 0; r < all.Count; ++r)
    if (all.Get<TTableRow>(r)->Range.StartPos.Par >= row.StartPos.Par) rows.push_back(all.Get<TTableRow>(r));
  if (rows.empty()) return;
  const TTableRow& head = *rows[0];
  const std::int32_t n = GetTableRowCellCount(head);
  if (n == 0) return;
  for (const TTableRow* r : rows) {
    if (GetTableRowCellCount(*r) != n || GetTableRowLeft(*r) != GetTableRowLeft(head)) return;
    for (std::int32_t i = 0; i < n; ++i)
      if (GetTableCellRight(*r, i) != GetTableCellRight(head, i)) return;
  }
  const TTableRow* above = GetTableRow(Doc, Par - 1);
  if (!above || GetTableRowCellCount(*above) == 0) return;
  const std::int32_t m = GetTableRowCellCount(*above);
  const std::int32_t widthAbove = GetTableCellRight(*above, m - 1) - GetTableRowLeft(*above);
  const std::int32_t widthFirst = GetTableCellRight(head, n - 1) - GetTableRowLeft(head);
  // With equal cell counts any width is accepted. Otherwise the widths must differ by less than a
  // tenth: for 9000 above, a difference of 899 passes and 900 does not.
  if (m != n && std::abs(widthAbove - widthFirst) >= MulDiv(widthAbove, 10, 100)) return;
  if (widthFirst == 0) return;
  TFormatRowsRequest request;
  request.TablePar = Par;
  for (TTableRow* r : rows) {
    TRowData d = r->Values;
    d[trLeft] = GetTableRowLeft(*above);
    if (m == n) {
      for (std::int32_t i = 0; i < n; ++i) CellValue(d, i, tcRight) = GetTableCellRight(*above, i);
    } else {
      // Distances from the right edge are scaled to the width above. With edges 4400 and 8800
      // below a row from 0 to 9000, the first becomes 9000 - 4400 * 9000 / 8800 = 4500. The old
      // edges are read from the row itself, not from the copy being changed.
      const std::int32_t oldLast = GetTableCellRight(*r, n - 1);
      const std::int32_t newLast = GetTableCellRight(*above, m - 1);
      CellValue(d, n - 1, tcRight) = newLast;
      for (std::int32_t i = 0; i < n - 1; ++i)
        CellValue(d, i, tcRight) = newLast - MulDiv(oldLast - GetTableCellRight(*r, i), widthAbove, widthFirst);
    }
    request.Rows.push_back(r);
    request.NewRows.push_back(d);
  }
  FormatRows(Doc, request);
}

// Acts only when the caret stands at the very start of a row that has a table row above it.
// Returns true only if a step was really recorded.
bool FitRowsAtCaretToRowAbove(TDoc& Doc) {
  // AutoCorrect's "text tables" switch.
  constexpr std::uint16_t autocorrectTables = 0x0800;
  if (!(Options.Autocorrect.Flags & autocorrectTables) || HasSelection(Doc)) return false;
  const std::int32_t par = Doc.Caret.Par;
  if (Doc.Caret.Offset != 0 || par <= 0 || !IsParInTable(Doc, par) || !IsParInTable(Doc, par - 1)) return false;
  TFragment row;
  GetRowRange(Doc, par, row);
  if (row.StartPos.Par != par || !GetOperationWorker(okAutoCorrectTable)) return false;
  const std::int32_t before = Doc.HistoryIndex;
  std::int32_t at = par;
  Doc.PerformOperation(okAutoCorrectTable, {&at});
  // The worker may find nothing to align and record nothing; an unchanged history index shows
  // that.
  if (Doc.HistoryIndex <= before) return false;
  // Chaining needs an operation before this one, and a negative index means there was none.
  if (before >= 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
  return true;
}

namespace {

// The argument is cast without a type check, so the caller must pass a TFormatRowsRequest. Its
// NewRows come back snapped.
void formatRowsWorker(TDoc& doc, TOperationArgs& args) {
  auto* request = static_cast<TFormatRowsRequest*>(args.Arg(0));
  if (!request) throw EQuilloraError("No row definitions to record.");
  FormatRows(doc, *request);
}

void distributeColumnsWorker(TDoc& doc, TOperationArgs&) { DistributeColumnsEvenly(doc); }
void distributeRowsWorker(TDoc& doc, TOperationArgs&) { DistributeRowsEvenly(doc); }

void alignRowsWorker(TDoc& doc, TOperationArgs& args) { AlignRowsToRowAbove(doc, args.Int(0)); }

}  // namespace

// This must run before the operations are used. Until then FitRowsAtCaretToRowAbove finds no
// worker for okAutoCorrectTable and returns false.
void RegisterTableRowWorkers() {
  SetOperationWorker(okTableProperties, formatRowsWorker);
  SetOperationWorker(okDistributeColumns, distributeColumnsWorker);
  SetOperationWorker(okDistributeRows, distributeRowsWorker);
  SetOperationWorker(okAutoCorrectTable, alignRowsWorker);
}
