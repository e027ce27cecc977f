// GDI objects: registry, stock objects, pens, brushes, fonts, bitmaps and DIB
// conversion, palettes, system colours and rectangle helpers.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include <cairo.h>

#include "platform/gdi/GdiInternal.h"
#include "platform/nls/CodePages.h"

// --- registry --------------------------------------------------------------
namespace {
// Both statics live inside functions, so they are built on first use and can serve callers that
// run during another file's static initialisation.
std::mutex& RegistryLock() {
  static std::mutex m;
  return m;
}
// Hold RegistryLock around every use of the returned set. It stores the address of an object's
// GdiObjectHeader part, so lookups have to pass that same address.
std::unordered_set<const void*>& Registry() {
  static std::unordered_set<const void*> r;
  return r;
}
}  // namespace

// Only the address is compared and nothing is read through it, so a stale or foreign pointer can
// be asked about. An address that the allocator has since handed to a new registered object counts
// as live again.
bool IsLiveObject(const void* o) {
  std::lock_guard<std::mutex> g(RegistryLock());
  return Registry().count(o) != 0;
}
void RegisterObject(GdiObjectHeader* o) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Registry().insert(o);
}
// Takes the address out of the registry without freeing the object; the memory remains the
// caller's concern.
void ForgetObject(const void* o) {
  std::lock_guard<std::mutex> g(RegistryLock());
  Registry().erase(o);
}
// The one place in these functions where an object leaves the registry and is deleted, reached
// from DeleteObject directly or from UnrefObject once a postponed deletion falls due.
static void UnregisterAndFree(GdiObjectHeader* o) {
  // Runs while the object is still registered and intact, and outside the lock: the mutex is not
  // recursive, so a registry call made under it would deadlock.
  RecordObjectFreed(o);
  {
    std::lock_guard<std::mutex> g(RegistryLock());
    Registry().erase(o);
  }
  delete o;
}
GdiDC* AsDC(HDC dc) { return AsObject<GdiDC>(dc, OBJ_DC); }
// Counts one more selection of the object. Each call needs a matching UnrefObject, or a later
// DeleteObject stays postponed for good.
void RefObject(GdiObjectHeader* o) {
  if (o) ++o->Selections;
}
// Drops one selection. At zero it carries out a deletion that DeleteObject postponed, so the
// caller must not touch the object afterwards unless it holds another selection. Stock objects
// survive whatever their count.
void UnrefObject(GdiObjectHeader* o) {
  if (!o) return;
  if (--o->Selections <= 0) {
    // An unmatched release would take the count below zero; putting it back to 0 keeps the next
    // RefObject and release balanced.
    o->Selections = 0;
    if (o->PendingDelete && !o->Stock) UnregisterAndFree(o);
  }
}

// Realises the font on first use and keeps the result, so later changes to Log have no effect once
// an instance exists. The pointer is borrowed from Instance. If realising gives nothing, the next
// call tries again.
fonts::FontInstance* GdiFont::Get() {
  if (!Instance) Instance = fonts::Realize(Log);
  return Instance.get();
}

