#include "operations/CellNavigation.h"

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/Editing.h"
#include "operations/TableRowsColumns.h"

namespace {

// Par itself, or where the last jump started when Par's cell is the merge
// start that jump led to.
std::int32_t resumeFrom(const TDoc& doc, std::int32_t par) {
  const TTableRow* row = GetTableRow(doc, par);
  if (!row || IsRowEndPar(doc, par)) return par;
  const std::int32_t i = GetCellNumber(doc, par);
  if (i >= GetTableRowCellCount(*row) || GetTableCellMerge(*row, i) != cmMergedFirst) return par;
  TFragment cell;
  GetCellRange(doc, par, cell);
  if (cell.StartPos.Par != doc.MergeJumpTarget || !IsParInTable(doc, doc.MergeJumpSource)) return par;
  return doc.MergeJumpSource;
}

// A continuation cell is left for the first cell of its merge, remembering the jump.
std::int32_t jumpOutOfMerge(TDoc& doc, std::int32_t target) {
  if (!IsInMergedCell(doc, target)) return target;
  doc.MergeJumpSource = target;
  doc.MergeJumpTarget = GetMergeOriginPar(doc, target);
  return doc.MergeJumpTarget;
}

// Selects the cell's content, or puts the caret into an empty cell.
void showCell(TDoc& doc, std::int32_t par) {
  TFragment cell;
  GetCellRange(doc, par, cell);
  doc.PushFlag(mfSelectionSwitch17);
  const std::int32_t endOffset = doc.GetPar(cell.EndPos.Par)->GetLength() - 1;
  if (cell.StartPos.Par == cell.EndPos.Par && endOffset <= 0) {
    SetSelection(doc, cell.StartPos.Par, 0, cell.StartPos.Par, 0, 0);
    MoveCaretTo(doc, cell.StartPos.Par, 0, 0, 0);
  } else {
    SetSelection(doc, cell.StartPos.Par, 0, cell.EndPos.Par, endOffset, 0);
    CaretToSelectionStart(doc);
  }
  doc.PopFlag();
  doc.SetFlag(mfScrollRequest, true);
}

// The first paragraph of the next cell of a walk forwards, or -1 to add a row.
std::int32_t nextTarget(TDoc& doc, std::int32_t par) {
  const TTableRow* row = GetTableRow(doc, par);
  TFragment rowRange, table;
  GetRowRange(doc, par, rowRange);
  GetTableRange(doc, par, table);
  const std::int32_t count = row ? GetTableRowCellCount(*row) : 0;
  const std::int32_t i = GetCellNumber(doc, par);
  if (i < count - 1) {
    TFragment next;
    GetCellRangeAfter(doc, par, 1, next);
    return next.StartPos.Par;
  }
  if (rowRange.EndPos.Par >= table.EndPos.Par) return -1;
  return rowRange.EndPos.Par + 1;
}

void appendRow(TDoc& doc, std::int32_t par) {
  TTableRow* row = GetTableRow(doc, par);
  if (!row) return;
  TTableInsertPick pick;
  pick.TablePar = par;
  pick.SourceRow = row;
  AddTableRow(doc, pick);
  doc.SetFlag(mfScrollRequest, true);
}

void nextCellWorker(TDoc& doc, TOperationArgs& args) { SelectNextCell(doc, args.Int(0)); }

}  // namespace

void SelectNextCell(TDoc& Doc, std::int32_t Par) {
  if (!IsParInTable(Doc, Par)) return;
  Par = resumeFrom(Doc, Par);
  TFragment table;
  GetTableRange(Doc, Par, table);
  // Bounded by the table's paragraphs: a walk through damaged merges ends.
  for (std::int32_t guard = table.EndPos.Par - table.StartPos.Par + 1; guard >= 0; --guard) {
    const std::int32_t next = nextTarget(Doc, Par);
    if (next < 0) {
      appendRow(Doc, Par);
      return;
    }
    const std::int32_t q = jumpOutOfMerge(Doc, next);
    if (!IsInMergedCell(Doc, q)) {
      showCell(Doc, q);
      return;
    }
    Par = q;
  }
}

void SelectPreviousCell(TDoc& Doc, std::int32_t Par) {
  if (!IsParInTable(Doc, Par)) return;
  Par = resumeFrom(Doc, Par);
  TFragment table;
  GetTableRange(Doc, Par, table);
  for (std::int32_t guard = table.EndPos.Par - table.StartPos.Par + 1; guard >= 0; --guard) {
    TFragment row, cell;
    GetRowRange(Doc, Par, row);
    GetCellRange(Doc, Par, cell);
    const std::int32_t i = GetCellNumber(Doc, Par);
    if (i == 0 && row.StartPos.Par <= table.StartPos.Par) return;
    std::int32_t target;
    if (i == 0) {
      // The last cell of the row above (its paragraphs end before its row end).
      GetCellRange(Doc, row.StartPos.Par - 2, cell);
      target = cell.StartPos.Par;
    } else {
      GetCellRange(Doc, cell.StartPos.Par - 1, cell);
      target = cell.StartPos.Par;
    }
    if (IsInMergedCell(Doc, target)) {
      Doc.MergeJumpSource = target;
      target = Doc.MergeJumpTarget = GetMergeOriginPar(Doc, target);
    }
    if (!IsInMergedCell(Doc, target)) {
      showCell(Doc, target);
      return;
    }
    Par = target;
  }
}

void RegisterCellNavigationWorkers() { SetOperationWorker(okTableTab, nextCellWorker); }
