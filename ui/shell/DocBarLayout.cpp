// The document bar's layout arithmetic.
#include "ui/shell/DocBarLayout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/graphics/Bitmap.h"

namespace {

// Keeps First so that Active lies in [First, First + Shown).
std::int32_t showActive(std::int32_t First, std::int32_t Active, std::int32_t Shown) {
  // A negative index means no document is active, so the scroll position stays as it is.
  if (Active < 0) return First;
  if (Active < First) return Active;
  // Scrolls just far enough to make the active button the last one shown: First 2, Shown 3 and
  // Active 6 give 4, so 4 to 6 are visible.
  if (Active >= First + Shown) return Active - Shown + 1;
  return First;
}

// Rows and columns laid out along the bar: "along" runs the bar's length.
TDocBarLayout layoutRows(const TDocBarLayoutRequest& R) {
  const TDocBarMetrics& m = R.Metrics;
  TDocBarLayout l;
  const std::int32_t rows = std::clamp(R.Rows, 1, 5);
  const std::int32_t count = R.Count;
  const std::int32_t w = R.Width;
  l.Thickness = rows * m.RowHeight + 2 * m.Margin + 1;
  // The count rounded up to full rows, and at least one button per row: 7 documents in 3 rows
  // count as 9, so perRow is 3.
  const std::int32_t total = std::max(rows, (count + rows - 1) / rows * rows);
  const std::int32_t perRow = total / rows;
  std::int32_t width = 0, first = R.FirstVisible;
  // Without scrolling, each column must get more than NormalWidth. Both sides are scaled by rows,
  // which avoids a rounded division.
  if (total * m.NormalWidth < (w - 2 * m.Margin) * rows) {
    width = std::min(m.LargestWidth, (w - 2 * m.Margin) / std::max(1, perRow));
    l.PerRow = std::max(1, std::min(count, (w - 2 * m.Margin) / std::max(1, width)));
    // Fewer, larger buttons per row may leave a gap, so the width is spread again and can then
    // pass LargestWidth. With 1000 usable pixels, 7 documents in 3 rows get 160 first, 6 fit in a
    // row, and each becomes 166 wide.
    if (count > l.PerRow) width = (w - 2 * m.Margin) / l.PerRow;
    first = 0;
  } else {
    l.Scrolling = true;
    // The integer quotient reaches 3 only when a row at normal width would need at least three bar
    // widths; then the small width is used. At 96 DPI, one row and a width of 400, that starts at
    // 15 documents (1204 / 400).
    const std::int32_t unit = (perRow * m.NormalWidth + 2 * m.Margin) / std::max(1, w) >= 3 ? m.SmallWidth : m.NormalWidth;
    const std::int32_t room = w - 2 * (m.Margin + m.ScrollSize);
    l.PerRow = std::max(1, room / unit);
    const std::int32_t shown = std::min(rows * l.PerRow, count);
    l.PerRow = std::max(1, shown / rows);
    width = room / l.PerRow;
    // Limits the old position to the last full page, so closing documents leaves no gap at the
    // end.
    first = std::max(0, std::min(first, count - shown));
    if (R.ShowActive) first = showActive(first, R.ActiveIndex, shown);
    l.Back = RECT{m.Margin, m.Margin + 1, m.Margin + m.ScrollSize, m.Margin + 1 + rows * m.RowHeight};
    l.Forward = RECT{w - m.Margin - m.ScrollSize, m.Margin + 1, w - m.Margin, m.Margin + 1 + rows * m.RowHeight};
    l.BackEnabled = first > 0;
    l.ForwardEnabled = first + shown < count;
  }
  l.FirstVisible = first;
  l.ButtonLength = width;
  // Only wholly unused rows count, and the buttons are placed below them: 7 documents in 3 rows of
  // 6 leave 11 places, hence one empty row at the top.
  l.EmptyRows = std::max(0, rows * l.PerRow - count) / l.PerRow;
  // Hidden buttons keep an empty rectangle, so an index here is also the document's index.
  l.Buttons.assign(static_cast<std::size_t>(std::max(0, count)), RECT{});
  const std::int32_t back = l.Scrolling ? m.ScrollSize : 0;
  for (std::int32_t i = first; i < count && i < first + rows * l.PerRow; ++i) {
    const std::int32_t k = i - first;
    const std::int32_t x = back + m.Margin + (k % l.PerRow) * width;
    const std::int32_t y = (l.EmptyRows + k / l.PerRow) * m.RowHeight + m.Margin + 1;
    l.Buttons[static_cast<std::size_t>(i)] = RECT{x, y, x + width, y + m.RowHeight};
  }
  return l;
}

// Mirrors a rectangle on the diagonal, so positions along the row become positions down the side.
RECT turn(const RECT& R) { return RECT{R.top, R.left, R.bottom, R.right}; }

// One button per line, using the full width. PerRow holds the number of visible lines here; Rows
// is not used, and Thickness and EmptyRows stay 0.
TDocBarLayout layoutList(const TDocBarLayoutRequest& R) {
  const TDocBarMetrics& m = R.Metrics;
  TDocBarLayout l;
  const std::int32_t h = R.Height, w = R.Width, count = R.Count;
  std::int32_t first = R.FirstVisible;
  l.ButtonLength = w - 2 * m.Margin;
  if (count * m.RowHeight + 2 * m.Margin + 1 < h) {
    l.PerRow = std::max(1, (h - 2 * m.Margin - 1) / m.RowHeight);
    first = 0;
  } else {
    l.Scrolling = true;
    const std::int32_t room = h - 2 * m.Margin - 1 - 2 * m.ScrollSize;
    l.PerRow = std::max(1, room / m.RowHeight);
    first = std::max(0, std::min(first, count - l.PerRow));
    if (R.ShowActive) first = showActive(first, R.ActiveIndex, l.PerRow);
    // The pixels left over after whole lines go to the two scroll buttons. At height 400 and 96
    // DPI, room is 331, which gives 12 lines and 19 spare pixels: Back becomes 41 high and Forward
    // 42.
    const std::int32_t rest = std::max(0, room % m.RowHeight);
    const std::int32_t backHeight = rest / 2 + m.ScrollSize;
    l.Back = RECT{m.Margin, m.Margin + 1, w - m.Margin, m.Margin + 1 + backHeight};
    const std::int32_t below = l.Back.bottom + l.PerRow * m.RowHeight;
    l.Forward = RECT{m.Margin, below, w - m.Margin, h - m.Margin};
    l.BackEnabled = first > 0;
    l.ForwardEnabled = first + l.PerRow < count;
  }
  l.FirstVisible = first;
  l.Buttons.assign(static_cast<std::size_t>(std::max(0, count)), RECT{});
  // The loop adds the margin and the extra pixel again, so they are taken off here; the first
  // button then starts exactly at Back's bottom edge.
  const std::int32_t top = l.Scrolling ? l.Back.bottom - m.Margin - 1 : 0;
  for (std::int32_t i = first; i < count && i < first + l.PerRow; ++i) {
    const std::int32_t y = top + m.Margin + 1 + (i - first) * m.RowHeight;
    l.Buttons[static_cast<std::size_t>(i)] = RECT{m.Margin, y, w - m.Margin, y + m.RowHeight};
  }
  return l;
}

// Holds the 96 DPI defaults until RescaleDocBarMetrics runs; a copy taken before that keeps the
// unscaled sizes.
TDocBarMetrics docBarMetrics;

}  // namespace

