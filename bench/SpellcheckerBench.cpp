// The US English checker on its own, each figure beside the same work done by
// the system's spelling engine with its en_US dictionary (hunspell-en-us):
//   - a typed word's check without the known-word cache, over 100,000 list
//     words of which 2 % are misspelt (aim: at least 50,000 words a second),
//     and the same with the cache (aim: 1,000,000 words a second);
//   - the suggestions for a misspelt word (aims: median under 2 ms, 99th
//     percentile under 10 ms);
//   - every word of a generated 1,000-page text (list words with Zipf
//     frequencies, 1 % misspelt) with the cache (aim: under 1.5 s);
//   - loading english.zlx and us.zlx (aim: under 100 ms).
// One core; the lexicons are the build's (app/Quillora/Spellcheck).
//   build/release/bench/bench_SpellcheckerBench
#include <benchmark/benchmark.h>

#include <hunspell.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/containers/Memory.h"
#include "core/settings/Options.h"
#include "proofing/Lexicon.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"

#include "bench/RunFolder.h"

namespace {

constexpr std::int32_t English = 1033;
const char* const engineAff = "/usr/share/hunspell/en_US.aff";
const char* const engineDic = "/usr/share/hunspell/en_US.dic";

// The path is taken from the running program, not the working directory:
// build/release/bench/bench_SpellcheckerBench gives build/release after two parent steps, and the
// app folder lies under that.
std::filesystem::path shippedFolder() {
  return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "Quillora" / "Spellcheck";
}

// The one checker the benchmarks share, made at the first call. A missing lexicon gives null,
// which is remembered for the rest of the run, so callers go through ready() before they use the
// pointer.
TSpellchecker* checker() {
  static TSpellchecker* c = [] () -> TSpellchecker* {
    const auto shipped = shippedFolder();
    if (!std::filesystem::exists(shipped / "english-us.asc")) return nullptr;
    const auto user = bench::RunTempPath("quillora-spellchecker-bench");
    std::filesystem::create_directories(user);
    // The folders and the options are set before the manager is asked for the checker. The user
    // folder is an empty one of this run, so no word list of the person running the benchmark can
    // change the figures.
    SetSpellcheckFolders({user.string() + "/", shipped.string() + "/", {}});
    Options.Spellcheck.Flags2 = 0x80 | 0x100;
    return GetSpellcheckManager().GetChecker(English, true);
  }();
  return c;
}

// The handle is made once and kept to the end of the process. Null means that the dictionary file
// is not there, and the benchmarks that need it then skip themselves.
Hunhandle* engine() {
  static Hunhandle* h =
      std::filesystem::exists(engineDic) ? Hunspell_create(engineAff, engineDic) : nullptr;
  return h;
}

// Words of the American list that the code page holds (letters and apostrophes).
const std::vector<std::string>& listWords() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    std::ifstream in("/usr/share/dict/american-english");
    std::string line;
    // A word with any other byte, such as an accented letter, is left out whole rather than
    // trimmed. If the list file cannot be opened the result is empty, which ready() reports.
    while (std::getline(in, line))
      if (!line.empty() && line.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'") ==
                               std::string::npos)
        out.push_back(line);
    return out;
  }();
  return words;
}

// One sequence serves all the word makers below. It starts from the same value in each run, but
// what a list holds also depends on how many numbers were drawn before it was made.
std::uint32_t seed = 7;
// The step wraps modulo 2^32 and the value returned is the part after the comma, 0 to 16777215.
// The lowest eight bits are dropped because in a generator of this kind they repeat after short
// periods.
std::uint32_t random24() { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFFFF; }

// A misspelling made from a word: a letter doubled or dropped.
std::string misspell(std::string W) {
  // The place is 1 to size - 1, so the first letter stays. A one-letter word gets 1, its end,
  // where inserting is still valid: "a" becomes "aa". W must not be empty, as size - 1 would wrap
  // round.
  const std::size_t at = 1 + random24() % std::max<std::size_t>(1, W.size() - 1);
  // Words of three letters or fewer are only ever doubled. With "house" and place 2, dropping
  // gives "hose" and doubling "houuse"; the first is still an English word, so a result is not
  // certain to be misspelt.
  if (random24() % 2 && W.size() > 3)
    W.erase(at, 1);
  else
    W.insert(at, 1, W[std::min(at, W.size() - 1)]);
  return W;
}

