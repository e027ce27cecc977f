// Playing enhanced metafiles onto any DC.
//
// The records draw through the target's own drawing calls. The metafile's
// page transform (its mapping mode, window and viewport) and world transform
// are kept here and folded, with the mapping of the picture's frame onto the
// target rectangle, into the target's world transform; the target's page
// transform is left as it is. Every record is checked against its size
// before a field is read; a record too short for its fields, an object index
// outside the handle table or a bitmap whose sizes do not fit its record is
// skipped.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileState.h"

namespace {

using Rec = EmfRecordView;

// The state of one walk. It lives on the stack of EnumEnhMetaFile and is found again from the
// callback through its handle table, so it must not outlive that call.
struct Playback {
  HDC Dc = nullptr;
  GdiDC* D = nullptr;
  HANDLETABLE* Table = nullptr;
  // The number of slots in the table, slot 0 included; valid indices for created objects run from
  // 1 to Handles - 1.
  UINT Handles = 0;
  XFORM Base;  // reference-device pixels to the target's world space
  MetafilePageState S;
  // Grows and shrinks together with the SaveDC levels the records make, so its size is the
  // metafile's own save depth, without the save made by BeginPlayback.
  std::vector<MetafilePageState> Saved;
  // Without a value there is no limit. An EMR_SETMETARGN record replaces it with the clip of that
  // moment.
  std::optional<std::vector<RECT>> MetaClip;  // the target's clip at the start (device units)
  SIZEL Device{}, Millimeters{};
  int StartLevel = 0;
  // Handed by reference to every bitmap check, so all bitmaps of one playback share a single
  // allowance.
  std::uint64_t PixelBudget = kMetafilePixelBudget;
};

// The walks running on this thread, innermost last. A callback may start another playback, so one
// pointer would not be enough. The entries point at stack objects and must be popped before those
// go away.
thread_local std::vector<Playback*> tPlaybacks;

// Identifies a walk by the address of its table, newest first. Gives null for a table that belongs
// to no walk running on this thread.
Playback* PlaybackOf(HANDLETABLE* table) {
  for (auto it = tPlaybacks.rbegin(); it != tPlaybacks.rend(); ++it)
    if ((*it)->Table == table) return *it;
  return nullptr;
}

XFORM PageTransform(const Playback& pb) { return MetafilePageTransform(pb.S, pb.Device, pb.Millimeters); }

// Must run after every change of the page state, or later records draw with the old mapping. The
// order matters: the metafile's world transform comes first, then its page transform to
// reference-device pixels, then Base to the target.
void ApplyTransform(Playback& pb) {
  const XFORM full = Multiply(Multiply(pb.S.World, PageTransform(pb)), pb.Base);
  SetWorldTransform(pb.Dc, &full);
}

// A reference-device point in the target's device units.
DPoint BaseToDevice(const Playback& pb, double x, double y) {
  const XFORM& b = pb.Base;
  // The target's page transform is applied by hand below, because clip regions are kept in device
  // units. With wx = 30, a window origin of 10, a scale of 2, a viewport origin of 5 and no device
  // origin, x becomes (30 - 10) * 2 + 5 = 45.
  const double wx = x * b.eM11 + y * b.eM21 + b.eDx, wy = x * b.eM12 + y * b.eM22 + b.eDy;
  const GdiDC* d = pb.D;
  return DPoint{(wx - d->S.WindowOrg.x) * d->PageScaleX() + d->S.ViewportOrg.x + d->DevOrg.x,
                (wy - d->S.WindowOrg.y) * d->PageScaleY() + d->S.ViewportOrg.y + d->DevOrg.y};
}

// The clip region kept inside the region the target had at the start.
void LimitToMetaClip(Playback& pb) {
  if (!pb.MetaClip) return;
  GdiDC* d = pb.D;
  // A DC without a clip region is unlimited, so its intersection with the limit is the limit
  // itself.
  d->S.Clip = d->S.Clip ? RegionCombine(*d->S.Clip, *pb.MetaClip, RGN_AND) : *pb.MetaClip;
}

// --- bitmaps in records --------------------------------------------------------------

// Checks a DIB's header, colour table and bits against the record; returns
// the BITMAPINFO and bits when they fit.
bool RecordDib(const Rec& r, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits, UINT usage,
               const BITMAPINFO** info, const BYTE** bits, std::uint64_t& budget) {
  // 40 bytes is a plain BITMAPINFOHEADER, the smallest header accepted. Both blocks must lie
  // inside the record before the header is interpreted.
  if (cbBmi < 40 || !r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1)) return false;
  std::uint64_t infoSize = 0, bitsSize = 0, pixels = 0;
  // The size worked out from the header must fit the bytes the record really has. The pixels are
  // charged last, so a bitmap that fails the size test costs nothing, and the outputs are written
  // only on success.
  if (!DibLayout(r.P + offBmi, cbBmi, usage, budget, &infoSize, &bitsSize, &pixels) || bitsSize > cbBits ||
      !SpendPixels(budget, pixels))
    return false;
  *info = reinterpret_cast<const BITMAPINFO*>(r.P + offBmi);
  *bits = r.P + offBits;
  return true;
}

// A memory DC over a top-down DIB section holding the record's bitmap: 1, 4
// or 8 bits with its colour table, 32 bits (alpha kept) otherwise.
struct SourceDC {
  HDC Dc = nullptr;
  HBITMAP Bitmap = nullptr;
  HGDIOBJ Old = nullptr;
  ~SourceDC() {
    if (Dc) {
      // GDI does not delete a bitmap that is selected into a DC, so the old one goes back first,
      // then the DC goes, then the bitmap.
      SelectObject(Dc, Old);
      DeleteDC(Dc);
    }
    if (Bitmap) DeleteObject(Bitmap);
  }
};

// Fills the SourceDC step by step. On failure its members stay null or hold what was made so far,
// and its destructor deals with either.
bool MakeSource(SourceDC& s, const Rec& r, DWORD usage, DWORD offBmi, DWORD cbBmi, DWORD offBits, DWORD cbBits,
                HDC ref, std::uint64_t& budget) {
  const BITMAPINFO* info = nullptr;
  const BYTE* bits = nullptr;
  if (!RecordDib(r, offBmi, cbBmi, offBits, cbBits, usage, &info, &bits, budget)) return false;
  // Copies out of the record, where the header may sit unaligned.
  const std::vector<BYTE> bmi(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + cbBmi);
  const std::vector<BYTE> data(bits, bits + cbBits);
  s.Bitmap = DibSectionOf(reinterpret_cast<const BITMAPINFO*>(bmi.data()), data.data(), usage, ref);
  if (!s.Bitmap) return false;
  s.Dc = CreateCompatibleDC(nullptr);
  s.Old = SelectObject(s.Dc, s.Bitmap);
  return true;
}

