// Walks and rebuilds the content streams of many paragraphs: normalisation,
// character text and wide text, as loading and editing a large document does.
#include <benchmark/benchmark.h>

#include <vector>

#include "document/model/Par.h"

namespace {

// A paragraph of ordinary prose: text runs with a few formatting changes,
// one redundant pair, a tab and the closing mark (about 300 bytes).
void fillParagraph(TPar* par, int n) {
  TMemory& c = par->Content;
  c.SetSize(0);
  c.AppendString("The quick brown fox jumps over the lazy dog, ");
  AppendContentRecord(c, cfBold, 1);
  c.AppendString("again and again ");
  AppendContentRecord(c, cfBold, 0);
  AppendContentRecord(c, cfItalic, n & 1);
  AppendContentRecord(c, cfItalic, 0);
  c.AppendString("while the farmer sleeps in the afternoon sun, ");
  AppendContentRecord(c, ccSpecialChar, scTab);
  AppendContentRecord(c, cfSize, 28);
  c.AppendString("and nobody notices what happens in the yard until the evening comes around. ");
  AppendContentRecord(c, cfSize, 24);
  c.AppendString("Then the dog wakes up.");
  AppendContentRecord(c, ccSpecialChar, scParagraphMark);
  par->Flags = 0;
}

void BM_WalkAndRebuild(benchmark::State& state) {
  const auto count = static_cast<int>(state.range(0));
  std::vector<TPar*> pars;
  pars.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    TPar* par = AllocPar(nullptr);
    fillParagraph(par, i);
    pars.push_back(par);
  }
  std::int64_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < count; ++i) fillParagraph(pars[static_cast<size_t>(i)], i);
    state.ResumeTiming();
    for (TPar* par : pars) {
      par->NormalizeContent();
      par->RebuildCharText();
      par->BuildWideText();
      benchmark::DoNotOptimize(par->OffsetToStreamPos(par->GetLength() / 2));
      // And back from the end, item by item.
      std::int32_t items = 0;
      for (std::int32_t pos = par->Content.Size; pos > 0; pos = ContentPrevItem(par->Content, pos)) ++items;
      benchmark::DoNotOptimize(items);
      bytes += par->Content.Size;
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetComplexityN(count);
  for (TPar* par : pars) ReleasePar(par);
}
BENCHMARK(BM_WalkAndRebuild)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
