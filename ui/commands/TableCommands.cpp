// The table commands of the object range (see TableCommands.h).
#include "ui/commands/TableCommands.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "operations/TableMerging.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/ObjectCommands.h"

namespace {

// Codes for SetDisabledReason, mostly given through fail(). Only the number is passed on, so it
// has to match the manager's own numbering.
constexpr std::uint8_t reasonPrintPreview = 26;
constexpr std::uint8_t reasonTablesInSelection = 13;
constexpr std::uint8_t reasonNotSeveralCells = 49;
constexpr std::uint8_t reasonNonadjacentRows = 51, reasonOneRowSelected = 52, reasonSingleRow = 53;
constexpr std::uint8_t reasonCannotDistribute = 54, reasonMergedCellCounts = 55, reasonMergedCellEdges = 56,
                       reasonSingleCells = 57;
constexpr std::uint8_t reasonNoTable = 86, reasonHeaderRows = 93;
// Bits of Options.Internal.Flags that carry the last answer of the insert and delete dialogs over
// to the next run. They are set and cleared by masking, so the other bits survive.
constexpr std::int32_t flagInsertShiftDown = 0x4000, flagDeleteShiftLeft = 0x2000;
constexpr std::int32_t viewGridlines = 0x04;
// Rows and columns of the table that EditDefaultTableDocument creates in a document without one.
constexpr std::int32_t defaultTableSize = 10;
// The largest difference at which two cell edges still count as the same: 1000 and 1003 match,
// 1000 and 1004 do not.
constexpr std::int32_t edgeTolerance = 3;
// The operation that turns the selected paragraphs into a table.
constexpr std::uint8_t okTextToTable = 79;

const char* const multipleSelectionMessage =
    "Currently, a number of non-contiguous fragments are selected in this document. This operation cannot be "
    "applied to such a multiple selection.\r\rPlease, select a single fragment and try again.";
const char* const complexFieldsMessage =
    "This operation cannot be applied to a selection containing complex bookmarks and fields.";
const char* const defaultTableMessage =
    "Use the \"Table | Table Properties...\" menu command to specify the desired default properties (borders, "
    "margins, align, shading, etc) for new tables.\r\rChoose the \"File | Save\" menu command to save changes to "
    "the default table properties.";

TCommandRunners& runners() { return CommandRunners(); }
TObjectCommandHooks& hooks() { return ObjectCommandHooks(); }
TInternalOptions& internal() { return Options.Internal; }

// The result is false in every case, so a test can store its reason and refuse in one expression.
bool fail(TCommandManager& m, std::uint8_t reason) {
  m.SetDisabledReason(reason);
  return false;
}

// Tests that run after this one, as in inTableAnd and splittable, may assume a table at the
// current place.
bool inTable(TCommandManager& m, const TDoc& doc) { return IsCellwiseSelection(doc) ? true : fail(m, reasonNoTable); }

std::int32_t caretPar(const TDoc& doc) { return GetCurrentPar(doc); }

// The fragments of the selection, or none without one.
std::vector<TFragment> selectedFragments(const TDoc& doc) {
  // The fragments are copied, so the list stays usable when the selection changes afterwards.
  std::vector<TFragment> list;
  if (!HasSelection(doc)) return list;
  for (std::int32_t i = 0; i < doc.Selection->GetCount(); ++i) list.push_back(*doc.Selection->GetItem(i));
  return list;
}

// Neither the caret nor a selected paragraph is in a table.
bool noTablesAround(const TDoc& doc) {
  // Spares a document without tables the walk over each selected paragraph.
  if (!DocHasTables(doc)) return true;
  if (IsParInTable(doc, doc.Caret.Par)) return false;
  for (const TFragment& f : selectedFragments(doc))
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par; ++par)
      if (IsParInTable(doc, par)) return false;
  return true;
}

// 16111's rule: in a table, and either a selection that is more than row
// ends or a caret that is not on a row end.
bool splittable(TCommandManager& m, const TDoc& doc) {
  if (!inTable(m, doc)) return false;
  // With a selection the caret is ignored; its paragraph decides only when nothing is selected.
  const bool rowEndsOnly = HasSelection(doc) ? SelectionIsRowEndsOnly(doc) : IsRowEndPar(doc, doc.Caret.Par);
  return rowEndsOnly ? fail(m, ReasonRowEndsOnly) : true;
}

// The caret is moved after the selection is set, because its target is the start of that new
// selection.
void selectRange(TDoc& doc, const TFragment& r) {
  SetSelection(doc, r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset, 0);
  CaretToSelectionStart(doc);
}

void applyMouseTool(TDoc& doc) {
  if (hooks().ApplyMouseToolToSelection) hooks().ApplyMouseToolToSelection(doc);
}

// ---- Inserting

// Converting: 2 paragraph ends, 9 tabs, 44 commas or another printable
// character; a control character or an empty field separates at paragraph ends.
std::int32_t textToTableSeparator(std::int32_t s) { return s == 9 || s >= 32 ? s : 2; }

