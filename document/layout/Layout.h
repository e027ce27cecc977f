#pragma once
// What the document engine calls of line layout, pagination and painting.
// Layout is not built yet: these keep the model consistent (line lists
// dropped, paragraph indices, caret) and otherwise do nothing; layout
// replaces their bodies.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

// Lays the lines of one paragraph out again after an edit.
void ReformatPar(TDoc& Doc, std::int32_t Par);
// Drops the line layout of every paragraph.
void InvalidateAllLines(TDoc& Doc);
// Stores each paragraph's index in the paragraph from Par to the end.
void RenewParIndices(TDoc& Doc, std::int32_t Par);
// Drops the pages from FromPage on and lays out pages through ToPage.
void PaginateRange(TDoc& Doc, std::int32_t FromPage, std::int32_t ToPage);
std::int32_t GetLastVisiblePage(TDoc& Doc);
// The number of the page that holds the first line of a laid-out paragraph.
std::int32_t PageOfParagraph(TDoc& Doc, std::int32_t Par);
// Fills Page and Line of a position.
void LocatePos(TDoc& Doc, TTextPos& Pos, bool PreferPrevious);
bool IsRangeVisible(TDoc& Doc, const TFragment& Fragment);
void ScrollCaretIntoView(TDoc& Doc, std::int32_t Mode);
void UpdateCaretShape(TDoc& Doc);
void UpdateCaretPoint(TDoc& Doc);
// Sets the caret (Flags 4 collapses the selection) and the current formats.
void PlaceCaret(TDoc& Doc, const TTextPos& Pos, std::int32_t Flags);
// Paints the visible pages; with nil fragments the whole view.
void PaintDocument(TDoc& Doc, const TCompoundFragment* Fragments);
// Recomputes the page metrics, drops all laid-out pages.
void ResetPages(TDoc& Doc);
void ArrangePages(TDoc& Doc);
// Stores the zoom mode and applies the zoom again.
void SetZoomMode(TDoc& Doc, std::uint8_t Mode);

constexpr std::int32_t PlaceCaretCollapse = 4;
constexpr std::int32_t ScrollOrdinary = 0, ScrollAfterTypingUndo = 3, ScrollRequested = 4;
