// Enhanced metafiles to Windows metafiles.
//
// A Windows metafile has 16-bit coordinates and no world transform, paths or
// curves. The records of the enhanced metafile are walked with its page and
// world state kept here; every point goes through them into one fixed space
// (the picture's frame in the reference device's pixels, named by the
// SetWindowOrg and SetWindowExt records at the start), curves and turned
// shapes become polygons, and pens and fonts are made anew at the scale of
// the moment they are used.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/MetafileState.h"
#include "platform/gdi/WmfRecords.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"

namespace {

// EnsureFont turns an angle into tenths of a degree with angle * 1800 / this, so a quarter turn
// gives 900.
constexpr double kRadiansPerHalfTurn = 3.14159265358979323846;

using ERec = EmfRecordView;

// What an object of the enhanced metafile draws with.
struct ObjectDesc {
  DWORD Type = 0;  // OBJ_PEN, OBJ_BRUSH, OBJ_FONT; 0 for none
  // Pens.
  UINT PenStyle = PS_SOLID;
  // In logical units; MakePen scales it when the pen is made.
  LONG PenWidth = 0;
  // Such a pen ignores PenWidth and the transform: MakePen writes width 0 for it.
  bool Cosmetic = false;
  COLORREF Color = 0;
  // Brushes.
  UINT BrushStyle = BS_SOLID;
  UINT Hatch = 0;
  // When this is not empty MakeBrush ignores style, colour and hatch.
  std::vector<BYTE> PatternDib;  // a packed DIB for a pattern brush
  // Fonts.
  LOGFONTW Font;
};

// A record of the Windows metafile being written.
class WRecord {
 public:
  explicit WRecord(WORD fn) : fn_(fn) {}
  WRecord& W(int v) {
    // Keeps the low 16 bits, so -5 is stored as 0xFFFB. Coordinates have to be brought into range
    // with Clamp16 beforehand.
    w_.push_back(static_cast<WORD>(v));
    return *this;
  }
  WRecord& D(DWORD v) { return W(static_cast<int>(v & 0xFFFF)).W(static_cast<int>(v >> 16)); }
  WRecord& Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const BYTE*>(p);
    // Low byte first; an odd length is filled up with a zero byte, so 3 bytes make 2 words.
    for (size_t i = 0; i < n; i += 2) w_.push_back(static_cast<WORD>(b[i] | (i + 1 < n ? b[i + 1] << 8 : 0)));
    return *this;
  }
  WORD Function() const { return fn_; }
  const std::vector<WORD>& Words() const { return w_; }

 private:
  WORD fn_;
  std::vector<WORD> w_;
};

// Rounds into the signed 16-bit range. The tests are negated so that a NaN, for which comparisons
// are false, ends as -32768 and does not reach lround.
int Clamp16(double v) {
  if (!(v > -32768)) return -32768;
  if (!(v < 32767)) return 32767;
  return static_cast<int>(std::lround(v));
}

// What is selected now, both as descriptions and as slots; a slot of -1 means that the object is
// not made yet. The scales and the angle are those the pen and font were made at, which is how
// EnsurePen and EnsureFont see that the transform has changed since.
struct Selection {
  int Pen = -1, Brush = -1, Font = -1;  // Windows-metafile object slots
  ObjectDesc PenDesc, BrushDesc, FontDesc;
  double PenScale = 0, FontScaleX = 0, FontScaleY = 0, FontAngle = 0;
  UINT FontCharset = 0;
  bool FontDirty = false;
};

// What EMR_SAVEDC pushes. The saved selection names the same slots as the current one, so those
// slots get an extra holder.
struct SavedState {
  MetafilePageState Page;
  Selection Sel;
};

// Turns enhanced-metafile records into Windows-metafile records in out_. Play is called for the
// records in their order and Finish once after the last. Create records only fill table_ with
// descriptions; the objects are written when they are selected or needed, because pens and fonts
// depend on the transform of that moment.
class Converter {
 public:
  Converter(const ENHMETAHEADER& h, int w, int hgt) : width_(w), height_(hgt) {
    device_ = h.szlDevice;
    mm_ = h.szlMillimeters;
    base_ = FrameToRect(h, RECT{0, 0, w, hgt});
    // The selection a DC starts with.
    sel_.PenDesc = StockDesc(BLACK_PEN);
    sel_.BrushDesc = StockDesc(WHITE_BRUSH);
    sel_.FontDesc = StockDesc(DEVICE_DEFAULT_FONT);
    // The scales are lengths and cannot be negative, so -1 differs from whatever the first use
    // finds.
    sel_.PenScale = sel_.FontScaleX = sel_.FontScaleY = -1;  // made on first use
  }
  void Play(const ERec& r);
  std::vector<BYTE> Finish();

 private:
  // --- output
  void Emit(const WRecord& r) {
    // The size counts its own two words and the function, 3 on top of the parameters. The largest
    // size is kept for the header that Finish writes.
    const DWORD words = static_cast<DWORD>(r.Words().size()) + 3;
    maxRecord_ = std::max(maxRecord_, words);
    auto put = [&](WORD v) { out_.push_back(static_cast<BYTE>(v)), out_.push_back(static_cast<BYTE>(v >> 8)); };
    put(static_cast<WORD>(words)), put(static_cast<WORD>(words >> 16)), put(r.Function());
    for (WORD v : r.Words()) put(v);
  }
  // Follows the reader's rule that a new object takes the lowest free slot. The create record has
  // to be written before another slot is taken or freed, or the numbers here and in the reader
  // drift apart. The new slot starts with one holder, the caller.
  int NewSlot() {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i]) {
        slots_[i] = 1;
        return static_cast<int>(i);
      }
    slots_.push_back(1);
    return static_cast<int>(slots_.size() - 1);
  }
  // A slot is freed (its object deleted) when no state holds it any more.
  void Release(int slot) {
    // A slot of -1 (nothing made yet) and a slot already free are passed over, so callers need no
    // test.
    if (slot < 0 || slot >= static_cast<int>(slots_.size()) || slots_[slot] == 0) return;
    if (--slots_[slot] == 0) Emit(WRecord(META_DELETEOBJECT).W(slot));
  }
  void Hold(int slot) {
    if (slot >= 0 && slot < static_cast<int>(slots_.size())) ++slots_[slot];
  }

  // --- transforms
  XFORM Full() const { return Multiply(Multiply(page_.World, MetafilePageTransform(page_, device_, mm_)), base_); }
  DPoint Map(double x, double y) const {
    const XFORM m = Full();
    return DPoint{x * m.eM11 + y * m.eM21 + m.eDx, x * m.eM12 + y * m.eM22 + m.eDy};
  }
  POINT MapPt(double x, double y) const {
    const DPoint p = Map(x, y);
    return POINT{Clamp16(p.x), Clamp16(p.y)};
  }
  // True when the axes are mixed, as by a rotation or a shear. A pure mirroring gives false, so
  // rectangles and ellipses can still use their own records.
  bool Turned() const {
    const XFORM m = Full();
    return std::abs(m.eM12) > 1e-9 || std::abs(m.eM21) > 1e-9;
  }
  // The length that one logical unit along x gets: with eM11 = 0.6 and eM12 = 0.8 it is 1,
  // although the axis is turned.
  double ScaleX() const {
    const XFORM m = Full();
    return std::hypot(m.eM11, m.eM12);
  }
  double ScaleY() const {
    const XFORM m = Full();
    return std::hypot(m.eM21, m.eM22);
  }
  // The box round the four mapped corners, so that left <= right and top <= bottom hold even when
  // the transform mirrors or turns. Bit 0 of i picks the x side and bit 1 the y side.
  RECT MapBox(const RECT& r) const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const double cx[2] = {static_cast<double>(r.left), static_cast<double>(r.right)};
    const double cy[2] = {static_cast<double>(r.top), static_cast<double>(r.bottom)};
    for (int i = 0; i < 4; ++i) {
      const DPoint p = Map(cx[i & 1], cy[i >> 1]);
      x0 = i ? std::min(x0, p.x) : p.x, x1 = i ? std::max(x1, p.x) : p.x;
      y0 = i ? std::min(y0, p.y) : p.y, y1 = i ? std::max(y1, p.y) : p.y;
    }
    return RECT{Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1)};
  }
  // For rectangles already in device units, such as those of clip regions: base_ applies and the
  // page and world transforms do not. Sorting the sides covers a negative scale.
  RECT BaseBox(const RECT& r) const {
    const double x0 = r.left * base_.eM11 + base_.eDx, x1 = r.right * base_.eM11 + base_.eDx;
    const double y0 = r.top * base_.eM22 + base_.eDy, y1 = r.bottom * base_.eM22 + base_.eDy;
    return RECT{Clamp16(std::min(x0, x1)), Clamp16(std::min(y0, y1)), Clamp16(std::max(x0, x1)), Clamp16(std::max(y0, y1))};
  }

  // --- objects
  static ObjectDesc StockDesc(int index);
  void Select(const ObjectDesc& o);
  void EnsurePen();
  void EnsureBrush();
  void EnsureFont(UINT charset);
  int MakePen(const ObjectDesc& o);
  int MakeBrush(const ObjectDesc& o);
  void SelectSlot(int slot) { Emit(WRecord(META_SELECTOBJECT).W(slot)); }

  // --- drawing
  void Figures(const DShape& dev, bool fill, bool stroke);
  void Polyline(const std::vector<POINT>& pts);
  void Polygons(const std::vector<std::vector<POINT>>& polys);
  void AddPathOrDraw(DShape logical, bool fill, bool stroke);
  void Dib(const BYTE* info, std::uint64_t infoSize, const BYTE* bits, std::uint64_t bitsSize, UINT usage,
           const RECT& dest, int xs, int ys, int ws, int hs, DWORD rop, bool topDownSource);
  void Text(const ERec& r, size_t at, bool wide);
  void ClipRects(const std::vector<RECT>& logicalWmf, int mode);
  void PatchRect(const RECT& r, DWORD rop);

  int width_, height_;
  SIZEL device_{}, mm_{};
  XFORM base_;
  // Changed by ApplyPageRecord and put back by EMR_RESTOREDC.
  MetafilePageState page_;
  Selection sel_;
  std::vector<SavedState> saved_;
  // Indexed by the handle numbers of the enhanced metafile, which are not the slot numbers in
  // slots_.
  std::vector<ObjectDesc> table_;
  // At 0 the object is deleted and NewSlot may give the number out again. The vector does not
  // shrink, so its size is the number of slots the reader's table needs.
  std::vector<int> slots_;  // holders of each Windows-metafile object slot
  std::vector<BYTE> out_;
  DWORD maxRecord_ = 0;
  std::uint64_t budget_ = kMetafilePixelBudget;
  POINT cur_{0, 0};  // the current position, logical
  bool pathOpen_ = false;
  // Points are mapped when they are added, so a transform change later in the path does not move
  // them.
  DShape path_;  // figures in Windows-metafile units
  // True while a line or curve that starts at the current position extends the last figure of
  // path_ instead of beginning a new one.
  bool figureOpen_ = false;
  // The output has no record for this, so the direction is worked into the arcs themselves.
  int arcDirection_ = AD_COUNTERCLOCKWISE;
};

