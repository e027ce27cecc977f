// Lines, polygons, rectangles, ellipses, arcs, Bezier curves and paths.
//
// Every shape becomes figures of device points (unrounded, a whole number
// being a pixel's top-left corner for fills and its centre for one-pixel
// lines, as GDI draws). Fills and wide pens are rasterized without
// antialiasing through cairo into a coverage mask, which is then painted with
// the brush or pen colour and the DC's mix mode on any bitmap format; on a
// printer the figures go to cairo directly. One-pixel pens draw Bresenham
// lines, with GDI's dashes, mix modes and last pixel left out.
#include <algorithm>
#include <cmath>
#include <cstring>

#include <cairo.h>

#include "platform/gdi/GdiInternal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A DC without a pen counts as having a null pen. StrokeShapeDevice and DrawLineDev test this
// first, which is why ThinLine and PenCapJoin can use the pen without a check.
bool PenIsNull(const GdiDC* d) { return !d->S.Pen || d->S.Pen->Log.lopnStyle == PS_NULL; }
bool BrushIsNull(const GdiBrush* b) { return !b || b->Log.lbStyle == BS_NULL; }

// The pen's width in device pixels: 1 for cosmetic pens and width 0,
// otherwise the logical width scaled (never below 1).
double PenDeviceWidth(const GdiDC* d) {
  const GdiPen* p = d->S.Pen;
  if (!p) return 1;
  if (p->Extended && (p->ExtStyle & PS_TYPE_MASK) == PS_COSMETIC) return 1;
  // A logical width of 1 stays one pixel at any scale, while larger widths grow with it: at a
  // ScaleX of 4, width 1 gives 1 but width 2 gives 8.
  if (p->Log.lopnWidth.x <= 1) return 1;
  return std::max(1.0, std::abs(p->Log.lopnWidth.x * d->ScaleX()));
}

// The cap and join of a wide pen (round for pens of CreatePen).
void PenCapJoin(const GdiPen* p, cairo_line_cap_t* cap, cairo_line_join_t* join) {
  *cap = CAIRO_LINE_CAP_ROUND;
  *join = CAIRO_LINE_JOIN_ROUND;
  if (!p->Extended) return;
  switch (p->ExtStyle & PS_ENDCAP_MASK) {
    case PS_ENDCAP_SQUARE: *cap = CAIRO_LINE_CAP_SQUARE; break;
    case PS_ENDCAP_FLAT: *cap = CAIRO_LINE_CAP_BUTT; break;
    default: break;
  }
  switch (p->ExtStyle & PS_JOIN_MASK) {
    case PS_JOIN_BEVEL: *join = CAIRO_LINE_JOIN_BEVEL; break;
    case PS_JOIN_MITER: *join = CAIRO_LINE_JOIN_MITER; break;
    default: break;
  }
}

// Dashes of a wide pen in device pixels (empty: solid).
std::vector<double> PenDashes(const GdiPen* p, double width) {
  std::vector<double> out;
  if (p->Extended && (p->ExtStyle & PS_STYLE_MASK) == PS_USERSTYLE) {
    // User dash lengths count in pen widths, so an entry of 3 on a pen 4 pixels wide is 12 pixels.
    // The floor of 0.5 matters for zero entries, since cairo rejects a dash list that is all
    // zeros.
    for (DWORD v : p->Dashes) out.push_back(std::max(0.5, v * width));
    return out;
  }
  // Lengths of dash and gap in turn, as multiples of the width: PS_DASH on a pen 5 pixels wide
  // gives 15 on and 5 off.
  switch (p->Log.lopnStyle) {
    case PS_DASH: out = {3, 1}; break;
    case PS_DOT: out = {1, 1}; break;
    case PS_DASHDOT: out = {3, 1, 1, 1}; break;
    case PS_DASHDOTDOT: out = {3, 1, 1, 1, 1, 1}; break;
    default: return out;
  }
  for (double& v : out) v *= width;
  return out;
}

// Cairo's fixed-point coordinates end near 8 million: points beyond any
// surface are pulled in (only shapes of damaged pictures reach them).
double CairoSafe(double v) {
  // The comparisons are negated so that NaN, which fails every ordered comparison, is caught here
  // and becomes -4e6 instead of reaching cairo.
  if (!(v > -4e6)) return -4e6;
  if (!(v < 4e6)) return 4e6;
  return v;
}

// Only adds to the context's current path; the caller fills or strokes it. Fills pass offset 0 and
// closeAll, while strokes pass 0.5 and let each figure's Closed flag decide.
void AppendPath(cairo_t* cr, const DShape& shape, double offset, bool closeAll) {
  for (const auto& f : shape) {
    if (f.Pts.empty()) continue;
    cairo_move_to(cr, CairoSafe(f.Pts[0].x + offset), CairoSafe(f.Pts[0].y + offset));
    for (size_t i = 1; i < f.Pts.size(); ++i)
      cairo_line_to(cr, CairoSafe(f.Pts[i].x + offset), CairoSafe(f.Pts[i].y + offset));
    if (f.Closed || closeAll) cairo_close_path(cr);
  }
}

// The device box of a shape, grown by Margin and limited to Limit.
RECT ShapeBox(const DShape& shape, double margin, const RECT& limit) {
  // The bounds start inside out, so a shape without points leaves x0 above x1 and yields the empty
  // box below.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const auto& f : shape)
    for (const auto& p : f.Pts) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  if (x0 > x1) return RECT{};
  // Limits the value while it is still a double, because converting one that does not fit into a
  // LONG is undefined. NaN ends up at lo.
  auto clampL = [](double v, LONG lo, LONG hi) {
    if (!(v > lo)) return lo;
    if (!(v < hi)) return hi;
    return static_cast<LONG>(v);
  };
  // Right and bottom are exclusive, hence the extra 1: a largest x of 10 without margin gives a
  // right edge of 11, and pixel column 10 stays inside.
  RECT r{clampL(std::floor(x0 - margin), limit.left, limit.right), clampL(std::floor(y0 - margin), limit.top, limit.bottom),
         clampL(std::ceil(x1 + margin) + 1, limit.left, limit.right),
         clampL(std::ceil(y1 + margin) + 1, limit.top, limit.bottom)};
  return r;
}

// A coverage mask over Box: one byte a pixel, non-zero where the shape is.
struct Mask {
  // In device coordinates, while Bits starts at the box's top-left corner; readers must subtract
  // Box.left and Box.top.
  RECT Box{};
  // Bytes from one row to the next. Cairo chooses it, and it can be larger than the box's width.
  int Stride = 0;
  std::vector<std::uint8_t> Bits;
  bool Empty() const { return Box.right <= Box.left || Box.bottom <= Box.top; }
  // There is no bounds check: the point must lie inside Box.
  bool At(int x, int y) const { return Bits[static_cast<size_t>(y - Box.top) * Stride + (x - Box.left)] != 0; }
};

