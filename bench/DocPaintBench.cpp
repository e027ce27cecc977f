// Document painting: a 1000 x 800 view of letter pages at 100 % painted
// through the service bitmap and copied into a surface, with the whole view,
// with a selection blended over ten paragraphs, with the blurred spotlight,
// as the repaint of one paragraph, and a page holding a bordered table.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_DocPaintBench
//
// Figures on a shared 8-core machine under heavy load (load average above
// 40), release build: the whole view about 3.3 ms, with the selection 5.0 ms,
// with the blurred spotlight 7.9 ms, one paragraph repainted 0.75 ms, the
// table page 2.9 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

struct TView {
  std::unique_ptr<TPageDoc> D;
  TServiceBitmap Surface;

  explicit TView(bool Table) {
    CreateServiceBitmaps();
    D = std::make_unique<TPageDoc>(10, false, false);
    TPageParams& p = D->Section(0)->PageParams;
    p.PageWidth = 12240;
    p.PageHeight = 15840;
    p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 1440;
    const std::int32_t serif = GetFontManager()->FindOrAddFont("Liberation Serif", 0, false);
    static const char* const words[] = {"the", "of", "and", "paragraph", "measurement", "typography", "layout",
                                        "document", "with", "painting", "lines", "runs", "fonts", "pages"};
    for (int par = 0; par < 40; ++par) {
      if (Table && par == 2) {
        for (int r = 0; r < 20; ++r) {
          D->AddRow(4, 2160, r == 0);
          TTableRow& row = *D->doc.TableRows->Get<TTableRow>(D->doc.TableRows->Count - 1);
          for (std::int32_t c = 0; c < 4; ++c)
            for (int side = 0; side < 4; ++side) {
              TableCellValue(row, c, tcBorders + side * 3) = side == 3 && r == 0 ? 30 : 10;
              TableCellValue(row, c, tcBorders + side * 3 + 1) = 1;
              TableCellValue(row, c, tcBorders + side * 3 + 2) = AutoColor;
            }
        }
      }
      D->AddContent([&](TMemory& C) {
        AppendContentRecord(C, cfFont, serif);
        for (int w = 0; w < 60; ++w) {
          if (w % 17 == 5) AppendContentRecord(C, cfBold, 1);
          if (w % 17 == 8) AppendContentRecord(C, cfBold, 0);
          C.AppendString(words[(par * 7 + w * 3) % std::size(words)]);
          C.AppendByte(' ');
        }
      });
    }
    D->PaginateAll();
    SetDocView(D->doc, nullptr, 1000, 800);
    ArrangePages(D->doc);
    Surface.Width = 1000;
    Surface.Height = 800;
    Surface.AllocateBits();
  }
};

void BM_PaintView(benchmark::State& State) {
  TView v(false);
  for (auto _ : State) PaintDocument(v.D->doc, v.Surface.DC, nullptr);
}
BENCHMARK(BM_PaintView)->Unit(benchmark::kMicrosecond);

void BM_PaintViewWithSelection(benchmark::State& State) {
  TView v(false);
  TDoc& d = v.D->doc;
  d.Selection->SetFragment(1, 3, 10, 20);
  for (auto _ : State) PaintDocument(d, v.Surface.DC, nullptr);
}
BENCHMARK(BM_PaintViewWithSelection)->Unit(benchmark::kMicrosecond);

void BM_PaintViewWithBlurredSpotlight(benchmark::State& State) {
  TView v(false);
  TDoc& d = v.D->doc;
  const TViewOptions saved = Options.View;
  Options.View.Spotlight = 0x0009;
  d.SpotlightOn = 1;
  d.PushFlag(mfStoreScrollOnly);
  MoveCaretTo(d, 3, 10, 0, 0);
  d.PopFlag();
  d.ViewOrigin = {0, 0};
  for (auto _ : State) PaintDocument(d, v.Surface.DC, nullptr);
  d.SpotlightOn = 0;
  Options.View = saved;
}
BENCHMARK(BM_PaintViewWithBlurredSpotlight)->Unit(benchmark::kMicrosecond);

void BM_RepaintOneParagraph(benchmark::State& State) {
  TView v(false);
  TCompoundFragment* f = AllocCompoundFragment();
  f->SetFragment(4, 0, 4, 10);
  for (auto _ : State) PaintDocument(v.D->doc, v.Surface.DC, f);
  ReleaseCompoundFragment(f);
}
BENCHMARK(BM_RepaintOneParagraph)->Unit(benchmark::kMicrosecond);

void BM_PaintTablePage(benchmark::State& State) {
  TView v(true);
  for (auto _ : State) PaintDocument(v.D->doc, v.Surface.DC, nullptr);
}
BENCHMARK(BM_PaintTablePage)->Unit(benchmark::kMicrosecond);

}  // namespace