// Serves two operations: with a selection its paragraphs become a table, without one an empty
// table is inserted. Both refusals come before the dialog, so nobody fills in settings that cannot
// be used.
void insertTable(TDoc& doc) {
  if (!IsSingleFragmentAfterJoin(doc)) {
    ShowInformation(multipleSelectionMessage);
    return;
  }
  // The test above has passed, so item 0 stands for the whole selection.
  if (HasSelection(doc) && FragmentCutsComplexField(doc, *doc.Selection->GetItem(0))) {
    ShowInformation(complexFieldsMessage);
    return;
  }
  TInsertTableChoice choice;
  choice.Converting = HasSelection(doc);
  // Sizes are clamped on the way into the dialog and again on the way out, since neither the
  // stored options nor the answer is taken to be in range: 0 columns become 1, and 100 become 63.
  choice.Columns = std::clamp(internal().InsTableCols, 1, 63);
  choice.Rows = std::clamp(internal().InsTableRows, 1, 16384);
  // Off when the document being edited is the default table file itself.
  choice.DefaultPropertiesEnabled = doc.FileName != GetDefaultTableFileName();
  std::error_code error;
  // This overload reports a failure through error and returns false instead of throwing, so a file
  // that cannot be checked merely leaves the restore choice disabled.
  choice.RestoreEnabled = std::filesystem::exists(GetDefaultTableFileName(), error);
  // "Edit" closes the dialog as Cancel does and asks for the template.
  const bool ok = runners().InsertTableDialog(doc, choice);
  // Has to come before the test of ok, which would otherwise end the function and lose the
  // request.
  if (choice.EditDefault) {
    EditDefaultTableDocument();
    return;
  }
  if (!ok) return;
  std::int32_t columns = std::clamp(choice.Columns, 1, 63);
  std::int32_t rows = std::clamp(choice.Rows, 1, 16384);
  if (choice.Converting) {
    // For example 44 stays 44, while 0 or 5 becomes 2.
    std::int32_t separator = textToTableSeparator(choice.Separator);
    doc.PerformOperation(okTextToTable, {&columns, &rows, &separator});
    return;
  }
  // Stored on this path only, so converting text does not change the size offered for the next
  // empty table.
  internal().InsTableCols = columns;
  internal().InsTableRows = rows;
  std::uint8_t join = 0;
  // Arguments go by address and by position: rows come before columns here, the reverse of
  // okTextToTable above. Swapping them would compile just as well.
  doc.PerformOperation(okInsertTable, {&rows, &columns, &join, nullptr});
}

void insertCells(TDoc& doc) {
  // The variable is both the preset and the answer of the dialog; the option is rewritten only
  // after OK, so Cancel keeps the old preset.
  bool down = (internal().Flags & flagInsertShiftDown) != 0;
  if (!runners().InsertCellsDialog(down)) return;
  internal().Flags = down ? (internal().Flags | flagInsertShiftDown) : (internal().Flags & ~flagInsertShiftDown);
  std::uint8_t mode = down ? 1 : 0;
  doc.PerformOperation(okInsertCells, {&mode});
}

// ---- Selecting

void selectCell(TDoc& doc) {
  TFragment r;
  GetCellRange(doc, caretPar(doc), r);
  selectRange(doc, r);
  applyMouseTool(doc);
}

void selectColumn(TDoc& doc) {
  const std::int32_t par = caretPar(doc);
  TFragment table;
  GetTableRange(doc, par, table);
  std::int32_t left = 0, right = 0;
  // The column is described by the edges of the current cell and not by a cell number, because
  // rows may be divided differently and then the numbers do not line up.
  GetCellEdges(doc, par, left, right);
  TCompoundFragment* cells = GetTableColumnCells(doc, table, NoRowLimit, left, right, NoRowLimit);
  if (!cells->IsEmpty()) {
    TFragment column;
    // One fragment spans from the start of the first cell to the end of the last, so the list has
    // to be in document order. The check above guarantees that both items exist.
    column.StartPos = cells->GetItem(0)->StartPos;
    column.EndPos = cells->GetItem(cells->GetCount() - 1)->EndPos;
    selectRange(doc, column);
  }
  // Released only now, after column has taken its positions from the list. This also runs when the
  // list is empty and the selection stays as it was.
  ReleaseCompoundFragment(cells);
  applyMouseTool(doc);
}

void selectRow(TDoc& doc) {
  TFragment r;
  GetRowRange(doc, caretPar(doc), r);
  selectRange(doc, r);
  applyMouseTool(doc);
}

void selectTable(TDoc& doc) {
  TFragment r;
  GetTableRange(doc, caretPar(doc), r);
  selectRange(doc, r);
  // Comes after selectRange, so that the table and not the earlier selection is remembered.
  // Selecting a cell, column or row does not do this.
  RememberSelection(doc);
  applyMouseTool(doc);
}

// ---- Changing structure

