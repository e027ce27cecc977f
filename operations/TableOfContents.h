#pragma once
// Tables of contents: built at the caret from the heading paragraphs that
// follow it, or rebuilt where one stands. Each entry copies a heading's text
// into a paragraph of the "TOC n" style of its level, links to a bookmark on
// the heading and, with page numbers, ends in a page reference that the
// dispatcher's follow-up computes once the table is laid out. The whole table
// is one TOC field with a bookmark of its own.
#include <cstdint>

#include "document/model/Field.h"

class TDoc;
class TPar;

// Kind 38 (arguments: the options, the rebuild byte and the sample document
// or nil): builds the table (with Regenerate, rebuilds the one at the caret
// with its own instruction and look) and returns the number of paragraphs
// made, entries and title; 0 when no heading follows the caret. The TOC
// styles come from Source's style list first when it is given.
std::int32_t BuildTableOfContents(TDoc& Doc, TGenerateTOC_Options Options, bool Regenerate, TDoc* Source = nullptr);

// False only when the paragraph's tab table is a single right-aligned stop at
// or before Position with that leader.
bool TocEntryNeedsTab(const TPar& Par, std::int32_t Position, std::int32_t Leader);

// Installs the worker of kind 38.
void RegisterTableOfContentsWorker();
