/*
 * Keeps the off-screen pixels in a DIB section selected into a memory context, so GDI calls
 * through DC and direct writes through Bits reach the same memory. A constructed TServiceBitmap
 * has a size and a context but no pixels: AllocateBits or EnsureSize must run first, and until
 * then the direct drawing methods return without effect. Pattern lines clip themselves and leave
 * the choice of pixels to walkPattern. The free functions at the end own the global instances and
 * keep ServiceDC equal to the context of the current service bitmap.
 */
#include "core/graphics/ServiceBitmap.h"

#include <algorithm>
#include <new>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/Palettes.h"
#include "platform/window/WinUser.h"

TServiceBitmap* ServiceBitmap = nullptr;
TCaretBitmap* CaretBitmap = nullptr;
HDC ServiceDC = nullptr;

namespace {

// A pixel is drawn at phase 0 of each period, and also at phase Second when that is not 0.
struct TPattern {
  std::int32_t Period;
  std::int32_t Second;  // offset of a second pixel in the period, 0 when none
};
// Indexed by the pt constants. With origin 0 the last entry, {8, 3}, gives pixels 0, 3, 8, 11, 16,
// 19.
constexpr TPattern patterns[4] = {{2, 0}, {3, 0}, {5, 0}, {8, 3}};

// The phase of V in a period, within 0 to Period - 1 also for negative V.
std::int32_t phaseOf(std::int64_t V, std::int32_t Period) {
  // The remainder takes the sign of V: -1 % 5 is -1, and adding 5 gives phase 4.
  std::int64_t r = V % Period;
  if (r < 0) r += Period;
  return static_cast<std::int32_t>(r);
}

// Walks the pixels of one pattern line: Start..Last (clipped), phase from Origin.
template <typename Put>
void walkPattern(std::int32_t Start, std::int32_t Last, std::int32_t ClipLow, int Pattern, std::int32_t Origin,
                 Put put) {
  if (Pattern < 0 || Pattern > 3) return;
  const TPattern& p = patterns[Pattern];
  // Steps back to the nearest phase 0 position at or before Start. With Start 10, Origin 0 and
  // period 8 the phase is 2, so x begins at 8. The sum is widened to 64 bits so that it cannot
  // overflow.
  std::int32_t x = Start - phaseOf(static_cast<std::int64_t>(Start) + Origin, p.Period);
  for (; x <= Last; x += p.Period) {
    // The first x may lie before Start while its second pixel is inside, so each is tested by
    // itself: in the example 8 is skipped and 11 is drawn.
    if (x >= ClipLow && x >= Start) put(x);
    if (p.Second) {
      const std::int32_t x2 = x + p.Second;
      if (x2 >= ClipLow && x2 >= Start && x2 <= Last) put(x2);
    }
  }
}

}  // namespace

TServiceBitmap::TServiceBitmap() {
  // EnsureSize asks for the same 32 pixels, so a window no larger than the screen needs no new
  // allocation once the pixels exist.
  Width = GetSystemMetrics(SM_CXSCREEN) + 32;
  Height = GetSystemMetrics(SM_CYSCREEN) + 32;
  DC = CreateCompatibleDC(nullptr);
  if (!DC) throw std::bad_alloc();
  // These modes belong to the context, not to the bitmap, so they outlast a change of bitmap in
  // AllocateBits.
  SetBkMode(DC, TRANSPARENT);
  SetHalftoneStretchMode(DC);
}

TServiceBitmap::~TServiceBitmap() {
  if (DC) {
    // GDI does not delete a bitmap that is still selected, so Handle has to leave the context
    // before it is deleted.
    if (FirstBitmap) SelectObject(DC, FirstBitmap);
    DeleteDC(DC);
  }
  if (FirstBitmap) DeleteObject(FirstBitmap);
  if (Handle) DeleteObject(Handle);
}

void TServiceBitmap::AllocateBits() {
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = Width;
  // The negative height makes the section top-down, so row y starts at Bits + y * Width.
  info.bmiHeader.biHeight = -Height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  // Four bytes a pixel keep every row a multiple of 4 bytes, so rows have no padding and Width
  // serves as the row step.
  info.bmiHeader.biSizeImage = static_cast<DWORD>(Width) * 4 * static_cast<DWORD>(Height);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) throw std::bad_alloc();
  // Selecting the new section releases the previous one. On the first call the released object is
  // the context's own bitmap, kept for the destructor; later it is the old Handle, which can now
  // be deleted.
  HGDIOBJ old = SelectObject(DC, dib);
  if (Handle) {
    DeleteObject(Handle);
  } else {
    FirstBitmap = old;
  }
  Handle = dib;
  Bits = static_cast<std::uint32_t*>(bits);
  ClipRect = RECT{0, 0, Width, Height};
}