const TDocBarMetrics& DocBarMetrics() { return docBarMetrics; }

void RescaleDocBarMetrics() {
  // Scaling starts from fresh defaults, not from the current values, so a second call does not
  // scale twice.
  const TDocBarMetrics at96;
  TDocBarMetrics& m = docBarMetrics;
  // A size added to TDocBarMetrics must be listed here too, or it stays at its 96 DPI value.
  const std::pair<std::int32_t TDocBarMetrics::*, std::int32_t> sizes[] = {
      {&TDocBarMetrics::RowHeight, at96.RowHeight},       {&TDocBarMetrics::Margin, at96.Margin},
      {&TDocBarMetrics::MinSize, at96.MinSize},           {&TDocBarMetrics::NormalWidth, at96.NormalWidth},
      {&TDocBarMetrics::SmallWidth, at96.SmallWidth},     {&TDocBarMetrics::LargestWidth, at96.LargestWidth},
      {&TDocBarMetrics::ScrollSize, at96.ScrollSize},     {&TDocBarMetrics::CaptionTest, at96.CaptionTest},
      {&TDocBarMetrics::CaptionCut, at96.CaptionCut},     {&TDocBarMetrics::EmbeddedColumn, at96.EmbeddedColumn},
      {&TDocBarMetrics::EmbeddedLeast, at96.EmbeddedLeast}};
  for (const auto& [field, value] : sizes) m.*field = ScaleByScreenDpi(value);
}

TDocBarLayout LayoutDocBar(const TDocBarLayoutRequest& Request) {
  switch (Request.Form) {
    case TDocBarForm::VerticalList: return layoutList(Request);
    case TDocBarForm::Rotated: {
      TDocBarLayout l = layoutRows(Request);
      for (RECT& r : l.Buttons)
        if (r.right > r.left) r = turn(r);
      l.Back = turn(l.Back);
      l.Forward = turn(l.Forward);
      return l;
    }
    // The embedded form would also get plain rows here; its own geometry comes from
    // SplitEmbeddedDocBar and LayoutEmbeddedDocBar.
    default: return layoutRows(Request);
  }
}

std::int32_t ScrollDocBar(const TDocBarLayout& Layout, std::int32_t Count, std::int32_t Rows, bool Horizontal,
                          std::int32_t Direction) {
  const std::int32_t step = Horizontal ? std::clamp(Rows, 1, 5) * Layout.PerRow : Layout.PerRow;
  // Moves a page less one button, so one stays in view as a landmark, but at least by one. With 20
  // documents and 5 shown, forward goes from 0 to 4, and from 14 to the limit of 15. The outer max
  // covers a Count smaller than a page.
  return std::max(0, std::min(Count - step, std::max(0, Layout.FirstVisible + Direction * std::max(1, step - 1))));
}