// --- objects ---------------------------------------------------------------------------

void Store(Playback& pb, DWORD index, HGDIOBJ object) {
  // Takes ownership of the object in every case. Slot 0 belongs to the metafile itself, so an
  // object for it or for an index past the table is deleted here instead of leaking.
  if (index == 0 || index >= pb.Handles) {
    if (object) DeleteObject(object);
    return;
  }
  HGDIOBJ& slot = pb.Table->objectHandle[index];
  // A record may reuse an index without deleting it first; the earlier object would otherwise be
  // lost.
  if (slot) DeleteObject(slot);
  slot = object;
}

HGDIOBJ Lookup(Playback& pb, DWORD index) {
  // The high bit marks a stock object and the rest is its number: 0x80000007 asks for
  // GetStockObject(7), the black pen. Such an index never touches the table.
  if (index & ENHMETA_STOCK_OBJECT) return GetStockObject(static_cast<int>(index & 0x7FFFFFFF));
  if (index == 0 || index >= pb.Handles) return nullptr;
  return pb.Table->objectHandle[index];
}

// --- text ---------------------------------------------------------------------------------

// One EMRTEXT at At (inside a record whose offsets count from Base).
void PlayText(Playback& pb, const Rec& r, size_t at, bool wide) {
  // The fixed part of an EMRTEXT is 40 bytes. The string and spacing offsets in it count from the
  // start of the record, not from this structure, which matters for the later entries of a
  // poly-text record.
  if (!r.Has(at + 40)) return;
  const LONG x = r.I32(at), y = r.I32(at + 4);
  const DWORD n = r.U32(at + 8), offString = r.U32(at + 12), opts = r.U32(at + 16);
  const RECT rc = r.Rect(at + 20);
  const DWORD offDx = r.U32(at + 36);
  // The count is capped and checked against the record before a buffer is sized by it; a string
  // that does not fit drops the whole text.
  if (n > 0x100000 || !r.Fits(offString, n, wide ? 2 : 1)) return;
  // With ETO_PDY each character has a horizontal and a vertical advance, so 3 characters need 6
  // values.
  const bool pairs = opts & ETO_PDY;
  std::vector<int> dx;
  // Spacing that is absent or does not fit is not fatal: the array stays empty and the text is
  // drawn with the font's own advances.
  if (offDx && r.Fits(offDx, static_cast<std::uint64_t>(n) * (pairs ? 2 : 1), 4)) {
    dx.resize(static_cast<size_t>(n) * (pairs ? 2 : 1));
    for (size_t i = 0; i < dx.size(); ++i) dx[i] = r.I32(offDx + 4 * i);
  }
  // The record has room for a rectangle whether or not it is used, so it is passed on only when an
  // option asks for it.
  const RECT* prc = (opts & (ETO_OPAQUE | ETO_CLIPPED)) ? &rc : nullptr;
  // ETO_PDY describes the layout of the spacing array and has no meaning without one.
  const UINT o = dx.empty() ? (opts & ~ETO_PDY) : opts;
  if (wide) {
    std::u16string s(n, u'\0');
    // Read unit by unit, since the string may start at an odd address in the record.
    for (DWORD i = 0; i < n; ++i) s[i] = static_cast<char16_t>(r.U16(offString + 2 * i));
    ExtTextOutW(pb.Dc, x, y, o, prc, s.data(), n, dx.empty() ? nullptr : dx.data());
  } else {
    std::string s(reinterpret_cast<const char*>(r.P + offString), n);
    ExtTextOutA(pb.Dc, x, y, o, prc, s.data(), n, dx.empty() ? nullptr : dx.data());
  }
}

// --- points -------------------------------------------------------------------------------

// Count points at At: 16-bit (POINTS) or 32-bit (POINTL).
bool ReadPoints(const Rec& r, size_t at, DWORD count, bool small, std::vector<POINT>& out) {
  // The bounds test comes before the resize, so a count cannot ask for more memory than the
  // record's own size justifies. Five points need 20 bytes in the small form and 40 in the large
  // one.
  if (count > 0x1000000 || !r.Fits(at, count, small ? 4 : 8)) return false;
  out.resize(count);
  for (DWORD i = 0; i < count; ++i) {
    if (small) out[i] = POINT{r.I16(at + 4 * i), r.I16(at + 4 * i + 2)};
    else out[i] = POINT{r.I32(at + 8 * i), r.I32(at + 8 * i + 4)};
  }
  return true;
}

// Relies on the 16-bit record types being numbered without a gap from EMR_POLYBEZIER16 to
// EMR_POLYDRAW16.
bool IsSmall(DWORD type) { return type >= EMR_POLYBEZIER16 && type <= EMR_POLYDRAW16; }

// --- the records --------------------------------------------------------------------------

