// Border, row, table-size and picture drags: limits and released values.
#include "ui/docwindow/TableDrags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/text/Units.h"

// Works out how far a dragged border, row edge or size handle may travel and what sizes remain on
// release, from plain twip values with no window behind them. PlainBorderRange looks up the cells
// beside a border in the rows through FindBorderCells and yields the range that
// ReleaseColumnBorder later takes as its Plain argument. ReleaseColumnBorder first settles the
// variant, then limits the delta, and only then rewrites the rows, so the later steps rely on the
// variant already being final. Edges are matched with a tolerance, while the row, table-size and
// picture functions are independent calculations that share only the 180 twip minimum.
const char* const TooManyColumnsMessage = "This operation would exceed the maximum number of columns in a table row.";

namespace {

// A position at or left of another: at most the tolerance right of it.
bool atOrLeft(std::int32_t A, std::int32_t B) { return A <= B + EdgeTolerance; }
// Right of another: more than the tolerance right of it.
bool rightOf(std::int32_t A, std::int32_t B) { return A > B + EdgeTolerance; }
bool near(std::int32_t A, std::int32_t B) { return std::abs(A - B) <= EdgeTolerance; }

std::int32_t cellCount(const TDragRow& R) { return static_cast<std::int32_t>(R.Rights.size()); }
// The boundary before cell I: the previous cell's right edge, or the row's left edge.
std::int32_t leftOf(const TDragRow& R, std::int32_t I) { return I <= 0 ? R.Left : R.Rights[static_cast<std::size_t>(I - 1)]; }
// An index past the end reads as false, so Merged and MergeOutside may be shorter than Rights or
// left empty for rows without merges.
bool flag(const std::vector<bool>& V, std::int32_t I) { return I >= 0 && static_cast<std::size_t>(I) < V.size() && V[static_cast<std::size_t>(I)]; }

// Halves go to the even neighbour.
std::int32_t roundEven(double V) { return static_cast<std::int32_t>(std::nearbyint(V)); }

// Cell I lies inside one of the row's selected spans (its right edge after a span's start, at or before its end).
bool inSpans(const TDragRow& R, std::int32_t I) {
  // Only the right edge decides. With a span from 1000 to 3000, right edges 2000 and 3000 are
  // inside, while a cell ending at 1000 lies before the span and is not.
  const std::int32_t right = R.Rights[static_cast<std::size_t>(I)];
  for (const auto& [from, to] : R.Spans)
    if (rightOf(right, from) && atOrLeft(right, to)) return true;
  return false;
}

bool sameSpans(const TDragRow& A, const TDragRow& B) {
  // Spans are compared pair by pair in stored order, so the same spans listed in another order
  // count as different.
  if (A.Spans.size() != B.Spans.size()) return false;
  for (std::size_t i = 0; i < A.Spans.size(); ++i)
    if (!near(A.Spans[i].first, B.Spans[i].first) || !near(A.Spans[i].second, B.Spans[i].second)) return false;
  return true;
}

}  // namespace

void FindBorderCells(const TDragRow& Row, std::int32_t Border, std::int32_t& Left, std::int32_t& Right) {
  // The row's left edge is tested first, then the right edges, and the first match wins. With Left
  // 0 and Rights 1000 and 2500, border 1002 gives cells 0 and 1, and border 2500 gives cell 1 with
  // nothing to its right. A row without an edge there leaves both at -1.
  Left = Right = -1;
  const std::int32_t n = cellCount(Row);
  if (n == 0) return;
  if (near(Row.Left, Border)) {
    Right = 0;
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) {
    if (near(Row.Rights[static_cast<std::size_t>(i)], Border)) {
      Left = i;
      Right = i + 1 < n ? i + 1 : -1;
      return;
    }
  }
}

std::int32_t TBorderRange::Clamp(std::int32_t Delta) const {
  // An open side ignores its bound, because no neighbouring cell could become too narrow there.
  if (!MinOpen) Delta = std::max(Delta, Min);
  if (!MaxOpen) Delta = std::min(Delta, Max);
  return Delta;
}

TBorderRange PlainBorderRange(const std::vector<TDragRow>& Rows, std::int32_t Border) {
  TBorderRange r;
  std::int32_t leftmost = std::numeric_limits<std::int32_t>::min();
  std::int32_t rightmost = std::numeric_limits<std::int32_t>::max();
  bool anyLeft = false, anyRight = false;
  for (const TDragRow& row : Rows) {
    std::int32_t l, rt;
    FindBorderCells(row, Border, l, rt);
    if (l >= 0) {
      anyLeft = true;
      leftmost = std::max(leftmost, leftOf(row, l));
    }
    if (rt >= 0) {
      anyRight = true;
      rightmost = std::min(rightmost, row.Rights[static_cast<std::size_t>(rt)]);
    }
  }
  r.MinOpen = !anyLeft;
  r.MaxOpen = !anyRight;
  // The row with the nearest opposite edge sets the limit for all rows. For border 2000 with left
  // neighbours starting at 500 and 900, Min is -(2000 - 900 - 180) = -920. A neighbour already
  // narrower than 180 yields 0, so the border cannot move further towards it.
  if (anyLeft) r.Min = -std::max(0, Border - leftmost - NarrowestCell);
  if (anyRight) r.Max = std::max(0, rightmost - Border - NarrowestCell);
  return r;
}