// The mask takes off the stock flag, so plain constants and handles from records both work.
// Objects other than pens, brushes and fonts give Type 0, which Select ignores.
ObjectDesc Converter::StockDesc(int index) {
  ObjectDesc d;
  HGDIOBJ o = GetStockObject(index & 0x7FFFFFFF);
  switch (o ? GetObjectType(o) : 0) {
    case OBJ_PEN: {
      LOGPEN lp;
      GetObjectW(o, sizeof lp, &lp);
      d.Type = OBJ_PEN, d.PenStyle = lp.lopnStyle, d.PenWidth = lp.lopnWidth.x, d.Color = lp.lopnColor;
      break;
    }
    case OBJ_BRUSH: {
      LOGBRUSH lb;
      GetObjectW(o, sizeof lb, &lb);
      d.Type = OBJ_BRUSH, d.BrushStyle = lb.lbStyle, d.Color = lb.lbColor;
      break;
    }
    case OBJ_FONT:
      d.Type = OBJ_FONT;
      GetObjectW(o, sizeof d.Font, &d.Font);
      break;
    default: break;
  }
  return d;
}

// Writes the create record and returns the slot without selecting it; the caller has its one hold
// and must release it. A width above 0 stays at least 1: 3 units at scale 0.25 are 0.75 and become
// 1.
int Converter::MakePen(const ObjectDesc& o) {
  const int slot = NewSlot();
  int w = 0;
  if (!o.Cosmetic && o.PenWidth > 0) w = std::max(1, static_cast<int>(std::lround(o.PenWidth * ScaleX())));
  // The cap and join bits stay in the style word, where WmfPlayer looks for them.
  const UINT style = o.PenStyle & (PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK);
  Emit(WRecord(META_CREATEPENINDIRECT).W(static_cast<int>(style)).W(std::min(w, 32767)).W(0).D(o.Color));
  return slot;
}

// As with MakePen, the caller has the hold and does the selecting. Play stores patterns with
// DIB_RGB_COLORS alone, so that usage can be written without a test.
int Converter::MakeBrush(const ObjectDesc& o) {
  const int slot = NewSlot();
  if (!o.PatternDib.empty()) {
    WRecord r(META_DIBCREATEPATTERNBRUSH);
    r.W(BS_DIBPATTERN).W(DIB_RGB_COLORS).Bytes(o.PatternDib.data(), o.PatternDib.size());
    Emit(r);
  } else {
    Emit(WRecord(META_CREATEBRUSHINDIRECT).W(static_cast<int>(o.BrushStyle)).D(o.Color).W(static_cast<int>(o.Hatch)));
  }
  return slot;
}

// Cosmetic pens and pens of width 0 or 1 are kept through scale changes. A wider one is made anew
// once ScaleX differs from the scale it was made at.
void Converter::EnsurePen() {
  const double s = ScaleX();
  if (sel_.Pen >= 0 && (sel_.PenDesc.Cosmetic || sel_.PenDesc.PenWidth <= 1 || std::abs(s - sel_.PenScale) < 1e-6)) return;
  const int slot = MakePen(sel_.PenDesc);
  // The new pen is selected before the old one is released: releasing may write a delete record,
  // and the old pen would still be selected at that point.
  SelectSlot(slot);
  Release(sel_.Pen);
  sel_.Pen = slot;
  sel_.PenScale = s;
}

// A brush is written without regard to the transform, so one made is good until Select replaces
// it.
void Converter::EnsureBrush() {
  if (sel_.Brush >= 0) return;
  const int slot = MakeBrush(sel_.BrushDesc);
  SelectSlot(slot);
  sel_.Brush = slot;
}

void Converter::EnsureFont(UINT charset) {
  const double sx = ScaleX(), sy = ScaleY();
  const XFORM m = Full();
  // eM12 is negated because y grows downward here while font angles run counter-clockwise. With
  // eM11 = 0 and eM12 = -1 text runs up the page: the angle is a quarter turn, and extra below is
  // 900.
  const double angle = std::atan2(-m.eM12, m.eM11);
  // The font is reused only while the scales, the angle and the character set are those it was
  // made with.
  if (sel_.Font >= 0 && !sel_.FontDirty && std::abs(sx - sel_.FontScaleX) < 1e-6 && std::abs(sy - sel_.FontScaleY) < 1e-6 &&
      std::abs(angle - sel_.FontAngle) < 1e-6 && charset == sel_.FontCharset)
    return;
  const LOGFONTW& lf = sel_.FontDesc.Font;
  const int slot = NewSlot();
  WRecord r(META_CREATEFONTINDIRECT);
  const LONG extra = static_cast<LONG>(std::lround(angle * 1800 / kRadiansPerHalfTurn));
  // The scales are not negative, so lfHeight keeps its sign, which tells character height from
  // cell height, and a width of 0, the font's own choice, stays 0.
  r.W(Clamp16(lf.lfHeight * sy)).W(Clamp16(lf.lfWidth * sx)).W(Clamp16(lf.lfEscapement + extra));
  r.W(Clamp16(lf.lfOrientation + extra)).W(static_cast<int>(lf.lfWeight));
  // The character set is the one Text has chosen for the string, which may differ from the font's
  // own.
  const BYTE b[8] = {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, static_cast<BYTE>(charset), lf.lfOutPrecision,
                     lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily};
  r.Bytes(b, 8);
  // The face name in the font's code page, at most 31 bytes and a zero.
  char face[LF_FACESIZE] = {};
  int n = 0;
  while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
  UINT cp = 1252;
  if (!CharsetToCodePageInfo(static_cast<BYTE>(charset), cp) || !IsValidCodePage(cp)) cp = 1252;
  WideCharToMultiByte(cp, 0, lf.lfFaceName, n, face, LF_FACESIZE - 1, nullptr, nullptr);
  r.Bytes(face, LF_FACESIZE);
  Emit(r);
  SelectSlot(slot);
  Release(sel_.Font);
  sel_.Font = slot;
  sel_.FontScaleX = sx, sel_.FontScaleY = sy, sel_.FontAngle = angle, sel_.FontCharset = charset;
  sel_.FontDirty = false;
}