// --- stock objects -----------------------------------------------------------
namespace {
GdiPen* MakePen(UINT style, int width, COLORREF c) {
  auto* p = new GdiPen();
  p->Log.lopnStyle = style;
  p->Log.lopnWidth.x = width;
  // Only the three colour bytes are kept; the top byte of a COLORREF can carry palette flags that
  // would disturb comparisons and channel arithmetic.
  p->Log.lopnColor = c & 0xFFFFFF;
  RegisterObject(p);
  return p;
}
GdiBrush* MakeBrush(UINT style, COLORREF c) {
  auto* b = new GdiBrush();
  b->Log.lbStyle = style;
  b->Log.lbColor = c & 0xFFFFFF;
  RegisterObject(b);
  return b;
}
GdiFont* MakeFont(const LOGFONTW& lf) {
  auto* f = new GdiFont();
  f->Log = lf;
  RegisterObject(f);
  return f;
}
// A negative height asks for a character height and a positive one for a cell height, as in
// LOGFONT, so -16 and 16 give different sizes.
LOGFONTW LogOf(int height, const char* face, BYTE pitch) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = pitch;
  std::u16string w = Utf8ToWide(face);
  // Stops at LF_FACESIZE - 1 units, leaving the last one for the terminator.
  for (size_t i = 0; i < w.size() && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = w[i];
  return lf;
}

// Builds the whole stock set at once. The constructor must not call GetStockObject or StockBitmap:
// that would re-enter the initialisation of the static in Stocks while it is still running.
struct Stock {
  GdiObjectHeader* Objects[20] = {};
  GdiBitmap* Bitmap = nullptr;
  Stock() {
    Objects[WHITE_BRUSH] = MakeBrush(BS_SOLID, RGB(255, 255, 255));
    Objects[LTGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(192, 192, 192));
    Objects[GRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(128, 128, 128));
    Objects[DKGRAY_BRUSH] = MakeBrush(BS_SOLID, RGB(64, 64, 64));
    Objects[BLACK_BRUSH] = MakeBrush(BS_SOLID, 0);
    Objects[NULL_BRUSH] = MakeBrush(BS_NULL, 0);
    Objects[WHITE_PEN] = MakePen(PS_SOLID, 1, RGB(255, 255, 255));
    Objects[BLACK_PEN] = MakePen(PS_SOLID, 1, 0);
    Objects[NULL_PEN] = MakePen(PS_NULL, 1, 0);
    Objects[OEM_FIXED_FONT] = MakeFont(LogOf(-16, "Courier New", FIXED_PITCH | FF_MODERN));
    Objects[ANSI_FIXED_FONT] = MakeFont(LogOf(-13, "Courier New", FIXED_PITCH | FF_MODERN));
    Objects[ANSI_VAR_FONT] = MakeFont(LogOf(-13, "MS Shell Dlg 2", VARIABLE_PITCH | FF_SWISS));
    Objects[SYSTEM_FONT] = MakeFont(LogOf(16, "MS Shell Dlg 2", VARIABLE_PITCH | FF_SWISS));
    Objects[DEVICE_DEFAULT_FONT] = MakeFont(LogOf(16, "MS Shell Dlg 2", VARIABLE_PITCH | FF_SWISS));
    Objects[SYSTEM_FIXED_FONT] = MakeFont(LogOf(16, "Courier New", FIXED_PITCH | FF_MODERN));
    Objects[DEFAULT_GUI_FONT] = MakeFont(LogOf(-11, "MS Shell Dlg 2", VARIABLE_PITCH | FF_SWISS));
    auto* pal = new GdiPalette();
    static const COLORREF vga[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                     0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                                     0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    // COLORREF holds red in its low byte, so 0x000080 becomes the entry (128, 0, 0), a dark red.
    // The order of the table matters: CreateHalftonePalette puts the first ten entries at the
    // start of its palette and the last ten at the end.
    for (COLORREF c : vga) pal->Entries.push_back(PALETTEENTRY{GetRValue(c), GetGValue(c), GetBValue(c), 0});
    RegisterObject(pal);
    Objects[DEFAULT_PALETTE] = pal;
    auto* dcb = MakeBrush(BS_SOLID, RGB(255, 255, 255));
    // Marks the brush apart from an ordinary white one, as DCPen does for the pen below; the white
    // and black given here are only their starting colours.
    dcb->DCBrush = true;
    Objects[DC_BRUSH] = dcb;
    auto* dcp = MakePen(PS_SOLID, 1, 0);
    dcp->DCPen = true;
    Objects[DC_PEN] = dcp;
    // Marking the objects as stock is what makes DeleteObject leave them alone and
    // SetPaletteEntries refuse the default palette. Index 9 names no stock object and stays null,
    // hence the test.
    for (auto* o : Objects)
      if (o) o->Stock = true;
    Bitmap = new GdiBitmap();
    Bitmap->Width = Bitmap->Height = 1;
    Bitmap->Bpp = 1;
    // One pixel of one bit still takes a two-byte row, because rows of device bitmaps are padded
    // to 16 bits.
    Bitmap->Stride = 2;
    Bitmap->Storage.assign(2, 0);
    Bitmap->Bits = Bitmap->Storage.data();
    Bitmap->Colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    Bitmap->Stock = true;
    RegisterObject(Bitmap);
  }
};
// Created on first use and never deleted, so the stock objects' memory stays valid until the
// process ends.
Stock& Stocks() {
  static Stock* s = new Stock();
  return *s;
}
}  // namespace

// Gives null for an index outside 0 to 19 and for the unused slot. The objects are shared: every
// caller gets the same handle.
HGDIOBJ GetStockObject(int i) {
  if (i < 0 || i >= 20) return nullptr;
  return Stocks().Objects[i];
}
GdiBitmap* StockBitmap() { return Stocks().Bitmap; }
// The reverse of GetStockObject: the index of a stock object, or -1. Null is turned away first
// because it would otherwise match the empty slot.
int StockIndexOf(const void* o) {
  if (!o) return -1;
  for (int i = 0; i < 20; ++i)
    if (Stocks().Objects[i] == o) return i;
  return -1;
}

// --- pens, brushes, fonts ----------------------------------------------------
HPEN CreatePen(int style, int width, COLORREF c) {
  // An unknown style falls back to a solid pen instead of failing, and a negative width becomes 0.
  if (style < 0 || style > static_cast<int>(PS_INSIDEFRAME)) style = PS_SOLID;
  return MakePen(static_cast<UINT>(style), std::max(0, width), c);
}
// Checks the style, type, dash count and width, resolves the brush to a single colour, then builds
// an ordinary pen and attaches the extended style to it. Returns null for combinations that are
// refused; a null brush gives a black pen.
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count, const DWORD* dashes) {
  const DWORD kind = style & PS_STYLE_MASK, type = style & PS_TYPE_MASK;
  if (kind > PS_ALTERNATE || (type != PS_COSMETIC && type != PS_GEOMETRIC)) return nullptr;
  // A user style needs 1 to 16 dash lengths and a non-null array; the other styles must come with
  // a count of 0.
  if (kind == PS_USERSTYLE ? (count == 0 || count > 16 || !dashes) : count != 0) return nullptr;
  if (type == PS_COSMETIC && width != 1) return nullptr;
  COLORREF color = 0;
  if (brush) {
    // A null brush makes the whole pen invisible, so the requested style, width and dashes are
    // dropped and a plain PS_NULL pen results.
    if (brush->lbStyle == BS_NULL) return MakePen(PS_NULL, 1, 0);
    color = brush->lbColor;
    // A pattern or hatch pen draws in the brush's colour (or the pattern's
    // first pixel): patterned lines are not drawn.
    if (brush->lbStyle == BS_PATTERN) {
      auto* bm = AsObject<GdiBitmap>(reinterpret_cast<HBITMAP>(brush->lbHatch), OBJ_BITMAP);
      color = bm && bm->Width > 0 && bm->Height > 0 ? bm->RawToColor(bm->GetRaw(0, 0)) : 0;
    }
  }
  // LOGPEN has no value for the user and alternate styles, so Log records PS_DOT for them; the
  // real style is kept in ExtStyle and the lengths in Dashes.
  const UINT logStyle = kind == PS_USERSTYLE || kind == PS_ALTERNATE ? PS_DOT : kind;
  // Capping the width at 0x7FFFFFFF keeps a large DWORD from turning negative in the cast to int.
  GdiPen* p = MakePen(logStyle, type == PS_COSMETIC ? 1 : static_cast<int>(std::min<DWORD>(width, 0x7FFFFFFF)), color);
  p->Extended = true;
  p->ExtStyle = style;
  if (kind == PS_USERSTYLE) p->Dashes.assign(dashes, dashes + count);
  return p;
}
HBRUSH CreateHatchBrush(int hatch, COLORREF c) {
  LOGBRUSH lb;
  lb.lbStyle = BS_HATCHED;
  lb.lbColor = c;
  // A negative hatch becomes 0. One above HS_DIAGCROSS passes through here and ends as a solid
  // brush in CreateBrushIndirect.
  lb.lbHatch = static_cast<std::uintptr_t>(hatch < 0 ? 0 : hatch);
  return CreateBrushIndirect(&lb);
}
HPEN CreatePenIndirect(const LOGPEN* p) {
  return p ? CreatePen(static_cast<int>(p->lopnStyle), p->lopnWidth.x, p->lopnColor) : nullptr;
}
HBRUSH CreateSolidBrush(COLORREF c) { return MakeBrush(BS_SOLID, c); }
// Chooses the kind of brush by lbStyle. For BS_PATTERN, lbHatch carries a bitmap handle; for
// BS_HATCHED it is the hatch number. A style not handled here, or a hatch number out of range,
// gives a solid brush in lbColor.
HBRUSH CreateBrushIndirect(const LOGBRUSH* b) {
  if (!b) return nullptr;
  if (b->lbStyle == BS_PATTERN) return CreatePatternBrush(reinterpret_cast<HBITMAP>(b->lbHatch));
  if (b->lbStyle == BS_NULL) return MakeBrush(BS_NULL, 0);
  if (b->lbStyle == BS_HATCHED && b->lbHatch <= HS_DIAGCROSS) {
    GdiBrush* h = MakeBrush(BS_HATCHED, b->lbColor);
    h->Hatch = static_cast<int>(b->lbHatch);
    h->Log.lbHatch = b->lbHatch;
    return h;
  }
  return MakeBrush(BS_SOLID, b->lbColor);
}
// Copies every pixel out of the bitmap, row by row from the top, so the brush does not depend on
// the bitmap's pixels later. Log.lbHatch keeps the handle only as a value and takes no reference
// on it.
HBRUSH CreatePatternBrush(HBITMAP h) {
  auto* bm = AsObject<GdiBitmap>(h, OBJ_BITMAP);
  if (!bm || bm->Width <= 0 || bm->Height <= 0) return nullptr;
  auto* b = new GdiBrush();
  b->Log.lbStyle = BS_PATTERN;
  b->Log.lbHatch = reinterpret_cast<std::uintptr_t>(h);
  b->PatWidth = bm->Width;
  b->PatHeight = bm->Height;
  // A monochrome device bitmap keeps its raw bits, without settling on colours here. A DIB section
  // has its own colour table, so even a 1-bit one is stored as resolved colours.
  b->PatMono = bm->IsMono() && !bm->Dib;
  for (int y = 0; y < bm->Height; ++y)
    for (int x = 0; x < bm->Width; ++x) {
      std::uint32_t raw = bm->GetRaw(x, y);
      if (b->PatMono) b->PatBits.push_back(static_cast<std::uint8_t>(raw & 1));
      else b->PatColors.push_back(bm->RawToColor(raw));
    }
  RegisterObject(b);
  return b;
}
HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) return nullptr;
  LOGFONTW copy = *lf;
  // The caller's name may fill the array without a terminator; cutting it here bounds every later
  // scan of the name.
  copy.lfFaceName[LF_FACESIZE - 1] = 0;
  return MakeFont(copy);
}
HFONT CreateFontIndirectA(const LOGFONTA* lf) {
  if (!lf) return nullptr;
  LOGFONTW w;
  // The A and W structures are laid out alike up to lfFaceName, so the numeric fields are copied
  // in one block and only the name needs converting.
  std::memcpy(static_cast<void*>(&w), lf, offsetof(LOGFONTA, lfFaceName));
  // strnlen bounds the read when the name fills all LF_FACESIZE bytes without a terminator.
  std::u16string face = AnsiToWide(std::string(lf->lfFaceName, strnlen(lf->lfFaceName, LF_FACESIZE)));
  for (size_t i = 0; i < face.size() && i < LF_FACESIZE - 1; ++i) w.lfFaceName[i] = face[i];
  return MakeFont(w);
}
HFONT CreateFontW(int h, int w, int esc, int orient, int weight, DWORD italic, DWORD underline, DWORD strike,
                  DWORD charset, DWORD outPrec, DWORD clipPrec, DWORD quality, DWORD pitch, const WCHAR* face) {
  LOGFONTW lf;
  lf.lfHeight = h;
  lf.lfWidth = w;
  lf.lfEscapement = esc;
  lf.lfOrientation = orient;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strike);
  lf.lfCharSet = static_cast<BYTE>(charset);
  lf.lfOutPrecision = static_cast<BYTE>(outPrec);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrec);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitch);
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return MakeFont(lf);
}

