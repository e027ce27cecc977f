#pragma once
// A region of the window manager: a set of non-overlapping rectangles. Used
// for update regions, visible regions and the damage of a surface.
#include <vector>

#include "platform/window/WinGeometry.h"

class TRectRegion {
 public:
  TRectRegion() = default;
  explicit TRectRegion(const RECT& Rect) { Add(Rect); }

  bool Empty() const { return Rects.empty(); }
  void Clear() { Rects.clear(); }
  const std::vector<RECT>& Parts() const { return Rects; }
  RECT Bounds() const;
  bool Contains(POINT Pt) const;
  // Kind as GDI counts it: 1 empty, 2 one rectangle, 3 more.
  int Kind() const { return Rects.empty() ? 1 : Rects.size() == 1 ? 2 : 3; }

  void Add(const RECT& Rect);
  void Add(const TRectRegion& Other);
  void Subtract(const RECT& Rect);
  void Subtract(const TRectRegion& Other);
  void Intersect(const RECT& Rect);
  void Intersect(const TRectRegion& Other);
  void Offset(int Dx, int Dy);
  // The total area, for tests and sanity checks.
  long long Area() const;

 private:
  std::vector<RECT> Rects;
};
