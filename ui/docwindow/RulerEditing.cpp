// Ruler editing without a window: hit test, hints and the values of drags.
#include "ui/docwindow/RulerEditing.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/graphics/Bitmap.h"
#include "core/text/Units.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "document/model/Tabs.h"
#include "platform/window/WinUser.h"
#include "ui/docwindow/Ruler.h"

namespace {

// Turns a ruler snapshot into pixel places, resolves a mouse point to a ruler part, and computes
// the margins, indents, tabs or columns that a drag would give. RulerHitTest yields a part, an
// index and a grab distance, from which the hint text is built and the margin kind is chosen. Hit
// testing works in pixels, the drag functions in twips, and these return new values rather than
// write to the document. The shared state is the metrics set by ScaleRulerConstants and read by
// the hit test, and the tab manager behind the last conversions. Unset marks a value that differs
// across the selection.
constexpr std::int32_t Unset = static_cast<std::int32_t>(0x80000000u);
// The least text a margin drag leaves between the margins.
constexpr std::int32_t MinTextTwips = 180;

// There are 1440 twips to the inch, so 720 twips at 96 pixels per inch give 48 pixels; MulDiv
// rounds to the nearest pixel.
std::int32_t toPixels(std::int32_t Twips, std::int32_t Ppi) { return MulDiv(Twips, Ppi, 1440); }

// Current is the value the drag has before the move, passed along with the raw position so the
// snapping can take it into account.
std::int32_t snap(std::int32_t Pos, std::int32_t Current) { return SnapRulerPos(Pos, Current, nullptr, true); }

// Only the first %s is replaced, and the inserted value is not scanned again. A pattern without %s
// comes back unchanged.
std::string format(const char* Pattern, const std::string& Value) {
  std::string s = Pattern;
  const std::size_t at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, Value);
  return s;
}

// The side a boundary zone is on, with mirror margins: the left zone of a
// page of odd index (an even page number) is the outside margin.
const char* mirrorWord(const TRulerState& S, bool LeftSide) {
  // On page index 0 this is false, so the left side reads "inside" and the right side "outside";
  // index 1 swaps them.
  const bool outsideLeft = (S.PageIndex % 2) == 1;
  return LeftSide == outsideLeft ? "outside" : "inside";
}

}  // namespace

namespace {
// One set for the whole process, holding the defaults of TRulerMetrics until ScaleRulerConstants
// overwrites it.
TRulerMetrics rulerMetrics;
}  // namespace

const TRulerMetrics& RulerMetrics() { return rulerMetrics; }

// Recomputes all the sizes below for the current screen scale. Run it again after the scale
// changes, or hit testing goes on using the old sizes.
void ScaleRulerConstants() {
  TRulerMetrics& r = rulerMetrics;
  r.Selector = ScaleByScreenDpi(24);
  r.SelectorBox = ScaleByScreenDpi(17);
  r.Zone = ScaleByScreenDpi(3);
  // The lower bounds keep the markers big enough to grab at small scales. An odd width has a true
  // centre pixel: 9 covers four pixels on each side of the indent position.
  r.MarkerWidth = std::max<std::int32_t>(9, ScaleOddByScreenDpi(7));
  r.MarkerHeight = std::max<std::int32_t>(8, ScaleByScreenDpi(8));
  r.EdgeStrip = ScaleByScreenDpi(2);
  r.Handle = ScaleOddByScreenDpi(7);
  // A fresh default object supplies the unscaled sizes. Reading them from r instead would scale
  // already scaled values on a second call.
  const TRulerMetrics at96;
  for (std::int32_t k = rtkLeft; k <= rtkBar; ++k) {
    std::int32_t w = at96.TabWidth[k];
    // An odd result is raised to the next even number, so 9 becomes 10. The bar tab keeps its
    // default width at any scale.
    if (k != rtkBar) w = ScaleByScreenDpi(w) + ScaleByScreenDpi(w) % 2;
    r.TabWidth[k] = w;
    // The hot spot is the pixel column of the mark that stands on the tab position. For a width of
    // 10 it is 4 for centre and decimal tabs, 8 for right tabs and 0 for left and bar tabs.
    r.TabHotSpot[k] = k == rtkCenter || k == rtkDecimal ? (w - 2) / 2 : k == rtkRight ? w - 2 : 0;
  }
  r.TabHeight = ScaleByScreenDpi(at96.TabHeight);
  SetRulerMarkSize(r.MarkerWidth);
}

