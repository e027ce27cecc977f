// Recording enhanced metafiles: a metafile DC keeps the state of any DC (so
// that measuring and queries answer as on its reference device) and turns
// every drawing call into records instead of pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Metafile.h"

// Collects drawing calls as enhanced metafile records in memory and assembles the finished
// metafile at the end. CreateEnhMetaFileW attaches a recorder to a new DC, and the Record... hooks
// that take a DC return at once when it has none. A hook builds its record in a RecordBytes, Emit
// sizes it and appends it to Body, and AddBounds widens the picture's box. Objects get a handle
// slot and a creation record on first use, so that record must be emitted before the one that
// refers to it. CloseEnhMetaFile adds the end record, then writes the header, whose totals are
// known only by then.
struct EmfRecorder {
  std::vector<BYTE> Body;  // the records after the header
  // Counts the records in Body; the header is added to the total when the metafile is closed.
  DWORD Records = 0;
  // Bounds means nothing until this is set. The flag is needed because the edges are inclusive, so
  // a box of four zeros would already stand for one pixel.
  bool HaveBounds = false;
  RECT Bounds{};  // device units, inclusive
  // Cleared when a path begins and grown only while one is open, so that a path painting record
  // can state the box of its own path.
  bool HavePathBounds = false;
  RECT PathBounds{};
  // The objects that own each handle-table slot (slot 0 is the metafile's own).
  std::vector<const GdiObjectHeader*> Slots{nullptr};
  // A copy of the entries of the palette most recently given a creation record; a later palette
  // replaces it.
  std::vector<PALETTEENTRY> Palette;
  bool FrameGiven = false;
  RECTL Frame{};
  // Holds the terminating zeros as well, since its length goes into the header as the character
  // count.
  std::u16string Description;
  // The reference device's size in pixels and in millimetres, taken once at creation. Their ratio
  // converts pixels to hundredths of a millimetre for text scales and for the frame.
  SIZEL Device{}, Millimeters{};
};

namespace {

// Guards the list returned by Recorders(). It is not recursive, so code holding it must not call
// DestroyRecorder or RecordObjectFreed.
std::mutex& RecordersLock() {
  static std::mutex m;
  return m;
}
// The recorders currently alive, not owned by the list. It exists so that freeing an object can
// reach every metafile that refers to it.
std::vector<EmfRecorder*>& Recorders() {
  static std::vector<EmfRecorder*> r;
  return r;
}

// A record under construction.
class RecordBytes {
 public:
  // Each record starts with its type and its size in bytes. The size is zero here and is filled in
  // by Emit at offset 4, once the length is known.
  explicit RecordBytes(DWORD type) { U32(type), U32(0); }
  // Writes the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) b_.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  void I32(LONG v) { U32(static_cast<DWORD>(v)); }
  void U16(WORD v) { b_.push_back(static_cast<BYTE>(v)), b_.push_back(static_cast<BYTE>(v >> 8)); }
  void F32(float v) {
    DWORD u;
    std::memcpy(&u, &v, 4);
    U32(u);
  }
  void Rect(const RECT& r) { I32(r.left), I32(r.top), I32(r.right), I32(r.bottom); }
  void Bytes(const void* p, size_t n) {
    const auto* c = static_cast<const BYTE*>(p);
    b_.insert(b_.end(), c, c + n);
  }
  void Xform(const XFORM& x) { F32(x.eM11), F32(x.eM12), F32(x.eM21), F32(x.eM22), F32(x.eDx), F32(x.eDy); }
  void Pad() {
    while (b_.size() % 4) b_.push_back(0);
  }
  size_t Size() const { return b_.size(); }
  // Overwrites four bytes that must already exist; it does not extend the record. Offsets count
  // from the start of the record, type and size included.
  void SetU32At(size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i) b_[at + i] = static_cast<BYTE>(v >> (8 * i));
  }
  std::vector<BYTE>& Data() { return b_; }

 private:
  std::vector<BYTE> b_;
};

// Pads before measuring, so that the stored size covers the padding and the next record starts on
// a four-byte boundary. The bytes are copied, and changes made to rec afterwards do not reach the
// metafile.
void Emit(EmfRecorder* r, RecordBytes& rec) {
  rec.Pad();
  rec.SetU32At(4, static_cast<DWORD>(rec.Size()));
  r->Body.insert(r->Body.end(), rec.Data().begin(), rec.Data().end());
  ++r->Records;
}

// Ignores an empty box, one whose right is less than its left or bottom less than its top. That
// lets callers pass {0, 0, -1, -1} for "nothing drawn" without pulling the result towards the
// origin.
void Grow(RECT& box, bool& have, const RECT& add) {
  if (add.right < add.left || add.bottom < add.top) return;
  if (!have) {
    box = add;
    have = true;
    return;
  }
  box.left = std::min(box.left, add.left), box.top = std::min(box.top, add.top);
  box.right = std::max(box.right, add.right), box.bottom = std::max(box.bottom, add.bottom);
}

// The device bounds (inclusive) of logical points, grown by the pen.
RECT PointsBounds(const GdiDC* d, const POINT* pts, int n, bool pen) {
  // This stays the result when n is 0, and Grow later skips it as empty.
  RECT b{0, 0, -1, -1};
  bool have = false;
  for (int i = 0; i < n; ++i) {
    const POINT p = d->ToDev(pts[i].x, pts[i].y);
    Grow(b, have, RECT{p.x, p.y, p.x, p.y});
  }
  // A pen of width 1 or less adds nothing. A wider one reaches half its device width to each side,
  // rounded up: width 5 at a scale of 2 is 10 pixels wide and adds 5 on every side. The horizontal
  // scale is used for both directions.
  if (have && pen && d->S.Pen && d->S.Pen->Log.lopnStyle != PS_NULL && d->S.Pen->Log.lopnWidth.x > 1) {
    const int w = static_cast<int>(std::ceil(std::abs(d->S.Pen->Log.lopnWidth.x * d->ScaleX()) / 2));
    b.left -= w, b.top -= w, b.right += w, b.bottom += w;
  }
  return b;
}
// Maps all four corners rather than two, because under a rotation any of them can become the
// leftmost or topmost one.
RECT RectBounds(const GdiDC* d, const RECT& r, bool pen) {
  const POINT pts[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
  return PointsBounds(d, pts, 4, pen);
}
// The pixels of a shape drawn in a box: its right and bottom edges left out.
RECT ShapeBounds(const GdiDC* d, const RECT& r) {
  return RectBounds(d, RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right) - 1,
                            std::max(r.top, r.bottom) - 1},
                    true);
}

