// Sorting 10,000 paragraphs of random, sorted and reversed words through
// TDoc::PerformOperation (aim: under 50 ms each), its undo (aim: under
// 20 ms), and the history memory the sort keeps per paragraph (it must stay
// the same as the count grows: undo data linear in the count).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "operations/Editing.h"
#include "operations/Paragraphs.h"

namespace {

enum TWordOrder { woRandom, woSorted, woReversed };

// The fixed seed makes the three orders hold the same words, each of 3 to 10 lowercase letters;
// duplicates can occur.
std::vector<std::string> words(std::int32_t count, TWordOrder order) {
  std::mt19937 rng(17);
  std::vector<std::string> out;
  for (std::int32_t i = 0; i < count; ++i) {
    std::string w;
    const int n = 3 + static_cast<int>(rng() % 8);
    for (int k = 0; k < n; ++k) w += static_cast<char>('a' + rng() % 26);
    out.push_back(w);
  }
  // Reversed order needs the sort too: b, c, a becomes a, b, c and then c, b, a.
  if (order != woRandom) std::sort(out.begin(), out.end());
  if (order == woReversed) std::reverse(out.begin(), out.end());
  return out;
}

void fill(TDoc& doc, const std::vector<std::string>& pars) {
  doc.InitNewDocument();
  std::string all;
  for (std::size_t i = 0; i < pars.size(); ++i) all += (i ? "\r" : "") + pars[i];
  // Closes the last word's paragraph and leaves "end" as one more after it, so the words are
  // exactly paragraphs 0 to count - 1.
  all += "\rend";
  TMemory m;
  m.AppendString(all);
  doc.BeginOperation(nullptr);
  InsertPlainText(doc, m, TTextPos{}, 0);
  doc.EndOperation();
}

void BM_SortParagraphs(benchmark::State& state) {
  RegisterParagraphWorkers();
  const auto count = static_cast<std::int32_t>(state.range(0));
  const auto order = static_cast<TWordOrder>(state.range(1));
  double undoSeconds = 0;
  std::int64_t memory = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TDoc doc(false);
    fill(doc, words(count, order));
    // last is the index of the last word, not a count: 999 for 1000 words, which keeps the "end"
    // paragraph out of the sort.
    std::int32_t first = 0, last = count - 1;
    std::uint8_t descending = 0;
    const std::int64_t before = doc.HistoryMemorySize();
    state.ResumeTiming();
    doc.PerformOperation(okSortPars, {&first, &last, &descending});
    state.PauseTiming();
    // Read before the undo, so that it counts what the sort alone added; the last iteration's
    // figure is the one reported.
    memory = doc.HistoryMemorySize() - before;
    const auto t0 = std::chrono::steady_clock::now();
    // The undo is timed by its own clock while the benchmark's is paused, and is skipped when the
    // sort left no step to undo.
    if (doc.CanUndo()) doc.UndoStep(true);
    undoSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.ResumeTiming();
  }
  // undoSeconds is a sum over the iterations: 0.03 s over 2 of them gives 15 ms.
  state.counters["undo_ms"] = 1000 * undoSeconds / static_cast<double>(state.iterations());
  state.counters["history_bytes_per_par"] = static_cast<double>(memory) / count;
}

}  // namespace

// Two counts by three orders make six runs; the order travels as an integer and is cast back in
// the benchmark.
BENCHMARK(BM_SortParagraphs)
    ->ArgsProduct({{1000, 10000}, {woRandom, woSorted, woReversed}})
    ->Unit(benchmark::kMillisecond);
