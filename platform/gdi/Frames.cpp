// The classic look: edges (DrawEdge), frame controls (DrawFrameControl) and
// the glyphs of the built-in "Marlett" face, all drawn as shapes in the
// system colours.
#include <algorithm>
#include <cwctype>

#include "platform/gdi/Gdi.h"

namespace {

// Paints push buttons, check boxes, radio buttons, scroll and caption buttons, menu marks and
// their glyphs out of filled rectangles, polygons, ellipses and pen lines, so no font or bitmap is
// loaded. DrawFrameControl picks the control from type and state, lays down a face through
// ButtonFace or DrawEdge, then puts a glyph on top through DrawMarlettGlyph. Rectangles passed by
// reference shrink as borders are drawn, so the order is outer line, inner line, inside. Nothing
// is kept between calls; pens and brushes live only for the shape they draw.
void Fill(HDC dc, int l, int t, int r, int b, COLORREF c) {
  if (r <= l || b <= t) return;
  RECT rc{l, t, r, b};
  HBRUSH br = CreateSolidBrush(c);
  FillRect(dc, &rc, br);
  DeleteObject(br);
}

// Draws a closed polygon filled and outlined in one colour.
void Shape(HDC dc, const POINT* pts, int n, COLORREF c) {
  // The pen has the fill's colour so that the outline belongs to the shape: GDI's polygon fill
  // alone leaves out the right and bottom boundary pixels.
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HBRUSH br = CreateSolidBrush(c);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, br);
  Polygon(dc, pts, n);
  // The old pen and brush go back before the deletes, since a GDI object must not be deleted while
  // it is selected into a DC.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(br);
}

// The right and bottom of the box are exclusive, as Ellipse takes them, so a box from l to l + d
// gives a disc d pixels wide.
void Disc(HDC dc, int l, int t, int r, int b, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HBRUSH br = CreateSolidBrush(c);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, br);
  Ellipse(dc, l, t, r, b);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(br);
}

// One ring of lines: top and left in Light, bottom and right in Dark.
void Ring(HDC dc, RECT& r, UINT sides, COLORREF light, COLORREF dark) {
  // Dark lines are drawn after light ones, so with all four sides the top right and bottom left
  // corner pixels end up dark.
  if (sides & BF_TOP) Fill(dc, r.left, r.top, r.right, r.top + 1, light);
  if (sides & BF_LEFT) Fill(dc, r.left, r.top, r.left + 1, r.bottom, light);
  if (sides & BF_BOTTOM) Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, dark);
  if (sides & BF_RIGHT) Fill(dc, r.right - 1, r.top, r.right, r.bottom, dark);
  // Only the sides that were drawn move inwards, and only after drawing, as the fills above need
  // the old bounds. A second call with the same r then draws the next line inside the first.
  if (sides & BF_TOP) ++r.top;
  if (sides & BF_LEFT) ++r.left;
  if (sides & BF_BOTTOM) --r.bottom;
  if (sides & BF_RIGHT) --r.right;
}

// A triangle pointing in a direction (0 left, 1 right, 2 up, 3 down),
// centred in the cell, with its base Half * 2 + 1 pixels long.
void Arrow(HDC dc, const RECT& cell, int dir, int half, COLORREF c) {
  int cx = (cell.left + cell.right) / 2, cy = (cell.top + cell.bottom) / 2;
  // Depth equal to half gives sloping sides of 45 degrees. With dir 0, half 3 and cx 10 the tip is
  // at x = 9 and the base at x = 12, reaching from cy - 3 to cy + 3, 7 pixels.
  int depth = half;  // the tip lies Half pixels from the base
  POINT p[3];
  switch (dir) {
    case 0: {
      int x = cx - depth / 2;
      p[0] = {x, cy}, p[1] = {x + depth, cy - half}, p[2] = {x + depth, cy + half};
      break;
    }
    case 1: {
      int x = cx + depth / 2;
      p[0] = {x, cy}, p[1] = {x - depth, cy - half}, p[2] = {x - depth, cy + half};
      break;
    }
    case 2: {
      int y = cy - depth / 2;
      p[0] = {cx, y}, p[1] = {cx - half, y + depth}, p[2] = {cx + half, y + depth};
      break;
    }
    default: {
      int y = cy + depth / 2;
      p[0] = {cx, y}, p[1] = {cx - half, y - depth}, p[2] = {cx + half, y - depth};
      break;
    }
  }
  Shape(dc, p, 3, c);
}

