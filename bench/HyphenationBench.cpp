// Hyphenation: every word of four letters or more of the English word list
// hyphenated with the module made at build time (aim: at least 500,000
// words a second), and opening the module with its English block (aim:
// under 20 ms). Pagination of the 1,000-page document of PaginationBench.cpp
// with its body text justified, without and with automatic hyphenation (aim:
// within 1.3 times), measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_HyphenationBench
//
// Figures of this version, release build, a machine under heavy load
// (processor time): 1,100,000 words a second; the module opened in 3 ms; 997
// justified pages in 156 ms, and with 5,800 hyphenated lines 991 pages in
// 172 ms. Wall and processor times vary by half on a loaded machine: compare
// two versions by their instruction counts (valgrind --tool=callgrind with
// --benchmark_filter and --benchmark_min_time=0).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/PagesDocument.h"
#include "core/utils/Locale.h"
#include "document/layout/Layout.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/model/Doc.h"
#include "document/layout/Line.h"
#include "document/model/Par.h"
#include "proofing/Hyphenation.h"

namespace {

// The build's program data: app/Quillora/ beside bench/.
std::string ModulePath() {
  return (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "Quillora" /
          "Hyphenation.dat")
      .string();
}

const std::vector<std::string>& EnglishWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    std::ifstream in("/usr/share/dict/american-english");
    std::string line;
    while (std::getline(in, line)) {
      std::u16string wide;
      Utf8ToWide(line, wide);
      std::string word;
      WideToAnsiCP(wide, 1252, word);
      if (word.size() >= 4) out.push_back(word);
    }
    return out;
  }();
  return words;
}

void BM_HyphenateEnglishList(benchmark::State& State) {
  THyphManager manager(ModulePath());
  TLangHyphData* english = manager.GetLangData(9);
  const std::vector<std::string>& words = EnglishWords();
  if (!english->HasModuleData || words.empty()) {
    State.SkipWithError("no hyphenation module or no English word list");
    return;
  }
  std::vector<std::int32_t> positions;
  for (auto _ : State) {
    for (const std::string& w : words) {
      english->Hyphenate(w, positions);
      benchmark::DoNotOptimize(positions.data());
    }
  }
  State.SetItemsProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(words.size()));
}
BENCHMARK(BM_HyphenateEnglishList)->Unit(benchmark::kMillisecond);

void BM_OpenModuleEnglish(benchmark::State& State) {
  std::vector<std::int32_t> positions;
  for (auto _ : State) {
    THyphManager manager(ModulePath());
    manager.GetLangData(9)->Hyphenate("hyphenation", positions);
    benchmark::DoNotOptimize(positions.data());
  }
}
BENCHMARK(BM_OpenModuleEnglish)->Unit(benchmark::kMillisecond);

THyphManager* benchManager = nullptr;

TDoc& justifiedDocument() {
  static TDoc* doc = [] {
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    for (std::int32_t i = 0; i < d->StoryParCounts[0]; ++i)
      if (!d->GetPar(i)->ParFormat().KeepWithNext) d->GetPar(i)->EditParFormat().Alignment = 3;
    benchManager = new THyphManager(ModulePath());
    TLineEndHyphenationServices& s = LineEndHyphenationServices();
    s.HasData = [](std::int32_t Lang) {
      TLangHyphData* data = benchManager->GetLangData(Lang);
      return data->HasModuleData || !data->UserHyphKeys.empty();
    };
    s.Hyphenate = [](std::int32_t Lang, const std::string& Word, std::vector<std::int32_t>& Positions) {
      benchManager->GetLangData(Lang)->Hyphenate(Word, Positions);
    };
    return d;
  }();
  return *doc;
}

void paginateJustified(benchmark::State& State, bool Hyphenate) {
  TDoc& doc = justifiedDocument();
  if (Hyphenate && !benchManager->GetLangData(9)->HasModuleData) {
    State.SkipWithError("no hyphenation module");
    return;
  }
  doc.Hyphenation.Auto = Hyphenate ? 1 : 0;
  std::int64_t hyphenated = 0;
  for (auto _ : State) {
    InvalidateAllLines(doc);
    ResetPages(doc);
    PaginateRange(doc, 0, 2147483647);
  }
  for (std::int32_t i = 0; i < doc.StoryParCounts[0]; ++i) {
    const TPar* p = doc.GetPar(i);
    for (std::int32_t k = 0; k < p->GetLineCount(); ++k)
      if (p->GetLine(k)->Flags & lnHyphenated) ++hyphenated;
  }
  State.counters["pages"] = doc.Pages->Count;
  State.counters["hyphenated_lines"] = static_cast<double>(hyphenated);
}

void BM_PaginateJustified(benchmark::State& State) { paginateJustified(State, false); }
void BM_PaginateJustifiedHyphenated(benchmark::State& State) { paginateJustified(State, true); }
BENCHMARK(BM_PaginateJustified)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateJustifiedHyphenated)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
