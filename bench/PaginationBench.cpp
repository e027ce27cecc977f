// Pagination of a generated document of about 1,000 letter pages: body
// paragraphs of 40-110 words with widow control, a heading that keeps with
// the next paragraph every eight paragraphs, and every ten pages a footnote
// and a table of four rows of three cells. Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_PaginationBench
//
// BM_PaginateFromScratch: every line laid out and every page composed.
// BM_PaginateLaidOutLines: pages composed again over lines already laid out.
// BM_TypeInTheMiddle: one character typed into a paragraph on the middle page
// through the text-input operation, which lays the paragraph out again and
// brings the pages in view up to date; median and 90th percentile reported.
// Every benchmark reports the process's peak resident memory.
//
// Figures of this version, release build, one core of a machine under heavy
// load (processor time): 997 pages and 8,800 paragraphs from scratch
// 240-275 ms; composing the pages again over laid-out lines 14-21 ms; a
// typed character 24-40 us median, 44-68 us at the 90th percentile, 2-3 ms
// at most (a line more or less re-paginates the pages in view); peak memory
// 72-74 MB for the whole process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/history/Dispatcher.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "operations/Editing.h"

namespace {

constexpr int bodyParagraphs = 6250;  // about 1,000 pages at 12 pt

double threadNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

const char* const vocabulary[] = {
    "the",     "of",      "layout", "page",    "paragraph", "and",      "a",       "document", "line",
    "to",      "in",      "column", "section", "table",     "footnote", "is",      "that",     "with",
    "for",     "text",    "width",  "height",  "box",       "as",       "on",      "margin",   "break",
    "keep",    "widow",   "orphan", "header",  "footer",    "balance",  "numbers", "editing",  "typing",
    "quickly", "measure", "fonts",  "inches",  "points",    "twips",    "review",  "chapter"};

class TGenerator {
 public:
  explicit TGenerator(TDoc& D) : Doc(D) {}

  void Build() {
    for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) ReleasePar(Doc.GetPar(i));
    Doc.Pars->Clear();
    for (int s = 0; s < StoryCount; ++s) Doc.StoryParCounts[s] = 0;
    for (int i = 0; i < bodyParagraphs; ++i) {
      if (i % 8 == 0) heading(i / 8 + 1);
      if (i % 60 == 30) {
        table();
        body(true);
      } else {
        body(false);
      }
    }
    for (TField* note : notes) {
      TPar* p = newPar();
      AppendContentRecord(p->Content, ccFieldStart, Doc.Refs.IdOf(note));
      p->Content.AppendString(words(25));
      AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
      const std::int32_t at = add(p, StoryFootnotes);
      note->Range = {{at, 0, 0, 0}, {at, p->GetLength(), 0, 0}};
    }
    Doc.SetFlag(mfSectionBoundsStale, true);
    RenewParIndices(Doc, 0);
    ResetPages(Doc);
  }

 private:
  TDoc& Doc;
  std::mt19937 random{12345};
  std::vector<TField*> notes;

  std::string words(int N) {
    std::string t;
    for (int i = 0; i < N; ++i) {
      if (i) t += ' ';
      t += vocabulary[random() % (sizeof vocabulary / sizeof vocabulary[0])];
    }
    return t;
  }
  TPar* newPar() {
    TPar* p = AllocPar(&Doc, &Doc.Refs);
    p->ParFormat = DefaultParFormat;
    return p;
  }
  std::int32_t add(TPar* P, std::int32_t Story) {
    P->RebuildCharText();
    std::int32_t at = 0;
    for (std::int32_t s = 0; s <= Story; ++s) at += Doc.StoryParCounts[s];
    Doc.Pars->InsertItem(at, P);
    ++Doc.StoryParCounts[Story];
    P->Index = at;
    return at;
  }
  void heading(int N) {
    TPar* p = newPar();
    p->ParFormat.KeepWithNext = 1;
    p->ParFormat.SpaceBefore = 240;
    p->ParFormat.SpaceAfter = 120;
    AppendContentRecord(p->Content, cfBold, 1);
    AppendContentRecord(p->Content, cfSize, 32);
    p->Content.AppendString("Chapter " + std::to_string(N) + " " + words(3));
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    add(p, StoryMain);
  }
  void body(bool Footnote) {
    TPar* p = newPar();
    p->ParFormat.WidowControl = 1;
    p->ParFormat.SpaceAfter = 120;
    p->Content.AppendString(words(40 + static_cast<int>(random() % 70)));
    if (Footnote) {
      auto* ref = new TField(FieldKindNoteReference);
      auto* note = new TField(FieldKindNoteText);
      ref->NoteText = note;
      note->Reference = ref;
      ref->NoteFlags = nfAutoNumbered;
      ref->MarkText = std::to_string(notes.size() + 1);
      const std::int32_t id = Doc.Refs.Add(ref);
      Doc.Refs.Add(note);
      Doc.Fields->Add(ref);
      Doc.Fields->Add(note);
      AppendContentRecord(p->Content, ccFieldStart, id);
      AppendContentRecord(p->Content, ccSpecialChar, scNoteReference);
      AppendContentRecord(p->Content, ccFieldEnd, id);
      p->Content.AppendString(" " + words(10));
      notes.push_back(note);
    }
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    add(p, StoryMain);
  }
  void table() {
    for (int r = 0; r < 4; ++r) {
      auto* row = new TTableRow;
      row->Values[trCellCount] = 3;
      row->Values[trHeaderRow] = r == 0;
      for (int c = 0; c < 3; ++c) {
        TableCellValue(*row, c, tcRight) = 2880 * (c + 1);
        for (int k = 0; k < 4; ++k) TableCellValue(*row, c, tcMargin + k) = BoundaryUnset;
        for (int side = 0; side < 4; ++side) {
          TableCellValue(*row, c, tcBorders + side * 3) = 15;
          TableCellValue(*row, c, tcBorders + side * 3 + 1) = 1;
        }
      }
      row->Values[trCellMargin] = row->Values[trCellMargin + 2] = 108;
      const std::int32_t id = Doc.Refs.Add(row);
      Doc.TableRows->Add(row);
      for (int c = 0; c < 3; ++c) {
        TPar* p = newPar();
        p->ParFormat.InTable = 1;
        p->Content.AppendString(words(3 + static_cast<int>(random() % 8)));
        AppendContentRecord(p->Content, ccCellEnd, 0);
        add(p, StoryMain);
      }
      TPar* end = newPar();
      end->ParFormat.InTable = 1;
      AppendContentRecord(end->Content, ccRowEnd, id);
      add(end, StoryMain);
    }
  }
};

