// Spelling and word completion on English text made from the word list:
// the check of a whole generated document with 1 % misspelt words (aim: a
// 1,000-page document in under 4 s), word completion with 20,000 learned
// words and 50,000 phrases in a 10-page document (aim: median under 3 ms),
// and reading a 5 MB completion cache (aim: under 300 ms).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/CompletionCache.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCompletion.h"
#include "tests/document/TextDocFixture.h"

#include "bench/RunFolder.h"

namespace {

// 1033 (0x0409) is the Windows language identifier of US English.
constexpr std::int32_t English = 1033;

// The build's program data: app/Quillora/Spellcheck beside bench/.
bool UseShippedCheckers() {
  // The path comes from the running program, not the working folder, so the benchmark can be
  // started from anywhere. Two parent steps drop the file name and then its folder.
  const auto shipped =
      std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "Quillora" / "Spellcheck";
  if (!std::filesystem::exists(shipped / "english-us.asc")) return false;
  const auto user = bench::RunTempPath("quillora-spelling-bench");
  std::filesystem::create_directories(user);
  SetSpellcheckFolders({user.string() + "/", shipped.string() + "/", {}});
  return true;
}

const std::vector<std::string>& ListWords() {
  // The list is read once, at the first call. A missing file gives an empty list, so callers must
  // test for that before they draw words.
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    std::ifstream in("/usr/share/dict/american-english");
    std::string line;
    // Keeps plain lower-case words of three letters or more, so names and forms such as "dog's"
    // drop out, and FillDocument can count on a second letter.
    while (std::getline(in, line))
      if (line.size() >= 3 && line.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos)
        out.push_back(line);
    return out;
  }();
  return words;
}

// One state serves all the benchmarks. A run repeats exactly, but the words a benchmark gets
// depend on the draws made before it.
std::uint32_t seed = 1;
// A linear congruential generator wrapping at 32 bits. The low 8 bits, the least random ones, are
// shifted out, which leaves 0 to 16,777,215.
std::uint32_t Random() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; }

// Zipf-like: low indexes far more often.
const std::string& ZipfWord() {
  const auto& w = ListWords();
  // Adding 1 and dividing by 2^24 + 1 keeps u strictly between 0 and 1.
  const double u = (Random() + 1) / 16777217.0;
  // Cubing pulls the index down: u = 0.5 lands an eighth of the way into the list, so half the
  // draws fall in that first eighth. The list must not be empty, as size() - 1 would wrap.
  return w[static_cast<std::size_t>(u * u * u * static_cast<double>(w.size() - 1))];
}

// Pages of about 500 words in paragraphs of 100; one word in a hundred misspelt.
void FillDocument(TTextDoc& D, int Pages) {
  for (int p = 0; p < Pages * 5; ++p) {
    std::string text;
    for (int k = 0; k < 100; ++k) {
      std::string w = ZipfWord();
      // Doubles the second letter, so "cat" becomes "caat".
      if (Random() % 100 == 0) w.insert(1, 1, w[1]);
      if (!text.empty()) text += ' ';
      text += w;
    }
    D.Add(text, TParEnd::Mark, StoryMain, English);
  }
}

void BM_CheckWholeDocument(benchmark::State& State) {
  if (!UseShippedCheckers() || ListWords().empty()) {
    State.SkipWithError("no English lexicons or word list");
    return;
  }
  Options.Spellcheck.Flags2 = 0x80 | 0x100 | 0x40;
  TTextDoc d;
  FillDocument(d, static_cast<int>(State.range(0)));
  const std::int32_t last = d.doc.GetParCount() - 1;
  TFragment all{{0, 0, 0, 0}, {last, d.doc.GetPar(last)->GetLength() - 1, 0, 0}};
  for (auto _ : State) {
    // Reset inside the timed loop, so its cost is part of the figure.
    GetSpellcheckManager().ResetSpellcheck();
    benchmark::DoNotOptimize(SpellcheckDocument(d.doc, smRange, &all));
  }
  FreeSpellcheckGlobals();
}
// One pass for each size; 1,000 pages make 5,000 paragraphs, or 500,000 words.
BENCHMARK(BM_CheckWholeDocument)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SuggestCompletion(benchmark::State& State) {
  if (!UseShippedCheckers() || ListWords().empty()) {
    State.SkipWithError("no English lexicons or word list");
    return;
  }
  Options.Spellcheck.Flags2 = 0x80 | 0x100;
  Options.Edit.Flags |= 0x1000;
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(English, true);
  for (int i = 0; i < 20000; ++i) checker->CollectCompletionWord(ZipfWord());
  for (int i = 0; i < 50000; ++i) checker->CountCompletionPhrase(ZipfWord() + " " + ZipfWord());
  TTextDoc d;
  FillDocument(d, 10);
  d.Add("the comp", TParEnd::Mark, StoryMain, English);
  // Offset 8 is the length of "the comp", so the caret stands right after the unfinished word.
  d.doc.Caret = TTextPos{d.doc.GetParCount() - 1, 8, 0, 0};
  for (auto _ : State) benchmark::DoNotOptimize(SuggestCompletion(d.doc, false));
  FreeSpellcheckGlobals();
}
BENCHMARK(BM_SuggestCompletion)->Unit(benchmark::kMillisecond);

void BM_ReadCompletionCache(benchmark::State& State) {
  TCompletionEntries words, phrases;
  std::size_t bytes = 0;
  // The bound is 5 * 2^20 = 5,242,880 bytes. The test for an empty list also guards the remainder
  // below against division by zero.
  for (int i = 0; bytes < 5u << 20 && !ListWords().empty(); ++i) {
    words.emplace_back(ListWords()[static_cast<std::size_t>(i) % ListWords().size()], i % 50);
    phrases.emplace_back(ZipfWord() + " " + ZipfWord(), i % 7);
    bytes += words.back().first.size() + phrases.back().first.size() + 12;
  }
  const std::string file = WriteCompletionCache(words, phrases);
  TCompletionEntries w, p;
  for (auto _ : State) benchmark::DoNotOptimize(ReadCompletionCache(file, w, p));
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) * static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ReadCompletionCache)->Unit(benchmark::kMillisecond);

}  // namespace
