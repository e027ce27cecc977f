// One change in the Table Of Contents dialog: the nine-heading sample loaded
// hidden, its table of contents generated with the dialog's options, its
// pages laid out for the page numbers and the first page painted into the
// preview, as each change of an option does.
//
// Reported: time per redraw of the preview (aim: under 80 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/text/CharClasses.h"
#include "core/ui/Scaling.h"
#include "document/model/Formats.h"
#include "operations/Editing.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "operations/StyleOperations.h"
#include "operations/TableOfContents.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/insert/TOC.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/forms/App.h"

namespace {

void BM_TocDialogPreview(benchmark::State& state) {
  InitFormatRecords(1033);
  InitCharClasses(1033);
  RegisterEditingWorkers();
  RegisterStyleWorkers();
  RegisterPageSettingsWorker();
  RegisterSectionWorkers();
  InstallFieldWorkers();
  RegisterFieldResultWorkers();
  RegisterTableOfContentsWorker();
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  TGenerateTOC_Options options{};
  options.PageNum = 1;
  options.Levels = 9;
  auto* form = CreateForm<TTOCForm>(nullptr);
  form->Setup(options);
  form->Show();
  state.counters["preview_width"] = form->PreviewImg->Width;
  for (auto _ : state) {
    form->PaintPreview(form->PreviewImg);
    benchmark::DoNotOptimize(form->PreviewImg);
  }
  form->Free();
  DoneControlsModule();
}
BENCHMARK(BM_TocDialogPreview)->Unit(benchmark::kMillisecond);

}  // namespace