TDoc& benchDocument() {
  static TDoc* doc = [] {
    auto* d = new TDoc(false);  // lives to the end of the run
    TGenerator(*d).Build();
    return d;
  }();
  return *doc;
}

void BM_PaginateFromScratch(benchmark::State& state) {
  TDoc& doc = benchDocument();
  for (auto _ : state) {
    InvalidateAllLines(doc);
    ResetPages(doc);
    PaginateRange(doc, 0, 2147483647);
  }
  state.counters["pages"] = doc.Pages->Count;
  state.counters["paragraphs"] = doc.GetParCount();
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_PaginateLaidOutLines(benchmark::State& state) {
  TDoc& doc = benchDocument();
  PaginateIfNeeded(doc);
  for (auto _ : state) {
    ResetPages(doc);
    PaginateRange(doc, 0, 2147483647);
  }
  state.counters["pages"] = doc.Pages->Count;
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_TypeInTheMiddle(benchmark::State& state) {
  RegisterEditingWorkers();
  TDoc& doc = benchDocument();
  InvalidateAllLines(doc);
  ResetPages(doc);
  PaginateRange(doc, 0, 2147483647);
  TDocLayout& layout = GetDocLayout(doc);
  layout.ClientWidth = 1000;
  layout.ClientHeight = 900;
  // The caret in a body paragraph on the middle page, that page in view.
  const std::int32_t middle = doc.Pages->Count / 2;
  TPage* page = doc.Pages->Get<TPage>(middle);
  const TLine* first = page->FindFirstLine(1u << StoryMain);
  std::int32_t par = first ? first->Par->Index + 1 : 0;
  while (doc.GetPar(par)->ParFormat.InTable || doc.GetPar(par)->ParFormat.KeepWithNext) ++par;
  ArrangePages(doc);
  doc.ViewOrigin.Y = page->PixelBounds.Top;
  doc.Caret = TTextPos{par, 10, 0, 0};
  doc.PostActions[0].CaretPos = doc.Caret;
  const char* text = "the quick brown fox jumps over the lazy dog ";
  TMemory input;
  std::uint16_t flags = 0;
  std::vector<double> times;
  const std::int64_t composed = layout.PagesComposed;
  int typed = 0;
  for (auto _ : state) {
    input.SetSize(0);
    input.AppendByte(static_cast<std::uint8_t>(text[typed % 44]));
    const double start = threadNanos();
    doc.PerformOperation(okInputText, {&input, &flags});
    times.push_back(threadNanos() - start);
    ++typed;
  }
  std::sort(times.begin(), times.end());
  if (!times.empty()) {
    state.counters["median_us"] = times[times.size() / 2] / 1000.0;
    state.counters["p90_us"] = times[times.size() * 9 / 10] / 1000.0;
    state.counters["max_us"] = times.back() / 1000.0;
  }
  state.counters["pages_recomposed_per_char"] =
      static_cast<double>(layout.PagesComposed - composed) / std::max(1, typed);
  state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

BENCHMARK(BM_PaginateFromScratch)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaginateLaidOutLines)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeInTheMiddle)->Iterations(2000)->Unit(benchmark::kMicrosecond);