// Setting the slot to -1 makes the Ensure call write a new object, and the old one is released
// after the new one is selected. Type 0, from an empty or deleted table entry, changes nothing.
void Converter::Select(const ObjectDesc& o) {
  switch (o.Type) {
    case OBJ_PEN: {
      sel_.PenDesc = o;
      const int old = sel_.Pen;
      sel_.Pen = -1;
      EnsurePen();
      Release(old);
      break;
    }
    case OBJ_BRUSH: {
      sel_.BrushDesc = o;
      const int old = sel_.Brush;
      sel_.Brush = -1;
      EnsureBrush();
      Release(old);
      break;
    }
    case OBJ_FONT:
      sel_.FontDesc = o;
      // Forces a new font at the next text even if scale, angle and character set stay the same,
      // since the face or height may differ.
      sel_.FontDirty = true;
      break;  // made when text needs it, in the text's character set
    default: break;
  }
}

void Converter::Polyline(const std::vector<POINT>& pts) {
  // At most 16000 points a record; runs share their end points.
  for (size_t start = 0; start + 1 < pts.size();) {
    // 20000 points give a run of 16000 and then, starting again at point 15999, one of 4001.
    // Without the shared point a gap would open between the runs.
    const size_t n = std::min<size_t>(pts.size() - start, 16000);
    WRecord r(META_POLYLINE);
    r.W(static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) r.W(pts[start + i].x).W(pts[start + i].y);
    Emit(r);
    start += n - 1;
  }
}

void Converter::Polygons(const std::vector<std::vector<POINT>>& polys) {
  std::vector<const std::vector<POINT>*> use;
  size_t total = 0;
  for (const auto& p : polys)
    if (p.size() >= 2 && p.size() < 16000) use.push_back(&p), total += p.size();
  // With at least two points in a figure and at most 60000 in all there are no more than 30000
  // figures, so the figure count fits its 16-bit word.
  if (use.empty() || total > 60000) return;
  if (use.size() == 1) {
    WRecord r(META_POLYGON);
    r.W(static_cast<int>(use[0]->size()));
    for (const POINT& q : *use[0]) r.W(q.x).W(q.y);
    Emit(r);
    return;
  }
  WRecord r(META_POLYPOLYGON);
  r.W(static_cast<int>(use.size()));
  for (const auto* p : use) r.W(static_cast<int>(p->size()));
  for (const auto* p : use)
    for (const POINT& q : *p) r.W(q.x).W(q.y);
  Emit(r);
}

// Device (Windows-metafile) figures drawn: filled as polygons, stroked as lines.
void Converter::Figures(const DShape& dev, bool fill, bool stroke) {
  std::vector<std::vector<POINT>> polys;
  for (const auto& f : dev) {
    std::vector<POINT> pts;
    for (const auto& p : f.Pts) {
      const POINT q{Clamp16(p.x), Clamp16(p.y)};
      // Neighbours that fall on the same point after rounding are dropped: x values 1.2, 1.3 and
      // 2.4 at the same y become 1 and 2.
      if (pts.empty() || q.x != pts.back().x || q.y != pts.back().y) pts.push_back(q);
    }
    if (!pts.empty()) polys.push_back(std::move(pts));
  }
  if (polys.empty()) return;
  if (fill) {
    // Called even when no outline is wanted, so that sel_.Pen is a real slot to go back to after
    // the null pen.
    EnsurePen();
    EnsureBrush();
    if (!stroke) {
      // Filled without an outline: a null pen for the moment.
      const int slot = NewSlot();
      Emit(WRecord(META_CREATEPENINDIRECT).W(PS_NULL).W(0).W(0).D(0));
      SelectSlot(slot);
      Polygons(polys);
      SelectSlot(sel_.Pen);
      // Released after the usual pen is back, so that the null pen is not selected when its delete
      // record comes.
      Release(slot);
    } else {
      Polygons(polys);
      // Open figures of a stroked and filled shape are closed by the polygon.
    }
    return;
  }
  if (!stroke) return;
  EnsurePen();
  for (size_t i = 0; i < polys.size(); ++i) {
    std::vector<POINT> pts = polys[i];
    if (dev[i].Closed && pts.size() > 1) pts.push_back(pts[0]);
    // A figure shrunk to a single point becomes a line of no length, as Polyline writes nothing
    // for one point.
    if (pts.size() == 1) pts.push_back(pts[0]);
    Polyline(pts);
  }
}

// Takes logical points and maps them here, so callers must not map them first. While a path is
// open the figures join it and nothing is written; fill and stroke then depend on the record that
// draws the path.
void Converter::AddPathOrDraw(DShape logical, bool fill, bool stroke) {
  for (auto& f : logical)
    for (auto& p : f.Pts) p = Map(p.x, p.y);
  if (pathOpen_) {
    for (auto& f : logical) path_.push_back(std::move(f));
    // The figures added are complete, so the next line begins one of its own.
    figureOpen_ = false;
    return;
  }
  Figures(logical, fill, stroke);
}

// Expects output units, not logical ones, and the brush it needs already selected. The parameters
// go in reverse: operation, height, width, y, x.
void Converter::PatchRect(const RECT& r, DWORD rop) {
  Emit(WRecord(META_PATBLT).D(rop).W(r.bottom - r.top).W(r.right - r.left).W(r.top).W(r.left));
}

void Converter::ClipRects(const std::vector<RECT>& rects, int mode) {
  if (mode == RGN_COPY) {
    // Back to no clip region (object 0 is never a region here), then the new one.
    Emit(WRecord(META_SELECTCLIPREGION).W(0));
    if (rects.empty()) return;
    mode = RGN_AND;
  }
  if (mode == RGN_AND) {
    // Intersecting with one rectangle after another would leave only what they have in common, so
    // the box round the whole list is used.
    RECT box = RegionBox(rects);
    Emit(WRecord(META_INTERSECTCLIPRECT).W(box.bottom).W(box.right).W(box.top).W(box.left));
  } else if (mode == RGN_DIFF) {
    for (const RECT& x : rects) Emit(WRecord(META_EXCLUDECLIPRECT).W(x.bottom).W(x.right).W(x.top).W(x.left));
  }
}

