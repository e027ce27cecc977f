// The document map's heading list on the 1,000-page document of
// PagesDocument.h, its headings (every eight paragraphs) given outline levels
// 1 and 2 in turn.
//
// Aims: the refresh a keystroke makes (no heading changed: the list is kept
// and the current item looked up) under 0.1 ms; the list rebuilt after a
// heading's level changed (the state carried to the new list) under 5 ms;
// layout and paint of the map (782 headings, a page of rows) under 5 ms; a
// move of a 100-paragraph block (the steps a move-drop adds) with its undo
// under 50 ms.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/PagesDocument.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/DocMapItems.h"
#include "document/model/Par.h"
#include "core/ui/Scaling.h"
#include "operations/Insertion.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"
#include "ui/panels/DocMapUnit.h"

namespace {

TDoc& benchDocument() {
  static TDoc* doc = [] {
    auto* d = new TDoc(false);  // lives to the end of the run
    bench::BuildPagesDocument(*d);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < d->GetParCount(); ++i)
      if (d->GetPar(i)->GetWideText().rfind(u"Chapter ", 0) == 0) d->GetPar(i)->EditParFormat().OutlineLevel = n++ % 2;
    d->SetFlag(mfOutlineChanged, true);
    BuildDocMapItems(*d);
    return d;
  }();
  return *doc;
}

void BM_DocMapKeystrokeRefresh(benchmark::State& state) {
  TDoc& doc = benchDocument();
  std::int32_t par = 0;
  for (auto _ : state) {
    const bool changed = BuildDocMapItems(doc);
    benchmark::DoNotOptimize(changed);
    par = (par + 7919) % doc.GetParCount();
    benchmark::DoNotOptimize(GetDocMapItems(doc)->FindCurrentItem(par, 8));
  }
  state.counters["headings"] = GetDocMapItems(doc)->Count();
}

void BM_DocMapRebuildAfterHeadingEdit(benchmark::State& state) {
  TDoc& doc = benchDocument();
  TDocMapItems& first = *GetDocMapItems(doc);
  TPar* heading = first[first.Count() / 2].Par;
  for (auto _ : state) {
    heading->EditParFormat().OutlineLevel = heading->ParFormat().OutlineLevel == 0 ? 1 : 0;
    doc.SetFlag(mfOutlineChanged, true);
    benchmark::DoNotOptimize(BuildDocMapItems(doc));
  }
  state.counters["headings"] = GetDocMapItems(doc)->Count();
}

void BM_DocMapMoveBlockWithUndo(benchmark::State& state) {
  TDoc& doc = benchDocument();
  const std::int32_t from = doc.GetParCount() / 2, count = 100, to = 40;
  for (auto _ : state) {
    RunAsOperation(doc, unDragDrop, [&] { AddMoveParagraphsStep(doc, from, from + count - 1, true, to); });
    doc.UndoStep(true);
  }
}

void BM_DocMapLayoutAndPaint(benchmark::State& state) {
  TDoc& doc = benchDocument();
  SetBackend(std::make_unique<THeadlessBackend>());
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  auto* frame = new TForm(nullptr);
  frame->SetBounds(0, 0, 400, 800);
  auto* map = new TDocMap(frame);
  map->SetParent(frame);
  map->SetBounds(0, 0, 250, 700);
  frame->Show();
  map->Items = GetDocMapItems(doc);
  map->Refreshed = true;
  std::int32_t current = 0;
  for (auto _ : state) {
    current = (current + 97) % map->Items->Count();
    map->UpdateLayout(current);
    map->Repaint();
  }
  state.counters["rows"] = static_cast<double>(map->Rows.size());
  frame->Free();
  DoneControlsModule();
}

BENCHMARK(BM_DocMapKeystrokeRefresh)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DocMapRebuildAfterHeadingEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocMapLayoutAndPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocMapMoveBlockWithUndo)->Unit(benchmark::kMillisecond);

}  // namespace
