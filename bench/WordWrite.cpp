// Saving the 50 MB document of the RTF load benchmark (RtfBenchFile.h, loaded
// once) as a Word 97 file. Bytes processed are the bytes of that RTF file, so
// the rate compares with the RTF benchmarks; the aim is at least 50 MB/s.
// peak_MB is the growth of resident memory during a save, beyond the loaded
// document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ProcessMemory.h"
#include "bench/RunFolder.h"
#include "bench/SaveBenchSupport.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveDriver.h"
#include "formats/documents/DocumentFormats.h"

namespace {

TDoc& document() { return bench::SaveBenchDocument(); }

void BM_SaveDoc50MB(benchmark::State& state) {
  TDoc& doc = document();
  const std::string source = doc.FileName;
  const auto rtfSize = static_cast<std::int64_t>(std::filesystem::file_size(source));
  const std::string name = bench::RunTempPath("quillora-bench-save.doc").string();
  double peak = 0;
  std::int64_t written = 0;
  for (auto _ : state) {
    TDocSavingOptions o = bench::WholeMainTextCopy(doc, dfDoc);
    doc.FileName = name;
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    bench::ResetPeakMemory();
    if (SaveDocument(doc, o) != 0) state.SkipWithError("save failed");
    peak = std::max(peak, static_cast<double>(bench::ProcessStatusValue("VmHWM:") - before));
    doc.FileName = source;
    written = static_cast<std::int64_t>(std::filesystem::file_size(name));
  }
  std::remove(name.c_str());
  state.SetBytesProcessed(state.iterations() * rtfSize);
  state.counters["doc_MB"] = static_cast<double>(written) / 1e6;
  state.counters["peak_MB"] = peak / 1e6;
}
BENCHMARK(BM_SaveDoc50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
