// Similar-format selection over the generated document of about 1,000 pages
// (aim: under 200 ms), laid out first as a document open in its window is;
// and revealing the formatting of the whole document alone.
// Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_RevealFormattingBench
//
// Normalizing 20,000 overlapping fragments (a selection collected piece by
// piece, as revealing or finding does): aim under 5 ms; 4.1 ms in this
// version at a load average of about 25 (153 ms while overlapping fragments
// were deleted one at a time).
//
// Figures of this version, release build, load average about 42: similar
// formatting 11.8-12.8 ms for each of the three variants (783 to 886
// fragments found); revealing the whole document 12.9 ms.
#include <benchmark/benchmark.h>

#include <random>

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


void BM_NormalizeOverlappingFragments(benchmark::State& state) {
  // 20,000 fragments in a random order over 20,000 paragraphs, most of them
  // overlapping their neighbours, some empty.
  constexpr std::int32_t count = 20000;
  std::mt19937 random(85);
  TCompoundFragment pieces;
  pieces.SetCount(count);
  for (std::int32_t i = 0; i < count; ++i) {
    const auto par = static_cast<std::int32_t>(random() % 20000), offset = static_cast<std::int32_t>(random() % 80);
    const std::int32_t span = static_cast<std::int32_t>(random() % 3);
    const std::int32_t end = span ? static_cast<std::int32_t>(random() % 80) : offset + static_cast<std::int32_t>(random() % 8);
    MakeFragment(par, offset, par + span, end, *pieces.GetItem(i));
  }
  TCompoundFragment work;
  std::int32_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    work.SetCount(0);
    work.AddFragments(pieces);
    state.ResumeTiming();
    work.Normalize();
    left = work.GetCount();
  }
  state.counters["fragments"] = left;
}
BENCHMARK(BM_NormalizeOverlappingFragments)->Unit(benchmark::kMillisecond);

}  // namespace
