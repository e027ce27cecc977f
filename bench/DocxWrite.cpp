// Saving the 50 MB document of the RTF load benchmark (RtfBenchFile.h, loaded
// once) as a DOCX package into a file. Bytes processed are the bytes of that
// RTF file, so that MB/s reads as the document's size per second; the aim is
// at least 20 MB/s. The peak counter is the resident memory the save adds.
#include <benchmark/benchmark.h>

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

void BM_SaveDocxToFile50MB(benchmark::State& state) {
  TDoc& doc = document();
  const std::string source = doc.FileName;
  const auto sourceSize = static_cast<std::int64_t>(std::filesystem::file_size(source));
  const std::string name = bench::RunTempPath("quillora-bench-save.docx").string();
  std::int64_t written = 0, peak = 0;
  for (auto _ : state) {
    TDocSavingOptions o = bench::WholeMainTextCopy(doc, dfDocx);
    doc.FileName = name;
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    bench::ResetPeakMemory();
    if (SaveDocument(doc, o) != 0) state.SkipWithError("save failed");
    peak = bench::ProcessStatusValue("VmHWM:") - before;
    doc.FileName = source;
    written = static_cast<std::int64_t>(std::filesystem::file_size(name));
  }
  std::remove(name.c_str());
  state.SetBytesProcessed(state.iterations() * sourceSize);
  state.counters["DocxMB"] = static_cast<double>(written) / 1e6;
  state.counters["PeakAddedMB"] = static_cast<double>(peak) / 1e6;
}
// The body is packed on a second thread while it is written: the rate is of
// the wall-clock time, and the CPU time counts both threads.
BENCHMARK(BM_SaveDocxToFile50MB)->Unit(benchmark::kMillisecond)->Iterations(2)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
