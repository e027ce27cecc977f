// Text: metrics, widths, kerning, font data, extents, output and DrawText.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include <cairo-ft.h>
#include <cairo.h>

#include "platform/gdi/GdiInternal.h"
#include "platform/nls/CodePages.h"

namespace {

// Returns null when the handle is not a usable DC or the DC has no font. The DC goes out through
// `out` in either case, and a non-null font implies a non-null DC, so callers may test the font
// alone before using both.
fonts::FontInstance* FontOf(HDC dc, GdiDC** out = nullptr) {
  auto* d = AsDC(dc);
  if (out) *out = d;
  return d ? d->Font() : nullptr;
}

// Code points of UTF-16 text with the index of their first unit.
struct CodePoint {
  std::uint32_t Char;
  int Index;
  int Units;
};
// A valid surrogate pair becomes one entry of two units; an unpaired surrogate is kept as its own
// entry of one unit, so no input is dropped. For example D83D DE00 gives 0x10000 + (0x3D << 10) +
// 0x200 = 0x1F600.
std::vector<CodePoint> Decode(const WCHAR* t, int n) {
  std::vector<CodePoint> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    std::uint32_t c = t[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) {
      out.push_back({0x10000 + ((c - 0xD800) << 10) + (t[i + 1] - 0xDC00), i, 2});
      ++i;
    } else {
      out.push_back({c, i, 1});
    }
  }
  return out;
}

// With a font, each byte maps to exactly one UTF-16 unit through the font's own table, so the
// result has n units and per-byte arrays still line up. Without a font the general ANSI conversion
// decides, and the length may differ.
std::u16string BytesToWide(fonts::FontInstance* fi, const char* t, int n) {
  std::u16string w;
  w.reserve(static_cast<size_t>(n));
  if (fi) {
    for (int i = 0; i < n; ++i) w += static_cast<char16_t>(fi->ByteToChar(static_cast<BYTE>(t[i])));
  } else {
    w = AnsiToWide(std::string_view(t, static_cast<size_t>(n)));
  }
  return w;
}

// The extra spacing is added once per code point, so a surrogate pair gets it once and not twice.
int TextWidth(fonts::FontInstance* fi, const WCHAR* t, int n, int extra) {
  int w = 0;
  for (const auto& cp : Decode(t, n)) w += fi->Advance(cp.Char) + extra;
  return w;
}

// The built-in "Marlett" face: square cells as wide as the em height, drawn
// as shapes (Frames.cpp).
bool Marlett(fonts::FontInstance* fi) { return fi && IsMarlettFace(fi->Log().lfFaceName); }
// The em height is the cell height without the internal leading. The floor of 1 keeps the cell
// from collapsing to nothing or going negative at tiny sizes.
int MarlettCell(fonts::FontInstance* fi) {
  const TEXTMETRICW& tm = fi->Metrics();
  return std::max(1, static_cast<int>(tm.tmHeight - tm.tmInternalLeading));
}
BOOL MarlettTextOut(GdiDC* d, HDC dc, fonts::FontInstance* fi, int x, int y, UINT opts, const RECT* rect,
                    const WCHAR* text, int n, const int* dx) {
  const TEXTMETRICW& tm = fi->Metrics();
  const int cell = MarlettCell(fi);
  const UINT align = d->S.TextAlign;
  if (align & TA_UPDATECP) x = d->S.CurPos.x, y = d->S.CurPos.y;
  // The sum is kept in 64 bits and then clamped, because caller-supplied advances can add up to
  // more than an int holds.
  long long total = 0;
  for (int i = 0; i < n; ++i) total += dx ? dx[i] : cell;
  const int width = static_cast<int>(std::clamp<long long>(total, -(1 << 28), 1 << 28));
  // TA_CENTER includes the TA_RIGHT bit, and TA_BASELINE includes the TA_BOTTOM bit, so the wider
  // value has to be compared in full first. Testing TA_RIGHT first would treat centred text as
  // right-aligned.
  if ((align & TA_CENTER) == TA_CENTER) x -= width / 2;
  else if (align & TA_RIGHT) x -= width;
  if ((align & TA_BASELINE) == TA_BASELINE) y -= tm.tmAscent;
  else if (align & TA_BOTTOM) y -= tm.tmHeight;
  if ((opts & ETO_OPAQUE) && rect) {
    HBRUSH br = CreateSolidBrush(d->S.BkColor);
    FillRect(dc, rect, br);
    DeleteObject(br);
  }
  int pen = x;
  for (int i = 0; i < n; ++i) {
    const int adv = dx ? dx[i] : cell;
    RECT box{pen, y, pen + cell, y + tm.tmHeight};
    // An opaque background is painted cell by cell over the advance, not the cell width, so
    // stretched spacing leaves no gaps. It is skipped when ETO_OPAQUE was asked for, where the
    // rectangle takes that role.
    if (d->S.BkMode == OPAQUE && !(opts & ETO_OPAQUE)) {
      HBRUSH br = CreateSolidBrush(d->S.BkColor);
      RECT back{pen, y, pen + adv, y + tm.tmHeight};
      FillRect(dc, &back, br);
      DeleteObject(br);
    }
    // The square shape sits below the internal leading, so it fills the em part of the line and
    // not the whole line height.
    RECT glyph{box.left, box.top + tm.tmInternalLeading, box.right, box.top + tm.tmInternalLeading + cell};
    DrawMarlettGlyph(dc, text[i], glyph, d->S.TextColor);
    pen += adv;
  }
  if (align & TA_UPDATECP) d->S.CurPos.x = (align & TA_RIGHT) ? x : pen;
  return TRUE;
}

// Coverage runs from 0 (leave the pixel) to 255 (replace it). Callers must pass a point inside the
// bitmap, as no bounds are tested here.
void Blend(GdiBitmap* bm, int x, int y, COLORREF c, int cov) {
  if (cov <= 0) return;
  // Indexed formats can't hold arbitrary in-between colours, so coverage becomes a yes or no at
  // the halfway mark: 127 leaves the pixel, 128 sets it.
  if (bm->Bpp <= 8) {
    if (cov >= 128) bm->SetRaw(x, y, bm->ColorToRaw(c));
    return;
  }
  if (cov >= 255) {
    bm->SetRaw(x, y, bm->ColorToRaw(c));
    return;
  }
  COLORREF dst = bm->RawToColor(bm->GetRaw(x, y));
  // Moves the destination towards the source by cov/255. With s = 255, d = 0 and cov = 128 this is
  // (32640 + 127) / 255 = 128.
  auto mix = [cov](int s, int d) { return static_cast<BYTE>(d + ((s - d) * cov + 127) / 255); };
  bm->SetRaw(x, y, bm->ColorToRaw(RGB(mix(GetRValue(c), GetRValue(dst)), mix(GetGValue(c), GetGValue(dst)),
                                         mix(GetBValue(c), GetBValue(dst)))));
}

