// Similar-format selection over the generated document of about 1,000 pages
// (aim: under 200 ms), laid out first as a document open in its window is;
// and revealing the formatting of the whole document alone.
// Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_RevealFormattingBench
//
// Figures of this version, release build, load average about 42: similar
// formatting 11.8-12.8 ms for each of the three variants (783 to 886
// fragments found); revealing the whole document 12.9 ms.
#include <benchmark/benchmark.h>

#include "bench/PagesDocument.h"
#include "core/ui/MessageBox.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "operations/RevealFormatting.h"
#include "operations/SimilarFormat.h"

namespace {

// Answers every message at once.
struct TQuietHost : TMessageBoxHost {
  std::int32_t Shown = 0;
  TModalResult RunMessageDialog() override {
    ++Shown;
    return mrOk;
  }
};

void BM_SelectSimilarFormatting(benchmark::State& state) {
  TQuietHost host;
  TMessageBoxHost* previous = SetMessageBoxHost(&host);
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  PaginateIfNeeded(doc);
  // A word of the second body paragraph; the character variant, the
  // paragraph variant or both.
  const bool byChar = state.range(0) != 1, byPar = state.range(0) != 0;
  std::int32_t fragments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SetSelection(doc, 2, 4, 2, 9, 0);
    state.ResumeTiming();
    SelectSimilarFormatting(doc, byChar, byPar);
    fragments = doc.Selection->GetCount();
  }
  state.counters["fragments"] = fragments;
  SetMessageBoxHost(previous);
}
BENCHMARK(BM_SelectSimilarFormatting)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_RevealWholeDocument(benchmark::State& state) {
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  TFragment whole;
  GetMainAndNotesRange(doc, whole);
  TCompoundFragment* all = AllocCompoundFragment();
  *all->GetItem(0) = whole;
  for (auto _ : state) {
    doc.RevealSelection->Clear();
    RevealFormatting(doc, *all);
  }
  state.counters["entries"] = doc.Reveal.Tables[0].Count() + doc.Reveal.Tables[1].Count();
  ReleaseCompoundFragment(all);
}
BENCHMARK(BM_RevealWholeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