// --- bitmaps -----------------------------------------------------------------
std::uint32_t GdiBitmap::RawMask() const {
  // Shifting a 32-bit one by 32 is undefined in C++, so 32-bit pixels get their mask spelt out.
  // For 4 bits the result is 0xF.
  return Bpp >= 32 ? 0xFFFFFFFFu : ((1u << Bpp) - 1);
}

// Reads one pixel in its stored form: a table index up to 8 bits, packed colour above. Coordinates
// are not checked, so x and y must lie inside the bitmap.
std::uint32_t GdiBitmap::GetRaw(int x, int y) const {
  const std::uint8_t* row = Row(y);
  switch (Bpp) {
    // The leftmost pixel is the top bit of its byte: x = 10 is in byte 1, shifted down by 5. With
    // 4 bits, even columns take the high half of the byte.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    case 8: return row[x];
    case 16: return row[2 * x] | (row[2 * x + 1] << 8);
    // The bytes lie blue, green, red, so the value reads as 0xRRGGBB, which is the form RawToColor
    // and ColorToRaw use for 24 bits.
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default: {
      std::uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
  }
}

// The counterpart of GetRaw, with the same lack of bounds checks. Below 8 bits it rewrites only
// its own part of the byte and leaves the neighbouring pixels as they were.
void GdiBitmap::SetRaw(int x, int y, std::uint32_t v) {
  std::uint8_t* row = Row(y);
  switch (Bpp) {
    case 1: {
      std::uint8_t m = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (v & 1) row[x >> 3] |= m;
      else row[x >> 3] &= static_cast<std::uint8_t>(~m);
      break;
    }
    case 4:
      if (x & 1) row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (v & 0x0F));
      else row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((v & 0x0F) << 4));
      break;
    case 8: row[x] = static_cast<std::uint8_t>(v); break;
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(v);
      row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<std::uint8_t>(v);
      row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      break;
    default:
      // AlphaOr is forced into every 32-bit pixel written through here. Code that must store the
      // top byte exactly as given has to write to the row itself, as DibSectionOf does.
      v |= AlphaOr;
      std::memcpy(row + 4 * x, &v, 4);
      break;
  }
}

namespace {
// Position of the mask's lowest set bit: 10 for 0x7C00. The test for zero ends the loop for an
// empty mask, which would otherwise never finish.
int MaskShift(DWORD m) {
  int s = 0;
  while (m && !(m & 1)) m >>= 1, ++s;
  return s;
}
// Length of the run of ones starting at the lowest set bit: 5 for 0x7C00.
int MaskBits(DWORD m) {
  m >>= MaskShift(m);
  int n = 0;
  while (m & 1) m >>= 1, ++n;
  return n;
}
// Takes one channel out of a pixel and widens it to 0..255 with rounding. A 5-bit 16 gives (16 *
// 255 + 15) / 31 = 132, and 31 gives exactly 255. Channels wider than 8 bits lose their low bits.
std::uint32_t Extract(std::uint32_t v, DWORD mask) {
  // An empty mask has no bits, so the division further down would be by zero.
  if (!mask) return 0;
  int bits = MaskBits(mask);
  std::uint32_t c = (v & mask) >> MaskShift(mask);
  if (bits >= 8) return c >> (bits - 8);
  std::uint32_t max = (1u << bits) - 1;
  return (c * 255 + max / 2) / max;
}
// The reverse of Extract: narrows by dropping low bits, then moves the channel into place. 132 in
// a 5-bit channel becomes 132 >> 3 = 16 again, the value it was widened from.
std::uint32_t Insert(std::uint32_t c8, DWORD mask) {
  if (!mask) return 0;
  int bits = MaskBits(mask);
  std::uint32_t c = bits >= 8 ? (c8 << (bits - 8)) : (c8 >> (8 - bits));
  return (c << MaskShift(mask)) & mask;
}
// The channel masks in the order red, green, blue. The bitmap's own masks count only with
// BI_BITFIELDS and at least one bit set; otherwise 16-bit pixels are read as 5-5-5 and the rest as
// 8-8-8.
void EffectiveMasks(const GdiBitmap& b, DWORD out[3]) {
  if (b.Compression == BI_BITFIELDS && (b.Masks[0] | b.Masks[1] | b.Masks[2])) {
    std::memcpy(out, b.Masks, sizeof b.Masks);
  } else if (b.Bpp == 16) {
    out[0] = 0x7C00, out[1] = 0x03E0, out[2] = 0x001F;
  } else {
    out[0] = 0xFF0000, out[1] = 0x00FF00, out[2] = 0x0000FF;
  }
}
}  // namespace

COLORREF GdiBitmap::RawToColor(std::uint32_t raw) const {
  if (Bpp <= 8) {
    if (raw < Colors.size()) return RGB(Colors[raw].rgbRed, Colors[raw].rgbGreen, Colors[raw].rgbBlue);
    // An index past the table, or a bitmap without one, still gives a colour: black for 0 and
    // white for anything else.
    return raw ? 0xFFFFFF : 0;
  }
  if (Bpp == 24) return RGB((raw >> 16) & 0xFF, (raw >> 8) & 0xFF, raw & 0xFF);
  DWORD m[3];
  EffectiveMasks(*this, m);
  return RGB(Extract(raw, m[0]), Extract(raw, m[1]), Extract(raw, m[2]));
}

