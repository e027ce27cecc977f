#pragma once
// What the document engine calls of line layout, pagination, page
// arrangement, painting and the caret.
#include <cstdint>
#include <functional>

#include "document/model/TextPos.h"
#include "platform/gdi/GdiTypes.h"

class TDoc;
class TPage;
class TField;
class TCompoundFragment;
struct TDocPoint;
struct TPageParams;

// ---- Pagination (Paginate.cpp) ----
// Drops the pages from FromPage on and lays out pages until page ToPage
// exists or the document is finished; then arranges the pages.
void PaginateRange(TDoc& Doc, std::int32_t FromPage, std::int32_t ToPage);
// Paginates to the end when pagination is not complete.
void PaginateIfNeeded(TDoc& Doc);
// Paginates until paragraph Par is placed.
void PaginateThroughPar(TDoc& Doc, std::int32_t Par);
// The number of the page that holds the first line of a laid-out paragraph (NoPage when none).
std::int32_t PageOfParagraph(TDoc& Doc, std::int32_t Par);
// Paginates as far as the position and fills its Page and Line.
void LocatePos(TDoc& Doc, TTextPos& Pos, bool PreferPrevious);
// The body paragraphs whose last line is on Page and whose every line lies
// on a page that Keeps turns down give up their character text (made again
// when read); the paragraph CaretPar keeps it.
void DropFarParagraphText(TPage& Page, std::int32_t CaretPar, const std::function<bool(std::int32_t)>& Keeps);
// Left and right page margins of a page (mirrored on odd page indexes), twips.
void GetPageMargins(const TPageParams& Params, std::int32_t PageIndex, std::int32_t& Left, std::int32_t& Right);

// ---- Page resets and re-layout (PageReset.cpp) ----
// Recomputes the page metrics and extents and drops all laid-out pages.
void ResetPages(TDoc& Doc);
// Releases every page to the pool.
void ClearPages(TDoc& Doc);
// The largest page width, text width and page height of the sections.
void ComputePageExtents(TDoc& Doc);
// The draft views' margin and text width (twips), cached until invalidated.
void GetDraftMetrics(TDoc& Doc, std::int32_t& Margin, std::int32_t& TextWidth);
void InvalidateDraftMetrics(TDoc& Doc);
// Drops the line layout of every paragraph.
void InvalidateAllLines(TDoc& Doc);
// Drops every paragraph's lines and destroys the pages (the document goes away).
void DiscardLayout(TDoc& Doc);
// Stores each paragraph's index in the paragraph (and its label) from Par to the end.
void RenewParIndices(TDoc& Doc, std::int32_t Par);
void RenumberStoryPars(TDoc& Doc, std::int32_t FromPar);
// Lays the lines of one paragraph out again after an edit, in place when its
// lines keep their count and heights, else leaving it to pagination.
void ReformatPar(TDoc& Doc, std::int32_t Par);
// The edited header or footer of a page gets (or loses) real lines.
void ReformatHeaderFooter(TPage& Page, TField* Field);
void ClearEditedHeaderFooter(TPage& Page);

// ---- Page arrangement and view scrolling (Arrange.cpp) ----
void ArrangePages(TDoc& Doc);
// ArrangePages after a pagination that kept the pages before FromPage: those
// keep their places when the view's measures are those of the last arrangement.
void ArrangePagesFrom(TDoc& Doc, std::int32_t FromPage);
// Stores the zoom mode and applies the zoom again.
void SetZoomMode(TDoc& Doc, std::uint8_t Mode);
void ScrollViewX(TDoc& Doc, std::int32_t NewX);
void ScrollViewY(TDoc& Doc, std::int32_t NewY);
std::int32_t GetFirstVisiblePage(TDoc& Doc);
std::int32_t GetLastVisiblePage(TDoc& Doc);
std::int32_t GetMostVisiblePage(TDoc& Doc);
struct TPageRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
void GetPageRect(TDoc& Doc, std::int32_t PageIndex, TPageRect& Rect);