// Count words, evenly over the list, Percent of them misspelt.
std::vector<std::string> sampleWords(std::size_t Count, std::uint32_t Percent) {
  std::vector<std::string> out;
  const auto& list = listWords();
  for (std::size_t i = 0; i < Count; ++i) {
    // Stepping by a prime spreads the sample over the whole list and repeats no entry before all
    // were taken, unless the list's size is a multiple of 7919. The list must not be empty, or the
    // remainder divides by zero.
    const std::string& w = list[(i * 7919) % list.size()];
    out.push_back(random24() % 100 < Percent ? misspell(w) : w);
  }
  return out;
}

// The words of about 1,000 pages of 500 words, Zipf-like frequencies, 1 % misspelt.
const std::vector<std::string>& thousandPages() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> out;
    const auto& list = listWords();
    for (int i = 0; i < 500000; ++i) {
      // Adding 1 and dividing by 2^24 + 1 keeps u strictly between 0 and 1.
      const double u = (random24() + 1) / 16777217.0;
      // The cube favours the front of the list: half the draws have u below 0.5 and so fall in its
      // first eighth. In a list of 1001 words, u = 0.5 picks index 125.
      std::string w = list[static_cast<std::size_t>(u * u * u * static_cast<double>(list.size() - 1))];
      out.push_back(random24() % 100 == 0 ? misspell(w) : w);
    }
    return out;
  }();
  return words;
}

// Besides testing, this builds the checker and the word list before any timed loop starts. A
// caller must return at once on false.
bool ready(benchmark::State& State) {
  if (!checker() || listWords().empty()) {
    State.SkipWithError("no English lexicons or word list");
    return false;
  }
  return true;
}

void checkWords(benchmark::State& State, const std::vector<std::string>& Words, bool Cache) {
  TSpellchecker& c = *checker();
  std::int64_t misspelt = 0;
  for (auto _ : State) {
    // Reset for each pass, so that the counter shows the misspelt words of one pass, whatever the
    // number of iterations.
    misspelt = 0;
    for (const std::string& w : Words) misspelt += c.CheckWord(w, nullptr, Cache, nullptr, English) == wcMisspelt;
  }
  // The library multiplies this value by the iterations and divides by the time: 100,000 words in
  // 10 passes taking 20 s show as 50,000 words a second.
  State.counters["words/s"] = benchmark::Counter(static_cast<double>(Words.size()), benchmark::Counter::kIsIterationInvariantRate);
  State.counters["misspelt"] = static_cast<double>(misspelt);
}

void engineWords(benchmark::State& State, const std::vector<std::string>& Words) {
  // This first call also loads the dictionary, which keeps the loading out of the timed loop.
  if (!engine()) {
    State.SkipWithError("no hunspell en_US dictionary");
    return;
  }
  std::int64_t misspelt = 0;
  for (auto _ : State) {
    misspelt = 0;
    for (const std::string& w : Words) misspelt += Hunspell_spell(engine(), w.c_str()) == 0;
  }
  State.counters["words/s"] = benchmark::Counter(static_cast<double>(Words.size()), benchmark::Counter::kIsIterationInvariantRate);
  State.counters["misspelt"] = static_cast<double>(misspelt);
}

void BM_TypedWordCheck(benchmark::State& State) {
  if (!ready(State)) return;
  // Static, because the library may enter this function several times while it settles the number
  // of iterations, and again for the other cache argument; all of them check the same words.
  static const std::vector<std::string> words = sampleWords(100000, 2);
  const bool cache = State.range(0) != 0;
  // Words remembered from an earlier entry or benchmark would otherwise carry over into this one.
  checker()->ClearWordCaches();
  // With the cache, the words are known once: the timed passes find them there.
  if (cache)
    for (const std::string& w : words) checker()->CheckWord(w, nullptr, true, nullptr, English);
  checkWords(State, words, cache);
}
BENCHMARK(BM_TypedWordCheck)->ArgName("cache")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TypedWordCheckEngine(benchmark::State& State) {
  if (!ready(State)) return;
  static const std::vector<std::string> words = sampleWords(100000, 2);
  engineWords(State, words);
}
BENCHMARK(BM_TypedWordCheckEngine)->Unit(benchmark::kMillisecond);