// A DIB drawn into a logical rectangle; the source in the DIB's coordinates
// (from the bottom for a bottom-up DIB) unless TopDownSource.
void Converter::Dib(const BYTE* info, std::uint64_t infoSize, const BYTE* bits, std::uint64_t bitsSize, UINT usage,
                    const RECT& dest, int xs, int ys, int ws, int hs, DWORD rop, bool topDownSource) {
  BITMAPINFOHEADER h;
  // Copied out because the bytes in the record need not be aligned; info has to hold at least
  // these 40 bytes.
  std::memcpy(&h, info, 40);
  std::vector<BYTE> packed(info, info + infoSize);
  packed.insert(packed.end(), bits, bits + bitsSize);
  // The record counts the rows of a bottom-up DIB from the bottom: with height 100, a part 30 high
  // that starts 10 from the top has ys = 100 - 10 - 30 = 60.
  if (topDownSource && h.biHeight > 0) ys = h.biHeight - ys - hs;
  // Two corners are mapped instead of calling MapBox, so a mirrored destination keeps a negative
  // width or height and the picture comes out mirrored.
  const DPoint a = Map(dest.left, dest.top), b = Map(dest.right, dest.bottom);
  const int x0 = Clamp16(a.x), y0 = Clamp16(a.y), x1 = Clamp16(b.x), y1 = Clamp16(b.y);
  WRecord r(META_STRETCHDIB);
  r.D(rop).W(static_cast<int>(usage)).W(hs).W(ws).W(ys).W(xs).W(y1 - y0).W(x1 - x0).W(y0).W(x0);
  r.Bytes(packed.data(), packed.size());
  Emit(r);
}

// Writes one text item. at is where its 40-byte description starts, and wide tells 16-bit strings
// from 8-bit ones. The order matters: the string settles the character set, the character set the
// font, and the bytes in that set the advances.
void Converter::Text(const ERec& r, size_t at, bool wide) {
  if (!r.Has(at + 40)) return;
  const LONG x = r.I32(at), y = r.I32(at + 4);
  const DWORD n = r.U32(at + 8), offString = r.U32(at + 12), opts = r.U32(at + 16);
  const RECT rc = r.Rect(at + 20);
  const DWORD offDx = r.U32(at + 36);
  if (n == 0 || n > 0x4000 || !r.Fits(offString, n, wide ? 2 : 1)) return;
  std::u16string s;
  for (DWORD i = 0; i < n; ++i)
    s.push_back(wide ? static_cast<char16_t>(r.U16(offString + 2 * i)) : static_cast<char16_t>(r.P[offString + i]));
  // With ETO_PDY the advances are x, y pairs 8 bytes apart, and adv takes the x of each.
  const bool pairs = opts & ETO_PDY;
  std::vector<double> adv(n, 0);
  bool haveDx = offDx && r.Fits(offDx, static_cast<std::uint64_t>(n) * (pairs ? 2 : 1), 4);
  if (haveDx)
    for (DWORD i = 0; i < n; ++i) adv[i] = r.I32(offDx + 4 * i * (pairs ? 2 : 1));
  // The bytes in a character set that has every character.
  UINT charset = sel_.FontDesc.Font.lfCharSet;
  std::string bytes;
  // Fills bytes and answers true only when the character set holds the whole string.
  // WideCharToMultiByte sets used when it had to put in a default character, and that counts as a
  // failure.
  auto tryCharset = [&](UINT cs) {
    if (cs == SYMBOL_CHARSET) {
      bytes.clear();
      for (char16_t c : s) {
        // Symbol characters may come as 0x00 to 0xFF or moved up to 0xF000 to 0xF0FF; the low byte
        // is the same, so 0xF041 becomes 0x41.
        if (c > 0xFF && (c < 0xF000 || c > 0xF0FF)) return false;
        bytes.push_back(static_cast<char>(c & 0xFF));
      }
      return true;
    }
    UINT cp = 1252;
    if (cs == DEFAULT_CHARSET || !CharsetToCodePageInfo(static_cast<BYTE>(cs), cp) || !IsValidCodePage(cp)) cp = 1252;
    BOOL used = FALSE;
    const int len = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, &used);
    if (len <= 0 || used) return false;
    bytes.assign(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), bytes.data(), len, nullptr, &used);
    return !used;
  };
  // The default set names no particular code page, so the text is tried, and the font made, as
  // ANSI.
  if (charset == DEFAULT_CHARSET) charset = ANSI_CHARSET;
  if (!tryCharset(charset)) {
    // The first set that holds the string wins. The single-byte sets come before the four East
    // Asian ones.
    static const UINT others[] = {ANSI_CHARSET, EASTEUROPE_CHARSET, RUSSIAN_CHARSET, GREEK_CHARSET, TURKISH_CHARSET,
                                  BALTIC_CHARSET, HEBREW_CHARSET, ARABIC_CHARSET, VIETNAMESE_CHARSET, THAI_CHARSET,
                                  SHIFTJIS_CHARSET, GB2312_CHARSET, HANGUL_CHARSET, CHINESEBIG5_CHARSET};
    bool found = false;
    for (UINT cs : others)
      if (tryCharset(cs)) {
        charset = cs, found = true;
        break;
      }
    if (!found) {
      // No set in the list holds the whole string, so 1252 is used with a question mark for each
      // character it lacks.
      charset = ANSI_CHARSET;
      bytes.clear();
      BOOL used = FALSE;
      const int len = WideCharToMultiByte(1252, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, "?", &used);
      bytes.assign(static_cast<size_t>(std::max(0, len)), '\0');
      WideCharToMultiByte(1252, 0, s.data(), static_cast<int>(s.size()), bytes.data(), len, "?", &used);
    }
  }
  // Has to come before the text record, since it may write and select a new font for this
  // character set and transform.
  EnsureFont(charset);
  // Advances per byte: a character's advance on its first byte, summed and
  // scaled along the baseline without drift.
  std::vector<int> dx;
  if (haveDx) {
    UINT cp = 1252;
    // In these four code pages a character may take two bytes.
    const bool dbcs = CharsetToCodePageInfo(static_cast<BYTE>(charset), cp) && (cp == 932 || cp == 936 || cp == 949 || cp == 950);
    const double scale = ScaleX();
    double sum = 0;
    long long placed = 0;
    size_t ci = 0;
    for (size_t bi = 0; bi < bytes.size(); ++bi) {
      double a = 0;
      const bool lead = dbcs && IsDBCSLeadByteEx(cp, static_cast<BYTE>(bytes[bi])) && bi + 1 < bytes.size();
      if (ci < adv.size()) {
        a = adv[ci];
        // A surrogate pair is one character.
        if (ci + 1 < s.size() && s[ci] >= 0xD800 && s[ci] < 0xDC00) a += adv[++ci];
        ++ci;
      }
      // The running sum is rounded and the differences are written, so rounding errors do not add
      // up. Advances of 3 at scale 0.5 sum to 1.5, 3 and 4.5, rounded to 2, 3 and 5, so dx is 2,
      // 1, 2; rounding each alone would give 2, 2, 2. The clamp keeps llround within its range.
      sum = std::clamp(sum + a * scale, -1e12, 1e12);
      const long long next = std::llround(sum);
      dx.push_back(Clamp16(static_cast<double>(next - placed)));
      placed = next;
      if (lead) {
        // The second byte gets an advance of 0, because the reader takes one value for each byte.
        dx.push_back(0);
        ++bi;
      }
    }
  }
  const POINT p = MapPt(x, y);
  WRecord rec(META_EXTTEXTOUT);
  // A rectangle is written just when one of these two options is set; WmfPlayer uses the same test
  // to find where the string starts.
  const UINT o = opts & (ETO_OPAQUE | ETO_CLIPPED);
  rec.W(p.y).W(p.x).W(static_cast<int>(bytes.size())).W(static_cast<int>(o));
  if (o) {
    const RECT b = MapBox(rc);
    rec.W(b.left).W(b.top).W(b.right).W(b.bottom);
  }
  rec.Bytes(bytes.data(), bytes.size());
  // Without advances in the source dx is empty, and the reader falls back on the font's widths.
  for (int v : dx) rec.W(v);
  Emit(rec);
}