// G must have been computed at S.PixelsPerInch, as RulerHitTest does, because its pixel origin is
// added to offsets converted at that resolution.
TRulerPlaces ComputeRulerPlaces(const TRulerState& S, const TRulerGeometry& G) {
  TRulerPlaces p;
  const std::int32_t ppi = S.PixelsPerInch;
  p.IndentOrigin = G.TextStart + toPixels(S.IndentOrigin, ppi);
  // Right indents count back from here: the caret column's right end, less the room right of a
  // table.
  p.ColumnEnd = G.TextStart + toPixels(S.ColumnLeft + S.ColumnWidth - S.RightSpace, ppi);
  // Where the paragraphs differ, the first paragraph's value stands in, so each marker still has a
  // place.
  const std::int32_t left = S.LeftIndent == Unset ? S.FallbackLeft : S.LeftIndent;
  const std::int32_t first = S.FirstIndent == Unset ? S.FallbackFirst : S.FirstIndent;
  const std::int32_t right = S.RightIndent == Unset ? S.FallbackRight : S.RightIndent;
  p.Left = p.IndentOrigin + toPixels(left, ppi);
  // The first line indent is relative to the left indent, and the two are summed before conversion
  // so that rounding happens once. At 96 pixels per inch, left 720 and first -360 put this marker
  // 24 pixels from the origin and the left marker at 48.
  p.FirstLine = p.IndentOrigin + toPixels(left + first, ppi);
  p.Right = p.ColumnEnd - toPixels(right, ppi);
  for (std::int32_t t : S.Tabs) p.Tabs.push_back(p.IndentOrigin + toPixels(TabStopPosition(t), ppi));
  std::int32_t x = 0;
  // A gap exists only between two columns, so the last column has none. The running sum stays in
  // twips, which keeps rounding errors from adding up across columns.
  for (std::size_t i = 0; i + 1 < S.ColumnWidths.size() && i < S.ColumnGaps.size(); ++i) {
    x += S.ColumnWidths[i];
    TRulerPlaces::TGap g;
    g.Left = G.TextStart + toPixels(x, ppi);
    x += S.ColumnGaps[i];
    g.Right = G.TextStart + toPixels(x, ppi);
    p.Gaps.push_back(g);
  }
  return p;
}

