// The Insert Symbol window's character map on the headless back end with
// the pinned fonts: switching the font (the map's characters rebuilt and the
// subset box refilled, as choosing a font in the window does), and one wheel
// step of scrolling with the grid painted again.
//
// Reported: time per font switch (aim under 30 ms) and per scroll step with
// its paint (aim under 5 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WinUser.h"
#include "ui/dialogs/symbols/CharMap.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {

// The window shown on "DejaVu Sans", for the length of one benchmark.
class TSymbolWindow {
 public:
  TSymbolWindow() {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterCharMapGrid();
    Form = CreateForm<TInsertSymbolForm>(nullptr);
    Form->Show();
    Form->SelectSymbol("DejaVu Sans", 0x41);
  }
  ~TSymbolWindow() {
    Form->Free();
    DoneControlsModule();
  }
  TSymbolWindow(const TSymbolWindow&) = delete;
  TSymbolWindow& operator=(const TSymbolWindow&) = delete;
  TInsertSymbolForm* Form = nullptr;
};

void BM_CharMapFontSwitch(benchmark::State& state) {
  TSymbolWindow w;
  const std::string fonts[] = {"DejaVu Serif", "DejaVu Sans"};
  int i = 0;
  for (auto _ : state) {
    w.Form->CharMap->FontName = fonts[i++ & 1];
    w.Form->CharMap->UpdateFonts();
    benchmark::DoNotOptimize(w.Form->CharMap->Chars.data());
  }
}
BENCHMARK(BM_CharMapFontSwitch)->Unit(benchmark::kMillisecond);

void BM_CharMapScrollStep(benchmark::State& state) {
  TSymbolWindow w;
  TCharMapGrid& map = *w.Form->CharMap;
  int direction = -120;
  for (auto _ : state) {
    // Down to the end of the font and back up again, a notch at a time.
    const std::int32_t before = map.TopRow;
    SendMessageW(map.Handle, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(direction)), 0);
    if (map.TopRow == before) direction = -direction;
    map.Repaint();
  }
}
BENCHMARK(BM_CharMapScrollStep)->Unit(benchmark::kMillisecond);

}  // namespace
