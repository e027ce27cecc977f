#include "document/layout/Layout.h"

#include "document/model/Doc.h"

void ReformatPar(TDoc& Doc, std::int32_t Par) {
  if (Par < 0 || Par >= Doc.GetParCount()) return;
  Doc.GetPar(Par)->RebuildLines(true, 0);
}

void InvalidateAllLines(TDoc& Doc) {
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) Doc.GetPar(i)->RebuildLines(false, 0);
}

void RenewParIndices(TDoc& Doc, std::int32_t Par) {
  for (std::int32_t i = Par < 0 ? 0 : Par; i < Doc.GetParCount(); ++i) Doc.GetPar(i)->Index = i;
}

void PaginateRange(TDoc&, std::int32_t, std::int32_t) {}

std::int32_t GetLastVisiblePage(TDoc& Doc) { return Doc.Pages->Count > 0 ? Doc.Pages->Count - 1 : 0; }

std::int32_t PageOfParagraph(TDoc&, std::int32_t) { return NoPage; }

void LocatePos(TDoc&, TTextPos&, bool) {}

bool IsRangeVisible(TDoc&, const TFragment&) { return true; }

void ScrollCaretIntoView(TDoc&, std::int32_t) {}

void UpdateCaretShape(TDoc&) {}

void UpdateCaretPoint(TDoc&) {}

void PlaceCaret(TDoc& Doc, const TTextPos& Pos, std::int32_t Flags) {
  Doc.Caret = Pos;
  if (Flags & PlaceCaretCollapse) {
    Doc.Selection->Clear();
    Doc.SelectionAnchor = Pos;
  }
}

void PaintDocument(TDoc&, const TCompoundFragment*) {}

void ResetPages(TDoc& Doc) { Doc.Pages->Clear(); }

void ArrangePages(TDoc&) {}

void SetZoomMode(TDoc& Doc, std::uint8_t Mode) {
  Doc.ZoomMode = Mode;
  Doc.SetZoom(Doc.Zoom);
}