// Tests from the background up to the markers, each later match replacing the earlier one: strips,
// then cell edges, column gaps, and last indents and tabs. Changing that order changes what a
// press on overlapping parts grabs.
TRulerHit RulerHitTest(const TRulerState& S, bool Vertical, std::int32_t Thick, std::int32_t X, std::int32_t Y) {
  TRulerHit hit;
  const TRulerMetrics& m = RulerMetrics();
  const TRulerGeometry g = ComputeRulerGeometry(S, Vertical, S.PixelsPerInch);
  const std::int32_t along = Vertical ? Y : X;
  if (Vertical) {
    if (along >= g.PageStart && along < g.LeadEnd) hit.Part = rpTopMargin;
    else if (g.LeadZone && along >= g.LeadEnd && along < g.TextStart) hit.Part = rpTopZone;
    else if (along >= g.TextStart && along < g.TextEnd) hit.Part = rpTextArea;
    else if (g.TrailZone && along >= g.TextEnd && along < g.TrailStart) hit.Part = rpBottomZone;
    else if (along >= g.TrailStart && along < g.PageEnd) hit.Part = rpBottomMargin;
    // Grab is the distance from the edge of the text area that the zone belongs to: negative in
    // the top zone, zero or more in the bottom one.
    if (hit.Part == rpTopZone) hit.Grab = along - g.TextStart;
    if (hit.Part == rpBottomZone) hit.Grab = along - g.TextEnd;
    return hit;
  }
  // The tab selector sits at a fixed corner and returns at once, so nothing lying under it can be
  // grabbed.
  if (X >= 0 && X < m.Selector && Y >= 0 && Y < std::min(m.Selector, Thick)) {
    hit.Part = rpTabSelector;
    return hit;
  }
  if (g.Margins && along >= g.PageStart && along < g.LeadEnd) hit.Part = rpLeftMargin;
  else if (g.Margins && along >= g.TrailStart && along < g.PageEnd) hit.Part = rpRightMargin;
  else {
    // Whatever no strip claims stays plain band, including the margin areas when the geometry
    // draws no margins.
    hit.Part = rpBand;
    if (along >= g.TextStart && along < g.TextEnd) hit.Part = rpTextArea;
    else if (g.LeadZone && along >= g.LeadEnd && along < g.TextStart) hit.Part = rpLeftZone, hit.Grab = along - g.TextStart;
    else if (g.TrailZone && along >= g.TextEnd && along < g.TrailStart) hit.Part = rpRightZone, hit.Grab = along - g.TextEnd;
  }
  const TRulerPlaces p = ComputeRulerPlaces(S, g);
  const std::int32_t ppi = S.PixelsPerInch;
  // Edges come in left and right pairs, so entry 4 belongs to cell 2. An odd entry left at the end
  // is ignored, and with no break the last matching cell wins.
  for (std::size_t i = 0; i + 1 < S.CellEdges.size(); i += 2) {
    if (S.CellEdges[i] == Unset) continue;
    const std::int32_t l = g.TextStart + toPixels(S.CellEdges[i], ppi);
    // An edge narrower than a pixel is widened to one, otherwise it could never be hit.
    const std::int32_t r = std::max(l + 1, g.TextStart + toPixels(S.CellEdges[i + 1], ppi));
    if (X >= l && X < r) {
      hit.Part = rpCellEdge;
      hit.Index = static_cast<std::int32_t>(i / 2);
      hit.Grab = X - l;
    }
  }
  if (S.ViewMode == vmPrintLayout && p.Gaps.size() >= 1) {
    const std::int32_t strip = m.EdgeStrip;
    for (std::size_t i = 0; i < p.Gaps.size(); ++i) {
      // The zone reaches a strip beyond each side of the gap. With a strip of 2, a gap from 267 to
      // 315 answers from 265 up to but not including 317.
      const std::int32_t zl = p.Gaps[i].Left - strip, zr = p.Gaps[i].Right + strip;
      if (X < zl || X >= zr) continue;
      hit.Index = static_cast<std::int32_t>(i);
      if (X < p.Gaps[i].Left) {
        hit.Part = rpGapLeftEdge;
        hit.Grab = X - p.Gaps[i].Left;
      } else if (X >= p.Gaps[i].Right) {
        hit.Part = rpGapRightEdge;
        hit.Grab = X - p.Gaps[i].Right;
      } else {
        // The handle is offered only for unequal columns, since equal ones have no width of their
        // own to change. A handle size of 7 gives a half of 4, so it answers from four pixels
        // before the centre to three after it.
        const std::int32_t centre = (zl + zr) / 2, half = m.Handle / 2 + 1;
        const bool onHandle = !S.EqualColumns && X >= centre - half && X < centre + half && Y >= 2 && Y < Thick - 2;
        hit.Part = onHandle ? rpColumnHandle : rpColumnGap;
        // Measured from the gap's centre, the point DragColumnWidth takes as its position.
        hit.Grab = X - centre;
      }
      break;
    }
  }
  // With the caret at a row end, indents and tabs cannot be grabbed, but the strips, cells and
  // gaps found so far still count.
  if (S.AtRowEnd) return hit;
  const std::int32_t w = m.MarkerWidth, h = m.MarkerHeight, half = w / 2;
  auto near = [&](std::int32_t At) { return X >= At - half && X <= At + half; };
  // Index goes back to -1 because a cell or gap found earlier may have left its own number there.
  auto take = [&](std::int32_t Part, std::int32_t At) {
    hit.Part = Part;
    hit.Grab = X - At;
    hit.Index = -1;
  };
  // The hanging marker and the left box share one horizontal place and are told apart by height.
  // With a thickness of 20 and a marker height of 8, rows 12 to 15 take the hanging marker and
  // rows from 16 on the box.
  if (near(p.FirstLine) && Y < h) take(rpFirstIndent, p.FirstLine);
  else if (near(p.Left) && Y >= Thick - h && Y < Thick - h / 2) take(rpHanging, p.Left);
  else if (near(p.Left) && Y >= Thick - h / 2) take(rpLeftBox, p.Left);
  else if (near(p.Right) && Y >= Thick - h) take(rpRightIndent, p.Right);
  else {
    for (std::size_t i = 0; i < p.Tabs.size(); ++i) {
      // Tabs answer only in a band from just above the middle down to the lower half of the marker
      // height, and only where no indent marker was hit. The first matching stop wins.
      if (Y < Thick / 2 - 1 || Y >= Thick - h / 2) continue;
      if (X >= p.Tabs[i] - 4 && X <= p.Tabs[i] + 4) {
        take(rpTab, p.Tabs[i]);
        hit.Index = static_cast<std::int32_t>(i);
        break;
      }
    }
  }
  return hit;
}

