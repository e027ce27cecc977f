// The AutoCorrect options dialog of English opened with the shipped
// replacement pairs (about 30,000 with the generated misspellings): the form
// made, its pair list filled, shown and painted, then closed; and a key typed
// into the Replace box letter by letter, the list following it.
//   build/release/bench/bench_AutocorrectOptionsDialog
//
// Reported: the time of one opening and closing (a user waits on both) with
// its parts ("copy": what Cancel puts back, "create", "fill": Setup with the
// list filled, "show": shown and painted, "close") and the number of pairs;
// the time of typing "xylophone" one letter at a time; the time of reading a
// language's options (the shipped pairs among them) when AutoCorrect is first
// used.
//
// Figures of this version, release build, headless, 30,262 pairs, load
// average about 20: an opening 8.6 ms (fill 0.6 ms, close 2.9 ms); typing
// 57-69 ms for the nine letters. When the list held a text per pair it took
// 188-327 ms: filling 33-54 ms (the scroll bar and the painting brought up to
// date after each of the 30,000 rows) and closing 157-268 ms (the owner told
// of each row deleted).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "proofing/AutocorrectOptions.h"
#include "ui/dialogs/autocorrect/AutocorrectOptionsForm.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"

namespace {

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  OptionsHolder().SetStorage(std::make_unique<TSettingsStorage>());
  InstallAutocorrectOptions();
  CreateAutocorrectManager();
  AutocorrectLangOptions(1033);
}

double since(std::chrono::steady_clock::time_point T) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T).count();
}

void BM_OpenAutocorrectOptions(benchmark::State& State) {
  setUp();
  TAutocorrectLangOptions& options = AutocorrectLangOptions(1033);
  double copy = 0, create = 0, fill = 0, show = 0, close = 0;
  for (auto _ : State) {
    auto t = std::chrono::steady_clock::now();
    // What the dialog keeps for Cancel.
    auto saved = std::make_unique<TAutocorrectLangOptions>(options);
    copy += since(t);
    t = std::chrono::steady_clock::now();
    auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
    create += since(t);
    t = std::chrono::steady_clock::now();
    form->Setup(options, u"");
    fill += since(t);
    t = std::chrono::steady_clock::now();
    form->Show();
    form->Repaint();
    show += since(t);
    t = std::chrono::steady_clock::now();
    form->Free();
    saved.reset();
    close += since(t);
  }
  const auto n = static_cast<double>(State.iterations());
  State.counters["copy"] = copy / n;
  State.counters["create"] = create / n;
  State.counters["fill"] = fill / n;
  State.counters["show"] = show / n;
  State.counters["close"] = close / n;
  State.counters["pairs"] = options.RplcTxt.GetCount();
}
BENCHMARK(BM_OpenAutocorrectOptions)->Unit(benchmark::kMillisecond);

// The options of a language read from the shipped lists and the settings, as
// the first use of AutoCorrect in a run (the first opening of the dialog, the
// first word typed) reads them.
void BM_LoadLanguageOptions(benchmark::State& State) {
  setUp();
  std::int32_t pairs = 0;
  for (auto _ : State) {
    auto options = std::make_unique<TAutocorrectLangOptions>();
    LoadLangOptions(*options, 9);
    pairs = options->RplcTxt.GetCount();
  }
  State.counters["pairs"] = pairs;
}
BENCHMARK(BM_LoadLanguageOptions)->Unit(benchmark::kMillisecond);

void BM_TypeIntoTheReplaceBox(benchmark::State& State) {
  setUp();
  TAutocorrectLangOptions& options = AutocorrectLangOptions(1033);
  auto* form = CreateForm<TAutocorrectOptionsForm>(nullptr);
  form->Setup(options, u"");
  const std::u16string word = u"xylophone";
  std::int32_t top = 0;
  for (auto _ : State) {
    for (std::size_t i = 1; i <= word.size(); ++i) form->RplcEdt->SetTextW(word.substr(0, i));
    top = form->RplcLstBx->GetTopIndex();
    form->RplcEdt->SetTextW(u"");
  }
  State.counters["top"] = top;
  form->Free();
}
BENCHMARK(BM_TypeIntoTheReplaceBox)->Unit(benchmark::kMillisecond);

}  // namespace
