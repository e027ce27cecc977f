// Formatting a long document: a style applied to every paragraph of a
// document of about 1,000 pages (12,000 paragraphs of some 50 words, one
// word in each bold), with the refresh, then undone and redone; and the page
// count of a 100-page document shrunk by one page.
//
// Reported: the time of the styled operation (the benchmark's time, aim
// under 0.5 s), of its undo and of its redo (aim: as fast), the memory its
// history holds against the size of the document's text (aim: below it),
// and the time of shrinking (aim under 1 s) with the page counts and font
// sizes before and after it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "document/history/Dispatcher.h"
#include "bench/ParagraphsDocument.h"
#include "document/history/Operation.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "operations/Editing.h"
#include "operations/Formatting.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void fillDocument(TDoc& doc, int pars) { bench::FillParagraphs(doc, pars); }

void boldWordInEachParagraph(TDoc& doc) {
  TCompoundFragment* words = AllocCompoundFragment();
  words->SetCount(0);
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) {
    TFragment f;
    MakeFragment(p, 12, p, 21, f);
    words->Insert(words->GetCount(), f);
  }
  TCharFormat bold = UnsetCharFormat;
  bold.Bold = 1;
  std::uint8_t flags = 0;
  doc.PerformOperation(okCharFormat, {words, nullptr, &bold, &flags});
  ReleaseCompoundFragment(words);
}

void BM_StyleOnEveryParagraph(benchmark::State& state) {
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  TDoc doc(false);
  fillDocument(doc, 12000);
  boldWordInEachParagraph(doc);
  auto* quote = new TStyle(doc.Styles);
  quote->Name = quote->DisplayName = "Quote";
  quote->BasedOn = 0;
  quote->CharFormat.Italic = 1;
  quote->ParFormat.LeftIndent = 720;
  doc.Styles->Add(quote);
  doc.Styles->RenumberStyles();
  std::int32_t style = doc.Styles->Count() - 1;
  std::uint8_t byIndex = 1;
  std::int64_t textBytes = 0;
  for (std::int32_t p = 0; p < doc.GetParCount(); ++p) textBytes += doc.GetPar(p)->Content.Size;
  double undoSeconds = 0, redoSeconds = 0;
  std::int64_t historyBytes = 0;
  for (auto _ : state) {
    doc.Selection->SetFragment(0, 0, doc.GetParCount() - 1, doc.GetPar(doc.GetParCount() - 1)->GetLength());
    doc.PerformOperation(okApplyStyle, {&style, &byIndex});
    state.PauseTiming();
    historyBytes = doc.GetOperation(doc.HistoryIndex)->MemorySize();
    auto start = std::chrono::steady_clock::now();
    doc.UndoStep(true);
    undoSeconds = secondsSince(start);
    start = std::chrono::steady_clock::now();
    doc.RedoStep();
    redoSeconds = secondsSince(start);
    doc.UndoStep(true);
    state.ResumeTiming();
  }
  state.counters["undo_s"] = undoSeconds;
  state.counters["redo_s"] = redoSeconds;
  state.counters["history_bytes"] = static_cast<double>(historyBytes);
  state.counters["text_bytes"] = static_cast<double>(textBytes);
}

void BM_ShrinkPageCount(benchmark::State& state) {
  RegisterEditingWorkers();
  RegisterFormattingWorkers();
  for (auto _ : state) {
    state.PauseTiming();
    TDoc doc(false);
    fillDocument(doc, 1200);
    PaginateRange(doc, 0, 0x7FFFFFFF);
    state.counters["pages_before"] = doc.Pages ? doc.Pages->Count : 0;
    TCharFormat first;
    doc.GetRawCharFormatAt(0, 0, first);
    state.counters["size_before"] = first.Size;
    state.ResumeTiming();
    doc.PerformOperation(okShrinkPageCount, {});
    state.PauseTiming();
    PaginateRange(doc, 0, 0x7FFFFFFF);
    state.counters["pages"] = doc.Pages ? doc.Pages->Count : 0;
    TCharFormat f;
    doc.GetRawCharFormatAt(0, 0, f);
    state.counters["size_half_points"] = f.Size;
    state.counters["steps"] = doc.HistoryIndex >= 0 ? doc.GetOperation(doc.HistoryIndex)->Steps->Count : 0;
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_StyleOnEveryParagraph)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShrinkPageCount)->Iterations(1)->Unit(benchmark::kMillisecond);
