// Line painting: a page of 45 lines of mixed formatting (fonts, bold,
// italic, sizes, an underlined or highlighted word now and then) painted into
// the off-screen surface at 100 %, and the same page entirely outside the
// clip region (every line skipped early).
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_LinePaintBench
//
// Figures on a shared 8-core machine under load, release build: a page of 49
// lines about 2.9 ms; the page outside the clip about 3.4 us.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/text/FontManager.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/paint/LinePaint.h"

namespace {

struct TPage {
  TDoc Doc{false};
  TFontLayoutMeasurer Measurer;
  TLayoutContext Context;
  TServiceBitmap Surface;

  TPage() {
    Doc.InitNewDocument();
    PrepareLayoutContext(Context, Doc);
    Context.Measurer = &Measurer;
    Surface.Width = 816;
    Surface.Height = 1056;
    Surface.AllocateBits();
    TFontManager* fm = GetFontManager();
    const std::int32_t fonts[] = {fm->FindOrAddFont("Liberation Serif", 0, false),
                                  fm->FindOrAddFont("Liberation Sans", 0, false)};
    static const char* const words[] = {"the", "of", "and", "paragraph", "measurement", "typography", "layout",
                                        "Quillora", "document", "with", "painting", "lines", "runs", "fonts"};
    std::mt19937 rng(2026);
    TPar* par = Doc.GetPar(0);
    par->Content.Clear();
    AppendContentRecord(par->Content, cfFont, fonts[0]);
    for (int w = 0; w < 540; ++w) {
      const std::uint32_t r = rng() % 100;
      if (r < 4) AppendContentRecord(par->Content, cfBold, static_cast<std::int32_t>(rng() % 2));
      else if (r < 7) AppendContentRecord(par->Content, cfItalic, static_cast<std::int32_t>(rng() % 2));
      else if (r < 9) AppendContentRecord(par->Content, cfUnderline, static_cast<std::int32_t>(rng() % 2));
      else if (r < 10) AppendContentRecord(par->Content, cfFont, fonts[rng() % 2]);
      else if (r < 11) AppendContentRecord(par->Content, cfHighlight, rng() % 2 ? 0x00FFFF : AutoColor);
      par->Content.AppendString(words[rng() % std::size(words)]);
      par->Content.AppendByte(' ');
    }
    AppendContentRecord(par->Content, ccSpecialChar, scParagraphMark);
    par->RebuildCharText();
    LayoutDocPar(Context, Doc, *par, 624 * 8);
  }
  void Paint(TPaintPass& Pass) {
    TLineBox box;
    box.PixelWidth = 624;
    TPar* par = Doc.GetPar(0);
    std::int32_t y = 96;
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      TLine* l = par->GetLine(i);
      PaintLine(*l, Context, Pass, box, 96, y);
      y += l->Height;
    }
  }
};

TPage& page() {
  static TPage* p = new TPage;
  return *p;
}

void BM_PaintPage(benchmark::State& State) {
  TPage& p = page();
  TPaintPass pass;
  pass.DC = p.Surface.DC;
  pass.Bitmap = &p.Surface;
  for (auto _ : State) {
    p.Surface.FillRect(RECT{0, 0, 816, 1056}, 0xFFFFFF);
    p.Paint(pass);
    GdiFlush();
  }
  State.counters["lines"] = static_cast<double>(p.Doc.GetPar(0)->GetLineCount());
}
BENCHMARK(BM_PaintPage)->Unit(benchmark::kMillisecond);

void BM_PaintPageOutsideClip(benchmark::State& State) {
  TPage& p = page();
  TPaintPass pass;
  pass.DC = p.Surface.DC;
  pass.Bitmap = &p.Surface;
  pass.Clip = CreateRectRgn(0, 2000, 10, 2010);
  for (auto _ : State) p.Paint(pass);
  DeleteObject(pass.Clip);
}
BENCHMARK(BM_PaintPageOutsideClip)->Unit(benchmark::kMicrosecond);

}  // namespace
