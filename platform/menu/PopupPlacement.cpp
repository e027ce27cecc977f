// Pop-up placement on the work area.
#include "platform/menu/PopupPlacement.h"

#include <algorithm>

namespace {

bool Overlaps(const RECT& A, const RECT& B) {
  return A.left < B.right && B.left < A.right && A.top < B.bottom && B.top < A.bottom;
}

// Along one axis: Pos for a length Len within [Lo, Hi); when it runs past
// the end it flips to end at Anchor, and when that fails it is pushed in.
int Fit(int Pos, int Len, int Anchor, int Lo, int Hi) {
  if (Pos + Len > Hi && Anchor - Len >= Lo) Pos = Anchor - Len;
  if (Pos + Len > Hi) Pos = Hi - Len;
  return std::max(Pos, Lo);
}

}  // namespace

POINT PlacePopup(SIZE Size, POINT Point, UINT Flags, const RECT* Exclude, const RECT& Work) {
  const int w = static_cast<int>(Size.cx), h = static_cast<int>(Size.cy);
  int x = static_cast<int>(Point.x), y = static_cast<int>(Point.y);
  if (Flags & TPM_RIGHTALIGN) x -= w;
  else if (Flags & TPM_CENTERALIGN) x -= w / 2;
  if (Flags & TPM_BOTTOMALIGN) y -= h;
  else if (Flags & TPM_VCENTERALIGN) y -= h / 2;
  x = Fit(x, w, Point.x, Work.left, Work.right);
  y = Fit(y, h, Point.y, Work.top, Work.bottom);
  if (Exclude) {
    RECT placed{x, y, x + w, y + h};
    if (Overlaps(placed, *Exclude)) {
      if (Flags & TPM_VERTICAL) {
        // Below the rectangle when there is room, else above it.
        if (Exclude->bottom + h <= Work.bottom) y = Exclude->bottom;
        else if (Exclude->top - h >= Work.top) y = Exclude->top - h;
      } else {
        if (Exclude->right + w <= Work.right) x = Exclude->right;
        else if (Exclude->left - w >= Work.left) x = Exclude->left - w;
      }
    }
  }
  return POINT{x, y};
}

POINT PlacePopupOnMonitor(SIZE Size, POINT Point, UINT Flags, const RECT* Exclude) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST), &info)) return Point;
  return PlacePopup(Size, Point, Flags, Exclude, info.rcWork);
}