// For indexed bitmaps this searches the table for the smallest squared distance; the lowest index
// wins a tie and an exact match ends the search. Deeper formats pack the channels directly, so
// alpha bits come out as 0 unless a channel mask covers them.
std::uint32_t GdiBitmap::ColorToRaw(COLORREF c) const {
  c &= 0xFFFFFF;
  if (Bpp <= 8) {
    std::uint32_t best = 0;
    long bestD = LONG_MAX;
    // Stopping at 2^Bpp entries keeps the index small enough for the pixel, even if the table is
    // longer.
    for (std::uint32_t i = 0; i < Colors.size() && i < (1u << Bpp); ++i) {
      long dr = static_cast<long>(Colors[i].rgbRed) - GetRValue(c);
      long dg = static_cast<long>(Colors[i].rgbGreen) - GetGValue(c);
      long db = static_cast<long>(Colors[i].rgbBlue) - GetBValue(c);
      long d = dr * dr + dg * dg + db * db;
      if (d < bestD) best = i, bestD = d;
      if (d == 0) break;
    }
    // Without a table a 1-bit pixel is decided by brightness: a channel sum of 384 or more, such
    // as (128, 128, 128), becomes 1.
    if (Colors.empty() && Bpp == 1) return (GetRValue(c) + GetGValue(c) + GetBValue(c)) >= 384 ? 1 : 0;
    return best;
  }
  if (Bpp == 24) return (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  DWORD m[3];
  EffectiveMasks(*this, m);
  return Insert(GetRValue(c), m[0]) | Insert(GetGValue(c), m[1]) | Insert(GetBValue(c), m[2]);
}

namespace {
// Allocates a zeroed, registered bitmap, or returns null for a size out of range. The side limit
// also keeps the int arithmetic of the stride from overflowing: 65535 * 32 is about two million.
GdiBitmap* NewBitmap(int w, int h, int bpp, bool dib, bool topDown) {
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return nullptr;
  auto* b = new GdiBitmap();
  b->Width = w;
  b->Height = h;
  b->Bpp = bpp;
  b->Dib = dib;
  b->TopDown = topDown;
  // DIB rows are padded to 4 bytes and device bitmap rows to 2, so ten 1-bit pixels take 4 bytes
  // in one and 2 in the other.
  b->Stride = dib ? ((w * bpp + 31) / 32) * 4 : ((w * bpp + 15) / 16) * 2;
  const size_t size = static_cast<size_t>(b->Stride) * h;
  // Both sides can be within their limit and the product still be huge: 65535 x 65535 at 32 bits
  // needs about 16 GiB. Anything above 2 GiB is refused before allocating.
  if (size > (size_t{1} << 31)) {
    delete b;
    return nullptr;
  }
  b->Storage.assign(size, 0);
  b->Bits = b->Storage.data();
  if (bpp == 1 && !dib) b->Colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  RegisterObject(b);
  return b;
}

// The colour table for indexed pixels when the source has none of that depth. The result is empty
// for depths other than 1, 4 and 8.
std::vector<RGBQUAD> DefaultTable(int bpp) {
  std::vector<RGBQUAD> t;
  if (bpp == 1) {
    t = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (bpp == 4) {
    static const COLORREF c16[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x808080,
                                     0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    for (COLORREF c : c16) t.push_back(RGBQUAD{GetBValue(c), GetGValue(c), GetRValue(c), 0});
  } else if (bpp == 8) {
    // The cube takes 216 entries with channel steps of 51 (0, 51, ... 255); the loop after it
    // fills the remaining 40 with greys from 0 to 255.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          t.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
    for (int i = 0; t.size() < 256; ++i) {
      BYTE v = static_cast<BYTE>(i * 255 / 39);
      t.push_back(RGBQUAD{v, v, v, 0});
    }
  }
  return t;
}

// Decodes run-length encoded rows (8 or 4 bits) into the view's storage,
// bottom row first; pixels outside the picture and data past Size are ignored.
void DecodeRle(const std::uint8_t* p, DWORD size, GdiBitmap& v) {
  const bool four = v.Bpp == 4;
  int x = 0, line = 0;
  auto put = [&](int value) {
    if (x >= 0 && x < v.Width && line >= 0 && line < v.Height) {
      std::uint8_t* row = v.Storage.data() + static_cast<size_t>(line) * v.Stride;
      if (four) {
        if (x & 1) row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (value & 0x0F));
        else row[x >> 1] = static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | ((value & 0x0F) << 4));
      } else {
        row[x] = static_cast<std::uint8_t>(value);
      }
    }
    ++x;
  };
  DWORD i = 0;
  while (i + 1 < size && line < v.Height) {
    const int count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      // In 4-bit data a run alternates between the two halves of the value: count 5 with 0x12
      // gives 1, 2, 1, 2, 1.
      for (int k = 0; k < count; ++k) put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      continue;
    }
    // A zero count introduces an escape: 0 ends the line, 1 ends the picture, 2 moves the position
    // by the next two bytes, and 3 or more announces that many literal pixels. Pixels passed over
    // keep index 0 from the zeroed storage.
    if (value == 0) {
      x = 0, ++line;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 1 >= size) break;
      x += p[i], line += p[i + 1];
      i += 2;
    } else {
      const DWORD bytes = four ? static_cast<DWORD>((value + 1) / 2) : static_cast<DWORD>(value);
      if (i + bytes > size) break;
      for (int k = 0; k < value; ++k) put(four ? ((k & 1) ? p[i + k / 2] & 0x0F : p[i + k / 2] >> 4) : p[i + k]);
      // Literal data is padded to an even number of bytes: five 4-bit pixels take 3 bytes, so the
      // position moves by 4.
      i += bytes + (bytes & 1);
    }
  }
}

}  // namespace

