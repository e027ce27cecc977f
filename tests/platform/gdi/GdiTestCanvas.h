#pragma once
// A 32-bit white canvas for drawing tests: a memory DC over a top-down DIB.
#include <cstdint>
#include <vector>

#include "platform/gdi/Gdi.h"

namespace gditest {

struct Canvas {
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  int w = 0, h = 0;
  Canvas(int width, int height) : w(width), h(height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bm = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bm);
    Clear();
  }
  ~Canvas() {
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  void Clear(COLORREF c = RGB(255, 255, 255)) {
    for (int i = 0; i < w * h; ++i)
      static_cast<std::uint32_t*>(bits)[i] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }
  // The pixel as a COLORREF, whatever the DC's mapping.
  COLORREF At(int x, int y) const {
    const std::uint32_t v = static_cast<const std::uint32_t*>(bits)[y * w + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += At(x, y) == c;
    return n;
  }
  // Pixels that differ from another canvas of the same size.
  int Differences(const Canvas& o) const {
    int n = 0;
    for (int i = 0; i < w * h; ++i)
      n += (static_cast<const std::uint32_t*>(bits)[i] & 0xFFFFFF) != (static_cast<const std::uint32_t*>(o.bits)[i] & 0xFFFFFF);
    return n;
  }
};

// Selects a new object into a DC for a scope; deletes it afterwards.
struct Use {
  HDC dc;
  HGDIOBJ obj, old;
  Use(HDC d, HGDIOBJ o) : dc(d), obj(o), old(SelectObject(d, o)) {}
  ~Use() {
    SelectObject(dc, old);
    DeleteObject(obj);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
};

}  // namespace gditest
