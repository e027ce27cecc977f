// Alt+drag in the document window: a rectangle of text, the characters of
// each line between the x of the press and the x of the mouse, kept as a
// column block of one range a line.
#include <algorithm>

#include "core/containers/List.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "ui/docwindow/DocForm.h"

namespace {

bool sameCell(const TDoc& Doc, std::int32_t A, std::int32_t B) {
  const bool ta = IsParInTable(Doc, A), tb = IsParInTable(Doc, B);
  if (!ta || !tb) return ta == tb;
  TFragment ca, cb;
  GetCellRange(Doc, A, ca);
  GetCellRange(Doc, B, cb);
  return ca.StartPos.Par == cb.StartPos.Par;
}

}  // namespace

void TDocForm::StartRectangleSelection(const TDocHitInfo& Hit) {
  MoveCaretExtending(*Doc, Hit.Pos, 1, 0);
  RectSelection = TRectSelection{Hit.Pos, Hit.Pos, Hit.LineX, Hit.LineX};
  State |= dwsRectSelect;
  SetCapture(Handle);
}

void TDocForm::SelectRectangle(const TTextPos& Pos, std::int32_t X) {
  TDoc& d = *Doc;
  if (TextPosEqual(Pos, RectSelection.Current) && Pos.Line == RectSelection.Current.Line && X == RectSelection.CurrentX)
    return;
  RectSelection.Current = Pos;
  RectSelection.CurrentX = X;
  // The first and the last line, in the order of the text.
  TTextPos first = RectSelection.Anchor, last = Pos;
  if (first.Par > last.Par || (first.Par == last.Par && first.Line > last.Line)) std::swap(first, last);
  TLayoutContext& context = GetDocLayoutContext(d);
  TCompoundFragment* block = AllocCompoundFragment();
  std::int32_t ranges = 0;
  // A line with nothing under the block is kept as the number of ranges
  // before it, so that a copy of the block keeps the line.
  d.ColumnBlockGaps->Clear();
  for (std::int32_t p = first.Par; p <= last.Par && p < d.GetParCount(); ++p) {
    if (!sameCell(d, p, RectSelection.Anchor.Par)) continue;
    TPar* par = d.GetPar(p);
    const std::int32_t from = p == first.Par ? first.Line : 0;
    const std::int32_t to = p == last.Par ? last.Line : par->GetLineCount() - 1;
    for (std::int32_t l = std::max(0, from); l <= to && l < par->GetLineCount(); ++l) {
      TLine* line = par->GetLine(l);
      std::int32_t a = 0, b = 0;
      GetColumnRange(line, context, d, RectSelection.AnchorX, X, a, b);
      if (a == b) {
        d.ColumnBlockGaps->AddInt(ranges);
        continue;
      }
      const TFragment f{TTextPos{p, line->FirstChar + a, 0, l}, TTextPos{p, line->FirstChar + b, 0, l}};
      if (ranges == 0) block->SetFragment(f.StartPos.Par, f.StartPos.Offset, f.EndPos.Par, f.EndPos.Offset);
      else block->Insert(block->GetCount(), f);
      ++ranges;
    }
  }
  if (ranges > 1) block->ColumnBlock = 1;
  TCompoundFragment* old = d.Selection;
  d.Selection = block;
  ReleaseCompoundFragment(old);
  UpdateCurrentFormat(d);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  RepaintDocument(d);
}