// The cut reserve is larger than the test reserve to make room for the dots, which are not
// measured. At 96 DPI a button 80 wide shows a name of up to 45 pixels whole; a longer one is cut
// to 35 or less. When nothing fits, only the dots remain.
std::string FitDocBarCaption(const std::string& Name, std::int32_t Width,
                             const std::function<std::int32_t(const std::string&)>& TextWidth,
                             const TDocBarMetrics& Metrics) {
  if (TextWidth(Name) <= Width - Metrics.CaptionTest) return Name;
  std::string cut = Name;
  while (!cut.empty() && TextWidth(cut) > Width - Metrics.CaptionCut) {
    // One whole UTF-8 character: its continuation bytes, then its lead byte.
    unsigned char c = 0;
    // The test for an empty string also stops at a name made only of continuation bytes, before
    // back() would be called on nothing.
    do {
      c = static_cast<unsigned char>(cut.back());
      cut.pop_back();
    } while (!cut.empty() && (c & 0xC0) == 0x80);
  }
  return cut + "...";
}

std::int32_t DocBarRowsAt(std::int32_t Distance, const TDocBarMetrics& Metrics) {
  // Rounds to the nearest row, so the strip snaps halfway: at 96 DPI a distance of 70 gives 66 /
  // 26, or 3 rows.
  const double rows = std::nearbyint(static_cast<double>(Distance - 2 * Metrics.Margin) / Metrics.RowHeight);
  return std::clamp(static_cast<std::int32_t>(rows), 1, 5);
}

std::int32_t DocBarMoveTarget(std::int32_t From, std::int32_t Target, bool Sorted) {
  if (Sorted || Target == From || Target == From + 1) return -1;
  // Taking the document out shifts later places down by one: from 2 to before 5 gives 4, while
  // from 5 to before 2 stays 2.
  return Target > From ? Target - 1 : Target;
}

bool IsFarFromDocBar(const RECT& Bounds, POINT At) {
  return At.x < Bounds.left - 10 || At.x > Bounds.right + 10 || At.y < Bounds.top - 10 || At.y > Bounds.bottom + 10;
}

// Fills the toolbar first, then the pop-up. Shown and OverflowShown together can be less than
// Count; the rest fits in neither bar.
TEmbeddedDocBarSplit SplitEmbeddedDocBar(const TEmbeddedDocBarRequest& R) {
  TEmbeddedDocBarSplit s;
  const std::int32_t count = std::max(0, R.Count);
  s.PerRow = std::max(1, R.BarWidth / std::max(1, R.Metrics.EmbeddedColumn));
  s.Shown = std::min(std::max(1, R.Rows) * s.PerRow, count);
  const std::int32_t left = count - s.Shown;
  // When everything fits on the toolbar, the overflow fields keep their defaults, with a width and
  // count of 0.
  if (left <= 0) return s;
  s.OverflowPerRow = s.PerRow;
  s.OverflowWidth = R.BarWidth;
  // A long list in a side band's narrow pop-up gets two columns per column.
  if (R.Side && left >= 2 * s.Shown && s.OverflowWidth < R.ScreenWidth / 3) {
    s.OverflowWidth *= 2;
    s.OverflowPerRow *= 2;
  }
  const std::int32_t rowHeight = std::max(1, R.Button + R.Spacing);
  // The pop-up takes at most 15 rows and at most half the screen's height: 1080 pixels with rows
  // of 32 would allow 16, so 15 are used.
  const std::int32_t rows = std::min(15, (R.ScreenHeight / 2) / rowHeight);
  s.OverflowShown = std::min(left, s.OverflowPerRow * std::max(0, rows));
  return s;
}

TEmbeddedDocBarLayout LayoutEmbeddedDocBar(std::int32_t Count, std::int32_t PerRow, std::int32_t Width, bool Side,
                                           bool IsOverflowBar, bool More, std::int32_t B, std::int32_t S) {
  TEmbeddedDocBarLayout l;
  PerRow = std::max(1, PerRow);
  // Leaves S - 2 pixels free at each end, matching the x offset below; any remainder of the
  // division stays at the right.
  const std::int32_t width = std::max(0, (Width - 2 * S + 4) / PerRow);
  const std::int32_t top = Side || !IsOverflowBar ? S - 2 : 0;
  for (std::int32_t i = 0; i < Count; ++i) {
    const std::int32_t x = (i % PerRow) * width + S - 2, y = top + (i / PerRow) * (B + S);
    l.Buttons.push_back(RECT{x, y, x + width, y + B});
  }
  const std::int32_t rows = (Count + PerRow - 1) / PerRow;
  if (IsOverflowBar && More) {
    const std::int32_t y = top + rows * (B + S);
    l.More = RECT{S - 2, y, S - 2 + PerRow * width, y + B};
  }
  // The final -2 leaves S - 2 pixels under the last row. With B 30, S 2, three rows and "More..."
  // in a pop-up that is not at the side, the height is 4 * 32 - 2 = 126.
  l.Height = (rows + (IsOverflowBar && More ? 1 : 0)) * (S + B) + (Side ? S - 2 : 0) - 2;
  return l;
}