void splitCells(TDoc& doc) {
  // The dialog works on these copies, so Cancel leaves the stored sizes untouched.
  std::int32_t columns = std::clamp(internal().SplitCellsCols, 1, 63);
  std::int32_t rows = std::clamp(internal().SplitCellsRows, 1, 63);
  if (!runners().SplitCellsDialog(doc, columns, rows)) return;
  columns = std::clamp(columns, 1, 63);
  rows = std::clamp(rows, 1, 63);
  // The operation below is given no arguments; the sizes reach it through these options, so they
  // must be stored before it starts.
  internal().SplitCellsCols = columns;
  internal().SplitCellsRows = rows;
  if (columns == 1 && rows == 1) {
    // Splitting a cell into one cell changes nothing; the dialog next offers two columns.
    internal().SplitCellsCols = 2;
    return;
  }
  doc.PerformOperation(okSplitCells, {});
}

// Tells the test of 16150 that whole rows or a whole table are selected, in which case no dialog
// is needed.
bool rowsOrTableSelected(const TDoc& doc) {
  if (!HasSelection(doc) || !IsCellwiseSelection(doc)) return false;
  const std::uint8_t kind = GetTableSelectionKind(doc);
  return kind == tskRows || kind == tskTable;
}

void deleteCells(TDoc& doc) {
  // A selection's own kind serves as the mode, so anything but plain cells goes to the operation
  // without a question. No selection counts as cells.
  std::uint8_t mode = HasSelection(doc) ? GetTableSelectionKind(doc) : std::uint8_t{tskCells};
  if (mode == tskCells) {
    bool left = (internal().Flags & flagDeleteShiftLeft) != 0;
    if (!runners().DeleteCellsDialog(left)) return;
    internal().Flags = left ? (internal().Flags | flagDeleteShiftLeft) : (internal().Flags & ~flagDeleteShiftLeft);
    // The kind gives way to a shift direction. The operation receives either one through the same
    // byte, so the dc and tsk constants have to be kept in step.
    mode = left ? dcShiftLeft : dcShiftUp;
  }
  doc.PerformOperation(okDeleteCells, {&mode});
}

// Table-to-text: a control character or an empty "Other" field stores tabs.
std::int32_t tableToTextSeparator(std::int32_t s) { return s == 2 || s >= 32 ? s : 9; }

void tableToText(TDoc& doc) {
  std::int32_t separator = internal().TableToText_CellSep;
  if (!runners().TableToTextDialog(separator)) return;
  // The mapping comes before the clamp: 0 becomes 9, 44 stays 44, and 300 passes the mapping and
  // is cut to 255. The operation gets no argument, so the value has to be stored first.
  internal().TableToText_CellSep = std::clamp(tableToTextSeparator(separator), 0, 255);
  doc.PerformOperation(okTableToText, {});
}

// 16155: whole rows, one under the other, more than one; or a caret in a table of several rows.
bool canDistributeRows(TCommandManager& m, TDoc& doc) {
  if (!HasSelection(doc)) {
    TFragment table;
    GetTableRange(doc, caretPar(doc), table);
    // Row numbers count from 0, so a last row numbered above 0 means at least two rows.
    return GetRowNumber(doc, table.EndPos.Par) > 0 ? true : fail(m, reasonSingleRow);
  }
  // Cuts the selection at the row borders, so that each piece can be measured against its own row.
  TCompoundFragment* pieces = SplitFragmentsByRows(doc, *doc.Selection);
  std::int32_t previousRow = -1, previousTable = -1, rows = 0;
  bool adjacent = true;
  for (std::int32_t i = 0; i < pieces->GetCount() && !pieces->IsEmpty(); ++i) {
    const TFragment& f = *pieces->GetItem(i);
    if (!IsParInTable(doc, f.StartPos.Par)) {
      // Leaves the loop by break and not by return, so that the pieces are still released below.
      adjacent = false;
      break;
    }
    TFragment row, table;
    GetRowRange(doc, f.StartPos.Par, row);
    GetTableRange(doc, f.StartPos.Par, table);
    // The piece runs from the row's start to the end of its last cell (row ends are never part of it).
    const std::int32_t lastCell = row.EndPos.Par - 1;
    // With a row in paragraphs 10 to 13, where 13 is the row end, the piece must begin at the
    // start of 10 and reach at least the end of 12. The comparison of lastCell with the row's
    // start comes before GetPar, so a row without cell paragraphs does not get that far.
    const bool whole = TextPosEqual(f.StartPos, row.StartPos) && lastCell >= row.StartPos.Par &&
                       CompareTextPos(f.EndPos, TTextPos{lastCell, doc.GetPar(lastCell)->GetLength(), 0, 0}) >= 0;
    const std::int32_t number = GetRowNumber(doc, f.StartPos.Par);
    // The first piece has nothing to be compared with. Each later one must lie in the same table
    // and in the very next row: 2, 3, 4 passes, while 2, 4 and 3, 2 fail.
    if (!whole || (previousRow >= 0 && (table.StartPos.Par != previousTable || number != previousRow + 1))) {
      adjacent = false;
      break;
    }
    previousRow = number;
    previousTable = table.StartPos.Par;
    ++rows;
  }
  ReleaseCompoundFragment(pieces);
  // Partial rows, gaps, text outside tables and an empty list share one reason; a single whole row
  // gets its own.
  if (!adjacent || rows == 0) return fail(m, reasonNonadjacentRows);
  return rows > 1 ? true : fail(m, reasonOneRowSelected);
}

