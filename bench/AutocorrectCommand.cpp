// The AutoCorrect command over a whole generated document in AutoCorrect-all
// mode (the first question answered "AutoCorrect All", none after it): every
// paragraph is swept twice, each rule at each word end run as an operation,
// the changes chained into one Undo. About one word in forty is a
// misspelling the replacement pairs know.
//   build/release/bench/bench_AutocorrectCommand
//
// Reported: the time of a run over 10, 30 and 100 pages (aim: under 5 s at
// 100 pages) and the time per page, which must stay alike from 10 to 100
// pages (the pass is linear).
//
// Figures of this version, release build, processor time (the machine was
// shared): 10 pages 0.31 s, 30 pages 0.48 s, 100 pages 2.0 s; 0.016-0.031 s
// per page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"

namespace {

// About 500 words a page in paragraphs of 60-120 words.
std::string pagesRtf(int Pages) {
  static const char* const words[] = {"the", "writer", "checks", "each", "line", "while", "words",
                                      "arrive", "and", "text", "is", "corrected", "at", "once"};
  std::mt19937 rng(11);
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}\\lang1033\n";
  int total = 0;
  while (total < Pages * 500) {
    rtf += "\\pard\\sa120 ";
    const int n = 60 + static_cast<int>(rng() % 60);
    for (int w = 0; w < n; ++w) {
      rtf += rng() % 40 == 0 ? "teh" : words[rng() % (sizeof words / sizeof *words)];
      rtf += w + 1 < n ? " " : ".";
    }
    rtf += "\\par\n";
    total += n;
  }
  return rtf + "}";
}

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterDocumentFormats();
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  FileServices().Quiet = true;
  OptionsHolder().SetStorage(std::make_unique<TSettingsStorage>());
  InstallAutocorrectOptions();
  CreateAutocorrectManager();
  InstallAutocorrectWorkers();
  AutocorrectPassHooks().Ask = [](TDoc&, const std::string&, const std::string&, std::int32_t, bool Waiting) {
    return std::int32_t(Waiting ? acaNone : acaAutoCorrectAll);
  };
}

void BM_AutoCorrectAllOverPages(benchmark::State& State) {
  setUp();
  const int pages = static_cast<int>(State.range(0));
  const std::string rtf = pagesRtf(pages);
  std::int32_t changes = 0;
  for (auto _ : State) {
    State.PauseTiming();
    auto doc = std::make_unique<TDoc>(false);
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    LoadDocument(*doc, o);
    doc->ClearUndoHistory();
    doc->CurrentCharFormat.Language = 1033;
    State.ResumeTiming();
    changes = AutoCorrectCommand(*doc);
    State.PauseTiming();
    doc.reset();
    State.ResumeTiming();
  }
  State.counters["changes"] = changes;
  State.counters["pages"] = pages;
  State.counters["s per page"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(State.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AutoCorrectAllOverPages)->Arg(10)->Arg(30)->Arg(100)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
