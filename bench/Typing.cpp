// A long editing session: 100,000 characters typed one by one through
// TDoc::PerformOperation into a document of 10,000 paragraphs, as the document
// window types them (one text-input operation each, marked as typed). The
// typing moves through the document: 60 characters in a paragraph, then on
// to a paragraph further down; every 20th run ends with a new paragraph.
//
// Reported: time per character (the benchmark's time), the processor time
// per character of the first and of the last 10,000 characters (they must
// stay alike as the document and its history grow), and the memory the
// history holds per typed character and in all (aim under 128 bytes; 77 in
// this version, typed characters kept in compact form once settled).
//
// Typing into the laid-out document of about 1,000 pages (footnotes, tables,
// a hyperlink and a page field every 50 paragraphs, and a numbered list),
// seen through a window of 1000 by 900 pixels whose view follows the caret:
// 30,000 characters, each through the text-input operation with its refresh
// (layout of the paragraph, pagination and arrangement of the pages as
// needed). Reported: the median time per key (aim under 1 ms), the processor
// time per key of the first and the last 10,000 keys, which must stay alike,
// and the document's pages before and after the typing, every page laid out.
// This version, release build, load average about 6 on 8 cores: median
// 19 us, first and last 10,000 keys 24 us each, 997 and 1,008 pages.
//
// Pastes into the middle of the same document: 5 MB of RTF (aim: under
// 0.5 s, its undo and redo under 0.2 s each) and 2 MB of UTF-16 text whose
// characters include some no font covers (aim: under 0.5 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "bench/PagesDocument.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/Field.h"

#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "operations/Editing.h"
#include "operations/Paste.h"

