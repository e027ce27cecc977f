// Windows metafiles to enhanced metafiles: the records of a Windows metafile
// are played as drawing calls onto an enhanced-metafile DC, which records
// them. Every record's size is checked against the data and every count and
// offset against the record; a record that does not fit is skipped, and the
// walk ends at the end record or at the end of the data.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/WmfRecords.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"

namespace {

// A record: its parameters (16-bit words after the size and function).
struct WRec {
  const BYTE* P;    // the record
  // Includes the three words of size and function, so it must be at least 3 or Params() wraps
  // round; SetWinMetaFileBits ends its walk at anything smaller.
  DWORD Words;      // its size in words
  WORD Function;
  DWORD Params() const { return Words - 3; }
  // Words is the whole size, so a record of 8 words has 5 parameters and Has(5) is the largest
  // test that succeeds.
  bool Has(DWORD words) const { return Params() >= words; }
  // Parameter i starts at byte 6 + 2 * i, low byte first, and is put together from bytes so that
  // the data needs no alignment. The readers do not check i themselves; the caller asks Has first.
  // The bytes FF FE give W = 0xFEFF (65279) and S = -257.
  WORD W(DWORD i) const { return static_cast<WORD>(P[6 + 2 * i] | P[7 + 2 * i] << 8); }
  std::int16_t S(DWORD i) const { return static_cast<std::int16_t>(W(i)); }
  DWORD D(DWORD i) const { return W(i) | static_cast<DWORD>(W(i + 1)) << 16; }
  const BYTE* Bytes(DWORD i) const { return P + 6 + 2 * i; }
  // Bytes from parameter i to the record's end, or 0 when i lies past it, so that the subtraction
  // cannot wrap. With 12 parameters ByteCount(10) is 4.
  std::uint64_t ByteCount(DWORD i) const { return i <= Params() ? 2ull * (Params() - i) : 0; }
};

// Plays records onto one DC and keeps the picture's object table. Create records put handles into
// objects_, later records name them by slot number, and the bitmaps drawn through Dib and Bitmap16
// share one pixel budget. The player owns the handles but not the DC.
class WmfPlayer {
 public:
  WmfPlayer(HDC dc, bool fitting) : dc_(dc), fitting_(fitting) {}
  // Deletes what the picture created and did not delete itself. The DC must hold other objects by
  // then, which is why SetWinMetaFileBits selects stock ones before the player goes out of scope.
  ~WmfPlayer() {
    for (auto& o : objects_)
      if (o) DeleteObject(o);
  }
  void Play(const WRec& r);

 private:
  // A new object takes the lowest free slot.
  void Add(HGDIOBJ o) {
    // A slot emptied by META_DELETEOBJECT holds nullptr and is reused before the table grows: with
    // slots 0 and 2 in use, the next object goes into 1. Later records name objects by these
    // numbers, so the choice of slot must not change.
    auto it = std::find(objects_.begin(), objects_.end(), nullptr);
    if (it != objects_.end()) {
      *it = o;
      return;
    }
    // Slot numbers are 16-bit words, so the table stops at 65535 entries; the handle is deleted
    // here because nothing would own it.
    if (objects_.size() >= 65535) {
      if (o) DeleteObject(o);
      return;
    }
    objects_.push_back(o);
  }
  // A slot past the table's end and an emptied slot both give nullptr, so callers need one test.
  HGDIOBJ Object(WORD i) const { return i < objects_.size() ? objects_[i] : nullptr; }
  void SelectRegion(HRGN rgn);
  // at is the parameter where the DIB begins. dibCoordinates tells whether ys counts as
  // StretchDIBits counts it or from the top row, as a blit does.
  void Dib(const WRec& r, DWORD at, int x, int y, int w, int h, int xs, int ys, int ws, int hs, DWORD rop, UINT usage,
           bool dibCoordinates);
  void Bitmap16(const WRec& r, DWORD at, int x, int y, int w, int h, int xs, int ys, int ws, int hs, DWORD rop);
  // Blits a DIB's pixels (source from its top-left) with a raster operation.
  void BlitDib(const BITMAPINFO* Info, const void* Bits, UINT Usage, int x, int y, int w, int h, int xs, int ys, int ws,
               int hs, DWORD Rop);

