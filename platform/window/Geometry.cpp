/*
 * Builds, tests, moves and combines rectangles held as four edges, where the right and bottom
 * edges lie just outside the rectangle. No state is kept between calls; a null pointer gives
 * FALSE, or counts as empty in IsRectEmpty. The functions that combine two rectangles rest on
 * IsRectEmpty and SetRectEmpty, so an empty result is written as zeros and answered with FALSE.
 */
#include <algorithm>

#include "platform/window/WinGeometry.h"

BOOL SetRect(RECT* Rect, int Left, int Top, int Right, int Bottom) {
  if (!Rect) return FALSE;
  *Rect = RECT{Left, Top, Right, Bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* Rect) { return SetRect(Rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* Dst, const RECT* Src) {
  if (!Dst || !Src) return FALSE;
  *Dst = *Src;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* Rect) { return !Rect || Rect->right <= Rect->left || Rect->bottom <= Rect->top; }

BOOL EqualRect(const RECT* A, const RECT* B) { return A && B && *A == *B; }

BOOL PtInRect(const RECT* Rect, POINT Pt) {
  return Rect && Pt.x >= Rect->left && Pt.x < Rect->right && Pt.y >= Rect->top && Pt.y < Rect->bottom;
}

BOOL OffsetRect(RECT* Rect, int Dx, int Dy) {
  if (!Rect) return FALSE;
  Rect->left += Dx;
  Rect->right += Dx;
  Rect->top += Dy;
  Rect->bottom += Dy;
  return TRUE;
}

BOOL InflateRect(RECT* Rect, int Dx, int Dy) {
  if (!Rect) return FALSE;
  Rect->left -= Dx;
  Rect->right += Dx;
  Rect->top -= Dy;
  Rect->bottom += Dy;
  return TRUE;
}

BOOL IntersectRect(RECT* Dst, const RECT* A, const RECT* B) {
  if (!Dst || !A || !B) return FALSE;
  // Built apart from Dst, which may therefore be A or B itself. Spans 0..10 and 10..20 give left
  // 10 and right 10: touching is not overlapping.
  RECT r{std::max(A->left, B->left), std::max(A->top, B->top), std::min(A->right, B->right),
         std::min(A->bottom, B->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(Dst);
    return FALSE;
  }
  *Dst = r;
  return TRUE;
}

BOOL UnionRect(RECT* Dst, const RECT* A, const RECT* B) {
  if (!Dst || !A || !B) return FALSE;
  // An empty operand is left out, since its edges would stretch the result toward a place that
  // covers nothing.
  if (IsRectEmpty(A)) {
    if (IsRectEmpty(B)) {
      SetRectEmpty(Dst);
      return FALSE;
    }
    *Dst = *B;
    return TRUE;
  }
  if (IsRectEmpty(B)) {
    *Dst = *A;
    return TRUE;
  }
  *Dst = RECT{std::min(A->left, B->left), std::min(A->top, B->top), std::max(A->right, B->right),
              std::max(A->bottom, B->bottom)};
  return TRUE;
}

BOOL SubtractRect(RECT* Dst, const RECT* A, const RECT* B) {
  if (!Dst || !A || !B) return FALSE;
  RECT r = *A;
  RECT i;
  if (IntersectRect(&i, A, B)) {
    // Only a cut across the whole width or height leaves a rectangle.
    if (i.left == r.left && i.right == r.right) {
      // Rows 0..10 cut by 0..4 leave 4..10. A full cover moves the top down to the bottom, so r
      // becomes empty; a cut through the middle changes nothing.
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    } else if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    }
  }
  if (IsRectEmpty(&r)) {
    SetRectEmpty(Dst);
    return FALSE;
  }
  *Dst = r;
  return TRUE;
}
