/*
 * Draws small decorations and does rectangle, region, colour and cursor arithmetic on the device
 * contexts, canvases and windows it is handed. Nothing is remembered between calls: GDI objects
 * made on the way are deleted again, while pen and brush settings made on a canvas stay behind.
 * Underline samples are brush-filled bars, plain text or waves drawn straight on the DC. The
 * content search reads scan lines and moves each edge inwards, rows before columns.
 */
#include "core/graphics/DrawingUtils.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// The region must already exist, because CombineRgn writes into an existing destination. It copies
// the data, so the temporary region can go at once.
void RegionAddRect(const RECT& r, HRGN region) {
  HRGN tmp = CreateRectRgnIndirect(&r);
  CombineRgn(region, region, tmp, RGN_OR);
  DeleteObject(tmp);
}

void RegionSubtractRect(const RECT& r, HRGN region) {
  HRGN tmp = CreateRectRgnIndirect(&r);
  CombineRgn(region, region, tmp, RGN_DIFF);
  DeleteObject(tmp);
}

// Right and bottom are exclusive, so rectangles that merely touch count as empty: 0..10 clipped to
// 10..20 gives left 10, right 10 and false.
bool ClipRectTo(RECT& r, const RECT& b) {
  r.left = std::max(r.left, b.left);
  r.right = std::min(r.right, b.right);
  if (r.left >= r.right) return false;
  r.top = std::max(r.top, b.top);
  r.bottom = std::min(r.bottom, b.bottom);
  return r.top < r.bottom;
}