// A surface of 1952 x 1112 already holds a 1920 x 1080 window; a 2000 x 500 window makes it 2032 x
// 1112. Growing does not carry the old pixels over, resets ClipRect and makes earlier copies of
// Bits and Handle stale.
void TServiceBitmap::EnsureSize(std::int32_t WindowWidth, std::int32_t WindowHeight) {
  if (Bits && WindowWidth + 32 <= Width && WindowHeight + 32 <= Height) return;
  Width = std::max(Width, WindowWidth + 32);
  Height = std::max(Height, WindowHeight + 32);
  AllocateBits();
}

void TServiceBitmap::FillRect(const RECT& Rect, std::int32_t Color) {
  // GDI may still hold earlier calls in its batch; without the flush they could land on top of the
  // pixels written here.
  GdiFlush();
  if (!Bits) return;
  // ClipRect is the only bound applied, so whoever sets it must keep it within the surface.
  const std::int32_t left = std::max<std::int32_t>(Rect.left, ClipRect.left);
  const std::int32_t right = std::min<std::int32_t>(Rect.right, ClipRect.right);
  const std::int32_t top = std::max<std::int32_t>(Rect.top, ClipRect.top);
  const std::int32_t bottom = std::min<std::int32_t>(Rect.bottom, ClipRect.bottom);
  if (right <= left || bottom <= top) return;
  // The high byte of Color is dropped, then red and blue change places: 0x0000FF becomes 0xFF0000.
  const std::uint32_t pixel = SwapRedBlue(static_cast<std::uint32_t>(Color) & 0xFFFFFF);
  for (std::int32_t y = bottom - 1; y >= top; --y) {
    std::uint32_t* row = Bits + static_cast<std::ptrdiff_t>(y) * Width + left;
    std::fill(row, row + (right - left), pixel);
  }
}

// For {10, 20, 15, 25} the strips are row 20, column 10, column 14 and row 24. FillRect clips each
// one separately, so a partly hidden frame shows just its visible sides.
void TServiceBitmap::FrameRect(const RECT& R, std::int32_t Color) {
  FillRect(RECT{R.left, R.top, R.right - 1, R.top + 1}, Color);
  FillRect(RECT{R.left, R.top, R.left + 1, R.bottom}, Color);
  FillRect(RECT{R.right - 1, R.top, R.right, R.bottom}, Color);
  FillRect(RECT{R.left, R.bottom - 1, R.right - 1, R.bottom}, Color);
}

void TServiceBitmap::SetPixel(std::int32_t X, std::int32_t Y, std::int32_t Color) {
  GdiFlush();
  if (!Bits || X < 0 || Y < 0 || X >= Width || Y >= Height) return;
  Bits[static_cast<std::ptrdiff_t>(Y) * Width + X] = SwapRedBlue(static_cast<std::uint32_t>(Color) & 0xFFFFFF);
}

// Clipping does not shift the dots, because the phase comes from the absolute position plus the
// origin. From 0 to 9 with pattern 1, origin 0 gives 0, 3, 6, 9 and origin 1 gives 2, 5, 8.
// Nothing is drawn when X2 is less than X1.
void TServiceBitmap::DrawPatternHLine(std::int32_t X1, std::int32_t X2, int Pattern, std::int32_t Color,
                                      std::int32_t Y) {
  GdiFlush();
  if (!Bits || Y < ClipRect.top || Y >= ClipRect.bottom) return;
  const std::int32_t start = std::max<std::int32_t>(X1, ClipRect.left);
  if (start >= ClipRect.right || X2 < ClipRect.left) return;
  // X2 is included in the line but ClipRect.right is not part of the clip, hence the - 1.
  const std::int32_t last = std::min<std::int32_t>(X2, ClipRect.right - 1);
  const std::uint32_t pixel = SwapRedBlue(static_cast<std::uint32_t>(Color) & 0xFFFFFF);
  std::uint32_t* row = Bits + static_cast<std::ptrdiff_t>(Y) * Width;
  walkPattern(start, last, ClipRect.left, Pattern, PatternOriginX, [&](std::int32_t x) { row[x] = pixel; });
}

