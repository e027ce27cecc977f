#pragma once
// A released drag of a cell's side border, applied to the document: the rows
// of the table that the border runs through (only those of a whole-cells
// selection, with the rows of merged cells beside the border), their new
// edges by TableDrags, and one "format table" operation (kind 64).
#include <cstdint>
#include <vector>

#include "ui/docwindow/TableDrags.h"

class TDoc;
class TTableRow;

// The rows a drag of the border at Border (twips, as the row definitions
// count) in the table of Par changes, top first; empty when none has it.
std::vector<TTableRow*> BorderDragRows(TDoc& Doc, std::int32_t Par, std::int32_t Border);
// How far a plain drag of that border may go.
TBorderRange TableBorderRange(TDoc& Doc, std::int32_t Par, std::int32_t Border);
// Moves the border by Delta twips as the variant asks (bvPlain, bvFollowing
// with Shift, bvShared with Ctrl; with cells selected bvShared may become
// bvSelected) and records it as one operation; returns the variant used, or
// -1 when no row has the border or nothing changed.
std::int32_t ApplyColumnBorderDrag(TDoc& Doc, std::int32_t Par, std::int32_t Border, std::int32_t Delta,
                                   std::int32_t Variant);

// The row of Par dragged at its bottom border to NewHeight twips (Downward:
// the border went down) as one operation; false when nothing changed.
bool ApplyRowBorderDrag(TDoc& Doc, std::int32_t Par, std::int32_t NewHeight, bool Downward);

// How far the table of Par may move sideways (twips): its left edge not left
// of the text frame's left side, its right edge not beyond the frame's right.
TBorderRange TableMoveRange(TDoc& Doc, std::int32_t Par);
// Moves every row of the table of Par by Shift twips as one operation
// (within TableMoveRange); false when nothing changed.
bool ApplyTableMove(TDoc& Doc, std::int32_t Par, std::int32_t Shift);

// The table's size handle: every row's left edge and cell edges scale by
// WidthFactor about the table's left edge; the laid-out rows' heights scale
// so that the table's height changes by HeightChange twips, none above
// MaxRowHeight, exact heights staying exact. One operation; false when
// nothing changed.
bool ApplyTableResize(TDoc& Doc, std::int32_t Par, double WidthFactor, std::int32_t HeightChange,
                      const std::vector<TLaidOutRow>& Heights, std::int32_t MaxRowHeight);