// PreviewTab is the position a click would add, or Unset for none. An empty string means that no
// hint applies.
std::string RulerPartHint(const TRulerState& S, bool Vertical, const TRulerHit& Hit, std::int32_t PreviewTab) {
  auto value = [&](std::int32_t T) { return FormatTwips(T, S.Unit); };
  // A mixed value is shown as the first paragraph's, with a note added that the selected
  // paragraphs differ.
  const bool mixedFirst = S.FirstIndent == Unset, mixedLeft = S.LeftIndent == Unset, mixedRight = S.RightIndent == Unset;
  const std::int32_t left = mixedLeft ? S.FallbackLeft : S.LeftIndent;
  const std::int32_t first = mixedFirst ? S.FallbackFirst : S.FirstIndent;
  const std::int32_t right = mixedRight ? S.FallbackRight : S.RightIndent;
  switch (Hit.Part) {
    case rpTabSelector: return "Tab selector switch";
    case rpLeftMargin:
    case rpRightMargin: {
      const bool leftSide = Hit.Part == rpLeftMargin;
      const std::string v = value(leftSide ? S.LeftMargin : S.RightMargin);
      if (!S.Mirror) return format(leftSide ? "Page left margin (%s)" : "Page right margin (%s)", v);
      return std::string("Page ") + mirrorWord(S, leftSide) + " margin (" + v + ")";
    }
    case rpLeftZone:
    case rpRightZone: {
      const bool leftSide = Hit.Part == rpLeftZone;
      if (!S.Mirror) return leftSide ? "Change page left margin" : "Change page right margin";
      return std::string("Change page ") + mirrorWord(S, leftSide) + " margin";
    }
    case rpTextArea:
      // The text area has a hint only where a click would add a tab, so not on the vertical ruler,
      // at a row end or without a preview position.
      if (Vertical || S.AtRowEnd || PreviewTab == Unset) return "";
      return format("Add new tab position: %s", value(PreviewTab));
    case rpFirstIndent: {
      std::string s = format(first < 0 ? "First line outdent (%s)" : "First line indent (%s)", value(first));
      if (mixedFirst) s += " (selected paragraphs have not the same value of first line indent/outdent each)";
      return s;
    }
    case rpHanging:
    case rpLeftBox: {
      std::string s = format("Left indent (%s)", value(left));
      if (mixedLeft) s += " (selected paragraphs have not the same value of left indent each)";
      return s;
    }
    case rpRightIndent: {
      std::string s = format("Right indent (%s)", value(right));
      if (mixedRight) s += " (selected paragraphs have not the same value of right indent each)";
      return s;
    }
    case rpTab:
      if (Hit.Index < 0 || Hit.Index >= static_cast<std::int32_t>(S.Tabs.size())) return "";
      return format("Tab position (%s)", value(TabStopPosition(S.Tabs[static_cast<std::size_t>(Hit.Index)])));
    case rpTopMargin:
      // While a header is edited, the top area stands for the header distance; while a footer is
      // edited, it has no hint. The bottom area mirrors this.
      if (S.HeaderFooter == 2) return "";
      return format("Top margin (%s)", value(S.HeaderFooter == 1 ? S.HeaderDistance : S.TopMargin));
    case rpBottomMargin:
      if (S.HeaderFooter == 1) return "";
      return format("Bottom margin (%s)", value(S.HeaderFooter == 2 ? S.FooterDistance : S.BottomMargin));
    case rpTopZone: return "Change top margin";
    case rpBottomZone: return "Change bottom margin";
    case rpColumnGap:
      if (Hit.Index < 0 || Hit.Index >= static_cast<std::int32_t>(S.ColumnGaps.size())) return "";
      return format("Column spacing: %s", value(S.ColumnGaps[static_cast<std::size_t>(Hit.Index)]));
    case rpGapLeftEdge:
    case rpGapRightEdge: return "Change column spacing";
    case rpColumnHandle: return "Resize columns";
    default: return "";
  }
}