// Converts one record. Offsets count from the record's start, with type and size in the first 8
// bytes. A record too short for its fields is skipped, as is a type not listed here.
void Converter::Play(const ERec& r) {
  // A page or world record changes page_ and writes nothing; its effect shows in the points mapped
  // afterwards.
  if (ApplyPageRecord(r, page_)) return;
  switch (r.Type) {
    // --- state
    case EMR_SAVEDC:
      Emit(WRecord(META_SAVEDC));
      saved_.push_back(SavedState{page_, sel_});
      // The saved state names the same slots as the current one, so one more holder keeps them
      // from being deleted while it is on the stack.
      Hold(sel_.Pen), Hold(sel_.Brush), Hold(sel_.Font);
      return;
    case EMR_RESTOREDC:
      if (r.Has(12)) {
        LONG rel = r.I32(8);
        const LONG depth = static_cast<LONG>(saved_.size());
        // A positive number counts from the first saved state: 1 with three saved becomes 1 - 3 -
        // 1 = -3. After this step rel has to be negative and within the stack, or the record is
        // ignored.
        if (rel > 0) rel = rel - depth - 1;
        if (rel >= 0 || -rel > depth) return;
        // Written before the releases below, so that the reader's DC has let go of the dropped
        // objects when their delete records come.
        Emit(WRecord(META_RESTOREDC).W(rel));
        // The states dropped let go of their objects; the restored one becomes current.
        Release(sel_.Pen), Release(sel_.Brush), Release(sel_.Font);
        // With depth 3 and rel -2, keep is 1: state 2 is released, state 1 becomes current and its
        // holds pass to sel_, and state 0 stays saved.
        const size_t keep = static_cast<size_t>(depth + rel);
        for (size_t i = saved_.size() - 1; i > keep; --i)
          Release(saved_[i].Sel.Pen), Release(saved_[i].Sel.Brush), Release(saved_[i].Sel.Font);
        page_ = saved_[keep].Page;
        sel_ = saved_[keep].Sel;
        saved_.resize(keep);
      }
      return;
    case EMR_SETBKMODE:
      if (r.Has(12)) Emit(WRecord(META_SETBKMODE).W(r.I32(8)));
      return;
    case EMR_SETPOLYFILLMODE:
      if (r.Has(12)) Emit(WRecord(META_SETPOLYFILLMODE).W(r.I32(8)));
      return;
    case EMR_SETROP2:
      if (r.Has(12)) Emit(WRecord(META_SETROP2).W(r.I32(8)));
      return;
    case EMR_SETSTRETCHBLTMODE:
      if (r.Has(12)) Emit(WRecord(META_SETSTRETCHBLTMODE).W(r.I32(8)));
      return;
    case EMR_SETTEXTALIGN:
      if (r.Has(12)) Emit(WRecord(META_SETTEXTALIGN).W(static_cast<int>(r.U32(8))));
      return;
    case EMR_SETTEXTCOLOR:
      if (r.Has(12)) Emit(WRecord(META_SETTEXTCOLOR).D(r.U32(8)));
      return;
    case EMR_SETBKCOLOR:
      if (r.Has(12)) Emit(WRecord(META_SETBKCOLOR).D(r.U32(8)));
      return;
    case EMR_SETARCDIRECTION:
      if (r.Has(12)) arcDirection_ = r.I32(8);
      return;
    case EMR_MOVETOEX:
      if (r.Has(16)) {
        // Kept in logical units, inside a path too, so that a later line or arc maps it with the
        // transform of its own moment.
        cur_ = POINT{r.I32(8), r.I32(12)};
        figureOpen_ = false;
        if (!pathOpen_) {
          const POINT p = MapPt(cur_.x, cur_.y);
          Emit(WRecord(META_MOVETO).W(p.y).W(p.x));
        }
      }
      return;
    // --- clipping
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
      if (r.Has(24)) {
        // MapBox puts the sides in order; a turned rectangle becomes the box round it.
        const RECT b = MapBox(r.Rect(8));
        Emit(WRecord(r.Type == EMR_INTERSECTCLIPRECT ? META_INTERSECTCLIPRECT : META_EXCLUDECLIPRECT)
                 .W(b.bottom).W(b.right).W(b.top).W(b.left));
      }
      return;
    case EMR_OFFSETCLIPRGN:
      if (r.Has(16)) {
        // The offset is a distance, not a position: taking off the image of the origin removes the
        // translation.
        const DPoint a = Map(0, 0), b = Map(r.I32(8), r.I32(12));
        Emit(WRecord(META_OFFSETCLIPRGN).W(Clamp16(b.y - a.y)).W(Clamp16(b.x - a.x)));
      }
      return;
    case EMR_EXTSELECTCLIPRGN: {
      if (!r.Has(16)) return;
      const DWORD bytes = r.U32(8);
      const int mode = r.I32(12);
      if (bytes == 0) {
        // A copy without region data means no clipping.
        if (mode == RGN_COPY) ClipRects({}, RGN_COPY);
        return;
      }
      const auto region = RecordRegionRects(r, 16, bytes);
      if (!region) return;
      std::vector<RECT> rects;
      for (const RECT& x : *region) rects.push_back(BaseBox(x));
      ClipRects(rects, mode);
      return;
    }
    // --- objects
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (!r.Has(12)) return;
      const DWORD index = r.U32(8);
      // Index 0 stands for the metafile itself and is no object; the upper limit keeps table_ at
      // 65536 entries or fewer.
      if (index == 0 || index > 0xFFFF) return;
      ObjectDesc o;
      if (r.Type == EMR_CREATEPEN && r.Has(28)) {
        o.Type = OBJ_PEN, o.PenStyle = r.U32(12), o.PenWidth = r.I32(16), o.Color = r.U32(24);
      } else if (r.Type == EMR_EXTCREATEPEN && r.Has(52)) {
        const DWORD style = r.U32(28);
        // The low 16 bits keep the line style, cap and join; the pen type goes into Cosmetic
        // instead.
        o.Type = OBJ_PEN, o.PenStyle = style & 0xFFFF, o.PenWidth = static_cast<LONG>(std::min<DWORD>(r.U32(32), 0x7FFFFFFF));
        o.Cosmetic = (style & PS_TYPE_MASK) == PS_COSMETIC;
        // The Windows pen record has no place for custom dashes or alternate pixels, so both
        // become dots.
        if ((style & PS_STYLE_MASK) == PS_USERSTYLE || (style & PS_STYLE_MASK) == PS_ALTERNATE)
          o.PenStyle = (o.PenStyle & ~PS_STYLE_MASK) | PS_DOT;
        o.Color = r.U32(40);
        if (r.U32(36) == BS_NULL) o.PenStyle = PS_NULL;
      } else if (r.Type == EMR_CREATEBRUSHINDIRECT && r.Has(24)) {
        o.Type = OBJ_BRUSH, o.BrushStyle = r.U32(12), o.Color = r.U32(16), o.Hatch = r.U32(20);
        if (o.BrushStyle != BS_NULL && o.BrushStyle != BS_HATCHED) o.BrushStyle = BS_SOLID;
        if (o.BrushStyle == BS_HATCHED && o.Hatch > HS_DIAGCROSS) o.BrushStyle = BS_SOLID;
      } else if ((r.Type == EMR_CREATEMONOBRUSH || r.Type == EMR_CREATEDIBPATTERNBRUSHPT) && r.Has(32)) {
        o.Type = OBJ_BRUSH;
        const DWORD offBmi = r.U32(16), cbBmi = r.U32(20), offBits = r.U32(24), cbBits = r.U32(28);
        std::uint64_t infoSize = 0, bitsSize = 0;
        // If the pattern fails these checks, Type is set already and the defaults make it a solid
        // black brush. Palette-index colours are refused because MakeBrush writes DIB_RGB_COLORS.
        if (r.Fits(offBmi, cbBmi, 1) && r.Fits(offBits, cbBits, 1) &&
            DibLayout(r.P + offBmi, cbBmi, r.U32(12), 1024 * 1024, &infoSize, &bitsSize) && bitsSize <= cbBits &&
            r.U32(12) == DIB_RGB_COLORS) {
          o.PatternDib.assign(r.P + offBmi, r.P + offBmi + infoSize);
          o.PatternDib.insert(o.PatternDib.end(), r.P + offBits, r.P + offBits + bitsSize);
        }
      } else if (r.Type == EMR_EXTCREATEFONTINDIRECTW && ReadRecordFont(r, o.Font)) {
        o.Type = OBJ_FONT;
      } else {
        return;
      }
      if (table_.size() <= index) table_.resize(index + 1);
      table_[index] = std::move(o);
      return;
    }
    case EMR_SELECTOBJECT:
      if (r.Has(12)) {
        const DWORD i = r.U32(8);
        if (i & ENHMETA_STOCK_OBJECT) Select(StockDesc(static_cast<int>(i & 0x7FFFFFFF)));
        else if (i < table_.size()) Select(table_[i]);
      }
      return;
    case EMR_DELETEOBJECT:
      // The selection has its own copy of the description, so this does not touch what is
      // selected; slots are freed by Release alone.
      if (r.Has(12) && r.U32(8) < table_.size()) table_[r.U32(8)] = ObjectDesc{};
      return;
    // --- drawing
    case EMR_LINETO:
      if (r.Has(16)) {
        const POINT to{r.I32(8), r.I32(12)};
        if (pathOpen_) {
          // A new figure begins at the current position; a line that continues one adds just its
          // end point.
          if (!figureOpen_ || path_.empty()) path_.push_back(DFigure{{Map(cur_.x, cur_.y)}, false}), figureOpen_ = true;
          path_.back().Pts.push_back(Map(to.x, to.y));
        } else {
          EnsurePen();
          const POINT p = MapPt(to.x, to.y);
          Emit(WRecord(META_LINETO).W(p.y).W(p.x));
        }
        cur_ = to;
      }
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
      if (!r.Has(28)) return;
      // Among these records the 16-bit kinds are numbered after the 32-bit ones, so one comparison
      // gives the point size, 4 or 8 bytes.
      const bool small = r.Type >= EMR_POLYBEZIER16;
      const DWORD n = r.U32(24);
      if (n == 0 || n > 0x100000 || !r.Fits(28, n, small ? 4 : 8)) return;
      std::vector<DPoint> pts;
      for (DWORD i = 0; i < n; ++i)
        pts.push_back(small ? DPoint{static_cast<double>(static_cast<std::int16_t>(r.U16(28 + 4 * i))),
                                     static_cast<double>(static_cast<std::int16_t>(r.U16(30 + 4 * i)))}
                            : DPoint{static_cast<double>(r.I32(28 + 8 * i)), static_cast<double>(r.I32(32 + 8 * i))});
      const DWORD kind = small ? Emr32BitTwin(r.Type) : r.Type;
      DFigure f;
      const bool to = kind == EMR_POLYBEZIERTO || kind == EMR_POLYLINETO;
      if (to) f.Pts.push_back(Map(cur_.x, cur_.y));
      for (const auto& p : pts) {
        if (kind == EMR_POLYBEZIER || kind == EMR_POLYBEZIERTO) break;
        f.Pts.push_back(Map(p.x, p.y));
      }
      if (kind == EMR_POLYBEZIER || kind == EMR_POLYBEZIERTO) {
        // Seven points of an EMR_POLYBEZIER are a start and two curves, taken at i = 1 and 4; an
        // EMR_POLYBEZIERTO starts at the current position, so i begins at 0. Points left after the
        // last full three are not used. Mapping the control points is enough, since the transform
        // is affine.
        size_t i = 0;
        if (kind == EMR_POLYBEZIER) f.Pts.push_back(Map(pts[0].x, pts[0].y)), i = 1;
        for (; i + 2 < pts.size(); i += 3)
          AppendBezier(f.Pts, f.Pts.back(), Map(pts[i].x, pts[i].y), Map(pts[i + 1].x, pts[i + 1].y), Map(pts[i + 2].x, pts[i + 2].y));
      }
      f.Closed = kind == EMR_POLYGON;
      if (to) cur_ = POINT{static_cast<LONG>(pts.back().x), static_cast<LONG>(pts.back().y)};
      if (pathOpen_) {
        if (to && figureOpen_ && !path_.empty()) {
          // The first new point repeats the current position, where the open figure already ends,
          // so it is left out.
          path_.back().Pts.insert(path_.back().Pts.end(), f.Pts.begin() + 1, f.Pts.end());
        } else {
          path_.push_back(std::move(f));
          figureOpen_ = to;
        }
        return;
      }
      Figures(DShape{std::move(f)}, kind == EMR_POLYGON, true);
      // A polyline record does not move the reader's current position, so it is moved here for a
      // line that may follow.
      if (to) {
        const POINT p = MapPt(cur_.x, cur_.y);
        Emit(WRecord(META_MOVETO).W(p.y).W(p.x));
      }
      return;
    }
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16: {
      if (!r.Has(32)) return;
      const bool small = r.Type >= EMR_POLYBEZIER16;
      const DWORD polys = r.U32(24), total = r.U32(28);
      if (polys == 0 || polys > 0x10000 || !r.Fits(32, polys, 4)) return;
      const size_t at = 32 + 4ull * polys;
      if (total > 0x100000 || !r.Fits(at, total, small ? 4 : 8)) return;
      DShape shape;
      DWORD k = 0;
      for (DWORD i = 0; i < polys; ++i) {
        const DWORD c = r.U32(32 + 4 * i);
        // Compared with what is left of total, so that the counts cannot lead past the points
        // checked above.
        if (c > total - k) return;
        DFigure f;
        f.Closed = r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16;
        for (DWORD j = 0; j < c; ++j, ++k) {
          const double x = small ? static_cast<std::int16_t>(r.U16(at + 4 * k)) : r.I32(at + 8 * k);
          const double y = small ? static_cast<std::int16_t>(r.U16(at + 4 * k + 2)) : r.I32(at + 8 * k + 4);
          f.Pts.push_back(DPoint{x, y});
        }
        shape.push_back(std::move(f));
      }
      const bool closed = r.Type == EMR_POLYPOLYGON || r.Type == EMR_POLYPOLYGON16;
      AddPathOrDraw(std::move(shape), closed, true);
      return;
    }
    case EMR_RECTANGLE:
    case EMR_ELLIPSE:
    case EMR_ROUNDRECT:
      if (r.Has(24)) {
        const RECT b = r.Rect(8);
        // The Windows records draw upright shapes only, and a path takes points, so a turned shape
        // or one inside a path goes on below as a figure.
        if (!Turned() && !pathOpen_) {
          EnsurePen();
          EnsureBrush();
          const RECT m = MapBox(b);
          if (r.Type == EMR_RECTANGLE) Emit(WRecord(META_RECTANGLE).W(m.bottom).W(m.right).W(m.top).W(m.left));
          else if (r.Type == EMR_ELLIPSE) Emit(WRecord(META_ELLIPSE).W(m.bottom).W(m.right).W(m.top).W(m.left));
          else if (r.Has(32))
            Emit(WRecord(META_ROUNDRECT).W(Clamp16(std::abs(r.I32(28) * ScaleY()))).W(Clamp16(std::abs(r.I32(24) * ScaleX())))
                     .W(m.bottom).W(m.right).W(m.top).W(m.left));
          return;
        }
        DFigure f;
        f.Closed = true;
        if (r.Type == EMR_RECTANGLE || r.Type == EMR_ROUNDRECT) {
          f.Pts = {DPoint{static_cast<double>(b.left), static_cast<double>(b.top)}, DPoint{static_cast<double>(b.right), static_cast<double>(b.top)},
                   DPoint{static_cast<double>(b.right), static_cast<double>(b.bottom)}, DPoint{static_cast<double>(b.left), static_cast<double>(b.bottom)}};
        } else {
          // The same point as start and end, the middle of the right side, stands for the whole
          // ellipse. The sum is formed in 64 bits so that it cannot overflow.
          const POINT right{b.right, static_cast<LONG>((static_cast<long long>(b.top) + b.bottom) / 2)};
          f.Pts = ArcPoints(b, right, right, false, true);
        }
        AddPathOrDraw(DShape{std::move(f)}, true, true);
      }
      return;
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
      if (r.Has(40)) {
        const RECT b = r.Rect(8);
        POINT s{r.I32(24), r.I32(28)}, e{r.I32(32), r.I32(36)};
        const XFORM m = Full();
        // A negative determinant means that the transform mirrors, which reverses the way the arc
        // runs. Start and end are swapped below for a clockwise arc or a mirrored one; when both
        // hold, the two reversals cancel and no swap is made.
        const bool flips = static_cast<double>(m.eM11) * m.eM22 - static_cast<double>(m.eM12) * m.eM21 < 0;
        // EMR_ARCTO has no Windows record of its own: it also draws a line from the current
        // position and moves it, so it takes the way through ArcPoints.
        if (!Turned() && !pathOpen_ && r.Type != EMR_ARCTO) {
          EnsurePen();
          EnsureBrush();
          // Windows metafiles draw arcs counter-clockwise only.
          if (flips != (arcDirection_ == AD_CLOCKWISE)) std::swap(s, e);
          const RECT mb = MapBox(b);
          const POINT ms = MapPt(s.x, s.y), me = MapPt(e.x, e.y);
          const WORD fn = r.Type == EMR_ARC ? META_ARC : r.Type == EMR_CHORD ? META_CHORD : META_PIE;
          Emit(WRecord(fn).W(me.y).W(me.x).W(ms.y).W(ms.x).W(mb.bottom).W(mb.right).W(mb.top).W(mb.left));
          return;
        }
        DFigure f;
        // A start point equal to the end point asks for the full ellipse.
        f.Pts = ArcPoints(b, s, e, arcDirection_ == AD_CLOCKWISE, s.x == e.x && s.y == e.y);
        // The outline of a pie runs through the centre of its box, and closing the figure joins
        // that to the arc's start.
        if (r.Type == EMR_PIE) f.Pts.push_back(DPoint{(static_cast<double>(b.left) + b.right) / 2, (static_cast<double>(b.top) + b.bottom) / 2});
        f.Closed = r.Type == EMR_PIE || r.Type == EMR_CHORD;
        if (r.Type == EMR_ARCTO) {
          // The line from the current position to the start of the arc belongs to the figure.
          f.Pts.insert(f.Pts.begin(), DPoint{static_cast<double>(cur_.x), static_cast<double>(cur_.y)});
          cur_ = POINT{static_cast<LONG>(std::lround(f.Pts.back().x)), static_cast<LONG>(std::lround(f.Pts.back().y))};
        }
        const bool closed = f.Closed;
        AddPathOrDraw(DShape{std::move(f)}, closed, true);
        if (r.Type == EMR_ARCTO && !pathOpen_) {
          const POINT p = MapPt(cur_.x, cur_.y);
          Emit(WRecord(META_MOVETO).W(p.y).W(p.x));
        }
      }
      return;
    case EMR_SETPIXELV:
      if (r.Has(20)) {
        const POINT p = MapPt(r.I32(8), r.I32(12));
        Emit(WRecord(META_SETPIXEL).D(r.U32(16)).W(p.y).W(p.x));
      }
      return;
    // --- paths
    case EMR_BEGINPATH:
      // A path left over from before is dropped. While pathOpen_ is set, lines, curves and shapes
      // add to path_ and write nothing.
      pathOpen_ = true;
      figureOpen_ = false;
      path_.clear();
      return;
    case EMR_ENDPATH:
      // The figures stay in path_ for the fill, stroke or clip record that comes after.
      pathOpen_ = false;
      return;
    case EMR_ABORTPATH:
      pathOpen_ = false;
      path_.clear();
      return;
    case EMR_CLOSEFIGURE:
      if (!path_.empty()) path_.back().Closed = true;
      figureOpen_ = false;
      return;
    case EMR_FILLPATH:
    case EMR_STROKEPATH:
    case EMR_STROKEANDFILLPATH: {
      pathOpen_ = false;
      // Drawing uses the path up, so a second such record finds no figures and draws nothing.
      DShape p = std::move(path_);
      path_.clear();
      Figures(p, r.Type != EMR_STROKEPATH, r.Type != EMR_FILLPATH);
      return;
    }
    case EMR_SELECTCLIPPATH:
      if (r.Has(12) && !path_.empty()) {
        // Starts inside out, so that the first point sets the sides. The points are in output
        // units already and need no mapping; their box becomes the clip.
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const auto& f : path_)
          for (const auto& p : f.Pts) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        path_.clear();
        pathOpen_ = false;
        ClipRects({RECT{Clamp16(x0), Clamp16(y0), Clamp16(x1), Clamp16(y1)}}, r.I32(8));
      }
      return;
    // --- regions
    case EMR_FILLRGN:
    case EMR_PAINTRGN:
    case EMR_INVERTRGN: {
      const bool fill = r.Type == EMR_FILLRGN;
      // A fill record has a brush index before its region, which puts the region 4 bytes later.
      const size_t at = fill ? 32 : 28;
      if (!r.Has(at)) return;
      const auto region = RecordRegionRects(r, at, r.U32(24));
      if (!region) return;
      int temp = -1;
      if (fill) {
        const DWORD bi = r.U32(28);
        ObjectDesc b = (bi & ENHMETA_STOCK_OBJECT) ? StockDesc(static_cast<int>(bi & 0x7FFFFFFF))
                       : bi < table_.size() ? table_[bi]
                                            : ObjectDesc{};
        if (b.Type != OBJ_BRUSH) return;
        // A brush for this record alone; the selected one keeps its slot in the meantime.
        temp = MakeBrush(b);
        SelectSlot(temp);
      } else if (r.Type == EMR_PAINTRGN) {
        EnsureBrush();
      }
      // These regions are in logical units, unlike clip regions, so the whole transform applies to
      // each rectangle.
      for (const RECT& x : *region) PatchRect(MapBox(x), r.Type == EMR_INVERTRGN ? DSTINVERT : PATCOPY);
      if (temp >= 0) {
        // EnsureBrush writes a select record only when it has to make the brush, so the slot is
        // selected explicitly as well before temp is released.
        EnsureBrush();
        SelectSlot(sel_.Brush);
        Release(temp);
      }
      return;
    }
    // --- text
    case EMR_EXTTEXTOUTW:
    case EMR_EXTTEXTOUTA:
      if (r.Has(8 + sizeof(EmrTextFixed))) Text(r, 36, r.Type == EMR_EXTTEXTOUTW);
      return;
    case EMR_POLYTEXTOUTW:
    case EMR_POLYTEXTOUTA:
      if (r.Has(40)) {
        const DWORD n = r.U32(36);
        if (!r.Fits(40, n, 40)) return;
        for (DWORD i = 0; i < n; ++i) Text(r, 40 + 40 * i, r.Type == EMR_POLYTEXTOUTW);
      }
      return;
    // --- bitmaps
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT: {
      // These kinds have a source size of their own in the 8 bytes after the first 100; for the
      // others it equals the destination size.
      const bool sized = r.Type == EMR_STRETCHBLT || r.Type == EMR_ALPHABLEND || r.Type == EMR_TRANSPARENTBLT;
      if (!r.Has(100 + (sized ? 8 : 0))) return;
      const LONG x = r.I32(24), y = r.I32(28), w = r.I32(32), h = r.I32(36);
      DWORD rop = r.U32(40);
      const LONG xs = r.I32(44), ys = r.I32(48);
      const DWORD usage = r.U32(80), offBmi = r.U32(84), cbBmi = r.U32(88), offBits = r.U32(92), cbBits = r.U32(96);
      const LONG ws = sized ? r.I32(100) : w, hs = sized ? r.I32(104) : h;
      if (!SaneBlitBox(x, y, w, h) || !SaneBlitBox(xs, ys, ws, hs)) return;
      // Without a source bitmap a blit is a fill with the current brush. In the other kinds the
      // field at 40 is not a plain raster operation, so nothing is drawn.
      if (cbBmi == 0) {
        if (r.Type == EMR_BITBLT || r.Type == EMR_STRETCHBLT) {
          EnsureBrush();
          PatchRect(MapBox(RECT{x, y, x + w, y + h}), rop);
        }
        return;
      }
      std::uint64_t infoSize = 0, bitsSize = 0, pixels = 0;
      // SpendPixels comes last, so a record refused by an earlier test takes nothing from the
      // budget.
      if (!r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1) ||
          !DibLayout(r.P + offBmi, cbBmi, usage, budget_, &infoSize, &bitsSize, &pixels) || bitsSize > cbBits ||
          !SpendPixels(budget_, pixels))
        return;
      // In these kinds the field at 40 has another meaning, for EMR_ALPHABLEND the blend settings
      // read below, so a plain copy takes its place.
      if (r.Type == EMR_ALPHABLEND || r.Type == EMR_TRANSPARENTBLT || r.Type == EMR_MASKBLT) rop = SRCCOPY;
      if (r.Type == EMR_ALPHABLEND) {
        // Blended over white: the picture a reader without alpha shows.
        std::vector<BYTE> info(r.P + offBmi, r.P + offBmi + infoSize), bits(r.P + offBits, r.P + offBits + bitsSize);
        BITMAPINFOHEADER bh;
        std::memcpy(&bh, info.data(), 40);
        const DWORD packed = r.U32(40);
        // The opacity for the whole picture, 0 to 255; the byte above it says whether pixels have
        // an alpha of their own.
        const unsigned ca = (packed >> 16) & 0xFF;
        const bool perPixel = ((packed >> 24) & AC_SRC_ALPHA) && bh.biBitCount == 32 && bh.biCompression == BI_RGB;
        if (bh.biBitCount == 32 && bh.biCompression == BI_RGB) {
          for (size_t i = 0; i + 3 < bits.size(); i += 4) {
            const unsigned a = perPixel ? bits[i + 3] : 255;
            for (int c = 0; c < 3; ++c) {
              // With per-pixel alpha the colours are multiplied by it already; without it a is 255
              // and the value stays as it is.
              const unsigned v = perPixel ? bits[i + c] : bits[i + c] * a / 255;
              // Black at half opacity, v = 0, a = 255 and ca = 128, gives (0 + 32385 + 127) / 255
              // = 127. A pixel with v = 0 and a = 0 gives 255, plain white. The limit of 255
              // catches colours greater than their alpha.
              bits[i + c] = static_cast<BYTE>(std::min(255u, (v * ca + 255 * (255 * 255 - a * ca) / 255 + 127) / 255));
            }
            bits[i + 3] = 0;
          }
        }
        Dib(info.data(), infoSize, bits.data(), bitsSize, usage, RECT{x, y, x + w, y + h}, xs, ys, ws, hs, rop, true);
        return;
      }
      // Blits count source rows from the top, hence true; Dib turns that round for a bottom-up
      // bitmap.
      Dib(r.P + offBmi, infoSize, r.P + offBits, bitsSize, usage, RECT{x, y, x + w, y + h}, xs, ys, ws, hs, rop, true);
      return;
    }
    case EMR_STRETCHDIBITS:
    case EMR_SETDIBITSTODEVICE: {
      const bool stretch = r.Type == EMR_STRETCHDIBITS;
      if (!r.Has(stretch ? 80 : 76)) return;
      const LONG x = r.I32(24), y = r.I32(28), xs = r.I32(32), ys = r.I32(36), ws = r.I32(40), hs = r.I32(44);
      const DWORD offBmi = r.U32(48), cbBmi = r.U32(52), offBits = r.U32(56), cbBits = r.U32(60), usage = r.U32(64);
      const DWORD rop = stretch ? r.U32(68) : SRCCOPY;
      // EMR_SETDIBITSTODEVICE has no destination size and is drawn at the size of its source.
      const LONG w = stretch ? r.I32(72) : ws, h = stretch ? r.I32(76) : hs;
      if (!SaneBlitBox(x, y, w, h) || !SaneBlitBox(xs, ys, ws, hs)) return;
      std::uint64_t infoSize = 0, bitsSize = 0, pixels = 0;
      if (!r.Fits(offBmi, cbBmi, 1) || !r.Fits(offBits, cbBits, 1) ||
          !DibLayout(r.P + offBmi, cbBmi, usage, budget_, &infoSize, &bitsSize, &pixels) || bitsSize > cbBits ||
          !SpendPixels(budget_, pixels))
        return;
      // These records already give ys as the DIB counts it, so Dib must leave it alone.
      Dib(r.P + offBmi, infoSize, r.P + offBits, bitsSize, usage, RECT{x, y, x + w, y + h}, xs, ys, ws, hs, rop, false);
      return;
    }
    default:
      return;
  }
}

