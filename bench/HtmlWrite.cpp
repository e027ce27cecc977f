// Writing the 50 MB document of the RTF load benchmark (RtfBenchFile.h, loaded
// once) as a web page into a file. Bytes processed are the bytes of that RTF
// file, so that MB/s reads as the document's size per second; the aim is at
// least 30 MB/s. The document is laid out first, as a document open in its
// window is; LayoutS is the time that took. The peak counter is the resident
// memory the write adds.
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
#include "formats/documents/DocumentFormats.h"
#include "codecs/images/PictureClasses.h"
#include "formats/web/HtmlWriter.h"
#include "operations/ListNumbering.h"

namespace {

TDoc& document() { return bench::SaveBenchDocument(); }

void BM_WriteWebPage50MB(benchmark::State& state) {
  TDoc& doc = document();
  const double layout = bench::LayOutOnce(doc);
  // The page's list labels are numbered as in the program.
  InstallListNumbering();
  const auto sourceSize = static_cast<std::int64_t>(std::filesystem::file_size(doc.FileName));
  const std::filesystem::path folder = bench::RunTempPath("quillora-bench-page");
  std::filesystem::create_directories(folder);
  const std::string name = (folder / "page.htm").string();
  std::int64_t written = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(folder / "page_files");
    state.ResumeTiming();
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    bench::ResetPeakMemory();
    if (WriteWebPage(doc, name) != 0) state.SkipWithError("write failed");
    peak = bench::ProcessStatusValue("VmHWM:") - before;
    written = static_cast<std::int64_t>(std::filesystem::file_size(name));
  }
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * sourceSize);
  state.counters["PageMB"] = static_cast<double>(written) / 1e6;
  state.counters["LayoutS"] = layout;
  state.counters["PeakAddedMB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_WriteWebPage50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
