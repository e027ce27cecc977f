// Document statistics (the statistics message and the NUMWORDS and NUMCHARS
// fields): the generated document of about 1,000 pages, laid out first
// (aim: under 50 ms), and single paragraphs of 10 KB, 100 KB and 1 MB of
// words, where the time per character must stay flat as the paragraph grows;
// the word and phrase frequencies of the 1,000-page document (aim: under 2 s).
// Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_StatisticsBench
//
// Figures of this version, release build (CPU time; the load average beside
// each): the 1,000-page document (480,000 words) 2.7-2.8 ms when its
// paragraphs' counts are kept from an earlier count; a first count 16-17 ms
// at load 3 (31-34 ms at loads 10-30 before runs of plain letters were
// passed eight at a time); one paragraph counted afresh 4.6-5.0 ns a
// character from 10 KB to 1 MB at load 3 (9.6 ns before). The word
// frequencies take 0.54-0.57 s at load 3-4 (0.63 s before a paragraph was
// held while its words were collected), peak memory 190 MB: the generated
// paragraphs have no sentence ends, so they give 12 million phrase entries,
// of which about 1.4 million repeat.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "bench/PagesDocument.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Statistics.h"
#include "document/model/TextAccess.h"
#include "operations/WritingStatistics.h"

namespace {

void BM_StatisticsOfPages(benchmark::State& state) {
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  PaginateIfNeeded(doc);
  TDocStatistics stats;
  for (auto _ : state) {
    ComputeStatistics(doc, false, stats);
    benchmark::DoNotOptimize(stats.WordCount);
  }
  state.counters["words"] = stats.WordCount;
  state.counters["pages"] = stats.PageCount;
}
BENCHMARK(BM_StatisticsOfPages)->Unit(benchmark::kMillisecond);

// The same with no paragraph's counts kept: the first count of a document.
void BM_StatisticsOfPagesFirstCount(benchmark::State& state) {
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  PaginateIfNeeded(doc);
  TDocStatistics stats;
  for (auto _ : state) {
    WordRulesChanged();
    ComputeStatistics(doc, false, stats);
    benchmark::DoNotOptimize(stats.WordCount);
  }
  state.counters["words"] = stats.WordCount;
}
BENCHMARK(BM_StatisticsOfPagesFirstCount)->Unit(benchmark::kMillisecond);

// One paragraph of Bytes characters: sentences of words of the vocabulary.
void fillOneParagraph(TDoc& doc, std::int64_t bytes) {
  for (std::int32_t i = 0; i < doc.GetParCount(); ++i) ReleasePar(doc.GetPar(i));
  doc.Pars->Clear();
  for (int s = 0; s < StoryCount; ++s) doc.StoryParCounts[s] = 0;
  std::mt19937 random(7);
  std::string text;
  int inSentence = 0;
  while (static_cast<std::int64_t>(text.size()) < bytes) {
    if (!text.empty()) text += ' ';
    text += bench::vocabulary[random() % (sizeof bench::vocabulary / sizeof bench::vocabulary[0])];
    if (++inSentence == 12) {
      text += '.';
      inSentence = 0;
    }
  }
  TPar* p = AllocPar(&doc, &doc.Refs);
  p->SetParFormat(DefaultParFormat);
  p->Content.AppendString(text);
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  doc.Pars->InsertItem(0, p);
  doc.StoryParCounts[StoryMain] = 1;
  p->Index = 0;
  RenewParIndices(doc, 0);
  ResetPages(doc);
}

void BM_StatisticsOfOneParagraph(benchmark::State& state) {
  TDoc doc(false);
  fillOneParagraph(doc, state.range(0));
  PaginateIfNeeded(doc);
  TDocStatistics stats;
  for (auto _ : state) {
    WordRulesChanged();  // the paragraph counted afresh each time
    ComputeStatistics(doc, false, stats);
    benchmark::DoNotOptimize(stats.WordCount);
  }
  state.counters["ns/char"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["words"] = stats.WordCount;
}
BENCHMARK(BM_StatisticsOfOneParagraph)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_WordFrequenciesOfPages(benchmark::State& state) {
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  std::size_t items = 0;
  for (auto _ : state) {
    doc.WordList.reset();
    RetrieveWordFrequencies(doc);
    items = doc.WordList ? doc.WordList->Items.size() : 0;
  }
  state.counters["items"] = static_cast<double>(items);
  // A digest of every item, group and occurrence record: a change meant to
  // make the retrieval faster must leave it as it was (166271971 on the
  // generated document; --benchmark_format=json shows it whole).
  std::uint64_t h = 1469598103934665603ull;
  auto mixIn = [&](std::uint64_t v) { h = (h ^ v) * 1099511628211ull; };
  if (doc.WordList) {
    for (const std::u16string& item : doc.WordList->Items) {
      for (const char16_t c : item) mixIn(c);
      mixIn(0xFFFF);
    }
    for (const std::int32_t g : doc.WordList->Groups) mixIn(static_cast<std::uint32_t>(g));
    for (std::int32_t i = 0; i < doc.WordList->Occurrences.Size; ++i) mixIn(doc.WordList->Occurrences.Data[i]);
  }
  state.counters["sum"] = static_cast<double>(h % 1000000007ull);
}
BENCHMARK(BM_WordFrequenciesOfPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