// In header or footer editing the two vertical zones bound that area instead of the body text. For
// a header, the top zone moves the header distance and the bottom zone the top margin; for a
// footer, they move the bottom margin and the footer distance. Parts that are not zones give -1,
// which callers must sort out first, as MarginValue and SetMarginValue take an unlisted kind for
// the footer distance.
std::int32_t MarginKindOfPart(const TRulerState& S, std::int32_t Part) {
  switch (Part) {
    case rpLeftZone: return mkLeft;
    case rpRightZone: return mkRight;
    case rpTopZone: return S.HeaderFooter == 1 ? mkHeader : S.HeaderFooter == 2 ? mkBottom : mkTop;
    case rpBottomZone: return S.HeaderFooter == 1 ? mkTop : S.HeaderFooter == 2 ? mkFooter : mkBottom;
    default: return -1;
  }
}

std::int32_t MarginValue(const TRulerState& S, std::int32_t Kind) {
  switch (Kind) {
    case mkLeft: return S.LeftMargin;
    case mkRight: return S.RightMargin;
    case mkTop: return S.TopMargin;
    case mkBottom: return S.BottomMargin;
    case mkHeader: return S.HeaderDistance;
    default: return S.FooterDistance;
  }
}

// Stores the value as given; the limits are applied in DragMarginTo.
void SetMarginValue(TRulerState& S, std::int32_t Kind, std::int32_t Value) {
  switch (Kind) {
    case mkLeft: S.LeftMargin = Value; break;
    case mkRight: S.RightMargin = Value; break;
    case mkTop: S.TopMargin = Value; break;
    case mkBottom: S.BottomMargin = Value; break;
    case mkHeader: S.HeaderDistance = Value; break;
    default: S.FooterDistance = Value; break;
  }
  S.TextWidth = S.PageWidth - S.LeftMargin - S.RightMargin;
  // Without text columns, the caret's column is the whole text width and must follow it. With
  // columns, their widths are left as they are.
  if (S.ColumnWidths.empty()) S.ColumnWidth = S.TextWidth;
}

