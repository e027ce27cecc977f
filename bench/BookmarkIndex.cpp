// The field index of a document holding 50,000 bookmarks: 5,000 short
// paragraphs, ten bookmarks starting in each and each ending 40 paragraphs
// later, so 400 are open at every place and they close in the order they
// opened (crossing, not nested); names are random.
//
// Aims: loading the document from RTF in memory under 2 s; a full rebuild
// of its field index (positions, nesting, both bookmark lists) under 1 s.
// Most of the rebuild is sorting the names by the collation of the
// document's language, about a microsecond a comparison; adding the names to
// the sorted list one by one took 9 s, and closing crossing bookmarks by
// searching the stack of open fields grew with the square of their count.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"

namespace {

constexpr int paragraphs = 5000;
constexpr int startsPerParagraph = 10;
constexpr int reach = 40;

std::string generatedRtf() {
  std::mt19937 random(1234);
  auto name = [&](int i) { return "b" + std::to_string(random() % 1000000) + "_" + std::to_string(i); };
  std::vector<std::string> names;
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}";
  for (int p = 0; p < paragraphs; ++p) {
    rtf += "\\pard ";
    // Those started REACH paragraphs ago end first, in the order they started.
    if (p >= reach)
      for (int k = 0; k < startsPerParagraph; ++k)
        rtf += "{\\*\\bkmkend " + names[static_cast<std::size_t>((p - reach) * startsPerParagraph + k)] + "}";
    rtf += "Paragraph " + std::to_string(p) + " ";
    for (int k = 0; k < startsPerParagraph; ++k) {
      names.push_back(name(p * startsPerParagraph + k));
      rtf += "{\\*\\bkmkstart " + names.back() + "}";
    }
    rtf += "text\\par";
  }
  for (std::size_t i = static_cast<std::size_t>(paragraphs - reach) * startsPerParagraph; i < names.size(); ++i)
    rtf += "{\\*\\bkmkend " + names[i] + "}";
  return rtf + "}";
}

const std::string& documentRtf() {
  static const std::string rtf = generatedRtf();
  return rtf;
}

void load(TDoc& doc) {
  const std::string& rtf = documentRtf();
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  o.Data = rtf.data();
  o.Size = static_cast<std::int32_t>(rtf.size());
  LoadDocument(doc, o);
}

void BM_LoadManyBookmarks(benchmark::State& state) {
  std::int32_t bookmarks = 0;
  for (auto _ : state) {
    auto doc = std::make_unique<TDoc>(false);
    load(*doc);
    doc->UpdateFieldIndex();
    bookmarks = doc->SortedBookmarkNames.Count;
    // Freeing the document is not part of loading it.
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  if (bookmarks != paragraphs * startsPerParagraph) state.SkipWithError("bookmarks not loaded");
}
BENCHMARK(BM_LoadManyBookmarks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rebuild a load ends with: the bookmark lists made anew.
void BM_RebuildBookmarkIndex(benchmark::State& state) {
  TDoc doc(false);
  load(doc);
  doc.UpdateFieldIndex();
  if (doc.SortedBookmarkNames.Count != paragraphs * startsPerParagraph) state.SkipWithError("bookmarks not loaded");
  for (auto _ : state) {
    doc.BookmarkNames.Clear();
    doc.SetFlag(mfFieldIndexStale, true);
    doc.UpdateFieldIndex();
  }
}
BENCHMARK(BM_RebuildBookmarkIndex)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
