// One change in the Font Format dialog: a check box clicked, the record read
// back, every other control refilled and the preview drawn again through
// its hidden document, as each click or keystroke in the dialog does.
//
// Reported: time per change (aim under 15 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/text/FontManager.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/format/FntFormat.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/ColorPalette.h"

namespace {

void BM_FontDialogChange(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  RegisterColorPalComboBox();
  TCharFormat format = DefaultCharFormat;
  format.Font = GetFontManager()->FindOrAddFont("Liberation Sans", 0, false);
  format.Size = 24;
  auto* form = CreateForm<TFontFormatForm>(nullptr);
  form->GetHandle();
  form->Setup(format, 0);
  for (auto _ : state) {
    form->BChkBx->Toggle();
    benchmark::DoNotOptimize(form->Preview.Bits[0]);
  }
  form->Free();
  DoneControlsModule();
}
BENCHMARK(BM_FontDialogChange)->Unit(benchmark::kMillisecond);

}  // namespace
