// Adding rows at a table edge or beside the selected rows, and deleting
// cells, rows or the whole table (see TableRowsColumns.h).
#include "operations/TableRowsColumns.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/history/InsDel.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Deletion.h"
#include "operations/Editing.h"
#include "operations/TableColumns.h"
#include "operations/TableEditing.h"
#include "operations/TableMerging.h"
#include "operations/TableRows.h"

namespace {

using tableedit::AppendCharFormat;
using tableedit::CellValue;
using tableedit::OwnFragments;
using tableedit::PlaceCaretAfterChange;
using tableedit::TOwnedFragments;

// The range that removes whole paragraphs First..Last.
TFragment wholePars(const TDoc& doc, std::int32_t first, std::int32_t last) {
  // The end is the start of the paragraph after Last, so the last paragraph's own mark is inside
  // the range. For paragraphs 4 to 6 that is (4,0) to (7,0). In a document of 7 paragraphs the end
  // paragraph equals the paragraph count, which is the case deleteTableRange tests for.
  TFragment f;
  if (last + 1 < doc.GetParCount()) {
    MakeFragment(first, 0, last + 1, 0, f);
  } else {
    MakeFragment(first, 0, doc.GetParCount(), 0, f);
  }
  return f;
}

// False only when the range runs from paragraph 0 to the document's last paragraph, so removing it
// would leave no paragraph. DeleteCells then skips the deletion.
bool canRemoveWhole(const TDoc& doc, std::int32_t first, std::int32_t last) {
  return last + 1 < doc.GetParCount() || first > 0;
}

// Removes a range of the table through the deletion worker, so the texts of
// the notes referenced in it go along and fields cut by it keep their marks;
// a range of whole cells is removed, not emptied.
void deleteTableRange(TDoc& doc, const TFragment& range) {
  if (IsFragmentEmpty(range)) return;
  if (range.EndPos.Par >= doc.GetParCount()) {
    // The document's last paragraphs, a table without a paragraph after it:
    // the deletion worker keeps the document's last mark. Nothing follows
    // the main text then, so there are no notes to take along.
    DeleteRange(doc, range, 0);
    return;
  }
  doc.PushFlagOff(mfDeletingText);
  try {
    DeleteText(doc, nullptr, range.StartPos, range.EndPos, 0);
  } catch (...) {
    // The pushed flag state is undone on the throwing path too, so the flag stack has the same
    // depth however the function is left.
    doc.PopFlag();
    throw;
  }
  doc.PopFlag();
}

}  // namespace

// Builds the content of one empty row shaped like Source: a cell end for each source cell, then a
// row end that refers to Row. Source.Range must be up to date, because the walk goes by its
// paragraph numbers; AddTableRow refreshes it through GetTableRows first. With cells at 10 to 12
// and 13 and the row end at 14, it writes two cell ends and one row end.
void AppendNewRowContent(TDoc& Doc, const TTableRow& Source, TTableRow* Row, TMemory& Content) {
  const std::int32_t last = Source.Range.EndPos.Par;
  for (std::int32_t par = Source.Range.StartPos.Par; par < last;) {
    TFragment cell;
    GetCellRange(Doc, par, cell);
    TCharFormat format;
    GetCharFormatAt(Doc, cell.StartPos, format);
    AppendCharFormat(Content, format);
    AppendContentRecord(Content, ccCellEnd, 0);
    // Only the cell's first paragraph lends its format, so a source cell of several paragraphs
    // still gives a single one.
    AppendPieceEnd(Content, &Doc.GetPar(cell.StartPos.Par)->ParFormat());
    par = cell.EndPos.Par + 1;
  }
  TCharFormat format;
  GetCharFormatAt(Doc, TTextPos{last, 0, 0, 0}, format);
  AppendCharFormat(Content, format);
  AppendContentRecord(Content, ccRowEnd, Doc.Refs.Add(Row));
  AppendPieceEnd(Content, &Doc.GetPar(last)->ParFormat());
}