  HDC dc_;
  // Set when the picture is stretched to its frame: the mapping mode is then held to the two
  // stretchable ones and viewport records are skipped.
  bool fitting_;
  std::vector<HGDIOBJ> objects_;
  std::uint64_t budget_ = kMetafilePixelBudget;
};

// Reads count x, y pairs from parameter at. If they do not all fit, the result is empty rather
// than shortened, and the callers take that as a record to skip. The end is worked out in 64 bits,
// as a large count would wrap in 32.
std::vector<POINT> Points(const WRec& r, DWORD at, DWORD count) {
  std::vector<POINT> pts;
  if (static_cast<std::uint64_t>(at) + 2ull * count > r.Params()) return pts;
  pts.reserve(count);
  for (DWORD i = 0; i < count; ++i) pts.push_back(POINT{r.S(at + 2 * i), r.S(at + 2 * i + 1)});
  return pts;
}

// A region object's rectangles (scans of left-right pairs).
HRGN ReadRegion(const WRec& r) {
  // nextInChain, objectType, objectCount (2), regionSize, scanCount, maxScan, bounding box (4)
  if (!r.Has(11)) return nullptr;
  const WORD scans = r.W(6);
  std::vector<RECT> rects;
  DWORD at = 11;
  for (WORD s = 0; s < scans; ++s) {
    // A scan is a count, top, bottom, then count x values and the count again; the three leading
    // words must be there before they are read.
    if (!r.Has(at + 3)) return nullptr;
    const WORD count = r.W(at);
    const std::int16_t top = r.S(at + 1), bottom = r.S(at + 2);
    // The x values come in pairs, so an odd count is refused, and so is a scan whose values and
    // closing word run past the record. The region is then given up as a whole.
    if (count % 2 || !r.Has(at + 3 + count + 1)) return nullptr;
    for (WORD k = 0; k + 1 < count; k += 2) {
      const std::int16_t l = r.S(at + 3 + k), rt = r.S(at + 4 + k);
      // A span without width or height covers nothing and adds no rectangle.
      if (l < rt && top < bottom) rects.push_back(RECT{l, top, rt, bottom});
    }
    // With a count of 4 the next scan starts 8 words on: three leading words, four values and the
    // closing count.
    at += 3 + count + 1;
  }
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (auto* g = AsObject<GdiRegion>(rgn, OBJ_REGION)) g->Rects = RegionCombine(rects, {}, RGN_OR);
  return rgn;
}

}  // namespace

// Serves both META_SELECTCLIPREGION and META_SELECTOBJECT of a region. The rectangles go through
// the DC's mapping of this moment, so a later change of window or viewport does not move the clip.
void WmfPlayer::SelectRegion(HRGN rgn) {
  // Region coordinates are logical: the clip region is their device image.
  auto* g = AsObject<GdiRegion>(rgn, OBJ_REGION);
  GdiDC* d = AsDC(dc_);
  if (!g || !d) return;
  std::vector<RECT> dev;
  for (const RECT& x : g->Rects) dev.push_back(d->DevRect(x));
  HRGN devRgn = CreateRectRgn(0, 0, 0, 0);
  if (auto* dg = AsObject<GdiRegion>(devRgn, OBJ_REGION)) dg->Rects = RegionCombine(dev, {}, RGN_OR);
  // SelectClipRgn takes a copy, so the temporary region can be deleted at once; the one in the
  // object table stays as it was.
  SelectClipRgn(dc_, devRgn);
  DeleteObject(devRgn);
}

// A DIB packed at word At: header, colour table, bits.
void WmfPlayer::Dib(const WRec& r, DWORD at, int x, int y, int w, int h, int xs, int ys, int ws, int hs, DWORD rop,
                    UINT usage, bool dibCoordinates) {
  const std::uint64_t avail = r.ByteCount(at);
  std::uint64_t infoSize = 0, bitsSize = 0, pixels = 0;
  if (!DibLayout(r.Bytes(at), avail, usage, budget_, &infoSize, &bitsSize, &pixels)) return;
  // Writers that cut the last row's padding: take what there is when only that is missing.
  if (infoSize + bitsSize > avail + 4 || !SpendPixels(budget_, pixels)) return;
  // The header with its colour table and the pixels go into buffers of their own, since the record
  // may stand at an odd address and may stop short of the last row's end.
  std::vector<BYTE> info(r.Bytes(at), r.Bytes(at) + infoSize);
  // Sized for the full picture and zeroed: if the record has 2 bytes fewer than bitsSize, the copy
  // stops there and the last 2 bytes stay 0.
  std::vector<BYTE> bits(static_cast<size_t>(bitsSize), 0);
  std::memcpy(bits.data(), r.Bytes(at) + infoSize, static_cast<size_t>(std::min<std::uint64_t>(bitsSize, avail - infoSize)));
  const auto* bi = reinterpret_cast<const BITMAPINFO*>(info.data());
  if (dibCoordinates) {
    StretchDIBits(dc_, x, y, w, h, xs, ys, ws, hs, bits.data(), bi, usage, rop);
    return;
  }
  // A blit: the source from the top-left of the bitmap.
  BlitDib(bi, bits.data(), usage, x, y, w, h, xs, ys, ws, hs, rop);
}

