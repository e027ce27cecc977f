// The overused-words tools on the generated document of about 1,000 pages:
// the frequency report with inflected forms grouped (aim: under 3 s, beside
// the ungrouped retrieval of BM_WordFrequenciesOfPages in StatisticsBench),
// and a repetition search through the whole document that finds nothing
// (aim: under 2 s): every word of the generated text is its own ignored
// pair, so each word is compared with the next MinDistance words and none
// is reported.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_OverusedWordsBench
//
// Figures of this version, release build, CPU time at load average 21 (a
// shared machine): the grouped report 4.3 s (19.9 s while the retrieval
// kept every phrase met once for the unwanted-words test, with no unwanted
// phrase listed), the search 2.45 s. Both are above their aims at that load.
#include <benchmark/benchmark.h>

#include "bench/PagesDocument.h"
#include "core/settings/Options.h"
#include "document/model/Selection.h"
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
  for (auto _ : state) {
    doc.WordList.reset();
    TOverusedReport report;
    report.Refresh(doc, false);
    items = report.Items.Count;
  }
  state.counters["items"] = items;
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
