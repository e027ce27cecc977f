// Saving a 50 MB text-heavy document as RTF: to a file in the compact
// (native) mode and to memory in the interchange mode, which escapes every
// byte above 127. Bytes processed are the bytes of RTF written.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/containers/Memory.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Styles.h"
#include "files/FileServices.h"
#include "files/SaveDriver.h"

namespace {

constexpr std::int64_t kTargetBytes = 50LL * 1024 * 1024;

// Paragraphs of about 600 bytes: words with a bold and an italic stretch, a
// few accented letters and a tab, as running text has them.
TDoc* buildDocument() {
  auto* doc = new TDoc(true);
  for (std::int32_t i = 0; i < doc->GetParCount(); ++i) ReleasePar(doc->GetPar(i));
  doc->Pars->Clear();
  GetStyleManager()->AddNormalStyle(*doc->Styles);
  const std::string words =
      "The quick brown fox jumps over the lazy dog while the caf\xe9 owner counts receipts; "
      "prices rise, na\xefve plans fail, and {braces} or back\\slashes appear now and then. ";
  std::int64_t bytes = 0;
  std::int32_t n = 0;
  while (bytes < kTargetBytes) {
    TPar* p = AllocPar(doc, &doc->Refs);
    p->ParFormat = DefaultParFormat;
    p->Content.AppendString(words);
    AppendContentRecord(p->Content, cfBold, 1);
    p->Content.AppendString("important words");
    AppendContentRecord(p->Content, cfBold, 0);
    p->Content.AppendString(" follow, ");
    AppendContentRecord(p->Content, cfItalic, 1);
    p->Content.AppendString("then a quotation");
    AppendContentRecord(p->Content, cfItalic, 0);
    AppendContentRecord(p->Content, ccSpecialChar, scTab);
    p->Content.AppendString(words);
    p->Content.AppendString(words);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    p->Index = n++;
    doc->Pars->Add(p);
    bytes += p->Content.Size;
  }
  doc->StoryParCounts[StoryMain] = n;
  doc->SetFlag(mfSectionBoundsStale, true);
  return doc;
}

TDoc& document() {
  static TDoc* doc = buildDocument();
  return *doc;
}

TDocSavingOptions wholeDocument(TDoc& doc) {
  TDocSavingOptions o;
  o.Format = dfRtf;
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
  return o;
}

void BM_SaveRtfToFile50MB(benchmark::State& state) {
  FileServices().Quiet = true;
  TDoc& doc = document();
  doc.FileName = (std::filesystem::temp_directory_path() / "quillora-bench-save.rtf").string();
  std::int64_t written = 0;
  for (auto _ : state) {
    TDocSavingOptions o = wholeDocument(doc);
    o.Flags = soCopy;
    if (SaveDocument(doc, o) != 0) state.SkipWithError("save failed");
    written = static_cast<std::int64_t>(std::filesystem::file_size(doc.FileName));
  }
  std::remove(doc.FileName.c_str());
  state.SetBytesProcessed(state.iterations() * written);
  state.counters["MB"] = static_cast<double>(written) / (1024 * 1024);
}
BENCHMARK(BM_SaveRtfToFile50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveRtfToMemory50MB(benchmark::State& state) {
  FileServices().Quiet = true;
  TDoc& doc = document();
  std::int64_t written = 0;
  for (auto _ : state) {
    // A fresh buffer each time, as a copy to the clipboard gets.
    TMemory m;
    TDocSavingOptions o = wholeDocument(doc);
    o.ToMemory = 1;
    o.Target = &m;
    if (SaveDocument(doc, o) != 0) state.SkipWithError("save failed");
    written = m.Size;
  }
  state.SetBytesProcessed(state.iterations() * written);
  state.counters["MB"] = static_cast<double>(written) / (1024 * 1024);
}
BENCHMARK(BM_SaveRtfToMemory50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
