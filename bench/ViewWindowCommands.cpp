// The enabled and check questions of the view, window and help commands on a
// document of about 1,000 pages (12,000 paragraphs of some 50 words, laid
// out), as the interface update asks them for every visible menu item and
// toolbar button.
//
// Reported: the time of one sweep over every id of the three ranges (the
// benchmark's time), and the slowest single id's enabled and check questions
// together, its best of the sweeps (counter slowest_us, the id in slowest_id;
// aim under 2 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>

#include "document/layout/Layout.h"
#include "bench/ParagraphsDocument.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HelpCommands.h"
#include "ui/commands/ViewCommands.h"
#include "ui/commands/WindowCommands.h"

namespace {

void fillDocument(TDoc& doc, int pars) { bench::FillParagraphs(doc, pars); }

constexpr TCommandId ranges[][2] = {{6000, 8999}, {90000, 92999}, {100000, 102999}};

void BM_ViewWindowHelpStates(benchmark::State& state) {
  RegisterEditingWorkers();
  TDoc doc(false);
  fillDocument(doc, 12000);
  PaginateIfNeeded(doc);
  SetSelection(doc, 100, 0, 140, 5, 0);
  CommandHooks().ActiveDoc = [&doc] { return &doc; };
  TCommandManager& m = CommandManager();
  PlugViewCommands(m);
  PlugWindowCommands(m);
  PlugHelpCommands(m);
  // Each id's best time over the sweeps, so that a sweep the machine
  // interrupted does not count against an id.
  std::map<TCommandId, double> best;
  for (auto _ : state) {
    for (const auto& r : ranges)
      for (TCommandId id = r[0]; id <= r[1]; ++id) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(m.IsEnabled(id));
        benchmark::DoNotOptimize(m.GetCheckState(id));
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        auto [it, added] = best.emplace(id, us);
        if (!added) it->second = std::min(it->second, us);
      }
  }
  double slowest = 0;
  TCommandId slowestId = 0;
  for (const auto& [id, us] : best)
    if (us > slowest) {
      slowest = us;
      slowestId = id;
    }
  state.counters["pages"] = doc.Pages->Count;
  state.counters["slowest_us"] = slowest;
  state.counters["slowest_id"] = slowestId;
  CommandHooks().ActiveDoc = nullptr;
}
BENCHMARK(BM_ViewWindowHelpStates)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