std::int32_t DragMarginTo(const TRulerState& S, std::int32_t Kind, std::int32_t Start, std::int32_t Current,
                          std::int32_t Delta) {
  // Delta is added to the value at the start of the drag, not to the last one, so snapping does
  // not build up over many mouse moves.
  std::int32_t v = snap(Start + Delta, Start);
  v = std::max(0, v);
  switch (Kind) {
    // On a page 12240 wide with a right margin of 1440, the left margin stops at 10620, which
    // leaves 180 twips of text.
    case mkLeft: v = std::min(v, S.PageWidth - S.RightMargin - MinTextTwips); break;
    case mkRight: v = std::min(v, S.PageWidth - S.LeftMargin - MinTextTwips); break;
    case mkTop: v = std::min(v, S.PageHeight - S.BottomMargin - MinTextTwips); break;
    case mkBottom:
      v = std::min(v, S.PageHeight - S.TopMargin - MinTextTwips);
      // While a footer is edited, the bottom margin may not fall below the footer distance. Such a
      // move is refused and the drag keeps its last value.
      if (S.HeaderFooter == 2 && v < S.FooterDistance) return Current;
      break;
    // Header and footer distances are limited to 40 percent of the page height, 6336 on a page of
    // 15840.
    default: v = std::min(v, S.PageHeight * 40 / 100); break;
  }
  // Needed a second time because the upper limit itself is negative when the opposite margin
  // nearly fills the page.
  return std::max(0, v);
}

// Pos is in twips from the indent origin. Now supplies both the snapping reference and the indents
// that the drag leaves alone.
TIndents DragIndentTo(const TRulerState& S, std::int32_t Kind, const TIndents& Now, std::int32_t Pos) {
  TIndents r = Now;
  const std::int32_t column = S.ColumnWidth;
  switch (Kind) {
    case ikFirstLine: {
      // Snapping and limits work on the first line's absolute place; the left indent is taken off
      // again afterwards.
      std::int32_t at = snap(Pos, Now.Left + Now.First);
      at = std::max(std::min(at, column), -S.LeftMargin);
      r.First = at - Now.Left;
      break;
    }
    case ikHanging:
    case ikLeftBox: {
      // The upper bound is raised to the lower one if need be, because std::clamp requires them in
      // order.
      const std::int32_t left = std::clamp(snap(Pos, Now.Left), -S.LeftMargin, std::max(-S.LeftMargin, column));
      // The hanging marker moves the left indent and leaves the first line where it is: from left
      // 720 and first 360, moving left to 360 makes first 720. The left box keeps first unchanged,
      // so both move together.
      if (Kind == ikHanging) r.First = Now.Left + Now.First - left;
      r.Left = left;
      break;
    }
    default: {
      // The right indent counts back from the column's end (less the room right of a table).
      const std::int32_t end = S.ColumnLeft + S.ColumnWidth - S.RightSpace - S.IndentOrigin;
      // With a column of 9360 and no offsets, a position of 8640 means a right indent of 720. A
      // negative result reaches into the right margin, at most by its width.
      const std::int32_t right = snap(end - Pos, Now.Right);
      r.Right = std::clamp(right, -S.RightMargin, std::max(-S.RightMargin, column));
      break;
    }
  }
  return r;
}

// Full set means the limit is reached; both flags clear means the position is outside the column
// or already taken. Stops is filled only when Add is set.
TTabClick AddRulerTab(const TRulerState& S, std::int32_t Pos, std::int32_t Kind) {
  TTabClick c;
  if (static_cast<std::int32_t>(S.Tabs.size()) >= MaxTabStops) {
    c.Full = true;
    return c;
  }
  if (Pos <= 0 || Pos > S.ColumnWidth) return c;
  for (std::int32_t t : S.Tabs)
    if (TabStopPosition(t) == Pos) return c;
  c.Add = true;
  c.Stops = S.Tabs;
  c.Stops.push_back(MakeTabStop(Pos, Kind, 0));
  // Sorting goes by the unpacked position, since each packed number also carries the kind and the
  // leader.
  std::stable_sort(c.Stops.begin(), c.Stops.end(),
                   [](std::int32_t a, std::int32_t b) { return TabStopPosition(a) < TabStopPosition(b); });
  return c;
}

