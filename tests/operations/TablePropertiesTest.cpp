// Random sequences of table operations on random documents with random
// tables and merges (their rows whole, or fitted and shared as a load leaves
// them): undoing everything gives back the first dump, redoing everything the
// last, and every row keeps 1 to 63 cells throughout; after
// each step the tables lay out and need no more normalising.
#include <gtest/gtest.h>

#include <array>

#include <random>
#include <vector>

#include "EditTestSupport.h"
#include "TableTestSupport.h"
#include "core/containers/List.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "files/DocDump.h"
#include "operations/CellNavigation.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"
#include "tests/support/RecordingHost.h"

using namespace edittest;

namespace {

class TableProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterEditingWorkers();
    RegisterTableRowWorkers();
    RegisterTableCreationWorkers();
    RegisterTableRowsColumnsWorkers();
    RegisterCellNavigationWorkers();
    previous = SetMessageBoxHost(&host);
  }
  void TearDown() override {
    SetMessageBoxHost(previous);
    for (int k = 0; k < OperationKindCount; ++k) SetOperationWorker(static_cast<std::uint8_t>(k), nullptr);
  }
  testsupport::TRecordingHost host;
  TMessageBoxHost* previous = nullptr;
};

std::int32_t pick(std::mt19937& rng, std::int32_t lo, std::int32_t hi) {
  return std::uniform_int_distribution<std::int32_t>(lo, hi)(rng);
}

std::vector<std::int32_t> tablePars(TDoc& doc) {
  std::vector<std::int32_t> out;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
    if (IsParInTable(doc, p)) out.push_back(p);
  return out;
}

void insertTable(TDoc& doc, std::mt19937& rng) {
  doc.Selection->Clear();
  doc.Caret = TTextPos{pick(rng, 0, doc.GetParCount() - 1), 0, 0, 0};
  std::int32_t rows = pick(rng, 1, 4), cols = pick(rng, 1, 4);
  std::uint8_t join = static_cast<std::uint8_t>(pick(rng, 0, 1));
  // Fixed edges and no preferred width: layout keeps its hands off the rows,
  // so that dumps compare whether or not a page was laid out in between.
  std::vector<TRowData> templates(static_cast<std::size_t>(rows), DefaultNewRow(cols));
  for (TRowData& d : templates) {
    d[trPreferredWidth] = 0;
    for (std::int32_t c = 0; c < cols; ++c) d[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcRight)] = 1000 * (c + 1);
  }
  doc.PerformOperation(okInsertTable, {&rows, &cols, &join, &templates});
}

// Fixed edges and a few vertical merges in the first column (done before the
// history starts counting).
void shapeTables(TDoc& doc, std::mt19937& rng) {
  for (std::int32_t i = 0; i < doc.TableRows->Count; ++i) {
    TTableRow& row = *doc.TableRows->Get<TTableRow>(i);
    row.Values[trPreferredWidth] = 0;
    for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c) TableCellValue(row, c, tcRight) = 1000 * (c + 1);
  }
  doc.ClearTableCache();
  for (std::int32_t p : tablePars(doc)) {
    if (!IsRowEndPar(doc, p) || pick(rng, 0, 2) != 0) continue;
    TTableRow* row = GetTableRow(doc, p);
    TableCellValue(*row, 0, tcMerge) = IsParInTable(doc, p + 1) && pick(rng, 0, 1) ? cmMergedFirst : cmMergedContinue;
  }
  doc.ClearTableCache();
  // Merges set by hand may be inconsistent: the tables start normalised.
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    if (!IsParInTable(doc, p)) continue;
    doc.BeginOperation(nullptr);
    NormalizeTable(doc, p);
    doc.EndOperation();
    TFragment table;
    GetTableRange(doc, p, table);
    p = std::max(p, table.EndPos.Par);
  }
  // Rows deleted outside an operation get no refresh: the pages laid out
  // before still hold their boxes, so the layout starts again.
  ResetPages(doc);
}