void PlayRecord(Playback& pb, const Rec& r) {
  HDC dc = pb.Dc;
  GdiDC* d = pb.D;
  // Records that change the mapping mode, window, viewport or world transform end here: they alter
  // only the state kept in the playback, and the target sees the folded result.
  if (ApplyPageRecord(r, pb.S)) return ApplyTransform(pb);
  switch (r.Type) {
    case EMR_HEADER:
    case EMR_EOF:
    case EMR_GDICOMMENT:
    case EMR_SETMAPPERFLAGS:
    case EMR_SETCOLORADJUSTMENT:
    case EMR_SETICMMODE:
    case EMR_SETLAYOUT:
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
    case EMR_EXTFLOODFILL:
      return;
    // --- state
    case EMR_SAVEDC:
      SaveDC(dc);
      // Saved in step with the DC; EMR_RESTOREDC relies on both stacks having the same depth.
      pb.Saved.push_back(pb.S);
      return;
    case EMR_RESTOREDC:
      if (r.Has(12)) {
        LONG rel = r.I32(8);
        const LONG depth = static_cast<LONG>(pb.Saved.size());
        // An absolute level counts the metafile's own saves.
        if (rel > 0) rel = rel - depth - 1;
        // Keeps the records from restoring past their own saves, which would undo the level
        // BeginPlayback saved for the caller.
        if (rel >= 0 || -rel > depth) return;
        RestoreDC(dc, rel);
        // The entry at depth + rel was pushed by the oldest save being undone. With depth 3 and
        // rel -2 that is entry 1, and one entry remains.
        pb.S = pb.Saved[static_cast<size_t>(depth + rel)];
        pb.Saved.resize(static_cast<size_t>(depth + rel));
        ApplyTransform(pb);
      }
      return;
    case EMR_SETBKMODE:
      if (r.Has(12)) SetBkMode(dc, r.I32(8));
      return;
    case EMR_SETPOLYFILLMODE:
      if (r.Has(12)) SetPolyFillMode(dc, r.I32(8));
      return;
    case EMR_SETROP2:
      if (r.Has(12)) SetROP2(dc, r.I32(8));
      return;
    case EMR_SETSTRETCHBLTMODE:
      if (r.Has(12)) SetStretchBltMode(dc, r.I32(8));
      return;
    case EMR_SETTEXTALIGN:
      if (r.Has(12)) SetTextAlign(dc, r.U32(8));
      return;
    case EMR_SETTEXTCOLOR:
      if (r.Has(12)) SetTextColor(dc, r.U32(8));
      return;
    case EMR_SETBKCOLOR:
      if (r.Has(12)) SetBkColor(dc, r.U32(8));
      return;
    case EMR_SETARCDIRECTION:
      if (r.Has(12)) SetArcDirection(dc, r.I32(8));
      return;
    case EMR_SETMITERLIMIT:
      // The record holds a whole number. It is held between 1 and 1000, so a 0 becomes 1, the
      // lowest limit GDI accepts.
      if (r.Has(12)) SetMiterLimit(dc, static_cast<float>(std::max<DWORD>(1, std::min<DWORD>(r.U32(8), 1000))), nullptr);
      return;
    case EMR_SETBRUSHORGEX:
      if (r.Has(16)) SetBrushOrgEx(dc, r.I32(8), r.I32(12), nullptr);
      return;
    case EMR_MOVETOEX:
      if (r.Has(16)) MoveToEx(dc, r.I32(8), r.I32(12), nullptr);
      return;
    // --- clipping
    case EMR_INTERSECTCLIPRECT:
      if (r.Has(24)) {
        const RECT c = r.Rect(8);
        // Intersecting can only shrink the region, so the start clip needs no second look here.
        IntersectClipRect(dc, c.left, c.top, c.right, c.bottom);
      }
      return;
    case EMR_EXCLUDECLIPRECT:
      if (r.Has(24)) {
        const RECT c = r.Rect(8);
        ExcludeClipRect(dc, c.left, c.top, c.right, c.bottom);
        LimitToMetaClip(pb);
      }
      return;
    case EMR_OFFSETCLIPRGN:
      if (r.Has(16)) {
        OffsetClipRgn(dc, r.I32(8), r.I32(12));
        // Moving the region can carry it out of the area the caller allowed, so it is cut back.
        LimitToMetaClip(pb);
      }
      return;
    case EMR_EXTSELECTCLIPRGN: {
      if (!r.Has(16)) return;
      const DWORD bytes = r.U32(8);
      const int mode = r.I32(12);
      // The combine modes run from RGN_AND to RGN_COPY; a record with another value is skipped
      // before its region is read.
      if (mode < RGN_AND || mode > RGN_COPY) return;
      if (bytes == 0) {
        // A record without region data means "no clip", which makes sense only as a copy. It goes
        // back to the limit and not to an open clip, so the picture cannot draw outside the
        // caller's region.
        if (mode != RGN_COPY) return;
        d->S.Clip = pb.MetaClip;
        // The clip was written straight into the DC's state and not through a drawing call, so a
        // target that is itself recording has to be told.
        if (d->Rec) RecordClipRegion(d, pb.MetaClip ? &*pb.MetaClip : nullptr, RGN_COPY);
        return;
      }
      auto rects = RecordRegionRects(r, 16, bytes);
      if (!rects) return;
      // Reference-device rectangles to the target's device units.
      std::vector<RECT> dev;
      for (const RECT& x : *rects) {
        // Dropped here because the minimum and maximum below would turn an inverted rectangle into
        // a real area.
        if (x.right <= x.left || x.bottom <= x.top) continue;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const LONG cx[2] = {x.left, x.right}, cy[2] = {x.top, x.bottom};
        // Visits the four corners: bit 0 of i picks left or right, bit 1 picks top or bottom. The
        // first corner seeds the bounds and the others widen them. Under a rotation the result is
        // the box around the turned rectangle, so it is larger than the rectangle itself.
        for (int i = 0; i < 4; ++i) {
          const DPoint p = BaseToDevice(pb, cx[i & 1], cy[i >> 1]);
          x0 = i ? std::min(x0, p.x) : p.x, x1 = i ? std::max(x1, p.x) : p.x;
          y0 = i ? std::min(y0, p.y) : p.y, y1 = i ? std::max(y1, p.y) : p.y;
        }
        auto clampL = [](double v) {
          // Clamped before rounding so the result fits a 32-bit LONG even when the transform
          // scales far up.
          return static_cast<LONG>(std::lround(std::clamp(v, -1e9, 1e9)));
        };
        dev.push_back(RECT{clampL(x0), clampL(y0), clampL(x1), clampL(y1)});
      }
      SetDeviceClip(d, dev, mode);
      LimitToMetaClip(pb);
      // Records the finished region as a copy instead of repeating the mode, because the limit has
      // already been applied to it.
      if (d->Rec) RecordClipRegion(d, &*d->S.Clip, RGN_COPY);
      return;
    }
    case EMR_SELECTCLIPPATH:
      if (r.Has(12)) {
        SelectClipPath(dc, r.I32(8));
        // The path may lie partly outside the allowed area, and some modes widen the clip.
        LimitToMetaClip(pb);
      }
      return;
    case EMR_SETMETARGN:
      // From here on the current clip is what later clip records are held to, and what a clip
      // record without data goes back to.
      pb.MetaClip = d->S.Clip;
      return;
    // --- objects
    case EMR_CREATEPEN:
      if (r.Has(28)) {
        LOGPEN lp;
        lp.lopnStyle = r.U32(12);
        // The record stores the width as a point; only its x is used.
        lp.lopnWidth = POINT{r.I32(16), 0};
        lp.lopnColor = r.U32(24);
        Store(pb, r.U32(8), CreatePenIndirect(&lp));
      }
      return;
    case EMR_EXTCREATEPEN:
      if (r.Has(8 + sizeof(EmrExtPenFixed))) {
        const DWORD style = r.U32(28), width = r.U32(32), brushStyle = r.U32(36), count = r.U32(48);
        LOGBRUSH lb;
        // Pens with a hatched or patterned brush are drawn in the plain colour of the record.
        lb.lbStyle = brushStyle == BS_NULL ? BS_NULL : BS_SOLID;
        lb.lbColor = r.U32(40);
        std::vector<DWORD> dashes;
        // The dash list counts only for user styles, with at most 16 entries that lie inside the
        // record; otherwise it stays empty.
        if ((style & PS_STYLE_MASK) == PS_USERSTYLE && count <= 16 && r.Fits(52, count, 4))
          for (DWORD i = 0; i < count; ++i) dashes.push_back(r.U32(52 + 4 * i));
        HPEN p = ExtCreatePen(style, width, &lb, static_cast<DWORD>(dashes.size()), dashes.empty() ? nullptr : dashes.data());
        // A style that ExtCreatePen refuses still gets a pen, so later records that select this
        // index find one. The width is capped at 32767, so 70000 becomes 32767.
        if (!p) p = CreatePen(PS_SOLID, static_cast<int>(std::min<DWORD>(width, 0x7FFF)), lb.lbColor);
        Store(pb, r.U32(8), p);
      }
      return;
    case EMR_CREATEBRUSHINDIRECT:
      if (r.Has(24)) {
        LOGBRUSH lb;
        lb.lbStyle = r.U32(12);
        lb.lbColor = r.U32(16);
        lb.lbHatch = r.U32(20);
        // Pattern styles need a bitmap that this record does not carry, so every style but solid,
        // null and hatched becomes solid in the record's colour.
        if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) lb.lbStyle = BS_SOLID;
        Store(pb, r.U32(8), CreateBrushIndirect(&lb));
      }
      return;
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
      if (r.Has(32)) {
        SourceDC src;
        HBRUSH b = nullptr;
        if (MakeSource(src, r, r.U32(12), r.U32(16), r.U32(20), r.U32(24), r.U32(28), dc, pb.PixelBudget)) {
          auto* bm = AsObject<GdiBitmap>(src.Bitmap, OBJ_BITMAP);
          if (r.Type == EMR_CREATEMONOBRUSH && bm) {
            // A monochrome pattern draws in the text and background colours.
            std::vector<BYTE> bits(static_cast<size_t>((bm->Width + 15) / 16 * 2) * bm->Height, 0);
            // Packs the pattern one bit per pixel with rows padded to 16 bits, as CreateBitmap
            // expects. A width of 10 gives 2 bytes a row, and pixel 9 is bit 0x40 of the second
            // byte.
            for (int y = 0; y < bm->Height; ++y)
              for (int x = 0; x < bm->Width; ++x)
                if (bm->GetRaw(x, y) & 1) bits[static_cast<size_t>(y) * ((bm->Width + 15) / 16 * 2) + x / 8] |= 0x80 >> (x % 8);
            HBITMAP mono = CreateBitmap(bm->Width, bm->Height, 1, 1, bits.data());
            b = CreatePatternBrush(mono);
            DeleteObject(mono);
          } else {
            // The bitmap leaves its DC while the brush is made from it and is selected again
            // afterwards, which is the state the destructor of SourceDC undoes.
            SelectObject(src.Dc, src.Old);
            b = CreatePatternBrush(src.Bitmap);
            src.Old = SelectObject(src.Dc, src.Bitmap);
          }
        }
        // A bitmap that cannot be used leaves a black brush, so the slot is filled and the record
        // that selects it still has an effect.
        if (!b) b = CreateSolidBrush(0);
        Store(pb, r.U32(8), b);
      }
      return;
    case EMR_EXTCREATEFONTINDIRECTW: {
      LOGFONTW lf;
      // A font record that cannot be read leaves the slot as it was.
      if (ReadRecordFont(r, lf)) Store(pb, r.U32(8), CreateFontIndirectW(&lf));
      return;
    }
    case EMR_CREATEPALETTE:
      if (r.Has(16)) {
        const WORD n = r.U16(14);
        if (n == 0 || !r.Fits(16, n, 4)) return;
        // LOGPALETTE already contains one entry, so the buffer has room for one more than needed.
        std::vector<BYTE> buf(sizeof(LOGPALETTE) + n * sizeof(PALETTEENTRY));
        auto* lp = reinterpret_cast<LOGPALETTE*>(buf.data());
        lp->palVersion = 0x300;
        lp->palNumEntries = n;
        for (WORD i = 0; i < n; ++i)
          lp->palPalEntry[i] = PALETTEENTRY{r.P[16 + 4 * i], r.P[17 + 4 * i], r.P[18 + 4 * i], r.P[19 + 4 * i]};
        Store(pb, r.U32(8), CreatePalette(lp));
      }
      return;
    case EMR_SETPALETTEENTRIES:
      if (r.Has(20)) {
        auto* pal = AsObject<GdiPalette>(Lookup(pb, r.U32(8)), OBJ_PAL);
        const DWORD start = r.U32(12), n = r.U32(16);
        // A slot that is empty or holds another kind of object is passed over. The count is
        // checked before the vector is sized by it.
        if (!pal || !r.Fits(20, n, 4)) return;
        std::vector<PALETTEENTRY> e(n);
        for (DWORD i = 0; i < n; ++i) e[i] = PALETTEENTRY{r.P[20 + 4 * i], r.P[21 + 4 * i], r.P[22 + 4 * i], r.P[23 + 4 * i]};
        SetPaletteEntries(pal, start, n, e.data());
      }
      return;
    case EMR_RESIZEPALETTE:
      return;
    case EMR_SELECTOBJECT:
      if (r.Has(12)) {
        HGDIOBJ o = Lookup(pb, r.U32(8));
        // Palettes are not selected with SelectObject; they have their own record and call below.
        if (o && GetObjectType(o) != OBJ_PAL) SelectObject(dc, o);
      }
      return;
    case EMR_SELECTPALETTE:
      if (r.Has(12)) {
        HGDIOBJ o = Lookup(pb, r.U32(8));
        // TRUE selects it as a background palette, so playing a picture does not claim the system
        // palette for itself.
        if (o && GetObjectType(o) == OBJ_PAL) SelectPalette(dc, static_cast<HPALETTE>(o), TRUE);
      }
      return;
    case EMR_REALIZEPALETTE:
      RealizePalette(dc);
      return;
    case EMR_DELETEOBJECT:
      if (r.Has(12)) {
        const DWORD i = r.U32(8);
        // Slot 0 is the metafile being played and stock objects are shared, so neither may be
        // deleted by a record.
        if (i == 0 || i >= pb.Handles || (i & ENHMETA_STOCK_OBJECT)) return;
        HGDIOBJ& slot = pb.Table->objectHandle[i];
        if (slot) DeleteObject(slot);
        // Cleared so that neither EndPlayback nor a later record for this index deletes the object
        // a second time.
        slot = nullptr;
      }
      return;
    // --- lines and shapes
    case EMR_LINETO:
      if (r.Has(16)) LineTo(dc, r.I32(8), r.I32(12));
      return;
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
      std::vector<POINT> pts;
      // The bounds at offset 8 are not needed for drawing; the count is at 24 and the points start
      // at 28.
      if (!r.Has(28) || !ReadPoints(r, 28, r.U32(24), IsSmall(r.Type), pts) || pts.empty()) return;
      const DWORD n = static_cast<DWORD>(pts.size());
      // ReadPoints has already widened 16-bit points, so each small type can share the call of its
      // 32-bit twin.
      switch (IsSmall(r.Type) ? Emr32BitTwin(r.Type) : r.Type) {
        case EMR_POLYBEZIER: PolyBezier(dc, pts.data(), n); break;
        case EMR_POLYGON: Polygon(dc, pts.data(), static_cast<int>(n)); break;
        case EMR_POLYLINE: Polyline(dc, pts.data(), static_cast<int>(n)); break;
        case EMR_POLYBEZIERTO: PolyBezierTo(dc, pts.data(), n); break;
        case EMR_POLYLINETO: PolylineTo(dc, pts.data(), n); break;
        default: break;
      }
      return;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      if (!r.Has(32)) return;
      const DWORD polys = r.U32(24), total = r.U32(28);
      // Checked before the vector of counts is allocated from it.
      if (polys == 0 || !r.Fits(32, polys, 4)) return;
      std::vector<INT> counts(polys);
      std::uint64_t sum = 0;
      for (DWORD i = 0; i < polys; ++i) {
        counts[i] = static_cast<INT>(r.U32(32 + 4 * i));
        // Each figure needs at least two points, and the upper limit keeps the count positive as
        // an INT.
        if (r.U32(32 + 4 * i) < 2 || r.U32(32 + 4 * i) > 0x1000000) return;
        sum += r.U32(32 + 4 * i);
      }
      // The drawing calls trust the counts and read that many points, so they must add up to what
      // is loaded: counts of 3 and 4 need a total of 7.
      if (sum != total) return;
      std::vector<POINT> pts;
      // The points follow the counts, so with two figures they start at 32 + 8 = 40.
      if (!ReadPoints(r, 32 + 4ull * polys, total, IsSmall(r.Type), pts)) return;
      if (r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16) {
        PolyPolygon(dc, pts.data(), counts.data(), static_cast<int>(polys));
      } else {
        std::vector<DWORD> c(counts.begin(), counts.end());
        PolyPolyline(dc, pts.data(), c.data(), polys);
      }
      return;
    }
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16: {
      std::vector<POINT> pts;
      const bool small = r.Type == EMR_POLYDRAW16;
      if (!r.Has(28) || !ReadPoints(r, 28, r.U32(24), small, pts) || pts.empty()) return;
      // One type byte for each point follows the coordinates: with five small points the types
      // start at 28 + 20 = 48.
      const size_t kindsAt = 28 + pts.size() * (small ? 4 : 8);
      if (!r.Fits(kindsAt, pts.size(), 1)) return;
      PolyDraw(dc, pts.data(), r.P + kindsAt, static_cast<int>(pts.size()));
      return;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
      if (r.Has(24)) {
        const RECT b = r.Rect(8);
        if (r.Type == EMR_RECTANGLE) Rectangle(dc, b.left, b.top, b.right, b.bottom);
        else Ellipse(dc, b.left, b.top, b.right, b.bottom);
      }
      return;
    case EMR_ROUNDRECT:
      if (r.Has(32)) {
        const RECT b = r.Rect(8);
        RoundRect(dc, b.left, b.top, b.right, b.bottom, r.I32(24), r.I32(28));
      }
      return;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
      if (r.Has(40)) {
        const RECT b = r.Rect(8);
        const LONG xs = r.I32(24), ys = r.I32(28), xe = r.I32(32), ye = r.I32(36);
        switch (r.Type) {
          case EMR_ARC: Arc(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye); break;
          case EMR_ARCTO: ArcTo(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye); break;
          case EMR_CHORD: Chord(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye); break;
          default: Pie(dc, b.left, b.top, b.right, b.bottom, xs, ys, xe, ye); break;
        }
      }
      return;
    case EMR_ANGLEARC:
      if (r.Has(28)) {
        const double cx = r.I32(8), cy = r.I32(12), rad = r.U32(16);
        const double a0 = r.F32(20), sweep = r.F32(24);
        // An infinite or undefined angle, or a huge radius, would give coordinates that cannot be
        // rounded to a LONG.
        if (!std::isfinite(a0) || !std::isfinite(sweep) || rad > 1e8) return;
        // About one segment for every 5 degrees: a sweep of 90 gives 18, a sweep of 3 is raised to
        // 2, and many full turns stop at 720.
        const int n = static_cast<int>(std::clamp(std::abs(sweep) / 5.0, 2.0, 720.0));
        std::vector<POINT> pts;
        for (int i = 0; i <= n; ++i) {
          // Angles are in degrees and run counterclockwise for a positive sweep; the sine is
          // subtracted below because y grows downwards.
          const double a = (a0 + sweep * i / n) * 3.14159265358979323846 / 180;
          pts.push_back(POINT{static_cast<LONG>(std::lround(cx + rad * std::cos(a))),
                              static_cast<LONG>(std::lround(cy - rad * std::sin(a)))});
        }
        // Starts at the current position, so a line joins it to the beginning of the arc, and
        // leaves the position at the arc's end.
        PolylineTo(dc, pts.data(), static_cast<DWORD>(pts.size()));
      }
      return;
    case EMR_SETPIXELV:
      if (r.Has(20)) SetPixelV(dc, r.I32(8), r.I32(12), r.U32(16));
      return;
    // --- paths
    case EMR_BEGINPATH: BeginPath(dc); return;
    case EMR_ENDPATH: EndPath(dc); return;
    case EMR_CLOSEFIGURE: CloseFigure(dc); return;
    case EMR_ABORTPATH: AbortPath(dc); return;
    case EMR_FILLPATH: FillPath(dc); return;
    case EMR_STROKEPATH: StrokePath(dc); return;
    case EMR_STROKEANDFILLPATH: StrokeAndFillPath(dc); return;
    // --- regions
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN: {
      const bool fill = r.Type == EMR_FILLRGN;
      // A fill record has a brush index at offset 28, which pushes its region data from 28 to 32.
      if (!r.Has(fill ? 32 : 28)) return;
      auto rects = RecordRegionRects(r, fill ? 32 : 28, r.U32(24));
      if (!rects) return;
      HRGN rgn = CreateRectRgn(0, 0, 0, 0);
      auto* g = AsObject<GdiRegion>(rgn, OBJ_REGION);
      // The rectangles are put straight into a region object that starts empty; it lives only
      // until the end of this case.
      g->Rects = RegionCombine(*rects, {}, RGN_OR);
      if (r.Type == EMR_INVERTRGN) {
        InvertRgn(dc, rgn);
      } else {
        // A paint record names no brush and uses the one selected in the DC. The type is tested
        // below, before the cast to a brush.
        HGDIOBJ brush = fill ? Lookup(pb, r.U32(28)) : GetCurrentObject(dc, OBJ_BRUSH);
        if (brush && GetObjectType(brush) == OBJ_BRUSH) FillRgn(dc, rgn, static_cast<HBRUSH>(brush));
      }
      DeleteObject(rgn);
      return;
    }
    case EMR_FRAMERGN:
      return;
    // --- text
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
      // The text structure starts at 36, after the bounds, the graphics mode and two scale factors
      // that are not read.
      if (r.Has(8 + sizeof(EmrTextFixed))) PlayText(pb, r, 36, r.Type == EMR_EXTTEXTOUTW);
      return;
    case EMR_POLYTEXTOUTW:
    case EMR_POLYTEXTOUTA:
      if (r.Has(40)) {
        const DWORD n = r.U32(36);
        // The entries are 40 bytes each, so the second one starts at 80. All of them must fit
        // before the first is drawn.
        if (!r.Fits(40, n, 40)) return;
        for (DWORD i = 0; i < n; ++i) PlayText(pb, r, 40 + 40 * i, r.Type == EMR_POLYTEXTOUTW);
      }
      return;
    case EMR_SMALLTEXTOUT:
      if (r.Has(36)) {
        const LONG x = r.I32(8), y = r.I32(12);
        const DWORD n = r.U32(16), opts = r.U32(20);
        // Flags of this record alone. Without kNoRect a rectangle sits at 36 and the characters
        // move to 52; with kSmallChars each character is one byte.
        constexpr DWORD kNoRect = 0x100, kSmallChars = 0x200;
        size_t at = 36;
        RECT rc{};
        if (!(opts & kNoRect)) {
          if (!r.Has(52)) return;
          rc = r.Rect(36);
          at = 52;
        }
        const bool small = opts & kSmallChars;
        if (n > 0x100000 || !r.Fits(at, n, small ? 1 : 2)) return;
        std::u16string s(n, u'\0');
        // A small character is the low byte of its UTF-16 unit, so it is widened without a code
        // page.
        for (DWORD i = 0; i < n; ++i) s[i] = small ? static_cast<char16_t>(r.P[at + i]) : static_cast<char16_t>(r.U16(at + 2 * i));
        // Only options that ExtTextOutW knows are passed on; the record's own layout flags are
        // removed.
        const UINT o = opts & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX);
        ExtTextOutW(dc, x, y, o, (opts & kNoRect) ? nullptr : &rc, s.data(), n, nullptr);
      }
      return;
    // --- bitmaps
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_TRANSPARENTBLT:
    case EMR_ALPHABLEND: {
      // The stretching records end with a source width and height at 100 and 104. A plain blit has
      // neither and uses the size of its destination.
      const bool sized = r.Type != EMR_BITBLT;
      if (!r.Has(8 + sizeof(EmrBitBltFixed) + (sized ? 8 : 0))) return;
      const LONG x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      // The meaning of this field depends on the record: a raster operation, a packed blend
      // function or the transparent colour.
      const DWORD rop = r.U32(40);
      const LONG xs = r.I32(44), ys = r.I32(48);
      const COLORREF bk = r.U32(76);
      const DWORD usage = r.U32(80), offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
      const LONG ws = sized ? r.I32(100) : w, hs = sized ? r.I32(104) : h;
      if (!SaneBlitBox(x, y, w, h) || !SaneBlitBox(xs, ys, ws, hs)) return;
      // A blit without a bitmap is a pattern operation, such as a fill with the current brush. The
      // blend and transparent kinds have nothing to draw without a source.
      if (cbBmi == 0) {
        if (r.Type == EMR_BITBLT || r.Type == EMR_STRETCHBLT) PatBlt(dc, x, y, w, h, rop);
        return;
      }
      SourceDC src;
      if (!MakeSource(src, r, usage, offBmi, cbBmi, offBits, cbBits, dc, pb.PixelBudget)) return;
      // GDI uses the source's background colour to decide which pixels become white when a colour
      // bitmap is copied to a monochrome one.
      SetBkColor(src.Dc, bk);
      if (r.Type == EMR_ALPHABLEND) {
        BLENDFUNCTION bf;
        // The four bytes are unpacked from the lowest up: 0x01FF0000 means operation 0, no flags,
        // constant alpha 255 and per-pixel alpha.
        bf.BlendOp = static_cast<BYTE>(rop), bf.BlendFlags = static_cast<BYTE>(rop >> 8);
        bf.SourceConstantAlpha = static_cast<BYTE>(rop >> 16), bf.AlphaFormat = static_cast<BYTE>(rop >> 24);
        AlphaBlend(dc, x, y, w, h, src.Dc, xs, ys, ws, hs, bf);
      } else if (r.Type == EMR_TRANSPARENTBLT) {
        // Pixels of the transparent colour leave the destination: the
        // picture blended with those pixels clear.
        auto* bm = AsObject<GdiBitmap>(src.Bitmap, OBJ_BITMAP);
        BITMAPINFO bi{};
        // A negative height makes the section top-down, so row yy of the copy matches row yy of
        // the source.
        bi.bmiHeader.biSize = 40, bi.bmiHeader.biWidth = bm->Width, bi.bmiHeader.biHeight = -bm->Height;
        bi.bmiHeader.biPlanes = 1, bi.bmiHeader.biBitCount = 32;
        void* out = nullptr;
        SourceDC argb;
        argb.Bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &out, nullptr, 0);
        auto* abm = argb.Bitmap ? AsObject<GdiBitmap>(argb.Bitmap, OBJ_BITMAP) : nullptr;
        if (!abm) return;
        for (int yy = 0; yy < bm->Height; ++yy)
          for (int xx = 0; xx < bm->Width; ++xx) {
            const COLORREF c = bm->RawToColor(bm->GetRaw(xx, yy));
            // COLORREF keeps red in the low byte while the 32-bit pixel keeps blue there, so the
            // channels change places: 0x0000FE becomes 0xFFFE0000. A match becomes 0 in all four
            // channels, since the alpha blend expects premultiplied colours.
            const std::uint32_t v = c == (rop & 0xFFFFFF) ? 0 : 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            std::memcpy(abm->Row(yy) + 4 * xx, &v, 4);
          }
        argb.Dc = CreateCompatibleDC(nullptr);
        argb.Old = SelectObject(argb.Dc, argb.Bitmap);
        BLENDFUNCTION bf;
        bf.AlphaFormat = AC_SRC_ALPHA;
        AlphaBlend(dc, x, y, w, h, argb.Dc, xs, ys, ws, hs, bf);
      } else {
        StretchBlt(dc, x, y, w, h, src.Dc, xs, ys, ws, hs, rop);
      }
      return;
    }
    case EMR_MASKBLT: {
      if (!r.Has(8 + sizeof(EmrMaskBltFixed))) return;
      const LONG x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      const DWORD rop = r.U32(40);
      const LONG xs = r.I32(44), ys = r.I32(48);
      const COLORREF bk = r.U32(76);
      if (!SaneBlitBox(x, y, w, h) || !SaneBlitBox(xs, ys, w, h)) return;
      SourceDC src, mask;
      if (r.U32(88) == 0) {
        // The high byte of a mask blit's operation is for the pixels the mask leaves out; without
        // a mask the low part applies to the whole rectangle.
        PatBlt(dc, x, y, w, h, rop & 0x00FFFFFF);
        return;
      }
      if (!MakeSource(src, r, r.U32(80), r.U32(84), r.U32(88), r.U32(92), r.U32(96), dc, pb.PixelBudget)) return;
      SetBkColor(src.Dc, bk);
      // A mask that is absent or unusable does not lose the picture: it is drawn unmasked with the
      // foreground operation.
      if (r.U32(116) == 0 || !MakeSource(mask, r, r.U32(108), r.U32(112), r.U32(116), r.U32(120), r.U32(124), dc, pb.PixelBudget)) {
        StretchBlt(dc, x, y, w, h, src.Dc, xs, ys, w, h, rop & 0x00FFFFFF);
        return;
      }
      auto* mbm = AsObject<GdiBitmap>(mask.Bitmap, OBJ_BITMAP);
      // MaskBlt takes only a monochrome mask.
      if (!mbm || mbm->Bpp != 1) return;
      // MaskBlt is given the mask as a bitmap and not as a DC, so it is taken out of its DC for
      // the call and put back for the destructor.
      SelectObject(mask.Dc, mask.Old);
      mask.Old = nullptr;
      MaskBlt(dc, x, y, w, h, src.Dc, xs, ys, mask.Bitmap, r.I32(100), r.I32(104), rop);
      mask.Old = SelectObject(mask.Dc, mask.Bitmap);
      return;
    }
    case EMR_STRETCHDIBITS:
      // The destination size is at 72 and 76, after the operation, and not beside the destination
      // origin.
      if (r.Has(8 + sizeof(EmrStretchDIBitsFixed)) && SaneBlitBox(r.I32(24), r.I32(28), r.I32(72), r.I32(76)) &&
          SaneBlitBox(r.I32(32), r.I32(36), r.I32(40), r.I32(44))) {
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        if (!RecordDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64), &info, &bits, pb.PixelBudget)) return;
        // The header copied out of the record, where it may sit unaligned.
        std::vector<BYTE> bmi(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + r.U32(52));
        std::vector<BYTE> data(bits, bits + r.U32(60));
        StretchDIBits(dc, r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.I32(32), r.I32(36), r.I32(40), r.I32(44),
                      data.data(), reinterpret_cast<const BITMAPINFO*>(bmi.data()), r.U32(64), r.U32(68));
      }
      return;
    case EMR_SETDIBITSTODEVICE:
      if (r.Has(8 + sizeof(EmrSetDIBitsToDeviceFixed)) && SaneBlitBox(r.I32(24), r.I32(28), r.I32(40), r.I32(44)) &&
          SaneBlitBox(r.I32(32), r.I32(36), r.I32(40), r.I32(44))) {
        const BITMAPINFO* info = nullptr;
        const BYTE* bits = nullptr;
        if (!RecordDib(r, r.U32(48), r.U32(52), r.U32(56), r.U32(60), r.U32(64), &info, &bits, pb.PixelBudget)) return;
        std::vector<BYTE> bmi(reinterpret_cast<const BYTE*>(info), reinterpret_cast<const BYTE*>(info) + r.U32(52));
        std::vector<BYTE> data(bits, bits + r.U32(60));
        const LONG cx = r.I32(40), cy = r.I32(44);
        // Source and destination have the same size in logical units, so the picture's transform
        // scales this bitmap along with everything else.
        StretchDIBits(dc, r.I32(24), r.I32(28), cx, cy, r.I32(32), r.I32(36), cx, cy, data.data(),
                      reinterpret_cast<const BITMAPINFO*>(bmi.data()), r.U32(64), SRCCOPY);
      }
      return;
    default:
      return;
  }
}

