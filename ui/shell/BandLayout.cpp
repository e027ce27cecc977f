// Arranging the band's toolbars along its length.
#include "ui/shell/BandLayout.h"

#include <algorithm>

namespace {
// Measures the switched-on toolbars, decides whether they need scrolling, settles the first one
// shown and then places them from there. The scroll step only proposes an index; the next
// arrangement moves it to a switched-on toolbar and back again if room would stay empty.
bool on(std::uint32_t Set, int I) { return I >= 0 && I < ToolbarCount && (Set >> I & 1u) != 0; }
}  // namespace

TBandLayout ArrangeBand(const TBandRequest& R) {
  TBandLayout out;
  const std::int32_t f = R.FrameWidth;
  std::int32_t a = R.BandLength - 2 * f;
  // Reads a by reference, so lengths shrink with it once the scroll buttons take their room.
  auto clipped = [&](int j) { return std::min(R.Lengths[j], a); };

  // Neighbours share one pixel: lengths 100 and 50 give 1 + 99 + 49 = 149.
  std::int64_t total = 1;
  int count = 0, first = -1;
  for (int j = 0; j < ToolbarCount; ++j)
    if (on(R.VisibleSet, j)) {
      total += R.Lengths[j] - 1;
      ++count;
      if (first < 0) first = j;
    }
  std::int32_t firstShown = std::max(R.FirstShown, first);
  out.Scrolling = count > 1 && a < total;
  std::int32_t lead = f;
  if (out.Scrolling) {
    lead = f + R.ScrollButtonLength + (R.Side ? 1 : 0);
    a -= 2 * lead;
    while (firstShown > first && !on(R.VisibleSet, firstShown)) --firstShown;
    std::int64_t h = 1;
    for (int j = firstShown; j < ToolbarCount; ++j)
      if (on(R.VisibleSet, j)) h += clipped(j) - 1;
    // Brings earlier toolbars back while they fit whole, so scrolling leaves no needless gap at
    // the end.
    while (firstShown >= 1 && h < a) {
      int n = firstShown - 1;
      while (n >= 0 && !on(R.VisibleSet, n)) --n;
      if (n < 0 || h + clipped(n) - 1 > a) break;
      firstShown = n;
      h += clipped(n) - 1;
    }
    out.BackEnabled = first < firstShown;
    out.ForwardEnabled = a < h;
  } else {
    firstShown = 0;
  }
  out.FirstShown = firstShown;
  out.Lead = lead;
  out.Available = a;

  std::int32_t pos = lead;
  const std::int32_t end = lead + a;
  for (int j = 0; j < ToolbarCount; ++j) {
    TBandPlacement& p = out.Toolbars[j];
    if (j < firstShown || !on(R.VisibleSet, j)) continue;
    std::int32_t length = clipped(j);
    if (pos + length > end) {
      // Moving to the end also keeps out later, shorter toolbars, which would otherwise appear out
      // of order.
      pos = end;
      continue;
    }
    if (!R.Side && j == HelpToolbar && !out.Scrolling) {
      // With 300 available and a total of 149, Help grows by 151.
      out.HelpShift = static_cast<std::int32_t>(std::max<std::int64_t>(0, a - total));
      length += out.HelpShift;
    }
    p.Shown = true;
    p.Pos = pos;
    p.Length = length;
    pos += length - 1;
  }
  return out;
}

std::int32_t ScrollBandFirstShown(std::int32_t FirstShown, bool Forward, std::uint32_t VisibleSet) {
  if (!Forward) return std::max(0, FirstShown - 1);
  std::int32_t next = FirstShown + 1;
  while (next < ToolbarCount - 1 && !on(VisibleSet, next)) ++next;
  return std::min(next, ToolbarCount - 1);
}
