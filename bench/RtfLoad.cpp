// Loading a generated 50 MB text-heavy RTF file through the load driver:
// reading speed in MB of file a second, and the memory the load takes at its
// peak (the document included) as a multiple of the file size. The aims are
// at least 50 MB/s and less than three times the file size.
//
// The file: see RtfBenchFile.h.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/RtfBenchFile.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "bench/ProcessMemory.h"

namespace {

class TQuietHost : public TMessageBoxHost {
 public:
  TModalResult RunMessageDialog() override { return mrCancel; }
};

void BM_LoadRtf50MB(benchmark::State& state) {
  TQuietHost host;
  SetMessageBoxHost(&host);
  FileServices().Quiet = true;
  const std::string& name = RtfBenchFile();
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(name));
  double peak = 0;
  std::int32_t pars = 0;
  // The font list is made once when the program starts, not per load.
  GetFontManager();
  for (auto _ : state) {
    const std::int64_t before = bench::ProcessStatusValue("VmRSS:");
    bench::ResetPeakMemory();
    auto doc = std::make_unique<TDoc>(true);
    TDocOpeningOptions o;
    o.FileName = name;
    o.Format = dfDetect;
    if (!LoadDocument(*doc, o)) state.SkipWithError("the file did not load");
    pars = doc->GetParCount();
    peak = std::max(peak, static_cast<double>(bench::ProcessStatusValue("VmHWM:") - before));
    // Freeing the document is not part of loading it.
    state.PauseTiming();
    doc.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["file_MB"] = static_cast<double>(size) / 1e6;
  state.counters["paragraphs"] = pars;
  state.counters["peak_MB"] = peak / 1e6;
  state.counters["peak_x_file"] = peak / static_cast<double>(size);
}

}  // namespace

BENCHMARK(BM_LoadRtf50MB)->Unit(benchmark::kMillisecond)->Iterations(3);