void WmfPlayer::BlitDib(const BITMAPINFO* info, const void* bits, UINT usage, int x, int y, int w, int h, int xs,
                        int ys, int ws, int hs, DWORD rop) {
  // StretchBlt needs a DC as its source, so the pixels become a bitmap selected into a memory DC.
  // The old bitmap is selected back before the clean-up, because a bitmap still selected into a DC
  // cannot be deleted.
  HBITMAP bm = DibSectionOf(info, bits, usage, dc_);
  if (!bm) return;
  HDC src = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(src, bm);
  StretchBlt(dc_, x, y, w, h, src, xs, ys, ws, hs, rop);
  SelectObject(src, old);
  DeleteDC(src);
  DeleteObject(bm);
}

// An old device-dependent bitmap (BITMAP16) at word At.
void WmfPlayer::Bitmap16(const WRec& r, DWORD at, int x, int y, int w, int h, int xs, int ys, int ws, int hs,
                         DWORD rop) {
  // Five words come before the pixels: a type, the width, the height, the bytes per row, and one
  // word holding planes and bits per pixel.
  if (!r.Has(at + 5)) return;
  const std::int16_t bw = r.S(at + 1), bh = r.S(at + 2), widthBytes = r.S(at + 3);
  const BYTE planes = r.Bytes(at + 4)[0], bpp = r.Bytes(at + 4)[1];
  // Rows may be longer than their pixels need but not shorter: 10 pixels at 1 bit need (10 + 7) /
  // 8 = 2 bytes. Sizes of zero or less are refused before they enter unsigned arithmetic.
  if (bw <= 0 || bh <= 0 || planes != 1 || (bpp != 1 && bpp != 8 && bpp != 24 && bpp != 32) || widthBytes <= 0 ||
      widthBytes < (bw * bpp + 7) / 8)
    return;
  const std::uint64_t need = static_cast<std::uint64_t>(widthBytes) * bh;
  if (need > r.ByteCount(at + 5) || !SpendPixels(budget_, static_cast<std::uint64_t>(bw) * bh)) return;
  // Room for the header and 256 colours, the largest table filled in here.
  std::vector<BYTE> buf(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* bi = reinterpret_cast<BITMAPINFO*>(buf.data());
  // The height is negative because the rows run from the top down; a positive one would turn the
  // picture upside down.
  bi->bmiHeader.biSize = 40, bi->bmiHeader.biWidth = bw, bi->bmiHeader.biHeight = -bh, bi->bmiHeader.biPlanes = 1;
  bi->bmiHeader.biBitCount = bpp;
  if (bpp == 1) {
    bi->bmiHeader.biClrUsed = 2;
    bi->bmiColors[0] = RGBQUAD{0, 0, 0, 0};
    reinterpret_cast<RGBQUAD*>(bi->bmiColors)[1] = RGBQUAD{255, 255, 255, 0};
  }
  // DIB rows end on a 4-byte boundary and BITMAP16 rows may end sooner, so rows are copied one at
  // a time. For 10 pixels at 1 bit the stride is (10 + 31) / 32 * 4 = 4 while widthBytes may be 2:
  // two bytes are copied and two stay 0.
  const int stride = ((bw * bpp + 31) / 32) * 4;
  std::vector<BYTE> bits(static_cast<size_t>(stride) * bh, 0);
  for (int row = 0; row < bh; ++row)
    std::memcpy(bits.data() + static_cast<size_t>(row) * stride, r.Bytes(at + 5) + static_cast<size_t>(row) * widthBytes,
                static_cast<size_t>(std::min<int>(stride, widthBytes)));
  if (bpp == 8) {
    // The device's colours are not known: a grey ramp stands in.
    auto* table = reinterpret_cast<RGBQUAD*>(bi->bmiColors);
    for (int i = 0; i < 256; ++i) table[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
  }
  BlitDib(bi, bits.data(), DIB_RGB_COLORS, x, y, w, h, xs, ys, ws, hs, rop);
}

// Carries out one record. Many records store their parameters in the reverse of the drawing call's
// order, hence S(1), S(0) for x, y. The cases ask Has for the words they read and draw nothing
// when these are missing; unknown functions are passed over.
void WmfPlayer::Play(const WRec& r) {
  HDC dc = dc_;
  switch (r.Function) {
    // --- state
    case META_SETBKMODE:
      if (r.Has(1)) SetBkMode(dc, r.W(0));
      return;
    case META_SETMAPMODE:
      if (r.Has(1)) {
        const int m = r.W(0);
        // A picture stretched to its frame keeps a stretchable mode.
        if (!fitting_ || m == MM_ANISOTROPIC || m == MM_ISOTROPIC) SetMapMode(dc, m);
      }
      return;
    case META_SETROP2:
      if (r.Has(1)) SetROP2(dc, r.W(0));
      return;
    case META_SETPOLYFILLMODE:
      if (r.Has(1)) SetPolyFillMode(dc, r.W(0));
      return;
    case META_SETSTRETCHBLTMODE:
      if (r.Has(1)) SetStretchBltMode(dc, r.W(0));
      return;
    case META_SETTEXTCHAREXTRA:
      if (r.Has(1)) SetTextCharacterExtra(dc, r.S(0));
      return;
    case META_SETTEXTALIGN:
      if (r.Has(1)) SetTextAlign(dc, r.W(0));
      return;
    case META_SETBKCOLOR:
      if (r.Has(2)) SetBkColor(dc, r.D(0));
      return;
    case META_SETTEXTCOLOR:
      if (r.Has(2)) SetTextColor(dc, r.D(0));
      return;
    case META_SETWINDOWORG:
      if (r.Has(2)) SetWindowOrgEx(dc, r.S(1), r.S(0), nullptr);
      return;
    case META_SETWINDOWEXT:
      // A zero extent would leave the mapping dividing by zero, so such a record is skipped and
      // the extent before it stays.
      if (r.Has(2) && r.S(0) != 0 && r.S(1) != 0) SetWindowExtEx(dc, r.S(1), r.S(0), nullptr);
      return;
    case META_OFFSETWINDOWORG:
      if (r.Has(2)) OffsetWindowOrgEx(dc, r.S(1), r.S(0), nullptr);
      return;
    case META_SCALEWINDOWEXT:
      if (r.Has(4)) ScaleWindowExtEx(dc, r.S(3), r.S(2), r.S(1), r.S(0), nullptr);
      return;
    case META_SETVIEWPORTORG:
      // When fitting, SetWinMetaFileBits has set the viewport to the frame's size, and letting the
      // picture change it would undo the fit. The four viewport records therefore count only in
      // the fixed mapping modes.
      if (!fitting_ && r.Has(2)) SetViewportOrgEx(dc, r.S(1), r.S(0), nullptr);
      return;
    case META_SETVIEWPORTEXT:
      if (!fitting_ && r.Has(2) && r.S(0) != 0 && r.S(1) != 0) SetViewportExtEx(dc, r.S(1), r.S(0), nullptr);
      return;
    case META_OFFSETVIEWPORTORG:
      if (!fitting_ && r.Has(2)) OffsetViewportOrgEx(dc, r.S(1), r.S(0), nullptr);
      return;
    case META_SCALEVIEWPORTEXT:
      if (!fitting_ && r.Has(4)) ScaleViewportExtEx(dc, r.S(3), r.S(2), r.S(1), r.S(0), nullptr);
      return;
    case META_SAVEDC: SaveDC(dc); return;
    case META_RESTOREDC:
      // Signed: -1 is the state saved last, and a positive number counts from the first one saved.
      if (r.Has(1)) RestoreDC(dc, r.S(0));
      return;
    case META_MOVETO:
      if (r.Has(2)) MoveToEx(dc, r.S(1), r.S(0), nullptr);
      return;
    // --- clipping
    case META_INTERSECTCLIPRECT:
      if (r.Has(4)) IntersectClipRect(dc, r.S(3), r.S(2), r.S(1), r.S(0));
      return;
    case META_EXCLUDECLIPRECT:
      if (r.Has(4)) ExcludeClipRect(dc, r.S(3), r.S(2), r.S(1), r.S(0));
      return;
    case META_OFFSETCLIPRGN:
      if (r.Has(2)) OffsetClipRgn(dc, r.S(1), r.S(0));
      return;
    case META_SELECTCLIPREGION:
      if (r.Has(1)) {
        // An empty slot, or an object that is no region, removes the clip. The converter in
        // WinMetafileWrite.cpp uses this when it names slot 0 to clear clipping.
        HGDIOBJ o = Object(r.W(0));
        if (o && GetObjectType(o) == OBJ_REGION) SelectRegion(static_cast<HRGN>(o));
        else SelectClipRgn(dc, nullptr);
      }
      return;
    // --- objects
    case META_CREATEPENINDIRECT:
      if (r.Has(5)) {
        // The parameters are the style, the width as a point whose y (parameter 2) is not used,
        // and the colour.
        const WORD style = r.W(0);
        const int width = r.S(1);
        const COLORREF c = r.D(3);
        HPEN p;
        // CreatePen takes no end caps or joins, so a style with those bits goes to ExtCreatePen,
        // where the width is raised to at least 1. If that fails, a plain pen with the bare line
        // style is made.
        if (style & (PS_ENDCAP_MASK | PS_JOIN_MASK)) {
          LOGBRUSH lb;
          lb.lbStyle = BS_SOLID, lb.lbColor = c;
          p = ExtCreatePen(PS_GEOMETRIC | style, static_cast<DWORD>(std::max(1, width)), &lb, 0, nullptr);
          if (!p) p = CreatePen(style & PS_STYLE_MASK, width, c);
        } else {
          p = CreatePen(style & PS_STYLE_MASK, width, c);
        }
        Add(p);
      } else {
        Add(nullptr);  // the slot is taken even by a record that cannot be read
      }
      return;
    case META_CREATEBRUSHINDIRECT:
      if (r.Has(4)) {
        LOGBRUSH lb;
        lb.lbStyle = r.W(0);
        lb.lbColor = r.D(1);
        lb.lbHatch = r.W(3);
        // This record carries no pattern data, so a style other than null or hatched becomes
        // solid.
        if (lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) lb.lbStyle = BS_SOLID;
        Add(CreateBrushIndirect(&lb));
      } else {
        Add(nullptr);
      }
      return;
    case META_CREATEFONTINDIRECT:
      if (r.Has(9)) {
        LOGFONTW lf;
        lf.lfHeight = r.S(0), lf.lfWidth = r.S(1), lf.lfEscapement = r.S(2), lf.lfOrientation = r.S(3);
        lf.lfWeight = r.S(4);
        const BYTE* b = r.Bytes(5);
        // The eight one-byte fields fill parameters 5 to 8, which is why the face name starts at
        // parameter 9.
        lf.lfItalic = b[0], lf.lfUnderline = b[1], lf.lfStrikeOut = b[2], lf.lfCharSet = b[3];
        lf.lfOutPrecision = b[4], lf.lfClipPrecision = b[5], lf.lfQuality = b[6], lf.lfPitchAndFamily = b[7];
        // The face name: bytes up to a zero, at most 32, in the font's code page.
        const std::uint64_t room = std::min<std::uint64_t>(r.ByteCount(9), LF_FACESIZE);
        std::string face;
        for (std::uint64_t i = 0; i < room && r.Bytes(9)[i]; ++i) face.push_back(static_cast<char>(r.Bytes(9)[i]));
        UINT cp = 1252;
        // A character set without a usable code page is read as 1252.
        if (!CharsetToCodePageInfo(lf.lfCharSet, cp) || !IsValidCodePage(cp)) cp = 1252;
        WCHAR wide[LF_FACESIZE] = {};
        const int n = MultiByteToWideChar(cp, 0, face.data(), static_cast<int>(face.size()), wide, LF_FACESIZE - 1);
        for (int i = 0; i < n && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = wide[i];
        Add(CreateFontIndirectW(&lf));
      } else {
        Add(nullptr);
      }
      return;
    case META_CREATEPALETTE:
      if (r.Has(2)) {
        const WORD n = r.W(1);
        // An entry is 4 bytes, so 16 entries need 64 bytes from parameter 2 on. The test comes
        // before the copy, which would otherwise read past the record.
        if (n == 0 || static_cast<std::uint64_t>(n) * 4 > r.ByteCount(2)) {
          Add(nullptr);
          return;
        }
        std::vector<BYTE> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300, lp->palNumEntries = n;
        const BYTE* e = r.Bytes(2);
        for (WORD i = 0; i < n; ++i) lp->palPalEntry[i] = PALETTEENTRY{e[4 * i], e[4 * i + 1], e[4 * i + 2], e[4 * i + 3]};
        Add(CreatePalette(lp));
      } else {
        Add(nullptr);
      }
      return;
    case META_CREATEREGION: Add(ReadRegion(r)); return;
    case META_DIBCREATEPATTERNBRUSH:
      if (r.Has(2)) {
        const WORD style = r.W(0);
        HBRUSH b = nullptr;
        if (style == BS_PATTERN) {
          // A BITMAP16 pattern.
          if (r.Has(7)) {
            // The BITMAP16 begins at parameter 2, so width, height and row bytes are parameters 3
            // to 5 and the pixels start at 7. One bit per pixel is the one depth taken.
            const std::int16_t bw = r.S(3), bh = r.S(4), wb = r.S(5);
            const BYTE bpp = r.Bytes(6)[1];
            if (bw > 0 && bh > 0 && bpp == 1 && wb > 0 && static_cast<std::uint64_t>(wb) * bh <= r.ByteCount(7) &&
                wb >= (bw + 7) / 8) {
              // CreateBitmap wants rows padded to 16 bits: 20 pixels give (20 + 15) / 16 * 2 = 4
              // bytes, while a row in the record needs at least 3.
              std::vector<BYTE> bits(static_cast<size_t>((bw + 15) / 16 * 2) * bh, 0);
              for (int y = 0; y < bh; ++y)
                std::memcpy(bits.data() + static_cast<size_t>(y) * ((bw + 15) / 16 * 2), r.Bytes(7) + static_cast<size_t>(y) * wb,
                            static_cast<size_t>(std::min<int>((bw + 15) / 16 * 2, wb)));
              HBITMAP mono = CreateBitmap(bw, bh, 1, 1, bits.data());
              b = CreatePatternBrush(mono);
              DeleteObject(mono);
            }
          }
        } else {
          const UINT usage = r.W(1);
          std::uint64_t infoSize = 0, bitsSize = 0;
          // A pattern must fit whole, without the 4 bytes Dib lets a record fall short, and
          // DibLayout gets a fixed limit here in place of the shared budget.
          if (DibLayout(r.Bytes(2), r.ByteCount(2), usage, 1024 * 1024, &infoSize, &bitsSize) &&
              infoSize + bitsSize <= r.ByteCount(2)) {
            std::vector<BYTE> info(r.Bytes(2), r.Bytes(2) + infoSize), bits(r.Bytes(2) + infoSize, r.Bytes(2) + infoSize + bitsSize);
            HBITMAP bm = DibSectionOf(reinterpret_cast<const BITMAPINFO*>(info.data()), bits.data(), usage, dc);
            if (bm) {
              // The brush keeps its own copy of the pattern, so the bitmap can go at once.
              b = CreatePatternBrush(bm);
              DeleteObject(bm);
            }
          }
        }
        // A pattern that could not be read gives a black brush, so that the slot is filled and
        // later objects keep their numbers.
        Add(b ? static_cast<HGDIOBJ>(b) : CreateSolidBrush(0));
      } else {
        Add(nullptr);
      }
      return;
    case META_CREATEPATTERNBRUSH:
      Add(CreateSolidBrush(0));
      return;
    case META_SELECTOBJECT:
      if (r.Has(1)) {
        HGDIOBJ o = Object(r.W(0));
        if (!o) return;
        const DWORD type = GetObjectType(o);
        // A region selected this way becomes the clip, in logical units; palettes need
        // SelectPalette, as SelectObject does not take them.
        if (type == OBJ_REGION) SelectRegion(static_cast<HRGN>(o));
        else if (type == OBJ_PAL) SelectPalette(dc, static_cast<HPALETTE>(o), TRUE);
        else SelectObject(dc, o);
      }
      return;
    case META_SELECTPALETTE:
      if (r.Has(1)) {
        HGDIOBJ o = Object(r.W(0));
        if (o && GetObjectType(o) == OBJ_PAL) SelectPalette(dc, static_cast<HPALETTE>(o), TRUE);
      }
      return;
    case META_REALIZEPALETTE: RealizePalette(dc); return;
    case META_DELETEOBJECT:
      if (r.Has(1)) {
        const WORD i = r.W(0);
        if (i < objects_.size() && objects_[i]) {
          // An object selected into the DC goes when it is replaced.
          DeleteObject(objects_[i]);
          // Clearing the entry frees the slot for Add and keeps the destructor from deleting the
          // handle a second time.
          objects_[i] = nullptr;
        }
      }
      return;
    // --- drawing
    case META_LINETO:
      if (r.Has(2)) LineTo(dc, r.S(1), r.S(0));
      return;
    case META_POLYLINE:
    case META_POLYGON:
      if (r.Has(1)) {
        const auto pts = Points(r, 1, r.W(0));
        if (pts.size() < 2) return;
        if (r.Function == META_POLYLINE) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
        else Polygon(dc, pts.data(), static_cast<int>(pts.size()));
      }
      return;
    case META_POLYPOLYGON:
      if (r.Has(1)) {
        const WORD polys = r.W(0);
        // The counts stand together before the points, one word for each polygon, so the points
        // start at parameter 1 + polys.
        if (polys == 0 || !r.Has(1u + polys)) return;
        std::vector<INT> counts;
        DWORD total = 0;
        for (WORD i = 0; i < polys; ++i) {
          counts.push_back(r.W(1 + i));
          // 65535 counts of 65535 add up to 4294836225, which still fits in 32 bits, so total
          // cannot wrap.
          total += r.W(1 + i);
          if (r.W(1 + i) < 2) return;
        }
        const auto pts = Points(r, 1u + polys, total);
        // Points gives nothing when the record is too short; PolyPolygon would then read as many
        // points as the counts say from an empty list.
        if (pts.size() != total) return;
        PolyPolygon(dc, pts.data(), counts.data(), polys);
      }
      return;
    case META_RECTANGLE:
    case META_ELLIPSE:
      if (r.Has(4)) {
        if (r.Function == META_RECTANGLE) Rectangle(dc, r.S(3), r.S(2), r.S(1), r.S(0));
        else Ellipse(dc, r.S(3), r.S(2), r.S(1), r.S(0));
      }
      return;
    case META_ROUNDRECT:
      if (r.Has(6)) RoundRect(dc, r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
      return;
    case META_ARC:
    case META_PIE:
    case META_CHORD:
      if (r.Has(8)) {
        // Stored with the end point first, then the start point, then the box.
        const int l = r.S(7), t = r.S(6), rt = r.S(5), b = r.S(4), xs = r.S(3), ys = r.S(2), xe = r.S(1), ye = r.S(0);
        if (r.Function == META_ARC) Arc(dc, l, t, rt, b, xs, ys, xe, ye);
        else if (r.Function == META_PIE) Pie(dc, l, t, rt, b, xs, ys, xe, ye);
        else Chord(dc, l, t, rt, b, xs, ys, xe, ye);
      }
      return;
    case META_SETPIXEL:
      if (r.Has(4)) SetPixelV(dc, r.S(3), r.S(2), r.D(0));
      return;
    case META_PATBLT:
      if (r.Has(6)) PatBlt(dc, r.S(5), r.S(4), r.S(3), r.S(2), r.D(0));
      return;
    case META_FILLREGION:
      if (r.Has(2)) {
        HGDIOBJ rgn = Object(r.W(0)), brush = Object(r.W(1));
        // A slot may hold another kind of object than the record means, so both types are checked
        // before the casts.
        if (rgn && brush && GetObjectType(rgn) == OBJ_REGION && GetObjectType(brush) == OBJ_BRUSH)
          FillRgn(dc, static_cast<HRGN>(rgn), static_cast<HBRUSH>(brush));
      }
      return;
    case META_PAINTREGION:
    case META_INVERTREGION:
      if (r.Has(1)) {
        HGDIOBJ rgn = Object(r.W(0));
        if (!rgn || GetObjectType(rgn) != OBJ_REGION) return;
        if (r.Function == META_INVERTREGION) InvertRgn(dc, static_cast<HRGN>(rgn));
        else FillRgn(dc, static_cast<HRGN>(rgn), static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
      }
      return;
    case META_FRAMEREGION:
      return;
    // --- text
    case META_TEXTOUT:
      if (r.Has(1)) {
        const WORD n = r.W(0);
        // The string is padded to whole words, and y and x follow it. Five bytes take (5 + 1) / 2
        // = 3 words, so y is parameter 4, x is parameter 5 and the record needs 6.
        const DWORD strWords = (n + 1u) / 2;
        if (!r.Has(1 + strWords + 2)) return;
        TextOutA(dc, r.S(1 + strWords + 1), r.S(1 + strWords), reinterpret_cast<const char*>(r.Bytes(1)), n);
      }
      return;
    case META_EXTTEXTOUT:
      if (r.Has(4)) {
        const int y = r.S(0), x = r.S(1);
        const WORD n = r.W(2), opts = r.W(3);
        DWORD at = 4;
        RECT rc{};
        // The rectangle is in the record when one of these two options is set, which moves the
        // string from parameter 4 to 8.
        const bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
          if (!r.Has(8)) return;
          rc = RECT{r.S(4), r.S(5), r.S(6), r.S(7)};
          at = 8;
        }
        const DWORD strWords = (n + 1u) / 2;
        if (!r.Has(at + strWords)) return;
        const char* text = reinterpret_cast<const char*>(r.Bytes(at));
        std::vector<int> dx;
        // The advances are optional, one for each byte of the string. When the record has no full
        // set, the text is drawn with the font's own widths.
        if (r.Has(at + strWords + n)) {
          for (WORD i = 0; i < n; ++i) dx.push_back(r.S(at + strWords + i));
        }
        ExtTextOutA(dc, x, y, opts & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rc : nullptr, text, n,
                    dx.empty() ? nullptr : dx.data());
      }
      return;
    // --- bitmaps
    case META_STRETCHDIB:
      if (r.Has(11))
        Dib(r, 11, r.S(10), r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.D(0), r.W(2), true);
      return;
    case META_SETDIBTODEV:
      if (r.Has(9)) {
        // colour use, scans, first scan, y and x in the DIB, height, width, destination y and x.
        const int h = r.S(5), w = r.S(6);
        Dib(r, 9, r.S(8), r.S(7), w, h, r.S(4), r.S(3), w, h, SRCCOPY, r.W(0), true);
      }
      return;
    case META_DIBBITBLT:
      // A record without a bitmap is known by its size: 0x0940 >> 8 is 9, and 9 + 3 = 12 words
      // means that no DIB follows. That form has a spare word at parameter 4, which moves the
      // height and what follows it on by one, and PatBlt draws it.
      if (r.Words == (META_DIBBITBLT >> 8) + 3u) {
        if (r.Has(9)) PatBlt(dc, r.S(8), r.S(7), r.S(6), r.S(5), r.D(0));
      } else if (r.Has(8)) {
        const int h = r.S(4), w = r.S(5);
        Dib(r, 8, r.S(7), r.S(6), w, h, r.S(3), r.S(2), w, h, r.D(0), DIB_RGB_COLORS, false);
      }
      return;
    case META_DIBSTRETCHBLT:
      // The same test, here 11 + 3 = 14 words; the spare word is parameter 6.
      if (r.Words == (META_DIBSTRETCHBLT >> 8) + 3u) {
        if (r.Has(11)) PatBlt(dc, r.S(10), r.S(9), r.S(8), r.S(7), r.D(0));
      } else if (r.Has(10)) {
        Dib(r, 10, r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.D(0), DIB_RGB_COLORS, false);
      }
      return;
    case META_BITBLT:
      if (r.Has(8)) {
        const int h = r.S(4), w = r.S(5);
        Bitmap16(r, 8, r.S(7), r.S(6), w, h, r.S(3), r.S(2), w, h, r.D(0));
      }
      return;
    case META_STRETCHBLT:
      if (r.Has(10)) Bitmap16(r, 10, r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.D(0));
      return;
    default:
      return;
  }
}

HENHMETAFILE SetWinMetaFileBits(UINT size, const BYTE* data, HDC ref, const METAFILEPICT* pict) {
  if (!data || size < 18) return nullptr;
  auto w16 = [&](size_t at) { return static_cast<WORD>(data[at] | data[at + 1] << 8); };
  const WORD type = w16(0), headerWords = w16(2), version = w16(4);
  // The header is 9 words, or 18 bytes, and the walk below starts right after it. A wrong header
  // is refused before a DC is made.
  if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x100 && version != 0x300)) return nullptr;
  (void)ref;
  // The frame: the picture's size, or (fixed mapping modes) what is drawn.
  const int mm = pict ? pict->mm : MM_ANISOTROPIC;
  const bool fitting = mm == MM_ANISOTROPIC || mm == MM_ISOTROPIC;
  // The sign of an extent is dropped. A missing size matters only in the fitting modes, as the
  // extents are not used in the others.
  LONG xExt = pict ? std::abs(pict->xExt) : 0, yExt = pict ? std::abs(pict->yExt) : 0;
  if (fitting && (xExt == 0 || yExt == 0)) xExt = yExt = 2646;  // 100 pixels at 96 per inch
  const RECT frame{0, 0, xExt, yExt};
  HDC dc = CreateEnhMetaFileW(nullptr, nullptr, fitting ? &frame : nullptr, nullptr);
  if (!dc) return nullptr;
  if (fitting) {
    SetMapMode(dc, MM_ANISOTROPIC);
    // Extents are in hundredths of a millimetre: 2646 on a device of 1920 pixels over 508 mm is
    // 2646 * 1920 / 50800, about 100 pixels. The lower limit of 1 keeps the extents set below from
    // being zero.
    const int vx = std::max(1, GdiMulDiv(xExt, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, HORZSIZE) * 100));
    const int vy = std::max(1, GdiMulDiv(yExt, GetDeviceCaps(dc, VERTRES), GetDeviceCaps(dc, VERTSIZE) * 100));
    SetViewportExtEx(dc, vx, vy, nullptr);
    // Until the picture names its window, its units are the device's.
    SetWindowExtEx(dc, vx, vy, nullptr);
  } else {
    SetMapMode(dc, mm);
  }
  {
    WmfPlayer player(dc, fitting);
    for (size_t pos = 18; pos + 6 <= size;) {
      const DWORD words = w16(pos) | static_cast<DWORD>(w16(pos + 2)) << 16;
      const WORD fn = w16(pos + 4);
      // Fewer than 3 words would make Params() wrap, and 0 would stop the walk from moving on. The
      // upper limit halves the bytes left, since doubling words could overflow in 32 bits. What
      // was played up to here is kept.
      if (words < 3 || words > (size - pos) / 2) break;
      if (fn == META_EOF) break;
      player.Play(WRec{data + pos, words, fn});
      pos += 2ull * words;
    }
    // Objects the picture made go before the recording ends.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(WHITE_BRUSH));
    SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
  }
  return CloseEnhMetaFile(dc);
}