COLORREF Sys(int index) { return GetSysColor(index); }

// Leaves r as the inside of the border: one pixel less on each side when flat or mono, two with an
// edge. Flat and mono are tested first, so they override the pushed and checked looks.
void ButtonFace(HDC dc, RECT& r, UINT state) {
  if (state & (DFCS_FLAT | DFCS_MONO)) {
    Ring(dc, r, BF_RECT, Sys(state & DFCS_MONO ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW),
         Sys(state & DFCS_MONO ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW));
  } else if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
  }
  Fill(dc, r.left, r.top, r.right, r.bottom, Sys(COLOR_BTNFACE));
}

// A glyph on a face: inactive glyphs are etched (white shifted, then grey).
void FaceGlyph(HDC dc, const RECT& cell, WCHAR glyph, UINT state) {
  RECT c = cell;
  // A pushed glyph moves one pixel right and down with its face; the highlight copy of an inactive
  // glyph is shifted by one more.
  if (state & DFCS_PUSHED) OffsetRect(&c, 1, 1);
  if (state & DFCS_INACTIVE) {
    RECT e = c;
    OffsetRect(&e, 1, 1);
    // The highlight copy must come first: the shadow copy then covers it, leaving only a light rim
    // at the lower right.
    DrawMarlettGlyph(dc, glyph, e, Sys(COLOR_BTNHIGHLIGHT));
    DrawMarlettGlyph(dc, glyph, c, Sys(COLOR_BTNSHADOW));
  } else {
    DrawMarlettGlyph(dc, glyph, c, Sys(COLOR_BTNTEXT));
  }
}

// The square of a glyph inside a rectangle.
RECT Square(const RECT& r) {
  // The shorter side decides and an odd remainder goes to the right or bottom: 20 x 13 gives s =
  // 13 with 3 pixels free on the left and 4 on the right. An inverted rectangle gives a negative
  // size, which DrawMarlettGlyph rejects.
  int s = std::min(r.right - r.left, r.bottom - r.top);
  int l = r.left + (r.right - r.left - s) / 2, t = r.top + (r.bottom - r.top - s) / 2;
  return RECT{l, t, l + s, t + s};
}

