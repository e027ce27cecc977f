// Drawing on pixel buffers by hand (every ROP3 and ROP2 on every format) and
// on printer surfaces with cairo.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

#include "platform/gdi/GdiInternal.h"

// Computes raster operations on raw pixel values and uses them for fills, frames, single pixels,
// copies, stretches and alpha blends on a device context. The drawing calls that take a handle
// check it first, then go one of three ways: a context with Rec set gets a record in logical
// units, a printer gets cairo painting, and a bitmap has its pixels changed in place. Pattern
// fills meet in PatBltDevice and copies in BlitFromBitmap, both of which walk the clip rectangles
// in device coordinates. Loops that write bitmap pixels sit between FlushCairo and MarkCairoDirty,
// because cairo may draw on the same memory.
std::uint32_t Rop3(std::uint8_t rop, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  switch (rop) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    case 0x55: return ~d;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x5A: return p ^ d;
    case 0x33: return ~s;
    case 0x44: return s & ~d;
    default: break;
  }
  std::uint32_t r = 0;
  // The code is a truth table: bit i holds the result for pattern = bit 2 of i, source = bit 1 and
  // destination = bit 0. For 0xCA bits 1, 3, 6 and 7 are set, which gives the source where the
  // pattern is 1 and the destination where it is 0. All 32 bits are worked out at once, so
  // complements also set bits above the pixel's own, and callers mask the result with ValueMask.
  for (int i = 0; i < 8; ++i)
    if (rop & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// The ROP2 codes start at 1, so rop2 - 1 is a four-entry truth table over pen and destination.
// R2_XORPEN is 7, giving t = 6: bits 1 and 2 select ~p & d and p & ~d, which together are p ^ d.
// As with Rop3, the caller masks off surplus bits.
std::uint32_t Rop2Apply(int rop2, std::uint32_t p, std::uint32_t d) {
  if (rop2 == R2_COPYPEN) return p;
  const int t = rop2 - 1;
  std::uint32_t r = 0;
  if (t & 1) r |= ~p & ~d;
  if (t & 2) r |= ~p & d;
  if (t & 4) r |= p & ~d;
  if (t & 8) r |= p & d;
  return r;
}

// Right and bottom edges are exclusive, and an empty list contains no point, so an empty clip
// blocks all drawing that is tested here.
bool PointInRects(const std::vector<RECT>& rects, int x, int y) {
  for (const auto& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// The bits a raw value of the bitmap may hold.
std::uint32_t ValueMask(const GdiBitmap* b) {
  // The top byte of a plain 32-bit pixel is not colour, so it is kept out of the results of raster
  // operations; a NOT would otherwise fill it with ones.
  if (b->Bpp == 32 && b->Compression != BI_BITFIELDS) return 0x00FFFFFF;
  if (b->Bpp == 24) return 0x00FFFFFF;
  return b->RawMask();
}

// A DC pen has no colour of its own and takes the context's current one. Without a pen the result
// is 0, black.
COLORREF PenColor(const GdiDC* d) {
  if (!d->S.Pen) return 0;
  return d->S.Pen->DCPen ? d->S.DCPenColor : d->S.Pen->Log.lopnColor;
}

// Drops the top byte, where a COLORREF can carry palette flags, and leaves plain RGB.
COLORREF ResolveDCColor(const GdiDC*, COLORREF c) { return c & 0xFFFFFF; }

bool HatchBit(int hatch, int x, int y) {
  // The hatch repeats in 8 by 8 cells. Masking instead of using % keeps it continuous left of and
  // above the origin: -1 & 7 is 7, whereas -1 % 8 is -1.
  x &= 7, y &= 7;
  const bool h = y == 7, v = x == 7, f = x == y, bk = x + y == 7;
  switch (hatch) {
    case HS_HORIZONTAL: return h;
    case HS_VERTICAL: return v;
    case HS_FDIAGONAL: return f;
    case HS_BDIAGONAL: return bk;
    case HS_CROSS: return h || v;
    case HS_DIAGCROSS: return f || bk;
    default: return false;
  }
}

// The order of the tests decides which property of the brush wins: DC brush, hatch, system colour,
// pattern, then the plain colour. A caller must be ready for CLR_INVALID, which stands for a hatch
// gap that is not to be painted.
COLORREF BrushColorAt(const GdiDC* d, const GdiBrush* b, int x, int y) {
  if (b->DCBrush) return d->S.DCBrushColor;
  if (b->Hatch >= 0) {
    // The hatch lines in the brush colour; between them the background
    // colour, or nothing (CLR_INVALID) in transparent background mode.
    if (HatchBit(b->Hatch, x - d->S.BrushOrg.x, y - d->S.BrushOrg.y)) return b->Log.lbColor;
    return d->S.BkMode == OPAQUE ? d->S.BkColor : CLR_INVALID;
  }
  // The system colour is looked up at each use, so the brush follows a change of the system
  // colours.
  if (b->SysColor >= 0) return GetSysColor(b->SysColor);
  if (b->Log.lbStyle == BS_PATTERN && b->PatWidth > 0) {
    // % keeps the sign of its left operand, so the width is added and the remainder taken again.
    // With a width of 8 and an offset of -3 this gives -3, then 5, a valid column.
    int px = ((x - d->S.BrushOrg.x) % b->PatWidth + b->PatWidth) % b->PatWidth;
    int py = ((y - d->S.BrushOrg.y) % b->PatHeight + b->PatHeight) % b->PatHeight;
    size_t i = static_cast<size_t>(py) * b->PatWidth + px;
    // In a monochrome pattern a 1 bit takes the background colour and a 0 bit the text colour,
    // both read from the context at drawing time.
    if (b->PatMono) return b->PatBits[i] ? d->S.BkColor : d->S.TextColor;
    return b->PatColors[i];
  }
  return b->Log.lbColor;
}

std::uint32_t BrushRaw(const GdiDC* d, const GdiBrush* b, const GdiBitmap* bm, int x, int y) {
  COLORREF c = BrushColorAt(d, b, x, y);
  // This function has to return some pixel value, so a transparent hatch gap becomes the
  // background colour. PatBltDevice skips such pixels before it calls here.
  if (c == CLR_INVALID) c = d->S.BkColor;
  // A monochrome pattern on a monochrome device bitmap passes its bits through unchanged. Going
  // through the text and background colours could change them, for example when both colours are
  // the same.
  if (bm->IsMono() && !bm->Dib && b->Log.lbStyle == BS_PATTERN && b->PatMono) {
    int px = ((x - d->S.BrushOrg.x) % b->PatWidth + b->PatWidth) % b->PatWidth;
    int py = ((y - d->S.BrushOrg.y) % b->PatHeight + b->PatHeight) % b->PatHeight;
    return b->PatBits[static_cast<size_t>(py) * b->PatWidth + px];
  }
  return bm->ColorToRaw(c);
}

// --- printer ---------------------------------------------------------------------
void PrinterApplyClip(GdiDC* d) {
  // cairo_clip can only narrow the current clip, so the old one is reset first. A null Clip means
  // no clipping, while an empty list means nothing is visible.
  cairo_reset_clip(d->Cr);
  if (!d->S.Clip) return;
  for (const auto& r : *d->S.Clip) cairo_rectangle(d->Cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  // The rectangle without area gives cairo a clip that lets nothing through, which is what an
  // empty list means.
  if (d->S.Clip->empty()) cairo_rectangle(d->Cr, 0, 0, 0, 0);
  cairo_clip(d->Cr);
}

void CairoSetColor(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

void PrinterFill(GdiDC* d, const RECT& r, COLORREF c) {
  if (!d->Cr) return;
  // The clip is set again for each fill, so a change of the context's clip since the last drawing
  // takes effect here.
  PrinterApplyClip(d);
  CairoSetColor(d->Cr, c);
  cairo_rectangle(d->Cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
  cairo_fill(d->Cr);
}

// A source region drawn onto the printer: SRCCOPY and the masked idioms
// (SRCAND paints the black pixels, SRCPAINT and SRCINVERT the non-black ones).
static void PrinterBlit(GdiDC* d, RECT dst, const GdiBitmap* src, int xs, int ys, int ws, int hs, DWORD rop,
                        const GdiBitmap* mask, int xm, int ym, COLORREF text, COLORREF bk) {
  if (!d->Cr || ws == 0 || hs == 0) return;
  const std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
  if (!src) {
    return;
  }
  // The signs of ws and hs carry mirroring, and the temporary image has their absolute size. For a
  // negative width xs is the exclusive right edge: xs = 10 and ws = -4 read columns 9, 8, 7, 6.
  int aw = std::abs(ws), ah = std::abs(hs);
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, aw, ah);
  unsigned char* data = cairo_image_surface_get_data(img);
  int stride = cairo_image_surface_get_stride(img);
  for (int j = 0; j < ah; ++j)
    for (int i = 0; i < aw; ++i) {
      int sx = ws > 0 ? xs + i : xs - 1 - i, sy = hs > 0 ? ys + j : ys - 1 - j;
      // Zero is a fully transparent pixel, so places outside the source and pixels rejected below
      // leave the paper as it is.
      std::uint32_t v = 0;
      if (sx >= 0 && sy >= 0 && sx < src->Width && sy < src->Height) {
        std::uint32_t raw = src->GetRaw(sx, sy);
        COLORREF c = (src->IsMono() && !src->Dib) ? (raw ? bk : text) : src->RawToColor(raw);
        bool draw = true;
        // On white paper, ANDing with white changes nothing, so only black pixels are painted; for
        // XOR and OR the black source pixels are the ones without effect.
        if (code == 0x88) draw = c == 0;
        else if (code == 0x66 || code == 0xEE) draw = c != 0;
        if (mask) {
          int mx = xm + i, my = ym + j;
          bool bit = mx >= 0 && my >= 0 && mx < mask->Width && my < mask->Height && (mask->GetRaw(mx, my) & 1);
          // With a mask, each pixel chooses between the foreground code in the third byte and the
          // background code in the top byte, and is painted only if its code is SRCCOPY (0xCC).
          // This replaces the decision made above.
          std::uint8_t r = bit ? static_cast<std::uint8_t>(rop >> 16) : static_cast<std::uint8_t>(rop >> 24);
          draw = r == 0xCC;
        }
        // ARGB32 expects premultiplied colour. Pixels here are either fully opaque or zero, so no
        // multiplication is needed.
        if (draw) v = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
      std::memcpy(data + static_cast<std::ptrdiff_t>(j) * stride + 4 * i, &v, 4);
    }
  // The pixels were written behind cairo's back, and it has to be told before it uses the surface
  // as a source.
  cairo_surface_mark_dirty(img);
  PrinterApplyClip(d);
  // The clip is set before the transform because its rectangles are in device coordinates. The
  // save and restore keep the translation, scale and source from reaching later drawing.
  cairo_save(d->Cr);
  cairo_translate(d->Cr, dst.left, dst.top);
  cairo_scale(d->Cr, static_cast<double>(dst.right - dst.left) / aw, static_cast<double>(dst.bottom - dst.top) / ah);
  // The source must be set after the scaling, since cairo fixes a pattern to the coordinates in
  // force at that moment. An image 100 pixels wide for a target 400 wide is thus drawn at a scale
  // of 4.
  cairo_set_source_surface(d->Cr, img, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(d->Cr), CAIRO_FILTER_GOOD);
  cairo_paint(d->Cr);
  cairo_restore(d->Cr);
  cairo_surface_destroy(img);
}

// --- pattern fills ---------------------------------------------------------------
void PatBltDevice(GdiDC* d, RECT r, GdiBrush* brush, std::uint8_t rop) {
  if (!brush) return;
  if (d->Kind == DCKind::Printer) {
    // On a printer the brush gives one colour for the whole rectangle, taken at its top left
    // corner. Codes other than the four tested here draw nothing.
    if (rop == 0xF0 && brush->Log.lbStyle != BS_NULL) PrinterFill(d, r, BrushColorAt(d, brush, r.left, r.top));
    else if (rop == 0x00) PrinterFill(d, r, 0);
    else if (rop == 0xFF) PrinterFill(d, r, 0xFFFFFF);
    // Inverting on paper: what a printer page holds there is unknown to the
    // file (a page is a transparent group over white paper, on which a
    // difference blend would stay white), so the paper's white turns black:
    // the dots of cut lines.
    else if (rop == 0x55) PrinterFill(d, r, 0);
    return;
  }
  if (!d->HasPixels()) return;
  // A null brush stops only a plain pattern copy. Codes that do not depend on the pattern, such as
  // 0x55, still go ahead.
  if (brush->Log.lbStyle == BS_NULL && (rop == 0xF0)) return;
  GdiBitmap* bm = d->S.Bitmap;
  FlushCairo(d);
  const std::uint32_t vmask = ValueMask(bm);
  // A brush that is neither pattern nor hatch has the same colour everywhere, so it is converted
  // once, and the position (0, 0) passed below does not matter.
  const bool solid = brush->Log.lbStyle != BS_PATTERN && brush->Hatch < 0;
  const std::uint32_t solidRaw = solid ? bm->ColorToRaw(BrushColorAt(d, brush, 0, 0)) : 0;
  for (const auto& c : d->ClipRects()) {
    RECT x;
    if (!IntersectRect(&x, &c, &r)) continue;
    for (int y = x.top; y < x.bottom; ++y) {
      // Up to 8 bits a raw value is an index into a colour table, where 0 need not be black nor
      // all ones white. BLACKNESS and WHITENESS therefore look the colours up instead of writing
      // the bits that Rop3 would give.
      if (bm->Bpp <= 8 && (rop == 0x00 || rop == 0xFF)) {
        std::uint32_t v = bm->ColorToRaw(rop ? 0xFFFFFF : 0);
        for (int px = x.left; px < x.right; ++px) bm->SetRaw(px, y, v);
        continue;
      }
      if (bm->Bpp == 32 && solid && rop == 0xF0) {
        auto* row = reinterpret_cast<std::uint32_t*>(bm->Row(y));
        // Writing the row directly bypasses SetRaw, so the value is masked and AlphaOr added here.
        std::fill(row + x.left, row + x.right, (solidRaw & vmask) | bm->AlphaOr);
        continue;
      }
      for (int px = x.left; px < x.right; ++px) {
        // Gaps of a transparent hatch leave the destination untouched, whatever the raster
        // operation.
        if (brush->Hatch >= 0 && BrushColorAt(d, brush, px, y) == CLR_INVALID) continue;
        std::uint32_t p = solid ? solidRaw : BrushRaw(d, brush, bm, px, y);
        std::uint32_t dv = bm->GetRaw(px, y);
        bm->SetRaw(px, y, Rop3(rop, p, 0, dv) & vmask);
      }
    }
  }
  MarkCairoDirty(d);
}

// Draws one pixel of a pen line in device coordinates with the context's ROP2. It neither flushes
// cairo nor marks it dirty, so that is left to the caller, who also passes the clip list in.
void PlotPen(GdiDC* d, int x, int y, COLORREF color, const std::vector<RECT>& clip) {
  if (!PointInRects(clip, x, y)) return;
  GdiBitmap* bm = d->S.Bitmap;
  std::uint32_t p = bm->ColorToRaw(color);
  std::uint32_t v = d->S.Rop2 == R2_COPYPEN ? p : Rop2Apply(d->S.Rop2, p, bm->GetRaw(x, y));
  bm->SetRaw(x, y, v & ValueMask(bm));
}

static RECT LogicalRectToDev(GdiDC* d, const RECT& r) { return d->DevRect(r); }

// --- rectangles ----------------------------------------------------------------------
int FillRect(HDC dc, const RECT* r, HBRUSH h) {
  auto* d = AsDC(dc);
  // A system colour index + 1 stands for that colour's brush (window class backgrounds).
  const auto value = reinterpret_cast<std::uintptr_t>(h);
  // For example 6 is COLOR_WINDOW + 1 and becomes the brush of system colour 5. This must come
  // before AsObject, because such a value is not a handle.
  if (value >= 1 && value <= 31) h = GetSysColorBrush(static_cast<int>(value - 1));
  auto* b = AsObject<GdiBrush>(h, OBJ_BRUSH);
  if (!d || !r || !b) return 0;
  if (d->Rec) {
    RecordPatternFill(d, *r, b, PATCOPY);
    return 1;
  }
  PatBltDevice(d, LogicalRectToDev(d, *r), b, 0xF0);
  return 1;
}

int FrameRect(HDC dc, const RECT* r, HBRUSH h) {
  auto* d = AsDC(dc);
  auto* b = AsObject<GdiBrush>(h, OBJ_BRUSH);
  if (!d || !r || !b) return 0;
  if (d->Rec) {
    // One-unit sides, as the frame is drawn at 1:1.
    if (r->right <= r->left || r->bottom <= r->top) return 0;
    // The top and bottom strips take the full width and the side strips leave out those two rows,
    // so the corners are not painted twice. A 10 by 5 frame gets two strips of 10 and two of 3.
    RecordPatternFill(d, RECT{r->left, r->top, r->right, r->top + 1}, b, PATCOPY);
    RecordPatternFill(d, RECT{r->left, r->bottom - 1, r->right, r->bottom}, b, PATCOPY);
    RecordPatternFill(d, RECT{r->left, r->top + 1, r->left + 1, r->bottom - 1}, b, PATCOPY);
    RecordPatternFill(d, RECT{r->right - 1, r->top + 1, r->right, r->bottom - 1}, b, PATCOPY);
    return 1;
  }
  // The rectangle is converted before it is cut into strips, so the sides are one device pixel
  // thick at any mapping scale.
  RECT x = LogicalRectToDev(d, *r);
  if (x.left >= x.right || x.top >= x.bottom) return 0;
  PatBltDevice(d, RECT{x.left, x.top, x.right, x.top + 1}, b, 0xF0);
  PatBltDevice(d, RECT{x.left, x.bottom - 1, x.right, x.bottom}, b, 0xF0);
  PatBltDevice(d, RECT{x.left, x.top + 1, x.left + 1, x.bottom - 1}, b, 0xF0);
  PatBltDevice(d, RECT{x.right - 1, x.top + 1, x.right, x.bottom - 1}, b, 0xF0);
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* r) {
  auto* d = AsDC(dc);
  if (!d || !r) return FALSE;
  if (d->Rec) {
    RecordPatternFill(d, *r, nullptr, DSTINVERT);
    return TRUE;
  }
  // Code 0x55 ignores the pattern. The stock brush is passed only because PatBltDevice returns at
  // once without a brush.
  PatBltDevice(d, LogicalRectToDev(d, *r), static_cast<GdiBrush*>(GetStockObject(BLACK_BRUSH)), 0x55);
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* r) {
  auto* d = AsDC(dc);
  if (!d || !r) return FALSE;
  if (d->Rec) return TRUE;  // a focus rectangle belongs to the screen, not to a picture
  if (!d->HasPixels()) return TRUE;
  RECT x = LogicalRectToDev(d, *r);
  if (x.left >= x.right || x.top >= x.bottom) return TRUE;
  // A dotted frame drawn by inverting every other pixel, as the system does.
  FlushCairo(d);
  GdiBitmap* bm = d->S.Bitmap;
  auto clip = d->ClipRects();
  const std::uint32_t vmask = ValueMask(bm);
  // The clip list is searched per pixel instead of being looped over, so a pixel is inverted once
  // per call to inv. Inverting again restores it, which is why a second identical DrawFocusRect
  // removes the frame.
  auto inv = [&](int px, int py) {
    if (PointInRects(clip, px, py)) bm->SetRaw(px, py, ~bm->GetRaw(px, py) & vmask);
  };
  for (int px = x.left; px < x.right; px += 2) inv(px, x.top);
  // The start is shifted so that the dots on all four sides follow one checkerboard, where column
  // plus row, counted from the top left, is even. The test skips a frame one pixel high, whose
  // only row is already done.
  for (int px = x.left + ((x.bottom - 1 - x.top) & 1); px < x.right; px += 2)
    if (x.bottom - 1 > x.top) inv(px, x.bottom - 1);
  for (int py = x.top + 2; py < x.bottom - 1; py += 2) inv(x.left, py);
  // The side columns leave out the top and bottom rows, which would otherwise be inverted back. In
  // a frame 10 wide and 5 high the right column is 9, an odd number, so its dots start at row 1
  // and continue at row 3.
  for (int py = x.top + 2 - ((x.right - 1 - x.left) & 1); py < x.bottom - 1; py += 2)
    if (x.right - 1 > x.left && py > x.top) inv(x.right - 1, py);
  MarkCairoDirty(d);
  return TRUE;
}

// --- pixels -------------------------------------------------------------------------------
COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
  auto* d = AsDC(dc);
  if (!d) return CLR_INVALID;
  // Nothing can be read back from a record, so the requested colour is returned; the printer
  // branch below does the same.
  if (d->Rec) {
    RecordPixel(d, x, y, c);
    return c & 0xFFFFFF;
  }
  POINT p = d->ToDev(x, y);
  if (d->Kind == DCKind::Printer) {
    PrinterFill(d, RECT{p.x, p.y, p.x + 1, p.y + 1}, c);
    return c & 0xFFFFFF;
  }
  if (!d->HasPixels() || !PointInRects(d->ClipRects(), p.x, p.y)) return CLR_INVALID;
  FlushCairo(d);
  GdiBitmap* bm = d->S.Bitmap;
  std::uint32_t raw = bm->ColorToRaw(c);
  bm->SetRaw(p.x, p.y, raw);
  MarkCairoDirty(d);
  // The result is the colour the bitmap can really hold, which may differ from c on formats with
  // few colours.
  return bm->RawToColor(raw);
}
// A pixel outside the clip makes SetPixel return CLR_INVALID, and so counts as a failure here.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF c) { return SetPixel(dc, x, y, c) != CLR_INVALID; }

COLORREF GetPixel(HDC dc, int x, int y) {
  auto* d = AsDC(dc);
  if (!d || !d->HasPixels()) return CLR_INVALID;
  POINT p = d->ToDev(x, y);
  if (!PointInRects(d->ClipRects(), p.x, p.y)) return CLR_INVALID;
  // Pending cairo drawing has to reach the pixels before they are read. Nothing is written, so no
  // dirty mark follows.
  FlushCairo(d);
  GdiBitmap* bm = d->S.Bitmap;
  return bm->RawToColor(bm->GetRaw(p.x, p.y));
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (d->Rec) {
    RecordPatternFill(d, RECT{x, y, x + w, y + h}, d->S.Brush, rop);
    return TRUE;
  }
  RECT r = LogicalRectToDev(d, RECT{x, y, x + w, y + h});
  // The ROP3 code is the third byte of the value: PATCOPY, 0x00F00021, gives 0xF0. If no brush is
  // selected nothing is drawn, yet the call succeeds.
  PatBltDevice(d, r, d->S.Brush, static_cast<std::uint8_t>(rop >> 16));
  return TRUE;
}

BOOL FillRgn(HDC dc, HRGN h, HBRUSH br) {
  auto* d = AsDC(dc);
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  auto* b = AsObject<GdiBrush>(br, OBJ_BRUSH);
  if (!d || !rgn || !b) return FALSE;
  if (d->Rec) {
    RecordRegionPaint(d, EMR_FILLRGN, rgn->Rects, b);
    return TRUE;
  }
  // Region rectangles are in logical units and are converted one by one.
  for (const auto& r : rgn->Rects) PatBltDevice(d, LogicalRectToDev(d, r), b, 0xF0);
  return TRUE;
}
BOOL InvertRgn(HDC dc, HRGN h) {
  auto* d = AsDC(dc);
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!d || !rgn) return FALSE;
  if (d->Rec) {
    RecordRegionPaint(d, EMR_INVERTRGN, rgn->Rects, nullptr);
    return TRUE;
  }
  // A pixel covered by two rectangles would be inverted back, so this relies on the region's
  // rectangles not overlapping.
  for (const auto& r : rgn->Rects)
    PatBltDevice(d, LogicalRectToDev(d, r), static_cast<GdiBrush*>(GetStockObject(BLACK_BRUSH)), 0x55);
  return TRUE;
}

// --- blits ---------------------------------------------------------------------------------
namespace {
// Turns raw source pixels into raw destination pixels. The constructor picks one method for the
// whole blit: unchanged bits, a lookup table, a comparison with the source background, or
// conversion by colour. It keeps plain pointers, so both bitmaps must outlive it.
struct SourceConv {
  const GdiBitmap* Src;
  const GdiBitmap* Dst;
  COLORREF SrcBk, DstText, DstBk;
  bool Raw = false, MonoToColor = false, ColorToMono = false;
  std::vector<std::uint32_t> Table;
  // The starting value has its top byte set, unlike a plain RGB colour, so the first pixel does
  // not match the cache by accident.
  COLORREF LastC = 0xFFFFFFFF;
  std::uint32_t LastRaw = 0;

  SourceConv(const GdiBitmap* s, const GdiBitmap* d, COLORREF srcBk, COLORREF text, COLORREF bk)
      : Src(s), Dst(d), SrcBk(srcBk), DstText(text), DstBk(bk) {
    // Equal formats are tested first, as their bits can be copied as they are. For indexed bitmaps
    // that also takes identical colour tables, since the same index could otherwise mean another
    // colour.
    if (s->Bpp == d->Bpp && s->Bpp > 8 && s->Compression == d->Compression &&
        std::memcmp(s->Masks, d->Masks, sizeof s->Masks) == 0)
      Raw = true;
    else if (s->Bpp == d->Bpp && s->Bpp <= 8 && s->Colors.size() == d->Colors.size() &&
             std::memcmp(s->Colors.data(), d->Colors.data(), s->Colors.size() * sizeof(RGBQUAD)) == 0)
      Raw = true;
    else if (s->IsMono() && !s->Dib && !(d->IsMono() && !d->Dib))
      MonoToColor = true;
    else if (d->IsMono() && !d->Dib && !(s->IsMono() && !s->Dib))
      ColorToMono = true;
    // Monochrome device pixels have no colours of their own: 0 becomes the destination's text
    // colour and 1 its background colour. Other indexed sources get one entry per possible value,
    // 16 at 4 bits.
    if (MonoToColor) Table = {d->ColorToRaw(text), d->ColorToRaw(bk)};
    else if (!Raw && !ColorToMono && s->Bpp <= 8)
      for (std::uint32_t i = 0; i < (1u << s->Bpp); ++i) Table.push_back(d->ColorToRaw(s->RawToColor(i)));
  }
  std::uint32_t Convert(std::uint32_t raw) {
    if (Raw) return raw;
    // The table size is a power of two, so the mask keeps the index in range.
    if (!Table.empty()) return Table[raw & (Table.size() - 1)];
    COLORREF c = Src->RawToColor(raw);
    // Going to monochrome, pixels in the source's background colour become 1 and the rest 0.
    if (ColorToMono) return c == SrcBk ? 1 : 0;
    // Neighbouring pixels often share a colour, so the last conversion is remembered.
    if (c != LastC) LastC = c, LastRaw = Dst->ColorToRaw(c);
    return LastRaw;
  }
};
}  // namespace

// The core of BitBlt, StretchBlt, MaskBlt and StretchDIBits: destination in
// logical units, source in the source bitmap's pixels.
BOOL BlitFromBitmap(GdiDC* d, int x, int y, int w, int h, const GdiBitmap* src, COLORREF srcBk, int xs, int ys, int ws,
                    int hs, DWORD rop, const GdiBitmap* mask, int xm, int ym) {
  RECT dr = LogicalRectToDev(d, RECT{x, y, x + w, y + h});
  // An axis is mirrored when exactly one of its two extents is negative. This must be decided
  // before the source extents are made positive below, where xs = 10 and ws = -4 become xs = 6 and
  // ws = 4.
  const bool flipX = (w < 0) != (ws < 0) ? true : false;
  const bool flipY = (h < 0) != (hs < 0) ? true : false;
  const std::uint8_t fore = static_cast<std::uint8_t>(rop >> 16);
  // Without a mask both codes are the same, so the top byte of rop has no influence.
  const std::uint8_t back = mask ? static_cast<std::uint8_t>(rop >> 24) : fore;
  if (ws < 0) xs += ws, ws = -ws;
  if (hs < 0) ys += hs, hs = -hs;
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (dw <= 0 || dh <= 0) return TRUE;
  // Compares the truth table entries for source 1 with those for source 0; if they agree, the
  // source does not matter. 0xCC gives 0x33 against 0x00 and needs a source, while 0xF0 gives 0x30
  // twice and does not.
  auto usesSource = [](std::uint8_t r) { return ((r >> 2) & 0x33) != (r & 0x33); };
  const bool needSrc = usesSource(fore) || usesSource(back);
  if (needSrc && (!src || !src->Bits || ws == 0 || hs == 0)) return FALSE;
  if (d->Kind == DCKind::Printer) {
    // Mirroring is turned back into the form PrinterBlit reads, a negative extent starting from
    // the far edge.
    if (needSrc) PrinterBlit(d, dr, src, flipX ? xs + ws : xs, flipY ? ys + hs : ys, flipX ? -ws : ws, flipY ? -hs : hs, rop, mask, xm, ym, d->S.TextColor, d->S.BkColor);
    else PatBltDevice(d, dr, d->S.Brush, fore);
    return TRUE;
  }
  if (!d->HasPixels()) return TRUE;
  FlushCairo(d);
  GdiBitmap* bm = d->S.Bitmap;
  // A source that is the destination is read from a copy.
  GdiBitmap copy;
  // Overlapping areas, as in scrolling, would otherwise have source pixels overwritten before they
  // are read. The converter must be created after src is redirected, so that it refers to the
  // copy.
  if (src == bm) {
    copy.Width = bm->Width, copy.Height = bm->Height, copy.Bpp = bm->Bpp, copy.Stride = bm->Stride;
    copy.TopDown = bm->TopDown, copy.Dib = bm->Dib, copy.Compression = bm->Compression, copy.Colors = bm->Colors;
    std::memcpy(copy.Masks, bm->Masks, sizeof copy.Masks);
    copy.Storage.assign(bm->Bits, bm->Bits + static_cast<size_t>(bm->Stride) * bm->Height);
    copy.Bits = copy.Storage.data();
    src = &copy;
  }
  const std::uint32_t vmask = ValueMask(bm);
  std::unique_ptr<SourceConv> conv;
  if (needSrc) conv = std::make_unique<SourceConv>(src, bm, srcBk, d->S.TextColor, d->S.BkColor);
  // HALFTONE averages pixels only when at least one axis shrinks, and only for an unmasked
  // SRCCOPY. Destinations of up to 8 bits keep the point sampling.
  const bool halftone = needSrc && d->S.StretchMode == HALFTONE && (ws > dw || hs > dh) && fore == 0xCC && !mask &&
                        bm->Bpp > 8;
  // Plain copies between like formats at the same size: whole rows.
  if (needSrc && fore == 0xCC && back == 0xCC && conv->Raw && !halftone && ws == dw && hs == dh && !flipX && !flipY &&
      src->Bpp >= 8) {
    const int bytes = src->Bpp / 8;
    for (const auto& c : d->ClipRects()) {
      RECT x2;
      if (!IntersectRect(&x2, &c, &dr)) continue;
      // The destination pixels whose source lies inside the source bitmap.
      const RECT srcBounds{dr.left - xs, dr.top - ys, dr.left - xs + src->Width, dr.top - ys + src->Height};
      // Destination pixels without a source pixel stay as they are, and the copy below cannot read
      // outside the source. With dr.left = 100, xs = -5 and a source 20 wide, only columns 105 to
      // 124 are written.
      if (!IntersectRect(&x2, &x2, &srcBounds)) continue;
      const int n = (x2.right - x2.left) * bytes;
      for (int py = x2.top; py < x2.bottom; ++py) {
        const int sy = ys + (py - dr.top), sx = xs + (x2.left - dr.left);
        std::uint8_t* to = bm->Row(py) + static_cast<std::ptrdiff_t>(x2.left) * bytes;
        std::memmove(to, src->Row(sy) + static_cast<std::ptrdiff_t>(sx) * bytes, static_cast<size_t>(n));
        // The copied rows bring along the source's fourth byte, which is set to opaque where the
        // destination asks for it.
        if (bm->AlphaOr && bytes == 4)
          for (int k = 0; k < n; k += 4) to[k + 3] = 0xFF;
      }
    }
    MarkCairoDirty(d);
    return TRUE;
  }
  GdiBrush* brush = d->S.Brush;
  const bool solidBrush = brush && brush->Log.lbStyle != BS_PATTERN && brush->Hatch < 0;
  const std::uint32_t solidRaw = solidBrush ? bm->ColorToRaw(BrushColorAt(d, brush, 0, 0)) : 0;
  for (const auto& c : d->ClipRects()) {
    RECT x2;
    if (!IntersectRect(&x2, &c, &dr)) continue;
    for (int py = x2.top; py < x2.bottom; ++py) {
      int j = py - dr.top;
      // Samples at the centre of the destination pixel, so the result stays within 0 to hs - 1.
      // Shrinking 4 rows to 2 picks rows 1 and 3, enlarging 2 to 4 picks 0, 0, 1, 1, and equal
      // sizes give j itself.
      int sj = needSrc ? static_cast<int>((static_cast<long long>(2 * j + 1) * hs) / (2LL * dh)) : 0;
      if (flipY) sj = hs - 1 - sj;
      int sy = ys + sj;
      for (int px = x2.left; px < x2.right; ++px) {
        int i = px - dr.left;
        std::uint32_t s = 0;
        if (needSrc) {
          int si = static_cast<int>((static_cast<long long>(2 * i + 1) * ws) / (2LL * dw));
          if (flipX) si = ws - 1 - si;
          int sx = xs + si;
          if (sx < 0 || sy < 0 || sx >= src->Width || sy >= src->Height) continue;
          if (halftone) {
            // The box of source pixels that this destination pixel covers, with the index reversed
            // on a mirrored axis. For ws = 10 and dw = 4, i = 1 covers columns 2 to 4.
            int x0 = xs + static_cast<int>(static_cast<long long>(flipX ? dw - 1 - i : i) * ws / dw);
            int x1 = xs + static_cast<int>(static_cast<long long>((flipX ? dw - 1 - i : i) + 1) * ws / dw);
            int y0 = ys + static_cast<int>(static_cast<long long>(flipY ? dh - 1 - j : j) * hs / dh);
            int y1 = ys + static_cast<int>(static_cast<long long>((flipY ? dh - 1 - j : j) + 1) * hs / dh);
            // If the other axis is being enlarged, a box can come out empty: ws = 2 and dw = 4
            // give 0 to 0 for i = 0. It is widened to one pixel.
            x1 = std::max(x1, x0 + 1), y1 = std::max(y1, y0 + 1);
            unsigned long r = 0, g = 0, b = 0, n = 0;
            for (int yy = std::max(0, y0); yy < std::min(src->Height, y1); ++yy)
              for (int xx = std::max(0, x0); xx < std::min(src->Width, x1); ++xx) {
                COLORREF cc = src->RawToColor(src->GetRaw(xx, yy));
                r += GetRValue(cc), g += GetGValue(cc), b += GetBValue(cc), ++n;
              }
            if (n == 0) continue;
            s = bm->ColorToRaw(RGB(static_cast<BYTE>(r / n), static_cast<BYTE>(g / n), static_cast<BYTE>(b / n)));
          } else {
            s = conv->Convert(src->GetRaw(sx, sy));
          }
        }
        std::uint8_t code = fore;
        // The mask is addressed in destination pixels and is not stretched. Places outside it
        // count as 0 and get the background code.
        if (mask) {
          int mx = xm + i, my = ym + j;
          bool bit = mx >= 0 && my >= 0 && mx < mask->Width && my < mask->Height && (mask->GetRaw(mx, my) & 1);
          code = bit ? fore : back;
        }
        std::uint32_t p = 0;
        // The high half of the code holds the entries for pattern 1 and the low half those for 0.
        // Equal halves, as in 0xCC, mean the brush is not needed.
        if (((code >> 4) & 0x0F) != (code & 0x0F)) p = solidBrush ? solidRaw : (brush ? BrushRaw(d, brush, bm, px, py) : 0);
        // The same test for the destination, comparing odd with even entries; a code such as 0xCC
        // saves the read.
        std::uint32_t dv = (((code >> 1) & 0x55) != (code & 0x55)) ? bm->GetRaw(px, py) : 0;
        bm->SetRaw(px, py, Rop3(code, p, s, dv) & vmask);
      }
    }
  }
  MarkCairoDirty(d);
  return TRUE;
}

// Changes a source rectangle from logical units to device pixels in place. Both corners are
// mapped, so the extents keep their sign and come out negative if the mapping reverses an axis,
// which the blit then treats as mirroring.
static bool SourceDevice(GdiDC* s, int& xs, int& ys, int& ws, int& hs) {
  if (!s) return false;
  POINT a = s->ToDev(xs, ys), b = s->ToDev(xs + ws, ys + hs);
  xs = a.x, ys = a.y, ws = b.x - a.x, hs = b.y - a.y;
  return true;
}

// Equal logical sizes can still stretch if the two contexts have different mappings.
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC srcDC, int xs, int ys, DWORD rop) {
  return StretchBlt(dst, x, y, w, h, srcDC, xs, ys, w, h, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC srcDC, int xs, int ys, int ws, int hs, DWORD rop) {
  auto* d = AsDC(dst);
  if (!d) return FALSE;
  auto* s = srcDC ? AsDC(srcDC) : nullptr;
  // A null source handle is allowed, since codes such as PATCOPY need none; one that is given but
  // does not resolve is an error.
  if (srcDC && !s) return FALSE;
  const GdiBitmap* src = nullptr;
  COLORREF srcBk = 0xFFFFFF;
  if (s) {
    SourceDevice(s, xs, ys, ws, hs);
    src = s->HasPixels() ? s->S.Bitmap : nullptr;
    srcBk = s->S.BkColor;
    // The source's pixels are read directly later on, and the core flushes only the destination.
    FlushCairo(s);
  }
  if (d->Rec) {
    RecordBlit(d, x, y, w, h, src, srcBk, s ? s->S.TextColor : 0, xs, ys, ws, hs, rop & 0x00FFFFFF, nullptr, 0, 0);
    return TRUE;
  }
  // The top byte is cleared because it is the background code of a masked blit; flags such as
  // CAPTUREBLT also sit there.
  return BlitFromBitmap(d, x, y, w, h, src, srcBk, xs, ys, ws, hs, rop & 0x00FFFFFF, nullptr, 0, 0);
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC srcDC, int xs, int ys, HBITMAP hmask, int xm, int ym,
             DWORD rop) {
  auto* d = AsDC(dst);
  if (!d) return FALSE;
  auto* mask = hmask ? AsObject<GdiBitmap>(hmask, OBJ_BITMAP) : nullptr;
  // Only one-bit bitmaps can choose between the two codes.
  if (hmask && (!mask || mask->Bpp != 1)) return FALSE;
  if (!mask) return BitBlt(dst, x, y, w, h, srcDC, xs, ys, rop & 0x00FFFFFF);
  auto* s = srcDC ? AsDC(srcDC) : nullptr;
  const GdiBitmap* src = nullptr;
  COLORREF srcBk = 0xFFFFFF;
  int ws = w, hs = h;
  if (s) {
    SourceDevice(s, xs, ys, ws, hs);
    src = s->HasPixels() ? s->S.Bitmap : nullptr;
    srcBk = s->S.BkColor;
  }
  if (d->Rec) {
    RecordBlit(d, x, y, w, h, src, srcBk, s ? s->S.TextColor : 0, xs, ys, ws, hs, rop, mask, xm, ym);
    return TRUE;
  }
  // Here rop keeps its top byte, the code for pixels where the mask is 0.
  return BlitFromBitmap(d, x, y, w, h, src, srcBk, xs, ys, ws, hs, rop, mask, xm, ym);
}

// --- alpha blending ---------------------------------------------------------------------
BOOL AlphaBlendBitmap(GdiDC* d, int x, int y, int w, int h, const GdiBitmap* src, int xs, int ys, int ws, int hs,
                      BLENDFUNCTION bf) {
  if (!src || !src->Bits || w <= 0 || h <= 0 || ws <= 0 || hs <= 0 || bf.BlendOp != AC_SRC_OVER) return FALSE;
  // A source rectangle reaching outside the bitmap fails the whole call, where BlitFromBitmap
  // skips single pixels. This lets sample read without bounds checks. The sums are made in 64 bits
  // so that they cannot overflow.
  if (xs < 0 || ys < 0 || xs + static_cast<long long>(ws) > src->Width || ys + static_cast<long long>(hs) > src->Height)
    return FALSE;
  // Other formats are treated as opaque even when AC_SRC_ALPHA is set, and only the constant alpha
  // applies.
  const bool perPixel = (bf.AlphaFormat & AC_SRC_ALPHA) && src->Bpp == 32 && src->Compression == BI_RGB;
  const RECT dr = LogicalRectToDev(d, RECT{x, y, x + w, y + h});
  const int dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  if (dw <= 0 || dh <= 0) return TRUE;
  const std::uint32_t ca = bf.SourceConstantAlpha;
  // The source pixel under a destination pixel, premultiplied, with its alpha.
  auto sample = [&](int i, int j, std::uint32_t rgb[3], std::uint32_t* alpha) {
    const int sx = xs + static_cast<int>((static_cast<long long>(2 * i + 1) * ws) / (2LL * dw));
    const int sy = ys + static_cast<int>((static_cast<long long>(2 * j + 1) * hs) / (2LL * dh));
    const std::uint32_t raw = src->GetRaw(sx, sy);
    const COLORREF c = src->RawToColor(raw);
    // A per-pixel source is premultiplied already. Colour and alpha are
    // scaled by the constant alpha, in units of 1/(255 * 255).
    const std::uint32_t a = perPixel ? raw >> 24 : 255;
    rgb[0] = GetRValue(c) * ca, rgb[1] = GetGValue(c) * ca, rgb[2] = GetBValue(c) * ca;
    *alpha = a * ca;
  };
  if (d->Kind == DCKind::Printer) {
    if (!d->Cr) return TRUE;
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, dw, dh);
    unsigned char* data = cairo_image_surface_get_data(img);
    const int stride = cairo_image_surface_get_stride(img);
    for (int j = 0; j < dh; ++j)
      for (int i = 0; i < dw; ++i) {
        std::uint32_t rgb[3], a;
        sample(i, j, rgb, &a);
        // Dividing by 255 brings the values back to 0 to 255. They stay premultiplied, as ARGB32
        // requires, and the image already has the target's device size, so it is painted without
        // scaling.
        const std::uint32_t v = ((a / 255) << 24) | ((rgb[0] / 255) << 16) | ((rgb[1] / 255) << 8) | (rgb[2] / 255);
        std::memcpy(data + static_cast<std::ptrdiff_t>(j) * stride + 4 * i, &v, 4);
      }
    cairo_surface_mark_dirty(img);
    PrinterApplyClip(d);
    cairo_set_source_surface(d->Cr, img, dr.left, dr.top);
    cairo_paint(d->Cr);
    cairo_surface_destroy(img);
    return TRUE;
  }
  if (!d->HasPixels()) return TRUE;
  FlushCairo(d);
  GdiBitmap* bm = d->S.Bitmap;
  const std::uint32_t vmask = ValueMask(bm);
  for (const auto& c : d->ClipRects()) {
    RECT x2;
    if (!IntersectRect(&x2, &c, &dr)) continue;
    for (int py = x2.top; py < x2.bottom; ++py)
      for (int px = x2.left; px < x2.right; ++px) {
        std::uint32_t rgb[3], a;
        sample(px - dr.left, py - dr.top, rgb, &a);
        if (a == 0) continue;
        const COLORREF dc = bm->RawToColor(bm->GetRaw(px, py));
        // For an opaque pixel with constant alpha 128, a is 255 * 128 = 32640 and 32385 is left
        // for the destination.
        const std::uint32_t keep = 255 * 255 - a;  // of the destination, in 0..255*255
        // Adds both shares and rounds. Source 200 over destination 100 at constant alpha 128 gives
        // 25600 + 12700 + 127 = 38427, and divided by 255 that is 150. The limit of 255 catches
        // sources whose colour exceeds their alpha.
        auto mix = [&](std::uint32_t s, std::uint32_t dv) {
          return static_cast<BYTE>(std::min<std::uint32_t>(255, (s + dv * keep / 255 + 127) / 255));
        };
        const COLORREF out = RGB(mix(rgb[0], GetRValue(dc)), mix(rgb[1], GetGValue(dc)), mix(rgb[2], GetBValue(dc)));
        bm->SetRaw(px, py, bm->ColorToRaw(out) & vmask);
      }
  }
  MarkCairoDirty(d);
  return TRUE;
}

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC srcDC, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
  auto* d = AsDC(dst);
  auto* s = AsDC(srcDC);
  if (!d || !s || !s->HasPixels()) return FALSE;
  // Extents that turn negative in this conversion are refused by AlphaBlendBitmap, so alpha
  // blending does not mirror.
  SourceDevice(s, xs, ys, ws, hs);
  FlushCairo(s);
  if (d->Rec) {
    RecordAlphaBlend(d, x, y, w, h, s->S.Bitmap, xs, ys, ws, hs, bf);
    return TRUE;
  }
  return AlphaBlendBitmap(d, x, y, w, h, s->S.Bitmap, xs, ys, ws, hs, bf);
}