// 16156: the table is laid out, and its columns can be spread evenly.
bool canDistributeColumns(TCommandManager& m, TDoc& doc) {
  TFragment table;
  GetTableRange(doc, caretPar(doc), table);
  // The layout state is read from the paragraph behind the table: once that one is paginated, the
  // table before it counts as laid out. A table with nothing behind it is refused.
  const std::int32_t after = table.EndPos.Par + 1;
  if (after >= doc.GetParCount() || !doc.GetPar(after)->IsPaginated()) return fail(m, ReasonTableNotLaidOut);
  if (HasSelection(doc)) {
    // With a selection, having distributable cells is the whole test; the checks of merged cells
    // further down apply to a table without a selection.
    TCompoundFragment* cells = GetDistributableCells(doc, table);
    const bool empty = cells->IsEmpty();
    ReleaseCompoundFragment(cells);
    return empty ? fail(m, reasonCannotDistribute) : true;
  }
  TFragment range;
  // This list comes from a cache, so it is only read here and not released, unlike the compound
  // fragments above.
  TList& rows = GetCachedTableRows(doc, table.StartPos.Par, range);
  bool severalCells = false;
  // A single row with two or more cells is enough to go on.
  for (std::int32_t i = 0; i < rows.Count; ++i) severalCells |= GetTableRowCellCount(*rows.Get<TTableRow>(i)) > 1;
  if (!severalCells) return fail(m, reasonSingleCells);
  for (std::int32_t i = 0; i < rows.Count; ++i) {
    const TTableRow& start = *rows.Get<TTableRow>(i);
    const std::int32_t n = GetTableRowCellCount(start);
    for (std::int32_t c = 0; c < n; ++c) {
      // Follows each vertically merged cell from its first row downwards. The rows it joins must
      // agree in shape, as the checks below require.
      if (GetTableCellMerge(start, c) != cmMergedFirst) continue;
      const std::int32_t edge = GetTableCellRight(start, c);
      for (std::int32_t j = i + 1; j < rows.Count; ++j) {
        const TTableRow& row = *rows.Get<TTableRow>(j);
        const std::int32_t count = GetTableRowCellCount(row);
        // Looks for the continuing cell by its right edge and not by its index. For an edge of
        // 1000, a row with the edges 1002 and 2000 gives k = 0.
        std::int32_t k = 0;
        while (k < count && std::abs(GetTableCellRight(row, k) - edge) > edgeTolerance) ++k;
        // Having no cell at that edge, or one that does not continue the merge, is no refusal: it
        // just marks the end of this merged cell.
        if (k == count || GetTableCellMerge(row, k) != cmMergedContinue) break;
        // The count has to be compared before the edges, because the loop below reads n edges from
        // both rows.
        if (count != n) return fail(m, reasonMergedCellCounts);
        // The left edge must match exactly; only the right edges get the tolerance.
        if (GetTableRowLeft(row) != GetTableRowLeft(start)) return fail(m, reasonMergedCellEdges);
        for (std::int32_t e = 0; e < n; ++e)
          if (std::abs(GetTableCellRight(row, e) - GetTableCellRight(start, e)) > edgeTolerance)
            return fail(m, reasonMergedCellEdges);
      }
    }
  }
  return true;
}

// ---- Formatting

// Kind 64 on the touched rows with their changed copies.
void formatRows(TDoc& doc, const TTouchedRows& touched, const std::function<void(TFormatRowsRequest&)>& change,
                std::int32_t cellAlignment) {
  // NewRows[i] is the changed copy of Rows[i], so the two lists must keep the same order and
  // length. The change function is meant to edit the copies; the live rows are left to the
  // operation.
  TFormatRowsRequest request;
  request.Rows = touched.Rows;
  for (const TTableRow* row : touched.Rows) request.NewRows.push_back(row->Values);
  request.CellAlignment = cellAlignment;
  request.TablePar = touched.FirstPar;
  change(request);
  doc.PerformOperation(okTableProperties, {&request});
}

void tableProperties(TDoc& doc) {
  // Takes each row of the touched tables, whereas alignCells and repeatHeaderRows take the touched
  // rows only.
  const TTouchedRows table = GetTableRowsOfSelection(doc);
  if (table.Rows.empty()) return;
  TFormatRowsRequest request;
  request.Rows = table.Rows;
  for (const TTableRow* row : table.Rows) request.NewRows.push_back(row->Values);
  request.TablePar = table.FirstPar;
  if (!runners().TablePropertiesDialog(doc, request)) return;
  // Set after the dialog, so a value left there by it does not count. -1 lies outside the 0 to 2
  // that alignCells passes, so no horizontal alignment is asked for.
  request.CellAlignment = -1;
  // The change ends with the table made consistent again.
  doc.PushFlag(mfTablePropertiesDialog);
  // The flag has to be popped on failure too, or it would stay on the document after the exception
  // is passed on.
  try {
    doc.PerformOperation(okTableProperties, {&request});
  } catch (...) {
    doc.PopFlag();
    throw;
  }
  doc.PopFlag();
}

