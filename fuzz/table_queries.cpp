// fuzz-deps: quillora_operations
// fuzz-mutations: 150
// Reads arbitrary bytes as an RTF document and runs every table query, the
// table normalisation and a Tab walk over every table it holds.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <memory>

#include "core/containers/List.h"
#include "core/ui/MessageBox.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "operations/CellNavigation.h"
#include "operations/TableRows.h"
#include "fuzz/FuzzSupport.h"

namespace {

// Runs the queries for one table range, first paragraph by paragraph and then through the
// selection, which it leaves cleared.
void queryTable(TDoc& doc, const TFragment& table) {
  TList rows;
  TFragment range;
  // The rows are collected first because their count gives the last row index for the column query
  // below.
  GetTableRows(doc, table.StartPos.Par, rows, range);
  (void)GetTableColumnEdges(doc, table.StartPos.Par, nullptr, true);
  for (std::int32_t par = table.StartPos.Par; par <= table.EndPos.Par && par < doc.GetParCount(); ++par) {
    TFragment f;
    GetCellRange(doc, par, f);
    GetRowRange(doc, par, f);
    GetCellRangeAfter(doc, par, 2, f);
    std::int32_t l = 0, r = 0;
    GetCellEdges(doc, par, l, r);
    (void)GetCellNumber(doc, par);
    (void)IsInMergedCell(doc, par);
    (void)GetMergeOriginPar(doc, par);
    (void)GetMergeContinuationCells(doc, par);
    // The caller owns the returned fragment, so the pointer carries its release function. The
    // edges l and r are those just read for this paragraph's cell.
    std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> cells(
        GetTableColumnCells(doc, table, 0, l, r, rows.Count - 1), ReleaseCompoundFragment);
  }
  // The queries at the end take only the document, so the table is made the selection for them to
  // examine.
  doc.Selection->Clear();
  *doc.Selection->GetItem(0) = table;
  doc.CurrentParFormat.InTable = 1;
  std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)> split(SplitFragmentsByRows(doc, *doc.Selection),
                                                                         ReleaseCompoundFragment);
  // Works on the result of the split by rows, so it has to come second.
  SplitFragmentsByCells(doc, *split);
  (void)GetTableSelectionKind(doc);
  (void)GetSelectedCellStarts(doc);
  doc.Selection->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {});
  TDoc doc(true);
  if (!fuzzsupport::LoadFromMemory(doc, data, size, dfRtf)) return 0;
  // A few tables, each walked a few cells: every Tab lays the document out.
  std::int32_t tables = 0;
  // Paragraphs outside tables do not count towards the limit of four.
  for (std::int32_t par = 0; par < doc.GetParCount() && tables < 4; ++par) {
    if (!IsParInTable(doc, par)) continue;
    ++tables;
    TFragment table;
    GetTableRange(doc, par, table);
    queryTable(doc, table);
    doc.BeginOperation(nullptr);
    NormalizeTable(doc, table.StartPos.Par);
    doc.EndOperation();
    // Normalising may change the table, so its range is read again and the table is left alone if
    // its start is no longer in one.
    GetTableRange(doc, par, table);
    if (!IsParInTable(doc, table.StartPos.Par)) continue;
    queryTable(doc, table);
    // Tab through the table (the last Tab may add a row).
    std::int32_t at = table.StartPos.Par;
    // One step more than the table has paragraphs, at most 12: a table over paragraphs 3 to 6 gets
    // 5 steps. Leaving the table ends the walk early.
    for (std::int32_t step = std::min(table.EndPos.Par - table.StartPos.Par + 2, 12); step > 0 && IsParInTable(doc, at);
         --step) {
      doc.BeginOperation(nullptr);
      SelectNextCell(doc, at);
      doc.EndOperation();
      // The caret shows where the step ended, and the next one starts from there.
      at = doc.Caret.Par;
    }
    GetTableRange(doc, par, table);
    // Continues after this table; the maximum keeps the loop from going back when the table has
    // shrunk.
    par = std::max(par, table.EndPos.Par);
  }
  return 0;
}
