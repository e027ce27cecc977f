#pragma once
// Editing with the rulers, the part that needs no window: which part of a
// ruler lies under a point, the hint shown over it, and the values a margin,
// indent, tab or column drag arrives at. TRuler (Ruler.h) feeds it points and
// applies what it answers as one document operation.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TRulerState;
struct TRulerGeometry;

// The parts of a ruler under the mouse.
constexpr std::int32_t rpNone = 0, rpTabSelector = 1, rpLeftMargin = 2, rpLeftZone = 3, rpTextArea = 4,
                       rpRightZone = 5, rpRightMargin = 6, rpFirstIndent = 7, rpHanging = 8, rpLeftBox = 9,
                       rpRightIndent = 10, rpTab = 11, rpBand = 12, rpTopMargin = 13, rpTopZone = 14,
                       rpBottomMargin = 15, rpBottomZone = 16, rpColumnGap = 17, rpGapLeftEdge = 18,
                       rpColumnHandle = 19, rpGapRightEdge = 20, rpCellEdge = 21;

// The ruler's pixel sizes: the values below at 96 pixels per inch, scaled to
// the screen once at start-up by ScaleRulerConstants (the indent markers at
// least 9 wide and odd, at least 8 high; the column-gap handle odd).
struct TRulerMetrics {
  std::int32_t Selector = 24;      // the tab-kind selector square
  std::int32_t SelectorBox = 17;   // its framed box
  std::int32_t Zone = 3;           // a margin boundary zone
  std::int32_t MarkerWidth = 9;    // indent markers (odd)
  std::int32_t MarkerHeight = 8;
  std::int32_t EdgeStrip = 2;      // the edge strips of a column gap
  std::int32_t Handle = 7;         // the centre handle of a column gap
  // Tab glyphs by tab kind (left, centre, right, decimal, bar): widths made
  // even when scaled (the bar's never scaled), the hot spot's x in the glyph
  // (the left column of its 2-pixel stem), and their height.
  std::array<std::int32_t, 5> TabWidth{6, 8, 6, 8, 2};
  std::array<std::int32_t, 5> TabHotSpot{0, 3, 4, 3, 0};
  std::int32_t TabHeight = 6;
};
const TRulerMetrics& RulerMetrics();
void ScaleRulerConstants();

struct TRulerHit {
  std::int32_t Part = rpNone;
  std::int32_t Grab = 0;   // the point's distance from the part's reference position (pixels)
  std::int32_t Index = -1;  // the tab stop, column gap or cell edge
};

// Where the pieces of a snapshot lie along the ruler (pixels).
struct TRulerPlaces {
  std::int32_t IndentOrigin = 0;  // where indents and tabs count from
  std::int32_t ColumnEnd = 0;     // where the right indent counts from
  std::int32_t FirstLine = 0, Left = 0, Right = 0;
  std::vector<std::int32_t> Tabs;
  // Column gaps: the column's right edge and the next column's left edge.
  struct TGap {
    std::int32_t Left = 0, Right = 0;
  };
  std::vector<TGap> Gaps;
};
TRulerPlaces ComputeRulerPlaces(const TRulerState& S, const TRulerGeometry& G);

// The ruler's own hit test at (X, Y) of a ruler Thick pixels across.
TRulerHit RulerHitTest(const TRulerState& S, bool Vertical, std::int32_t Thick, std::int32_t X, std::int32_t Y);

// The hover hint over a part ("" none). PreviewTab: the position of the new
// tab a click would add (0x80000000 none).
std::string RulerPartHint(const TRulerState& S, bool Vertical, const TRulerHit& Hit, std::int32_t PreviewTab);