// Starts a playback on DC: state saved, defaults set, the frame mapped on Rect.
void BeginPlayback(Playback& pb, HDC dc, const ENHMETAHEADER& h, const RECT& rect) {
  pb.Dc = dc;
  pb.D = AsDC(dc);
  pb.Device = h.szlDevice;
  pb.Millimeters = h.szlMillimeters;
  GdiDC* d = pb.D;
  // Copied before anything changes, as the caller's own transform has to stay part of the mapping.
  XFORM original = d->S.World;
  pb.StartLevel = SaveDC(dc);
  pb.MetaClip = d->S.Clip;
  // SetWorldTransform works only in the advanced graphics mode, so this must come before the first
  // ApplyTransform.
  SetGraphicsMode(dc, GM_ADVANCED);
  // A fresh DC's attributes: the records assume them.
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
  SetTextColor(dc, 0);
  SetBkColor(dc, 0xFFFFFF);
  SetBkMode(dc, OPAQUE);
  SetROP2(dc, R2_COPYPEN);
  SetPolyFillMode(dc, ALTERNATE);
  SetStretchBltMode(dc, BLACKONWHITE);
  SetTextAlign(dc, 0);
  SetArcDirection(dc, AD_COUNTERCLOCKWISE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  SetTextCharacterExtra(dc, 0);
  MoveToEx(dc, 0, 0, nullptr);
  const XFORM fit = FrameToRect(h, rect);
  // The frame is mapped onto the rectangle in the caller's logical units first and the caller's
  // world transform follows, so a rotated or scaled DC turns the whole picture.
  pb.Base = Multiply(fit, original);
  ApplyTransform(pb);
}

void EndPlayback(Playback& pb) {
  // Going back to the recorded level also undoes saves the records never restored. It comes before
  // the deletions so that the records' objects are no longer selected in the DC.
  RestoreDC(pb.Dc, pb.StartLevel);
  // Objects the records made and did not delete.
  for (UINT i = 1; i < pb.Handles; ++i)
    if (pb.Table->objectHandle[i]) {
      // The loop starts at 1 because slot 0 holds the metafile, which belongs to the caller.
      DeleteObject(pb.Table->objectHandle[i]);
      pb.Table->objectHandle[i] = nullptr;
    }
}

struct PlayAll {
  // Ignores the result of the record and returns 1, so a damaged record does not end the playback.
  static int Proc(HDC dc, HANDLETABLE* table, const ENHMETARECORD* rec, int objects, LPARAM) {
    PlayEnhMetaFileRecord(dc, table, rec, static_cast<UINT>(objects));
    return 1;
  }
};

}  // namespace

