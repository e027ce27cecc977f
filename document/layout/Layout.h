#pragma once
// What the document engine calls of line layout, pagination, page
// arrangement and painting. Painting and the caret are not built yet: their
// entries keep the model consistent (caret, selection) and otherwise do
// nothing.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;
class TPage;
class TField;
class TCompoundFragment;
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

// ---- Painting and the caret (not built yet) ----
bool IsRangeVisible(TDoc& Doc, const TFragment& Fragment);
void ScrollCaretIntoView(TDoc& Doc, std::int32_t Mode);
void UpdateCaretShape(TDoc& Doc);
void UpdateCaretPoint(TDoc& Doc);
// Sets the caret (Flags 4 collapses the selection) and the current formats.
void PlaceCaret(TDoc& Doc, const TTextPos& Pos, std::int32_t Flags);
// Paints the visible pages; with nil fragments the whole view.
void PaintDocument(TDoc& Doc, const TCompoundFragment* Fragments);

constexpr std::int32_t PlaceCaretCollapse = 4;
constexpr std::int32_t ScrollOrdinary = 0, ScrollAfterTypingUndo = 3, ScrollRequested = 4;