// ---- The caret (Caret.cpp) ----
// PlaceCaret flags: a light update is enough when the caret stays where it
// is and visible; the caret may stay after trailing break marks; the
// selection is collapsed.
constexpr std::int32_t PlaceCaretLight = 1, PlaceCaretOnMarks = 2, PlaceCaretCollapse = 4;
// Scroll modes of ScrollCaretIntoView and ScrollPosForRect: 0 ordinary (into
// view with a small margin below), 1 the caret's line at most half-way down,
// 2 near the top, 3 horizontally with a margin of a fifth of the window, 4
// with twice the caret height above and below, 5 with up to six caret
// heights above, 6 below, 7 the whole window height above.
constexpr std::int32_t ScrollOrdinary = 0, ScrollHalfWay = 1, ScrollNearTop = 2, ScrollAfterTypingUndo = 3,
                       ScrollRequested = 4, ScrollRoomAbove = 5, ScrollRoomBelow = 6, ScrollWindowAbove = 7;

// Makes Pos (located) the caret and updates what depends on it.
void PlaceCaret(TDoc& Doc, const TTextPos& Pos, std::int32_t Flags);
// Moves the caret to an offset of a paragraph (past merged continuation
// cells, clamped), Line being the line hint.
void MoveCaretTo(TDoc& Doc, std::int32_t Par, std::int32_t Offset, std::int32_t Flags, std::int32_t Line);
// One step of a keyboard or mouse selection: Mode 0 extends the selection
// to Pos, 1 moves the caret there collapsing it, 2 moves it lightly. Key is
// the virtual key of the step (0 for the mouse).
void MoveCaretExtending(TDoc& Doc, TTextPos Pos, std::int32_t Mode, std::int32_t Key);
// The caret's format, font metrics, size and slant.
void UpdateCaretShape(TDoc& Doc);
// The caret's point in document pixels from its located line.
void UpdateCaretPoint(TDoc& Doc);
// The caret rectangle with a margin (14 pixels left and right, 2 up and down), document pixels.
RECT GetCaretRect(TDoc& Doc);
// The caret rectangle lies wholly in the view.
bool IsCaretVisible(TDoc& Doc);
// The system caret of the document's window: made in the caret's shape, moved to its point.
void CreateDocCaret(TDoc& Doc);
void SetDocCaretPos(TDoc& Doc);
// The window's own inverted caret (drawn twice it disappears).
void DrawCaret(TDoc& Doc, HDC DC);
void ScrollCaretIntoView(TDoc& Doc, std::int32_t Mode);
// The view origin that shows Rect (document pixels) in a scroll mode.
TDocPoint ScrollPosForRect(TDoc& Doc, const RECT& Rect, std::int32_t Mode, bool AvoidToolbar);
// One character back (to before the previous paragraph's mark from offset 0); false at the start.
bool StepBack(const TDoc& Doc, TTextPos& Pos);
// The width of the system caret (2 when the system reports none); the main
// window reads it again when the program is activated.
std::int32_t SystemCaretWidth();
void ReadSystemCaretWidth();

// ---- Painting (document/paint/DocPaint.cpp) ----
// Paints the view into the service bitmap and copies it to DC (nil: the
// window's context when there is a window); with fragments only the lines
// of that text are painted and copied. A direct-painting document (previews,
// printing) draws into DC itself.
void PaintDocument(TDoc& Doc, HDC DC, const TCompoundFragment* Fragments);
inline void PaintDocument(TDoc& Doc, const TCompoundFragment* Fragments) { PaintDocument(Doc, nullptr, Fragments); }
// The whole view, then the rulers unless painting is suspended.
void RepaintDocument(TDoc& Doc);
// Lays the document out anew (after zoom, view-mode and option changes),
// places the caret again and repaints.
void RelayoutDocument(TDoc& Doc);
// Some of the range is on screen (more than a sliver at an edge).
bool IsRangeVisible(TDoc& Doc, const TFragment& Fragment);
// The passage the spotlight shows.
void GetSpotlightRange(TDoc& Doc, TFragment& Range);
// The spotlight is drawn: it is on, some of its effects are chosen and the
// command system does not hold it off.
bool IsSpotlightShown(TDoc& Doc);
