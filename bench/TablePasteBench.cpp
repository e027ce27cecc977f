// A copied table of 200 rows by 10 cells pasted as cells over a table of
// 200 rows by 10 cells, from its first cell (aim: under 200 ms), through
// TDoc::PerformOperation as the Paste Options menu runs it.
#include <benchmark/benchmark.h>

#include <string>

#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "operations/Editing.h"
#include "operations/Paste.h"
#include "operations/TableCreation.h"
#include "operations/TablePaste.h"
#include "operations/TableRows.h"

namespace {

std::string tableRtf(int rows, int cols) {
  std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}";
  for (int r = 0; r < rows; ++r) {
    rtf += "\\trowd";
    for (int c = 0; c < cols; ++c) rtf += "\\cellx" + std::to_string(800 * (c + 1));
    rtf += "\\pard\\intbl ";
    for (int c = 0; c < cols; ++c) rtf += "r" + std::to_string(r) + "c" + std::to_string(c) + "\\cell ";
    rtf += "\\row";
  }
  return rtf + "\\pard\\par}";
}

void BM_PasteCellsIntoTable(benchmark::State& state) {
  RegisterEditingWorkers();
  RegisterTableRowWorkers();
  RegisterTableCreationWorkers();
  const std::string rtf = tableRtf(200, 10);
  for (auto _ : state) {
    state.PauseTiming();
    TDoc doc(false);
    doc.InitNewDocument();
    std::int32_t rows = 200, cols = 10;
    std::uint8_t join = 0;
    doc.PerformOperation(okInsertTable, {&rows, &cols, &join, nullptr});
    doc.Caret = TTextPos{0, 0, 0, 0};
    doc.Selection->Clear();
    TPasteData data;
    data.Kind = pkRtf;
    data.Mode = pmPasteCells;
    data.Data.AppendString(rtf);
    state.ResumeTiming();
    doc.PerformOperation(okPaste, {&data});
    state.counters["history_steps"] = doc.CanUndo() ? doc.GetOperation(doc.HistoryIndex)->Steps->Count : 0;
  }
}

}  // namespace

BENCHMARK(BM_PasteCellsIntoTable)->Unit(benchmark::kMillisecond);
