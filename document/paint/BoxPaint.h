#pragma once
// Painting of a box tree (normally a page): the lines of its text boxes,
// cell shading, table borders and gridlines, the note separators, the rules
// between columns and, on screen, the margin guides, the frames and labels of
// the header and footer areas while they are edited, and the handles and
// boundary markers of the current table. Headers and footers are laid out
// for each page as it is painted, since their areas keep only geometry.
#include <cstdint>
#include <string>

#include "document/paint/LinePaint.h"

class TBox;
class TPage;
class TCompoundFragment;

// Paints Box, whose top-left corner is at (X, Y) of the pass's context, and
// its subtree. With Fragments only the lines around its ranges are painted
// and their bands added to the pass's fragment region.
void PaintBox(TBox& Box, TPaintPass& Pass, std::int32_t X, std::int32_t Y, const TCompoundFragment* Fragments);
// Adds to Region the bands PaintBox with Fragments adds to the fragment
// region, without painting: what a partial paint must clear before it paints.
void AddFragmentBands(TBox& Box, TPaintPass& Pass, std::int32_t X, std::int32_t Y, const TCompoundFragment& Fragments,
                      HRGN Region);

// The shading of the box's table cell (lightened when the cell lies outside
// the story being edited); automatic outside cells and in row-end boxes.
std::int32_t GetCellShading(TBox& Box);

// The label of a header or footer area while headers and footers are edited
// ("Odd Page Header", "Section 2 Footer", ...); Footer chooses the footer's.
std::string GetAreaLabel(TPage& Page, bool Footer);
// The area shows a header or footer of an earlier section ("Same as Previous").
bool AreaSameAsPrevious(TPage& Page, bool Footer);
