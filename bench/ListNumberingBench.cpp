// Numbering a long list document: every paragraph a list item at levels 0-2
// of one multi-level list (about 1,000 pages at 40,000 items), numbered
// once from scratch, then again after one item in the middle changes level.
//
// Reported: the time of the renumbering after the level change (the
// benchmark's time, aim under 10 ms at 40,000 items, linear from 10,000 to
// 100,000 items), the first run ("first_run_ms") and the labels laid out by
// the second run ("labels_laid_out", only those whose number changed).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "operations/Editing.h"
#include "operations/Insertion.h"
#include "operations/ListNumbering.h"

namespace {

void fillList(TDoc& doc, int items) {
  doc.InitNewDocument();
  std::string text;
  for (int i = 0; i < items; ++i) {
    if (i) text += '\r';
    text += "List item " + std::to_string(i) + " with a few words of text.";
  }
  TMemory m;
  m.AppendString(text);
  doc.BeginOperation(nullptr);
  InsertPlainText(doc, m, TTextPos{}, 0);
  doc.EndOperation();
  doc.PostActions[0].Reset();
  doc.PostActions[1].Reset();
  auto* list = new TAutoList();
  for (int l = 0; l < ListLevelCount; ++l) {
    TListLevel& level = list->LevelDefs[static_cast<std::size_t>(l)];
    level.NumberStyle = l % 3 == 1 ? nsLowerLetter : nsDecimal;
    level.LevelText.clear();
    for (int p = 0; p <= l; ++p) {
      if (p) level.LevelText += u'.';
      level.LevelText += static_cast<char16_t>(p);
    }
  }
  list->Doc = &doc;
  doc.Lists->Add(list);
  const std::int32_t id = doc.Refs.Add(list);
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    doc.GetPar(p)->EditParFormat().List = id;
    doc.GetPar(p)->EditParFormat().ListLevel = p % 7 == 0 ? 0 : (p % 3 == 0 ? 2 : 1);
  }
}

void BM_RenumberAfterOneLevelChange(benchmark::State& state) {
  RegisterEditingWorkers();
  TDoc doc(true);
  fillList(doc, static_cast<int>(state.range(0)));
  const auto start = std::chrono::steady_clock::now();
  RenumberLists(doc);
  const double first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  TParFormat& changed = doc.GetPar(doc.GetParCount() / 2)->EditParFormat();
  std::int64_t laidOut = 0;
  for (auto _ : state) {
    changed.ListLevel = changed.ListLevel == 2 ? 1 : 2;
    const std::int64_t before = ListLabelLayoutCount();
    RenumberLists(doc);
    laidOut = ListLabelLayoutCount() - before;
  }
  state.counters["first_run_ms"] = first;
  state.counters["labels_laid_out"] = static_cast<double>(laidOut);
}
BENCHMARK(BM_RenumberAfterOneLevelChange)->Arg(10000)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
