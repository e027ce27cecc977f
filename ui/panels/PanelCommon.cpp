// What the Control Board's pages share (see PanelCommon.h).
#include "ui/panels/PanelCommon.h"

#include "document/layout/Line.h"
#include "document/model/Par.h"

void WidenEmptyPreviewRange(const TDoc& Doc, TFragment& Range) {
  TTextPos& start = Range.StartPos;
  if (start.Par >= 0 && start.Par < Doc.GetParCount() && start.Offset > 0) {
    const TPar* par = Doc.GetPar(start.Par);
    // The character before a line's start would show on the line above.
    bool lineStart = false;
    if (par->IsPaginated() && par->GetLineCount() > 0) {
      const std::int32_t line = par->FindLine(start.Offset, par->GetLineCount(), false);
      lineStart = line >= 0 && line < par->GetLineCount() && par->GetLine(line)->FirstChar >= start.Offset;
    }
    if (!lineStart) --start.Offset;
  }
  TTextPos& end = Range.EndPos;
  if (end.Par >= 0 && end.Par < Doc.GetParCount() && end.Offset < Doc.GetPar(end.Par)->GetLength()) ++end.Offset;
}