// Cairo tells user data entries apart by the address of the key, so the content of this object
// doesn't matter but it must have static lifetime.
const cairo_user_data_key_t kFaceKey{};

// Marks the character after a prefix sign in DrawText.
constexpr char16_t kPrefixMark = 0xFFFF;

void DestroyFtFace(void* p) { FT_Done_Face(static_cast<FT_Face>(p)); }

}  // namespace

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* tm) {
  auto* fi = FontOf(dc);
  if (!fi || !tm) return FALSE;
  *tm = fi->Metrics();
  return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
  TEXTMETRICW w;
  if (!tm || !GetTextMetricsW(dc, &w)) return FALSE;
  // The fields before tmFirstChar have the same layout in both structures and are copied as a
  // block. From there on the character fields are narrower, so each one is copied by hand and
  // characters above 255 are held at 255.
  std::memcpy(static_cast<void*>(tm), &w, offsetof(TEXTMETRICW, tmFirstChar));
  tm->tmFirstChar = static_cast<BYTE>(std::min<int>(w.tmFirstChar, 255));
  tm->tmLastChar = static_cast<BYTE>(std::min<int>(w.tmLastChar, 255));
  tm->tmDefaultChar = static_cast<BYTE>(std::min<int>(w.tmDefaultChar, 255));
  tm->tmBreakChar = static_cast<BYTE>(std::min<int>(w.tmBreakChar, 255));
  tm->tmItalic = w.tmItalic;
  tm->tmUnderlined = w.tmUnderlined;
  tm->tmStruckOut = w.tmStruckOut;
  tm->tmPitchAndFamily = w.tmPitchAndFamily;
  tm->tmCharSet = w.tmCharSet;
  return TRUE;
}

// A null buffer asks for the size including the terminator; otherwise the result is the number of
// characters copied without it. A five-letter name gives 6 for a null buffer, and with count 4 it
// stores three letters and a zero and returns 3.
int GetTextFaceW(HDC dc, int count, WCHAR* face) {
  auto* fi = FontOf(dc);
  if (!fi) return 0;
  const std::u16string& n = fi->FaceName();
  if (!face) return static_cast<int>(n.size()) + 1;
  if (count <= 0) return 0;
  int m = std::min<int>(count - 1, static_cast<int>(n.size()));
  std::memcpy(face, n.data(), static_cast<size_t>(m) * sizeof(WCHAR));
  face[m] = 0;
  return m;
}

int GetTextFaceA(HDC dc, int count, char* face) {
  auto* fi = FontOf(dc);
  if (!fi) return 0;
  std::string n = WideToAnsi(fi->FaceName());
  if (!face) return static_cast<int>(n.size()) + 1;
  if (count <= 0) return 0;
  int m = std::min<int>(count - 1, static_cast<int>(n.size()));
  std::memcpy(face, n.data(), static_cast<size_t>(m));
  face[m] = 0;
  return m;
}

UINT GetTextCharset(HDC dc) {
  auto* fi = FontOf(dc);
  return fi ? fi->Charset() : DEFAULT_CHARSET;
}

BOOL GetCharWidthA(HDC dc, UINT first, UINT last, int* w) {
  auto* fi = FontOf(dc);
  // The upper bound keeps the index inside the table of 256 byte widths. The caller's array needs
  // last - first + 1 entries, so 65 to 67 writes three.
  if (!fi || !w || first > last || last > 255) return FALSE;
  const std::int32_t* widths = fi->ByteWidths();
  for (UINT c = first; c <= last; ++c) w[c - first] = widths[c];
  return TRUE;
}

BOOL GetCharWidthW(HDC dc, UINT first, UINT last, int* w) {
  auto* fi = FontOf(dc);
  // Bounding last also makes the loop end: with the largest UINT, c <= last could never become
  // false.
  if (!fi || !w || first > last || last > 0xFFFF) return FALSE;
  for (UINT c = first; c <= last; ++c) w[c - first] = fi->Advance(c);
  return TRUE;
}

BOOL GetCharABCWidthsW(HDC dc, UINT first, UINT last, ABC* abc) {
  auto* fi = FontOf(dc);
  if (!fi || !abc || first > last || last > 0x10FFFF) return FALSE;
  for (UINT c = first; c <= last; ++c) abc[c - first] = fi->AbcOf(c);
  return TRUE;
}

BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC* abc) {
  auto* fi = FontOf(dc);
  if (!fi || !abc || first > last || last > 255) return FALSE;
  // Each byte is first turned into the font's character, so the widths follow the font's character
  // set and not the byte value.
  for (UINT c = first; c <= last; ++c) abc[c - first] = fi->AbcOf(fi->ByteToChar(static_cast<BYTE>(c)));
  return TRUE;
}

DWORD GetKerningPairsW(HDC dc, DWORD count, KERNINGPAIR* pairs) {
  auto* fi = FontOf(dc);
  if (!fi) return 0;
  const auto& k = fi->KerningPairs();
  if (!pairs) return static_cast<DWORD>(k.size());
  DWORD n = std::min<DWORD>(count, static_cast<DWORD>(k.size()));
  std::copy(k.begin(), k.begin() + n, pairs);
  return n;
}