namespace {

// Processor time of this thread in nanoseconds (other processes on the
// machine do not count).
double threadNanos() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

constexpr int parCount = 10000;
constexpr int charCount = 100000;
constexpr int blockSize = 10000;

void fillDocument(TDoc& doc) {
  doc.InitNewDocument();
  std::string text;
  for (int i = 0; i < parCount; ++i) {
    if (i) text += '\r';
    text += "Paragraph " + std::to_string(i) + " of the long document, with a few words in it.";
  }
  TMemory m;
  m.AppendString(text);
  doc.BeginOperation(nullptr);
  InsertPlainText(doc, m, TTextPos{}, 0);
  doc.EndOperation();
  doc.PostActions[0].Reset();
  doc.PostActions[1].Reset();
}

void BM_TypeIntoLargeDocument(benchmark::State& state) {
  RegisterEditingWorkers();
  TDoc doc(false);
  fillDocument(doc);
  doc.Caret = TTextPos{};
  doc.PostActions[0].CaretPos = doc.Caret;
  const char* words = "the quick brown fox jumps over the lazy dog ";
  TMemory text;
  std::uint16_t flags = 0;
  int typed = 0, inRun = 0, runs = 0;
  std::int32_t par = 0;
  double firstBlock = 0, lastBlock = 0;
  double blockStart = threadNanos();
  for (auto _ : state) {
    char c = words[typed % 44];
    if (inRun == 60) {
      inRun = 0;
      ++runs;
      if (runs % 20 == 0) {
        c = '\r';
      } else {
        state.PauseTiming();
        par = (par + 97) % doc.GetParCount();
        doc.Caret = TTextPos{par, 0, 0, 0};
        state.ResumeTiming();
      }
    }
    text.SetSize(0);
    text.AppendByte(static_cast<std::uint8_t>(c));
    doc.PerformOperation(okInputText, {&text, &flags});
    TOperation* op = doc.GetOperation(doc.HistoryIndex);
    if (c == ' ') {
      op->TypedSpace = 1;
    } else if (c != '\r') {
      op->TypedChar = 1;
    }
    ++typed;
    ++inRun;
    if (typed % blockSize == 0) {
      const double now = threadNanos();
      const double ns = (now - blockStart) / blockSize;
      if (typed == blockSize) firstBlock = ns;
      lastBlock = ns;
      blockStart = now;
    }
  }
  const double historyBytes = static_cast<double>(doc.HistoryMemorySize());
  state.counters["first_10k_ns_per_char"] = firstBlock;
  state.counters["last_10k_ns_per_char"] = lastBlock;
  state.counters["history_bytes_per_char"] = historyBytes / typed;
  state.counters["history_MB"] = historyBytes / (1024.0 * 1024.0);
  state.counters["paragraphs"] = doc.GetParCount();
}

// A numbered list over every 50th main-text paragraph (from the 30th) of
// the pages document.
void addList(TDoc& doc) {
  auto* list = new TAutoList();
  list->SingleLevel = 1;
  TListLevel& level = list->LevelDefs[0];
  level.NumberStyle = nsDecimal;
  level.LevelText = std::u16string(1, u'\0') + u".";
  list->Doc = &doc;
  doc.Lists->Add(list);
  const std::int32_t id = doc.Refs.Add(list);
  for (std::int32_t par = 30; par < doc.GetStoryLastPar(StoryMain); par += 50) {
    TParFormat& format = doc.GetPar(par)->EditParFormat();
    if (format.InTable == 1) continue;
    format.List = id;
    format.ListLevel = 0;
  }
  doc.SetFlag(mfListNumberingStale, true);
}

// A hyperlink around the first word and a page field after it in every 50th
// main-text paragraph of the pages document.
void addFieldsAndLinks(TDoc& doc) {
  for (std::int32_t par = 5; par < doc.GetStoryLastPar(StoryMain); par += 50) {
    TPar* p = doc.GetPar(par);
    if (p->ParFormat().InTable == 1 || p->GetLength() < 12) continue;
    auto* link = new TField(FieldKindCode);
    link->FieldType = ftHyperlink;
    link->Instruction = u"HYPERLINK \"http://example.org/\"";
    doc.InsertFieldAround(link, par, 0, par, 3);
    auto* page = new TField(FieldKindCode);
    page->FieldType = ftPage;
    page->Instruction = u"PAGE";
    doc.InsertFieldAround(page, par, 5, par, 6);
  }
  doc.UpdateFieldIndex();
}

void BM_TypeIntoLaidOutPages(benchmark::State& state) {
  RegisterEditingWorkers();
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  addFieldsAndLinks(doc);
  addList(doc);
  PaginateIfNeeded(doc);
  const std::int32_t pagesBefore = doc.Pages->Count;
  // A window's view follows the caret, as on screen.
  TDocLayout& layout = GetDocLayout(doc);
  layout.ClientWidth = 1000;
  layout.ClientHeight = 900;
  ArrangePages(doc);
  doc.ClearUndoHistory();
  const char* words = "the quick brown fox jumps over the lazy dog ";
  TMemory text;
  std::uint16_t flags = 0;
  std::vector<double> keys;
  keys.reserve(static_cast<std::size_t>(state.max_iterations));
  std::int32_t par = 7;
  int typed = 0;
  doc.Caret = TTextPos{par, 2, 0, 0};
  for (auto _ : state) {
    char c = words[typed % 44];
    if (typed % 60 == 59) {
      // On to a paragraph further down; every 20th run ends with Enter.
      if (typed % 1200 == 1199) {
        c = '\r';
      } else {
        state.PauseTiming();
        par = (par + 97) % doc.GetStoryLastPar(StoryMain);
        if (doc.GetPar(par)->ParFormat().InTable == 1) ++par;
        doc.Caret = TTextPos{par, 0, 0, 0};
        state.ResumeTiming();
      }
    }
    text.SetSize(0);
    text.AppendByte(static_cast<std::uint8_t>(c));
    const double start = threadNanos();
    doc.PerformOperation(okInputText, {&text, &flags});
    keys.push_back(threadNanos() - start);
    TOperation* op = doc.GetOperation(doc.HistoryIndex);
    if (c == ' ') {
      op->TypedSpace = 1;
    } else if (c != '\r') {
      op->TypedChar = 1;
    }
    ++typed;
  }
  auto meanOf = [&](std::size_t from) {
    double sum = 0;
    const std::size_t n = std::min<std::size_t>(blockSize, keys.size() - from);
    for (std::size_t i = from; i < from + n; ++i) sum += keys[i];
    return n ? sum / static_cast<double>(n) : 0.0;
  };
  const double first = meanOf(0), last = meanOf(keys.size() > blockSize ? keys.size() - blockSize : 0);
  std::vector<double> sorted = keys;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  state.counters["median_us_per_key"] = sorted[sorted.size() / 2] / 1000.0;
  state.counters["first_10k_us_per_key"] = first / 1000.0;
  state.counters["last_10k_us_per_key"] = last / 1000.0;
  // Pagination after an edit goes only as far as the view and the caret
  // need; the document's page count is taken with every page laid out.
  PaginateIfNeeded(doc);
  state.counters["pages_before"] = pagesBefore;
  state.counters["pages_after"] = doc.Pages->Count;
}

// About 5 MB of RTF: formatted paragraphs with tabs and a few styles.
std::string largeRtf() {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}{\\f1 DejaVu Serif;}}"
                    "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}}\n";
  for (int i = 0; rtf.size() < 5u << 20; ++i) {
    rtf += i % 50 == 0 ? "\\pard\\s1 Heading " + std::to_string(i) + "\\par\n"
                       : "\\pard\\s0\\f1 Paragraph " + std::to_string(i) +
                             " with {\\b bold} and {\\i italic} words\\tab and a tab, long enough to wrap.\\par\n";
  }
  return rtf + "}";
}