void alignCells(TDoc& doc, TCommandId id) {
  const TTouchedRows touched = GetTouchedRows(doc);
  if (touched.Rows.empty()) return;
  // The nine ids form a grid of three by three: 16125 gives 5 / 3 = 1 for vertical and 5 % 3 = 2
  // for horizontal.
  const std::int32_t vertical = (id - 16120) / 3, horizontal = (id - 16120) % 3;
  // The two directions travel separately: vertical alignment is written into the row copies cell
  // by cell, horizontal alignment goes along as the request's CellAlignment.
  const std::vector<std::int32_t> cells = GetSelectedCellStarts(doc);
  formatRows(
      doc, touched,
      [&](TFormatRowsRequest& r) {
        for (std::int32_t par : cells) {
          const TTableRow* row = GetTableRow(doc, par);
          // The row pointer is the key: its position in Rows is also the position of its copy in
          // NewRows.
          const auto it = std::find(r.Rows.begin(), r.Rows.end(), row);
          if (it == r.Rows.end() || IsRowEndPar(doc, par)) continue;
          const std::int32_t cell = GetCellNumber(doc, par);
          // Keeps the index computed below within the room for MaxRowCells cells.
          if (cell < 0 || cell >= MaxRowCells) continue;
          TRowData& data = r.NewRows[static_cast<std::size_t>(it - r.Rows.begin())];
          // Row values form one flat array, a header followed by a block for each cell. For cell 2
          // the value sits at trHeaderSize + 2 * trCellSize + tcVertAlign.
          data[static_cast<std::size_t>(trHeaderSize + cell * trCellSize + tcVertAlign)] = vertical;
        }
      },
      horizontal);
}

// Header rows: the touched rows' numbers and whether they form one run from
// the table's top (or right after a header row).
struct THeaderRun {
  bool AnyHeader = false, AllHeaders = true, RunFromTop = false;
};

THeaderRun headerRun(const TDoc& doc, const TTouchedRows& touched) {
  THeaderRun h;
  if (touched.Rows.empty()) {
    // AllHeaders starts as true for the sake of the loop below, so without rows it must be
    // cleared, or the command would count as checked.
    h.AllHeaders = false;
    return h;
  }
  std::vector<std::int32_t> numbers;
  std::int32_t table = -1;
  bool oneTable = true;
  for (std::size_t i = 0; i < touched.Rows.size(); ++i) {
    const bool header = touched.Rows[i]->Values[trHeaderRow] != 0;
    h.AnyHeader |= header;
    h.AllHeaders &= header;
    TFragment t;
    GetTableRange(doc, touched.RowPars[i], t);
    // Compares each row's table with the one before it; a single change clears oneTable for good.
    if (table >= 0 && t.StartPos.Par != table) oneTable = false;
    table = t.StartPos.Par;
    numbers.push_back(GetRowNumber(doc, touched.RowPars[i]));
  }
  // Touched rows come in the order of the selection's fragments, which need not be top to bottom.
  std::sort(numbers.begin(), numbers.end());
  bool run = oneTable;
  for (std::size_t i = 1; i < numbers.size() && run; ++i) run = numbers[i] == numbers[i - 1] + 1;
  // A run from row 0 qualifies by itself. One that begins lower, say at row 2, needs row 1 to be a
  // header. The variable table holds the last row's table, which is everyone's table here because
  // run includes oneTable.
  if (run && numbers[0] > 0) {
    TFragment range;
    const TList& rows = GetCachedTableRows(doc, table, range);
    const std::int32_t above = numbers[0] - 1;
    run = above < rows.Count && rows.Get<TTableRow>(above)->Values[trHeaderRow] != 0;
  }
  h.RunFromTop = run;
  return h;
}

void repeatHeaderRows(TDoc& doc) {
  const TTouchedRows touched = GetTouchedRows(doc);
  if (touched.Rows.empty()) return;
  const THeaderRun h = headerRun(doc, touched);
  // With rows 0 and 1 touched and only row 0 a header, both become headers; a second run clears
  // both. Touched rows that form no run from the top can only be cleared.
  const std::int32_t on = h.RunFromTop && !h.AllHeaders ? 1 : 0;
  formatRows(
      doc, touched,
      [on](TFormatRowsRequest& r) {
        for (TRowData& data : r.NewRows) data[trHeaderRow] = on;
      },
      -1);
}

// ---- The frame (shared with the object commands)

using TDocTest = std::function<bool(TCommandManager&, TDoc&, TCommandId)>;
using TDocRun = std::function<void(TCommandManager&, TDoc&, TCommandId)>;