std::vector<BYTE> Converter::Finish() {
  // To be called once, after the last Play, since it closes the list of records and empties out_.
  Emit(WRecord(META_EOF));
  // The header, and the window the picture is drawn in.
  std::vector<BYTE> all;
  auto put = [&](WORD v) { all.push_back(static_cast<BYTE>(v)), all.push_back(static_cast<BYTE>(v >> 8)); };
  std::vector<BYTE> head;
  // The window records have to come before the picture but are written last. Taking the picture
  // out of out_ lets Emit build them in an empty buffer and count them in maxRecord_.
  std::swap(out_, head);
  Emit(WRecord(META_SETMAPMODE).W(MM_ANISOTROPIC));
  Emit(WRecord(META_SETWINDOWORG).W(0).W(0));
  Emit(WRecord(META_SETWINDOWEXT).W(height_).W(width_));
  std::vector<BYTE> prologue;
  std::swap(out_, prologue);
  // In words, with the 9 of the header. A picture of just the end record has 28 bytes of prologue
  // and 6 of records: 9 + 34 / 2 = 26.
  const DWORD words = static_cast<DWORD>(9 + (prologue.size() + head.size()) / 2);
  put(1), put(9), put(0x300), put(static_cast<WORD>(words)), put(static_cast<WORD>(words >> 16));
  put(static_cast<WORD>(std::min<size_t>(std::max<size_t>(slots_.size(), 1), 0xFFFF)));
  put(static_cast<WORD>(maxRecord_)), put(static_cast<WORD>(maxRecord_ >> 16)), put(0);
  all.insert(all.end(), prologue.begin(), prologue.end());
  all.insert(all.end(), head.begin(), head.end());
  return all;
}

}  // namespace