std::string trace;

void randomTableOperation(TDoc& doc, std::mt19937& rng) {
  const std::vector<std::int32_t> pars = tablePars(doc);
  const int kind = pick(rng, 0, 16);
  if (kind == 16) {
    // Plain paragraphs right below a table into a table: they take its
    // fixed edges (a row with a preferred width would be rewritten by
    // layout, outside the history).
    std::vector<std::int32_t> plain;
    for (std::int32_t p = 1; p < doc.GetParCount(); ++p)
      if (!IsParInTable(doc, p) && IsParInTable(doc, p - 1)) plain.push_back(p);
    if (plain.empty()) return;
    const std::int32_t first = plain[static_cast<std::size_t>(pick(rng, 0, static_cast<std::int32_t>(plain.size()) - 1))];
    std::int32_t last = first;
    while (last + 1 < doc.GetParCount() && !IsParInTable(doc, last + 1) && pick(rng, 0, 1)) ++last;
    SetSelection(doc, first, 0, last, doc.GetPar(last)->GetLength(), 0);
    std::int32_t columns = pick(rng, 1, 3), rows = pick(rng, 1, 4);
    std::int32_t separator = std::array<std::int32_t, 3>{2, 'a', '\t'}[static_cast<std::size_t>(pick(rng, 0, 2))];
    trace += " k16@" + std::to_string(first) + "-" + std::to_string(last) + "c" + std::to_string(columns) + "r" +
             std::to_string(rows) + "s" + std::to_string(separator);
    doc.PerformOperation(okInsertTableFromTemplate, {&columns, &rows, &separator});
    return;
  }
  if (pars.empty() || kind == 0) {
    trace += " k0";
    insertTable(doc, rng);
    return;
  }
  const std::int32_t par = pars[static_cast<std::size_t>(pick(rng, 0, static_cast<std::int32_t>(pars.size()) - 1))];
  doc.Selection->Clear();
  doc.Caret = TTextPos{par, 0, 0, 0};
  doc.CurrentParFormat.InTable = 1;
  if (pick(rng, 0, 2) == 0) {
    TFragment row;
    GetRowRange(doc, par, row);
    const std::int32_t end = pick(rng, par, row.EndPos.Par);
    SetSelection(doc, par, 0, end, doc.GetPar(end)->GetLength(), 0);
  } else if (kind == 10) {
    // A block reaching into a later row.
    TFragment table;
    GetTableRange(doc, par, table);
    const std::int32_t end = pick(rng, par, table.EndPos.Par);
    SetSelection(doc, par, 0, end, doc.GetPar(end)->GetLength(), 0);
  }
  std::int32_t p = par;
  trace += " k" + std::to_string(kind) + "@" + std::to_string(par) + (HasSelection(doc) ? "s" : "");
  std::uint8_t mode = static_cast<std::uint8_t>(pick(rng, 0, 3));
  switch (kind) {
    case 1: doc.PerformOperation(okTableTab, {&p}); break;
    case 2: SelectPreviousCell(doc, par); break;
    case 3: doc.PerformOperation(okRowsAbove, {}); break;
    case 4: doc.PerformOperation(okRowsBelow, {}); break;
    case 5:
    case 6: trace += "m" + std::to_string(mode); doc.PerformOperation(okDeleteCells, {&mode}); break;
    case 7: doc.PerformOperation(okSplitTable, {}); break;
    case 8: doc.PerformOperation(okDistributeColumns, {}); break;
    case 10: doc.PerformOperation(okMergeCells, {}); break;
    case 11: {
      Options.Internal.SplitCellsCols = pick(rng, 1, 3);
      Options.Internal.SplitCellsRows = pick(rng, 1, 3);
      trace += "x" + std::to_string(Options.Internal.SplitCellsCols) + "." + std::to_string(Options.Internal.SplitCellsRows);
      doc.PerformOperation(okSplitCells, {});
      break;
    }
    case 15: {
      Options.Internal.TableToText_CellSep = std::array<std::int32_t, 3>{2, ',', '\t'}[mode % 3];
      trace += "t" + std::to_string(Options.Internal.TableToText_CellSep);
      doc.PerformOperation(okTableToText, {});
      break;
    }
    case 12: doc.PerformOperation(mode % 2 ? okColumnsLeft : okColumnsRight, {}); break;
    case 13: {
      std::uint8_t down = mode % 2;
      trace += "d" + std::to_string(down);
      doc.PerformOperation(okInsertCells, {&down});
      break;
    }
    case 14: {
      TTableInsertPick column;
      column.Kind = 2;
      column.TablePar = par;
      column.SourceRow = GetTableRow(doc, par);
      column.Edge = 1000 * pick(rng, -1, 4) + pick(rng, -2, 2);
      trace += "e" + std::to_string(column.Edge);
      doc.PerformOperation(okPendingTableEdit, {&column});
      break;
    }
    default: {
      TTableInsertPick enter;
      enter.TablePar = par;
      enter.SourceRow = GetTableRow(doc, par);
      doc.PerformOperation(okPendingTableEdit, {&enter});
    }
  }
}