// Gives each command the same frame. The target document is looked up at every call and not kept,
// so a handler follows a change of document; without one Execute does nothing and IsEnabled
// refuses.
void plug(TCommandManager& m, TCommandId first, TCommandId last, TDocRun run, TDocTest enabled,
          std::function<std::uint8_t(TCommandManager&, TCommandId)> check = nullptr) {
  TCommandHandler h;
  h.Execute = [run = std::move(run)](TCommandManager& mm, TCommandId id) {
    TDoc* doc = mm.GetTargetDoc();
    if (!doc) return;
    if (hooks().AccumulateEditingTime) hooks().AccumulateEditingTime(*doc);
    // Has to precede the command, so that a running multi-overtype is closed before the document
    // is changed.
    doc->EndMultiOvertype();
    run(mm, *doc, id);
    InvalidateCommandUI();
  };
  h.IsEnabled = [enabled = std::move(enabled)](TCommandManager& mm, TCommandId id) {
    TDoc* doc = mm.GetTargetDoc();
    if (!doc) return fail(mm, ReasonNoDocument);
    return enabled(mm, *doc, id);
  };
  h.CheckState = std::move(check);
  m.Plug(first, last, h);
}

// The table test comes first, so the further test may rely on it. Passing null makes the table
// test the only one.
TDocTest inTableAnd(std::function<bool(TCommandManager&, TDoc&, TCommandId)> more) {
  return [more = std::move(more)](TCommandManager& m, TDoc& doc, TCommandId id) {
    return inTable(m, doc) && (!more || more(m, doc, id));
  };
}

TDocTest inTableWithKind(std::uint8_t kind) {
  return inTableAnd([kind](TCommandManager& m, TDoc&, TCommandId) { return OperationReady(m, kind); });
}

// One function serves several toolbar buttons; the id tells the hook which menu to open.
void dropDown(TCommandManager&, TDoc&, TCommandId id) {
  if (hooks().DropDownToolbarMenu) hooks().DropDownToolbarMenu(id);
}

// For commands without dialog and arguments. The kind started here must be the one that
// PlugTableCommands tests with OperationReady for the same id.
void runKind(TDoc& doc, TCommandId id) {
  switch (id) {
    case 15910: doc.PerformOperation(okRowsAbove, {}); break;
    case 15911: doc.PerformOperation(okRowsBelow, {}); break;
    case 15920: doc.PerformOperation(okColumnsLeft, {}); break;
    case 15921: doc.PerformOperation(okColumnsRight, {}); break;
    case 16110: doc.PerformOperation(okMergeCells, {}); break;
    case 16112: doc.PerformOperation(okSplitTable, {}); break;
    case 16155: doc.PerformOperation(okDistributeRows, {}); break;
    case 16156: doc.PerformOperation(okDistributeColumns, {}); break;
    default: break;
  }
}

}  // namespace

// Collects each row once, even when several fragments touch it. Rows and RowPars run in parallel,
// and FirstPar is the start of the first row found, which need not be the topmost one.
TTouchedRows GetTouchedRows(const TDoc& Doc) {
  TTouchedRows touched;
  auto addRows = [&](std::int32_t from, std::int32_t to) {
    for (std::int32_t par = from; par <= to && par < Doc.GetParCount();) {
      if (!IsParInTable(Doc, par)) {
        ++par;
        continue;
      }
      TFragment row;
      GetRowRange(Doc, par, row);
      TTableRow* definition = GetTableRow(Doc, par);
      if (definition && std::find(touched.Rows.begin(), touched.Rows.end(), definition) == touched.Rows.end()) {
        if (touched.Rows.empty()) touched.FirstPar = row.StartPos.Par;
        touched.Rows.push_back(definition);
        touched.RowPars.push_back(row.StartPos.Par);
      }
      // Jumps behind the row, from paragraph 10 to 14 when it ends at 13. The maximum guarantees a
      // step of at least one paragraph, so the loop always ends.
      par = std::max(par + 1, row.EndPos.Par + 1);
    }
  };
  // The caret counts only when nothing is selected.
  if (HasSelection(Doc)) {
    for (const TFragment& f : selectedFragments(Doc)) addRows(f.StartPos.Par, f.EndPos.Par);
  } else {
    addRows(Doc.Caret.Par, Doc.Caret.Par);
  }
  return touched;
}

TTouchedRows GetTableRowsOfSelection(const TDoc& Doc) {
  const TTouchedRows touched = GetTouchedRows(Doc);
  TTouchedRows all;
  std::vector<std::int32_t> tables;
  for (std::int32_t par : touched.RowPars) {
    TFragment range;
    GetTableRange(Doc, par, range);
    // The start paragraph identifies a table, so several touched rows of one table expand it only
    // once.
    if (std::find(tables.begin(), tables.end(), range.StartPos.Par) != tables.end()) continue;
    tables.push_back(range.StartPos.Par);
    // The row pointers are used after this local list is gone, so the list must not own them.
    TList rows;
    GetTableRows(Doc, par, rows, range);
    for (std::int32_t i = 0; i < rows.Count; ++i) {
      TTableRow* row = rows.Get<TTableRow>(i);
      if (std::find(all.Rows.begin(), all.Rows.end(), row) != all.Rows.end()) continue;
      if (all.Rows.empty()) all.FirstPar = row->Range.StartPos.Par;
      all.Rows.push_back(row);
      all.RowPars.push_back(row->Range.StartPos.Par);
    }
  }
  return all;
}