BOOL Button(HDC dc, RECT* r, UINT state) {
  // The low five bits hold the kind as a number, with 0 meaning a check box; the higher bits are
  // independent flags.
  UINT kind = state & 0x1F;
  if (kind == DFCS_BUTTONPUSH) {
    RECT in = *r;
    ButtonFace(dc, in, state);
    // Only push buttons hand the inside back to the caller; the other kinds leave *r as it was.
    if (state & DFCS_ADJUSTRECT) *r = in;
    return TRUE;
  }
  RECT box = Square(*r);
  if (kind == DFCS_BUTTONCHECK || kind == DFCS_BUTTON3STATE) {
    RECT in = box;
    if (state & (DFCS_FLAT | DFCS_MONO))
      Ring(dc, in, BF_RECT, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNSHADOW));
    else
      DrawEdge(dc, &in, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // A grey well marks a box that is disabled, held down or in the third state, which arrives as
    // DFCS_BUTTON3STATE together with DFCS_CHECKED.
    bool grey = (state & (DFCS_INACTIVE | DFCS_PUSHED)) || (kind == DFCS_BUTTON3STATE && (state & DFCS_CHECKED));
    Fill(dc, in.left, in.top, in.right, in.bottom, Sys(grey ? COLOR_BTNFACE : COLOR_WINDOW));
    if (state & DFCS_CHECKED)
      DrawMarlettGlyph(dc, u'a', in,
                       Sys((state & DFCS_INACTIVE) || kind == DFCS_BUTTON3STATE ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
    return TRUE;
  }
  // Radio buttons: a round well with two arcs of shading.
  int s = box.right - box.left;
  // The mask is the plain black silhouette of the same box the image fills, without shading or
  // dot.
  if (kind == DFCS_BUTTONRADIOMASK) {
    Disc(dc, box.left, box.top, box.right, box.bottom, RGB(0, 0, 0));
    return TRUE;
  }
  if (kind != DFCS_BUTTONRADIOIMAGE && kind != DFCS_BUTTONRADIO) return FALSE;
  // Each disc covers most of the one before, and the offsets decide which sliver stays visible. In
  // a box of 13 they span 0-13, 0-12, 1-12, 1-11 and 2-11, leaving dark arcs at the upper left and
  // light ones at the lower right.
  Disc(dc, box.left, box.top, box.right, box.bottom, Sys(COLOR_BTNHIGHLIGHT));
  Disc(dc, box.left, box.top, box.right - 1, box.bottom - 1, Sys(COLOR_BTNSHADOW));
  Disc(dc, box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, Sys(COLOR_3DLIGHT));
  Disc(dc, box.left + 1, box.top + 1, box.right - 2, box.bottom - 2, Sys(COLOR_3DDKSHADOW));
  bool grey = state & (DFCS_INACTIVE | DFCS_PUSHED);
  Disc(dc, box.left + 2, box.top + 2, box.right - 2, box.bottom - 2, Sys(grey ? COLOR_BTNFACE : COLOR_WINDOW));
  if (state & DFCS_CHECKED) {
    // The dot is a third of the box but at least 2 pixels: s = 13 gives d = 4, placed 4 pixels in
    // from the left and top.
    int d = std::max(2, s / 3), l = box.left + (s - d) / 2, t = box.top + (s - d) / 2;
    Disc(dc, l, t, l + d, t + d, Sys(state & DFCS_INACTIVE ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT));
  }
  return TRUE;
}

}  // namespace

// Works on a copy, so *rect changes only with BF_ADJUST. BF_MONO takes precedence over BF_FLAT,
// and either one overrides the raised and sunken colours, while the edge bits still decide which
// of the two lines are drawn.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  UINT sides = flags & BF_RECT;
  COLORREF outerLight, outerDark, innerLight, innerDark;
  if (flags & BF_MONO) {
    outerLight = outerDark = Sys(COLOR_WINDOWFRAME);
    innerLight = innerDark = Sys(COLOR_WINDOW);
  } else if (flags & BF_FLAT) {
    outerLight = outerDark = Sys(COLOR_BTNSHADOW);
    innerLight = innerDark = Sys(COLOR_BTNFACE);
  } else {
    // Raised: light above and left; sunken: the reverse. BF_SOFT gives the
    // inner line the outer line's colours and the other way round.
    const bool soft = flags & BF_SOFT;
    // Here "light" means the top and left lines and "dark" the bottom and right ones, whatever
    // their brightness; a sunken edge puts the darker colour in the light variable. The outer and
    // inner lines choose separately, which is how EDGE_ETCHED and EDGE_BUMP mix both directions.
    if (edge & BDR_RAISEDOUTER) {
      outerLight = Sys(soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT);
      outerDark = Sys(COLOR_3DDKSHADOW);
    } else {
      outerLight = Sys(COLOR_BTNSHADOW);
      outerDark = Sys(COLOR_BTNHIGHLIGHT);
    }
    if (edge & BDR_RAISEDINNER) {
      innerLight = Sys(soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT);
      innerDark = Sys(COLOR_BTNSHADOW);
    } else {
      innerLight = Sys(COLOR_3DDKSHADOW);
      innerDark = Sys(COLOR_3DLIGHT);
    }
  }
  // Outer must precede inner because Ring shrinks r. EDGE_RAISED with BF_RECT on 0,0,20,20 leaves
  // 2,2,18,18 for the middle fill and for BF_ADJUST.
  if (edge & BDR_OUTER) Ring(dc, r, sides, outerLight, outerDark);
  if (edge & BDR_INNER) Ring(dc, r, sides, innerLight, innerDark);
  if (flags & BF_MIDDLE) Fill(dc, r.left, r.top, r.right, r.bottom, Sys(flags & BF_MONO ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!dc || !rect) return FALSE;
  switch (type) {
    case DFC_BUTTON: return Button(dc, rect, state);
    case DFC_SCROLL: {
      UINT kind = state & 0x1F;
      // Indexed by the DFCS_SCROLL value. Entry 4 is no scroll kind and holds 0, which is refused
      // below; the combo box button shares the down arrow. The size grip, 8, lies beyond the table
      // and so is handled before the lookup.
      static const WCHAR glyphs[] = {u'5', u'6', u'3', u'4', 0, u'6'};
      if (kind == DFCS_SCROLLSIZEGRIP) {
        // Three diagonal ridges in the lower right corner.
        RECT r = *rect;
        if (!(state & DFCS_TRANSPARENT)) Fill(dc, r.left, r.top, r.right, r.bottom, Sys(COLOR_BTNFACE));
        int s = std::min(r.right - r.left, r.bottom - r.top);
        // Each step of 4 draws a highlight line, a shadow line one pixel further in, and a gap of
        // two. The size sets the number of ridges: s = 13 gives k = 0, 4 and 8.
        for (int k = 0; k + 3 < s; k += 4)
          for (int i = 0; i < 2; ++i) {
            COLORREF c = Sys(i == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
            HPEN pen = CreatePen(PS_SOLID, 1, c);
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, r.right - 1, r.bottom - 2 - k - i, nullptr);
            LineTo(dc, r.right - 2 - k - i, r.bottom - 1);
            SelectObject(dc, old);
            DeleteObject(pen);
          }
        return TRUE;
      }
      if (kind > DFCS_SCROLLCOMBOBOX || !glyphs[kind]) return FALSE;
      RECT in = *rect;
      // A pushed scroll button is drawn flat, with a single shadow line instead of the sunken
      // edge. The border shrinks only the copy, so the glyph is sized from the whole control.
      ButtonFace(dc, in, state & DFCS_PUSHED ? (state | DFCS_FLAT) : state);
      FaceGlyph(dc, *rect, glyphs[kind], state);
      return TRUE;
    }
    case DFC_MENU: {
      static const WCHAR glyphs[] = {u'8', u'a', u'i'};
      UINT kind = state & 0x1F;
      if (kind > DFCS_MENUBULLET) return FALSE;
      // Menu marks are black on white, for use as masks.
      Fill(dc, rect->left, rect->top, rect->right, rect->bottom, RGB(255, 255, 255));
      DrawMarlettGlyph(dc, glyphs[kind], *rect, RGB(0, 0, 0));
      return TRUE;
    }
    case DFC_CAPTION: {
      static const WCHAR glyphs[] = {u'r', u'0', u'1', u'2'};
      UINT kind = state & 0x1F;
      if (kind > DFCS_CAPTIONRESTORE) return FALSE;
      RECT in = *rect;
      ButtonFace(dc, in, state);
      FaceGlyph(dc, *rect, glyphs[kind], state);
      return TRUE;
    }
    default: return FALSE;
  }
}

bool IsMarlettFace(const WCHAR* face) {
  static const char16_t name[] = u"marlett";
  if (!face) return false;
  // Compares without regard to case. The test for 0 stops at the end of a shorter name before
  // anything behind it is read, and the check after the loop refuses longer names that merely
  // begin the same way.
  for (int i = 0; i < 7; ++i)
    if (face[i] == 0 || std::towlower(static_cast<wint_t>(face[i])) != static_cast<wint_t>(name[i])) return false;
  return face[7] == 0;
}

// Glyph sizes derive from the side s of the centred square, with minimums so that tiny cells still
// show something. An unknown glyph or an empty cell draws nothing.
void DrawMarlettGlyph(HDC dc, WCHAR glyph, const RECT& cell, COLORREF color) {
  const RECT sq = Square(cell);
  const int s = sq.right - sq.left;
  if (s <= 0) return;
  const int cx = (sq.left + sq.right) / 2, cy = (sq.top + sq.bottom) / 2;
  switch (glyph) {
    case u'3': Arrow(dc, sq, 0, std::max(1, s / 4), color); return;
    case u'4': Arrow(dc, sq, 1, std::max(1, s / 4), color); return;
    case u'5': Arrow(dc, sq, 2, std::max(1, s / 4), color); return;
    case u'6': Arrow(dc, sq, 3, std::max(1, s / 4), color); return;
    case u'8': Arrow(dc, sq, 1, std::max(1, s / 5), color); return;
    case u'a': {
      // A tick three pixels thick (in a cell of 13): down from the left
      // to the low point, then up to the right.
      const int u = std::max(1, s / 13);
      // With s = 13 and the square at 0,0, u is 1 and the first stroke runs from 3,5 to 5,7 and on
      // towards 10,2. Two more copies, each a pixel lower, give the thickness.
      const int x0 = cx - 3 * u, y0 = cy - u;
      for (int t = 0; t < 3 * u; ++t) {
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, x0, y0 + t, nullptr);
        LineTo(dc, x0 + 2 * u, y0 + 2 * u + t);
        LineTo(dc, x0 + 7 * u, y0 - 3 * u + t);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      return;
    }
    case u'h':
    case u'i': {
      const int d = std::max(2, glyph == u'h' ? s / 2 : s / 3);
      // The far sides are computed as near side + d, not centre + d / 2, so that an odd diameter
      // does not lose a pixel.
      Disc(dc, cx - d / 2, cy - d / 2, cx - d / 2 + d, cy - d / 2 + d, color);
      return;
    }
    case u'0': {
      const int u = std::max(1, s / 8);
      Fill(dc, cx - 3 * u, cy + 2 * u, cx + 3 * u, cy + 4 * u, color);
      return;
    }
    case u'1': {
      const int u = std::max(1, s / 8);
      // The extra 1 makes the exclusive right and bottom take in the pixel at +3u, so the frame is
      // symmetrical about cx, cy. With s = 16 it is 13 pixels square, under a title bar of 4.
      RECT r{cx - 3 * u, cy - 3 * u, cx + 3 * u + 1, cy + 3 * u + 1};
      Fill(dc, r.left, r.top, r.right, r.top + 2 * u, color);
      Fill(dc, r.left, r.top, r.left + 1, r.bottom, color);
      Fill(dc, r.right - 1, r.top, r.right, r.bottom, color);
      Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, color);
      return;
    }
    case u'2': {
      const int u = std::max(1, s / 10);
      for (int k = 0; k < 2; ++k) {
        // k = 0 is the upper right window and k = 1 the lower left one, 2u apart on both axes.
        // With s = 20 and the square at 0,0 they start at 8,4 and 4,8, each 9 pixels square.
        int l = cx - 3 * u + (1 - k) * 2 * u, t = cy - 3 * u + k * 2 * u;
        RECT r{l, t, l + 4 * u + 1, t + 4 * u + 1};
        Fill(dc, r.left, r.top, r.right, r.top + 2 * u, color);
        Fill(dc, r.left, r.top, r.left + 1, r.bottom, color);
        Fill(dc, r.right - 1, r.top, r.right, r.bottom, color);
        Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, color);
      }
      return;
    }
    case u'r': {
      const int u = std::max(1, s / 8);
      // The strokes of one diagonal step to the right and those of the other to the left, so the
      // two stay mirror images as they thicken. The 1 added to the end row is there because LineTo
      // leaves out its last point.
      for (int t = 0; t < 2 * u; ++t) {
        HPEN pen = CreatePen(PS_SOLID, 1, color);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, cx - 3 * u + t, cy - 3 * u, nullptr);
        LineTo(dc, cx + 3 * u + t, cy + 3 * u + 1);
        MoveToEx(dc, cx + 3 * u - t, cy - 3 * u, nullptr);
        LineTo(dc, cx - 3 * u - t, cy + 3 * u + 1);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      return;
    }
    default: return;
  }
}
