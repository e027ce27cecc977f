// Pagination of a generated document of about 1,000 letter pages: body
// paragraphs of 40-110 words with widow control, a heading that keeps with
// the next paragraph every eight paragraphs, and every ten pages a footnote
// and a table of four rows of three cells. Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_PaginationBench
//
// BM_PaginateFromScratch: every line laid out and every page composed.
// BM_PaginateLaidOutLines: pages composed again over lines already laid out.
// BM_TypeInTheMiddle: one character typed into a paragraph on the middle page
// through the text-input operation, which lays the paragraph out again and
// brings the pages in view up to date; median, 90th and 99th percentiles
// reported (aims: median under 0.1 ms, 99th percentile under 2 ms).
// Every benchmark reports the process's peak resident memory.
//
// Figures of this version, release build, one core of a machine under heavy
// load (processor time): 997 pages and 8,800 paragraphs from scratch
// 150-275 ms; composing the pages again over laid-out lines 14-21 ms; a
// typed character 44-84 us median, 66-133 us at the 90th percentile,
// 0.8-1.3 ms at the 99th, 15-26 ms at most; peak memory 47-51 MB for the
// whole process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/PagesDocument.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "operations/Editing.h"

namespace {

double threadNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

TDoc& benchDocument() {
  static TDoc* doc = [] {
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    return d;
  }();
  return *doc;
}

void BM_PaginateFromScratch(benchmark::State& state) {
  TDoc& doc = benchDocument();
  for (auto _ : state) {
    InvalidateAllLines(doc);
    ResetPages(doc);
    PaginateRange(doc, 0, 2147483647);
  }
  state.counters["pages"] = doc.Pages->Count;
  state.counters["paragraphs"] = doc.GetParCount();
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_PaginateLaidOutLines(benchmark::State& state) {
  TDoc& doc = benchDocument();
  PaginateIfNeeded(doc);
  for (auto _ : state) {
    ResetPages(doc);
    PaginateRange(doc, 0, 2147483647);
  }
  state.counters["pages"] = doc.Pages->Count;
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_TypeInTheMiddle(benchmark::State& state) {
  RegisterEditingWorkers();
  TDoc& doc = benchDocument();
  InvalidateAllLines(doc);
  ResetPages(doc);
  PaginateRange(doc, 0, 2147483647);
  TDocLayout& layout = GetDocLayout(doc);
  layout.ClientWidth = 1000;
  layout.ClientHeight = 900;
  // The caret in a body paragraph on the middle page, that page in view.
  const std::int32_t middle = doc.Pages->Count / 2;
  TPage* page = doc.Pages->Get<TPage>(middle);
  const TLine* first = page->FindFirstLine(1u << StoryMain);
  std::int32_t par = first ? first->Par->Index + 1 : 0;
  while (doc.GetPar(par)->ParFormat().InTable || doc.GetPar(par)->ParFormat().KeepWithNext) ++par;
  ArrangePages(doc);
  doc.ViewOrigin.Y = page->PixelBounds.Top;
  doc.Caret = TTextPos{par, 10, 0, 0};
  doc.PostActions[0].CaretPos = doc.Caret;
  const char* text = "the quick brown fox jumps over the lazy dog ";
  TMemory input;
  std::uint16_t flags = 0;
  std::vector<double> times;
  const std::int64_t composed = layout.PagesComposed;
  int typed = 0;
  for (auto _ : state) {
    input.SetSize(0);
    input.AppendByte(static_cast<std::uint8_t>(text[typed % 44]));
    const double start = threadNanos();
    doc.PerformOperation(okInputText, {&input, &flags});
    times.push_back(threadNanos() - start);
    ++typed;
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_us"] = times[times.size() / 2] / 1000.0;
    state.counters["p90_us"] = times[times.size() * 9 / 10] / 1000.0;
    state.counters["p99_us"] = times[times.size() * 99 / 100] / 1000.0;
    state.counters["max_us"] = times.back() / 1000.0;
  }
  state.counters["pages_recomposed_per_char"] =
      static_cast<double>(layout.PagesComposed - composed) / std::max(1, typed);
  state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

BENCHMARK(BM_PaginateFromScratch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateLaidOutLines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInTheMiddle)->Iterations(2000)->Unit(benchmark::kMicrosecond);
