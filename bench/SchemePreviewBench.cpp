// A colour scheme chosen on the Colors page of the Options dialog is
// previewed at once: the dialog's own handler loads the scheme into the
// screen palette, every open document drops its layout and takes its zoom
// again (as the document dispatcher does for each), and the document window
// is repainted, which lays out what it shows. Measured with the generated
// document of about 1,000 pages (bench/PagesDocument.h) open in a document
// window on the headless back end, the view on its middle page, the choice
// going back and forth between two built-in schemes:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_SchemePreviewBench
//
// Aim: under 150 ms a change, re-layout included.
//
// Figures of this version, release build, load average 12-18: 83 ms a change
// (the pages are laid out again up to the one in view, 506 of about 1,000).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/PagesDocument.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/Editing.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/dialogs/options/OptEdFrm.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/DocDispatcher.h"

namespace {

TDoc* openDoc = nullptr;

struct TWorld {
  TForm* Frame = nullptr;
  TDoc* Doc = nullptr;
  TOptionsEditorForm* Dialog = nullptr;

  TWorld() {
    SetBackend(std::make_unique<THeadlessBackend>());
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterColorPalComboBox();
    RegisterDocumentFormats();
    RegisterEditingWorkers();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    InstallDocWindow();
    DocFormHooks().OpenDocuments = [this] { return std::vector<TDoc*>{Doc}; };
    DocFormHooks().SetActiveDoc = [](TDoc* d) { SetActiveDoc(d); };
    DocFormHooks().ActiveDoc = [] { return GetActiveDoc(); };
    // What the dispatcher does for each open document when the colours change.
    ColorServices().RelayoutAll = [] {
      DiscardLayout(*openDoc);
      openDoc->SetZoom(openDoc->Zoom);
    };
    Frame = new TForm(nullptr);
    Frame->WriteFormStyle(fsMDIForm);
    Frame->SetBounds(0, 0, 1000, 800);
    App->MainForm = Frame;
    Frame->Show();
    PumpPendingMessages();
    Doc = new TDoc(false);  // lives to the end of the run
    openDoc = Doc;
    bench::BuildPagesDocument(*Doc);
    PaginateIfNeeded(*Doc);
    Doc->Form->ActivateWindow();
    Doc->Form->RelayoutView();
    PumpPendingMessages();
    MoveCaretTo(*Doc, Doc->GetParCount() / 2, 0, 0, 0);
    PumpPendingMessages();
    Dialog = CreateForm<TOptionsEditorForm>(nullptr);
  }
};

TWorld& world() {
  static TWorld* w = new TWorld;
  return *w;
}

void BM_SchemePreviewWithThousandPages(benchmark::State& State) {
  TWorld& w = world();
  TComboBox* schemes = w.Dialog->ColSchemeCmbBx;
  std::int32_t next = 0;
  for (auto _ : State) {
    next = 1 - next;
    schemes->SetItemIndex(next);
    w.Dialog->ColSchemeCmbBxChange(schemes);
    RedrawWindow(w.Doc->Form->Handle, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  }
  State.counters["pages"] = w.Doc->Pages->Count;
  State.counters["caret page"] = w.Doc->Caret.Page + 1;
}
BENCHMARK(BM_SchemePreviewWithThousandPages)->Unit(benchmark::kMillisecond);

}  // namespace
