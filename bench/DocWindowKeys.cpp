// A key in the middle of a generated document of about 1,000 pages, on the
// headless back end: the key goes in as input, becomes key and character
// messages, runs the text-input operation, lays the paragraph out again and
// paints the changed lines. Each press is timed from the input to the end of
// its paint.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_DocWindowKeys
//
// Reported: the median and the 99th percentile of a key (aims: under 1 ms and
// under 16 ms), for typed letters and for the Right arrow; and for a space
// typed after a word with AutoCorrect while typing on (its key operation
// runs after the space) and off (aim: on, under 0.5 ms more at the median
// and 5 ms more at the 99th percentile than off).
//
// Figures of this version, release build, 988 pages: a typed letter median
// 0.73-0.79 ms, 99th percentile 2.3-2.8 ms; Right median 0.004 ms, 99th
// percentile 0.016 ms. A space after a word (machine shared with other
// builds): AutoCorrect off median 1.02 ms, p99 6.7 ms; on median 1.12 ms,
// p99 6.8 ms.
// With the replacement pairs found through a hash of their keys and a key's
// repaint narrowed to the lines it changed (callgrind, SpaceAfterAWord.../1,
// its 1,500 presses, the load of the document included): 32.4 -> 13.6
// billion instructions; AutoCorrect after the 500 spaces 13.7 -> 1.36
// billion (1.30 of it the one reading of the language's lists on the first
// space), painting 14.8 -> 8.4 billion (3.7 of it the page background the
// partial paints still fill whole). Wall time, load average 25-30 on 8
// cores: a typed letter median 0.91 -> 0.50-0.60 ms; a space with
// AutoCorrect off median 1.17 -> 0.52-0.60 ms, p99 6.4 -> 0.8-3.0 ms; on
// median 4.68 -> 0.59-0.64 ms, p99 13.4 -> 2.0-7.5 ms.
// With a partial paint clearing only the bands it copies, not the whole page
// (callgrind, SpaceAfterAWord.../1, instructions inside the paints of its
// 1,500 presses): 8.36 -> 5.10 billion. Wall time beside the version before,
// two runs each in turn at a load average of 12-15 on 8 cores: a typed letter
// median 0.52-0.77 -> 0.32-0.55 ms; a space with AutoCorrect on median
// 0.76-0.83 -> 0.38-0.39 ms, p99 11.8-14.1 -> 9.1-9.9 ms (off: p99 6.6-12.8
// -> 5.6-13.0 ms: the 99th percentile follows the machine's load).
#include <benchmark/benchmark.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/KeyPress.h"
#include "bench/RunFolder.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "operations/LocationPreview.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/forms/App.h"

namespace {


const std::string& thousandPages() {
  static const std::string name = [] {
    const auto p = bench::RunTempPath("quillora-bench-keys-1000-pages.rtf");
    std::ofstream out(p, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}}"
           "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\n";
    static const char* const words[] = {"the", "window", "page", "caret", "moves", "while", "keys",
                                        "arrive", "and", "text", "is", "painted", "at", "once"};
    std::mt19937 rng(17);
    for (int i = 0; i < 15000; ++i) {
      out << "\\pard\\sa120 ";
      const int n = 60 + static_cast<int>(rng() % 60);
      for (int w = 0; w < n; ++w) out << words[rng() % (sizeof words / sizeof *words)] << ' ';
      out << "\\par\n";
    }
    out << "}";
    return p.string();
  }();
  return name;
}

struct TKeysWorld {
  THeadlessBackend* Backend = nullptr;
  TForm* Frame = nullptr;
  TDoc* Doc = nullptr;