// Rasterizes without antialiasing: Fill (with the rule) or a stroke of
// Width with the pen's caps, joins and dashes.
Mask Rasterize(const DShape& shape, const RECT& limit, bool fill, bool winding, double width, const GdiPen* pen,
               float miter) {
  Mask m;
  // A stroke reaches half its width to each side, and the corner of a square cap about 0.71 of it.
  // Growing the box by the whole width leaves room for that.
  m.Box = ShapeBox(shape, fill ? 0 : width, limit);
  // An empty box returns before any surface is made, with Bits empty as well, so users of the mask
  // must ask Empty() first.
  if (m.Empty()) return m;
  const int w = m.Box.right - m.Box.left, h = m.Box.bottom - m.Box.top;
  m.Stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
  m.Bits.assign(static_cast<size_t>(m.Stride) * h, 0);
  // Cairo draws straight into m.Bits. The vector must not be resized or released until the surface
  // is destroyed.
  cairo_surface_t* s = cairo_image_surface_create_for_data(m.Bits.data(), CAIRO_FORMAT_A8, w, h, m.Stride);
  cairo_t* cr = cairo_create(s);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  // Shifts device coordinates so that the box's top-left corner falls on the surface's origin.
  cairo_translate(cr, -m.Box.left, -m.Box.top);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  if (fill) {
    AppendPath(cr, shape, 0, true);
    cairo_set_fill_rule(cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  } else {
    cairo_line_cap_t cap;
    cairo_line_join_t join;
    PenCapJoin(pen, &cap, &join);
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    cairo_set_miter_limit(cr, miter);
    cairo_set_line_width(cr, width);
    std::vector<double> dashes = PenDashes(pen, width);
    if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    // A line through a pixel's centre.
    AppendPath(cr, shape, 0.5, false);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  // The flush makes sure that everything drawn has arrived in m.Bits before the mask is handed
  // back.
  cairo_surface_flush(s);
  cairo_surface_destroy(s);
  return m;
}

// Paints the mask: Color (a pen) or the brush's pixels, combined with the
// destination by the DC's mix mode, inside the clip region.
void PaintMask(GdiDC* d, const Mask& m, const GdiBrush* brush, COLORREF color) {
  if (m.Empty() || !d->HasPixels()) return;
  // Pixels are read and written directly below, so the work is bracketed by FlushCairo here and
  // MarkCairoDirty at the end, as cairo requires of a surface changed behind its back.
  FlushCairo(d);
  GdiBitmap* bm = d->S.Bitmap;
  const std::uint32_t vmask = ValueMask(bm);
  // Pens come without a brush and count as solid. One raw value then serves the whole mask;
  // pattern and hatch brushes are asked again for each pixel.
  const bool solid = !brush || (brush->Log.lbStyle != BS_PATTERN && brush->Hatch < 0);
  const std::uint32_t solidRaw = bm->ColorToRaw(brush && solid ? BrushColorAt(d, brush, 0, 0) : color);
  const int rop2 = d->S.Rop2;
  // The clip rectangles have to be disjoint. With R2_XORPEN a pixel lying in two of them would be
  // mixed twice and so come back unchanged.
  for (const auto& c : d->ClipRects()) {
    RECT x;
    if (!IntersectRect(&x, &c, &m.Box)) continue;
    for (int y = x.top; y < x.bottom; ++y) {
      // Moved back by Box.left so that cov can be indexed with device x: with Box.left at 100,
      // cov[100] is the row's first byte.
      const std::uint8_t* cov = m.Bits.data() + static_cast<size_t>(y - m.Box.top) * m.Stride - m.Box.left;
      // Shortcut for plain copying to 32-bit pixels: the finished value is the same for the whole
      // row and nothing has to be read back. Other formats, mix modes and brushes take the slower
      // loop below.
      if (solid && rop2 == R2_COPYPEN && bm->Bpp == 32 && bm->Compression != BI_BITFIELDS) {
        auto* row = reinterpret_cast<std::uint32_t*>(bm->Row(y));
        const std::uint32_t v = (solidRaw & vmask) | bm->AlphaOr;
        for (int px = x.left; px < x.right; ++px)
          if (cov[px]) row[px] = v;
        continue;
      }
      for (int px = x.left; px < x.right; ++px) {
        if (!cov[px]) continue;
        std::uint32_t p = solidRaw;
        if (!solid) {
          // The gaps of a hatch brush come back as CLR_INVALID, and the destination keeps its
          // pixel there.
          if (brush->Hatch >= 0 && BrushColorAt(d, brush, px, y) == CLR_INVALID) continue;
          p = BrushRaw(d, brush, bm, px, y);
        }
        // The old pixel is fetched only when the mix mode needs it; R2_COPYPEN skips the read.
        const std::uint32_t v = rop2 == R2_COPYPEN ? p : Rop2Apply(rop2, p, bm->GetRaw(px, y));
        bm->SetRaw(px, y, v & vmask);
      }
    }
  }
  MarkCairoDirty(d);
}

// A one-pixel line: Bresenham from a to b. Phase counts the pixels of the
// figure so far, so that dashes run on over its corners.
void ThinLine(GdiDC* d, POINT a, POINT b, bool includeLast, long long* phase = nullptr) {
  // The phase moves on by the longer side, the number of pixels without the last one: (0,0) to
  // (10,4) adds 10. This happens before the early returns, so that segments outside the clip still
  // count and the dashes after them do not shift.
  const long long start = phase ? *phase : 0;
  if (phase)
    *phase += std::max(std::llabs(static_cast<long long>(b.x) - a.x), std::llabs(static_cast<long long>(b.y) - a.y));
  const COLORREF color = PenColor(d);
  if (d->Kind == DCKind::Printer) {
    if (!d->Cr) return;
    PrinterApplyClip(d);
    CairoSetColor(d->Cr, color);
    cairo_set_line_width(d->Cr, 1);
    cairo_set_line_cap(d->Cr, CAIRO_LINE_CAP_BUTT);
    // Half a pixel is added because whole coordinates mean pixel centres for lines, while cairo
    // puts them on the pixel's corner.
    cairo_move_to(d->Cr, a.x + 0.5, a.y + 0.5);
    cairo_line_to(d->Cr, b.x + 0.5, b.y + 0.5);
    cairo_stroke(d->Cr);
    return;
  }
  if (!d->HasPixels()) return;
  FlushCairo(d);
  auto clip = d->ClipRects();
  const RECT box = RegionBox(clip);
  // A line wholly outside the clip box draws nothing; a long one is walked
  // only where it can be seen.
  if (std::max(a.x, b.x) < box.left || std::min(a.x, b.x) >= box.right || std::max(a.y, b.y) < box.top ||
      std::min(a.y, b.y) >= box.bottom)
    return;
  const UINT style = d->S.Pen->Log.lopnStyle;
  long long skipped = 0;
  {
    // A long line is cut to the clip box first, so that only what can be
    // seen is walked.
    const long long span = std::max(std::llabs(static_cast<long long>(b.x) - a.x), std::llabs(static_cast<long long>(b.y) - a.y));
    if (span > 4096) {
      double t0 = 0, t1 = 1;
      const double ax = a.x, ay = a.y, ddx = static_cast<double>(b.x) - a.x, ddy = static_cast<double>(b.y) - a.y;
      // Cuts the line, seen as a + t * (b - a) with t from 0 to 1, against one side of the box,
      // where points with p * t <= q are kept. A negative p means entering and raises t0, a
      // positive p means leaving and lowers t1. With p at 0 the line runs parallel and survives
      // only if it is on the inner side.
      auto edge = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        return true;
      };
      // The box is taken one pixel larger on each side, so rounding the cut points does not lose
      // pixels at its rim. For x from -1000 to 9000 and a left edge of 0, t0 becomes 0.0999 and
      // the walk begins at x = -1.
      if (!edge(-ddx, ax - (box.left - 1)) || !edge(ddx, (box.right + 1) - ax) || !edge(-ddy, ay - (box.top - 1)) ||
          !edge(ddy, (box.bottom + 1) - ay) || t0 > t1)
        return;
      const POINT na{static_cast<LONG>(std::lround(ax + t0 * ddx)), static_cast<LONG>(std::lround(ay + t0 * ddy))};
      const POINT nb{static_cast<LONG>(std::lround(ax + t1 * ddx)), static_cast<LONG>(std::lround(ay + t1 * ddy))};
      // The pixels cut off at the start still count for the dash pattern, otherwise it would jump
      // whenever the clip box moved.
      skipped = static_cast<long long>(t0 * span);
      // Once the end is cut, b is no longer the line's true last pixel and has to be drawn.
      if (t1 < 1) includeLast = true;
      a = na, b = nb;
    }
  }
  long long dx = std::llabs(static_cast<long long>(b.x) - a.x), dy = -std::llabs(static_cast<long long>(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  long long err = dx + dy;
  int x = a.x, y = a.y;
  long long step = start + skipped;
  // From (0,0) to (3,1), dx is 3, dy is -1 and err starts at 2. The walk visits (0,0), (1,0),
  // (2,1) and (3,1), and the last of these is plotted only with includeLast. A line of no length
  // therefore draws nothing without includeLast.
  while (true) {
    const bool last = x == b.x && y == b.y;
    if (last && !includeLast) break;
    bool on = true;
    // The pattern is measured in pixels. Dots alternate one on, one off; the others repeat every
    // 24 pixels: 18 on and 6 off for PS_DASH, 9 on, 6 off, 3 on, 6 off for PS_DASHDOT, and 9 on,
    // then 3 off and 3 on by turns for PS_DASHDOTDOT.
    switch (style) {
      case PS_DOT: on = (step % 2) == 0; break;
      case PS_DASH: on = (step % 24) < 18; break;
      case PS_DASHDOT: on = (step % 24) < 9 || ((step % 24) >= 15 && (step % 24) < 18); break;
      case PS_DASHDOTDOT: {
        const long long k = step % 24;
        on = k < 9 || (k >= 12 && k < 15) || (k >= 18 && k < 21);
        break;
      }
      default: break;
    }
    if (on) PlotPen(d, x, y, color, clip);
    if (last) break;
    ++step;
    const long long e2 = 2 * err;
    if (e2 >= dy) err += dy, x += sx;
    if (e2 <= dx) err += dx, y += sy;
    // Past the clip box and moving away: nothing more to see.
    if ((sx > 0 ? x >= box.right : x < box.left) || (sy > 0 ? y >= box.bottom : y < box.top)) break;
  }
  MarkCairoDirty(d);
}

POINT RoundPoint(DPoint p) {
  // Values are limited before lround, whose result would otherwise not fit a LONG; NaN becomes
  // -1000000000. Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
  auto r = [](double v) -> LONG {
    if (!(v > -1e9)) return -1000000000;
    if (!(v < 1e9)) return 1000000000;
    return static_cast<LONG>(std::lround(v));
  };
  return POINT{r(p.x), r(p.y)};
}

// Segments enough for an arc of Sweep radians on a radius of R pixels.
int ArcSegments(double sweep, double r) {
  // A chord over the angle step leaves a circle by r * (1 - cos(step / 2)). Solving that for a
  // quarter of a pixel gives this formula. For r = 100 the step is about 0.1415, so a full turn
  // takes 45 segments.
  const double step = r > 0.5 ? 2 * std::acos(std::max(-1.0, 1 - 0.25 / r)) : kPi / 2;
  const double n = std::ceil(std::abs(sweep) / std::max(step, 1e-3));
  // At least 4 segments keep tiny arcs from collapsing, and at most 4096 bound the work for huge
  // ones.
  return static_cast<int>(std::clamp(n, 4.0, 4096.0));
}

// An arc of the ellipse inscribed in (x0, y0)-(x1, y1): from the angle of
// the ray to S to that of the ray to E; counter-clockwise as the eye sees a
// y-down plane unless Clockwise; the whole ellipse when both rays agree.
std::vector<DPoint> EllipseArc(double x0, double y0, double x1, double y1, DPoint s, DPoint e, bool clockwise,
                               bool whole, double pixelRadius) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2, rx = std::abs(x1 - x0) / 2, ry = std::abs(y1 - y0) / 2;
  auto angle = [&](DPoint p) {
    // Dividing by the radii turns the ellipse into a circle, so the angle is the ellipse's own
    // parameter and the distance of the point from the centre does not matter. The y difference is
    // reversed because y grows downwards. A radius of 0 is left out of the division.
    const double vx = rx > 0 ? (p.x - cx) / rx : p.x - cx, vy = ry > 0 ? (cy - p.y) / ry : cy - p.y;
    return vx == 0 && vy == 0 ? 0.0 : std::atan2(vy, vx);
  };
  double a0 = whole ? 0 : angle(s), a1 = whole ? 0 : angle(e);
  double sweep;
  // Both angles come from atan2, so their difference is less than a full turn either way up to
  // rounding, and one correction is enough. From 90 to 0 degrees counter-clockwise, the sweep of
  // -90 becomes 270. A difference of zero becomes a full turn.
  if (!clockwise) {
    sweep = a1 - a0;
    if (sweep <= 1e-12) sweep += 2 * kPi;
  } else {
    sweep = a1 - a0;
    if (sweep >= -1e-12) sweep -= 2 * kPi;
  }
  const int n = ArcSegments(sweep, pixelRadius);
  std::vector<DPoint> out;
  out.reserve(static_cast<size_t>(n) + 1);
  // Both ends are included, which makes n + 1 points. On a full turn the last one falls on the
  // first.
  for (int i = 0; i <= n; ++i) {
    const double a = a0 + sweep * i / n;
    out.push_back(DPoint{cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return out;
}

// The order matters: ArcShape uses the value as an index into its table of record types.
enum class ArcKind { Arc, Chord, Pie, ArcTo };

}  // namespace

// Appends the curve as line ends without p0, which the caller must already have in the list.
// Points are passed by value, so handing in out.back() is fine although push_back may move the
// storage.
void AppendBezier(std::vector<DPoint>& out, DPoint p0, DPoint p1, DPoint p2, DPoint p3) {
  const double ddx = std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
  const double ddy = std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
  const double dd = std::hypot(ddx, ddy);
  // Split into n equal steps, a cubic strays from its chords by at most 0.75 * dd / n^2. With n =
  // sqrt(3 * dd) that is a quarter of a pixel: dd = 12 gives 6 segments. Evenly spaced control
  // points on a line give dd = 0 and a single segment.
  const int n = static_cast<int>(std::clamp(std::ceil(std::sqrt(3 * dd)), 1.0, 1000.0));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, e = t * t * t;
    out.push_back(DPoint{a * p0.x + b * p1.x + c * p2.x + e * p3.x, a * p0.y + b * p1.y + c * p2.y + e * p3.y});
  }
}

// The points stay unrounded. Straight edges remain straight under the mapping, so converting the
// corners is enough.
DShape ShapeToDevice(const GdiDC* d, const DShape& shape) {
  DShape out = shape;
  for (auto& f : out)
    for (auto& p : f.Pts) p = d->ToDevD(p.x, p.y);
  return out;
}

void FillShapeDevice(GdiDC* d, const DShape& shape, bool winding, GdiBrush* brush) {
  if (BrushIsNull(brush) || shape.empty()) return;
  if (d->Kind == DCKind::Printer) {
    if (!d->Cr) return;
    PrinterApplyClip(d);
    const COLORREF c = BrushColorAt(d, brush, 0, 0);
    if (c == CLR_INVALID) return;
    CairoSetColor(d->Cr, brush->Hatch >= 0 ? brush->Log.lbColor : c);
    cairo_new_path(d->Cr);
    AppendPath(d->Cr, shape, 0, true);
    cairo_set_fill_rule(d->Cr, winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(d->Cr);
    return;
  }
  if (!d->HasPixels()) return;
  // Limiting the mask to the clip's box bounds its memory by what can be seen, however large the
  // shape is.
  const RECT limit = RegionBox(d->ClipRects());
  PaintMask(d, Rasterize(shape, limit, true, winding, 0, nullptr, 0), brush, 0);
}

void StrokeShapeDevice(GdiDC* d, const DShape& shape) {
  if (PenIsNull(d) || shape.empty()) return;
  const double width = PenDeviceWidth(d);
  // One-pixel pens are walked pixel by pixel on rounded points; wider pens go through cairo, on
  // the printer directly and otherwise by way of a mask.
  if (width <= 1.0) {
    for (const auto& f : shape) {
      if (f.Pts.empty()) continue;
      if (f.Pts.size() == 1 && !f.Closed) continue;
      std::vector<POINT> pts;
      for (const auto& p : f.Pts) pts.push_back(RoundPoint(p));
      long long phase = 0;
      // Each segment leaves out its last pixel, because the next one starts there and would plot
      // it twice, which cancels out in an XOR mode. For (0,0), (5,0), (5,5) that is 5 pixels each,
      // with (5,5) left undrawn.
      for (size_t i = 0; i + 1 < pts.size(); ++i) ThinLine(d, pts[i], pts[i + 1], false, &phase);
      // The closing segment ends on the figure's first pixel, which has already been drawn, so
      // nothing is missing although its last pixel is skipped.
      if (f.Closed && pts.size() > 1) ThinLine(d, pts.back(), pts[0], false, &phase);
    }
    return;
  }
  const GdiPen* pen = d->S.Pen;
  if (d->Kind == DCKind::Printer) {
    if (!d->Cr) return;
    PrinterApplyClip(d);
    CairoSetColor(d->Cr, PenColor(d));
    cairo_line_cap_t cap;
    cairo_line_join_t join;
    PenCapJoin(pen, &cap, &join);
    cairo_set_line_cap(d->Cr, cap);
    cairo_set_line_join(d->Cr, join);
    cairo_set_miter_limit(d->Cr, d->S.MiterLimit);
    cairo_set_line_width(d->Cr, width);
    std::vector<double> dashes = PenDashes(pen, width);
    // Also called for a solid pen: a count of 0 switches dashing off in cairo.
    cairo_set_dash(d->Cr, dashes.data(), static_cast<int>(dashes.size()), 0);
    cairo_new_path(d->Cr);
    AppendPath(d->Cr, shape, 0.5, false);
    cairo_stroke(d->Cr);
    // The printer's context lives on after this call, so the dashes are removed before something
    // else is stroked with it.
    cairo_set_dash(d->Cr, nullptr, 0, 0);
    return;
  }
  if (!d->HasPixels()) return;
  const RECT limit = RegionBox(d->ClipRects());
  // No brush is passed, which makes PaintMask use the pen's colour.
  PaintMask(d, Rasterize(shape, limit, false, false, width, pen, d->S.MiterLimit), nullptr, PenColor(d));
}

void DrawLineDev(GdiDC* d, POINT a, POINT b, bool includeLast) {
  if (PenIsNull(d)) return;
  // includeLast has a meaning for one-pixel pens only; the end of a wide line is shaped by the
  // pen's cap.
  if (PenDeviceWidth(d) > 1.0) {
    StrokeShapeDevice(d, DShape{DFigure{{DPoint{static_cast<double>(a.x), static_cast<double>(a.y)},
                                          DPoint{static_cast<double>(b.x), static_cast<double>(b.y)}},
                                         false}});
    return;
  }
  ThinLine(d, a, b, includeLast);
}

std::vector<RECT> ShapeToRects(const DShape& shape, bool winding) {
  // With these limits a side is at most 2000000000 long, so right minus left still fits into 32
  // bits before the product is widened.
  const RECT limit{-1000000000, -1000000000, 1000000000, 1000000000};
  RECT box = ShapeBox(shape, 0, limit);
  // A region of a shape larger than any surface is cut to a sane size.
  if (static_cast<long long>(box.right - box.left) * (box.bottom - box.top) > 64LL * 1024 * 1024) {
    box.right = std::min<LONG>(box.right, box.left + 8192);
    box.bottom = std::min<LONG>(box.bottom, box.top + 8192);
  }
  const Mask m = Rasterize(shape, box, true, winding, 0, nullptr, 0);
  std::vector<RECT> out;
  if (m.Empty()) return out;
  std::vector<std::pair<LONG, LONG>> prev;
  size_t bandStart = 0;
  // Turns each mask row into runs of set pixels and each group of equal rows into one band, giving
  // disjoint rectangles from top to bottom and left to right. A filled square ends up as a single
  // rectangle.
  for (int y = m.Box.top; y < m.Box.bottom; ++y) {
    std::vector<std::pair<LONG, LONG>> runs;
    for (int x = m.Box.left; x < m.Box.right;) {
      if (!m.At(x, y)) {
        ++x;
        continue;
      }
      int e = x;
      while (e < m.Box.right && m.At(e, y)) ++e;
      runs.emplace_back(x, e);
      x = e;
    }
    // A row with the same runs as the one above only lengthens that band. A blank row leaves prev
    // empty, so bands on either side of a gap are not joined.
    if (runs == prev && !runs.empty()) {
      for (size_t i = bandStart; i < out.size(); ++i) out[i].bottom = y + 1;
      continue;
    }
    bandStart = out.size();
    for (auto& r : runs) out.push_back(RECT{r.first, y, r.second, y + 1});
    prev = std::move(runs);
  }
  return out;
}

std::vector<DPoint> ArcPoints(const RECT& box, POINT start, POINT end, bool clockwise, bool whole) {
  // Uses the box's edges as given, unlike DeviceArc, which first moves right and bottom in by a
  // pixel. Half the longer side serves as the radius, so the segments are fine enough for the
  // flatter curve as well.
  return EllipseArc(box.left, box.top, box.right, box.bottom, DPoint{static_cast<double>(start.x), static_cast<double>(start.y)},
                    DPoint{static_cast<double>(end.x), static_cast<double>(end.y)}, clockwise, whole,
                    std::max(std::abs(static_cast<double>(box.right) - box.left), std::abs(static_cast<double>(box.bottom) - box.top)) / 2);
}

// --- the path ---------------------------------------------------------------------

namespace {

// Adds device figures to the open path (each a figure of its own).
void AddToPath(GdiDC* d, const DShape& shape) {
  for (const auto& f : shape)
    if (!f.Pts.empty()) d->Path.push_back(f);
  // Makes the next LineTo start a figure of its own at the current position instead of extending
  // the shape just added.
  d->PathFigureOpen = false;
}

// The figure LineTo and kin continue: the last one when still open,
// otherwise a new one at the current position.
DFigure& OpenFigure(GdiDC* d) {
  // A new figure is also needed after CloseFigure, when the last one is marked Closed. The
  // reference returned points into d->Path and is valid only until another figure is added there.
  if (!d->PathFigureOpen || d->Path.empty() || d->Path.back().Closed) {
    d->Path.push_back(DFigure{{d->ToDevD(d->S.CurPos.x, d->S.CurPos.y)}, false});
    d->PathFigureOpen = true;
  }
  return d->Path.back();
}

bool Winding(const GdiDC* d) { return d->S.PolyFillMode == WINDING; }

}  // namespace

void DrawLogicalShape(GdiDC* d, const DShape& logical, bool fill, bool stroke) {
  DShape dev = ShapeToDevice(d, logical);
  // Inside BeginPath and EndPath nothing is drawn. The points are kept in device space, so a later
  // change of the mapping does not move what is already in the path.
  if (d->PathOpen) return AddToPath(d, dev);
  if (fill) FillShapeDevice(d, dev, Winding(d), d->S.Brush);
  if (stroke) StrokeShapeDevice(d, dev);
}

namespace {

// The shape returned holds exactly one figure, which is why the callers for several polygons can
// take element 0. n must not be negative.
DShape FigureOf(const POINT* pts, int n, bool closed) {
  DFigure f;
  f.Closed = closed;
  f.Pts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) f.Pts.push_back(DPoint{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)});
  return DShape{std::move(f)};
}

// Device figures drawn as they are (fill, then stroke), or added to the path.
void DrawDevice(GdiDC* d, const DShape& dev, bool fill, bool stroke) {
  if (d->PathOpen) return AddToPath(d, dev);
  if (fill) FillShapeDevice(d, dev, Winding(d), d->S.Brush);
  if (stroke) StrokeShapeDevice(d, dev);
}

// The device box of an axis-aligned logical rectangle, right and bottom
// edges moved in by a pixel (the outline's pixels lie inside the box).
struct DevBox {
  double l, t, r, b;
};
DevBox InclusiveDeviceBox(const GdiDC* d, int l, int t, int r, int b) {
  // The corners are sorted first, so they may come in any order. A device rectangle from 0 to 10
  // gives l = 0 and r = 9, and an ellipse in it has a radius of 4.5.
  const RECT x = d->DevRect(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
  return DevBox{static_cast<double>(x.left), static_cast<double>(x.top), static_cast<double>(x.right - 1),
                static_cast<double>(x.bottom - 1)};
}

// The device points of an arc of the ellipse in the logical box.
std::vector<DPoint> DeviceArc(const GdiDC* d, int l, int t, int r, int b, POINT s, POINT e, bool whole) {
  bool clockwise = d->S.ArcDirection == AD_CLOCKWISE;
  const double sx = d->ScaleX(), sy = d->ScaleY();
  // If just one axis is mirrored, the direction seen on the device is the reverse of the logical
  // one, so it is flipped. Two mirrored axes amount to half a turn and leave it alone.
  if (!d->Rotated()) {
    // In device space, where the box's pixels are known.
    if (sx * sy < 0) clockwise = !clockwise;
    const DevBox box = InclusiveDeviceBox(d, l, t, r, b);
    return EllipseArc(box.l, box.t, box.r, box.b, d->ToDevD(s.x, s.y), d->ToDevD(e.x, e.y), clockwise, whole,
                      std::max(box.r - box.l, box.b - box.t) / 2);
  }
  // Under rotation the ellipse's axes no longer lie along the device's, so the arc is computed in
  // logical space and mapped point by point. The scaled size pr only decides the number of
  // segments.
  const double pr = std::max(std::abs((static_cast<double>(r) - l) * sx), std::abs((static_cast<double>(b) - t) * sy)) / 2;
  std::vector<DPoint> pts = EllipseArc(l, t, r, b, DPoint{static_cast<double>(s.x), static_cast<double>(s.y)},
                                       DPoint{static_cast<double>(e.x), static_cast<double>(e.y)}, clockwise, whole, pr);
  for (auto& p : pts) p = d->ToDevD(p.x, p.y);
  return pts;
}

BOOL ArcShape(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye, ArcKind kind) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  static const DWORD types[] = {EMR_ARC, EMR_CHORD, EMR_PIE, EMR_ARCTO};
  if (d->Rec) {
    RecordArc(d, types[static_cast<int>(kind)], RECT{l, t, r, b}, POINT{xs, ys}, POINT{xe, ye});
    return TRUE;
  }
  // A box without width or height draws nothing but still counts as success.
  if (l == r || t == b) return TRUE;
  std::vector<DPoint> pts = DeviceArc(d, l, t, r, b, POINT{xs, ys}, POINT{xe, ye}, xs == xe && ys == ye);
  if (kind == ArcKind::ArcTo) {
    // A line from the current position to the arc's start, then the arc.
    DFigure f{{d->ToDevD(d->S.CurPos.x, d->S.CurPos.y)}, false};
    f.Pts.insert(f.Pts.end(), pts.begin(), pts.end());
    // The arc is in device space, so its last point is mapped back and rounded to become the
    // logical current position.
    const DPoint last = pts.back();
    const DPoint lp = d->FromDev(last.x, last.y);
    d->S.CurPos = POINT{static_cast<LONG>(std::lround(lp.x)), static_cast<LONG>(std::lround(lp.y))};
    if (d->PathOpen) {
      DFigure& open = OpenFigure(d);
      open.Pts.insert(open.Pts.end(), pts.begin(), pts.end());
      return TRUE;
    }
    StrokeShapeDevice(d, DShape{std::move(f)});
    return TRUE;
  }
  // Chord and Pie are closed figures, while an Arc stays open and is stroked but not filled.
  DFigure f{std::move(pts), kind != ArcKind::Arc};
  if (kind == ArcKind::Pie) {
    // The centre follows the arc's last point, so closing the figure draws both radii: end to
    // centre and centre to start. It is taken from the same inset box as the arc, or in logical
    // space under rotation.
    const DevBox box = InclusiveDeviceBox(d, l, t, r, b);
    DPoint centre = d->Rotated() ? d->ToDevD((static_cast<double>(l) + r) / 2, (static_cast<double>(t) + b) / 2) : DPoint{(box.l + box.r) / 2, (box.t + box.b) / 2};
    f.Pts.push_back(centre);
  }
  DrawDevice(d, DShape{std::move(f)}, kind != ArcKind::Arc, true);
  return TRUE;
}

}  // namespace

// --- public shape calls -----------------------------------------------------------

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (old) *old = d->S.CurPos;
  d->S.CurPos = POINT{x, y};
  RecordPoint(d, EMR_MOVETOEX, x, y);
  // The next line in an open path then begins a new figure at the new position.
  d->PathFigureOpen = false;
  return TRUE;
}
BOOL GetCurrentPositionEx(HDC dc, POINT* p) {
  auto* d = AsDC(dc);
  if (!d || !p) return FALSE;
  *p = d->S.CurPos;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  // The choice goes from recording to an open path, then to unrounded drawing for rotated mappings
  // and wide pens, and last to the plain pixel line. The current position moves in all four cases,
  // and only after the old one has served as the start.
  if (d->Rec) {
    RecordPoint(d, EMR_LINETO, x, y);
  } else if (d->PathOpen) {
    OpenFigure(d).Pts.push_back(d->ToDevD(x, y));
  } else if (d->Rotated() || PenDeviceWidth(d) > 1.0) {
    DrawLogicalShape(d, DShape{DFigure{{DPoint{static_cast<double>(d->S.CurPos.x), static_cast<double>(d->S.CurPos.y)},
                                         DPoint{static_cast<double>(x), static_cast<double>(y)}},
                                        false}},
                     false, true);
  } else {
    // The last pixel is left out, so that a following LineTo, which begins there, does not draw it
    // twice.
    DrawLineDev(d, d->ToDev(d->S.CurPos.x, d->S.CurPos.y), d->ToDev(x, y), false);
  }
  d->S.CurPos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* pts, int n) {
  auto* d = AsDC(dc);
  if (!d || !pts || n < 2) return FALSE;
  if (d->Rec) {
    RecordPoly(d, EMR_POLYLINE16, pts, n);
    return TRUE;
  }
  DrawLogicalShape(d, FigureOf(pts, n, false), false, true);
  return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* pts, DWORD n) {
  auto* d = AsDC(dc);
  if (!d || !pts || n == 0 || n > 0x7FFFFFFF) return FALSE;
  if (d->Rec) {
    RecordPoly(d, EMR_POLYLINETO16, pts, static_cast<int>(n));
  } else if (d->PathOpen) {
    // The reference stays valid through the loop, since points are added to this figure and no
    // figure is added to the path.
    DFigure& f = OpenFigure(d);
    for (DWORD i = 0; i < n; ++i) f.Pts.push_back(d->ToDevD(pts[i].x, pts[i].y));
  } else {
    DFigure f{{DPoint{static_cast<double>(d->S.CurPos.x), static_cast<double>(d->S.CurPos.y)}}, false};
    for (DWORD i = 0; i < n; ++i) f.Pts.push_back(DPoint{static_cast<double>(pts[i].x), static_cast<double>(pts[i].y)});
    DrawLogicalShape(d, DShape{std::move(f)}, false, true);
  }
  d->S.CurPos = pts[n - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC dc, const POINT* pts, const DWORD* counts, DWORD polys) {
  auto* d = AsDC(dc);
  if (!d || !pts || !counts || polys == 0 || polys > 0x7FFFFFFF) return FALSE;
  DShape shape;
  std::vector<int> c32;
  size_t k = 0;
  for (DWORD i = 0; i < polys; ++i) {
    // Counts are checked while the shape is built, before anything is recorded or drawn, so a bad
    // count further on leaves no partial result.
    if (counts[i] < 2 || counts[i] > 0x7FFFFFFF) return FALSE;
    c32.push_back(static_cast<int>(counts[i]));
    DShape one = FigureOf(pts + k, static_cast<int>(counts[i]), false);
    shape.push_back(std::move(one[0]));
    k += counts[i];
  }
  if (d->Rec) {
    RecordPolyPoly(d, EMR_POLYPOLYLINE16, pts, c32.data(), static_cast<int>(polys));
    return TRUE;
  }
  DrawLogicalShape(d, shape, false, true);
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* pts, int n) {
  auto* d = AsDC(dc);
  if (!d || !pts || n < 2) return FALSE;
  if (d->Rec) {
    RecordPoly(d, EMR_POLYGON16, pts, n);
    return TRUE;
  }
  DrawLogicalShape(d, FigureOf(pts, n, true), true, true);
  return TRUE;
}

BOOL PolyPolygon(HDC dc, const POINT* pts, const INT* counts, int polys) {
  auto* d = AsDC(dc);
  if (!d || !pts || !counts || polys <= 0) return FALSE;
  DShape shape;
  size_t k = 0;
  for (int i = 0; i < polys; ++i) {
    if (counts[i] < 2) return FALSE;
    DShape one = FigureOf(pts + k, counts[i], true);
    shape.push_back(std::move(one[0]));
    k += static_cast<size_t>(counts[i]);
  }
  if (d->Rec) {
    RecordPolyPoly(d, EMR_POLYPOLYGON16, pts, counts, polys);
    return TRUE;
  }
  // All polygons go down as one shape, so the fill mode also works between them: with the even-odd
  // rule, a square inside another one becomes a hole.
  DrawLogicalShape(d, shape, true, true);
  return TRUE;
}

BOOL PolyBezier(HDC dc, const POINT* pts, DWORD n) {
  auto* d = AsDC(dc);
  // A start point and then three points per curve, so 4, 7, 10 and so on are valid counts.
  if (!d || !pts || n < 4 || (n - 1) % 3 != 0 || n > 0x7FFFFFFF) return FALSE;
  if (d->Rec) {
    RecordPoly(d, EMR_POLYBEZIER16, pts, static_cast<int>(n));
    return TRUE;
  }
  // The control points are mapped first and the curve is flattened afterwards, so AppendBezier's
  // tolerance is measured in device pixels whatever the scale.
  DFigure f{{d->ToDevD(pts[0].x, pts[0].y)}, false};
  for (DWORD i = 1; i + 2 < n; i += 3)
    AppendBezier(f.Pts, f.Pts.back(), d->ToDevD(pts[i].x, pts[i].y), d->ToDevD(pts[i + 1].x, pts[i + 1].y),
                 d->ToDevD(pts[i + 2].x, pts[i + 2].y));
  DrawDevice(d, DShape{std::move(f)}, false, true);
  return TRUE;
}

BOOL PolyBezierTo(HDC dc, const POINT* pts, DWORD n) {
  auto* d = AsDC(dc);
  if (!d || !pts || n < 3 || n % 3 != 0 || n > 0x7FFFFFFF) return FALSE;
  if (d->Rec) {
    RecordPoly(d, EMR_POLYBEZIERTO16, pts, static_cast<int>(n));
  } else {
    DFigure local{{d->ToDevD(d->S.CurPos.x, d->S.CurPos.y)}, false};
    // With a path open the curves extend its figure and local goes unused. Both start at the
    // current position, which is changed only at the end.
    DFigure& f = d->PathOpen ? OpenFigure(d) : local;
    for (DWORD i = 0; i + 2 < n; i += 3)
      AppendBezier(f.Pts, f.Pts.back(), d->ToDevD(pts[i].x, pts[i].y), d->ToDevD(pts[i + 1].x, pts[i + 1].y),
                   d->ToDevD(pts[i + 2].x, pts[i + 2].y));
    if (!d->PathOpen) StrokeShapeDevice(d, DShape{std::move(local)});
  }
  d->S.CurPos = pts[n - 1];
  return TRUE;
}

BOOL PolyDraw(HDC dc, const POINT* pts, const BYTE* kinds, int n) {
  auto* d = AsDC(dc);
  if (!d || !pts || !kinds || n <= 0) return FALSE;
  // The kinds are checked in a pass of their own, so bad input fails before anything is drawn. A
  // Bezier takes three entries in a row, and the close flag is masked out for the comparison.
  for (int i = 0; i < n; ++i) {
    const BYTE k = kinds[i] & ~PT_CLOSEFIGURE;
    if (k != PT_MOVETO && k != PT_LINETO && k != PT_BEZIERTO) return FALSE;
    if (k == PT_BEZIERTO) {
      if (i + 2 >= n || (kinds[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO || (kinds[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO)
        return FALSE;
      i += 2;
    }
  }
  if (d->Rec) {
    RecordPolyDraw(d, pts, kinds, n);
    d->S.CurPos = pts[n - 1];
    return TRUE;
  }
  DShape shape;
  // cur is where the next segment begins, and start is where the figure began and where closing
  // returns to.
  DPoint cur = d->ToDevD(d->S.CurPos.x, d->S.CurPos.y), start = cur;
  auto figure = [&]() -> DFigure& {
    // Drawing on after a closed figure, or without a move first, opens a new figure at cur.
    if (shape.empty() || shape.back().Closed) shape.push_back(DFigure{{cur}, false});
    return shape.back();
  };
  for (int i = 0; i < n; ++i) {
    const BYTE k = kinds[i] & ~PT_CLOSEFIGURE;
    const DPoint p = d->ToDevD(pts[i].x, pts[i].y);
    if (k == PT_MOVETO) {
      shape.push_back(DFigure{{p}, false});
      start = cur = p;
    } else if (k == PT_LINETO) {
      figure().Pts.push_back(p);
      cur = p;
    } else {
      DFigure& f = figure();
      const DPoint p2 = d->ToDevD(pts[i + 1].x, pts[i + 1].y), p3 = d->ToDevD(pts[i + 2].x, pts[i + 2].y);
      AppendBezier(f.Pts, cur, p, p2, p3);
      cur = p3;
      // Steps to the curve's third point, so the test for PT_CLOSEFIGURE below looks at the flag
      // of its end point.
      i += 2;
    }
    if (kinds[i] & PT_CLOSEFIGURE) {
      figure().Closed = true;
      cur = start;
    }
  }
  d->S.CurPos = pts[n - 1];
  DrawDevice(d, shape, false, true);
  return TRUE;
}

BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (d->Rec) {
    RecordRect(d, EMR_RECTANGLE, RECT{l, t, r, b});
    return TRUE;
  }
  // The quick way below needs sides parallel to the device axes and draws at once, so rotated
  // mappings and open paths are handled as a polygon.
  if (d->Rotated() || d->PathOpen) {
    const POINT pts[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    DrawLogicalShape(d, FigureOf(pts, 4, true), true, true);
    return TRUE;
  }
  const RECT dev = d->DevRect(RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)});
  if (dev.right <= dev.left || dev.bottom <= dev.top) return TRUE;
  const bool pen = !PenIsNull(d);
  if (!BrushIsNull(d->S.Brush)) {
    // With a pen, the fill leaves one pixel free on each side for the outline: for a device box
    // from 0 to 10 it covers 1 to 8, and the outline lies on 0 and 9. Without a pen the fill takes
    // the whole box.
    RECT in{dev.left + 1, dev.top + 1, dev.right - 1, dev.bottom - 1};
    if (!pen) in = dev;
    // The direct fill is used for plain copying and on the printer. Other mix modes go through
    // FillShapeDevice, whose PaintMask combines each pixel with the destination.
    if (d->S.Rop2 == R2_COPYPEN || d->Kind == DCKind::Printer) {
      PatBltDevice(d, in, d->S.Brush, 0xF0);
    } else {
      const double L = in.left, T = in.top, R = in.right, B = in.bottom;
      FillShapeDevice(d, DShape{DFigure{{{L, T}, {R, T}, {R, B}, {L, B}}, true}}, false, d->S.Brush);
    }
  }
  if (pen) {
    // Right and bottom are exclusive in dev, so the outline runs through the last pixels that are
    // still inside.
    const double L = dev.left, T = dev.top, R = dev.right - 1, B = dev.bottom - 1;
    StrokeShapeDevice(d, DShape{DFigure{{{L, T}, {R, T}, {R, B}, {L, B}}, true}});
  }
  return TRUE;
}

BOOL RoundRect(HDC dc, int l, int t, int r, int b, int w, int h) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (d->Rec) {
    RecordRoundRect(d, RECT{l, t, r, b}, w, h);
    return TRUE;
  }
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  // The corner ellipse is limited to the rectangle: a width of 50 on a rectangle 30 wide becomes
  // 30, and the quarters meet in the middle. The differences are taken in 64 bits, as they may not
  // fit into an int.
  const long long cw = std::min<long long>(std::llabs(w), static_cast<long long>(r) - l);
  const long long ch = std::min<long long>(std::llabs(h), static_cast<long long>(b) - t);
  if (cw == 0 || ch == 0) return Rectangle(dc, l, t, r, b);
  const double w2 = static_cast<double>(cw), h2 = static_cast<double>(ch);
  // Four quarter ellipses of w x h joined by the sides, in logical space.
  auto quarter = [&](double cx, double cy, double a0, std::vector<DPoint>& out) {
    // Adds a quarter turn counter-clockwise from a0, both ends included. The radius in device
    // pixels only sets the number of segments.
    const double rx = w2 / 2, ry = h2 / 2;
    const double pr = std::max(std::abs(rx * d->ScaleX()), std::abs(ry * d->ScaleY()));
    const int n = ArcSegments(kPi / 2, pr);
    for (int i = 0; i <= n; ++i) {
      const double a = a0 + (kPi / 2) * i / n;
      out.push_back(DPoint{cx + rx * std::cos(a), cy - ry * std::sin(a)});
    }
  };
  const bool inset = !d->Rotated();
  // Moves the right edge in by one device pixel, expressed in logical units: at a scale of 2 that
  // is 0.5. The lower bound of 1e-9 avoids dividing by a scale of zero.
  const double R = inset ? r - 1 / std::max(1e-9, std::abs(d->ScaleX())) : r;
  const double B = inset ? b - 1 / std::max(1e-9, std::abs(d->ScaleY())) : b;
  DFigure f{{}, true};
  // The quarters go top right, top left, bottom left, bottom right, each beginning at the angle
  // where the one before ended. The straight sides are simply the lines from one quarter's last
  // point to the next one's first.
  quarter(R - w2 / 2, t + h2 / 2, 0, f.Pts);
  quarter(l + w2 / 2, t + h2 / 2, kPi / 2, f.Pts);
  quarter(l + w2 / 2, B - h2 / 2, kPi, f.Pts);
  quarter(R - w2 / 2, B - h2 / 2, 3 * kPi / 2, f.Pts);
  DrawLogicalShape(d, DShape{std::move(f)}, true, true);
  return TRUE;
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (d->Rec) {
    RecordRect(d, EMR_ELLIPSE, RECT{l, t, r, b});
    return TRUE;
  }
  if (l == r || t == b) return TRUE;
  const POINT right{r, static_cast<LONG>((static_cast<long long>(t) + b) / 2)};  // the whole ellipse from there
  DFigure f{DeviceArc(d, l, t, r, b, right, right, true), true};
  if (!f.Pts.empty()) f.Pts.pop_back();  // the last point is the first
  DrawDevice(d, DShape{std::move(f)}, true, true);
  return TRUE;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Arc);
}
BOOL ArcTo(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::ArcTo);
}
BOOL Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Chord);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, l, t, r, b, xs, ys, xe, ye, ArcKind::Pie);
}