// Drawing inside an open path grows both boxes, which is why RecordPathPaint need not add the
// path's box to the picture again.
void AddBounds(GdiDC* d, const RECT& b) {
  Grow(d->Rec->Bounds, d->Rec->HaveBounds, b);
  if (d->PathOpen) Grow(d->Rec->PathBounds, d->Rec->HavePathBounds, b);
}

// --- objects -----------------------------------------------------------------------

void EmitCreate(GdiDC* d, const GdiObjectHeader* o, DWORD slot);

// The slot of an object in the handle table, created (with its record) on
// first use.
DWORD SlotOf(GdiDC* d, const GdiObjectHeader* o) {
  // Objects are recognised by address. This relies on RecordObjectFreed clearing the slot when an
  // object dies; otherwise a new object at the same address would be taken for the old one.
  auto& slots = d->Rec->Slots;
  for (DWORD i = 1; i < slots.size(); ++i)
    if (slots[i] == o) return i;
  // Reuses the lowest cleared slot before growing the table. With slots 1 and 3 taken and 2
  // cleared, the next object gets 2. Slot 0 is skipped because it is null yet reserved.
  DWORD slot = 1;
  while (slot < slots.size() && slots[slot]) ++slot;
  if (slot == slots.size()) slots.push_back(nullptr);
  slots[slot] = o;
  EmitCreate(d, o, slot);
  return slot;
}

// A DIB of part of a bitmap: 1, 4 or 8 bits with the colour table for
// palette bitmaps, 1 bit in the text and background colours for monochrome
// bitmaps, otherwise 24 bits (32 with the alpha kept). Rows bottom-up.
struct DibBytes {
  std::vector<BYTE> Info;
  std::vector<BYTE> Bits;
};
DibBytes DibOf(const GdiBitmap* src, int xs, int ys, int ws, int hs, COLORREF text, COLORREF bk, bool keepAlpha) {
  DibBytes out;
  // A one-bit DIB is not treated as mono here: it has a colour table of its own, which the branch
  // below copies.
  const bool mono = src->IsMono() && !src->Dib;
  const int bpp = mono ? 1 : src->Bpp <= 8 ? src->Bpp : keepAlpha ? 32 : 24;
  std::vector<RGBQUAD> table;
  if (mono) {
    table = {RGBQUAD{GetBValue(text), GetGValue(text), GetRValue(text), 0}, RGBQUAD{GetBValue(bk), GetGValue(bk), GetRValue(bk), 0}};
  } else if (bpp <= 8) {
    table = src->Colors;
    // Fills a short table with zero entries, or cuts a long one, to exactly 2^bpp colours, so that
    // the table's size agrees with biClrUsed.
    table.resize(static_cast<size_t>(1) << bpp);
  }
  // Rows are rounded up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, which takes 4
  // units or 16 bytes.
  const int stride = ((ws * bpp + 31) / 32) * 4;
  BITMAPINFOHEADER h;
  h.biSize = 40;
  h.biWidth = ws;
  h.biHeight = hs;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(bpp);
  h.biCompression = BI_RGB;
  h.biSizeImage = static_cast<DWORD>(stride) * hs;
  h.biClrUsed = static_cast<DWORD>(table.size());
  out.Info.resize(40 + table.size() * 4);
  std::memcpy(out.Info.data(), &h, 40);
  if (!table.empty()) std::memcpy(out.Info.data() + 40, table.data(), table.size() * 4);
  out.Bits.assign(static_cast<size_t>(stride) * hs, 0);
  for (int y = 0; y < hs; ++y) {
    // The top source row goes to the end of the buffer, since a positive biHeight means that the
    // rows run from the bottom up.
    BYTE* row = out.Bits.data() + static_cast<size_t>(hs - 1 - y) * stride;
    const int sy = ys + y;
    for (int x = 0; x < ws; ++x) {
      const int sx = xs + x;
      // Pixels outside the source keep the zero they were initialised with, so a rectangle that
      // overhangs the bitmap gives a DIB of the full requested size.
      if (sx < 0 || sy < 0 || sx >= src->Width || sy >= src->Height) continue;
      const std::uint32_t raw = src->GetRaw(sx, sy);
      if (bpp <= 8) {
        // The leftmost pixel takes the highest bits of a byte. At 4 bits, x = 0 is shifted by 4
        // and x = 1 by 0; at 1 bit, x = 3 is shifted by 4.
        const int shift = 8 - bpp - (x * bpp) % 8;
        row[x * bpp / 8] |= static_cast<BYTE>((raw & ((1u << bpp) - 1)) << shift);
      } else {
        const COLORREF c = src->RawToColor(raw);
        BYTE* p = row + x * (bpp / 8);
        p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
        // Only an uncompressed 32-bit source has its top byte taken as alpha; other sources are
        // written as opaque.
        if (bpp == 32) p[3] = static_cast<BYTE>(src->Bpp == 32 && src->Compression == BI_RGB ? raw >> 24 : 255);
      }
    }
  }
  return out;
}