// A non-owning view of DIB bits described by a BITMAPINFO.
bool DibView(const BITMAPINFO* info, UINT usage, const void* bits, GdiBitmap& v, HDC dc) {
  // Fills v from the header and points it at the caller's bits, which must outlive it; only
  // run-length data is decoded into v's own storage. The length of info is unknown here, so the
  // header, masks and colour table must be readable in full; DibLayout can check that beforehand.
  // Null bits are accepted for callers that need just the format.
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < 40 || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 || std::abs(h.biHeight) > 65535)
    return false;
  if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8 && h.biBitCount != 16 && h.biBitCount != 24 &&
      h.biBitCount != 32)
    return false;
  const bool rle = (h.biCompression == BI_RLE8 && h.biBitCount == 8) || (h.biCompression == BI_RLE4 && h.biBitCount == 4);
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS && !rle) return false;
  // Run-length pictures must be bottom-up, and biSizeImage is the only bound on how far the
  // decoder reads, so it may not be 0 when there are bits.
  if (rle && (h.biHeight < 0 || (bits && h.biSizeImage == 0))) return false;
  v.Width = h.biWidth;
  v.Height = std::abs(h.biHeight);
  v.TopDown = h.biHeight < 0;
  v.Bpp = h.biBitCount;
  v.Dib = true;
  v.Stride = ((v.Width * v.Bpp + 31) / 32) * 4;
  v.Compression = h.biCompression;
  const auto* table = reinterpret_cast<const std::uint8_t*>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    // A header of 52 bytes or more contains the masks at offset 40; a shorter one has them
    // directly behind it.
    std::memcpy(v.Masks, h.biSize >= 52 ? reinterpret_cast<const std::uint8_t*>(info) + 40 : table, 12);
  }
  if (v.Bpp <= 8) {
    // A biClrUsed of 0 means the full table. Larger counts are cut to 2^Bpp, so 8 bits never read
    // more than 256 entries.
    UINT n = h.biClrUsed ? std::min<UINT>(h.biClrUsed, 1u << v.Bpp) : (1u << v.Bpp);
    v.Colors.resize(n);
    if (usage == DIB_PAL_COLORS) {
      auto* d = AsDC(dc);
      // With DIB_PAL_COLORS the table holds 16-bit indices into the DC's palette, or into the
      // default palette when there is no DC or none is selected.
      GdiPalette* pal = d && d->S.Palette ? d->S.Palette : static_cast<GdiPalette*>(GetStockObject(DEFAULT_PALETTE));
      const auto* idx = reinterpret_cast<const WORD*>(table);
      for (UINT i = 0; i < n; ++i) {
        // The remainder keeps an index beyond the palette inside it: with 20 entries, index 25
        // reads entry 5.
        const PALETTEENTRY& e = pal->Entries[idx[i] % pal->Entries.size()];
        v.Colors[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
      }
    } else {
      std::memcpy(v.Colors.data(), table, n * sizeof(RGBQUAD));
    }
  }
  // The const is cast away because GetDIBits uses a view as its destination. Views of a source
  // must only be read.
  v.Bits = const_cast<std::uint8_t*>(static_cast<const std::uint8_t*>(bits));
  if (rle) {
    // The view's pixels are plain rows after decoding, so it no longer reports a run-length
    // format.
    v.Compression = BI_RGB;
    if (bits) {
      v.Storage.assign(static_cast<size_t>(v.Stride) * v.Height, 0);
      DecodeRle(static_cast<const std::uint8_t*>(bits), h.biSizeImage, v);
      v.Bits = v.Storage.data();
    }
  }
  return true;
}

// Works out how many bytes a packed DIB's header, masks and colour table take, and how many its
// pixels take, without reading past avail. Only infoSize is held against avail; the caller must
// compare bitsSize with the data it has. The outputs are written on success alone, and pixels may
// be null.
bool DibLayout(const BYTE* p, std::uint64_t avail, UINT usage, std::uint64_t maxPixels, std::uint64_t* infoSize,
               std::uint64_t* bitsSize, std::uint64_t* pixels) {
  if (!p || avail < 40) return false;
  BITMAPINFOHEADER h;
  // Copied out because p may point anywhere in a byte buffer and need not be aligned for the
  // structure.
  std::memcpy(&h, p, 40);
  if (h.biSize < 40 || h.biSize > avail || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65535 ||
      h.biHeight < -65535 || h.biHeight > 65535)
    return false;
  const std::uint64_t w = static_cast<std::uint64_t>(h.biWidth);
  // Widening to 64 bits before negating and multiplying keeps both operations free of overflow.
  const std::uint64_t hh = static_cast<std::uint64_t>(h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight);
  if (w * hh > maxPixels) return false;
  const WORD bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  const bool rle = (h.biCompression == BI_RLE8 && bpp == 8) || (h.biCompression == BI_RLE4 && bpp == 4);
  std::uint64_t info = h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    if (bpp != 16 && bpp != 32) return false;
    // The masks follow a header too short to hold them.
    if (h.biSize < 52) info += 12;
  } else if (h.biCompression != BI_RGB && !rle) {
    return false;
  }
  if (bpp <= 8) {
    const std::uint64_t n = h.biClrUsed ? std::min<std::uint64_t>(h.biClrUsed, 1ull << bpp) : (1ull << bpp);
    // Palette indices take 2 bytes and colours 4, so a 40-byte header at 8 bits with biClrUsed 0
    // gives 40 + 256 * 4 = 1064 bytes, or 552 with DIB_PAL_COLORS.
    info += n * (usage == DIB_PAL_COLORS ? 2 : 4);
  } else if (h.biClrUsed <= 256) {
    // Deeper formats may still carry a table of suggested colours. It is not needed for decoding
    // but lies before the pixels, so its size has to be counted.
    info += static_cast<std::uint64_t>(h.biClrUsed) * 4;
  } else {
    return false;
  }
  if (info > avail) return false;
  std::uint64_t bits;
  if (rle) {
    if (h.biHeight < 0 || h.biSizeImage == 0) return false;
    bits = h.biSizeImage;
  } else {
    // Rows are padded to 4 bytes: a 10 x 10 picture at 24 bits takes 32 bytes a row and 320 in
    // all.
    bits = ((w * bpp + 31) / 32) * 4 * hh;
  }
  *infoSize = info;
  *bitsSize = bits;
  if (pixels) *pixels = w * hh;
  return true;
}

// Copies a DIB into a new top-down section that the caller owns. Up to 8 bits the depth, indices
// and colour table are kept; deeper formats become 32-bit. The ref DC matters only for
// DIB_PAL_COLORS.
HBITMAP DibSectionOf(const BITMAPINFO* info, const void* bits, UINT usage, HDC ref) {
  GdiBitmap view;
  if (!DibView(info, usage, bits, view, ref)) return nullptr;
  const int bpp = view.Bpp <= 8 ? view.Bpp : 32;
  // Room for the largest colour table, 256 entries, whatever the depth turns out to be.
  std::vector<std::uint8_t> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
  bi->bmiHeader.biSize = 40;
  bi->bmiHeader.biWidth = view.Width;
  // A negative height asks for top-down rows.
  bi->bmiHeader.biHeight = -view.Height;
  bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = static_cast<WORD>(bpp);
  bi->bmiHeader.biCompression = BI_RGB;
  if (bpp <= 8) {
    bi->bmiHeader.biClrUsed = static_cast<DWORD>(view.Colors.size());
    std::memcpy(bi->bmiColors, view.Colors.data(), view.Colors.size() * sizeof(RGBQUAD));
  }
  void* out = nullptr;
  // No DC is needed: any palette indices were already turned into colours by DibView, so the table
  // passed here is plain RGB.
  HBITMAP h = CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &out, nullptr, 0);
  auto* bm = h ? AsObject<GdiBitmap>(h, OBJ_BITMAP) : nullptr;
  if (!bm) {
    if (h) DeleteObject(h);
    return nullptr;
  }
  // Only an uncompressed 32-bit source has its top byte carried over; other deep formats end with
  // 0 there.
  const bool alpha = view.Bpp == 32 && view.Compression == BI_RGB;
  for (int y = 0; y < view.Height; ++y)
    for (int x = 0; x < view.Width; ++x) {
      const std::uint32_t raw = view.GetRaw(x, y);
      if (bpp <= 8) {
        bm->SetRaw(x, y, raw);
      } else {
        std::uint32_t v = bm->ColorToRaw(view.RawToColor(raw)) & 0x00FFFFFF;
        if (alpha) v |= raw & 0xFF000000u;
        // Stored directly because SetRaw would OR AlphaOr into the top byte and change the alpha
        // just computed.
        std::memcpy(bm->Row(y) + 4 * x, &v, 4);
      }
    }
  return h;
}

