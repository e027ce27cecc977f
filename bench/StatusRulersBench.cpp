// The status step and the rulers of one update pass, which run after every
// keystroke, on the generated document of about 1,000 pages that the
// pagination benchmark uses, in a document window on the headless back end
// with both rulers shown and the caret on the middle page:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_StatusRulersBench
//
// BM_StatusTextsAndRulers: the status bar's texts built from the active
// document and both rulers' snapshots taken and compared with the ones shown
// (nothing changed, so nothing is drawn). Aim: under 0.2 ms.
// BM_StatusTextsAndRulersDraft: the same in draft view, where the caret's
// line is counted from the start of the text.
//
// Figures of this version, release build, on a machine under heavy load
// (load average above 40), caret on page 506 of 997: print layout 1.0-1.7 us,
// draft view 43-54 us (the line count walks the paragraphs before the caret).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/PagesDocument.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/Ruler.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/StatusBar.h"

namespace {

struct TWorld {
  TForm* Frame = nullptr;
  TDoc* Doc = nullptr;
  TStatusBar* Bar = nullptr;

  TWorld() {
    SetBackend(std::make_unique<THeadlessBackend>());
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    InstallDocWindow();
    FillStatusBarFacts();
    Options.View.Ruler = Options.View.VerRuler = 1;
    Options.View.StatusBar = 1;
    DocFormHooks().OpenDocuments = [this] { return std::vector<TDoc*>{Doc}; };
    DocFormHooks().SetActiveDoc = [](TDoc* d) { SetActiveDoc(d); };
    DocFormHooks().ActiveDoc = [] { return GetActiveDoc(); };
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetBounds(0, 0, 1000, 800);
    App->MainForm = Frame;
    Frame->Show();
    Bar = CreateStatusBar(*Frame);
    PumpPendingMessages();
    Doc = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*Doc);
    PaginateIfNeeded(*Doc);
    Doc->Form->ActivateWindow();
    Doc->Form->RelayoutView();
    PumpPendingMessages();
    // The caret on the middle page.
    const std::int32_t middle = Doc->GetParCount() / 2;
    MoveCaretTo(*Doc, middle, 0, 0, 0);
    Doc->Form->UpdateRulers();
    PumpPendingMessages();
  }
};

TWorld& world() {
  static TWorld* w = new TWorld;
  return *w;
}

void run(benchmark::State& State, std::uint8_t ViewMode) {
  TWorld& w = world();
  w.Doc->ViewMode = ViewMode;
  w.Bar->BuildStatusTexts();
  w.Doc->Form->UpdateRulers();
  PumpPendingMessages();
  for (auto _ : State) {
    w.Bar->BuildStatusTexts();
    w.Doc->Form->UpdateRulers();
  }
  State.counters["pages"] = w.Doc->Pages->Count;
  State.counters["caret page"] = w.Doc->Caret.Page + 1;
  State.counters["rulers shown"] = (w.Doc->Form->Ruler->Visible ? 1 : 0) + (w.Doc->Form->VerRuler->Visible ? 1 : 0);
}

void BM_StatusTextsAndRulers(benchmark::State& State) { run(State, vmPrintLayout); }
BENCHMARK(BM_StatusTextsAndRulers)->Unit(benchmark::kMicrosecond);

void BM_StatusTextsAndRulersDraft(benchmark::State& State) { run(State, vmDraft); }
BENCHMARK(BM_StatusTextsAndRulersDraft)->Unit(benchmark::kMicrosecond);

}  // namespace
