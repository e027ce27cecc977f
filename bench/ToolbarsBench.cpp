// The toolbars' hot paths, on the headless back end with the program's
// glyph strip:
// - UpdateAll with every toolbar of the band switched on, each button asking
//   the command manager's answers about the generated document of about
//   1,000 pages (bench/PagesDocument.h), with the caret in its middle and
//   with 100 paragraphs selected there (aim under 2 ms);
// - LoadToolbarImages at glyph size 20, which resamples every cell (aim under
//   20 ms).
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_ToolbarsBench
//
// Figures of this version, release build, a machine under load average 34-45:
// LoadToolbarImages 14-20 ms at G = 20 and 2-3 ms at G = 24 (the menus' copy
// of the strip is cut at the first menu that needs it; 30-46 ms before, when
// the picture was decoded through a bitmap and the menus' list filled every
// time); UpdateAll 0.3-0.6 ms with the caret, 0.5-0.7 ms with 100 paragraphs
// selected.
#include <benchmark/benchmark.h>

#include "bench/PagesDocument.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "operations/Editing.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandSystem.h"
#include "ui/shell/DocDispatcher.h"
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

TDoc& pagesDocument() {
  static TDoc* doc = [] {
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    InstallFieldWorkers();
    InstallCommandSystem();
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    return d;
  }();
  return *doc;
}

// Argument 0: the caret in the middle paragraph; 1: the 100 paragraphs
// around it selected.
void BM_UpdateAllEveryToolbarOn(benchmark::State& state) {
  setUp();
  LoadToolbarImages(true, 1);
  TDoc& doc = pagesDocument();
  const std::int32_t middle = doc.GetParCount() / 2;
  if (state.range(0)) SetSelection(doc, middle - 50, 0, middle + 50, 0, 0);
  else SetSelection(doc, middle, 3, middle, 3, 0);
  CommandHooks().ActiveDoc = [&doc] { return &doc; };
  SetActiveDoc(&doc);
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
  state.counters["paragraphs"] = doc.GetParCount();
  form->Free();
  SetActiveDoc(nullptr);
  CommandHooks().ActiveDoc = nullptr;
}
BENCHMARK(BM_UpdateAllEveryToolbarOn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