// Writes the object's creation record for the given slot. Colours that depend on the DC or the
// system are resolved now, so the record holds the value at first use and does not follow later
// changes.
void EmitCreate(GdiDC* d, const GdiObjectHeader* o, DWORD slot) {
  EmfRecorder* r = d->Rec;
  switch (o->Type) {
    case OBJ_PEN: {
      const auto* p = static_cast<const GdiPen*>(o);
      const COLORREF c = p->DCPen ? d->S.DCPenColor : p->Log.lopnColor;
      if (p->Extended) {
        RecordBytes rec(EMR_EXTCREATEPEN);
        // The zeros after the slot are the offsets and sizes of a brush bitmap, which is absent
        // because the pen is written with a solid brush.
        rec.U32(slot), rec.U32(0), rec.U32(0), rec.U32(0), rec.U32(0);
        rec.U32(p->ExtStyle), rec.U32(static_cast<DWORD>(p->Log.lopnWidth.x)), rec.U32(BS_SOLID), rec.U32(c), rec.U32(0);
        rec.U32(static_cast<DWORD>(p->Dashes.size()));
        for (DWORD v : p->Dashes) rec.U32(v);
        Emit(r, rec);
      } else {
        RecordBytes rec(EMR_CREATEPEN);
        rec.U32(slot), rec.U32(p->Log.lopnStyle), rec.I32(p->Log.lopnWidth.x), rec.I32(0), rec.U32(c);
        Emit(r, rec);
      }
      break;
    }
    case OBJ_BRUSH: {
      const auto* b = static_cast<const GdiBrush*>(o);
      if (b->Log.lbStyle == BS_PATTERN && b->PatWidth > 0) {
        // The pattern as a DIB: 1 bit in the text and background colours, or 24 bits.
        GdiBitmap pat;
        pat.Width = b->PatWidth, pat.Height = b->PatHeight;
        pat.Bpp = b->PatMono ? 1 : 32;
        // Dib decides which path DibOf takes: a mono pattern must look like a plain one-bit bitmap
        // to get the black and white table passed below, while a colour pattern becomes 24 bits.
        pat.Dib = !b->PatMono;
        // Mono rows are rounded up to 16 bits, so a pattern 8 pixels wide uses 2 bytes per row;
        // colour rows take 4 bytes per pixel.
        pat.Stride = b->PatMono ? ((pat.Width + 15) / 16) * 2 : pat.Width * 4;
        pat.Storage.assign(static_cast<size_t>(pat.Stride) * pat.Height, 0);
        pat.Bits = pat.Storage.data();
        if (!b->PatMono) pat.Compression = BI_RGB;
        for (int y = 0; y < pat.Height; ++y)
          for (int x = 0; x < pat.Width; ++x) {
            const size_t i = static_cast<size_t>(y) * pat.Width + x;
            pat.SetRaw(x, y, b->PatMono ? b->PatBits[i] : pat.ColorToRaw(b->PatColors[i]));
          }
        const DibBytes dib = DibOf(&pat, 0, 0, pat.Width, pat.Height, RGB(0, 0, 0), RGB(255, 255, 255), false);
        RecordBytes rec(b->PatMono ? EMR_CREATEMONOBRUSH : EMR_CREATEDIBPATTERNBRUSHPT);
        // Offsets count from the record's start: 8 bytes of type and size, then the six DWORDs
        // written next, so the bitmap header begins at byte 32.
        const DWORD off = 8 + 24;
        rec.U32(slot), rec.U32(DIB_RGB_COLORS), rec.U32(off), rec.U32(static_cast<DWORD>(dib.Info.size()));
        rec.U32(off + static_cast<DWORD>(dib.Info.size())), rec.U32(static_cast<DWORD>(dib.Bits.size()));
        rec.Bytes(dib.Info.data(), dib.Info.size());
        rec.Bytes(dib.Bits.data(), dib.Bits.size());
        Emit(r, rec);
        break;
      }
      RecordBytes rec(EMR_CREATEBRUSHINDIRECT);
      COLORREF c = b->Log.lbColor;
      if (b->DCBrush) c = d->S.DCBrushColor;
      // Tested last, so a system colour wins over both the brush's own colour and the DC brush
      // colour.
      if (b->SysColor >= 0) c = GetSysColor(b->SysColor);
      const UINT style = b->Log.lbStyle == BS_NULL ? BS_NULL : b->Hatch >= 0 ? BS_HATCHED : BS_SOLID;
      rec.U32(slot), rec.U32(style), rec.U32(c), rec.U32(b->Hatch >= 0 ? static_cast<DWORD>(b->Hatch) : 0);
      Emit(r, rec);
      break;
    }
    case OBJ_FONT: {
      const LOGFONTW& lf = static_cast<const GdiFont*>(o)->Log;
      RecordBytes rec(EMR_EXTCREATEFONTINDIRECTW);
      rec.U32(slot);
      rec.I32(lf.lfHeight), rec.I32(lf.lfWidth), rec.I32(lf.lfEscapement), rec.I32(lf.lfOrientation), rec.I32(lf.lfWeight);
      const BYTE bytes[8] = {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                             lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily};
      rec.Bytes(bytes, 8);
      // The face name is written at its full fixed length, whatever the length of the name,
      // because the fields of this record have fixed positions.
      for (int i = 0; i < LF_FACESIZE; ++i) rec.U16(lf.lfFaceName[i]);
      Emit(r, rec);
      break;
    }
    case OBJ_PAL: {
      const auto* p = static_cast<const GdiPalette*>(o);
      RecordBytes rec(EMR_CREATEPALETTE);
      // The record stores the entry count in 16 bits, so longer palettes are cut to 65535 entries
      // to keep the count and the data in agreement.
      const size_t n = std::min<size_t>(p->Entries.size(), 0xFFFF);
      rec.U32(slot), rec.U16(0x300), rec.U16(static_cast<WORD>(n));
      for (size_t i = 0; i < n; ++i) {
        const PALETTEENTRY& e = p->Entries[i];
        const BYTE q[4] = {e.peRed, e.peGreen, e.peBlue, e.peFlags};
        rec.Bytes(q, 4);
      }
      Emit(r, rec);
      // The palette the metafile's end record offers its players.
      r->Palette.assign(p->Entries.begin(), p->Entries.begin() + static_cast<std::ptrdiff_t>(n));
      break;
    }
    default: break;
  }
}