DWORD GetKerningPairsA(HDC dc, DWORD count, KERNINGPAIR* pairs) {
  auto* fi = FontOf(dc);
  if (!fi) return 0;
  std::map<std::uint32_t, BYTE> byteOf;
  // Several bytes can map to one character. Going down from 255 lets later, lower bytes overwrite
  // earlier ones, so the lowest byte wins.
  for (int b = 255; b >= 0; --b) {
    std::uint32_t c = fi->ByteToChar(static_cast<BYTE>(b));
    // Symbol characters are looked up without their 0xF000 offset, so 0xF041 is stored as 0x41.
    if (fi->IsSymbol() && c >= 0xF000) c -= 0xF000;
    byteOf[c] = static_cast<BYTE>(b);
  }
  std::vector<KERNINGPAIR> out;
  for (const auto& p : fi->KerningPairs()) {
    auto a = byteOf.find(p.wFirst), b = byteOf.find(p.wSecond);
    // A pair is kept only if both of its characters can be written as a byte in this font.
    if (a != byteOf.end() && b != byteOf.end()) out.push_back(KERNINGPAIR{a->second, b->second, p.iKernAmount});
  }
  // Byte order can differ from the order of the wide characters, so the translated pairs are
  // sorted again by first and then second byte.
  std::sort(out.begin(), out.end(), [](const KERNINGPAIR& x, const KERNINGPAIR& y) {
    return x.wFirst != y.wFirst ? x.wFirst < y.wFirst : x.wSecond < y.wSecond;
  });
  if (!pairs) return static_cast<DWORD>(out.size());
  DWORD n = std::min<DWORD>(count, static_cast<DWORD>(out.size()));
  std::copy(out.begin(), out.begin() + n, pairs);
  return n;
}

DWORD GetFontData(HDC dc, DWORD table, DWORD offset, void* buf, DWORD size) {
  auto* fi = FontOf(dc);
  if (!fi) return GDI_ERROR;
  std::vector<std::uint8_t> data = fi->TableData(table);
  // An offset equal to the table size is accepted and leaves zero bytes available; only an offset
  // beyond the end is an error.
  if (data.empty() || offset > data.size()) return GDI_ERROR;
  const DWORD avail = static_cast<DWORD>(data.size() - offset);
  // Without a buffer or a size, this asks how much is left from the offset on. A table of 100
  // bytes at offset 40 answers 60, and a request for 80 bytes there copies and returns 60.
  if (!buf || size == 0) return avail;
  DWORD n = std::min(size, avail);
  std::memcpy(buf, data.data() + offset, n);
  return n;
}

BOOL GetTextExtentPoint32W(HDC dc, const WCHAR* t, int n, SIZE* size) {
  GdiDC* d = nullptr;
  auto* fi = FontOf(dc, &d);
  if (!fi || !size || n < 0 || (!t && n > 0)) return FALSE;
  if (Marlett(fi)) {
    *size = SIZE{n * MarlettCell(fi), fi->Metrics().tmHeight};
    return TRUE;
  }
  // Null text is allowed when n is 0, so it must not reach the measuring code. The height is still
  // reported for empty text.
  size->cx = n > 0 ? TextWidth(fi, t, n, d->S.CharExtra) : 0;
  size->cy = fi->Metrics().tmHeight;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, const char* t, int n, SIZE* size) {
  GdiDC* d = nullptr;
  auto* fi = FontOf(dc, &d);
  if (!fi || !size || n < 0 || (!t && n > 0)) return FALSE;
  if (Marlett(fi)) {
    *size = SIZE{n * MarlettCell(fi), fi->Metrics().tmHeight};
    return TRUE;
  }
  // Widths come from the table per byte, so this needs no conversion to wide text.
  const std::int32_t* widths = fi->ByteWidths();
  int w = 0;
  for (int i = 0; i < n; ++i) w += widths[static_cast<BYTE>(t[i])] + d->S.CharExtra;
  size->cx = w;
  size->cy = fi->Metrics().tmHeight;
  return TRUE;
}

BOOL GetTextExtentExPointW(HDC dc, const WCHAR* t, int n, int maxExtent, int* fit, int* dx, SIZE* size) {
  GdiDC* d = nullptr;
  auto* fi = FontOf(dc, &d);
  if (!fi || n < 0 || (!t && n > 0)) return FALSE;
  int w = 0, fitted = 0;
  for (const auto& cp : Decode(t, n)) {
    w += fi->Advance(cp.Char) + d->S.CharExtra;
    // Both units of a surrogate pair get the same running width and pass or fail the limit
    // together, so the fitted count does not end between them. A negative maxExtent means no
    // limit.
    for (int u = 0; u < cp.Units; ++u) {
      if (dx) dx[cp.Index + u] = w;
      if (w <= maxExtent || maxExtent < 0) fitted = cp.Index + u + 1;
    }
  }
  if (fit) *fit = fitted;
  if (size) *size = SIZE{w, fi->Metrics().tmHeight};
  return TRUE;
}

