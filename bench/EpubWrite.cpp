// Writing the 50 MB document of the RTF load benchmark (RtfBenchFile.h, loaded
// once) as an e-book with the default settings: chapters kept under about
// 250 KB, which takes more than one pass when the first chapters come out too
// large. Bytes processed are the bytes of that RTF file, so that MB/s reads as
// the document's size per second; the aim is at least 10 MB/s. The document
// is laid out first, as a document open in its window is (LayoutS). The counters
// give the passes, the chapters' total and largest size and the resident
// memory the write adds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/ProcessMemory.h"
#include "bench/RunFolder.h"
#include "bench/SaveBenchSupport.h"
#include "document/model/Doc.h"
#include "formats/web/Epub.h"
#include "operations/ListNumbering.h"
#include "operations/ModelEditingServices.h"

namespace {

void BM_WriteEbook50MB(benchmark::State& state) {
  TDoc& doc = bench::SaveBenchDocument();
  const double layout = bench::LayOutOnce(doc);
  // Lists are numbered and chapters split by the program's own steps.
  InstallListNumbering();
  InstallModelEditingServices();
  const auto sourceSize = static_cast<std::int64_t>(std::filesystem::file_size(doc.FileName));
  const std::filesystem::path folder = bench::RunTempPath("quillora-bench-book");
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "book.epub").string();
  TSaveDocAsEbook_Options meta;
  meta.Title = u"Benchmark";
  std::int64_t written = 0, peak = 0;
  for (auto _ : state) {
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    bench::ResetPeakMemory();
    try {
      SaveAsEbook(doc, name, meta);
    } catch (...) {
      state.SkipWithError("write failed");
    }
    peak = bench::ProcessStatusValue("VmHWM:") - before;
    written = static_cast<std::int64_t>(std::filesystem::file_size(name));
  }
  std::filesystem::remove_all(folder);
  const TEbookReport& report = LastEbookReport();
  state.SetBytesProcessed(state.iterations() * sourceSize);
  state.counters["BookMB"] = static_cast<double>(written) / 1e6;
  state.counters["LayoutS"] = layout;
  state.counters["Passes"] = report.Passes;
  state.counters["ChaptersMB"] = static_cast<double>(report.TotalSize) / 1e6;
  state.counters["LargestKB"] = static_cast<double>(report.MaxFileSize) / 1e3;
  state.counters["PeakAddedMB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_WriteEbook50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