BOOL EnumEnhMetaFile(HDC dc, HENHMETAFILE m, ENHMFENUMPROC proc, void* data, const RECT* rect) {
  if (!m || !proc) return FALSE;
  // A DC is optional, but with one the rectangle is required, since the frame has to be mapped
  // onto something.
  if (dc && (!rect || !AsDC(dc))) return FALSE;
  ENHMETAHEADER h;
  std::memcpy(&h, m->Bits.data(), sizeof h);
  Playback pb;
  // At least one slot, because slot 0 is filled below even when the header counts no handles.
  pb.Handles = std::max<UINT>(1, h.nHandles);
  std::vector<HGDIOBJ> storage(pb.Handles, nullptr);
  storage[0] = m;
  // HANDLETABLE declares a single entry; the real length is that of the vector, which must stay
  // alive and unresized during the walk.
  pb.Table = reinterpret_cast<HANDLETABLE*>(storage.data());
  if (dc) BeginPlayback(pb, dc, h, *rect);
  tPlaybacks.push_back(&pb);
  BOOL result = TRUE;
  const BYTE* p = m->Bits.data();
  const size_t total = m->Bits.size();
  // Starts at 0, so the callback gets the header as its first record and the end record as its
  // last.
  for (size_t pos = 0; pos + 8 <= total;) {
    const auto* rec = reinterpret_cast<const ENHMETARECORD*>(p + pos);
    DWORD size;
    std::memcpy(&size, p + pos + 4, 4);
    if (!proc(dc, pb.Table, rec, static_cast<int>(pb.Handles), reinterpret_cast<LPARAM>(data))) {
      result = FALSE;
      break;
    }
    // A size below 8 would stall the walk or land inside the same record.
    if (size < 8) break;
    pos += size;
  }
  tPlaybacks.pop_back();
  if (dc) EndPlayback(pb);
  return result;
}

BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE m, const RECT* rect) {
  if (!m || !dc || !rect) return FALSE;
  return EnumEnhMetaFile(dc, m, &PlayAll::Proc, nullptr, rect);
}

// Works only inside the callback of a running walk on the same thread, with the DC of that walk.
// The object count is not used because the playback knows its own. TRUE means the record was
// handled, even if its contents made PlayRecord skip it.
BOOL PlayEnhMetaFileRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, UINT) {
  Playback* pb = PlaybackOf(table);
  if (!pb || !record || !dc || dc != pb->Dc) return FALSE;
  const Rec r = Rec::At(reinterpret_cast<const BYTE*>(record));
  if (r.Size < 8) return FALSE;
  PlayRecord(*pb, r);
  return TRUE;
}

UINT GetEnhMetaFilePaletteEntries(HENHMETAFILE m, UINT count, PALETTEENTRY* entries) {
  // Tells a missing metafile apart from one without a palette, which gives 0.
  if (!m) return GDI_ERROR;
  // The end record is the last one; its palette lies inside it.
  const std::vector<BYTE>& b = m->Bits;
  size_t pos = 0, last = 0;
  while (pos + 8 <= b.size()) {
    DWORD size;
    std::memcpy(&size, b.data() + pos + 4, 4);
    // Remembers where each record starts, so after the loop this is the last one.
    last = pos;
    if (size < 8) break;
    pos += size;
  }
  const Rec r = Rec::At(b.data() + last);
  if (r.Type != EMR_EOF || !r.Has(16)) return 0;
  const DWORD n = r.U32(8), off = r.U32(12);
  // The palette's offset counts from the start of the end record.
  if (n == 0 || !r.Fits(off, n, 4)) return 0;
  if (!entries) return n;
  // Copies no more than the caller has room for, and returns the number copied.
  const UINT k = std::min<UINT>(count, n);
  for (UINT i = 0; i < k; ++i)
    entries[i] = PALETTEENTRY{r.P[off + 4 * i], r.P[off + 4 * i + 1], r.P[off + 4 * i + 2], r.P[off + 4 * i + 3]};
  return k;
}