// --- paths ------------------------------------------------------------------------

BOOL BeginPath(HDC dc) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  RecordNoParameters(d, EMR_BEGINPATH);
  // Starting again drops an earlier path, finished or not. PathOpen means that shapes are being
  // collected, and PathDone that a finished path waits to be painted or made a clip.
  d->Path.clear();
  d->PathOpen = true;
  d->PathDone = false;
  d->PathFigureOpen = false;
  return TRUE;
}
BOOL EndPath(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || (!d->PathOpen && !d->Rec)) return FALSE;
  RecordNoParameters(d, EMR_ENDPATH);
  d->PathOpen = false;
  d->PathDone = true;
  d->PathFigureOpen = false;
  return TRUE;
}
BOOL AbortPath(HDC dc) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  RecordNoParameters(d, EMR_ABORTPATH);
  d->Path.clear();
  d->PathOpen = d->PathDone = d->PathFigureOpen = false;
  return TRUE;
}
BOOL CloseFigure(HDC dc) {
  auto* d = AsDC(dc);
  if (!d || (!d->PathOpen && !d->Rec)) return FALSE;
  RecordNoParameters(d, EMR_CLOSEFIGURE);
  // OpenFigure sees the Closed mark, so a line drawn after this starts a new figure rather than
  // extending the closed one.
  if (!d->Path.empty()) d->Path.back().Closed = true;
  d->PathFigureOpen = false;
  return TRUE;
}
BOOL FlattenPath(HDC dc) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  RecordNoParameters(d, EMR_FLATTENPATH);
  return d->Rec || d->PathDone ? TRUE : FALSE;  // figures are flat already
}