static void PrinterText(GdiDC* d, fonts::FontInstance* fi, const std::vector<std::pair<std::uint32_t, POINT>>& glyphs,
                        double angle, const RECT* clip) {
  if (!d->Cr || glyphs.empty()) return;
  // The cairo face is made once per font instance and cached in it, so later runs with the same
  // font reuse it.
  if (!fi->RendererFace) {
    FT_FaceRec_* face = fi->OpenSeparateFace();
    if (!face) return;
    cairo_font_face_t* made = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    // Cairo does not take ownership of the FreeType face, which must outlive every use by cairo.
    // Attaching it as user data frees it when cairo drops its last reference. If attaching fails,
    // the callback is not registered and both faces are released by hand, the cairo face first.
    if (cairo_font_face_set_user_data(made, &kFaceKey, face, DestroyFtFace) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(made);
      FT_Done_Face(face);
      return;
    }
    if (fi->SyntheticBold()) cairo_ft_font_face_set_synthesize(made, CAIRO_FT_SYNTHESIZE_BOLD);
    if (fi->SyntheticItalic()) cairo_ft_font_face_set_synthesize(made, CAIRO_FT_SYNTHESIZE_OBLIQUE);
    fi->RendererFace = std::shared_ptr<void>(made, [](void* p) { cairo_font_face_destroy(static_cast<cairo_font_face_t*>(p)); });
  }
  auto* cf = static_cast<cairo_font_face_t*>(fi->RendererFace.get());
  // The DC's clip is applied before the save, so the restore at the end removes only this call's
  // rectangle, font and colour.
  PrinterApplyClip(d);
  cairo_save(d->Cr);
  if (clip) {
    cairo_rectangle(d->Cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
    cairo_clip(d->Cr);
  }
  cairo_set_font_face(d->Cr, cf);
  cairo_matrix_t m;
  const double em = fi->EmPixels();  // already at the device scale
  // Device aspect, then the rotation, then the em and the font's own width.
  cairo_matrix_init_scale(&m, fi->DeviceAspect(), 1.0);
  // GDI measures angles counter-clockwise while the device's y axis points down, hence the minus
  // sign. Cairo applies the last added step first, so a glyph is sized, then turned, then
  // stretched to the device aspect.
  if (angle != 0) cairo_matrix_rotate(&m, -angle);
  cairo_matrix_scale(&m, em * fi->FontRatio(), em);
  cairo_set_font_matrix(d->Cr, &m);
  COLORREF c = d->S.TextColor;
  cairo_set_source_rgb(d->Cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
  std::vector<cairo_glyph_t> g;
  // The positions are already device coordinates, worked out by ExtTextOutW, so they are passed on
  // unscaled.
  for (const auto& [gi, p] : glyphs) g.push_back(cairo_glyph_t{gi, static_cast<double>(p.x), static_cast<double>(p.y)});
  cairo_show_glyphs(d->Cr, g.data(), static_cast<int>(g.size()));
  cairo_restore(d->Cr);
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT opts, const RECT* rect, const WCHAR* text, UINT count, const int* dx) {
  GdiDC* d = nullptr;
  auto* fi = FontOf(dc, &d);
  if (!d || !fi || (!text && count > 0)) return FALSE;
  // This built-in face is drawn as shapes from character codes, so glyph indices can't take this
  // path. ETO_PDY arrays hold x and y pairs, which MarlettTextOut would misread as one advance per
  // character, so it then gets no array and uses the cell width.
  if (Marlett(fi) && !(opts & ETO_GLYPH_INDEX))
    return MarlettTextOut(d, dc, fi, x, y, opts, rect, text, static_cast<int>(count), (opts & ETO_PDY) ? nullptr : dx);
  const TEXTMETRICW& tm = fi->Metrics();
  const UINT align = d->S.TextAlign;
  if (align & TA_UPDATECP) x = d->S.CurPos.x, y = d->S.CurPos.y;
  const bool glyphIndex = opts & ETO_GLYPH_INDEX;
  const int n = static_cast<int>(count);
  std::vector<CodePoint> cps = glyphIndex ? std::vector<CodePoint>{} : Decode(text, n);
  if (glyphIndex)
    for (int i = 0; i < n; ++i) cps.push_back({text[i], i, 1});
  // Logical advances per code point. Positions and advances beyond any page
  // (a damaged picture's) are held to a range in which their sums still fit.
  constexpr long long kFar = 1 << 28, kStep = 1 << 24;
  auto hold = [](long long v, long long limit) { return static_cast<int>(std::clamp(v, -limit, limit)); };
  x = hold(x, kFar), y = hold(y, kFar);
  std::vector<int> adv(cps.size()), advY(cps.size(), 0);
  long long sum = 0;
  for (size_t k = 0; k < cps.size(); ++k) {
    const auto& cp = cps[k];
    long long a = 0, ay = 0;
    if (dx) {
      // The caller's array has an entry for each UTF-16 unit, so a surrogate pair takes the sum of
      // its two entries. Under ETO_PDY the entries come in twos: unit 3 has its x advance at index
      // 6 and its y advance at index 7.
      for (int u = 0; u < cp.Units; ++u) {
        if (opts & ETO_PDY) {
          a += dx[2 * (cp.Index + u)];
          ay += dx[2 * (cp.Index + u) + 1];
        } else {
          a += dx[cp.Index + u];
        }
      }
    } else {
      a = static_cast<long long>(glyphIndex ? fi->AdvanceOfGlyph(cp.Char) : fi->Advance(cp.Char)) + d->S.CharExtra;
    }
    adv[k] = hold(a, kStep);
    advY[k] = hold(ay, kStep);
    sum += adv[k];
  }
  const int total = hold(sum, kFar);
  // The escapement is in tenths of a degree, so 900 is a quarter turn and the text runs upwards.
  const double angle = fi->Log().lfEscapement / 10.0 * M_PI / 180.0;
  const double ca = std::cos(angle), sa = std::sin(angle);
  // Advances are in x units, heights in y units; on a device of unequal
  // resolutions a move along the other axis converts between them.
  const double aspect = d->Aspect();
  // Glyphs stand upright on the device: under transforms that mirror the
  // logical plane (a page with its y axis up) "down" from the baseline is
  // the other way round in logical units.
  const XFORM& wx = d->S.World;
  // The sign of the page scales times the world determinant shows whether the whole transform
  // mirrors. A page with only its y axis flipped gives a negative product, so the ascent is then
  // added the other way.
  const double down =
      d->PageScaleX() * d->PageScaleY() * (static_cast<double>(wx.eM11) * wx.eM22 - static_cast<double>(wx.eM12) * wx.eM21) < 0
          ? -1.0
          : 1.0;
  // Reference point to the start of the baseline.
  double bx = x, by = y;
  // Moves the start back along the baseline by the whole or half the width. For text at 900 with a
  // total of 50, cos is 0 and sin is 1, so right alignment puts the start 50 / aspect below the
  // reference point.
  switch (align & TA_CENTER) {
    case TA_RIGHT: bx -= total * ca, by += total * sa / aspect; break;
    case TA_CENTER: bx -= total / 2.0 * ca, by += total / 2.0 * sa / aspect; break;
    default: break;
  }
  // Moves from the reference point to the baseline, at right angles to the text. Unturned
  // top-aligned text at y = 10 with an ascent of 16 has its baseline at 26 when nothing mirrors.
  switch (align & TA_BASELINE) {
    case TA_BASELINE: break;
    case TA_BOTTOM: bx -= down * tm.tmDescent * sa * aspect, by -= down * tm.tmDescent * ca; break;
    default: bx += down * tm.tmAscent * sa * aspect, by += down * tm.tmAscent * ca; break;
  }
  if (align & TA_UPDATECP) {
    // Left-aligned text moves the current position to its end and right-aligned text to its start,
    // so the next call continues on from there; centred text leaves it at the reference point.
    int nx = (align & TA_CENTER) == TA_RIGHT ? x - total : (align & TA_CENTER) == TA_CENTER ? x : x + total;
    d->S.CurPos.x = nx;
  }
  if (d->Rec) {
    // A metafile keeps an advance for every UTF-16 unit.
    const bool pdy = opts & ETO_PDY;
    // A pair's whole advance goes to its first unit and its second unit stays 0, so the sum over
    // units equals the sum over code points. Recorded advances include the character extra.
    std::vector<int> unitDx(pdy ? 2 * count : count, 0);
    for (size_t k = 0; k < cps.size(); ++k) {
      const size_t at = static_cast<size_t>(cps[k].Index);
      if (pdy) {
        unitDx[2 * at] = adv[k];
        unitDx[2 * at + 1] = advY[k];
      } else {
        unitDx[at] = adv[k];
      }
    }
    RECT bounds;
    if (angle == 0) {
      const int lx = static_cast<int>(std::lround(bx)), ly = static_cast<int>(std::lround(by));
      bounds = d->DevRect(RECT{lx, static_cast<int>(std::lround(ly - down * tm.tmAscent)), lx + total,
                               static_cast<int>(std::lround(ly + down * tm.tmDescent))});
    } else {
      // The box of turned text is not computed exactly. A square reaching the text length plus its
      // height in each direction from the reference point covers any angle.
      const int reach = std::abs(total) + tm.tmHeight;
      bounds = d->DevRect(RECT{x - reach, y - reach, x + reach, y + reach});
    }
    if (rect && (opts & (ETO_OPAQUE | ETO_CLIPPED))) {
      const RECT r = d->DevRect(*rect);
      // The text is cut to the rectangle first and the filled rectangle is joined in afterwards.
      // In the other order, or without the join, the filled area could be missing from the bounds.
      if (opts & ETO_CLIPPED) IntersectRect(&bounds, &bounds, &r);
      if (opts & ETO_OPAQUE) UnionRect(&bounds, &bounds, &r);
    }
    RecordText(d, x, y, opts, rect, text, count, unitDx, pdy, bounds);
    return TRUE;
  }
  // The baseline runs in logical space and goes through the transforms; the
  // glyphs turn with it (never mirrored). A turned world transform, or an
  // axis that the page flips under turned text, adds to the font's own turn.
  double worldAngle = 0;
  {
    // Maps a step of one unit along the baseline to the device and measures its direction there.
    // What remains after taking off the font's own angle is the turn added by the transforms,
    // brought into the range of half a turn either way.
    const DPoint o = d->ToDevD(bx, by), e = d->ToDevD(bx + ca, by - sa / aspect);
    const double devAngle = std::atan2(-(e.y - o.y), e.x - o.x);
    worldAngle = std::remainder(devAngle - angle, 2 * M_PI);
    // Rounding noise is set to exactly zero because later steps compare with 0 to decide whether
    // text is horizontal.
    if (std::abs(worldAngle) < 1e-9) worldAngle = 0;
  }
  // Device rectangles.
  RECT devRect{};
  if (rect) {
    // A mirroring transform swaps the edges, so the corners are sorted again after mapping.
    POINT a = d->ToDev(rect->left, rect->top), b = d->ToDev(rect->right, rect->bottom);
    devRect = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }
  auto* bkBrush = static_cast<GdiBrush*>(CreateSolidBrush(d->S.BkColor));
  if (rect && (opts & ETO_OPAQUE)) PatBltDevice(d, devRect, bkBrush, 0xF0);
  // The text background is painted only for horizontal text with a positive width, and it gives
  // way to the rectangle fill when ETO_OPAQUE is set.
  if (d->S.BkMode == OPAQUE && !(opts & ETO_OPAQUE) && angle == 0 && worldAngle == 0 && total > 0) {
    POINT a = d->ToDev(static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by - down * tm.tmAscent)));
    POINT b = d->ToDev(static_cast<int>(std::lround(bx)) + total, static_cast<int>(std::lround(by + down * tm.tmDescent)));
    RECT cell{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (rect && (opts & ETO_CLIPPED)) IntersectRect(&cell, &cell, &devRect);
    PatBltDevice(d, cell, bkBrush, 0xF0);
  }
  // The brush is released here because several returns follow and nothing below uses it.
  DeleteObject(bkBrush);
  // This return has to come after the fills: a call with ETO_OPAQUE and no text still paints its
  // rectangle.
  if (cps.empty()) return TRUE;
  // Glyphs taller than any page (a damaged picture's font) are not drawn:
  // their images would not fit in memory.
  constexpr double kMaxGlyphPixels = 16384;
  // This test comes before the device font is realized, so that an oversized font is not even
  // created. At scale 1 with no width given, an em of 12000 pixels gives 18000 and is refused.
  if ((fi->EmPixels() * 1.5 + std::abs(static_cast<double>(fi->Log().lfWidth))) * std::max(std::abs(d->ScaleX()), std::abs(d->ScaleY())) >
      kMaxGlyphPixels)
    return TRUE;
  // The font at the device scale.
  std::shared_ptr<fonts::FontInstance> devFont;
  fonts::FontInstance* dfi = fi;
  const double sx = std::abs(d->ScaleX()), sy = std::abs(d->ScaleY());
  if (worldAngle != 0) {
    LOGFONTW turned = fi->Log();
    // The turn goes from radians to tenths of a degree: a sixth of pi gives 300, or 30 degrees.
    // Escapement and orientation change together so the glyphs stay square to the baseline.
    const LONG extra = static_cast<LONG>(std::lround(worldAngle * 1800.0 / M_PI));
    turned.lfEscapement += extra;
    turned.lfOrientation += extra;
    devFont = fonts::Realize(turned, sy, sx * d->Aspect());
    if (devFont) dfi = devFont.get();
  } else if (sx != 1.0 || sy != 1.0) {
    devFont = fonts::Realize(fi->Log(), sy, sx * d->Aspect());
    // If no font can be realized at the device scale, drawing goes on with the logical font.
    if (devFont) dfi = devFont.get();
  }
  // The same for the device font's own glyph box (a width out of proportion
  // to the height makes glyphs of any size, turned or not).
  {
    const TEXTMETRICW& dm = dfi->Metrics();
    if (static_cast<double>(std::abs(dm.tmMaxCharWidth)) + std::abs(dm.tmHeight) > kMaxGlyphPixels) return TRUE;
  }
  // Pen positions in device units, and the font of each glyph: a character
  // outside 16 bits that the font lacks comes from its fallback font.
  std::vector<std::pair<std::uint32_t, POINT>> glyphs;
  std::vector<fonts::FontInstance*> glyphFonts;
  glyphs.reserve(cps.size());
  glyphFonts.reserve(cps.size());
  double px = bx, py = by;
  for (size_t k = 0; k < cps.size(); ++k) {
    // A glyph index has meaning only within its own font, so the font that supplied it is stored
    // at the same position in glyphFonts and used again when drawing.
    fonts::FontInstance* gf = glyphIndex ? nullptr : dfi->FallbackFor(cps[k].Char);
    if (!gf) gf = dfi;
    std::uint32_t gi = glyphIndex ? cps[k].Char : gf->GlyphOf(cps[k].Char);
    // The pen stays in unrounded logical units and each position is rounded on its own, so errors
    // don't pile up. Advances of 7 at a scale of 1.5 land on 11, 21 and 32, whereas adding rounded
    // advances would reach 33.
    const DPoint q = d->ToDevD(px, py);
    POINT dp{static_cast<LONG>(std::lround(q.x)), static_cast<LONG>(std::lround(q.y))};
    glyphs.emplace_back(gi, dp);
    glyphFonts.push_back(gf);
    px += adv[k] * ca + down * advY[k] * sa * aspect;
    py += (-adv[k] * sa) / aspect + down * advY[k] * ca;
  }
  const RECT* clipRect = rect && (opts & ETO_CLIPPED) ? &devRect : nullptr;
  if (d->Kind == DCKind::Printer) {
    // One run of glyphs per font.
    std::vector<fonts::FontInstance*> done;
    for (fonts::FontInstance* f : glyphFonts) {
      if (std::find(done.begin(), done.end(), f) != done.end()) continue;
      done.push_back(f);
      std::vector<std::pair<std::uint32_t, POINT>> own;
      for (size_t k = 0; k < glyphs.size(); ++k)
        if (glyphFonts[k] == f) own.push_back(glyphs[k]);
      PrinterText(d, f, own, angle + worldAngle, clipRect);
    }
  } else if (d->HasPixels()) {
    // The glyphs are written straight into the bitmap's memory. Cairo needs its pending drawing
    // flushed before that and must be told of the change afterwards, so no return may be placed
    // between here and MarkCairoDirty.
    FlushCairo(d);
    GdiBitmap* bm = d->S.Bitmap;
    std::vector<RECT> clip = d->ClipRects();
    if (clipRect) clip = RegionCombine(clip, {*clipRect}, RGN_AND);
    const RECT box = RegionBox(clip);
    const COLORREF color = d->S.TextColor;
    for (size_t k = 0; k < glyphs.size(); ++k) {
      const auto& [gi, p] = glyphs[k];
      const fonts::GlyphImage& img = glyphFonts[k]->Render(gi);
      // The image's Top counts upwards from the baseline, so it is subtracted; Left counts to the
      // right from the pen.
      const int x0 = p.x + img.Left, y0 = p.y - img.Top;
      if (img.Width <= 0 || img.Height <= 0) continue;
      if (x0 >= box.right || y0 >= box.bottom || x0 + img.Width <= box.left || y0 + img.Height <= box.top) continue;
      const bool simple = clip.size() == 1;
      // The loop below packs pixels in the fixed order red, green, blue, so bitmaps with their own
      // channel masks take the general path through Blend.
      if (simple && bm->Bpp == 32 && bm->Compression != BI_BITFIELDS) {
        // The common case: a 32-bit buffer and one clip rectangle.
        const int cx0 = std::max<int>(x0, box.left), cx1 = std::min<int>(x0 + img.Width, box.right);
        // The loops cover only the overlap of image and clip, so no test per pixel is needed. The
        // writes have no other bounds check, so the clip rectangles must lie within the bitmap.
        const int cy0 = std::max<int>(y0, box.top), cy1 = std::min<int>(y0 + img.Height, box.bottom);
        const std::uint32_t sr = GetRValue(color), sg = GetGValue(color), sb = GetBValue(color);
        for (int yy = cy0; yy < cy1; ++yy) {
          const std::uint8_t* cov = img.Coverage.data() + static_cast<size_t>(yy - y0) * img.Width;
          auto* row = reinterpret_cast<std::uint32_t*>(bm->Row(yy));
          for (int xx = cx0; xx < cx1; ++xx) {
            const std::uint32_t a = cov[xx - x0];
            if (!a) continue;
            const std::uint32_t d = row[xx];
            if (a == 255) {
              row[xx] = (sr << 16) | (sg << 8) | sb | bm->AlphaOr;
              continue;
            }
            const std::uint32_t dr = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF;
            // The unsigned difference may wrap; the cast to int restores its sign. For sr = 0, dr
            // = 255 and a = 128 the step is (-32640 + 127) / 255 = -127, which gives 128.
            const std::uint32_t r = dr + ((static_cast<int>(sr - dr) * static_cast<int>(a) + 127) / 255);
            const std::uint32_t g = dg + ((static_cast<int>(sg - dg) * static_cast<int>(a) + 127) / 255);
            const std::uint32_t b = db + ((static_cast<int>(sb - db) * static_cast<int>(a) + 127) / 255);
            row[xx] = ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF) | bm->AlphaOr;
          }
        }
        continue;
      }
      for (int r = 0; r < img.Height; ++r) {
        const int yy = y0 + r;
        if (yy < box.top || yy >= box.bottom) continue;
        const std::uint8_t* cov = img.Coverage.data() + static_cast<size_t>(r) * img.Width;
        for (int c = 0; c < img.Width; ++c) {
          if (!cov[c]) continue;
          const int xx = x0 + c;
          if (xx < box.left || xx >= box.right) continue;
          // With several clip rectangles the bounding box alone is too generous, so each covered
          // pixel is tested against the list.
          if (!simple && !PointInRects(clip, xx, yy)) continue;
          Blend(bm, xx, yy, color, cov[c]);
        }
      }
    }
    MarkCairoDirty(d);
  }
  // Underline and strike-out (horizontal text).
  if ((tm.tmUnderlined || tm.tmStruckOut) && angle == 0 && worldAngle == 0 && total > 0) {
    auto* brush = static_cast<GdiBrush*>(CreateSolidBrush(d->S.TextColor));
    auto line = [&](int offset, int thick) {
      POINT a = d->ToDev(static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by + down * offset)));
      POINT b = d->ToDev(static_cast<int>(std::lround(bx)) + total, static_cast<int>(std::lround(by + down * offset)));
      // The thickness is scaled to the device but kept to at least one pixel, so a thin line
      // doesn't vanish at small scales.
      RECT r{std::min(a.x, b.x), a.y, std::max(a.x, b.x), a.y + std::max(1, static_cast<int>(std::lround(thick * sy)))};
      if (clipRect) IntersectRect(&r, &r, clipRect);
      PatBltDevice(d, r, brush, 0xF0);
    };
    // Offsets count downwards from the baseline. Half the thickness is taken off to get the top
    // edge, so position 3 with thickness 2 starts at 2. The strike-out offset is negated to lie
    // above the baseline.
    if (tm.tmUnderlined) line(fi->UnderlinePosition() - fi->UnderlineThickness() / 2, fi->UnderlineThickness());
    if (tm.tmStruckOut) line(-fi->StrikeoutPosition(), fi->StrikeoutThickness());
    DeleteObject(brush);
  }
  return TRUE;
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT opts, const RECT* rect, const char* text, UINT count, const int* dx) {
  GdiDC* d = nullptr;
  auto* fi = FontOf(dc, &d);
  if (!d || !fi || (!text && count > 0)) return FALSE;
  std::u16string w = BytesToWide(fi, text, static_cast<int>(count));
  // One wide character per byte, so the advance array lines up.
  return ExtTextOutW(dc, x, y, opts & ~ETO_GLYPH_INDEX, rect, w.data(), static_cast<UINT>(w.size()), dx);
}

