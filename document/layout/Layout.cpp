/*
 * Lets the document engine run without drawing: placing the caret only records positions in the
 * document, and every range counts as visible.
 */
#include "document/layout/Layout.h"

#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"

// Painting and the caret: stand-ins until they are built.

bool IsRangeVisible(TDoc&, const TFragment&) { return true; }

void ScrollCaretIntoView(TDoc&, std::int32_t) {}

void UpdateCaretShape(TDoc&) {}

void UpdateCaretPoint(TDoc&) {}

void PlaceCaret(TDoc& Doc, const TTextPos& Pos, std::int32_t Flags) {
  Doc.Caret = Pos;
  // The anchor moves with the caret, so the emptied selection restarts at Pos.
  if (Flags & PlaceCaretCollapse) {
    Doc.Selection->Clear();
    Doc.SelectionAnchor = Pos;
  }
}

void PaintDocument(TDoc&, const TCompoundFragment*) {}
