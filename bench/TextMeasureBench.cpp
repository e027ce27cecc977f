// Character widths and text output of the drawing layer.
//   FONTCONFIG_FILE=$PWD/build/release/test-env/fonts.conf build/release/bench/bench_TextMeasureBench
// (the project's fonts; an absolute path, fontconfig reads a relative one from its own folder).
//
// Figures of 2026-12-14, release build, 8 shared cores under load, Times New Roman / Arial:
//   GetCharWidth 0-255 of a realised font          ~170 ns
//   a new font made, selected, 256 widths read      ~48 us
//   GetCharABCWidthsW of 256 characters (cached)    ~1 us
//   ExtTextOutW, 1,000 characters with advances     ~0.19 ms at 13 px, ~0.31 ms at 24 px
//   GetTextExtentPoint32W, 1,000 characters         ~7 us
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace {

struct Setup {
  HDC dc;
  HFONT font;
  HBITMAP bm;
  Setup(int height = -16) {
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 8000;
    bi.bmiHeader.biHeight = -40;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bm);
    font = CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Times New Roman");
    SelectObject(dc, font);
  }
  ~Setup() {
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
    DeleteDC(dc);
    DeleteObject(bm);
  }
};

std::u16string Line() {
  const std::u16string words = u"The quick brown fox jumps over the lazy dog. ";
  std::u16string s;
  while (s.size() < 1000) s += words;
  s.resize(1000);
  return s;
}

// The 256 widths of a font that is already realised (what layout asks per shared font).
void BM_GetCharWidth256(benchmark::State& state) {
  Setup s;
  int w[256];
  for (auto _ : state) {
    GetCharWidthA(s.dc, 0, 255, w);
    benchmark::DoNotOptimize(w);
  }
}
BENCHMARK(BM_GetCharWidth256);

// A font made, selected and measured from nothing (a new size for layout):
// every iteration asks for a height not realised before.
void BM_NewFontWidths(benchmark::State& state) {
  HDC dc = CreateCompatibleDC(nullptr);
  int h = 10;
  int w[256];
  for (auto _ : state) {
    HFONT f = CreateFontW(-(h++ % 20000 + 10), 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"Arial");
    HGDIOBJ old = SelectObject(dc, f);
    GetCharWidthA(dc, 0, 255, w);
    SelectObject(dc, old);
    DeleteObject(f);
  }
  DeleteDC(dc);
}
BENCHMARK(BM_NewFontWidths);

void BM_GetCharABCWidthsW(benchmark::State& state) {
  Setup s;
  ABC abc[256];
  for (auto _ : state) {
    GetCharABCWidthsW(s.dc, 0x20, 0x11F, abc);
    benchmark::DoNotOptimize(abc);
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_GetCharABCWidthsW);

void BM_ExtTextOutW_1000(benchmark::State& state) {
  Setup s(static_cast<int>(-state.range(0)));
  SetBkMode(s.dc, TRANSPARENT);
  const std::u16string line = Line();
  std::vector<int> dx(line.size());
  for (size_t i = 0; i < line.size(); ++i) GetCharWidthW(s.dc, line[i], line[i], &dx[i]);
  for (auto _ : state) {
    ExtTextOutW(s.dc, 0, 0, 0, nullptr, line.data(), static_cast<UINT>(line.size()), dx.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_ExtTextOutW_1000)->Arg(13)->Arg(24);

void BM_GetTextExtentPoint32W_1000(benchmark::State& state) {
  Setup s;
  const std::u16string line = Line();
  SIZE size;
  for (auto _ : state) {
    GetTextExtentPoint32W(s.dc, line.data(), static_cast<int>(line.size()), &size);
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_GetTextExtentPoint32W_1000);

}  // namespace
