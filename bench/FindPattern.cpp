// Find over 100 MB of document text (UTF-16, 50 million characters in
// paragraphs of about 500): every occurrence of a plain word, and of a
// wildcard pattern. Bytes processed count the UTF-16 text scanned.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "tests/ui/panels/find/FakeSearchText.h"
#include "ui/panels/find/Matcher.h"

namespace {

// A lower bound, not an exact size: 52,428,800 UTF-16 units, or 104,857,600 bytes, and the last
// paragraph added runs past it.
constexpr std::size_t kTextChars = 50u * 1024u * 1024u;

// Built on the first call and kept for the run, so both benchmarks scan the same text. FindAll
// calls it ahead of its loop, which keeps the building out of the timing.
TFakeSearchText& Document() {
  static TFakeSearchText doc = [] {
    static const char16_t* kWords[] = {
        u"the",     u"quick",    u"brown",   u"fox",     u"jumps",  u"over",     u"lazy",    u"dog",
        u"string",  u"thinking", u"sing",    u"table",   u"paper",  u"window",   u"letter",  u"document",
        u"format",  u"para",     u"graph",   u"section", u"column", u"tab",      u"style",   u"\u00e9t\u00e9",
        u"r\u00e9sum\u00e9", u"na\u00efve", u"caf\u00e9", u"word", u"processor", u"sting", u"search", u"replace"};
    constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    TFakeSearchText d;
    // The fixed seed gives the same text, and so the same match count, on every run. It must not
    // be zero: shifts and XORs would then yield zero forever.
    std::uint32_t state = 12345;
    auto next = [&state] {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      return state;
    };
    std::size_t total = 0;
    while (total < kTextChars) {
      std::u16string par;
      while (par.size() < 500) {
        if (!par.empty()) par += next() % 12 == 0 ? u", " : u" ";
        // The rare word is missing from kWords, so it enters the text only here, about once in
        // 20,000 words.
        par += next() % 20000 == 0 ? u"quillwort" : kWords[next() % kWordCount];
      }
      par += u'.';
      par += char16_t(2);
      total += par.size();
      d.AddPar(std::move(par));
    }
    return d;
  }();
  return doc;
}

void FindAll(benchmark::State& state, const char16_t* pattern, bool wildcards) {
  TFakeSearchText& doc = Document();
  // Clears what an earlier benchmark left; the flags must be set afterwards or this assignment
  // would wipe them.
  FindWindowState = TFindWindowState();
  FindWindowState.FindTextFlags = wildcards ? ftfWildcards : 0;
  std::int32_t pos = 1;
  if (!CompilePattern(*FindPattern, pattern, pos, 0, false, wildcards)) {
    state.SkipWithError("pattern refused");
    return;
  }
  std::size_t chars = 0;
  for (const auto& p : doc.Pars) chars += p.Text.size();
  std::int64_t found = 0;
  for (auto _ : state) {
    TSearchContext c;
    c.Text = &doc;
    c.Root = FindPattern.get();
    TSearchPos from{0, 0};
    TFindResult r;
    // Restarted on each pass, so the counter reports the matches of one pass, not their sum.
    found = 0;
    while (ScanText(c, from, from, r)) {
      ++found;
      // Resuming at the end of the last match keeps matches from overlapping.
      from = {r.EndPar, r.EndOffset};
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(chars * 2));
  state.counters["matches"] = static_cast<double>(found);
}

void BM_FindPlainWord(benchmark::State& state) { FindAll(state, u"quillwort", false); }
void BM_FindWildcards(benchmark::State& state) { FindAll(state, u"<[st]?{1,6}ing>", true); }

}  // namespace

BENCHMARK(BM_FindPlainWord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindWildcards)->Unit(benchmark::kMillisecond)->Iterations(3);
