/*
 * Routes the making, freeing and filling of device contexts through one process-wide set of
 * function pointers, which starts out with a fallback that paints straight into a cairo image
 * surface. LayerFillRect looks the set up at each call, so a newly installed one takes effect at
 * once. A fallback HDC is a plain pointer to its own struct, so only the fallback's functions may
 * fill or free it.
 */
#include "platform/window/WindowDC.h"

#include <algorithm>
#include <memory>

namespace {

// The stand-in device context: surface, origin and clip, nothing more.
struct TMinimalWindowDC {
  cairo_surface_t* Surface;
  POINT Origin;
  std::vector<RECT> Clip;
};

// Bit 40 lies above the 24 colour bits, so even black gives a non-null brush, which BrushColor can
// tell from the values 1 to 31.
constexpr std::uintptr_t minimalSolidTag = std::uintptr_t{1} << 40;

HDC MinimalMake(const TWindowDCRequest& Request) {
  auto* dc = new TMinimalWindowDC{Request.Surface, Request.Origin, Request.Clip};
  // Keeps the surface alive until MinimalFree, even if its owner drops its own reference first.
  if (dc->Surface) cairo_surface_reference(dc->Surface);
  return reinterpret_cast<HDC>(dc);
}

void MinimalFree(HDC Dc) {
  std::unique_ptr<TMinimalWindowDC> dc(reinterpret_cast<TMinimalWindowDC*>(Dc));
  if (dc && dc->Surface) cairo_surface_destroy(dc->Surface);
}

COLORREF BrushColor(HBRUSH Brush) {
  auto v = reinterpret_cast<std::uintptr_t>(Brush);
  if (v & minimalSolidTag) return static_cast<COLORREF>(v & 0xFFFFFF);
  if (v >= 1 && v <= 31) return GetSysColor(static_cast<int>(v - 1));
  return 0;
}

void MinimalFill(HDC Dc, const RECT& Rect, HBRUSH Brush) {
  auto* dc = reinterpret_cast<TMinimalWindowDC*>(Dc);
  if (!dc || !dc->Surface || !Brush) return;
  COLORREF c = BrushColor(Brush);
  // COLORREF has red in the lowest byte, ARGB32 has blue there: 0x332211 becomes 0xFF112233.
  std::uint32_t pixel = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  // Cairo must finish pending drawing before the pixels are written directly, and be told of the
  // change afterwards.
  cairo_surface_flush(dc->Surface);
  unsigned char* data = cairo_image_surface_get_data(dc->Surface);
  int stride = cairo_image_surface_get_stride(dc->Surface);
  int w = cairo_image_surface_get_width(dc->Surface), h = cairo_image_surface_get_height(dc->Surface);
  RECT target{Rect.left + dc->Origin.x, Rect.top + dc->Origin.y, Rect.right + dc->Origin.x,
              Rect.bottom + dc->Origin.y};
  for (const RECT& clip : dc->Clip) {
    RECT r;
    if (!IntersectRect(&r, &target, &clip)) continue;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, w);
    r.bottom = std::min<LONG>(r.bottom, h);
    for (int y = r.top; y < r.bottom; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
      std::fill(row + r.left, row + r.right, pixel);
    }
  }
  cairo_surface_mark_dirty(dc->Surface);
}

TWindowDCHooks& Hooks() {
  static TWindowDCHooks hooks{MinimalMake, MinimalFree, MinimalFill};
  return hooks;
}

}  // namespace

void SetWindowDCHooks(const TWindowDCHooks& NewHooks) {
  // A set lacking one of these three is ignored whole; the other hooks may stay null.
  if (NewHooks.MakeWindowDC && NewHooks.FreeWindowDC && NewHooks.FillRect) Hooks() = NewHooks;
}

const TWindowDCHooks& WindowDCHooks() { return Hooks(); }

void LayerFillRect(HDC Dc, const RECT* Rect, HBRUSH Brush) {
  if (Dc && Rect) Hooks().FillRect(Dc, *Rect, Brush);
}

HBRUSH MinimalSolidBrush(COLORREF Color) {
  return reinterpret_cast<HBRUSH>(minimalSolidTag | (Color & 0xFFFFFF));
}