// Writes a region as a 32-byte header, made of four DWORDs and the bounding box, followed by 16
// bytes per rectangle. Callers state the total as 32 + 16 * count, which must be kept in step with
// this layout.
void EmitRegionData(RecordBytes& rec, const std::vector<RECT>& rects) {
  const RECT box = RegionBox(rects);
  rec.U32(32), rec.U32(1), rec.U32(static_cast<DWORD>(rects.size())), rec.U32(static_cast<DWORD>(rects.size() * 16));
  rec.Rect(box);
  for (const auto& r : rects) rec.Rect(r);
}

// Decides between the compact and the full form of a point record. One coordinate outside the
// signed 16-bit range moves the whole record to 32 bits.
bool Fits16(const POINT* pts, int n) {
  for (int i = 0; i < n; ++i)
    if (pts[i].x < -32768 || pts[i].x > 32767 || pts[i].y < -32768 || pts[i].y > 32767) return false;
  return true;
}

// Pass small only when Fits16 accepted these same points, as the cast drops the high bits.
// Negative values survive it: -1 is stored as 0xFFFF.
void EmitPoints(RecordBytes& rec, const POINT* pts, int n, bool small) {
  for (int i = 0; i < n; ++i) {
    if (small) rec.U16(static_cast<WORD>(pts[i].x)), rec.U16(static_cast<WORD>(pts[i].y));
    else rec.I32(pts[i].x), rec.I32(pts[i].y);
  }
}

// The bitmap fields of a blit record: the DIB behind the fixed part.
void EmitBlitDib(RecordBytes& rec, size_t fieldAt, DWORD usage, const DibBytes& dib) {
  // Offsets are taken from the current size, so the whole fixed part must be written before this
  // call. fieldAt names five DWORDs in a row: usage, header offset, header size, bits offset, bits
  // size.
  const DWORD offBmi = static_cast<DWORD>(rec.Size());
  rec.Bytes(dib.Info.data(), dib.Info.size());
  rec.Pad();
  const DWORD offBits = static_cast<DWORD>(rec.Size());
  rec.Bytes(dib.Bits.data(), dib.Bits.size());
  rec.SetU32At(fieldAt, usage);
  rec.SetU32At(fieldAt + 4, offBmi);
  rec.SetU32At(fieldAt + 8, static_cast<DWORD>(dib.Info.size()));
  rec.SetU32At(fieldAt + 12, offBits);
  rec.SetU32At(fieldAt + 16, static_cast<DWORD>(dib.Bits.size()));
}

// Narrows a source rectangle to the bitmap, moving the destination with it
// (in proportion when stretched).
bool ClampSource(const GdiBitmap* src, int& x, int& y, int& w, int& h, int& xs, int& ys, int& ws, int& hs) {
  // A negative source width means a mirrored copy. The source is turned to run forwards and the
  // destination backwards instead: xs = 50, ws = -20 becomes xs = 30, ws = 20, with x moved by w
  // and w negated.
  if (ws < 0) xs += ws, ws = -ws, x += w, w = -w;
  if (hs < 0) ys += hs, hs = -hs, y += h, h = -h;
  if (ws == 0 || hs == 0) return false;
  const int x0 = std::max(0, xs), y0 = std::max(0, ys);
  const int x1 = std::min(src->Width, xs + ws), y1 = std::min(src->Height, ys + hs);
  if (x1 <= x0 || y1 <= y0) return false;
  // Whatever is cut from the source is cut from the destination in proportion. For xs = -10, ws =
  // 40, x = 100, w = 80 and a bitmap wide enough, 10 source columns go, leaving x = 120 and w =
  // 60. The products are taken in 64 bits so that large sizes do not overflow.
  const int nx = x + static_cast<int>(static_cast<long long>(x0 - xs) * w / ws);
  const int nw = static_cast<int>(static_cast<long long>(x1 - x0) * w / ws);
  const int ny = y + static_cast<int>(static_cast<long long>(y0 - ys) * h / hs);
  const int nh = static_cast<int>(static_cast<long long>(y1 - y0) * h / hs);
  x = nx, w = nw, y = ny, h = nh, xs = x0, ys = y0, ws = x1 - x0, hs = y1 - y0;
  // Heavy shrinking can round the remaining destination down to nothing, in which case callers
  // record no blit.
  return w != 0 && h != 0;
}

// The fixed part of EMR_BITBLT (without the source size of EMR_STRETCHBLT).
void EmitBitBltFixed(RecordBytes& rec, const RECT& bounds, int x, int y, int w, int h, DWORD rop, int xs, int ys,
                     COLORREF srcBk) {
  rec.Rect(bounds);
  rec.I32(x), rec.I32(y), rec.I32(w), rec.I32(h), rec.U32(rop), rec.I32(xs), rec.I32(ys);
  rec.Xform(XFORM{});
  rec.U32(srcBk);
  rec.U32(0), rec.U32(0), rec.U32(0), rec.U32(0), rec.U32(0);  // usage, bitmap offsets and sizes
}

}  // namespace

void DestroyRecorder(EmfRecorder* r) {
  if (!r) return;
  {
    // The recorder must leave the list before it is deleted, or RecordObjectFreed on another
    // thread could walk into freed memory.
    std::lock_guard<std::mutex> g(RecordersLock());
    auto& all = Recorders();
    all.erase(std::remove(all.begin(), all.end(), r), all.end());
  }
  delete r;
}

// --- hooks ----------------------------------------------------------------------------

void RecordBounds(GdiDC* d, const RECT& b) {
  if (d->Rec) AddBounds(d, b);
}

void RecordNoParameters(GdiDC* d, DWORD type) {
  if (!d->Rec) return;
  // A new path must not inherit the box of the one before it.
  if (type == EMR_BEGINPATH) d->Rec->HavePathBounds = false;
  RecordBytes rec(type);
  Emit(d->Rec, rec);
}

void RecordDword(GdiDC* d, DWORD type, DWORD v) {
  if (!d->Rec) return;
  RecordBytes rec(type);
  rec.U32(v);
  Emit(d->Rec, rec);
}

void RecordPoint(GdiDC* d, DWORD type, LONG x, LONG y) {
  if (!d->Rec) return;
  RecordBytes rec(type);
  rec.I32(x), rec.I32(y);
  Emit(d->Rec, rec);
  if (type == EMR_LINETO) {
    // The line starts at the current position, so this hook has to run before the DC moves that
    // position to the line's end.
    const POINT pts[2] = {d->S.CurPos, POINT{x, y}};
    AddBounds(d, PointsBounds(d, pts, 2, true));
  }
}