BOOL TextOutW(HDC dc, int x, int y, const WCHAR* t, int n) {
  return n >= 0 && ExtTextOutW(dc, x, y, 0, nullptr, t, static_cast<UINT>(n), nullptr);
}
BOOL TextOutA(HDC dc, int x, int y, const char* t, int n) {
  return n >= 0 && ExtTextOutA(dc, x, y, 0, nullptr, t, static_cast<UINT>(n), nullptr);
}

// --- DrawText ---------------------------------------------------------------------
int DrawTextW(HDC dc, const WCHAR* text, int count, RECT* rect, UINT fmt) {
  GdiDC* d = nullptr;
  auto* fi = FontOf(dc, &d);
  if (!fi || !rect || !text) return 0;
  if (count < 0) {
    count = 0;
    while (text[count]) ++count;
  }
  const TEXTMETRICW& tm = fi->Metrics();
  const int lineH = tm.tmHeight + ((fmt & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const int tabW = ((fmt & DT_TABSTOP) ? ((fmt >> 8) & 0xFF) : 8) * tm.tmAveCharWidth;
  // Prefix handling: "&" underlines the next character, "&&" is one "&".
  std::u16string src(text, static_cast<size_t>(count));
  if (!(fmt & DT_NOPREFIX)) {
    std::u16string out;
    for (size_t i = 0; i < src.size(); ++i) {
      // "&File" becomes a mark followed by "File", and "a&&b" becomes "a&b". A single "&" at the
      // very end has nothing to underline and is dropped.
      if (src[i] == u'&' && i + 1 < src.size()) {
        if (src[i + 1] == u'&') {
          out += u'&';
        } else {
          if (!(fmt & DT_HIDEPREFIX)) out += kPrefixMark;  // underline the next character
          out += src[i + 1];
        }
        ++i;
      } else if (src[i] != u'&') {
        out += src[i];
      }
    }
    src = out;
  }
  auto width = [&](const std::u16string& s) {
    int w = 0;
    for (char16_t c : s) {
      // The mark takes no room, so a line measures the same before and after the mark is removed.
      if (c == kPrefixMark) continue;
      // A tab goes to the next stop beyond the current position, even when already on one. With
      // stops of 48, both 48 and 50 go to 96.
      if (c == u'\t' && (fmt & DT_EXPANDTABS)) w = tabW > 0 ? (w / tabW + 1) * tabW : w;
      else w += fi->Advance(c) + d->S.CharExtra;
    }
    return w;
  };
  const int maxW = rect->right - rect->left;
  std::vector<std::u16string> lines;
  if (fmt & DT_SINGLELINE) {
    std::u16string s;
    for (char16_t c : src)
      if (c != u'\r' && c != u'\n') s += c;
    lines.push_back(s);
  } else {
    std::u16string cur;
    auto flush = [&]() { lines.push_back(cur), cur.clear(); };
    for (size_t i = 0; i < src.size(); ++i) {
      char16_t c = src[i];
      if (c == u'\r') {
        if (i + 1 < src.size() && src[i + 1] == u'\n') ++i;
        flush();
        continue;
      }
      if (c == u'\n') {
        flush();
        continue;
      }
      cur += c;
      // The whole line is measured again for each added character, since a tab's width depends on
      // what precedes it. Requiring more than one character keeps a very narrow rectangle from
      // breaking before the first.
      if ((fmt & DT_WORDBREAK) && width(cur) > maxW && cur.size() > 1) {
        size_t sp = cur.find_last_of(u' ');
        if (sp != std::u16string::npos && sp > 0) {
          // The space at the break is dropped, and what follows starts the next line: "one two t"
          // that has become too wide gives "one two" and carries "t" over.
          std::u16string rest = cur.substr(sp + 1);
          cur.erase(sp);
          flush();
          cur = rest;
        } else if (!(fmt & DT_EDITCONTROL)) {
          // A word longer than the line stays whole.
        }
      }
    }
    // The last line is stored even when empty, so empty text still counts as one line in the
    // returned height.
    flush();
  }
  if ((fmt & DT_END_ELLIPSIS) && !lines.empty()) {
    for (auto& l : lines)
      if (width(l) > maxW) {
        while (!l.empty() && width(l + u"...") > maxW) l.pop_back();
        l += u"...";
      }
  }
  const int totalH = static_cast<int>(lines.size()) * lineH;
  int maxLine = 0;
  for (auto& l : lines) maxLine = std::max(maxLine, width(l));
  // Measuring only moves the right and bottom edges and draws nothing. The width is that of the
  // widest line after breaking and shortening.
  if (fmt & DT_CALCRECT) {
    rect->right = rect->left + maxLine;
    rect->bottom = rect->top + totalH;
    return totalH;
  }
  int y = rect->top;
  if (fmt & DT_SINGLELINE) {
    // Vertical placement applies to single-line text only. A line of 16 in a rectangle 30 high
    // starts 7 below the top.
    if (fmt & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineH) / 2;
    else if (fmt & DT_BOTTOM) y = rect->bottom - lineH;
  }
  const UINT saveAlign = d->S.TextAlign;
  // ExtTextOutW reads the alignment from the DC. The positions worked out here assume top left,
  // and a TA_UPDATECP left set would make it ignore them, so the caller's value is put aside and
  // restored at the end.
  d->S.TextAlign = TA_TOP | TA_LEFT;
  for (auto& l : lines) {
    const int w = width(l);
    int x = rect->left;
    if (fmt & DT_CENTER) x = rect->left + (maxW - w) / 2;
    else if (fmt & DT_RIGHT) x = rect->right - w;
    // Tabs expand into positions; draw run by run.
    int pen = x;
    std::u16string run;
    // Draws the collected characters and moves the pen past them. It must run before each tab and
    // once after the loop, or the last run would be lost.
    auto drawRun = [&]() {
      if (run.empty()) return;
      ExtTextOutW(dc, pen, y, (fmt & DT_NOCLIP) ? 0 : ETO_CLIPPED, (fmt & DT_NOCLIP) ? nullptr : rect, run.data(),
                  static_cast<UINT>(run.size()), nullptr);
      pen += width(run);
      run.clear();
    };
    // The prefixed character is underlined, after the text is drawn.
    RECT underline{};
    const size_t mark = l.find(kPrefixMark);
    if (mark != std::u16string::npos) {
      l.erase(mark, 1);
      // The mark can be the last thing on a line, for example when the marked character was the
      // space where the line was broken. Then there is nothing to underline.
      if (mark < l.size()) {
        const int ux = x + width(l.substr(0, mark)), uw = fi->Advance(l[mark]);
        POINT a = d->ToDev(ux, y + tm.tmAscent + 1), b = d->ToDev(ux + uw, y + tm.tmAscent + 2);
        underline = RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
        if (!(fmt & DT_NOCLIP)) {
          POINT c0 = d->ToDev(rect->left, rect->top), c1 = d->ToDev(rect->right, rect->bottom);
          RECT clipR{std::min(c0.x, c1.x), std::min(c0.y, c1.y), std::max(c0.x, c1.x), std::max(c0.y, c1.y)};
          // The underline is filled directly in device units and doesn't pass through ETO_CLIPPED,
          // so it is cut to the rectangle here.
          IntersectRect(&underline, &underline, &clipR);
        }
      }
    }
    for (char16_t c : l) {
      if (c == u'\t' && (fmt & DT_EXPANDTABS)) {
        drawRun();
        // Tab stops count from the start of the line and not from the rectangle's edge, as in the
        // width function, so centred and right-aligned lines come out as measured.
        int rel = pen - x;
        pen = x + (tabW > 0 ? (rel / tabW + 1) * tabW : rel);
      } else {
        run += c;
      }
    }
    drawRun();
    // The fill comes last because an opaque text background would otherwise paint over it.
    if (!IsRectEmpty(&underline)) {
      auto* brush = static_cast<GdiBrush*>(CreateSolidBrush(d->S.TextColor));
      PatBltDevice(d, underline, brush, 0xF0);
      DeleteObject(brush);
    }
    y += lineH;
  }
  d->S.TextAlign = saveAlign;
  return totalH;
}

int DrawTextA(HDC dc, const char* text, int count, RECT* rect, UINT fmt) {
  if (!text) return 0;
  if (count < 0) count = static_cast<int>(std::strlen(text));
  // The length is taken again from the converted text, since the number of wide characters can
  // differ from the number of bytes.
  std::u16string w = AnsiToWide(std::string_view(text, static_cast<size_t>(count)));
  return DrawTextW(dc, w.data(), static_cast<int>(w.size()), rect, fmt);
}

// --- enumeration ----------------------------------------------------------------------
int EnumFontFamiliesExW(HDC dc, const LOGFONTW* filter, FONTENUMPROCW proc, LPARAM param, DWORD) {
  if (!AsDC(dc) || !proc) return 0;
  std::u16string want;
  BYTE cs = DEFAULT_CHARSET;
  if (filter) {
    // The face name may fill its array without a terminator, so the loop stops at the array size
    // as well as at a zero.
    for (int i = 0; i < LF_FACESIZE && filter->lfFaceName[i]; ++i) want += filter->lfFaceName[i];
    cs = filter->lfCharSet;
  }
  const std::string wantUtf8 = WideToUtf8(want);
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const auto& faces = fonts::InstalledFaces();
  std::string lastFamily;
  int result = 1;
  for (const auto& f : faces) {
    if (!want.empty() && lower(f.Family) != lower(wantUtf8)) continue;
    // Only the previous face's family is compared, so this relies on the faces of one family
    // standing next to each other in the list.
    if (want.empty() && lower(f.Family) == lastFamily) continue;  // one entry per family
    lastFamily = lower(f.Family);
    for (BYTE c : f.Charsets) {
      // DEFAULT_CHARSET in the filter accepts every character set; a face with three sets is then
      // reported three times, differing in lfCharSet and tmCharSet.
      if (cs != DEFAULT_CHARSET && c != cs) continue;
      ENUMLOGFONTEXW elf;
      LOGFONTW& lf = elf.elfLogFont;
      lf.lfWeight = f.Weight;
      lf.lfItalic = f.Italic ? 1 : 0;
      lf.lfCharSet = c;
      lf.lfOutPrecision = OUT_TT_PRECIS;
      lf.lfPitchAndFamily = f.PitchAndFamily;
      std::u16string name = Utf8ToWide(f.Family), style = Utf8ToWide(f.Style);
      for (size_t i = 0; i < name.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = name[i];
      for (size_t i = 0; i < style.size() && i < LF_FACESIZE - 1; ++i) elf.elfStyle[i] = style[i];
      for (size_t i = 0; i < name.size() && i < 63; ++i) elf.elfFullName[i] = name[i];
      NEWTEXTMETRICW tm;
      tm.tmWeight = f.Weight;
      tm.tmItalic = lf.lfItalic;
      tm.tmCharSet = c;
      // Despite its name, TMPF_FIXED_PITCH set means variable pitch, so it is set only for fonts
      // that are not fixed. The high four bits carry the font family.
      tm.tmPitchAndFamily =
          static_cast<BYTE>((f.FixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE | (f.PitchAndFamily & 0xF0));
      result = proc(&elf.elfLogFont, &tm, TRUETYPE_FONTTYPE, param);
      if (result == 0) return 0;
    }
  }
  return result;
}

// The flags and the reserved argument are ignored: the file is added as a private font whatever
// they say.
int AddFontResourceExW(const WCHAR* file, DWORD, void*) {
  if (!file) return 0;
  return fonts::AddPrivateFontFile(WideToUtf8(std::u16string(file)));
}

BOOL RemoveFontResourceExW(const WCHAR* file, DWORD, void*) {
  if (!file) return FALSE;
  return fonts::RemovePrivateFontFile(WideToUtf8(std::u16string(file))) ? TRUE : FALSE;
}
