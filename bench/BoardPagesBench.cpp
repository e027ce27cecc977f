// The texts and rows of the Control Board's Reveal formatting, Sections and
// Format Palette pages:
// - the whole-document report of the generated document of about 1,000
//   pages with its formatting already revealed (aim under 20 ms);
// - the description of the last section of a document of 100 sections, which
//   walks back through all of them for the headers it inherits (aim under 5 ms);
// - the 22 rows of the built-in Format Palette, each laid out in its own
//   formatting and drawn (a full paint of the page; aim under 30 ms).
// Measured with the program's fonts:
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_BoardPagesBench
//
// Figures of this version, release build, load average about 13-19: the
// report 0.47 ms (1.4 KB of markup: the generated text varies little), the
// section text 0.007 ms, the 22 palette rows 0.62 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/PagesDocument.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/LoadDriver.h"
#include "operations/RevealFormatting.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/dialogs/format/FormatPalette.h"
#include "ui/panels/RevealReport.h"
#include "ui/panels/Sections.h"
#include "ui/shell/Startup.h"

namespace {

void setUp() {
  static const bool done = [] {
    SetBackend(std::make_unique<THeadlessBackend>());
    InstallEngineServices();
    return true;
  }();
  (void)done;
}

void BM_RevealReportWholeDocument(benchmark::State& state) {
  setUp();
  TDoc doc(false);
  bench::BuildPagesDocument(doc);
  // Revealed once, as the page does before it builds the report.
  TCompoundFragment* scope = AllocCompoundFragment();
  RevealScopeFragments(doc, RevealWholeDocument, *scope);
  const std::int32_t saved = Options.Internal.Flags;
  Options.Internal.Flags |= InternalRevealRunFormat;
  RevealFormatting(doc, *scope);
  Options.Internal.Flags = saved;
  ReleaseCompoundFragment(scope);
  std::size_t length = 0;
  for (auto _ : state) {
    TRevealText out;
    out.Scope = RevealWholeDocument;
    BuildRevealReport(doc, TRevealColors{}, out);
    length = out.Text.size();
  }
  state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_RevealReportWholeDocument)->Unit(benchmark::kMillisecond);

void BM_SectionTextOfTheLastOf100Sections(benchmark::State& state) {
  setUp();
  std::string rtf = "{\\rtf1\\ansi{\\header \\pard\\plain Head\\par}{\\footer \\pard\\plain Foot\\par}";
  for (int i = 0; i < 100; ++i) {
    rtf += "\\pard\\plain Section text " + std::to_string(i + 1) + "\\par";
    if (i < 99) rtf += i % 3 == 0 ? "\\sect\\sbknone" : "\\sect\\sbkpage";
  }
  rtf += "}";
  TDoc doc(false);
  TDocOpeningOptions load;
  load.FromMemory = 1;
  load.Format = dfRtf;
  load.Data = rtf.data();
  load.Size = static_cast<std::int32_t>(rtf.size());
  if (!LoadDocument(doc, load)) {
    state.SkipWithError("the document did not load");
    return;
  }
  doc.UpdateSectionBounds();
  Options.Internal.SectMan_PropCategories = 63;
  std::size_t length = 0;
  for (auto _ : state) length = BuildSectionText(doc, doc.Sections->Count - 1).size();
  state.counters["sections"] = doc.Sections->Count;
  state.counters["bytes"] = static_cast<double>(length);
}
BENCHMARK(BM_SectionTextOfTheLastOf100Sections)->Unit(benchmark::kMillisecond);

void BM_FormatPaletteRows(benchmark::State& state) {
  setUp();
  TFormatPalette& palette = GetFormatPalette();
  TServiceBitmap surface;
  surface.Width = 240;
  surface.Height = 28;
  surface.AllocateBits();
  const RECT row{0, 0, 240, 28};
  for (auto _ : state) {
    for (std::int32_t i = 0; i < palette.Count(); ++i) {
      surface.FillRect(row, 0xFFFFFF);
      std::int32_t width = 0;
      palette.DrawItem(i, &surface, width, 1, false, false, i == 0, row);
    }
  }
  state.counters["rows"] = palette.Count();
}
BENCHMARK(BM_FormatPaletteRows)->Unit(benchmark::kMillisecond);

}  // namespace