void RecordRect(GdiDC* d, DWORD type, const RECT& r) {
  if (!d->Rec) return;
  RecordBytes rec(type);
  rec.Rect(r);
  Emit(d->Rec, rec);
  // Other record types that share this layout leave the bounds alone.
  if (type == EMR_RECTANGLE || type == EMR_ELLIPSE) AddBounds(d, ShapeBounds(d, r));
}

// For MWT_SET x must not be null. With the other modes a null x is accepted, and a default XFORM
// is written in its place, as it also is for MWT_IDENTITY.
void RecordWorldTransform(GdiDC* d, const XFORM* x, DWORD mode) {
  if (!d->Rec) return;
  if (mode == MWT_SET) {
    RecordBytes rec(EMR_SETWORLDTRANSFORM);
    rec.Xform(*x);
    Emit(d->Rec, rec);
    return;
  }
  RecordBytes rec(EMR_MODIFYWORLDTRANSFORM);
  rec.Xform(x && mode != MWT_IDENTITY ? *x : XFORM{});
  rec.U32(mode);
  Emit(d->Rec, rec);
}

void RecordSelectObject(GdiDC* d, GdiObjectHeader* o) {
  if (!d->Rec || !o) return;
  const int stock = StockIndexOf(o);
  DWORD index;
  if (stock >= 0) {
    // Stock objects are named by a flagged index, so they take no slot and need no creation
    // record.
    index = ENHMETA_STOCK_OBJECT | static_cast<DWORD>(stock);
  } else {
    index = SlotOf(d, o);
  }
  RecordBytes rec(o->Type == OBJ_PAL ? EMR_SELECTPALETTE : EMR_SELECTOBJECT);
  rec.U32(index);
  Emit(d->Rec, rec);
}

// Visits the recorders of all metafiles, as an object may have been used in several. Clearing the
// slot lets SlotOf hand it out again, and the delete record written at the same point frees it
// during playback, ahead of any creation record that reuses the number.
void RecordObjectFreed(GdiObjectHeader* o) {
  std::lock_guard<std::mutex> g(RecordersLock());
  for (EmfRecorder* r : Recorders())
    for (DWORD i = 1; i < r->Slots.size(); ++i)
      if (r->Slots[i] == o) {
        r->Slots[i] = nullptr;
        RecordBytes rec(EMR_DELETEOBJECT);
        rec.U32(i);
        Emit(r, rec);
      }
}

void RecordPoly(GdiDC* d, DWORD type16, const POINT* pts, int n) {
  if (!d->Rec) return;
  const bool small = Fits16(pts, n);
  RecordBytes rec(small ? type16 : Emr32BitTwin(type16));
  std::vector<POINT> all;
  all.reserve(static_cast<std::size_t>(n) + 1);
  // The "to" forms continue from the current position, so it counts towards the bounds but not
  // towards the recorded points or n. The hook must therefore run before the position is updated.
  if (type16 == EMR_POLYLINETO16 || type16 == EMR_POLYBEZIERTO16) all.push_back(d->S.CurPos);
  all.insert(all.end(), pts, pts + n);
  if (type16 == EMR_POLYBEZIER16 || type16 == EMR_POLYBEZIERTO16) {
    // The curve's own points, not its control points.
    std::vector<DPoint> flat{DPoint{static_cast<double>(all[0].x), static_cast<double>(all[0].y)}};
    // After the start, each curve takes three points: two control points and an end. With 7
    // points, i is 1 and then 4; an incomplete group at the end adds nothing to the bounds.
    for (size_t i = 1; i + 2 < all.size(); i += 3) {
      auto dp = [&](size_t k) { return DPoint{static_cast<double>(all[k].x), static_cast<double>(all[k].y)}; };
      AppendBezier(flat, flat.back(), dp(i), dp(i + 1), dp(i + 2));
    }
    all.clear();
    for (const DPoint& p : flat) all.push_back(POINT{static_cast<LONG>(std::lround(p.x)), static_cast<LONG>(std::lround(p.y))});
  }
  const RECT b = PointsBounds(d, all.data(), static_cast<int>(all.size()), true);
  rec.Rect(b);
  rec.U32(static_cast<DWORD>(n));
  EmitPoints(rec, pts, n, small);
  Emit(d->Rec, rec);
  AddBounds(d, b);
}

void RecordPolyPoly(GdiDC* d, DWORD type16, const POINT* pts, const int* counts, int polys) {
  if (!d->Rec) return;
  long long total = 0;
  for (int i = 0; i < polys; ++i) total += counts[i];
  const int n = static_cast<int>(total);
  const bool small = Fits16(pts, n);
  RecordBytes rec(small ? type16 : Emr32BitTwin(type16));
  const RECT b = PointsBounds(d, pts, n, true);
  rec.Rect(b);
  rec.U32(static_cast<DWORD>(polys)), rec.U32(static_cast<DWORD>(n));
  for (int i = 0; i < polys; ++i) rec.U32(static_cast<DWORD>(counts[i]));
  EmitPoints(rec, pts, n, small);
  Emit(d->Rec, rec);
  AddBounds(d, b);
}

void RecordPolyDraw(GdiDC* d, const POINT* pts, const BYTE* kinds, int n) {
  if (!d->Rec) return;
  const bool small = Fits16(pts, n);
  RecordBytes rec(small ? EMR_POLYDRAW16 : EMR_POLYDRAW);
  // Unlike RecordPoly, this measures the control points themselves, so the box can be larger than
  // the curves drawn.
  const RECT b = PointsBounds(d, pts, n, true);
  rec.Rect(b);
  rec.U32(static_cast<DWORD>(n));
  EmitPoints(rec, pts, n, small);
  // One byte per point follows the coordinates; Emit pads them, so 5 points are followed by 3 zero
  // bytes.
  rec.Bytes(kinds, static_cast<size_t>(n));
  Emit(d->Rec, rec);
  AddBounds(d, b);
}

