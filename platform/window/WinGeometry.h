#pragma once
// Points, sizes and rectangles with the layout of the Windows interface, and
// the rectangle helpers of the window manager. A rectangle includes its left
// and top edges and excludes its right and bottom edges.
#include "platform/WinTypes.h"

struct POINT {
  LONG x;
  LONG y;
};

struct SIZE {
  LONG cx;
  LONG cy;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINTS {
  std::int16_t x;
  std::int16_t y;
};

struct POINTL {
  LONG x;
  LONG y;
};

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

BOOL SetRect(RECT* Rect, int Left, int Top, int Right, int Bottom);
BOOL SetRectEmpty(RECT* Rect);
BOOL CopyRect(RECT* Dst, const RECT* Src);
BOOL IsRectEmpty(const RECT* Rect);
BOOL EqualRect(const RECT* A, const RECT* B);
BOOL PtInRect(const RECT* Rect, POINT Pt);
BOOL OffsetRect(RECT* Rect, int Dx, int Dy);
BOOL InflateRect(RECT* Rect, int Dx, int Dy);
// Both return FALSE and an empty rectangle when the result is empty.
BOOL IntersectRect(RECT* Dst, const RECT* A, const RECT* B);
BOOL UnionRect(RECT* Dst, const RECT* A, const RECT* B);
BOOL SubtractRect(RECT* Dst, const RECT* A, const RECT* B);
