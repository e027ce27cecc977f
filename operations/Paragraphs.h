#pragma once
// The paragraph workers: joining paragraphs and lines, splitting paragraphs
// at their line wraps, sorting runs of paragraphs and moving paragraphs up
// and down past their neighbours (whole table rows, never into the middle of
// one).
#include <cstdint>

class TDoc;

// Worker of okJoinPars: joins the paragraphs First..Last, blank paragraphs
// separating the groups that join; the single line breaks of each paragraph
// join its lines.
void JoinParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last);
// Worker of okSplitPars: each paragraph of First..Last becomes one paragraph
// per laid-out line.
void SplitParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last);
// Worker of okSortPars: sorts paragraphs First..Last of one story by their
// text (Order 1: descending), each cell and each stretch outside tables by
// itself; returns whether any paragraph moved.
bool SortParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last, std::uint8_t Order);
// Worker of okMovePars: moves the selected paragraphs (or the caret's, or
// the selected rows) one place up (Direction < 0) or down.
void MoveParagraphs(TDoc& Doc, std::int32_t Direction);

// A paragraph that holds nothing but spaces before its mark.
bool IsBlankParagraph(const TDoc& Doc, std::int32_t Par);

void RegisterParagraphWorkers();