void RecordArc(GdiDC* d, DWORD type, const RECT& box, POINT s, POINT e) {
  if (!d->Rec) return;
  RecordBytes rec(type);
  rec.Rect(box), rec.I32(s.x), rec.I32(s.y), rec.I32(e.x), rec.I32(e.y);
  Emit(d->Rec, rec);
  // Uses the whole ellipse's box even when the arc covers just part of it.
  AddBounds(d, ShapeBounds(d, box));
}

void RecordRoundRect(GdiDC* d, const RECT& box, int w, int h) {
  if (!d->Rec) return;
  RecordBytes rec(EMR_ROUNDRECT);
  rec.Rect(box), rec.I32(w), rec.I32(h);
  Emit(d->Rec, rec);
  AddBounds(d, ShapeBounds(d, box));
}

void RecordPathPaint(GdiDC* d, DWORD type) {
  if (!d->Rec) return;
  RecordBytes rec(type);
  // With nothing drawn in the path, the record carries an empty box.
  rec.Rect(d->Rec->HavePathBounds ? d->Rec->PathBounds : RECT{0, 0, -1, -1});
  Emit(d->Rec, rec);
}

void RecordClipRegion(GdiDC* d, const std::vector<RECT>* rects, int mode) {
  if (!d->Rec) return;
  RecordBytes rec(EMR_EXTSELECTCLIPRGN);
  if (!rects) {
    // A null list is written as a region size of zero, with no region data after it. It differs
    // from an empty list, which still writes a 32-byte header.
    rec.U32(0), rec.U32(static_cast<DWORD>(mode));
  } else {
    rec.U32(static_cast<DWORD>(32 + 16 * rects->size())), rec.U32(static_cast<DWORD>(mode));
    EmitRegionData(rec, *rects);
  }
  Emit(d->Rec, rec);
}

void RecordRegionPaint(GdiDC* d, DWORD type, const std::vector<RECT>& rects, GdiBrush* brush) {
  if (!d->Rec) return;
  // Resolved before the paint record is emitted, because SlotOf may append the brush's creation
  // record, which has to come first in Body.
  const DWORD slot = brush ? (StockIndexOf(brush) >= 0 ? ENHMETA_STOCK_OBJECT | static_cast<DWORD>(StockIndexOf(brush))
                                                       : SlotOf(d, brush))
                           : 0;
  RecordBytes rec(type);
  RECT b{0, 0, -1, -1};
  bool have = false;
  for (const auto& r : rects) Grow(b, have, RectBounds(d, r, false));
  rec.Rect(b);
  rec.U32(static_cast<DWORD>(32 + 16 * rects.size()));
  if (type == EMR_FILLRGN) rec.U32(slot);
  EmitRegionData(rec, rects);
  Emit(d->Rec, rec);
  AddBounds(d, b);
}

void RecordPixel(GdiDC* d, int x, int y, COLORREF c) {
  if (!d->Rec) return;
  RecordBytes rec(EMR_SETPIXELV);
  // Keeps the three colour bytes and drops the flag byte above them.
  rec.I32(x), rec.I32(y), rec.U32(c & 0xFFFFFF);
  Emit(d->Rec, rec);
  const POINT p{x, y};
  AddBounds(d, PointsBounds(d, &p, 1, false));
}

void RecordText(GdiDC* d, int x, int y, UINT opts, const RECT* rect, const WCHAR* text, UINT count,
                const std::vector<int>& dx, bool pairs, const RECT& bounds) {
  if (!d->Rec) return;
  EmfRecorder* r = d->Rec;
  RecordBytes rec(EMR_EXTTEXTOUTW);
  // The caller's box leaves out its right and bottom edges, whereas record bounds include them.
  const RECT inclusive{bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1};
  rec.Rect(inclusive);
  rec.U32(static_cast<DWORD>(d->S.GraphicsMode));
  const float xs = r->Device.cx > 0 ? 100.0f * r->Millimeters.cx / r->Device.cx : 0;
  const float ys = r->Device.cy > 0 ? 100.0f * r->Millimeters.cy / r->Device.cy : 0;
  // Hundredths of a millimetre per pixel, written for the compatible graphics mode and left zero
  // otherwise.
  rec.F32(d->S.GraphicsMode == GM_COMPATIBLE ? xs : 0), rec.F32(d->S.GraphicsMode == GM_COMPATIBLE ? ys : 0);
  const DWORD offString = 8 + sizeof(EmrTextFixed);
  // Rounds the text up to whole DWORDs, matching the Pad after the string: 5 characters are 10
  // bytes and take 12, and the spacing array starts right behind them.
  const DWORD stringBytes = (count * 2 + 3) / 4 * 4;
  rec.I32(x), rec.I32(y), rec.U32(count), rec.U32(offString), rec.U32(opts);
  rec.Rect(rect ? *rect : RECT{0, 0, 0, 0});
  rec.U32(offString + stringBytes);
  for (UINT i = 0; i < count; ++i) rec.U16(text[i]);
  rec.Pad();
  // With pairs there are two values per character, a horizontal and a vertical one; surplus values
  // are not written.
  for (size_t i = 0; i < dx.size() && i < (pairs ? 2 * count : count); ++i) rec.I32(dx[i]);
  Emit(r, rec);
  AddBounds(d, inclusive);
}

void RecordPatternFill(GdiDC* d, const RECT& r, GdiBrush* brush, DWORD rop) {
  if (!d->Rec) return;
  GdiBrush* current = d->S.Brush;
  const bool swap = brush && brush != current;
  // EMR_BITBLT has no brush field and paints with the selected brush, so another brush is selected
  // around it and the old one put back afterwards. These calls only write records; the DC's own
  // brush stays as it is.
  if (swap) RecordSelectObject(d, brush);
  RecordBytes rec(EMR_BITBLT);
  const RECT b = RectBounds(d, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, false);
  EmitBitBltFixed(rec, b, r.left, r.top, r.right - r.left, r.bottom - r.top, rop, 0, 0, 0);
  Emit(d->Rec, rec);
  AddBounds(d, b);
  if (swap && current) RecordSelectObject(d, current);
}