  TKeysWorld() {
    SetBackend(std::make_unique<THeadlessBackend>());
    Backend = HeadlessBackend();
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    // AutoCorrect's key operation and its options, with settings in memory.
    OptionsHolder().SetStorage(std::make_unique<TSettingsStorage>());
    InstallAutocorrectOptions();
    CreateAutocorrectManager();
    InstallAutocorrectWorkers();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    InstallDocWindow();
    DocFormHooks().OpenDocuments = [this] { return std::vector<TDoc*>{Doc}; };
    DocFormHooks().ActiveDoc = [this] { return Doc; };
    // Every key ends a location preview, as the shell fills the hook.
    DocFormHooks().EndLocationPreview = [](TDoc* D) {
      if (D && LocationPreviewState(*D) != 0) EndLocationPreview(*D);
    };
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetBounds(0, 0, 1000, 800);
    App->MainForm = Frame;
    Frame->Show();
    Doc = new TDoc(false);
    TDocOpeningOptions o;
    o.FileName = thousandPages();
    LoadDocument(*Doc, o);
    Doc->Form->RelayoutView();
    Doc->Form->ActivateWindow();
    PaginateIfNeeded(*Doc);
    // The caret in the middle of the document, shown.
    MoveCaretTo(*Doc, Doc->GetParCount() / 2, 10, 0, 0);
    ScrollCaretIntoView(*Doc, ScrollHalfWay);
    Doc->Form->SetFocus();
    Run();
  }

  void Run() { keybench::RunPendingMessages(); }

  // One press and release; the time until its paint is done.
  double Press(std::uint32_t Keysym) { return keybench::TimedKeyPress(*Backend, *Frame, Keysym); }
};

TKeysWorld& world() {
  static TKeysWorld w;
  return w;
}

void report(benchmark::State& State, std::vector<double>& Times) {
  std::sort(Times.begin(), Times.end());
  State.counters["median ms"] = Times[Times.size() / 2];
  State.counters["p99 ms"] = Times[std::min(Times.size() - 1, Times.size() * 99 / 100)];
  State.counters["pages"] = world().Doc->Pages->Count;
}

void BM_TypedLetterInTheMiddle(benchmark::State& State) {
  TKeysWorld& w = world();
  std::vector<double> times;
  std::mt19937 rng(3);
  for (auto _ : State) {
    const double ms = w.Press(XKB_KEY_a + rng() % 26);
    State.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  report(State, times);
}
BENCHMARK(BM_TypedLetterInTheMiddle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_RightArrowInTheMiddle(benchmark::State& State) {
  TKeysWorld& w = world();
  std::vector<double> times;
  for (auto _ : State) {
    const double ms = w.Press(XKB_KEY_Right);
    State.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  report(State, times);
}
BENCHMARK(BM_RightArrowInTheMiddle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

// A space after a word: two letters typed untimed, then the space timed;
// the count of spaces after which AutoCorrect changed something is shown.
// Argument 1: AutoCorrect while typing on; 0: off.
void BM_SpaceAfterAWordInTheMiddle(benchmark::State& State) {
  TKeysWorld& w = world();
  const std::uint16_t saved = Options.Autocorrect.Flags;
  if (State.range(0)) Options.Autocorrect.Flags |= acfWhileTyping;
  else Options.Autocorrect.Flags &= static_cast<std::uint16_t>(~acfWhileTyping);
  std::vector<double> times;
  std::mt19937 rng(5);
  std::int32_t corrected = 0;
  // Each variant types into a paragraph of its own, so both start alike.
  MoveCaretTo(*w.Doc, w.Doc->GetParCount() / 2 + 40 + 20 * static_cast<std::int32_t>(State.range(0)), 10, 0, 0);
  ScrollCaretIntoView(*w.Doc, ScrollHalfWay);
  w.Run();
  for (auto _ : State) {
    w.Press(XKB_KEY_a + rng() % 26);
    w.Press(XKB_KEY_a + rng() % 26);
    LastAutocorrect().LastRule = -1;
    const double ms = w.Press(XKB_KEY_space);
    if (LastAutocorrect().LastRule >= 0) ++corrected;
    State.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
  }
  Options.Autocorrect.Flags = saved;
  report(State, times);
  State.counters["corrected"] = corrected;
}
BENCHMARK(BM_SpaceAfterAWordInTheMiddle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
