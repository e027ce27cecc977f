// The List Gallery's twenty built-in entries painted as the list dialog's
// gallery shows them: each entry's miniature drawn into a cell of an off-screen
// picture, the default entries marked, as one repaint of the whole gallery does.
//
// Reported: time per repaint of the twenty entries (aim under 30 ms).
#include <benchmark/benchmark.h>

#include <memory>

#include "core/graphics/Bitmap.h"
#include "core/ui/Scaling.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "ui/dialogs/lists/ListGallery.h"
#include "ui/dialogs/lists/ListPreviewDrawing.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/Form.h"

namespace {

// The gallery list's cells: four columns, 120 x 170 pixels each.
constexpr int cellWidth = 120, cellHeight = 170, columns = 4;

void BM_ListGalleryPaint(benchmark::State& state) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  FreeListGallery();
  LoadListGalleryFrom("");
  TDoc& gallery = ListGalleryDoc();
  TBitmap target;
  target.SetSize(cellWidth * columns, cellHeight * 5);
  for (auto _ : state) {
    std::int32_t painted = 0;
    for (std::int32_t i = 0; i < gallery.Lists->Count && painted < 20; ++i, ++painted) {
      TAutoList* list = gallery.Lists->Get<TAutoList>(i);
      const RECT cell{(painted % columns) * cellWidth, (painted / columns) * cellHeight,
                      (painted % columns + 1) * cellWidth, (painted / columns + 1) * cellHeight};
      TGenerateListPreviewOptions o;
      o.HideStyleNames = 1;
      TListPreviewMetrics m;
      DrawListPreview(list, 0, gallery, *target.GetCanvas(), cell, AutoPreviewRows,
                      IsDefaultGalleryList(*list) ? lpDefaultMark : 0, &o, &m, 0xFFFFFF);
      benchmark::DoNotOptimize(m.Height);
    }
    state.counters["entries"] = painted;
  }
  FreeListGallery();
  DoneControlsModule();
}
BENCHMARK(BM_ListGalleryPaint)->Unit(benchmark::kMillisecond);

}  // namespace
