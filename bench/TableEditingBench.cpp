// Table editing in a table of 2,000 rows of three cells: a column inserted
// right of the caret's cell through TDoc::PerformOperation (aim: under
// 50 ms) and its undo (aim: under 50 ms); Tab from a cell near the top, the
// middle and the end of the table, where the time of a step must not grow
// with the row it starts in.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_TableEditingBench
//
// Figures of this version, release build, a machine under heavy load
// (load average 15-30): the column 37.5-37.7 ms (one insertion step a row;
// the paragraphs are renumbered once at the end, and each step's opening
// of the paragraph list is most of what is left), its undo 26-28 ms; Tab
// 0.5 us a step wherever it starts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "operations/CellNavigation.h"
#include "operations/Editing.h"
#include "operations/TableCreation.h"
#include "operations/TableRows.h"
#include "operations/TableRowsColumns.h"

namespace {

constexpr std::int32_t tableRows = 2000, tableColumns = 3;

void registerWorkers() {
  RegisterEditingWorkers();
  RegisterTableRowWorkers();
  RegisterTableCreationWorkers();
  RegisterTableRowsColumnsWorkers();
  RegisterCellNavigationWorkers();
}

// "Before", the table from paragraph 1 (cells of fixed edges), "After".
void makeTable(TDoc& doc) {
  doc.InitNewDocument();
  TMemory text;
  text.AppendString("Before\rAfter");
  doc.BeginOperation(nullptr);
  InsertPlainText(doc, text, TTextPos{}, 0);
  doc.EndOperation();
  doc.Caret = TTextPos{1, 0, 0, 0};
  std::vector<TRowData> rows(tableRows, DefaultNewRow(tableColumns));
  for (TRowData& d : rows) {
    d[trPreferredWidth] = 0;
    for (std::int32_t c = 0; c < tableColumns; ++c)
      d[static_cast<std::size_t>(trHeaderSize + c * trCellSize + tcRight)] = 1440 * (c + 1);
  }
  std::int32_t count = tableRows, columns = tableColumns;
  std::uint8_t join = 0;
  doc.PerformOperation(okInsertTable, {&count, &columns, &join, &rows});
  doc.ClearUndoHistory();
}

void BM_InsertColumnAndUndo(benchmark::State& state) {
  registerWorkers();
  double undoSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TDoc doc(false);
    makeTable(doc);
    doc.Caret = TTextPos{2, 0, 0, 0};
    state.ResumeTiming();
    doc.PerformOperation(okColumnsRight, {});
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    doc.UndoStep(true);
    undoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  state.counters["undo ms"] = undoSeconds * 1000 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_InsertColumnAndUndo)->Unit(benchmark::kMillisecond);

// Tab from the first cell of row Arg, one step at a time.
void BM_TabFromRow(benchmark::State& state) {
  registerWorkers();
  TDoc doc(false);
  makeTable(doc);
  const auto row = static_cast<std::int32_t>(state.range(0));
  std::int32_t par = 1 + row * (tableColumns + 1);
  for (auto _ : state) {
    doc.PerformOperation(okTableTab, {&par});
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TabFromRow)->Arg(0)->Arg(tableRows / 2)->Arg(tableRows - 2)->Unit(benchmark::kMicrosecond);

}  // namespace
