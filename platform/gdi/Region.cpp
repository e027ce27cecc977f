// Regions as lists of disjoint rectangles in bands.
#include <algorithm>
#include <cstring>

#include "platform/gdi/GdiInternal.h"

namespace {

using Intervals = std::vector<std::pair<LONG, LONG>>;

// Gathers the x spans of the rectangles that cover the whole band y0 to y1, as a sorted list
// without overlaps. RegionCombine passes neighbouring edges from its list of tops and bottoms, so
// no rectangle ends inside a band and testing for full cover is enough.
Intervals BandIntervals(const std::vector<RECT>& rects, LONG y0, LONG y1) {
  Intervals iv;
  for (const auto& r : rects)
    if (r.top <= y0 && r.bottom >= y1 && r.left < r.right) iv.emplace_back(r.left, r.right);
  std::sort(iv.begin(), iv.end());
  Intervals merged;
  for (auto& i : iv) {
    // Spans that only touch are joined too: 0-5 and 5-9 become 0-9. The max keeps a nested span
    // from shrinking its host, so 0-10 followed by 2-5 stays 0-10. Comparing with the last span is
    // enough because the list is sorted.
    if (!merged.empty() && i.first <= merged.back().second) merged.back().second = std::max(merged.back().second, i.second);
    else merged.push_back(i);
  }
  return merged;
}

bool Inside(const Intervals& iv, LONG x0, LONG x1) {
  for (auto& i : iv)
    if (i.first <= x0 && i.second >= x1) return true;
  return false;
}

}  // namespace

// Sweeps the plane band by band between neighbouring y edges and decides span by span what belongs
// to the result. With RGN_OR, (0,0,10,10) and (5,5,15,15) give the edges 0, 5, 10, 15 and the
// rectangles (0,0,10,5), (0,5,15,10) and (5,10,15,15).
std::vector<RECT> RegionCombine(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
  if (mode == RGN_COPY) return a;
  std::vector<LONG> ys;
  for (const auto* list : {&a, &b})
    for (const auto& r : *list)
      if (r.left < r.right && r.top < r.bottom) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
      }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  Intervals prev;
  size_t prevStart = 0;
  LONG prevBottom = 0;
  // Written as i + 1 < size so that an empty edge list, from two empty regions, runs no pass;
  // size() - 1 would wrap round.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const LONG y0 = ys[i], y1 = ys[i + 1];
    Intervals ia = BandIntervals(a, y0, y1), ib = BandIntervals(b, y0, y1);
    std::vector<LONG> xs;
    for (auto& v : ia) xs.push_back(v.first), xs.push_back(v.second);
    for (auto& v : ib) xs.push_back(v.first), xs.push_back(v.second);
    std::sort(xs.begin(), xs.end());
    // Between two neighbouring cuts each input is either wholly in or wholly out, so one Inside
    // test per input settles the piece.
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    Intervals res;
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      bool inA = Inside(ia, xs[j], xs[j + 1]), inB = Inside(ib, xs[j], xs[j + 1]);
      bool in = false;
      switch (mode) {
        case RGN_AND: in = inA && inB; break;
        case RGN_OR: in = inA || inB; break;
        case RGN_XOR: in = inA != inB; break;
        case RGN_DIFF: in = inA && !inB; break;
      }
      if (!in) continue;
      // Neighbouring pieces are joined again; otherwise the cuts of the inputs would remain as
      // splits and spoil the comparison with prev.
      if (!res.empty() && res.back().second == xs[j]) res.back().second = xs[j + 1];
      else res.emplace_back(xs[j], xs[j + 1]);
    }
    if (res.empty()) {
      prev.clear();
      continue;
    }
    // A band with the same spans directly below the last one only lengthens the rectangles from
    // prevStart on. Equal areas thus end up as equal lists, which EqualRgn depends on.
    if (!prev.empty() && prevBottom == y0 && res == prev) {
      for (size_t k = prevStart; k < out.size(); ++k) out[k].bottom = y1;
    } else {
      prevStart = out.size();
      for (auto& v : res) out.push_back(RECT{v.first, y0, v.second, y1});
      prev = res;
    }
    prevBottom = y1;
  }
  return out;
}

RECT RegionBox(const std::vector<RECT>& r) {
  if (r.empty()) return RECT{};
  RECT box = r.front();
  for (const auto& x : r) {
    box.left = std::min(box.left, x.left);
    box.top = std::min(box.top, x.top);
    box.right = std::max(box.right, x.right);
    box.bottom = std::max(box.bottom, x.bottom);
  }
  return box;
}

