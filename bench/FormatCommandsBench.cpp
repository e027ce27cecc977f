// The paragraph and font commands on long documents: "Bold" through the
// command manager over a selection of 10,000 paragraphs, on and off again;
// and every id of the paragraph, list, style, font and language ranges asked
// whether it is enabled and checked on a document of about 1,000 pages
// (12,000 paragraphs of some 50 words), with the caret in its middle and
// with everything selected.
//
// Reported: the time of one "Bold" with its refresh (the benchmark's time);
// the slowest enabled-and-checked answer of any one id (slowest_ms, its best
// of five runs; aim under 2 ms) and its id, and the time of all of them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "bench/ParagraphsDocument.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/FontCommands.h"
#include "ui/commands/ParagraphCommands.h"

namespace {

void fillDocument(TDoc& doc, int pars) { bench::FillParagraphs(doc, pars); }

void selectAll(TDoc& doc) {
  const std::int32_t last = doc.GetParCount() - 1;
  SetSelection(doc, 0, 0, last, doc.GetPar(last)->GetLength(), 0);
}

void setUp(TDoc& doc, int pars) {
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  InstallFieldWorkers();
  PlugParagraphCommands(CommandManager());
  PlugFontCommands(CommandManager());
  fillDocument(doc, pars);
  CommandHooks().ActiveDoc = [&doc] { return &doc; };
}

void BM_BoldOverTenThousandParagraphs(benchmark::State& state) {
  TDoc doc(false);
  setUp(doc, 10000);
  selectAll(doc);
  for (auto _ : state) CommandManager().Execute(12120);
  state.counters["paragraphs"] = doc.GetParCount();
  CommandHooks().ActiveDoc = nullptr;
}

void BM_EnabledAndCheckedOnAThousandPages(benchmark::State& state) {
  TDoc doc(false);
  setUp(doc, 12000);
  if (state.range(0)) {
    selectAll(doc);
  } else {
    SetSelection(doc, 6000, 10, 6000, 10, 0);
  }
  // Each id's best time over the runs, so that a run the machine interrupted
  // does not count.
  constexpr TCommandId first = 9000, end = 15000;
  std::vector<double> best(end - first, 1e9);
  double total = 0;
  for (auto _ : state) {
    const auto all = std::chrono::steady_clock::now();
    for (TCommandId id = first; id < end; ++id) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(CommandManager().IsEnabled(id));
      benchmark::DoNotOptimize(CommandManager().GetCheckState(id));
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best[id - first] = std::min(best[id - first], ms);
    }
    total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - all).count();
  }
  const auto slowest = std::max_element(best.begin(), best.end());
  state.counters["slowest_ms"] = *slowest;
  state.counters["slowest_id"] = first + static_cast<TCommandId>(slowest - best.begin());
  state.counters["all_ms"] = total;
  CommandHooks().ActiveDoc = nullptr;
}

}  // namespace

BENCHMARK(BM_BoldOverTenThousandParagraphs)->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnabledAndCheckedOnAThousandPages)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond);
