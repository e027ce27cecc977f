#pragma once
// The look a template's TOC styles give a table of contents. Apart from the
// dialog's form, whose framework headers share names with the tab
// definitions.
#include <cstdint>

#include "document/model/Field.h"

class TStyleList;

// Leader of the template's TOC styles when they disagree.
constexpr std::uint8_t MixedTocLeader = 255;

// What a template's styles "TOC 1" to "TOC 9" say of the table's look:
// RightAlign set only when every one of them has a tab stop; when any has
// tab stops, Leader becomes the leader of their last stops if all agree,
// else MixedTocLeader. Nothing changes without TOC styles.
void TakeTocLookFromStyles(const TStyleList& Styles, TGenerateTOC_Options& Options);