// Margin drags. The kinds of value a margin drag changes.
constexpr std::int32_t mkLeft = 0, mkRight = 1, mkTop = 2, mkBottom = 3, mkHeader = 4, mkFooter = 5;
// The margin a boundary zone drags (editing a header or footer moves its distance).
std::int32_t MarginKindOfPart(const TRulerState& S, std::int32_t Part);
std::int32_t MarginValue(const TRulerState& S, std::int32_t Kind);
// The margin for a drag that moved the boundary by Delta twips (towards the
// page's middle for the left and top sides), snapped and kept within the
// limits: at least 180 twips of text, a header or footer distance at most 40
// % of the page, a bottom margin not below the footer being edited.
std::int32_t DragMarginTo(const TRulerState& S, std::int32_t Kind, std::int32_t Start, std::int32_t Current,
                          std::int32_t Delta);
// The text width a snapshot shows with one of its margins changed.
void SetMarginValue(TRulerState& S, std::int32_t Kind, std::int32_t Value);

// Indent drags: positions in twips from the indent origin.
constexpr std::int32_t ikFirstLine = 0, ikHanging = 1, ikLeftBox = 2, ikRight = 3;
struct TIndents {
  std::int32_t First = 0, Left = 0, Right = 0;  // the first line relative to the left indent
  bool operator==(const TIndents&) const = default;
};
// The indents after dragging marker Kind to Pos (twips from the indent origin).
TIndents DragIndentTo(const TRulerState& S, std::int32_t Kind, const TIndents& Now, std::int32_t Pos);

// Tabs. Where a click at Pos (twips from the indent origin, snapped) adds a
// stop: the new stops, or an empty answer with Full set when the table has
// no room, or nothing at all when there is nothing to add.
struct TTabClick {
  bool Add = false;
  bool Full = false;
  std::vector<std::int32_t> Stops;  // packed, sorted
};
TTabClick AddRulerTab(const TRulerState& S, std::int32_t Pos, std::int32_t Kind);
// The stops after the drag of stop Index: moved to NewPos, or dropped.
std::vector<std::int32_t> MoveRulerTab(const std::vector<std::int32_t>& Stops, std::int32_t Index,
                                       std::int32_t NewPos, bool Removed);

// Column drags: the section's columns after moving an edge of gap Index.
struct TColumnLayout {
  std::vector<std::int32_t> Widths, Gaps;  // twips; Gaps[i] follows column i
  bool Equal = true;
  bool operator==(const TColumnLayout&) const = default;
};
// Moving an edge strip: RightEdge for the strip at the next column, Pos the
// point in twips from the start of the text area. HalfStep: half a
// subdivision of the scale (the spacing steps of equal columns).
TColumnLayout DragColumnGap(const TColumnLayout& Start, std::int32_t TextWidth, std::int32_t Index, bool RightEdge,
                            std::int32_t Pos, std::int32_t HalfStep);
// Moving the centre handle: the column left of gap Index takes the point.
TColumnLayout DragColumnWidth(const TColumnLayout& Start, std::int32_t Index, std::int32_t Pos);
// The edges of each column from the text area's start.
std::vector<std::int32_t> ColumnLefts(const TColumnLayout& Columns);

// The tab kinds (0 left, 1 centre, 2 right, 3 decimal, 4 bar) in the order
// the selector steps through them.
constexpr std::int32_t rtkLeft = 0, rtkCenter = 1, rtkRight = 2, rtkDecimal = 3, rtkBar = 4;
std::int32_t NextTabKind(std::int32_t Kind);

// Packed tab stops (as the tab tables keep them) and the tab manager's tables.
std::int32_t RulerTabPosition(std::int32_t Packed);
std::int32_t RulerTabKind(std::int32_t Packed);
std::int32_t MakeRulerTab(std::int32_t Position, std::int32_t Kind, std::int32_t Leader);
std::vector<std::int32_t> TabStopsOfTable(std::int32_t TabTable);
// The tab manager's table holding these stops (-1 for none).
std::int32_t TabTableOfStops(const std::vector<std::int32_t>& Stops);
// The warning of a full tab table.
std::string TooManyTabsText();
bool TabTableFull(std::size_t Count);
