// Hyphenation: every word of four letters or more of the English word list
// hyphenated with the module made at build time (aim: at least 500,000
// words a second), and opening the module with its English block (aim:
// under 20 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/utils/Locale.h"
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

}  // namespace