void EditDefaultTableDocument() {
  const std::string name = GetDefaultTableFileName();
  std::error_code error;
  const bool exists = std::filesystem::exists(name, error);
  // The hook learns whether the file exists, as it has to provide a document in both cases.
  // Without the hook, or without a document from it, nothing further happens.
  TDoc* doc = hooks().OpenDefaultTableDocument ? hooks().OpenDefaultTableDocument(name, exists) : nullptr;
  if (!doc) return;
  if (!DocHasTables(*doc)) {
    // The selection and caret go to the start first, because the insertion takes place at the
    // caret.
    SetSelection(*doc, 0, 0, 0, 0, 0);
    MoveCaretTo(*doc, 0, 0, 0, LastLineHint);
    std::int32_t rows = defaultTableSize, columns = defaultTableSize;
    std::uint8_t join = 0;
    doc->PerformOperation(okInsertTable, {&rows, &columns, &join, nullptr});
  }
  for (std::int32_t par = 0; par < doc->GetParCount(); ++par) {
    if (!IsParInTable(*doc, par)) continue;
    TFragment table;
    GetTableRange(*doc, par, table);
    // Only the first table is selected; the loop ends right after it.
    selectRange(*doc, table);
    break;
  }
  if (doc->PrintPreview) doc->SetPrintPreview(false);
  ShowInformation(defaultTableMessage);
}