bool PointsEqual(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
// Compares the top left corners only; rectangles of different size at the same position are equal
// here.
bool PointsEqual(const RECT& a, const RECT& b) { return a.left == b.left && a.top == b.top; }

void FillRectColor(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void DrawEtchedLine(TCanvas* c, std::int32_t x1, std::int32_t x2, std::int32_t y) {
  c->Pen->WriteColor(static_cast<TColor>(0x80000010));
  c->MoveTo(x1, y);
  c->LineTo(x2, y);
  c->Pen->WriteColor(static_cast<TColor>(0x80000014));
  c->MoveTo(x1, y + 1);
  c->LineTo(x2, y + 1);
}

void DrawFrame3D(TCanvas* c, const RECT& r, TColor topLeft, TColor bottomRight) {
  c->Pen->WriteColor(topLeft);
  // Right and bottom lie outside the rectangle, hence the -1. The second polyline starts at the
  // top right corner, so that pixel ends in the bottomRight colour.
  const POINT a[3] = {{r.left, r.bottom - 1}, {r.left, r.top}, {r.right - 1, r.top}};
  c->Polyline(a, 2);
  c->Pen->WriteColor(bottomRight);
  const POINT b[3] = {{r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}};
  c->Polyline(b, 2);
}

void DrawDottedHLine(HDC dc, std::int32_t x1, std::int32_t x2, COLORREF color, std::int32_t y) {
  for (std::int32_t x = x1; x <= x2; x += 5) SetPixelV(dc, x, y, color);
}

void DrawDottedVLine(HDC dc, std::int32_t x, std::int32_t y1, COLORREF color, std::int32_t y2) {
  for (std::int32_t y = y1; y <= y2; y += 5) SetPixelV(dc, x, y, color);
}

namespace {
// The % operator keeps the sign of the dividend, so the second step brings negatives into 0..m-1:
// -7 with m 6 gives -1, then 5.
std::int32_t PositiveMod(std::int64_t a, std::int32_t m) { return static_cast<std::int32_t>(((a % m) + m) % m); }
}  // namespace

void DrawWavyLine(HDC dc, std::int32_t x1, std::int32_t x2, COLORREF color, std::int32_t width, std::int32_t amplitude,
                  std::int32_t period, std::int32_t origin, std::int32_t baseY) {
  if (period <= 1 || x2 < x1 || x2 - x1 > 1 << 20) return;
  HRGN saved = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 1 only when the DC has a clip region; the null kept otherwise makes the
  // closing SelectClipRgn remove clipping altogether.
  if (GetClipRgn(dc, saved) != 1) {
    DeleteObject(saved);
    saved = nullptr;
  }
  HRGN clip = CreateRectRgn(x1, baseY - 2 * amplitude - width - 1, x2, baseY + 2 * amplitude + width + 2);
  SelectClipRgn(dc, clip);
  // Both ends are widened to where x + origin is a multiple of the period. With period 6, origin
  // 10, x1 10 and x2 30 the points run from 8 to 32, and the clip region cuts off the surplus.
  const std::int32_t end = x2 + period - PositiveMod(static_cast<std::int64_t>(origin) + x2, period);
  const std::int32_t start = x1 - PositiveMod(static_cast<std::int64_t>(x1) + origin, period);
  const std::int32_t step = std::max(1, period / 2);
  std::vector<POINT> pts;
  const bool thick = width >= 3 && period >= 3 && amplitude >= 3;
  for (std::int32_t x = start; x <= end; x += step) {
    const std::int32_t y = std::abs(x + origin) % period == 0 ? baseY + amplitude : baseY - amplitude;
    if (thick) {
      // A thick wave gets a short flat piece at each turn, pulled towards baseY by half the pen
      // width: width 4, amplitude 4 and baseY 10 put the lower turn at 12 instead of 14.
      const std::int32_t half = width / 2;
      const std::int32_t yy = y < baseY ? y + half : y - half;
      pts.push_back(POINT{x + 1 - half, yy});
      pts.push_back(POINT{x + width - 1, yy});
    } else {
      pts.push_back(POINT{x, y});
    }
  }
  HPEN pen = CreatePen(PS_SOLID, width, color);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  if (pts.size() >= 2) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  SelectClipRgn(dc, saved);
  if (saved) DeleteObject(saved);
  DeleteObject(clip);
}

// Works with each channel's distance from full, 255 - colour. On a white background it is
// subtracted, which returns the colour unchanged; on black it is added, so black text becomes
// white. The arrays run blue, green, red.
COLORREF AdaptColorToBackground(COLORREF color, COLORREF background) {
  std::int32_t carry = 0;
  const std::int32_t colour[3] = {static_cast<std::int32_t>(GetBValue(color)), static_cast<std::int32_t>(GetGValue(color)),
                                  static_cast<std::int32_t>(GetRValue(color))};
  const std::int32_t back[3] = {static_cast<std::int32_t>(GetBValue(background)),
                                static_cast<std::int32_t>(GetGValue(background)),
                                static_cast<std::int32_t>(GetRValue(background))};
  const bool dark = back[0] + back[1] + back[2] < 384;
  std::int32_t out[3] = {0, 0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < 3; ++k) {
      const std::int32_t a = back[k], c = 255 - colour[k];
      std::int32_t v;
      if (dark && a + c <= 255) {
        // On a nearly black channel the contrast is stretched 2.5 times: background 10 with a
        // distance of 40 gives 110.
        v = a >= 32 ? a + c : std::min(255, a + c * 250 / 100);
      } else if (a < c) {
        if (a > 128) {
          carry += c - a;
          v = 0;
        } else {
          v = a + c;
          if (v > 255) {
            carry += v - 255;
            v = 255;
          }
        }
      } else {
        v = a - c;
        // The excess gathered where channels hit 0 or 255 darkens those that still have room, but
        // only in the second pass, once all three have been seen.
        if (pass == 1 && carry > 0 && v != 0) {
          const std::int32_t take = std::min(v, carry);
          v -= take;
          carry -= take;
        }
      }
      out[k] = v;
    }
    if (pass == 0 && carry < 1) break;
  }
  return RGB(static_cast<BYTE>(out[2]), static_cast<BYTE>(out[1]), static_cast<BYTE>(out[0]));
}

#include "core/graphics/Bitmap.h"
#include "core/text/Colors.h"

namespace {

void Bar(TCanvas* c, const RECT& r, std::int32_t left, std::int32_t width, std::int32_t top, std::int32_t height) {
  RECT b{left, top, std::min(left + width, r.right), top + height};
  if (b.left < b.right) c->FillRect(b);
}

}  // namespace

void DrawUnderlineSample(TCanvas* c, const RECT& r, std::int32_t kind, bool centred) {
  const std::int32_t w = r.right - r.left, h = r.bottom - r.top;
  auto midY = [&](std::int32_t barHeight) { return r.top + (h - barHeight) / 2; };
  const std::int32_t lineY = r.top + (h - 1) / 2;
  if (kind == 0 || kind == 2) {
    const std::string text = kind == 0 ? "(None)" : "Words only";
    // Clear style keeps the text from painting a box behind it. TBrush::WriteStyle also turns the
    // colour white for bsClear, so a caller must set its brush colour again before the next
    // sample.
    c->Brush->WriteStyle(bsClear);
    const SIZE s = c->MeasureText(text);
    const std::int32_t x = centred ? r.left + (w - s.cx) / 2 : r.left;
    c->TextOut(x, r.top + (h - s.cy) / 2, text);
    c->Brush->WriteStyle(bsSolid);
    return;
  }
  switch (kind) {
    case 1: return Bar(c, r, r.left, w, midY(1), 1);
    case 6: return Bar(c, r, r.left, w, midY(2), 2);
    case 3:
      Bar(c, r, r.left, w, midY(3), 1);
      return Bar(c, r, r.left, w, midY(3) + 2, 1);
    case 11:
    case 27:
    case 43: {
      HDC dc = c->DeviceContext();
      const COLORREF color = ResolveColorToRGB(c->Brush->ReadColor());
      if (kind == 43) {
        DrawWavyLine(dc, r.left, r.right, color, 1, 1, 6, r.left, lineY - 2);
        DrawWavyLine(dc, r.left, r.right, color, 1, 1, 6, r.left, lineY + 2);
      } else {
        DrawWavyLine(dc, r.left, r.right, color, kind == 27 ? 2 : 1, 1, 6, r.left, lineY);
      }
      return;
    }
    default: break;
  }
  std::int32_t period = 0;
  std::vector<std::pair<std::int32_t, std::int32_t>> segments;  // offset, length
  switch (kind) {
    case 4: case 20: period = 4; segments = {{0, 2}}; break;
    case 7: case 23: period = 12; segments = {{0, 8}}; break;
    case 39: case 55: period = 20; segments = {{0, 12}}; break;
    case 9: case 25: period = 14; segments = {{0, 8}, {10, 2}}; break;
    case 10: case 26: period = 18; segments = {{0, 8}, {10, 2}, {14, 2}}; break;
    default: return;
  }
  const bool thick = kind == 20 || kind == 23 || kind == 25 || kind == 26 || kind == 55;
  // The partial last period is included and cut by Bar: at width 100 and period 18 the sixth round
  // starts at 90, and its dots at 100 and 104 are dropped.
  for (std::int32_t i = 0; i <= w / period; ++i)
    for (const auto& [offset, length] : segments) Bar(c, r, r.left + i * period + offset, length, lineY, thick ? 2 : 1);
}

void FindContentBoundsOn(TBitmap* bm, COLORREF background, RECT& r) {
  r = RECT{0, 0, bm ? bm->GetWidth() : 0, bm ? bm->GetHeight() : 0};
  if (!bm || bm->GetEmpty()) return;
  if (bm->ReadPixelFormat() != pf24bit) bm->SetPixelFormat(pf24bit);
  std::vector<std::uint8_t*> rows;
  bm->GetScanLines(rows);
  const std::int32_t width = r.right, height = r.bottom;
  auto isBack = [&](std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return true;
    const std::uint8_t* p = rows[static_cast<size_t>(y)] + 3 * x;
    // Scan lines hold blue, green, red, while RGB puts red in the low byte.
    return RGB(p[2], p[1], p[0]) == (background & 0xFFFFFF);
  };
  // The rows and columns tested lie 5 pixels inside the moving edge, which yields the margin:
  // content starting in row 40 stops r.top at 35. Rows go first, so the column scan ends near the
  // trimmed bottom. A larger picture that is all background shrinks to 5 by 5 at its bottom right
  // corner.
  auto rowBack = [&](std::int32_t y) {
    for (std::int32_t x = 5; x <= r.right - 5; ++x)
      if (!isBack(x, y)) return false;
    return true;
  };
  auto colBack = [&](std::int32_t x) {
    for (std::int32_t y = 5; y <= r.bottom - 5; ++y)
      if (!isBack(x, y)) return false;
    return true;
  };
  while (r.top < r.bottom - 5 && rowBack(r.top + 5)) ++r.top;
  while (r.top + 5 < r.bottom && rowBack(r.bottom - 5)) --r.bottom;
  while (r.left < r.right - 5 && colBack(r.left + 5)) ++r.left;
  while (r.left + 10 < r.right && colBack(r.right - 5)) --r.right;
}

void FindContentBounds(TBitmap* bm, RECT& r) {
  TColorManager* m = GetColorManager();
  const COLORREF back = m && m->ActivePalette ? static_cast<COLORREF>(m->ActivePalette->Entries[3].Color) : 0xFFFFFF;
  FindContentBoundsOn(bm, back, r);
}

// --- windows and the cursor ---------------------------------------------------

void WorkAreaToScreenRect(HWND reference, const RECT& rect, RECT& result) {
  // Set first, so the rectangle comes back unmoved when there is no window or a query fails.
  result = rect;
  RECT screen{};
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!reference || !GetWindowRect(reference, &screen) || !GetWindowPlacement(reference, &wp)) return;
  OffsetRect(&result, screen.left - wp.rcNormalPosition.left, screen.top - wp.rcNormalPosition.top);
}

void GetCursorScreenPos(POINT& p) {
  p = POINT{0, 0};
  GetCursorPos(&p);
}

void GetCursorClientPos(HWND control, POINT& p) {
  GetCursorScreenPos(p);
  if (control) ScreenToClient(control, &p);
}

bool IsCursorOverControl(HWND control) {
  if (!control) return false;
  POINT mouse;
  GetCursorScreenPos(mouse);
  POINT origin{0, 0};
  RECT client{};
  ClientToScreen(control, &origin);
  GetClientRect(control, &client);
  // Geometry only: a point counts even where another window covers the control. PtInRect excludes
  // the right and bottom edges.
  const RECT onScreen{origin.x, origin.y, origin.x + client.right - client.left, origin.y + client.bottom - client.top};
  return PtInRect(&onScreen, mouse) != FALSE;
}

void SetControlCursor(HWND, HCURSOR cursor) { SetCursor(cursor); }
