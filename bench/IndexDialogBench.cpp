// One change in the Index dialog: the built-in sample of thirty pages loaded
// hidden, given the active document's styles and page, its index built,
// the text before it removed, laid out and painted into the preview.
//
// Reported: time per redraw of the preview (aim: under 150 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/text/CharClasses.h"
#include "core/ui/Scaling.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Selection.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/PageSettings.h"
#include "operations/SectionOperations.h"
#include "operations/StyleOperations.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/index/Index.h"
#include "ui/framework/forms/App.h"

namespace {

void BM_IndexDialogPreview(benchmark::State& state) {
  InitFormatRecords(1033);
  InitCharClasses(1033);
  RegisterEditingWorkers();
  RegisterStyleWorkers();
  RegisterPageSettingsWorker();
  RegisterSectionWorkers();
  InstallFieldWorkers();
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}\\pard text\\par}";
  auto doc = std::make_unique<TDoc>(false);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  if (!LoadDocument(*doc, o)) {
    state.SkipWithError("cannot load the document");
    return;
  }
  SetSelection(*doc, 0, 0, 0, 0, 0);
  auto* form = CreateForm<TIndexForm>(nullptr);
  form->Setup(*doc, u"INDEX \\e \"\t\" \\y2 \\z \"1033\"", true);
  if (!form->Preview) state.SkipWithError("no preview");
  for (auto _ : state) {
    form->RedrawPreview();
    if (!form->Preview) {
      state.SkipWithError("the preview could not be made");
      break;
    }
    benchmark::DoNotOptimize(form->Preview.get());
  }
  std::int32_t dark = 0;
  if (form->Preview)
    for (std::int32_t i = 0; i < form->Preview->Width * form->Preview->Height; ++i)
      if ((form->Preview->Bits[i] & 0xFF) < 0x80) ++dark;
  state.counters["dark_pixels"] = dark;
  form->Free();
  DoneControlsModule();
}
BENCHMARK(BM_IndexDialogPreview)->Unit(benchmark::kMillisecond);

}  // namespace