// An index out of range returns the stops unchanged.
std::vector<std::int32_t> MoveRulerTab(const std::vector<std::int32_t>& Stops, std::int32_t Index, std::int32_t NewPos,
                                       bool Removed) {
  std::vector<std::int32_t> r = Stops;
  if (Index < 0 || Index >= static_cast<std::int32_t>(r.size())) return r;
  const std::int32_t old = r[static_cast<std::size_t>(Index)];
  r.erase(r.begin() + Index);
  // A moved stop is packed anew with its old alignment and leader. The final sort is needed
  // because it may have passed its neighbours.
  if (!Removed) r.push_back(MakeTabStop(NewPos, TabStopAlignment(old), TabStopLeader(old)));
  std::stable_sort(r.begin(), r.end(),
                   [](std::int32_t a, std::int32_t b) { return TabStopPosition(a) < TabStopPosition(b); });
  return r;
}

// Left edges count from the text area's start; a missing gap counts as 0. Widths of 4000 and 4640
// with a gap of 720 give 0 and 4720.
std::vector<std::int32_t> ColumnLefts(const TColumnLayout& Columns) {
  std::vector<std::int32_t> lefts;
  std::int32_t x = 0;
  for (std::size_t i = 0; i < Columns.Widths.size(); ++i) {
    lefts.push_back(x);
    x += Columns.Widths[i] + (i < Columns.Gaps.size() ? Columns.Gaps[i] : 0);
  }
  return lefts;
}

TColumnLayout DragColumnGap(const TColumnLayout& Start, std::int32_t TextWidth, std::int32_t Index, bool RightEdge,
                            std::int32_t Pos, std::int32_t HalfStep) {
  TColumnLayout r = Start;
  const auto n = static_cast<std::int32_t>(Start.Widths.size());
  // The column after the gap must exist, because its width is read and may be changed below.
  if (Index < 0 || Index + 1 >= n || Index >= static_cast<std::int32_t>(Start.Gaps.size())) return r;
  const auto i = static_cast<std::size_t>(Index);
  if (Start.Equal) {
    // The common spacing whose dragged edge lies nearest to the point.
    const std::int32_t step = std::max(1, HalfStep);
    const std::int32_t current = Start.Gaps[i];
    std::int32_t best = current;
    std::int64_t bestDistance = -1;
    // Changing the common spacing changes every width, so the dragged edge must be recomputed for
    // each candidate. With three columns in 9360 twips, a spacing of 720 leaves widths of 2640,
    // and the first gap runs from 2640 to 3360.
    auto edgeAt = [&](std::int32_t Spacing) {
      const std::int32_t width = (TextWidth - (n - 1) * Spacing) / n;
      return RightEdge ? (Index + 1) * (width + Spacing) : (Index + 1) * width + Index * Spacing;
    };
    auto consider = [&](std::int32_t Spacing) {
      // Spacings that leave the columns no width are passed over.
      if ((TextWidth - (n - 1) * Spacing) / n <= 0) return;
      const std::int64_t d = std::llabs(static_cast<std::int64_t>(edgeAt(Spacing)) - Pos);
      // The current spacing is weighed first and the rest from the largest
      // down, so a tie keeps the current one, then the larger one.
      if (bestDistance < 0 || d < bestDistance) {
        best = Spacing;
        bestDistance = d;
      }
    };
    consider(current);
    for (std::int32_t s = TextWidth / step * step; s >= 0; s -= step) consider(s);
    const std::int32_t width = std::max(0, (TextWidth - (n - 1) * best) / n);
    std::fill(r.Widths.begin(), r.Widths.end(), width);
    std::fill(r.Gaps.begin(), r.Gaps.end(), best);
    return r;
  }
  const std::vector<std::int32_t> lefts = ColumnLefts(Start);
  const std::int32_t gap = Start.Gaps[i];
  if (RightEdge) {
    // The next column gives or takes what the gap changes.
    const std::int32_t columnRight = lefts[i] + Start.Widths[i];
    // The gap may take at most four fifths of itself and the next column together. A gap of 720
    // beside a column of 4280 can grow to 4000, leaving the column 1000.
    const std::int32_t most = (gap + Start.Widths[i + 1]) * 4 / 5;
    const std::int32_t g = std::clamp(snap(Pos - columnRight, gap), 0, std::max(0, most));
    r.Gaps[i] = g;
    r.Widths[i + 1] = Start.Widths[i + 1] - (g - gap);
  } else {
    // Here the next column stays in place and the column before the gap gives or takes the
    // difference, so the total width is kept.
    const std::int32_t nextLeft = lefts[i + 1];
    const std::int32_t most = (gap + Start.Widths[i]) * 4 / 5;
    const std::int32_t g = std::clamp(snap(nextLeft - Pos, gap), 0, std::max(0, most));
    r.Gaps[i] = g;
    r.Widths[i] = Start.Widths[i] - (g - gap);
  }
  return r;
}

