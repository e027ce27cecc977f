// Rectangle helpers and the classic system colours, until the window layer's
// own take their place (see WindowShared.h).
#include "platform/gdi/WindowShared.h"

#include <algorithm>

BOOL SetRect(RECT* r, int l, int t, int rt, int b) {
  if (!r) return FALSE;
  *r = RECT{l, t, rt, b};
  return TRUE;
}
BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }
BOOL CopyRect(RECT* d, const RECT* s) {
  if (!d || !s) return FALSE;
  *d = *s;
  return TRUE;
}
// A null pointer counts as empty, and so does a rectangle whose edges meet or cross. UnionRect and
// SubtractRect take their return value from this test.
BOOL IsRectEmpty(const RECT* r) { return !r || r->left >= r->right || r->top >= r->bottom ? TRUE : FALSE; }
BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b ? TRUE : FALSE; }
// Left and top edges are inside, right and bottom edges outside, so two rectangles sharing an edge
// do not both claim a point. With {0, 0, 10, 10}, (9, 9) is inside and (10, 9) is not.
BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom ? TRUE : FALSE;
}
BOOL OffsetRect(RECT* r, int x, int y) {
  if (!r) return FALSE;
  r->left += x, r->right += x, r->top += y, r->bottom += y;
  return TRUE;
}
BOOL InflateRect(RECT* r, int x, int y) {
  if (!r) return FALSE;
  r->left -= x, r->right += x, r->top -= y, r->bottom += y;
  return TRUE;
}
BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // Computed in a local first, so the destination may be one of the sources.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *d = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *d = r;
  return TRUE;
}
BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  // An empty input is left out instead of stretching the result to its corner: {0, 0, 0, 0} with
  // {5, 5, 9, 9} gives {5, 5, 9, 9}.
  if (IsRectEmpty(a)) {
    *d = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
  } else if (IsRectEmpty(b)) {
    *d = *a;
  } else {
    *d = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
              std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(d);
}
BOOL SubtractRect(RECT* d, const RECT* a, const RECT* b) {
  if (!d || !a || !b) return FALSE;
  RECT r = *a, i;
  // Cuts only where the overlap spans the full height or width and touches an edge; otherwise the
  // result is a unchanged. {0, 0, 10, 10} minus {6, 0, 12, 10} overlaps in {6, 0, 10, 10}, so
  // right becomes 6.
  if (IntersectRect(&i, a, b)) {
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  *d = r;
  return !IsRectEmpty(d);
}

namespace {
constexpr COLORREF Rgb(int r, int g, int b) {
  // Red is in the low byte: Rgb(58, 110, 165) is 0xA56E3A.
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
// The classic colour scheme.
COLORREF gSysColors[31] = {
    Rgb(212, 208, 200), Rgb(58, 110, 165),  Rgb(10, 36, 106),   Rgb(128, 128, 128), Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(10, 36, 106),   Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0),       Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(64, 64, 64),    Rgb(212, 208, 200), Rgb(0, 0, 0),       Rgb(255, 255, 225),
    Rgb(181, 181, 181), Rgb(0, 0, 128),     Rgb(166, 202, 240), Rgb(192, 192, 192), Rgb(10, 36, 106),
    Rgb(212, 208, 200)};
}  // namespace

DWORD GetSysColor(int i) { return i >= 0 && i < 31 ? gSysColors[i] : 0; }

BOOL SetSysColors(int n, const int* el, const COLORREF* v) {
  // The arrays may be null only when n is 0. Indexes outside the table are skipped and the call
  // still succeeds.
  if (n < 0 || (n > 0 && (!el || !v))) return FALSE;
  for (int k = 0; k < n; ++k)
    if (el[k] >= 0 && el[k] < 31) gSysColors[el[k]] = v[k] & 0xFFFFFF;
  return TRUE;
}