// Inserts one row before Pick.NextRow, or after the table's last row when NextRow is null. Every
// refusal comes before the new row is allocated and before the document is touched.
bool AddTableRow(TDoc& Doc, const TTableInsertPick& Pick) {
  if (!Pick.SourceRow || !IsParInTable(Doc, Pick.TablePar)) return false;
  TFragment table;
  TList rows;
  GetTableRows(Doc, Pick.TablePar, rows, table);  // brings the rows' ranges up to date
  // The pick's row pointers are looked up in the fresh row list before they are dereferenced, so a
  // pick that names a row no longer in this table is refused.
  if (!rows.ContainsItem(Pick.SourceRow) || (Pick.NextRow && !rows.ContainsItem(Pick.NextRow))) return false;
  TTextPos at{table.EndPos.Par + 1, 0, 0, 0};
  if (Pick.NextRow) {
    at = Pick.NextRow->Range.StartPos;
  } else if (at.Par >= Doc.GetParCount() || Doc.GetStoryOfPar(at.Par) != Doc.GetStoryOfPar(table.EndPos.Par)) {
    return false;  // a table without a paragraph after it (a damaged file)
  }
  auto* row = new TTableRow;
  row->Values = Pick.SourceRow->Values;
  // A row added under the last row starts with its merge values cleared. With a NextRow, the
  // values copied from the source row stay as they are.
  if (!Pick.NextRow)
    for (std::int32_t i = 0; i < GetTableRowCellCount(*row); ++i) TableCellValue(*row, i, tcMerge) = cmNone;
  TMemory content;
  AppendNewRowContent(Doc, *Pick.SourceRow, row, content);
  InsertContentAt(Doc, content, at, 0);
  PlaceCaretAfterChange(Doc, TTextPos{at.Par, 0, 0, 0});
  return true;
}

// Adds as many rows as are selected, or one at the caret, treating each run of neighbouring rows
// as a block. The result is that of the closing NormalizeTable, so it does not tell whether rows
// were added.
bool InsertRows(TDoc& Doc, bool Above) {
  const std::int32_t current = GetCurrentPar(Doc);
  if (!IsParInTable(Doc, current)) return false;
  TFragment table;
  TList rows;
  GetTableRows(Doc, current, rows, table);
  // The selected rows, by their place in the table.
  std::vector<std::int32_t> selected;
  // Several selected cells of one row give the same index, which is kept once; a row that is not
  // in the list gives a negative index and is dropped.
  auto noteRow = [&](std::int32_t par) {
    const TTableRow* row = GetTableRow(Doc, par);
    const std::int32_t index = rows.IndexOfItem(const_cast<TTableRow*>(row));
    if (index >= 0 && std::find(selected.begin(), selected.end(), index) == selected.end()) selected.push_back(index);
  };
  if (HasSelection(Doc)) {
    TCompoundFragment* cells = AllocCompoundFragment();
    // The split works on a copy, so the user's selection itself is not cut up.
    cells->Assign(*Doc.Selection);
    SplitFragmentsByCells(Doc, *cells);
    for (std::int32_t k = 0; k < cells->GetCount(); ++k) noteRow(cells->GetItem(k)->EndPos.Par);
    ReleaseCompoundFragment(cells);
  } else {
    noteRow(Doc.Caret.Par);
  }
  if (selected.empty()) return false;
  // The run search below compares neighbouring entries, so the indexes must be ascending.
  std::sort(selected.begin(), selected.end());
  // While this flag is set NormalizeTable does nothing, so it must be popped before the closing
  // call at the end.
  Doc.PushFlag(mfStructureChange);
  // Runs of consecutive rows, from the last.
  for (std::size_t end = selected.size(); end > 0;) {
    // With rows 1, 2 and 5 selected, the first pass takes row 5 alone (k = 1) and the second takes
    // rows 1 and 2 (k = 2).
    std::size_t start = end - 1;
    while (start > 0 && selected[start - 1] + 1 == selected[start]) --start;
    const auto k = static_cast<std::int32_t>(end - start);
    TTableInsertPick pick;
    pick.TablePar = table.StartPos.Par;
    TTableRow* first = rows.Get<TTableRow>(selected[start]);
    TTableRow* last = rows.Get<TTableRow>(selected[end - 1]);
    pick.SourceRow = Above ? first : last;
    // NextRow is null only when inserting below a run that ends with the table's last row;
    // AddTableRow then appends at the table's end.
    pick.NextRow = Above ? first : (selected[end - 1] + 1 < rows.Count ? rows.Get<TTableRow>(selected[end - 1] + 1) : nullptr);
    // The same pick serves all k insertions, because AddTableRow refreshes the row ranges each
    // time and so finds NextRow at its shifted position.
    for (std::int32_t i = 0; i < k; ++i) AddTableRow(Doc, pick);
    end = start;
  }
  Doc.PopFlag();
  return NormalizeTable(Doc, table.StartPos.Par);
}