int RegionKind(const std::vector<RECT>& r) {
  return r.empty() ? NULLREGION : r.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts corners in any order: (10,10,0,0) becomes (0,0,10,10). Without width or height the list
// is empty, so such a region still gets a handle and counts as NULLREGION.
static std::vector<RECT> Normalized(int l, int t, int r, int b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  if (l == r || t == b) return {};
  return {RECT{l, t, r, b}};
}

HRGN CreateRectRgn(int l, int t, int r, int b) {
  auto* rgn = new GdiRegion();
  rgn->Rects = Normalized(l, t, r, b);
  RegisterObject(rgn);
  return rgn;
}

HRGN CreateRectRgnIndirect(const RECT* r) { return r ? CreateRectRgn(r->left, r->top, r->right, r->bottom) : nullptr; }

int CombineRgn(HRGN dest, HRGN s1, HRGN s2, int mode) {
  auto* d = AsObject<GdiRegion>(dest, OBJ_REGION);
  auto* a = AsObject<GdiRegion>(s1, OBJ_REGION);
  auto* b = mode == RGN_COPY ? a : AsObject<GdiRegion>(s2, OBJ_REGION);
  if (!d || !a || !b || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // RegionCombine returns a fresh list before the assignment, so dest may be the same region as s1
  // or s2.
  d->Rects = RegionCombine(a->Rects, b->Rects, mode);
  return RegionKind(d->Rects);
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!rgn) return FALSE;
  rgn->Rects = Normalized(l, t, r, b);
  return TRUE;
}

int OffsetRgn(HRGN h, int x, int y) {
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!rgn) return ERROR;
  for (auto& r : rgn->Rects) OffsetRect(&r, x, y);
  return RegionKind(rgn->Rects);
}

int GetRgnBox(HRGN h, RECT* box) {
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!rgn || !box) return ERROR;
  *box = RegionBox(rgn->Rects);
  return RegionKind(rgn->Rects);
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  return rgn && PointInRects(rgn->Rects, x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* r) {
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!rgn || !r) return FALSE;
  RECT tmp;
  for (const auto& x : rgn->Rects)
    if (IntersectRect(&tmp, &x, r)) return TRUE;
  return FALSE;
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto* ra = AsObject<GdiRegion>(a, OBJ_REGION);
  auto* rb = AsObject<GdiRegion>(b, OBJ_REGION);
  if (!ra || !rb) return FALSE;
  // Canonical form: recombine each with nothing.
  auto ca = RegionCombine(ra->Rects, {}, RGN_OR), cb = RegionCombine(rb->Rects, {}, RGN_OR);
  if (ca.size() != cb.size()) return FALSE;
  for (size_t i = 0; i < ca.size(); ++i)
    if (!EqualRect(&ca[i], &cb[i])) return FALSE;
  return TRUE;
}

DWORD GetRegionData(HRGN h, DWORD size, RGNDATA* data) {
  auto* rgn = AsObject<GdiRegion>(h, OBJ_REGION);
  if (!rgn) return 0;
  const DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rgn->Rects.size() * sizeof(RECT));
  if (!data) return need;
  if (size < need) return 0;
  data->rdh = RGNDATAHEADER{};
  data->rdh.nCount = static_cast<DWORD>(rgn->Rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rgn->Rects.size() * sizeof(RECT));
  data->rdh.rcBound = RegionBox(rgn->Rects);
  if (!rgn->Rects.empty()) std::memcpy(data->Buffer, rgn->Rects.data(), rgn->Rects.size() * sizeof(RECT));
  return need;
}

HRGN ExtCreateRegion(const void*, DWORD size, const RGNDATA* data) {
  if (!data || size < sizeof(RGNDATAHEADER) || data->rdh.dwSize != sizeof(RGNDATAHEADER)) return nullptr;
  const DWORD n = data->rdh.nCount;
  // Dividing the room left instead of multiplying n keeps a huge count from overflowing. With 40
  // bytes after the header and 16-byte rectangles, n may be 2 at most.
  if (n > (size - sizeof(RGNDATAHEADER)) / sizeof(RECT)) return nullptr;
  std::vector<RECT> rects(n);
  if (n) std::memcpy(rects.data(), data->Buffer, n * sizeof(RECT));
  auto* rgn = new GdiRegion();
  // The given rectangles may overlap, be empty or come in any order; combining them with nothing
  // turns them into disjoint bands.
  rgn->Rects = RegionCombine(rects, {}, RGN_OR);
  RegisterObject(rgn);
  return rgn;
}