void suggestions(benchmark::State& State, bool Engine) {
  if (!ready(State)) return;
  if (Engine && !engine()) {
    State.SkipWithError("no hunspell en_US dictionary");
    return;
  }
  std::vector<std::string> misspelt;
  // Every sampled word is altered, but some alterations give real words, so only those the checker
  // itself rejects are kept, for the engine's turn too.
  for (const std::string& w : sampleWords(2000, 100))
    if (checker()->CheckWord(w, nullptr, false, nullptr, English) == wcMisspelt) misspelt.push_back(w);
  misspelt.resize(std::min<std::size_t>(misspelt.size(), 300));
  std::vector<double> times;
  std::size_t at = 0;
  for (auto _ : State) {
    // The index wraps round, so fewer than 300 words are simply used again.
    const std::string& w = misspelt[at++ % misspelt.size()];
    // Each word is timed by itself, since a median and a percentile cannot be had from the
    // library's total.
    const auto start = std::chrono::steady_clock::now();
    if (Engine) {
      char** list = nullptr;
      const int n = Hunspell_suggest(engine(), &list, w.c_str());
      // The engine allocates the list, so it must be given back; this falls within the measured
      // time, as does the destruction of the string list in the other branch.
      Hunspell_free_list(engine(), &list, n);
    } else {
      TStringList found;
      // Passing a list asks for suggestions as well as the verdict. The cache stays off, so a word
      // used twice is worked out twice.
      checker()->CheckWord(w, nullptr, false, &found, English);
      benchmark::DoNotOptimize(found.Count);
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  State.counters["median ms"] = times[times.size() / 2];
  // With 300 times this is index 297, the third largest.
  State.counters["p99 ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
}

void BM_Suggestions(benchmark::State& State) { suggestions(State, false); }
BENCHMARK(BM_Suggestions)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_SuggestionsEngine(benchmark::State& State) { suggestions(State, true); }
BENCHMARK(BM_SuggestionsEngine)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ThousandPagesWithCache(benchmark::State& State) {
  if (!ready(State)) return;
  const auto& words = thousandPages();
  for (auto _ : State) {
    State.PauseTiming();
    // Each pass starts with an empty cache, so it pays for the first meeting with each word and
    // gains only from repeats within the text. The clearing itself is not timed.
    checker()->ClearWordCaches();
    State.ResumeTiming();
    std::int64_t misspelt = 0;
    for (const std::string& w : words) misspelt += checker()->CheckWord(w, nullptr, true, nullptr, English) == wcMisspelt;
    State.counters["misspelt"] = static_cast<double>(misspelt);
  }
  State.counters["words"] = static_cast<double>(words.size());
}
BENCHMARK(BM_ThousandPagesWithCache)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ThousandPagesEngine(benchmark::State& State) {
  if (!ready(State)) return;
  // The text is made once and kept, so the engine gets exactly the words of the benchmark above,
  // misspellings included.
  engineWords(State, thousandPages());
}
BENCHMARK(BM_ThousandPagesEngine)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadEnglishLexicons(benchmark::State& State) {
  const auto folder = shippedFolder();
  if (!std::filesystem::exists(folder / "english.zlx") || !std::filesystem::exists(folder / "us.zlx")) {
    State.SkipWithError("no English lexicons");
    return;
  }
  std::int64_t words = 0;
  for (auto _ : State) {
    words = 0;
    for (const char* name : {"english.zlx", "us.zlx"}) {
      // Buffer and lexicon are new for each file and pass, so reading, unpacking and freeing are
      // all in the measured time.
      TMemory data;
      data.LoadFromFile((folder / name).string());
      TSpellcheckLexicon lexicon;
      if (lexicon.LoadCompressed(data.View()) != TSpellcheckLexicon::TLoad::Loaded) {
        State.SkipWithError("a lexicon did not load");
        return;
      }
      words += lexicon.WordCount;
    }
  }
  State.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_LoadEnglishLexicons)->Unit(benchmark::kMillisecond);

void BM_LoadEngineDictionary(benchmark::State& State) {
  if (!std::filesystem::exists(engineDic)) {
    State.SkipWithError("no hunspell en_US dictionary");
    return;
  }
  // A handle of its own is made and destroyed each time, leaving the shared one from engine()
  // usable; the time covers both steps.
  for (auto _ : State) Hunspell_destroy(Hunspell_create(engineAff, engineDic));
}
BENCHMARK(BM_LoadEngineDictionary)->Unit(benchmark::kMillisecond);

}  // namespace