// The run functions call their dialogs without a null check, so each test here has to include
// RunnerReady for the dialog its command opens.
void PlugTableCommands(TCommandManager& Manager) {
  TCommandManager& m = Manager;
  plug(m, cmInsertTable, cmInsertTable, [](TCommandManager&, TDoc& doc, TCommandId) { insertTable(doc); },
       [](TCommandManager& mm, TDoc& doc, TCommandId) {
         // The selection then decides which operation must be ready, by the same condition that
         // insertTable uses to choose between converting and inserting.
         if (!noTablesAround(doc)) return fail(mm, reasonTablesInSelection);
         return RunnerReady(mm, runners().InsertTableDialog) &&
                OperationReady(mm, HasSelection(doc) ? okTextToTable : std::uint8_t{okInsertTable});
       });
  plug(m, 15910, 15910, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); }, inTableWithKind(okRowsAbove));
  plug(m, 15911, 15911, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); }, inTableWithKind(okRowsBelow));
  plug(m, 15920, 15920, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); },
       inTableWithKind(okColumnsLeft));
  plug(m, 15921, 15921, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); },
       inTableWithKind(okColumnsRight));
  plug(m, 15930, 15930, [](TCommandManager&, TDoc& doc, TCommandId) { insertCells(doc); },
       inTableAnd([](TCommandManager& mm, TDoc&, TCommandId) {
         return RunnerReady(mm, runners().InsertCellsDialog) && OperationReady(mm, okInsertCells);
       }));
  plug(m, 15940, 15940, dropDown, inTableAnd(nullptr));

  plug(m, 15950, 15950, dropDown, inTableAnd(nullptr));
  plug(m, 15951, 15951, [](TCommandManager&, TDoc& doc, TCommandId) { selectCell(doc); }, inTableAnd(nullptr));
  plug(m, 15952, 15952, [](TCommandManager&, TDoc& doc, TCommandId) { selectColumn(doc); }, inTableAnd(nullptr));
  plug(m, 15953, 15953, [](TCommandManager&, TDoc& doc, TCommandId) { selectRow(doc); }, inTableAnd(nullptr));
  plug(m, 15954, 15954, [](TCommandManager&, TDoc& doc, TCommandId) { selectTable(doc); }, inTableAnd(nullptr));

  plug(m, 16110, 16110, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); },
       inTableAnd([](TCommandManager& mm, TDoc& doc, TCommandId) {
         if (IsAtRowEnd(doc)) return fail(mm, ReasonRowEndsOnly);
         // Preset, so that a refusal has a reason even if CanMergeCells does not replace it.
         std::int32_t reason = reasonNotSeveralCells;
         if (!CanMergeCells(doc, reason)) return fail(mm, static_cast<std::uint8_t>(reason));
         return OperationReady(mm, okMergeCells);
       }));
  plug(m, 16111, 16111, [](TCommandManager&, TDoc& doc, TCommandId) { splitCells(doc); },
       [](TCommandManager& mm, TDoc& doc, TCommandId) {
         return splittable(mm, doc) && RunnerReady(mm, runners().SplitCellsDialog) && OperationReady(mm, okSplitCells);
       });
  plug(m, 16112, 16112, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); },
       inTableWithKind(okSplitTable));
  plug(m, 16150, 16150, [](TCommandManager&, TDoc& doc, TCommandId) { deleteCells(doc); },
       [](TCommandManager& mm, TDoc& doc, TCommandId) {
         // Whole rows or tables are settled first, before splittable could refuse them.
         if (rowsOrTableSelected(doc)) return OperationReady(mm, okDeleteCells);
         if (!splittable(mm, doc)) return false;
         // The same condition under which deleteCells opens its dialog, so the runner is required
         // only then.
         const bool dialog = !HasSelection(doc) || GetTableSelectionKind(doc) == tskCells;
         return (!dialog || RunnerReady(mm, runners().DeleteCellsDialog)) && OperationReady(mm, okDeleteCells);
       });
  plug(m, 16155, 16155, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); },
       inTableAnd([](TCommandManager& mm, TDoc& doc, TCommandId) {
         return canDistributeRows(mm, doc) && OperationReady(mm, okDistributeRows);
       }));
  plug(m, 16156, 16156, [](TCommandManager&, TDoc& doc, TCommandId id) { runKind(doc, id); },
       inTableAnd([](TCommandManager& mm, TDoc& doc, TCommandId) {
         return canDistributeColumns(mm, doc) && OperationReady(mm, okDistributeColumns);
       }));
  plug(m, 16160, 16160, [](TCommandManager&, TDoc& doc, TCommandId) { tableToText(doc); },
       inTableAnd([](TCommandManager& mm, TDoc&, TCommandId) {
         return RunnerReady(mm, runners().TableToTextDialog) && OperationReady(mm, okTableToText);
       }));

  plug(m, 16000, 16000, [](TCommandManager&, TDoc& doc, TCommandId) { tableProperties(doc); },
       inTableAnd([](TCommandManager& mm, TDoc&, TCommandId) {
         return RunnerReady(mm, runners().TablePropertiesDialog) && OperationReady(mm, okTableProperties);
       }));
  plug(
      m, cmGridlines, cmGridlines,
      [](TCommandManager&, TDoc&, TCommandId) {
        Options.View.Flags = static_cast<std::uint16_t>(Options.View.Flags ^ viewGridlines);
        // The second hook is used only when the first is missing, so one switch causes at most one
        // new layout.
        if (hooks().RelayoutAll)
          hooks().RelayoutAll();
        else if (OptionsHooks().RelayoutAll)
          OptionsHooks().RelayoutAll();
      },
      [](TCommandManager& mm, TDoc& doc, TCommandId) { return doc.PrintPreview ? fail(mm, reasonPrintPreview) : true; },
      [](TCommandManager&, TCommandId) { return (Options.View.Flags & viewGridlines) ? csChecked : csUnchecked; });
  // One handler serves the whole range, and alignCells works out the two alignments from the id.
  plug(m, 16120, 16128, [](TCommandManager&, TDoc& doc, TCommandId id) { alignCells(doc, id); },
       inTableAnd([](TCommandManager& mm, TDoc& doc, TCommandId) {
         if (IsAtRowEnd(doc)) return fail(mm, ReasonRowEndsOnly);
         return OperationReady(mm, okTableProperties);
       }));
  plug(m, 16170, 16170, dropDown, inTableAnd(nullptr));
  {
    // The menu placeholder that becomes the "Cell Alignment" submenu: always enabled.
    TCommandHandler h;
    // Plugged without the shared frame, whose IsEnabled would refuse when there is no document.
    m.Plug(16119, h);
  }
  // Running it does nothing; the entry exists for its enabled state, which follows the rule for
  // splitting cells.
  plug(m, 16180, 16180, [](TCommandManager&, TDoc&, TCommandId) {},
       [](TCommandManager& mm, TDoc& doc, TCommandId) { return splittable(mm, doc); });
  plug(
      m, cmRepeatHeaderRow, cmRepeatHeaderRow, [](TCommandManager&, TDoc& doc, TCommandId) { repeatHeaderRows(doc); },
      inTableAnd([](TCommandManager& mm, TDoc& doc, TCommandId) {
        const THeaderRun h = headerRun(doc, GetTouchedRows(doc));
        // A touched header row is enough to enable the command, so that it can be switched off
        // even where no run from the top exists.
        if (!h.AnyHeader && !h.RunFromTop) return fail(mm, reasonHeaderRows);
        return OperationReady(mm, okTableProperties);
      }),
      [](TCommandManager& mm, TCommandId id) {
        TDoc* doc = mm.GetTargetDoc();
        // A disabled command shows no mark, even when header rows are touched.
        if (!doc || !mm.IsEnabled(id)) return csUnchecked;
        const THeaderRun h = headerRun(*doc, GetTouchedRows(*doc));
        // All headers must be tested before any, since both hold when each touched row is a
        // header.
        if (h.AllHeaders) return csChecked;
        return h.AnyHeader ? csMixed : csUnchecked;
      });
}