namespace {
// Copies rows between two bitmaps from column 0, over the narrower width. Rows outside either
// bitmap are skipped. Bytes are copied as they are when both sides give them the same meaning;
// otherwise each pixel goes through a COLORREF, which loses any source alpha.
void CopyPixels(const GdiBitmap& src, GdiBitmap& dst, int rows, int srcRow0, int dstRow0) {
  const bool sameRaw = src.Bpp == dst.Bpp && src.Bpp > 8 && src.Compression == dst.Compression &&
                       std::memcmp(src.Masks, dst.Masks, sizeof src.Masks) == 0;
  // Equal indices mean equal colours only if the two tables match entry for entry, so the tables
  // are compared as well as the depth.
  const bool sameIndex = src.Bpp == dst.Bpp && src.Bpp <= 8 && src.Colors.size() == dst.Colors.size() &&
                         std::memcmp(src.Colors.data(), dst.Colors.data(), src.Colors.size() * sizeof(RGBQUAD)) == 0;
  const int w = std::min(src.Width, dst.Width);
  for (int r = 0; r < rows; ++r) {
    int sy = srcRow0 + r, dy = dstRow0 + r;
    if (sy < 0 || sy >= src.Height || dy < 0 || dy >= dst.Height) continue;
    if (sameRaw || sameIndex) {
      // Rounded up to whole bytes: ten 1-bit pixels copy 2 bytes.
      std::memcpy(dst.Row(dy), src.Row(sy), static_cast<size_t>((w * src.Bpp + 7) / 8));
      continue;
    }
    for (int x = 0; x < w; ++x) dst.SetRaw(x, dy, dst.ColorToRaw(src.RawToColor(src.GetRaw(x, sy))));
  }
}
}  // namespace

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1) bpp *= planes;
  // Device bitmaps exist in two depths here, 1 and 32 bits; any other request gets 32.
  GdiBitmap* b = NewBitmap(w, h, bpp == 1 ? 1 : 32, false, true);
  if (!b) return nullptr;
  // Initial bits are taken only when their layout equals the storage. The caller must supply all
  // of it, with rows padded to 2 bytes: 6 bytes for a 10 x 3 monochrome bitmap.
  if (bits && (bpp == 1 || bpp == 32)) std::memcpy(b->Bits, bits, b->Storage.size());
  return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h) {
  auto* d = AsDC(dc);
  if (!d) return nullptr;
  // An empty size yields the shared 1 x 1 stock bitmap, which DeleteObject accepts and leaves in
  // place.
  if (w <= 0 || h <= 0) return static_cast<HBITMAP>(StockBitmap());
  // Only a memory DC holding a monochrome bitmap that is not a DIB section passes its single bit
  // on; other DCs give 32 bits.
  bool mono = d->Kind == DCKind::Memory && d->S.Bitmap && d->S.Bitmap->IsMono() && !d->S.Bitmap->Dib;
  return NewBitmap(w, h, mono ? 1 : 32, false, true);
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
  if (bits) *bits = nullptr;
  GdiBitmap view;
  // Passing no bits uses the view just to validate and parse the header, masks and colour table.
  if (!DibView(info, usage, nullptr, view, dc)) return nullptr;
  GdiBitmap* b = NewBitmap(view.Width, view.Height, view.Bpp, true, view.TopDown);
  if (!b) return nullptr;
  b->Compression = view.Compression;
  std::memcpy(b->Masks, view.Masks, sizeof b->Masks);
  if (b->Bpp <= 8) {
    b->Colors = view.Colors;
    // The table is extended to 2^Bpp entries, so every index a pixel can hold has a slot that
    // SetDIBColorTable can reach.
    b->Colors.resize(1u << b->Bpp);
  }
  // The pointer leads into the bitmap's own storage and is valid until the bitmap is freed.
  if (bits) *bits = b->Bits;
  return b;
}

// The size comes from header and the description of the bits from info. The result is a device
// bitmap, not a DIB section, and is monochrome only when both headers say 1 bit.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) return nullptr;
  bool mono = header->biBitCount == 1 && info && info->bmiHeader.biBitCount == 1;
  GdiBitmap* b = NewBitmap(header->biWidth, std::abs(header->biHeight), mono ? 1 : 32, false, true);
  if (!b) return nullptr;
  if ((init & CBM_INIT) && bits && info) SetDIBits(dc, b, 0, static_cast<UINT>(b->Height), bits, info, usage);
  return b;
}

// Works in three ways: a biBitCount of 0 only describes the bitmap in the header; null bits
// complete the header and colour table for the requested format; otherwise the rows are converted
// into bits as well.
int GetDIBits(HDC dc, HBITMAP h, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage) {
  auto* bm = AsObject<GdiBitmap>(h, OBJ_BITMAP);
  if (!bm || !info || info->bmiHeader.biSize < 40) return 0;
  BITMAPINFOHEADER& hd = info->bmiHeader;
  if (hd.biBitCount == 0) {
    hd.biWidth = bm->Width;
    hd.biHeight = bm->Dib && bm->TopDown ? -bm->Height : bm->Height;
    hd.biPlanes = 1;
    hd.biBitCount = static_cast<WORD>(bm->Bpp);
    hd.biCompression = bm->Dib ? bm->Compression : BI_RGB;
    hd.biSizeImage = static_cast<DWORD>(((bm->Width * bm->Bpp + 31) / 32) * 4 * bm->Height);
    if (hd.biCompression == BI_BITFIELDS) std::memcpy(info->bmiColors, bm->Masks, 12);
    return 1;
  }
  hd.biPlanes = 1;
  if (hd.biWidth <= 0) hd.biWidth = bm->Width;
  if (hd.biHeight == 0) hd.biHeight = bm->Height;
  hd.biSizeImage = static_cast<DWORD>(((hd.biWidth * hd.biBitCount + 31) / 32) * 4 * std::abs(hd.biHeight));
  if (hd.biBitCount <= 8) {
    std::vector<RGBQUAD> table = bm->Bpp == hd.biBitCount ? bm->Colors : DefaultTable(hd.biBitCount);
    // The caller's BITMAPINFO must have room for the full table, 2^biBitCount entries: 1024 bytes
    // at 8 bits. The biClrUsed of 0 set below tells DibView to read back that same number.
    table.resize(1u << hd.biBitCount);
    std::memcpy(info->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    hd.biClrUsed = 0;
  } else if (hd.biCompression == BI_BITFIELDS) {
    DWORD m[3];
    GdiBitmap probe;
    probe.Bpp = hd.biBitCount;
    EffectiveMasks(probe, m);
    auto* masks = reinterpret_cast<DWORD*>(info->bmiColors);
    // Masks that the caller already filled in choose the output format; only an all-zero set is
    // replaced by the defaults.
    if (!(masks[0] | masks[1] | masks[2])) std::memcpy(masks, m, sizeof m);
  }
  if (!bits) return static_cast<int>(std::abs(hd.biHeight));
  GdiBitmap view;
  // The colour table written above holds RGB values, so it is read back as such.
  if (!DibView(info, DIB_RGB_COLORS, bits, view, dc)) return 0;
  (void)usage;
  // Scan lines count from the bottom of the picture: line "start" is the
  // lowest one asked for.
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    const int dibRow = static_cast<int>(start + i);
    if (dibRow >= view.Height || dibRow >= bm->Height) break;
    CopyPixels(*bm, view, 1, bm->Height - 1 - dibRow, view.Height - 1 - dibRow);
    ++copied;
  }
  return copied;
}

