// The file dialogs' preview of a large document: the generated document of
// about 1,000 letter pages that the pagination benchmark uses, saved as RTF,
// read by the preview and its first screen painted into a 300 x 400 panel.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_FilePreviewBench
//
// BM_ReadablePreviewFirstScreen: the text laid out to the panel's width.
// BM_PageLayoutPreviewFirstScreen: whole pages fitted into the panel.
// Each iteration reads the file anew, as a newly selected file is. Aim:
// under 0.3 s each (wall time).
//
// Figures of this version, release build, load average about 50: readable
// 48-62 ms, page layout 15-43 ms, for 3.1 MB of RTF and 8,800 paragraphs.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/PagesDocument.h"
#include "bench/RunFolder.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/SaveDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/shell/PreviewPanel.h"

namespace {

const std::string& benchFile() {
  static const std::string name = [] {
    SetBackend(std::make_unique<THeadlessBackend>());
    RegisterDocumentFormats();
    FileServices().Quiet = true;
    CreateServiceBitmaps();
    std::string file = bench::RunTempPath("quillora-bench-preview.rtf").string();
    auto* doc = new TDoc(true);  // lives to the end of the run
    bench::BuildPagesDocument(*doc);
    TDocSavingOptions o;
    o.Format = dfRtf;
    o.Flags = soCopy;
    const std::int32_t last = doc->GetStoryLastPar(StoryMain);
    o.Range.EndPos.Par = last;
    o.Range.EndPos.Offset = doc->GetPar(last)->GetLength();
    doc->FileName = file;
    if (SaveDocument(*doc, o) != 0) {
      std::fprintf(stderr, "the benchmark document could not be saved\n");
      std::exit(1);
    }
    return file;
  }();
  return name;
}

void firstScreen(benchmark::State& state, std::uint8_t Mode) {
  const std::string& file = benchFile();
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 300, 400);
  std::uint8_t mode = Mode;
  std::int32_t paragraphs = 0;
  for (auto _ : state) {
    TFilePreviewPanel panel;
    panel.ModeSetting = &mode;
    panel.ShowFile(file, 300, 400);
    if (!panel.Valid || !panel.Paint(pixels)) state.SkipWithError("no preview");
    paragraphs = panel.PreviewDoc() ? panel.PreviewDoc()->GetParCount() : 0;
  }
  state.counters["paragraphs"] = paragraphs;
  cairo_surface_destroy(pixels);
  state.counters["MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}

void BM_ReadablePreviewFirstScreen(benchmark::State& state) { firstScreen(state, pmReadable); }
void BM_PageLayoutPreviewFirstScreen(benchmark::State& state) { firstScreen(state, pmPageLayout); }

BENCHMARK(BM_ReadablePreviewFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_PageLayoutPreviewFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