// Works as DrawPatternHLine does, with rows and PatternOriginY. Note the argument order: the end
// of the line, Y2, comes last, after the colour.
void TServiceBitmap::DrawPatternVLine(std::int32_t X, std::int32_t Y1, int Pattern, std::int32_t Color,
                                      std::int32_t Y2) {
  GdiFlush();
  if (!Bits || X < ClipRect.left || X >= ClipRect.right) return;
  const std::int32_t start = std::max<std::int32_t>(Y1, ClipRect.top);
  if (start >= ClipRect.bottom || Y2 < ClipRect.top) return;
  const std::int32_t last = std::min<std::int32_t>(Y2, ClipRect.bottom - 1);
  const std::uint32_t pixel = SwapRedBlue(static_cast<std::uint32_t>(Color) & 0xFFFFFF);
  walkPattern(start, last, ClipRect.top, Pattern, PatternOriginY,
              [&](std::int32_t y) { Bits[static_cast<std::ptrdiff_t>(y) * Width + X] = pixel; });
}

std::int32_t TServiceBitmap::GetPixel(std::int32_t X, std::int32_t Y) const {
  // Pixels drawn by GDI calls that are still queued would otherwise be missed.
  GdiFlush();
  if (!Bits || X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
  return static_cast<std::int32_t>(SwapRedBlue(Bits[static_cast<std::ptrdiff_t>(Y) * Width + X] & 0xFFFFFF));
}

// ---------------------------------------------------------------------------

TCaretBitmap::TCaretBitmap() {
  DC = CreateCompatibleDC(nullptr);
  if (!DC) throw std::bad_alloc();
  Info.bmiHeader.biSize = 40;
  Info.bmiHeader.biPlanes = 1;
  Info.bmiHeader.biBitCount = 1;
  Info.bmiColors[0] = RGBQUAD{0, 0, 0, 0};
  Info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
}

TCaretBitmap::~TCaretBitmap() {
  // The context goes first, so that the bitmap is no longer selected when it is deleted.
  if (DC) DeleteDC(DC);
  if (Bitmap) DeleteObject(Bitmap);
}

// Info doubles as the record of the current size. Replacing a bitmap also replaces DC, so callers
// must read DC again and select the new Bitmap themselves.
void TCaretBitmap::SetSize(std::int32_t Width, std::int32_t Height) {
  if (Bitmap && Info.bmiHeader.biWidth == Width && Info.bmiHeader.biHeight == Height) return;
  if (Bitmap) {
    // A bitmap selected into the context cannot be deleted: a fresh context lets it go.
    if (DC) {
      DeleteDC(DC);
      DC = CreateCompatibleDC(nullptr);
    }
    DeleteObject(Bitmap);
  }
  Bitmap = nullptr;
  Info.bmiHeader.biWidth = Width;
  Info.bmiHeader.biHeight = Height;
  HDC screen = ScreenDC();
  Bitmap = CreateDIBitmap(screen, &Info.bmiHeader, 0, nullptr, reinterpret_cast<const BITMAPINFO*>(&Info),
                          DIB_RGB_COLORS);
}

// ---------------------------------------------------------------------------

void CreateServiceBitmaps() {
  if (!ServiceBitmap) {
    ServiceBitmap = new TServiceBitmap;
    ServiceBitmap->AllocateBits();
    ServiceDC = ServiceBitmap->DC;
  }
  if (!CaretBitmap) CaretBitmap = new TCaretBitmap;
}

// Deleting null does nothing, so this may be called twice; with the pointers cleared,
// CreateServiceBitmaps can build both again.
void FreeServiceBitmaps() {
  delete ServiceBitmap;
  ServiceBitmap = nullptr;
  ServiceDC = nullptr;
  delete CaretBitmap;
  CaretBitmap = nullptr;
}

void RecreateServiceBitmap() {
  if (!ServiceBitmap) return;
  // The constructor would take the screen's size, so the old size, which EnsureSize may have
  // grown, is carried over.
  const std::int32_t w = ServiceBitmap->Width, h = ServiceBitmap->Height;
  delete ServiceBitmap;
  ServiceBitmap = nullptr;
  auto* b = new TServiceBitmap;
  b->Width = w;
  b->Height = h;
  b->AllocateBits();
  ServiceBitmap = b;
  ServiceDC = b->DC;
}