namespace {

// The whole cell fragments of a cell deletion, with every run that makes up
// a whole row widened to the row with its row end.
TOwnedFragments cellsToDelete(TDoc& doc, bool withContinuations) {
  TOwnedFragments cells = OwnFragments(AllocCompoundFragment());
  if (HasSelection(doc)) {
    cells.reset(SplitFragmentsByRows(doc, *doc.Selection));
  } else {
    TFragment cell;
    GetCellRange(doc, doc.Caret.Par, cell);
    *cells->GetItem(0) = cell;
  }
  if (cells->IsEmpty()) return cells;
  SplitFragmentsByCells(doc, *cells);
  // A row end is no cell to delete (the caret may stand in one).
  for (std::int32_t k = cells->GetCount() - 1; k >= 0 && cells->GetCount() > 1; --k)
    if (IsRowEndPar(doc, cells->GetItem(k)->StartPos.Par)) cells->Delete(k);
  // The loop above always leaves one fragment, so a row end can still be the sole one. The result
  // is then empty and the caller deletes nothing.
  if (IsRowEndPar(doc, cells->GetItem(0)->StartPos.Par)) {
    cells->Clear();
    return cells;
  }
  if (withContinuations) {
    // The count is taken before continuation cells are appended, so the appended ones are not
    // searched for continuations again.
    const std::int32_t n = cells->GetCount();
    for (std::int32_t k = 0; k < n; ++k) {
      const TFragment f = *cells->GetItem(k);
      TFragment row;
      GetRowRange(doc, f.StartPos.Par, row);
      for (std::int32_t index : GetMergeContinuationCells(doc, f.StartPos.Par)) {
        // Each index belongs to the row after the previous one, so the row range moves down one
        // row per index.
        GetRowRange(doc, row.EndPos.Par + 1, row);
        TFragment c;
        GetCellRangeAfter(doc, row.StartPos.Par, index, c);
        if (cells->IndexOfContaining(c) < 0) cells->Insert(cells->GetCount(), c);
      }
    }
    // Continuation cells were appended at the end, out of document order. The whole-row pass below
    // needs the cells of a row next to each other and in order.
    cells->Normalize();
    SplitFragmentsByCells(doc, *cells);
  }
  // Whole rows.
  for (std::int32_t k = cells->GetCount() - 1; k >= 0; --k) {
    const TFragment f = *cells->GetItem(k);
    TFragment row;
    GetRowRange(doc, f.StartPos.Par, row);
    std::int32_t first = k;
    while (first > 0 && cells->GetItem(first - 1)->StartPos.Par >= row.StartPos.Par) --first;
    // Do the cells first..k cover every cell of the row?
    std::int32_t par = row.StartPos.Par;
    // Each cell must start where the one before it ended. For a row of paragraphs 20 to 23 with
    // cells at 20, 21 and 22, par reaches the row end 23 and the row is whole; without the cell at
    // 21, the comparison fails at 22.
    bool whole = true;
    for (std::int32_t j = first; j <= k && whole; ++j) {
      whole = cells->GetItem(j)->StartPos.Par == par;
      par = cells->GetItem(j)->EndPos.Par + 1;
    }
    whole = whole && par == row.EndPos.Par;
    if (whole) {
      for (std::int32_t j = k; j > first; --j) cells->Delete(j);
      *cells->GetItem(first) = row;
    }
    // The row's remaining fragments begin at first, so the loop's decrement goes on with the row
    // before.
    k = first;
  }
  return cells;
}

bool isWholeRow(const TDoc& doc, const TFragment& f) {
  TFragment row;
  GetRowRange(doc, f.StartPos.Par, row);
  return FragmentsEqual(f, row) && row.StartPos.Par < row.EndPos.Par;
}

// Removes the cell from the row definition and then its paragraphs, moving the cells to its right
// leftwards by its width. With left edge 0 and right edges 100, 250 and 400, deleting the middle
// cell (width 150) leaves 100 and 250.
void deleteShiftLeft(TDoc& doc, const TFragment& cell) {
  TTableRow* row = GetTableRow(doc, cell.StartPos.Par);
  if (!row) return;
  const std::int32_t index = GetCellNumber(doc, cell.StartPos.Par);
  const std::int32_t n = GetTableRowCellCount(*row);
  if (index >= n) return;
  TRowData d = row->Values;
  const std::int32_t left = index == 0 ? GetTableRowLeft(*row) : GetTableCellRight(*row, index - 1);
  const std::int32_t width = GetTableCellRight(*row, index) - left;
  for (std::int32_t i = index; i + 1 < n; ++i)
    for (int v = 0; v < trCellSize; ++v) CellValue(d, i, v) = CellValue(d, i + 1, v);
  for (std::int32_t i = index; i + 1 < n; ++i) {
    std::int32_t& right = CellValue(d, i, tcRight);
    // An unset boundary is a marker and not a position, so it must not be shifted.
    if (right != BoundaryUnset) right -= width;
  }
  // The last slot was copied one place down or belongs to the deleted cell; it is zeroed so that
  // no old values stay behind the reduced count.
  for (int v = 0; v < trCellSize; ++v) CellValue(d, n - 1, v) = 0;
  d[trCellCount] = n - 1;
  // FormatRow finds the table through this paragraph, so it runs while the cell's paragraphs still
  // exist.
  FormatRow(doc, *row, cell.StartPos.Par, d);
  deleteTableRange(doc, wholePars(doc, cell.StartPos.Par, cell.EndPos.Par));
}

// The cells below Cell in its column: same left boundary, nearly the same
// right edge, no merge continuations.
std::vector<TFragment> cellsBelow(const TDoc& doc, const TFragment& cell) {
  std::vector<TFragment> below;
  std::int32_t left = 0, right = 0;
  GetCellEdges(doc, cell.StartPos.Par, left, right);
  TFragment row;
  GetRowRange(doc, cell.StartPos.Par, row);
  while (IsParInTable(doc, row.EndPos.Par + 1) && doc.GetStoryOfPar(row.EndPos.Par + 1) == doc.GetStoryOfPar(cell.StartPos.Par)) {
    GetRowRange(doc, row.EndPos.Par + 1, row);
    for (std::int32_t par = row.StartPos.Par; par < row.EndPos.Par;) {
      TFragment c;
      GetCellRange(doc, par, c);
      std::int32_t l = 0, r = 0;
      GetCellEdges(doc, par, l, r);
      // A row without a matching cell is skipped and the search goes on below it; a row gives at
      // most one cell.
      if (l == left && IsNearlyEqual(r, right) && !IsInMergedCell(doc, par)) {
        below.push_back(c);
        break;
      }
      par = c.EndPos.Par + 1;
    }
  }
  return below;
}

// Empties the cell (its cell-end paragraph stays).
void clearCellContents(TDoc& doc, const TFragment& cell) {
  TFragment content;
  // The range stops one character before the end of the cell's last paragraph, which keeps the
  // cell-end mark.
  MakeFragment(cell.StartPos.Par, 0, cell.EndPos.Par, doc.GetPar(cell.EndPos.Par)->GetLength() - 1, content);
  deleteTableRange(doc, content);
}

// Moves the contents of the column up by one matching cell and leaves the last one empty; the row
// definitions do not change. The cells below are collected first, while their paragraph numbers
// still fit the cell's edges.
void deleteShiftUp(TDoc& doc, const TFragment& cell) {
  const std::vector<TFragment> below = cellsBelow(doc, cell);
  clearCellContents(doc, cell);
  // Each cell's content moves into the (now empty) cell above it, from the top.
  TFragment target;
  GetCellRange(doc, cell.StartPos.Par, target);
  // If a cell at 10 to 12 shrinks to paragraph 10, shift is -2, and a lower cell at 16 to 17 is
  // now at 14 to 15. Moving its content up takes one paragraph break along, so its emptied cell is
  // at 15 and becomes the next target. Moves keep the total number of paragraphs, so shift holds
  // for the later cells.
  std::int32_t shift = target.EndPos.Par - cell.EndPos.Par;  // paragraphs gone so far
  for (const TFragment& original : below) {
    TFragment c = original;
    c.StartPos.Par += shift;
    c.EndPos.Par += shift;
    TFragment content;
    MakeFragment(c.StartPos.Par, 0, c.EndPos.Par, doc.GetPar(c.EndPos.Par)->GetLength() - 1, content);
    const std::int32_t moved = c.EndPos.Par - c.StartPos.Par;
    if (!IsFragmentEmpty(content)) CopyRangeTo(doc, content, target.StartPos, crMove);
    // The content now lies in the target cell, which grew by the moved paragraph breaks.
    GetCellRange(doc, c.StartPos.Par + moved, target);
    target.StartPos = TTextPos{target.StartPos.Par, 0, 0, 0};
  }
}

}  // namespace