std::int32_t ReleaseColumnBorder(std::vector<TDragRow>& Rows, std::int32_t Border, std::int32_t Delta,
                                 std::int32_t Variant, const TBorderRange& Plain) {
  std::int32_t variant = Variant;
  bool metMerged = false;
  // The cells a variant changes may not cut a merge off the rows beside it.
  auto changes = [&](const TDragRow& R, std::int32_t I) {
    // The following variant touches the cell ending at the border and those after it. The sharing
    // variants are checked on the side that shrinks: cells starting at or before the border for a
    // negative delta, otherwise those ending at or after it.
    if (variant == bvFollowing) return !rightOf(Border, R.Rights[static_cast<std::size_t>(I)]);
    if (Delta < 0) return atOrLeft(leftOf(R, I), Border);
    return !rightOf(Border, R.Rights[static_cast<std::size_t>(I)]);
  };
  if (variant != bvPlain) {
    for (const TDragRow& r : Rows)
      for (std::int32_t i = 0; i < cellCount(r); ++i) {
        if (!flag(r.Merged, i) || !changes(r, i)) continue;
        metMerged = true;
        if (flag(r.MergeOutside, i)) variant = bvPlain;
      }
  }
  // Selected spans narrow a shared drag only when every row agrees with the first; a single
  // differing row turns it back into a shared one.
  if (variant == bvShared && !Rows.empty() && !Rows.front().Spans.empty()) {
    variant = bvSelected;
    for (const TDragRow& r : Rows)
      if (!sameSpans(r, Rows.front())) variant = bvShared;
  }
  // With merged cells among those affected, sharing needs the same outer edges in all rows,
  // compared exactly and without the tolerance. Otherwise the proportional widths would differ
  // from row to row and the merged cells would no longer line up.
  if (variant == bvShared && metMerged) {
    for (const TDragRow& r : Rows)
      if (r.Left != Rows.front().Left || r.Rights.empty() || Rows.front().Rights.empty() ||
          r.Rights.back() != Rows.front().Rights.back())
        variant = bvPlain;
  }
  if (variant == bvShared || variant == bvSelected) {
    // The narrowest cell that shrinks keeps 180 twips.
    std::int32_t magnitude = std::abs(Delta);
    // Shrinking cells are scaled by one factor, so the narrowest reaches 180 first and limits the
    // row. For widths 600 and 900 the total is 1500 and the limit 1500 - 1500 * 180 / 600 = 1050;
    // the factor is then 0.3, which leaves 180 and 270. The smallest limit over the rows applies
    // to all of them, so the border stays straight.
    for (const TDragRow& r : Rows) {
      std::int64_t total = 0;
      std::int32_t smallest = std::numeric_limits<std::int32_t>::max();
      for (std::int32_t i = 0; i < cellCount(r); ++i) {
        const std::int32_t right = r.Rights[static_cast<std::size_t>(i)];
        const bool side = Delta < 0 ? atOrLeft(right, Border) : rightOf(right, Border);
        if (!side || (variant == bvSelected && !inSpans(r, i))) continue;
        const std::int32_t w = right - leftOf(r, i);
        total += w;
        smallest = std::min(smallest, w);
      }
      if (total <= 0 || smallest <= 0) continue;
      const auto s = static_cast<std::int32_t>(total);
      magnitude = std::max(0, std::min(magnitude, s - MulDiv(s, NarrowestCell, smallest)));
    }
    Delta = Delta < 0 ? -magnitude : magnitude;
  }
  // A plain move stays within the plain range (also a Shift or Ctrl drag
  // that fell back to it, or was released without the key); the following
  // cells of a Shift move go along, so only the left side limits it.
  if (variant == bvPlain) Delta = Plain.Clamp(Delta);
  if (variant == bvFollowing && !Plain.MinOpen) Delta = std::max(Delta, Plain.Min);

  for (std::size_t k = Rows.size(); k-- > 0;) {
    TDragRow& r = Rows[k];
    // Widths, left edges and spans are read from this copy, because the edges of r are overwritten
    // while they are still needed.
    const TDragRow before = r;
    std::int32_t left, right;
    FindBorderCells(before, Border, left, right);
    if (left < 0 && right < 0) continue;
    const std::int32_t n = cellCount(before);
    auto moveBorder = [&] {
      if (left >= 0) r.Rights[static_cast<std::size_t>(left)] += Delta;
      else r.Left += Delta;
    };
    if (variant == bvPlain || variant == bvFollowing) {
      moveBorder();
      // When the border is the row's left edge, left is -1 and the loop starts at cell 0, so the
      // whole row shifts.
      if (variant == bvFollowing)
        for (std::int32_t i = left + 1; i < n; ++i) r.Rights[static_cast<std::size_t>(i)] += Delta;
      continue;
    }
    std::vector<std::int32_t> w(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = before.Rights[static_cast<std::size_t>(i)] - leftOf(before, i);
    std::vector<bool> marked(static_cast<std::size_t>(n), true);
    if (variant == bvSelected)
      for (std::int32_t i = 0; i < n; ++i) marked[static_cast<std::size_t>(i)] = inSpans(before, i);
    auto markAllIfNone = [&](std::int32_t From, std::int32_t To) {
      for (std::int32_t i = From; i <= To; ++i)
        if (marked[static_cast<std::size_t>(i)]) return;
      for (std::int32_t i = From; i <= To; ++i) marked[static_cast<std::size_t>(i)] = true;
    };
    // A single cell left of the border gets its new width from moveBorder alone. With several, the
    // boundaries before the last one are rebuilt from scaled widths: 1000 and 2000 with delta 300
    // give a factor of 1.1 and a first boundary of 1100. The border itself goes exactly to 3300,
    // so the last cell absorbs the rounding.
    if (left > 0) {
      markAllIfNone(0, left);
      double s = 0;
      for (std::int32_t i = 0; i <= left; ++i)
        if (marked[static_cast<std::size_t>(i)]) s += w[static_cast<std::size_t>(i)];
      const double f = s > 0 ? 1.0 + Delta / s : 1.0;
      std::int32_t boundary = before.Left;
      for (std::int32_t j = 0; j < left; ++j) {
        const std::int32_t width = marked[static_cast<std::size_t>(j)] ? roundEven(w[static_cast<std::size_t>(j)] * f)
                                                                       : w[static_cast<std::size_t>(j)];
        boundary += width;
        r.Rights[static_cast<std::size_t>(j)] = boundary;
      }
    }
    moveBorder();
    // The right side is rebuilt backwards from the row's right edge, which stays put. For border
    // 3000, edges 4000 and 6000 and delta 300 the factor is 0.9: the last cell becomes 1800 wide,
    // its left boundary 4200, and the cell beside the border keeps the remaining 900.
    if (right >= 0 && right < n - 1) {
      markAllIfNone(right, n - 1);
      double s = 0;
      for (std::int32_t i = right; i < n; ++i)
        if (marked[static_cast<std::size_t>(i)]) s += w[static_cast<std::size_t>(i)];
      const double f = s > 0 ? 1.0 - Delta / s : 1.0;
      for (std::int32_t k2 = n - 2; k2 >= right; --k2) {
        const auto next = static_cast<std::size_t>(k2 + 1);
        const std::int32_t width = marked[next] ? roundEven(w[next] * f) : w[next];
        r.Rights[static_cast<std::size_t>(k2)] = r.Rights[next] - width;
      }
    }
  }
  return variant;
}

std::int32_t ReleasedRowHeight(std::int32_t Current, std::int32_t NewHeight, bool AllCellsMerged, bool Downward) {
  std::int32_t h = NewHeight;
  // The minimum applies only when the row shrinks and all its cells are merged. An exact height of
  // -400 dragged to 100 then becomes -180, otherwise -100; the sign of Current carries over.
  if (h < std::abs(Current) && AllCellsMerged && h < NarrowestCell) h = NarrowestCell;
  if (Current < 0) return -h;
  if (Current > 0) return h;
  return Downward ? h : 0;
}

TSizeLimits TableSizeLimits(std::int32_t StartX, std::int32_t StartY, std::int32_t WidthTwips,
                            std::int32_t HeightTwips, std::int32_t MostCells, std::int32_t PixelsPerInchX,
                            std::int32_t PixelsPerInchY) {
  TSizeLimits l;
  // At 96 pixels per inch, 7200 twips with 5 cells can lose 6300 twips, or 420 pixels. A table
  // already below its minimum gives a negative difference, and min keeps the limit at the start
  // point.
  l.XFrom = std::min(StartX, StartX - MulDiv(WidthTwips - NarrowestCell * MostCells, PixelsPerInchX, 1440));
  l.YFrom = std::min(StartY, StartY - MulDiv(HeightTwips - NarrowestCell, PixelsPerInchY, 1440));
  return l;
}

std::int32_t PictureScale(std::int32_t FrameTwips, std::int32_t NaturalTwips) {
  // Without a usable natural size there is nothing to divide by, so the scale stays at 100.
  // Otherwise a 1500 twip frame for a 2000 twip picture gives 75.
  if (NaturalTwips <= 0) return 100;
  return std::clamp(MulDiv(FrameTwips, 100, NaturalTwips), 5, 1000);
}