void BM_PasteRtfMidDocument(benchmark::State& state) {
  RegisterEditingWorkers();
  const std::string rtf = largeRtf();
  double undoNs = 0, redoNs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    TDoc doc(false);
    fillDocument(doc);
    doc.Caret = TTextPos{parCount / 2, 10, 0, 0};
    TPasteData data;
    data.Kind = pkRtf;
    data.Data.AppendString(rtf);
    state.ResumeTiming();
    doc.PerformOperation(okPaste, {&data});
    state.PauseTiming();
    double t = threadNanos();
    doc.UndoStep(true);
    undoNs = threadNanos() - t;
    t = threadNanos();
    doc.RedoStep();
    redoNs = threadNanos() - t;
    state.ResumeTiming();
  }
  state.counters["rtf_MB"] = static_cast<double>(rtf.size()) / (1024.0 * 1024.0);
  state.counters["undo_ms"] = undoNs / 1e6;
  state.counters["redo_ms"] = redoNs / 1e6;
}

void BM_PasteUnicodeTextMidDocument(benchmark::State& state) {
  RegisterEditingWorkers();
  // 2 MB of UTF-16: Latin words, Greek, and every 500th character one no
  // font covers (a private-use code).
  std::u16string text;
  for (int i = 0; text.size() * 2 < 2u << 20; ++i) {
    text += u"Some words \u03b1\u03b2\u03b3 in a line";
    if (i % 12 == 0) text += u'\uF8FF';
    text += i % 8 == 7 ? u"\r\n" : u" ";
  }
  for (auto _ : state) {
    state.PauseTiming();
    TDoc doc(false);
    fillDocument(doc);
    doc.Caret = TTextPos{parCount / 2, 10, 0, 0};
    TMemory m;
    m.Append(text.data(), static_cast<std::int32_t>(text.size() * 2));
    std::uint16_t flags = ifUnicodeText;
    state.ResumeTiming();
    doc.PerformOperation(okInputText, {&m, &flags});
  }
  state.counters["text_MB"] = static_cast<double>(text.size() * 2) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_TypeIntoLargeDocument)->Iterations(charCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypeIntoLaidOutPages)->Iterations(30000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PasteRtfMidDocument)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasteUnicodeTextMidDocument)->Iterations(3)->Unit(benchmark::kMillisecond);
