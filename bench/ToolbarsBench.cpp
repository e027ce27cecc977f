// The toolbars' hot paths, on the headless back end with the program's
// glyph strip:
// - UpdateAll with every toolbar of the band switched on, each button asking
//   the command manager's answers (aim under 2 ms);
// - LoadToolbarImages at glyph size 20, which resamples every cell (aim under
//   20 ms).
#include <benchmark/benchmark.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/commands/CommandManager.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"

namespace {

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  SetBackend(std::make_unique<THeadlessBackend>());
  InitControlsModule();
  ToolbarScreen() = {1280, 17, 96};
}

void BM_LoadToolbarImagesAtG20(benchmark::State& state) {
  setUp();
  for (auto _ : state) LoadToolbarImages(true, 0);
}
BENCHMARK(BM_LoadToolbarImagesAtG20)->Unit(benchmark::kMillisecond);

void BM_LoadToolbarImagesAtG24(benchmark::State& state) {
  setUp();
  for (auto _ : state) LoadToolbarImages(true, 1);
}
BENCHMARK(BM_LoadToolbarImagesAtG24)->Unit(benchmark::kMillisecond);

void BM_UpdateAllEveryToolbarOn(benchmark::State& state) {
  setUp();
  LoadToolbarImages(true, 1);
  // The command manager's own answers, as the program gives them.
  CommandBarHooks().IsEnabled = [](TCommandId Id) { return CommandManager().IsEnabled(Id); };
  CommandBarHooks().GetCheckState = [](TCommandId Id) { return CommandManager().GetCheckState(Id); };
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 1280, 400);
  TCommandBarBand* band = CreateCommandBarBand(*form);
  band->MakeToolbars();
  band->VisibleSet = (1u << 29) - 1;
  form->Show();
  band->Arrange(false);
  for (auto _ : state) band->UpdateAll();
  form->Free();
}
BENCHMARK(BM_UpdateAllEveryToolbarOn)->Unit(benchmark::kMicrosecond);

}  // namespace
