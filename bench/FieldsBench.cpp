// Fields on the generated document of about 1,000 pages: a bookmarked
// heading every eight paragraphs, a PAGE and NUMPAGES footer, a PAGEREF to
// each heading and 5,000 index entries, read from RTF made in memory.
//
// Aims: updating every field of the laid-out document under 100 ms; building
// a table of contents, and an index, each under 500 ms with the pagination
// they need; Enter beside a bookmark in the middle of the document under
// 1 ms (median of the repetitions); collecting the fields of the whole
// document (as revealing or collecting a whole selection does) under 10 ms:
// 2.6 ms for its 6,563 fields in this version at a load average of about 25
// (18 ms while each field was looked up in the list collected so far).
// Each change is undone outside the timing.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "document/layout/Layout.h"
#include "document/history/Dispatcher.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Selection.h"
#include "core/containers/List.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "operations/Editing.h"
#include "operations/FieldResults.h"
#include "operations/Fields.h"
#include "operations/Formatting.h"
#include "operations/ListNumbering.h"
#include "operations/StyleOperations.h"

namespace {

constexpr int bodyParagraphs = 6250;
constexpr int indexEntries = 5000;

const char* const vocabulary[] = {"the",   "of",      "layout", "page",   "paragraph", "and",     "a",
                                  "field", "index",   "line",   "to",     "in",        "column",  "section",
                                  "entry", "heading", "is",     "that",   "with",      "contents", "text"};

std::string generatedRtf() {
  std::mt19937 random(4242);
  auto words = [&](int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += std::string(i ? " " : "") + vocabulary[random() % 21];
    return t;
  };
  std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
      "{\\footer \\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
      "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}";
  int entries = 0;
  for (int i = 0; i < bodyParagraphs; ++i) {
    if (i % 8 == 0) {
      const std::string name = "h" + std::to_string(i / 8);
      rtf += "\\pard\\s1 {\\*\\bkmkstart " + name + "}Heading " + std::to_string(i / 8) + "{\\*\\bkmkend " + name +
             "}\\par";
    }
    rtf += "\\pard\\s0 " + words(60);
    if (i % 8 == 4)
      rtf += " see page {\\field{\\*\\fldinst PAGEREF h" + std::to_string(i / 8) + "}{\\fldrslt 1}}";
    for (; entries < indexEntries && entries * bodyParagraphs < (i + 1) * indexEntries; ++entries)
      rtf += "{\\field{\\*\\fldinst XE \"" + words(1) + ":" + words(1) + "\"}{\\fldrslt }}";
    rtf += "\\par";
  }
  return rtf + "}";
}

void installWorkers() {
  static const bool done = [] {
    InstallListNumbering();
    RegisterEditingWorkers();
    RegisterFormattingWorkers();
    RegisterStyleWorkers();
    InstallFieldWorkers();
    RegisterFieldResultWorkers();
    DocServices().GroupUndo = [] { return false; };
    return true;
  }();
  (void)done;
}

// The laid-out document, loaded once.
TDoc& fieldsDocument() {
  static TDoc* doc = [] {
    installWorkers();
    auto* d = new TDoc(false);
    const std::string rtf = generatedRtf();
    TDocOpeningOptions o;
    o.FromMemory = 1;
    o.Format = dfRtf;
    o.Data = rtf.data();
    o.Size = static_cast<std::int32_t>(rtf.size());
    LoadDocument(*d, o);
    d->ClearUndoHistory();
    PaginateIfNeeded(*d);
    return d;
  }();
  return *doc;
}

void undoAll(TDoc& doc) {
  while (doc.CanUndo()) doc.UndoStep(true);
  doc.ClearUndoHistory();
}

void BM_UpdateAllFields(benchmark::State& state) {
  TDoc& doc = fieldsDocument();
  TFieldTypeSet all;
  all.set();
  for (auto _ : state) {
    TFragment range;
    GetMainAndNotesRange(doc, range);
    doc.PerformOperation(okUpdateFields, {nullptr, &range, &all});
    state.PauseTiming();
    undoAll(doc);
    PaginateIfNeeded(doc);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UpdateAllFields)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BuildTableOfContents(benchmark::State& state) {
  TDoc& doc = fieldsDocument();
  for (auto _ : state) {
    doc.Selection->Clear();
    doc.Caret = TTextPos{};
    TGenerateTOC_Options options;
    options.RightAlign = 1;
    std::uint8_t again = 0;
    doc.PerformOperation(okTableOfContents, {&options, &again});
    state.PauseTiming();
    undoAll(doc);
    PaginateIfNeeded(doc);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildTableOfContents)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BuildIndex(benchmark::State& state) {
  TDoc& doc = fieldsDocument();
  for (auto _ : state) {
    doc.Selection->Clear();
    doc.Caret = TTextPos{doc.GetStoryLastPar(StoryMain), 0, 0, 0};
    std::u16string instruction = u"INDEX \\c \"2\"";
    doc.PerformOperation(okIndex, {&instruction});
    state.PauseTiming();
    undoAll(doc);
    PaginateIfNeeded(doc);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EnterBesideABookmark(benchmark::State& state) {
  TDoc& doc = fieldsDocument();
  // The start of a bookmarked heading half-way down.
  const std::int32_t middle = doc.GetStoryLastPar(StoryMain) / 2;
  std::int32_t heading = middle;
  doc.UpdateFieldIndex();
  for (std::int32_t i = 0; i < doc.Fields->Count; ++i) {
    const TField* f = doc.Fields->Get<TField>(i);
    if (f->Kind == FieldKindBookmark && f->Range.StartPos.Par >= middle) {
      heading = f->Range.StartPos.Par;
      break;
    }
  }
  for (auto _ : state) {
    doc.Selection->Clear();
    doc.Caret = TTextPos{heading, 0, 0, 0};
    TMemory enter;
    enter.AppendByte('\r');
    std::uint16_t flags = 0;
    doc.PerformOperation(okInputText, {&enter, &flags});
    state.PauseTiming();
    undoAll(doc);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnterBesideABookmark)->Unit(benchmark::kMicrosecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly(true);


void BM_CollectFieldsInWholeDocument(benchmark::State& state) {
  TDoc& doc = fieldsDocument();
  doc.UpdateFieldIndex();
  TFragment whole;
  GetMainAndNotesRange(doc, whole);
  TCompoundFragment* all = AllocCompoundFragment();
  *all->GetItem(0) = whole;
  std::int32_t found = 0;
  for (auto _ : state) {
    TList fields;
    doc.CollectFieldsInFragments(*all, 255, fields, -1);
    found = fields.Count;
  }
  state.counters["fields"] = found;
  ReleaseCompoundFragment(all);
}
BENCHMARK(BM_CollectFieldsInWholeDocument)->Unit(benchmark::kMillisecond);

}  // namespace