void DeleteCells(TDoc& Doc, std::uint8_t Mode) {
  const std::int32_t current = GetCurrentPar(Doc);
  if (!IsParInTable(Doc, current)) return;
  TFragment table;
  GetTableRange(Doc, current, table);
  Doc.PushFlag(mfStructureChange);
  // Both flags are popped together before NormalizeTable, which would otherwise do nothing.
  Doc.PushFlag(mfTableStructure);
  TTextPos caret = table.StartPos;
  if (Mode == dcTable) {
    if (canRemoveWhole(Doc, table.StartPos.Par, table.EndPos.Par))
      deleteTableRange(Doc, wholePars(Doc, table.StartPos.Par, table.EndPos.Par));
  } else if (Mode == dcRows) {
    std::vector<std::pair<std::int32_t, std::int32_t>> rowRanges;
    auto noteRow = [&](std::int32_t par) {
      TFragment row;
      GetRowRange(Doc, par, row);
      const std::pair<std::int32_t, std::int32_t> r{row.StartPos.Par, row.EndPos.Par};
      if (std::find(rowRanges.begin(), rowRanges.end(), r) == rowRanges.end()) rowRanges.push_back(r);
    };
    if (HasSelection(Doc)) {
      TOwnedFragments split = OwnFragments(SplitFragmentsByRows(Doc, *Doc.Selection));
      const TCompoundFragment& use = split->IsEmpty() ? *Doc.Selection : *split;
      for (std::int32_t k = 0; k < use.GetCount(); ++k) {
        const TFragment& f = *use.GetItem(k);
        // The walk visits each paragraph of the fragment, so a fragment spanning several rows
        // notes them all; it stops at the first paragraph outside a table.
        for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && IsParInTable(Doc, par); ++par) noteRow(par);
      }
    } else {
      noteRow(Doc.Caret.Par);
    }
    // Sorted ranges give the caret the topmost row and let the deletion run from the bottom, so
    // the paragraph numbers of the rows still to go stay valid.
    std::sort(rowRanges.begin(), rowRanges.end());
    if (!rowRanges.empty()) caret = TTextPos{rowRanges[0].first, 0, 0, 0};
    for (std::size_t i = rowRanges.size(); i > 0; --i)
      if (canRemoveWhole(Doc, rowRanges[i - 1].first, rowRanges[i - 1].second))
        deleteTableRange(Doc, wholePars(Doc, rowRanges[i - 1].first, rowRanges[i - 1].second));
  } else {
    TOwnedFragments cells = cellsToDelete(Doc, Mode == dcShiftLeft);
    if (!cells->IsEmpty()) caret = cells->GetItem(0)->StartPos;
    // Working backwards keeps the stored positions of the earlier cells valid while later
    // paragraphs disappear.
    for (std::int32_t k = cells->GetCount() - 1; k >= 0; --k) {
      const TFragment f = *cells->GetItem(k);
      if (IsFragmentEmpty(f)) continue;
      if (isWholeRow(Doc, f)) {
        if (canRemoveWhole(Doc, f.StartPos.Par, f.EndPos.Par))
          deleteTableRange(Doc, wholePars(Doc, f.StartPos.Par, f.EndPos.Par));
      } else if (Mode == dcShiftLeft) {
        deleteShiftLeft(Doc, f);
      } else {
        deleteShiftUp(Doc, f);
      }
    }
  }
  Doc.PopFlags(2);
  caret.Offset = 0;
  caret.Par = std::min(caret.Par, Doc.GetParCount() - 1);
  // After all rows are gone, the old start paragraph may lie outside a table, and there is nothing
  // to normalise.
  if (Mode != dcTable && IsParInTable(Doc, table.StartPos.Par)) NormalizeTable(Doc, table.StartPos.Par);
  // Normalising can delete further rows, so the caret is limited to the document's last paragraph
  // a second time.
  caret.Par = std::min(caret.Par, Doc.GetParCount() - 1);
  PlaceCaretAfterChange(Doc, caret);
}