void RecordBlit(GdiDC* d, int x, int y, int w, int h, const GdiBitmap* src, COLORREF srcBk, COLORREF, int xs,
                int ys, int ws, int hs, DWORD rop, const GdiBitmap* mask, int xm, int ym) {
  if (!d->Rec) return;
  const std::uint8_t code = static_cast<std::uint8_t>(rop >> 16);
  // An operation ignores the source when its result bits agree for source 0 and source 1, which
  // sit two places apart. SRCCOPY, 0xCC, gives 0x33 against 0 and needs the source; PATCOPY, 0xF0,
  // gives 0x30 both times and does not. With a mask, the top byte holds a second operation, tested
  // the same way.
  const bool needSrc = ((code >> 2) & 0x33) != (code & 0x33) ||
                       (mask && ((static_cast<std::uint8_t>(rop >> 24) >> 2) & 0x33) != (static_cast<std::uint8_t>(rop >> 24) & 0x33));
  if (!needSrc || !src || !src->Bits) {
    RecordPatternFill(d, RECT{x, y, x + w, y + h}, nullptr, rop & 0x00FFFFFF);
    return;
  }
  // Kept because ClampSource moves xs and ys, and the mask has to be shifted by the same amount.
  const int oxs = xs, oys = ys;
  if (!ClampSource(src, x, y, w, h, xs, ys, ws, hs)) return;
  // A monochrome bitmap takes the destination's colours, as it would on the device.
  const DibBytes dib = DibOf(src, xs, ys, ws, hs, d->S.TextColor, d->S.BkColor, false);
  const RECT b = RectBounds(d, RECT{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w) - 1, std::max(y, y + h) - 1}, false);
  if (mask) {
    const int mx = xm + (xs - oxs), my = ym + (ys - oys);
    const DibBytes mdib = DibOf(mask, mx, my, ws, hs, RGB(0, 0, 0), RGB(255, 255, 255), false);
    RecordBytes rec(EMR_MASKBLT);
    // The source origin is 0, 0 because the DIB holds just the clamped part of the bitmap.
    EmitBitBltFixed(rec, b, x, y, w, h, rop, 0, 0, srcBk);
    rec.I32(0), rec.I32(0);
    for (int i = 0; i < 5; ++i) rec.U32(0);
    // The source bitmap's fields start at byte 80: type and size, bounds, destination, operation,
    // source origin, transform and background colour.
    const size_t srcFields = 8 + 16 + 16 + 4 + 8 + 24 + 4;
    EmitBlitDib(rec, srcFields, DIB_RGB_COLORS, dib);
    rec.Pad();
    // The mask's five fields lie behind the blit's fixed part and the two mask coordinates. Its
    // DIB is appended after the source's, hence the padding just before.
    EmitBlitDib(rec, 8 + sizeof(EmrBitBltFixed) + 8, DIB_RGB_COLORS, mdib);
    Emit(d->Rec, rec);
  } else {
    RecordBytes rec(EMR_STRETCHDIBITS);
    rec.Rect(b);
    rec.I32(x), rec.I32(y), rec.I32(0), rec.I32(0), rec.I32(ws), rec.I32(hs);
    for (int i = 0; i < 5; ++i) rec.U32(0);  // bitmap offsets and sizes, usage
    rec.U32(rop & 0x00FFFFFF), rec.I32(w), rec.I32(h);
    const DWORD offBmi = static_cast<DWORD>(rec.Size());
    rec.Bytes(dib.Info.data(), dib.Info.size());
    rec.Pad();
    const DWORD offBits = static_cast<DWORD>(rec.Size());
    rec.Bytes(dib.Bits.data(), dib.Bits.size());
    // This record keeps usage after the offsets and sizes instead of before them, so EmitBlitDib
    // cannot fill it in. The five fields start at byte 48, after the bounds and six coordinates.
    rec.SetU32At(8 + 40, offBmi);
    rec.SetU32At(8 + 44, static_cast<DWORD>(dib.Info.size()));
    rec.SetU32At(8 + 48, offBits);
    rec.SetU32At(8 + 52, static_cast<DWORD>(dib.Bits.size()));
    rec.SetU32At(8 + 56, DIB_RGB_COLORS);
    Emit(d->Rec, rec);
  }
  AddBounds(d, b);
}

void RecordStretchDIBits(GdiDC* d, int xd, int yd, int wd, int hd, int xs, int ys, int ws, int hs, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!d->Rec) return;
  GdiBitmap view;
  if (!DibView(info, usage, bits, view, d)) return;
  // Source rows count from the bottom of a bottom-up DIB.
  const int top = view.TopDown ? ys : view.Height - ys - hs;
  RecordBlit(d, xd, yd, wd, hd, &view, d->S.BkColor, d->S.TextColor, xs, top, ws, hs, rop, nullptr, 0, 0);
}

void RecordAlphaBlend(GdiDC* d, int x, int y, int w, int h, const GdiBitmap* src, int xs, int ys, int ws, int hs,
                      BLENDFUNCTION bf) {
  if (!d->Rec || !src) return;
  if (!ClampSource(src, x, y, w, h, xs, ys, ws, hs)) return;
  const DibBytes dib = DibOf(src, xs, ys, ws, hs, 0, 0xFFFFFF, (bf.AlphaFormat & AC_SRC_ALPHA) != 0);
  const RECT b = RectBounds(d, RECT{x, y, x + w - 1, y + h - 1}, false);
  RecordBytes rec(EMR_ALPHABLEND);
  // The blend settings take the place of the raster operation, one byte each. Operation 0 with
  // constant alpha 128 and alpha format 1 gives 0x01800000.
  const DWORD packed = bf.BlendOp | (static_cast<DWORD>(bf.BlendFlags) << 8) |
                       (static_cast<DWORD>(bf.SourceConstantAlpha) << 16) | (static_cast<DWORD>(bf.AlphaFormat) << 24);
  EmitBitBltFixed(rec, b, x, y, w, h, packed, 0, 0, 0);
  rec.I32(ws), rec.I32(hs);
  EmitBlitDib(rec, 8 + 16 + 16 + 4 + 8 + 24 + 4, DIB_RGB_COLORS, dib);
  Emit(d->Rec, rec);
  AddBounds(d, b);
}