namespace {
BOOL PaintPath(HDC dc, DWORD type, bool fill, bool stroke) {
  auto* d = AsDC(dc);
  if (!d) return FALSE;
  if (d->Rec) {
    RecordPathPaint(d, type);
    return TRUE;
  }
  // A path still open is ended first. PathOpen must be false before PathDone is tested, since only
  // EndPath sets PathDone.
  if (d->PathOpen) EndPath(dc);
  if (!d->PathDone) return FALSE;
  // Painting uses the path up: it is moved out and PathDone is reset, so a second call without a
  // new path returns FALSE. Fill and stroke both work on this one copy, already in device space.
  DShape path = std::move(d->Path);
  d->Path.clear();
  d->PathDone = false;
  if (fill) FillShapeDevice(d, path, Winding(d), d->S.Brush);
  if (stroke) StrokeShapeDevice(d, path);
  return TRUE;
}
}  // namespace

BOOL FillPath(HDC dc) { return PaintPath(dc, EMR_FILLPATH, true, false); }
BOOL StrokePath(HDC dc) { return PaintPath(dc, EMR_STROKEPATH, false, true); }
BOOL StrokeAndFillPath(HDC dc) { return PaintPath(dc, EMR_STROKEANDFILLPATH, true, true); }

BOOL SelectClipPath(HDC dc, int mode) {
  auto* d = AsDC(dc);
  if (!d || mode < RGN_AND || mode > RGN_COPY) return FALSE;
  if (d->Rec) {
    RecordDword(d, EMR_SELECTCLIPPATH, static_cast<DWORD>(mode));
    return TRUE;
  }
  if (d->PathOpen) EndPath(dc);
  if (!d->PathDone) return FALSE;
  // The fill mode in force now decides the inside, not the one at BeginPath. The path is used up
  // here as well, once it has been turned into rectangles.
  std::vector<RECT> rects = ShapeToRects(d->Path, Winding(d));
  d->Path.clear();
  d->PathDone = false;
  SetDeviceClip(d, rects, mode);
  return TRUE;
}
