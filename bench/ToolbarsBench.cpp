// The toolbars' hot paths, on the headless back end with the program's
// glyph strip:
// - UpdateAll with every toolbar of the band switched on, each button asking
//   the command manager's answers about the generated document of about
//   1,000 pages (bench/PagesDocument.h), with the caret in its middle and
//   with 100 paragraphs selected there (aim under 2 ms);
// - the same UpdateAll after the update pass's gathering of the context
//   toolbars' facts (the list kind at a caret in a numbered paragraph among
//   them), as the pass runs them one after the other (aim under 2 ms);
// - the style box's preview of a numbered style: the working document made,
//   laid out and its line painted (aim under 15 ms);
// - LoadToolbarImages at glyph size 20, which resamples every cell (aim under
//   20 ms).
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_ToolbarsBench
//
// Figures of this version, release build, a machine under load average 34-45:
// LoadToolbarImages 14-20 ms at G = 20 and 2-3 ms at G = 24 (the menus' copy
// of the strip is cut at the first menu that needs it; 30-46 ms before, when
// the picture was decoded through a bitmap and the menus' list filled every
// time); UpdateAll 0.3-0.6 ms with the caret, 0.5-0.7 ms with 100 paragraphs
// selected. Under load average 4-5 (the caret now truly in the middle
// paragraph): UpdateAll 0.7-1.1 ms, the facts and UpdateAll 0.8-1.4 ms with the
// list kind answering "numbered", the numbered style's preview 0.05-0.06 ms.
#include <benchmark/benchmark.h>

#include "bench/PagesDocument.h"
#include "core/graphics/ServiceBitmap.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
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
#include "ui/shell/StylePreviewDoc.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/passes/UpdatePass.h"
#include "ui/shell/passes/Passes.h"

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

// A numbered list ("1.", "1.1", ...) in the document's lists.
TAutoList* addNumberedList(TDoc& Doc) {
  auto* list = new TAutoList();
  for (int l = 0; l < ListLevelCount; ++l) {
    TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
    level.NumberStyle = nsDecimal;
    level.StartAt = 1;
    level.LevelText.clear();
    for (int p = 0; p <= l; ++p) {
      if (p) level.LevelText += u'.';
      level.LevelText += static_cast<char16_t>(p);
    }
    if (l == 0) level.LevelText += u'.';
  }
  list->Doc = &Doc;
  Doc.Lists->Add(list);
  Doc.Refs.Add(list);
  return list;
}

// The band with every toolbar on, over Doc as the active document, each
// button asking the command manager's own answers as the program does; gone
// with the object.
struct TBandOnDocument {
  TForm* Form = nullptr;
  TCommandBarBand* Band = nullptr;
  explicit TBandOnDocument(TDoc& Doc) {
    CommandHooks().ActiveDoc = [&Doc] { return &Doc; };
    SetActiveDoc(&Doc);
    CommandBarHooks().IsEnabled = [](TCommandId Id) { return CommandManager().IsEnabled(Id); };
    CommandBarHooks().GetCheckState = [](TCommandId Id) { return CommandManager().GetCheckState(Id); };
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 1280, 400);
    Band = CreateCommandBarBand(*Form);
    Band->MakeToolbars();
    Band->VisibleSet = (1u << 29) - 1;
    Form->Show();
    Band->Arrange(false);
  }
  ~TBandOnDocument() {
    Form->Free();
    SetActiveDoc(nullptr);
    CommandHooks().ActiveDoc = nullptr;
  }
  TBandOnDocument(const TBandOnDocument&) = delete;
  TBandOnDocument& operator=(const TBandOnDocument&) = delete;
};

// Argument 0: the caret in the middle paragraph; 1: the 100 paragraphs
// around it selected.
void BM_UpdateAllEveryToolbarOn(benchmark::State& state) {
  setUp();
  LoadToolbarImages(true, 1);
  TDoc& doc = pagesDocument();
  const std::int32_t middle = doc.GetParCount() / 2;
  if (state.range(0)) SetSelection(doc, middle - 50, 0, middle + 50, 0, 0);
  else SetSelection(doc, middle, 3, middle, 3, 0);
  MakeTextPos(middle, 3, doc.Caret);
  TBandOnDocument on(doc);
  for (auto _ : state) on.Band->UpdateAll();
  state.counters["paragraphs"] = doc.GetParCount();
}
BENCHMARK(BM_UpdateAllEveryToolbarOn)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The update pass's facts, the list kind among them, then UpdateAll, with
// the caret in a numbered paragraph in the middle of the document.
void BM_ContextFactsAndUpdateAll(benchmark::State& state) {
  setUp();
  LoadToolbarImages(true, 1);
  InstallUpdatePassHooks();
  TDoc& doc = pagesDocument();
  const std::int32_t middle = doc.GetParCount() / 2;
  static TAutoList* list = addNumberedList(doc);
  TParFormat& pf = doc.GetPar(middle)->EditParFormat();
  const TParFormat saved = pf;
  pf.List = doc.Refs.IdOf(list);
  pf.ListLevel = 0;
  SetSelection(doc, middle, 3, middle, 3, 0);
  MakeTextPos(middle, 3, doc.Caret);
  UpdateCurrentFormat(doc);
  std::uint8_t kind = 0;
  {
    TBandOnDocument on(doc);
    for (auto _ : state) {
      kind = GatherContextFacts(doc).ListKind;
      on.Band->UpdateAll();
    }
  }
  state.counters["list_kind"] = kind;
  pf = saved;
}
BENCHMARK(BM_ContextFactsAndUpdateAll)->Unit(benchmark::kMicrosecond);

// The style box's preview of a numbered style of the 1,000-page document.
void BM_NumberedStylePreview(benchmark::State& state) {
  setUp();
  TDoc& doc = pagesDocument();
  static TAutoList* list = addNumberedList(doc);
  TStyle style(doc.Styles);
  style.DisplayName = "Numbered";
  style.ParFormat = UnsetParFormat;
  style.CharFormat = UnsetCharFormat;
  style.ParFormat.List = doc.Refs.IdOf(list);
  style.ParFormat.ListLevel = 0;
  style.ParFormat.LeftIndent = 720;
  style.ParFormat.FirstIndent = -360;
  TServiceBitmap surface;
  surface.Width = 300;
  surface.Height = 60;
  surface.AllocateBits();
  SIZE line{};
  for (auto _ : state) {
    const TStylePreviewDoc preview(doc, style, style.DisplayName);
    line = preview.LineSize();
    preview.Paint(surface.DC, 10, 10);
  }
  state.counters["line_width"] = line.cx;
}
BENCHMARK(BM_NumberedStylePreview)->Unit(benchmark::kMillisecond);

}  // namespace
