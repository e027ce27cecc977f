#pragma once
// The paragraph workers: sorting and moving runs of paragraphs.
#include <cstdint>

class TDoc;

// Worker of okSortPars: sorts paragraphs First..Last of one story by their
// text (Order 1: descending); returns whether any paragraph moved.
bool SortParagraphs(TDoc& Doc, std::int32_t First, std::int32_t Last, std::uint8_t Order);

void RegisterParagraphWorkers();
