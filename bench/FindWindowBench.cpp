// The Find / Replace window on the headless back end over the generated
// 1,000-page document (bench/PagesDocument.h), driven as its buttons drive
// it: Find & Select All of a word of the vocabulary (about 10,000
// occurrences, aim under 300 ms); Replace All of it by a longer word up to
// the refreshed document (aim under 1.5 s) and its undo (aim under 1 s); Find
// Next of a word the document lacks (aim under 50 ms); and a Replace All
// stopped by Escape, a message posted while it runs, which must stop within
// the interval at which a scan processes messages (aim under 1.1 s from the
// posting), keep what it replaced, and come back whole with one undo.
//
// Figures of this version, release build, a machine under heavy load (load
// average 25 on 8 cores): Select All 102 ms (10,856 selected); Replace All
// 298 ms; its undo 50 ms; Find Next of an absent word 40 ms. The Replace All
// ends before the scan's first processing of messages (FindPumpInterval), so
// the Escape posted into it is seen after the command, 221 ms from the
// posting to the end; all replacements kept, one undo restoring the original.
// (Earlier: Replace All 4.0 s, while a replaced word just before a note
// reference broke the reference and the field index was rebuilt after every
// edit; Find Next 96 ms, while each run of text went through a conversion.)
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_FindWindowBench
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "bench/PagesDocument.h"
#include "core/text/CharClasses.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/framework/controls/UnicodeLists.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/panels/FindForm.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/panels/find/Pattern.h"
#include "ui/shell/Startup.h"

namespace {

struct TQuietHost : TMessageBoxHost {
  TModalResult RunMessageDialog() override { return MessageRequest.Kind == mkConfirmation ? mrNo : mrOk; }
};

TDoc*& benchDoc() {
  static TDoc* doc = nullptr;
  return doc;
}

TFindReplaceForm& window() {
  static TFindReplaceForm* form = [] {
    static TQuietHost host;
    SetMessageBoxHost(&host);
    SetBackend(std::make_unique<THeadlessBackend>());
    InstallEngineServices();
    InitControlsModule();
    InitCharClasses(1033);
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    benchDoc() = d;
    CommandHooks().ActiveDoc = [] { return benchDoc(); };
    InstallFindWindowServices();
    CreateFindReplaceForm();
    return FindReplaceForm;
  }();
  return *form;
}

TDoc& doc() {
  window();
  return *benchDoc();
}

// A search from the document's start with the Find box (and Replace box) set.
void prepare(const std::u16string& Find, const std::u16string* Replace = nullptr) {
  TFindReplaceForm& w = window();
  FindWindowState.FindTextFlags = ftfWholeWords | ftfExactMatch;
  w.FindCmbBx->SetTextW(Find);
  if (Replace) {
    w.ActivePage = 1;
    w.ReplaceCmbBx->SetTextW(*Replace);
  } else {
    w.ActivePage = 0;
  }
  TDoc& d = doc();
  d.SearchScopeMode = 0;
  d.ResetSearchStart();
  SetSelection(d, 0, 0, 0, 0, 0);
  MoveCaretTo(d, 0, 0, PlaceCaretCollapse, LastLineHint);
  CommandManagerFlags = 0;
}

std::int32_t selectedCount() { return doc().Selection ? doc().Selection->GetCount() : 0; }

// A fingerprint of the main text.
std::size_t textHash() {
  TDoc& d = doc();
  std::size_t h = 0;
  for (std::int32_t i = 0; i < d.GetParCount(); ++i)
    h = h * 1000003u ^ std::hash<std::string_view>()(d.GetPar(i)->CharText().View());
  return h;
}

void BM_SelectAllOfAWord(benchmark::State& state) {
  std::int32_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(u"margin");
    state.ResumeTiming();
    window().FindAll(false);
    found = selectedCount();
  }
  state.counters["selected"] = found;
}

void BM_ReplaceAllByALongerWord(benchmark::State& state) {
  const std::u16string longer = u"margination";
  for (auto _ : state) {
    state.PauseTiming();
    prepare(u"margin", &longer);
    state.ResumeTiming();
    window().FindAll(true);
    state.PauseTiming();
    doc().UndoStep(true);
    state.ResumeTiming();
  }
}