// The reverse direction of GetDIBits: the DIB's lines, counted from the bottom, are converted into
// the bitmap's format. Returns the number of lines handled, stopping at the top of whichever
// picture is shorter.
int SetDIBits(HDC dc, HBITMAP h, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto* bm = AsObject<GdiBitmap>(h, OBJ_BITMAP);
  GdiBitmap view;
  if (!bm || !bits || !DibView(info, usage, bits, view, dc)) return 0;
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int dibRow = static_cast<int>(start + i);
    if (dibRow >= view.Height || dibRow >= bm->Height) break;
    CopyPixels(view, *bm, 1, view.Height - 1 - dibRow, bm->Height - 1 - dibRow);
    ++copied;
  }
  return copied;
}

// Works on the bitmap selected into the DC, not on a handle, and returns how many entries were
// copied; 0 means no DC, no bitmap, a depth above 8 bits or a start past the table.
UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  auto* d = AsDC(dc);
  if (!d || !d->S.Bitmap || d->S.Bitmap->Bpp > 8 || !colors) return 0;
  auto& t = d->S.Bitmap->Colors;
  UINT n = 0;
  for (; n < count && start + n < t.size(); ++n) colors[n] = t[start + n];
  return n;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  auto* d = AsDC(dc);
  // Unlike the reading call, this demands a DIB section, so the black and white table of a
  // monochrome device bitmap cannot be changed here.
  if (!d || !d->S.Bitmap || !d->S.Bitmap->Dib || d->S.Bitmap->Bpp > 8 || !colors) return 0;
  auto& t = d->S.Bitmap->Colors;
  UINT n = 0;
  for (; n < count && start + n < t.size(); ++n) t[start + n] = colors[n];
  return n;
}

int StretchDIBits(HDC dc, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto* d = AsDC(dc);
  GdiBitmap view;
  if (!d || !bits || !DibView(info, usage, bits, view, dc)) return 0;
  // A recording DC only stores the call; returning here keeps it from being drawn as well. The
  // view was built first, so a malformed DIB is never recorded.
  if (d->Rec) {
    RecordStretchDIBits(d, xd, yd, wd, hd, xs, ys, ws, hs, bits, info, usage, rop);
    return std::abs(hs);
  }
  // DIB source coordinates count from the bottom-left for bottom-up DIBs; the
  // view's Row() already maps rows, so ys here is a DIB row from the top of
  // the bottom-up picture as GDI counts for StretchDIBits (from the bottom).
  int top = view.TopDown ? ys : view.Height - ys - hs;
  if (!BlitFromBitmap(d, xd, yd, wd, hd, &view, d->S.BkColor, xs, top, ws, hs, rop, nullptr, 0, 0)) return 0;
  return std::abs(hs);
}

int SetDIBitsToDevice(HDC dc, int xd, int yd, DWORD w, DWORD h, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  (void)startScan;
  (void)lines;
  return StretchDIBits(dc, xd, yd, static_cast<int>(w), static_cast<int>(h), xs, ys, static_cast<int>(w),
                       static_cast<int>(h), bits, info, usage, SRCCOPY) ? static_cast<int>(h) : 0;
}

// --- palettes ------------------------------------------------------------------
HPALETTE CreatePalette(const LOGPALETTE* lp) {
  if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) return nullptr;
  auto* p = new GdiPalette();
  p->Entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  RegisterObject(p);
  return p;
}
// Ten static colours, 216 cube colours, 20 greys and the other ten static colours add up to 256
// entries, the most an 8-bit index can address.
HPALETTE CreateHalftonePalette(HDC) {
  // The twenty static colours, a 6 x 6 x 6 colour cube and a grey ramp.
  auto* p = new GdiPalette();
  const auto& stock = static_cast<GdiPalette*>(GetStockObject(DEFAULT_PALETTE))->Entries;
  for (size_t i = 0; i < 10 && i < stock.size(); ++i) p->Entries.push_back(stock[i]);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p->Entries.push_back(PALETTEENTRY{static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0});
  for (int i = 1; i <= 20; ++i) {
    // The ramp runs from 12 to 242, leaving out pure black and white, which the cube already
    // contains.
    const BYTE v = static_cast<BYTE>(i * 255 / 21);
    p->Entries.push_back(PALETTEENTRY{v, v, v, 0});
  }
  for (size_t i = 10; i < 20 && i < stock.size(); ++i) p->Entries.push_back(stock[i]);
  RegisterObject(p);
  return p;
}
// With a null e it returns the size of the palette; otherwise it copies up to count entries and
// returns how many there were.
UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, PALETTEENTRY* e) {
  auto* p = AsObject<GdiPalette>(h, OBJ_PAL);
  if (!p) return 0;
  if (!e) return static_cast<UINT>(p->Entries.size());
  UINT n = 0;
  for (; n < count && start + n < p->Entries.size(); ++n) e[n] = p->Entries[start + n];
  return n;
}
UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* e) {
  auto* p = AsObject<GdiPalette>(h, OBJ_PAL);
  // The default palette is shared by every DC that has none of its own, so it cannot be edited.
  if (!p || !e || p->Stock) return 0;
  UINT n = 0;
  for (; n < count && start + n < p->Entries.size(); ++n) p->Entries[start + n] = e[n];
  return n;
}
UINT GetSystemPaletteEntries(HDC, UINT, UINT, PALETTEENTRY*) { return 0; }
HPALETTE SelectPalette(HDC dc, HPALETTE h, BOOL) {
  auto* d = AsDC(dc);
  auto* p = AsObject<GdiPalette>(h, OBJ_PAL);
  if (!d || !p) return nullptr;
  // A DC without a selected palette reports the stock one, so a valid call has a handle to return.
  GdiPalette* old = d->S.Palette ? d->S.Palette : static_cast<GdiPalette*>(GetStockObject(DEFAULT_PALETTE));
  // The new palette is counted before the old one is released. When both are the same and a
  // deletion is pending, releasing first would free the palette that is about to be selected.
  RefObject(p);
  UnrefObject(d->S.Palette);
  d->S.Palette = p;
  RecordSelectObject(d, p);
  return old;
}
UINT RealizePalette(HDC dc) {
  auto* d = AsDC(dc);
  if (!d) return GDI_ERROR;
  RecordNoParameters(d, EMR_REALIZEPALETTE);
  return 0;
}
// Compares squared channel distances over the whole palette; the lowest index wins a tie, and an
// invalid handle gives CLR_INVALID.
UINT GetNearestPaletteIndex(HPALETTE h, COLORREF c) {
  auto* p = AsObject<GdiPalette>(h, OBJ_PAL);
  if (!p) return CLR_INVALID;
  UINT best = 0;
  long bestD = LONG_MAX;
  for (UINT i = 0; i < p->Entries.size(); ++i) {
    long dr = p->Entries[i].peRed - GetRValue(c), dg = p->Entries[i].peGreen - GetGValue(c),
         db = p->Entries[i].peBlue - GetBValue(c);
    long dist = dr * dr + dg * dg + db * db;
    if (dist < bestD) best = i, bestD = dist;
  }
  return best;
}

