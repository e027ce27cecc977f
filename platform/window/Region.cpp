/*
 * Keeps a region as a list of rectangles that do not overlap and does its set arithmetic one
 * rectangle at a time. Cut does the splitting: Add trims a new rectangle by the stored parts,
 * Subtract trims the stored parts by a rectangle. The forms that take a whole region repeat the
 * rectangle form for each part of the other. Because the parts stay disjoint, Area can simply sum
 * them. Neighbouring parts are not merged, so one area may be held in different splits.
 */
#include "platform/window/Region.h"

#include <algorithm>

namespace {
bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The parts of A outside B: at most four rectangles.
void Cut(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  RECT i{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // No overlap, which includes an empty b and edges that merely touch: a survives whole.
  if (EmptyRect(i)) {
    out.push_back(a);
    return;
  }
  // The strips above and below take a's full width, those at the sides only the height of the
  // overlap, so no two share a corner. With a = 0,0,10,10 and b = 2,3,5,6 they cover 30 + 40 + 6 +
  // 15 = 91, which is 100 less the 9 cut out.
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}
}  // namespace

RECT TRectRegion::Bounds() const {
  if (Rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = Rects[0];
  for (const auto& r : Rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool TRectRegion::Contains(POINT Pt) const {
  for (const auto& r : Rects)
    if (Pt.x >= r.left && Pt.x < r.right && Pt.y >= r.top && Pt.y < r.bottom) return true;
  return false;
}

void TRectRegion::Add(const RECT& Rect) {
  if (EmptyRect(Rect)) return;
  // Keep the old parts and add only what of the new rectangle they miss.
  std::vector<RECT> pieces{Rect};
  for (const auto& r : Rects) {
    std::vector<RECT> next;
    for (const auto& p : pieces) Cut(p, r, next);
    pieces.swap(next);
    // Nothing is left over, so the region already covers the rectangle.
    if (pieces.empty()) return;
  }
  Rects.insert(Rects.end(), pieces.begin(), pieces.end());
}

void TRectRegion::Add(const TRectRegion& Other) {
  for (const auto& r : Other.Rects) Add(r);
}

void TRectRegion::Subtract(const RECT& Rect) {
  if (EmptyRect(Rect) || Rects.empty()) return;
  std::vector<RECT> out;
  for (const auto& r : Rects) Cut(r, Rect, out);
  Rects.swap(out);
}

void TRectRegion::Subtract(const TRectRegion& Other) {
  for (const auto& r : Other.Rects) Subtract(r);
}

void TRectRegion::Intersect(const RECT& Rect) {
  std::vector<RECT> out;
  for (const auto& r : Rects) {
    RECT i{std::max(r.left, Rect.left), std::max(r.top, Rect.top), std::min(r.right, Rect.right),
           std::min(r.bottom, Rect.bottom)};
    if (!EmptyRect(i)) out.push_back(i);
  }
  Rects.swap(out);
}

void TRectRegion::Intersect(const TRectRegion& Other) {
  TRectRegion result;
  for (const auto& o : Other.Rects) {
    TRectRegion part = *this;
    part.Intersect(o);
    // Parts of Other do not overlap, so neither do the pieces.
    result.Rects.insert(result.Rects.end(), part.Rects.begin(), part.Rects.end());
  }
  Rects.swap(result.Rects);
}

void TRectRegion::Offset(int Dx, int Dy) {
  for (auto& r : Rects) {
    r.left += Dx;
    r.right += Dx;
    r.top += Dy;
    r.bottom += Dy;
  }
}

long long TRectRegion::Area() const {
  long long a = 0;
  for (const auto& r : Rects) a += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
  return a;
}