// Gives the size needed when buffer is null, 0 when the buffer is too small, and otherwise the
// number of bytes written. The whole conversion runs in each of these cases, as the size is not
// known before.
UINT GetWinMetaFileBits(HENHMETAFILE m, UINT size, BYTE* buffer, int, HDC ref) {
  if (!m) return 0;
  ENHMETAHEADER h;
  std::memcpy(&h, m->Bits.data(), sizeof h);
  // The window: the frame in the reference device's pixels.
  HDC screen = nullptr;
  if (!ref) ref = screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  const int hres = GetDeviceCaps(ref, HORZRES), vres = GetDeviceCaps(ref, VERTRES);
  const int hsize = GetDeviceCaps(ref, HORZSIZE), vsize = GetDeviceCaps(ref, VERTSIZE);
  // Only a DC made here is deleted; the caller's ref is left alone.
  if (screen) DeleteDC(screen);
  // v is in hundredths of a millimetre: 2646 on 1920 pixels over 508 mm is about 100 pixels. A
  // device that reports no size in millimetres counts as 96 pixels to the inch, which gives about
  // 100 as well.
  auto px = [](double v, int res, int mm) { return mm > 0 ? v * res / (mm * 100.0) : v * 96 / 2540.0; };
  const double fw = px(static_cast<double>(h.rclFrame.right) - h.rclFrame.left, hres, hsize);
  const double fh = px(static_cast<double>(h.rclFrame.bottom) - h.rclFrame.top, vres, vsize);
  // The extents are written as signed 16-bit words and must not be 0, hence the limits of 1 and
  // 32767.
  const int w = static_cast<int>(std::lround(std::clamp(fw, 1.0, 32767.0)));
  const int hh = static_cast<int>(std::lround(std::clamp(fh, 1.0, 32767.0)));
  Converter c(h, w, hh);
  const std::vector<BYTE>& b = m->Bits;
  for (size_t pos = 0; pos + 8 <= b.size();) {
    const ERec r = ERec::At(b.data() + pos);
    // A size smaller than the type and size fields themselves could keep the walk from moving on,
    // so it ends there and the records before it are kept.
    if (r.Size < 8) break;
    c.Play(r);
    pos += r.Size;
  }
  const std::vector<BYTE> out = c.Finish();
  if (!buffer) return static_cast<UINT>(out.size());
  if (size < out.size()) return 0;
  std::memcpy(buffer, out.data(), out.size());
  return static_cast<UINT>(out.size());
}