namespace {

// Kind 1 adds a row and other kinds add a column; without a pick nothing happens.
void addAtEdgeWorker(TDoc& doc, TOperationArgs& args) {
  const auto* pick = static_cast<const TTableInsertPick*>(args.Arg(0));
  if (!pick) return;
  if (pick->Kind == 1) {
    AddTableRow(doc, *pick);
  } else {
    AddTableColumn(doc, *pick);
  }
}
void rowsAboveWorker(TDoc& doc, TOperationArgs&) { InsertRows(doc, true); }
void rowsBelowWorker(TDoc& doc, TOperationArgs&) { InsertRows(doc, false); }
void deleteCellsWorker(TDoc& doc, TOperationArgs& args) { DeleteCells(doc, args.Byte(0)); }

}  // namespace

// Also installs the merging and column workers, so this one call covers those operations as well.
void RegisterTableRowsColumnsWorkers() {
  SetOperationWorker(okPendingTableEdit, addAtEdgeWorker);
  SetOperationWorker(okRowsAbove, rowsAboveWorker);
  SetOperationWorker(okRowsBelow, rowsBelowWorker);
  SetOperationWorker(okDeleteCells, deleteCellsWorker);
  RegisterTableMergingWorkers();
  RegisterTableColumnWorkers();
}