// --- the metafile DC ---------------------------------------------------------------------

HDC CreateEnhMetaFileW(HDC ref, const WCHAR* fileName, const RECT* frame, const WCHAR* description) {
  // Metafiles are recorded in memory only, so a request for a file fails.
  if (fileName) return nullptr;
  HDC screen = nullptr;
  GdiDC* rd = ref ? AsDC(ref) : nullptr;
  if (ref && !rd) return nullptr;
  if (!rd) {
    // Without a reference DC the display serves as one. It is opened just to read its measurements
    // and is deleted before returning.
    screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    rd = AsDC(screen);
  }
  GdiDC* d = NewDC(DCKind::Metafile);
  auto* r = new EmfRecorder();
  r->Device = SIZEL{GetDeviceCaps(rd, HORZRES), GetDeviceCaps(rd, VERTRES)};
  r->Millimeters = SIZEL{GetDeviceCaps(rd, HORZSIZE), GetDeviceCaps(rd, VERTSIZE)};
  d->PageWidth = r->Device.cx, d->PageHeight = r->Device.cy;
  d->DpiX = GetDeviceCaps(rd, LOGPIXELSX), d->DpiY = GetDeviceCaps(rd, LOGPIXELSY);
  d->RefPrinter = GetDeviceCaps(rd, TECHNOLOGY) == DT_RASPRINTER;
  if (frame) {
    r->FrameGiven = true;
    r->Frame = RECTL{frame->left, frame->top, frame->right, frame->bottom};
  }
  if (description) {
    // The application and picture names: two strings, each ending in a zero.
    int zeros = 0, i = 0;
    // Copies up to and including the second zero, and gives up after 4096 characters if it has not
    // appeared. In that case one more zero is appended, so the text still ends in one.
    for (; zeros < 2 && i < 4096; ++i) {
      r->Description.push_back(description[i]);
      if (description[i] == 0) ++zeros;
    }
    if (zeros < 2) r->Description.push_back(0);
  }
  d->Rec = r;
  {
    std::lock_guard<std::mutex> g(RecordersLock());
    Recorders().push_back(r);
  }
  if (screen) DeleteDC(screen);
  return d;
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || !d->Rec) return nullptr;
  EmfRecorder* r = d->Rec;
  // The end record, with the palette offered to players.
  RecordBytes eof(EMR_EOF);
  eof.U32(static_cast<DWORD>(r->Palette.size()));
  eof.U32(r->Palette.empty() ? 0 : 16);
  for (const auto& e : r->Palette) {
    const BYTE q[4] = {e.peRed, e.peGreen, e.peBlue, e.peFlags};
    eof.Bytes(q, 4);
  }
  // The last field repeats the record's full size so that a reader can find the end record from
  // the end of the file. The 4 added is this field itself: without a palette the record is 16 + 4
  // = 20 bytes.
  eof.U32(static_cast<DWORD>(eof.Size() + 4));
  Emit(r, eof);
  // The header.
  const RECT bounds = r->HaveBounds ? r->Bounds : RECT{0, 0, -1, -1};
  RECTL frame = r->Frame;
  if (!r->FrameGiven) {
    // The frame of what was drawn, in hundredths of a millimetre.
    auto toMm = [](LONG v, LONG mm, LONG px) {
      // Multiplies as double to avoid overflow, and gives 0 for a device without pixels. On a
      // device 480 mm and 1920 pixels wide, pixel 959 maps to 23975 hundredths.
      return px > 0 ? static_cast<LONG>(std::lround(static_cast<double>(v) * mm * 100 / px)) : 0;
    };
    frame = RECTL{toMm(bounds.left, r->Millimeters.cx, r->Device.cx), toMm(bounds.top, r->Millimeters.cy, r->Device.cy),
                  toMm(bounds.right, r->Millimeters.cx, r->Device.cx), toMm(bounds.bottom, r->Millimeters.cy, r->Device.cy)};
  }
  RecordBytes h(EMR_HEADER);
  h.I32(bounds.left), h.I32(bounds.top), h.I32(bounds.right), h.I32(bounds.bottom);
  h.I32(frame.left), h.I32(frame.top), h.I32(frame.right), h.I32(frame.bottom);
  h.U32(ENHMETA_SIGNATURE), h.U32(0x10000);
  const size_t nBytesAt = h.Size();
  h.U32(0);
  // Records already includes the end record emitted above; the 1 is the header.
  h.U32(r->Records + 1);
  // The size counts the reserved slot 0 too, and is capped because the field has 16 bits.
  h.U16(static_cast<WORD>(std::min<size_t>(r->Slots.size(), 0xFFFF))), h.U16(0);
  // 108 is the length of the fixed header fields, so the description must directly follow the last
  // of them.
  h.U32(static_cast<DWORD>(r->Description.size())), h.U32(r->Description.empty() ? 0 : 108);
  h.U32(static_cast<DWORD>(r->Palette.size()));
  h.I32(r->Device.cx), h.I32(r->Device.cy), h.I32(r->Millimeters.cx), h.I32(r->Millimeters.cy);
  h.U32(0), h.U32(0), h.U32(0);
  h.I32(r->Millimeters.cx * 1000), h.I32(r->Millimeters.cy * 1000);
  for (char16_t c : r->Description) h.U16(c);
  h.Pad();
  h.SetU32At(4, static_cast<DWORD>(h.Size()));
  // The total covers header and body, so it can be set only after the description has been added
  // and padded.
  h.SetU32At(nBytesAt, static_cast<DWORD>(h.Size() + r->Body.size()));
  std::vector<BYTE> bytes = std::move(h.Data());
  bytes.insert(bytes.end(), r->Body.begin(), r->Body.end());
  // The bytes have been copied out of the recorder by now, so nothing below depends on the DC or
  // on r.
  DeleteDC(dc);
  return SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
}
