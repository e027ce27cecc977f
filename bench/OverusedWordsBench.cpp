// The overused-words tools on the generated document of about 1,000 pages:
// the frequency report with inflected forms grouped (aim: under 3 s, beside
// the ungrouped retrieval of BM_WordFrequenciesOfPages in StatisticsBench),
// and a repetition search through the whole document that finds nothing
// (aim: under 2 s): every word of the generated text is its own ignored
// pair, so each word is compared with the next MinDistance words and none
// is reported.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_OverusedWordsBench
//
// The report's counters: "retrieval" is the index retrieval alone (the
// ungrouped work of BM_WordFrequenciesOfPages), "grouping" the report built on
// it, "sum" a digest of its labels and records (165669xxx on the generated
// document) that a change meant to make it faster must leave as it was. The
// language data is loaded before the timing, as the idle pass does before
// the window is used.
//
// The document is laid out before the timing ("pagination"), as the
// window's document is by the time the report is asked for.
//
// Figures of this version, release build, at load average 28-29 on a shared
// machine (not quiet): retrieval + grouping 2.6-4.4 s wall (the previous
// version, run in turn with it: 3.7-5.6 s); in instructions (callgrind) 2.64 G,
// against 4.79 G before with the layout in the report's first rebuild and
// 3.82 G without it: the report's sort now takes the index's collation keys
// (726 M -> 139 M), keys are made under a collation looked up once, and the
// retrieval reads each character's word class once.
//
// The search, pinned to each processor in turn (taskset -c N) at load
// average 23: 0.44-0.81 s wall, 0.43-0.64 s processor time. Before its words'
// collation keys and the ignored pairs' answers were kept for the search it
// took 1.4-1.6 s on most processors and 2.3-3.2 s on the others: on this
// virtual machine some processors run at about 60% of the speed of the rest
// (processor time, not only wall time, grows), and which ones changes from
// minute to minute; a run landing on one of them took twice as long. The
// same binary pinned to one processor gave both figures, and runs with the
// address layout fixed (setarch -R) still did.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "bench/PagesDocument.h"
#include "document/layout/Layout.h"
#include "core/settings/Options.h"
#include "document/model/Selection.h"
#include "operations/WritingStatistics.h"
#include "proofing/OverusedHooks.h"
#include "proofing/OverusedReport.h"
#include "proofing/OverusedRepetitions.h"
#include "proofing/OverusedWords.h"

namespace {

void BM_GroupedFrequencyReport(benchmark::State& state) {
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  InstallOverusedWordsData();
  Options.OverusedWords.Flags = 0x5B;  // grouping on
  std::int32_t items = 0;
  std::uint64_t digest = 0;
  {
    auto t = std::chrono::steady_clock::now();
    GetOverusedWordsData(GetLanguageAt(doc, 0, 1));
    state.counters["data"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    // The window's document is laid out by the time the report is asked
    // for (the report lays out what is not); pagination has its own
    // benchmark.
    t = std::chrono::steady_clock::now();
    PaginateIfNeeded(doc);
    state.counters["pagination"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
  }
  for (auto _ : state) {
    doc.WordList.reset();
    auto t0 = std::chrono::steady_clock::now();
    RetrieveWordFrequencies(doc);
    auto t1 = std::chrono::steady_clock::now();
    TOverusedReport report;
    report.Refresh(doc, false);
    auto t2 = std::chrono::steady_clock::now();
    state.counters["retrieval"] = std::chrono::duration<double>(t1 - t0).count();
    state.counters["grouping"] = std::chrono::duration<double>(t2 - t1).count();
    items = report.Items.Count;
    // A digest of the labels in their order and of every record: a change
    // meant to make the report faster must leave it as it was.
    digest = 1469598103934665603ull;
    auto mixIn = [&](std::uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
    for (std::int32_t i = 0; i < report.Items.Count; ++i) {
      for (const char c : report.Items.Ref(i)) mixIn(static_cast<unsigned char>(c));
      mixIn(0xFFFF);
      mixIn(static_cast<std::uint64_t>(reinterpret_cast<std::intptr_t>(report.Items.GetObject(i))));
    }
    for (const TOverusedOccurrence& r : report.Records)
      for (std::int32_t v : {r.Par, r.Start, r.End, r.Flags, r.Count}) mixIn(static_cast<std::uint32_t>(v));
  }
  state.counters["items"] = items;
  state.counters["sum"] = static_cast<double>(digest % 1000000007ull);
}
BENCHMARK(BM_GroupedFrequencyReport)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RepetitionSearchFindingNothing(benchmark::State& state) {
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  Options.OverusedWords.Flags = 0x58;  // the same word only
  Options.OverusedWords.MinDistance = 15;
  bool found = false;
  for (auto _ : state) {
    state.PauseTiming();
    FreeOverusedWordsData();
    SetSelection(doc, 0, 0, 0, 0, 0);
    doc.Caret = TTextPos{};
    for (const char* w : bench::vocabulary) {
      TOverusedWords_LangData& data = GetOverusedWordsData(GetLanguageAt(doc, 0, 1));
      data.IgnoredPairs.Add(std::string(w) + "," + w);
    }
    state.ResumeTiming();
    found = FindRepetition(doc, false);
  }
  state.counters["found"] = found ? 1 : 0;
}
BENCHMARK(BM_RepetitionSearchFindingNothing)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