::testing::AssertionResult rowsHoldCells(TDoc& doc) {
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p)
    if (IsParInTable(doc, p) && !IsParInTable(doc, p + 1) && !IsRowEndPar(doc, p))
      return ::testing::AssertionFailure() << "the table ending at " << p << " has no row end";
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    if (!IsParInTable(doc, p) || !IsRowEndPar(doc, p)) continue;
    const TTableRow* row = GetTableRow(doc, p);
    if (!row) return ::testing::AssertionFailure() << "row end " << p << " without a definition";
    const std::int32_t n = row->Values[trCellCount];
    if (n < 1 || n > MaxRowCells) return ::testing::AssertionFailure() << "row end " << p << " has " << n << " cells";
    TFragment range;
    GetRowRange(doc, p, range);
    if (GetCellNumber(doc, p) != n)
      return ::testing::AssertionFailure() << "row end " << p << ": " << GetCellNumber(doc, p) << " cells for " << n;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(TableProperties, RandomTableEditsUndoAndRedoExactly) {
  std::vector<unsigned> seeds;
  for (unsigned seed = 1; seed <= 200; ++seed) seeds.push_back(seed);
  seeds.insert(seeds.end(), {294u, 385u});
  for (const unsigned seed : seeds) {
    std::mt19937 rng(seed);
    trace.clear();
    TDoc doc(false);
    std::vector<std::string> pars;
    for (int i = pick(rng, 2, 5); i > 0; --i) pars.push_back(std::string(static_cast<std::size_t>(pick(rng, 0, 6)), 'a'));
    Fill(doc, pars);
    for (int i = pick(rng, 1, 2); i > 0; --i) insertTable(doc, rng);
    shapeTables(doc, rng);
    // Half the documents have their rows fitted, as a load leaves them: equal
    // rows then share their values until one of them is written.
    if (seed % 2 == 0)
      for (std::int32_t i = 0; i < doc.TableRows->Count; ++i) doc.TableRows->Get<TTableRow>(i)->Values.Fit();
    doc.ClearUndoHistory();
    const std::string first = DumpDocument(doc, true);
    for (int step = 0; step < 12; ++step) {
      randomTableOperation(doc, rng);
      ASSERT_TRUE(rowsHoldCells(doc)) << "seed " << seed << " step " << step << trace;
      ASSERT_TRUE(tabletest::TablesSettled(doc)) << "seed " << seed << " step " << step << trace;
    }
    const std::string last = DumpDocument(doc, true);
    doc.UndoAll();
    ASSERT_EQ(DumpDocument(doc, true), first) << "seed " << seed;
    doc.RedoAll();
    ASSERT_EQ(DumpDocument(doc, true), last) << "seed " << seed;
  }
}
