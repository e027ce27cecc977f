// The Find / Replace window on the headless back end over the generated
// 1,000-page document (bench/PagesDocument.h), driven as its buttons drive
// it: Find & Select All of a word of the vocabulary (about 10,000
// occurrences, aim under 300 ms); Replace All of it by a longer word up to
// the refreshed document (aim under 1.5 s) and its undo (aim under 1 s); Find
// Next of a word the document lacks (aim under 50 ms); and a Replace All
// cancelled by a timer that sets the cancel flag, as Escape does, which must
// stop within the interval at which a scan processes messages (aim under
// 1.1 s from the cancel) and come back whole with one undo.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_FindWindowBench
#include <benchmark/benchmark.h>

#include <chrono>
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
    h = h * 1000003u ^ std::hash<std::string_view>()(d.GetPar(i)->CharText.View());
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

std::chrono::steady_clock::time_point cancelledAt;
void cancelNow(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  cancelledAt = std::chrono::steady_clock::now();
  CommandManagerFlags |= cmfCancelRequested;
}

// Time from the cancel to the end of the Replace All (manual time).
void BM_CancelledReplaceAll(benchmark::State& state) {
  const std::u16string longer = u"margination";
  const std::size_t original = textHash();
  bool restored = true;
  for (auto _ : state) {
    prepare(u"margin", &longer);
    cancelledAt = {};
    SetTimer(nullptr, 0, 150, cancelNow);
    window().FindAll(true);
    const auto end = std::chrono::steady_clock::now();
    if (cancelledAt == std::chrono::steady_clock::time_point{}) {
      state.SkipWithError("the Replace All ended before the cancel");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - cancelledAt).count());
    doc().UndoStep(true);
    restored = restored && textHash() == original;
  }
  state.counters["restored"] = restored ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_SelectAllOfAWord)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllByALongerWord)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoReplaceAll)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindNextOfAnAbsentWord)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CancelledReplaceAll)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