TColumnLayout DragColumnWidth(const TColumnLayout& Start, std::int32_t Index, std::int32_t Pos) {
  TColumnLayout r = Start;
  const auto n = static_cast<std::int32_t>(Start.Widths.size());
  if (Index < 0 || Index + 1 >= n || Index >= static_cast<std::int32_t>(Start.Gaps.size())) return r;
  const auto i = static_cast<std::size_t>(Index);
  const std::int32_t w = Start.Widths[i], next = Start.Widths[i + 1];
  const std::int32_t left = ColumnLefts(Start)[i];
  // Neither column goes below 720 twips unless it already was narrower. Both bounds enclose the
  // present width, so they are in order: widths 500 and 4000 allow 500 to 3780.
  const std::int32_t lo = std::min(720, w), hi = std::max(w + next - 720, w);
  // Pos is the gap's centre, so half the gap comes off. From left 0 with a gap of 720, a position
  // of 3360 means 3000 before snapping.
  const std::int32_t width = std::clamp(snap(Pos - left - Start.Gaps[i] / 2, w), lo, hi);
  r.Widths[i] = width;
  r.Widths[i + 1] = w + next - width;
  return r;
}

// Steps through the kinds from left to bar and round again; a kind out of range also starts over
// at left.
std::int32_t NextTabKind(std::int32_t Kind) { return Kind >= taBar || Kind < taLeft ? taLeft : Kind + 1; }

std::int32_t RulerTabPosition(std::int32_t Packed) { return TabStopPosition(Packed); }
std::int32_t RulerTabKind(std::int32_t Packed) { return TabStopAlignment(Packed); }
std::int32_t MakeRulerTab(std::int32_t Position, std::int32_t Kind, std::int32_t Leader) {
  return MakeTabStop(Position, Kind, Leader);
}

// An index for which the manager has no table gives an empty list.
std::vector<std::int32_t> TabStopsOfTable(std::int32_t TabTable) {
  std::vector<std::int32_t> stops;
  if (const TTabTable* t = GetTabManager()->GetTable(TabTable))
    for (std::int32_t i = 0; i < t->Count(); ++i) stops.push_back(t->GetStop(i));
  return stops;
}

// An empty list maps to -1, the snapshot's value for no table. Otherwise the stops go into a local
// table, and the manager returns the number of a matching or newly added one.
std::int32_t TabTableOfStops(const std::vector<std::int32_t>& Stops) {
  if (Stops.empty()) return -1;
  TTabTable table;
  for (std::int32_t t : Stops) table.AddStop(t);
  return GetTabManager()->FindOrAddTable(table);
}

std::string TooManyTabsText() {
  char text[160];
  // The limit fills the message's placeholder; text beyond the buffer would be cut off, still
  // terminated.
  std::snprintf(text, sizeof text, TooManyTabStopsMessage, MaxTabStops);
  return text;
}

// Uses the same limit as AddRulerTab, so both refuse at the same count.
bool TabTableFull(std::size_t Count) { return static_cast<std::int32_t>(Count) >= MaxTabStops; }