// --- generic object calls --------------------------------------------------------
BOOL DeleteObject(HGDIOBJ handle) {
  GdiObjectHeader* h = HeaderOf(handle);
  if (!h || !IsLiveObject(h)) return FALSE;
  if (h->Type == OBJ_DC) return FALSE;
  if (h->Stock) return TRUE;
  if (h->Type == OBJ_BITMAP && static_cast<GdiBitmap*>(h)->SelectedInto) return FALSE;
  if (h->Selections > 0) {
    h->PendingDelete = true;
    return TRUE;
  }
  UnregisterAndFree(h);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ handle) {
  GdiObjectHeader* h = HeaderOf(handle);
  if (!h || !IsLiveObject(h)) return 0;
  if (h->Type == OBJ_DC) {
    auto* d = static_cast<GdiDC*>(h);
    // All DCs share one stored type, so the kind of DC decides which of the three public values is
    // reported.
    return d->Kind == DCKind::Memory ? OBJ_MEMDC : d->Kind == DCKind::Metafile ? OBJ_ENHMETADC : OBJ_DC;
  }
  return h->Type;
}

DWORD GetObjectType(HDC dc) { return GetObjectType(static_cast<HGDIOBJ>(static_cast<GdiObjectHeader*>(dc))); }

// Copies the object's description into buf, cut to size bytes, and returns the number of bytes
// copied. A null buf returns the size needed instead. Dead handles and types without a description
// give 0.
int GetObjectW(HGDIOBJ handle, int size, void* buf) {
  GdiObjectHeader* h = HeaderOf(handle);
  if (!h || !IsLiveObject(h)) return 0;
  auto put = [&](const void* data, int n) -> int {
    if (!buf) return n;
    if (size <= 0) return 0;
    int m = std::min(size, n);
    std::memcpy(buf, data, static_cast<size_t>(m));
    return m;
  };
  switch (h->Type) {
    case OBJ_PEN: return put(&static_cast<GdiPen*>(h)->Log, sizeof(LOGPEN));
    case OBJ_BRUSH: return put(&static_cast<GdiBrush*>(h)->Log, sizeof(LOGBRUSH));
    case OBJ_FONT: return put(&static_cast<GdiFont*>(h)->Log, sizeof(LOGFONTW));
    case OBJ_PAL: {
      WORD n = static_cast<WORD>(static_cast<GdiPalette*>(h)->Entries.size());
      return put(&n, sizeof n);
    }
    case OBJ_BITMAP: {
      auto* b = static_cast<GdiBitmap*>(h);
      DIBSECTION ds;
      ds.dsBm.bmType = 0;
      ds.dsBm.bmWidth = b->Width;
      ds.dsBm.bmHeight = b->Height;
      ds.dsBm.bmWidthBytes = b->Dib ? b->Stride : ((b->Width * b->Bpp + 15) / 16) * 2;
      ds.dsBm.bmPlanes = 1;
      ds.dsBm.bmBitsPixel = static_cast<WORD>(b->Bpp);
      // Only DIB sections expose their pixel memory; a device bitmap reports null.
      ds.dsBm.bmBits = b->Dib ? b->Bits : nullptr;
      // A DIB section gives its full description only to a caller that asks for at least
      // sizeof(DIBSECTION); a smaller size receives the leading BITMAP part.
      if (!b->Dib || size < static_cast<int>(sizeof(DIBSECTION))) return put(&ds.dsBm, sizeof(BITMAP));
      ds.dsBmih.biSize = 40;
      ds.dsBmih.biWidth = b->Width;
      ds.dsBmih.biHeight = b->TopDown ? -b->Height : b->Height;
      ds.dsBmih.biPlanes = 1;
      ds.dsBmih.biBitCount = static_cast<WORD>(b->Bpp);
      ds.dsBmih.biCompression = b->Compression;
      ds.dsBmih.biSizeImage = static_cast<DWORD>(b->Stride * b->Height);
      ds.dsBmih.biClrUsed = b->Bpp <= 8 ? static_cast<DWORD>(b->Colors.size()) : 0;
      std::memcpy(ds.dsBitfields, b->Masks, sizeof b->Masks);
      return put(&ds, sizeof ds);
    }
    case OBJ_REGION: return 0;
    default: return 0;
  }
}

// Only fonts differ from GetObjectW, because LOGFONT is the one structure returned there that
// contains text.
int GetObjectA(HGDIOBJ handle, int size, void* buf) {
  GdiObjectHeader* h = HeaderOf(handle);
  if (h && IsLiveObject(h) && h->Type == OBJ_FONT) {
    const LOGFONTW& w = static_cast<GdiFont*>(h)->Log;
    LOGFONTA a;
    std::memcpy(static_cast<void*>(&a), &w, offsetof(LOGFONTW, lfFaceName));
    std::u16string face;
    for (int i = 0; i < LF_FACESIZE && w.lfFaceName[i]; ++i) face += w.lfFaceName[i];
    std::string s = WideToAnsi(face);
    // At most LF_FACESIZE - 1 bytes are taken, since a name can grow when converted to a multibyte
    // code page.
    std::memcpy(a.lfFaceName, s.data(), std::min<size_t>(s.size(), LF_FACESIZE - 1));
    if (!buf) return sizeof a;
    int m = std::min<int>(size, sizeof a);
    if (m <= 0) return 0;
    std::memcpy(buf, &a, static_cast<size_t>(m));
    return m;
  }
  return GetObjectW(handle, size, buf);
}

BOOL UnrealizeObject(HGDIOBJ h) { return h && IsLiveObject(HeaderOf(h)) ? TRUE : FALSE; }
BOOL GdiFlush() { return TRUE; }

// --- system colour brushes -----------------------------------------------------------
namespace {
GdiBrush* gSysBrushes[31] = {};
}  // namespace

// Each brush is made when first asked for, in the system colour of that moment, and then kept. It
// is marked as stock so that DeleteObject by one caller does not take it from the others.
HBRUSH GetSysColorBrush(int i) {
  if (i < 0 || i >= 31) return nullptr;
  if (!gSysBrushes[i]) {
    gSysBrushes[i] = MakeBrush(BS_SOLID, GetSysColor(i));
    gSysBrushes[i]->Stock = true;
    gSysBrushes[i]->SysColor = i;
  }
  return gSysBrushes[i];
}

// --- PNG snapshots ------------------------------------------------------------------------
bool SaveBitmapAsPng(HBITMAP h, const std::string& file) {
  auto* b = AsObject<GdiBitmap>(h, OBJ_BITMAP);
  if (!b || !b->Bits) {
    // The handle may also be that of a DC, in which case the bitmap selected into it is saved.
    if (auto* d = AsObject<GdiDC>(h, OBJ_DC)) b = d->S.Bitmap;
    if (!b || !b->Bits) return false;
  }
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, b->Width, b->Height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return false;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < b->Height; ++y)
    for (int x = 0; x < b->Width; ++x) {
      COLORREF c = b->RawToColor(b->GetRaw(x, y));
      // COLORREF has red in the low byte, while cairo's RGB24 wants a native 32-bit value with
      // blue there, so the channels are reordered. Cairo ignores the top byte in this format.
      std::uint32_t v = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      std::memcpy(data + static_cast<std::ptrdiff_t>(y) * stride + 4 * x, &v, 4);
    }
  // The pixels were written behind cairo's back, so it has to be told before it reads the surface
  // again.
  cairo_surface_mark_dirty(s);
  bool ok = cairo_surface_write_to_png(s, file.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}
