// Saving the 50 MB document of the load benchmark (RtfBenchFile.h, loaded
// once) as RTF: to a file in the compact mode, and to memory in the mode for
// other programs, which escapes every byte above 127. Bytes processed are the
// bytes of RTF written; the aim is at least 100 MB/s.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/RunFolder.h"
#include "bench/SaveBenchSupport.h"
#include "core/containers/Memory.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"

namespace {

TDoc& document() { return bench::SaveBenchDocument(); }

TDocSavingOptions wholeDocument(TDoc& doc) {
  TDocSavingOptions o;
  o.Format = dfRtf;
  const std::int32_t last = doc.GetStoryLastPar(StoryMain);
  o.Range.EndPos.Par = last;
  o.Range.EndPos.Offset = doc.GetPar(last)->GetLength();
  return o;
}

void BM_SaveRtfToFile50MB(benchmark::State& state) {
  TDoc& doc = document();
  const std::string source = doc.FileName;
  const std::string name = bench::RunTempPath("quillora-bench-save.rtf").string();
  std::int64_t written = 0;
  for (auto _ : state) {
    TDocSavingOptions o = wholeDocument(doc);
    o.Flags = soCopy;
    doc.FileName = name;
    if (SaveDocument(doc, o) != 0) state.SkipWithError("save failed");
    doc.FileName = source;
    written = static_cast<std::int64_t>(std::filesystem::file_size(name));
  }
  std::remove(name.c_str());
  state.SetBytesProcessed(state.iterations() * written);
  state.counters["MB"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_SaveRtfToFile50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveRtfToMemory50MB(benchmark::State& state) {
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
  state.counters["MB"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_SaveRtfToMemory50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