void BM_UndoReplaceAll(benchmark::State& state) {
  const std::u16string longer = u"margination";
  const std::size_t original = textHash();
  bool restored = true;
  for (auto _ : state) {
    state.PauseTiming();
    prepare(u"margin", &longer);
    window().FindAll(true);
    state.ResumeTiming();
    doc().UndoStep(true);
    state.PauseTiming();
    restored = restored && textHash() == original;
    state.ResumeTiming();
  }
  state.counters["restored"] = restored ? 1 : 0;
}

void BM_FindNextOfAnAbsentWord(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    prepare(u"quillwort");
    state.ResumeTiming();
    window().FindNext();
  }
}

// Escape as the program sees it during a search: a message waiting in the
// queue until the scan next processes messages. The sink's handler sets the
// cancel flag, as the hot-key manager does for Escape.
constexpr UINT WM_BENCH_ESCAPE = WM_APP + 77;
std::chrono::steady_clock::time_point escapePosted, cancelledAt;
bool escapeDue = false;
int progressCalls = 0;

class TEscapeSink : public TForm {
 public:
  TEscapeSink() : TForm(nullptr) {}

 protected:
  void Dispatch(TMessage& M) override {
    if (M.Msg == WM_BENCH_ESCAPE) {
      cancelledAt = std::chrono::steady_clock::now();
      CommandManagerFlags |= cmfCancelRequested;
      return;
    }
    TForm::Dispatch(M);
  }
};

TEscapeSink& escapeSink() {
  static TEscapeSink* sink = [] {
    auto* s = new TEscapeSink();  // lives to the end of the run
    s->GetHandle();
    return s;
  }();
  return *sink;
}

// Time from Escape, posted when the Replace All has scanned about a thousand
// paragraphs, to the scan's seeing it, or to the end of the scan when it ends
// first (manual time); the time to the end of the command (with the refresh
// of the replaced document) is a counter.
void BM_CancelledReplaceAll(benchmark::State& state) {
  const std::u16string longer = u"margination";
  const std::size_t original = textHash();  // makes the window and the document first
  HWND sink = escapeSink().Handle;
  bool restored = true;
  std::int32_t replacementsKept = 0;
  for (auto _ : state) {
    prepare(u"margin", &longer);
    escapeDue = true;
    progressCalls = 0;
    cancelledAt = {};
    // The scan reports each paragraph it enters: the thousandth posts Escape.
    static HWND target;
    target = sink;
    FindServices().SetProgress = [](std::int32_t) {
      if (escapeDue && ++progressCalls == 1000) {
        escapeDue = false;
        escapePosted = std::chrono::steady_clock::now();
        PostMessageW(target, WM_BENCH_ESCAPE, 0, 0);
      }
    };
    window().FindAll(true);
    const auto end = std::chrono::steady_clock::now();
    FindServices().SetProgress = nullptr;
    if (escapeDue) {
      state.SkipWithError("the Replace All ended before Escape was posted");
      return;
    }
    // Escape is seen at the scan's next processing of messages (at most
    // FindPumpInterval after the last); a scan that ends first leaves it to the
    // window's own pump after the command.
    const bool seen = cancelledAt != std::chrono::steady_clock::time_point{};
    // An Escape the scan did not see is taken off the queue before the next run.
    if (App) App->ProcessPendingMessages();
    CommandManagerFlags = 0;
    state.SetIterationTime(std::chrono::duration<double>((seen ? cancelledAt : end) - escapePosted).count());
    state.counters["seen_by_scan"] = seen ? 1 : 0;
    state.counters["to_end_ms"] = 1000.0 * std::chrono::duration<double>(end - escapePosted).count();
    replacementsKept = textHash() != original ? 1 : 0;
    doc().UndoStep(true);
    restored = restored && textHash() == original;
  }
  state.counters["restored"] = restored ? 1 : 0;
  state.counters["kept_replacements"] = replacementsKept;
}

}  // namespace

BENCHMARK(BM_SelectAllOfAWord)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllByALongerWord)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoReplaceAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextOfAnAbsentWord)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelledReplaceAll)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
