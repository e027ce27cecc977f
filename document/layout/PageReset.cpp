// Page resets, page extents, the draft view's metrics and the incremental
// re-layout of one paragraph after an edit.
#include <algorithm>
#include <vector>

#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"

void ClearPages(TDoc& Doc) {
  for (std::int32_t i = Doc.Pages->Count - 1; i >= 0; --i) Doc.Pages->Get<TPage>(i)->Release();
  Doc.Pages->Count = 0;
  // The lines keep no box: nothing is placed, so the next position asked
  // for paginates again rather than reading a page that is gone.
  Doc.SetFlag(mfLayoutComplete, false);
}

void ResetPages(TDoc& Doc) {
  // The draft views' widths depend on the view mode, which may just have changed.
  InvalidateDraftMetrics(Doc);
  Doc.UpdatePageMetrics();
  ComputePageExtents(Doc);
  ClearPages(Doc);
  Doc.SetFlag(mfLayoutComplete, false);
}

void ComputePageExtents(TDoc& Doc) {
  if (Doc.Flag(mfSectionBoundsStale)) {
    Doc.UpdateSectionBounds();  // comes back here
    return;
  }
  std::int32_t width = 0, height = 0, text = 0;
  for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
    // A section after a continuous break shares the page of the one before.
    if (i > 0 && Doc.Sections->Get<TSection>(i - 1)->SectFormat.BreakKind == bkContinuous) continue;
    const TPageParams& p = Doc.Sections->Get<TSection>(i)->PageParams;
    width = std::max(width, p.PageWidth);
    height = std::max(height, p.PageHeight);
    text = std::max(text, p.PageWidth - p.LeftMargin - p.RightMargin);
  }
  std::int32_t* e = Doc.PageExtent;
  e[peWidth] = width;
  e[peTextWidth] = text;
  e[peHeight] = height;
  e[peWidthLayout] = Doc.TwipsToLayoutPixels(width);
  e[peHeightLayout] = Doc.TwipsToLayoutPixels(height);
  e[peWidthZoomed] = Doc.TwipsToPixelsY(width);
  e[peHeightZoomed] = Doc.TwipsToPixelsX(height);
  e[peTextWidthLayout] = Doc.TwipsToLayoutPixels(text);
}

void InvalidateDraftMetrics(TDoc& Doc) { GetDocLayout(Doc).DraftValid = false; }

void GetDraftMetrics(TDoc& Doc, std::int32_t& Margin, std::int32_t& TextWidth) {
  TDocLayout& s = GetDocLayout(Doc);
  if (s.DraftValid) {
    Margin = s.DraftMargin;
    TextWidth = s.DraftTextWidth;
    return;
  }
  const std::int32_t margin = Doc.LayoutPixelsToTwips(RulerMarkSize() / 2 + 24);
  std::int32_t width = 0;
  if (Doc.ViewMode == vmDraftWrapped) {
    width = std::max(0, Doc.Pixels96ToTwips(s.ClientWidth) - 2 * margin);
  } else {
    Doc.UpdateSectionBounds();
    for (std::int32_t i = 0; i < Doc.Sections->Count; ++i) {
      const TPageParams& p = Doc.Sections->Get<TSection>(i)->PageParams;
      width = std::max(width, p.PageWidth - p.LeftMargin - p.RightMargin);
    }
    // Widened to the widest table row and the widest inline picture.
    for (std::int32_t i = 0; i < Doc.TableRows->Count; ++i) {
      const TTableRow& row = *Doc.TableRows->Get<TTableRow>(i);
      const std::int32_t n = GetTableRowCellCount(row);
      if (n == 0) continue;
      const std::int32_t right = GetTableCellRight(row, n - 1);
      if (right != BoundaryUnset) width = std::max(width, right - GetTableRowLeft(row));
    }
    for (std::int32_t i = 0; i < Doc.Objects->Count; ++i) {
      const auto* o = Doc.Objects->Get<TDocObject>(i);
      if (!o || !o->Params || o->Params->ZoomToFitPage) continue;
      std::int32_t sx = 100, sy = 100;
      o->GetScale(sx, sy);
      width = std::max<std::int32_t>(width, static_cast<std::int32_t>(
                                                static_cast<std::int64_t>(o->Params->Width) * sx / 100));
    }
  }
  if (margin != s.DraftMargin || width != s.DraftTextWidth) {
    s.DraftMargin = margin;
    s.DraftTextWidth = width;
    Doc.SetFlag(mfDraftWidthsChanged, true);
  }
  s.DraftValid = true;
  Margin = margin;
  TextWidth = width;
}

namespace {

// Drops a paragraph's lines and its label's: a label measured at another
// zoom, view or font would otherwise keep those metrics. The label is laid
// out again with its paragraph.
void dropParLines(TPar& Par) {
  Par.RebuildLines(false, 0);
  if (Par.LabelPar) Par.LabelPar->RebuildLines(false, 0);
}

}  // namespace

void InvalidateAllLines(TDoc& Doc) {
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) dropParLines(*Doc.GetPar(i));
}

void DiscardLayout(TDoc& Doc) {
  // The pages go first: their lines then leave no empty slots behind in
  // the boxes' line lists one by one.
  for (std::int32_t i = 0; i < Doc.Pages->Count; ++i) delete Doc.Pages->Get<TPage>(i);
  Doc.Pages->Count = 0;
  for (std::int32_t i = 0; i < Doc.GetParCount(); ++i) {
    try {
      dropParLines(*Doc.GetPar(i));
    } catch (...) {
      // A paragraph that fails to let go of its lines does not stop the others.
    }
  }
  Doc.SetFlag(mfLayoutComplete, false);
}

void RenewParIndices(TDoc& Doc, std::int32_t Par) {
  for (std::int32_t i = Par < 0 ? 0 : Par; i < Doc.GetParCount(); ++i) {
    TPar* p = Doc.GetPar(i);
    p->Index = i;
    if (p->LabelPar) p->LabelPar->Index = i;
  }
}

void RenumberStoryPars(TDoc& Doc, std::int32_t FromPar) {
  RenewParIndices(Doc, std::max(FromPar, Doc.GetStoryFirstPar(StoryFootnotes)));
}

// ---- Re-layout of one paragraph after an edit ---------------------------------------

namespace {

// What a placed line keeps of its place when its paragraph is laid out again.
struct TPaginatedLineInfo {
  TBox* Box;
  std::int32_t BoxIndex;
  std::int32_t Top;
  std::int32_t Height;
  std::uint32_t Flags;
  std::int32_t Width;
  std::int32_t FirstChar;
  std::int32_t CharCount;
  std::int32_t Ascent;
  std::int32_t Descent;

  // The line laid out again shows what this one showed: the same shape and
  // characters the edit at [EditFrom, EditTo) left alone (Shift: how far the
  // text after the edit moved).
  bool ShowsAsBefore(const TLine& L, std::int32_t EditFrom, std::int32_t EditTo, std::int32_t Shift) const {
    if (L.CharCount() != CharCount || L.Height != Height || L.Flags != Flags || L.Width() != Width ||
        L.Ascent != Ascent || L.Descent != Descent)
      return false;
    if (L.FirstChar == FirstChar && FirstChar + CharCount <= EditFrom) return true;
    return L.FirstChar == FirstChar + Shift && L.FirstChar >= EditTo;
  }

  void RestoreTo(TLine* Line) const {
    Line->Box = Box;
    Line->SetBoxIndex(BoxIndex);
    Line->Top = Top;
  }
};

bool holdsBreakOrNoteNumber(const TPar& P) {
  for (std::int32_t i = 0; i < P.CharText().Size; ++i) {
    const std::uint8_t c = P.CharText().Data[i];
    if ((c >= scColumnBreak && c <= scPageBreak) || c == scNoteReference) return true;
  }
  return false;
}

// A list paragraph: its label may change with its text.
bool hasListLabel(const TPar& P) {
  const std::int32_t list = P.ParFormat().List;
  return list != 0 && list != FormatUnset;
}

// The repaint of an edited paragraph laid out again with the same lines:
// from the first line that changed to the last one, each line's inner
// characters only, so that the lines around it are not met.
void narrowRepaintToChangedLines(TPar& P, std::int32_t Par, const std::vector<TPaginatedLineInfo>& Old,
                                 std::int32_t EditFrom, std::int32_t EditTo, TFragment& Repaint) {
  const std::int32_t n = P.GetLineCount();
  const TLine* lastNew = P.GetLine(n - 1);
  const TPaginatedLineInfo& lastOld = Old.back();
  const std::int32_t shift =
      (lastNew->FirstChar + lastNew->CharCount()) - (lastOld.FirstChar + lastOld.CharCount);
  std::int32_t first = -1, last = -1;
  for (std::int32_t i = 0; i < n; ++i) {
    if (Old[static_cast<std::size_t>(i)].ShowsAsBefore(*P.GetLine(i), EditFrom, EditTo, shift)) continue;
    if (first < 0) first = i;
    last = i;
  }
  if (first < 0) return;
  const TLine* a = P.GetLine(first);
  const TLine* b = P.GetLine(last);
  const std::int32_t from = a->FirstChar + (a->CharCount() > 1 ? 1 : 0);
  const std::int32_t to = b->FirstChar + b->CharCount() - (b->CharCount() > 1 ? 1 : 0);
  MakeFragment(Par, from, Par, std::max(from, to), Repaint);
}

}  // namespace

void ReformatPar(TDoc& Doc, std::int32_t Par) {
  if (Par < 0 || Par >= Doc.GetParCount()) return;
  TPar* p = Doc.GetPar(Par);
  TPostActions& pa = Doc.GetPostActions();
  // 1.
  if (pa.FirstChangedPage != NoPage) {
    Doc.NotePostActionPar(Par);
    p->RebuildLines(false, 0);
    return;
  }
  // 2. A paragraph placed only in part (the pages end inside it) is
  // reformatted like a placed one: dropping its lines would leave holes in
  // the pages that hold its first lines.
  if (p->HasPlacedLines()) {
    const TFragment repaint = pa.RepaintRange;
    Doc.NotePostActionPar(Par);
    bool sameWidth = true;
    for (std::int32_t i = 1; i < p->GetLineCount() && sameWidth; ++i)
      sameWidth = p->GetLine(i)->Width() == p->GetLine(0)->Width();
    TBox* firstBox = p->GetLine(0)->Box;
    if (!holdsBreakOrNoteNumber(*p) && sameWidth && IsFragmentEmpty(repaint) && firstBox) {
      std::vector<TPaginatedLineInfo> old;
      old.reserve(static_cast<std::size_t>(p->GetLineCount()));
      bool fitted = false;
      for (std::int32_t i = 0; i < p->GetLineCount(); ++i) {
        const TLine* l = p->GetLine(i);
        old.push_back({l->Box, l->BoxIndex(), l->Top, l->Height, l->Flags, l->Width(), l->FirstChar, l->CharCount(),
                       l->Ascent, l->Descent});
        if (l->Flags & lnFittedObject) fitted = true;
      }
      // Where the text changed, when only its characters did (a list label
      // may change with them: then the whole paragraph is painted again).
      std::int32_t editFrom = 0, editTo = 0;
      const bool knownEdit = pa.EditedSpan(p, editFrom, editTo) && !p->LabelPar && !hasListLabel(*p);
      p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
      p->RebuildLines(true, GetTextWidth(firstBox, *p));
      bool same = !fitted && p->GetLineCount() == static_cast<std::int32_t>(old.size());
      for (std::int32_t i = 0; same && i < p->GetLineCount(); ++i) {
        const TLine* l = p->GetLine(i);
        if (l->Height != old[static_cast<std::size_t>(i)].Height || (l->Flags & lnFittedObject)) same = false;
      }
      if (same) {
        for (std::int32_t i = 0; i < p->GetLineCount(); ++i) {
          const TPaginatedLineInfo& info = old[static_cast<std::size_t>(i)];
          if (!info.Box) break;
          TLine* l = p->GetLine(i);
          info.RestoreTo(l);
          if (info.BoxIndex < info.Box->Lines.Count) info.Box->Lines.PutItem(info.BoxIndex, l);
        }
        pa.FirstChangedPage = NoPage;
        MakeFragment(Par, 0, Par, p->GetLength(), pa.RepaintRange);
        if (knownEdit) narrowRepaintToChangedLines(*p, Par, old, editFrom, editTo, pa.RepaintRange);
        if (p->ParFormat().InTable) {
          if (TBox* cell = firstBox->FindCellBox()) {
            auto* c = static_cast<TCellBox*>(cell);
            TFragment range;
            GetCellRange(Doc, Par, range);
            c->CellRange = range;
          }
        }
      }
      return;
    }
  }
  // 3.
  p->RebuildLines(false, 0);
}

// ---- The edited header or footer ------------------------------------------------------

void ClearEditedHeaderFooter(TPage& Page) {
  TObject* edited = Page.Doc() ? Page.Doc()->EditedHeaderFooter : nullptr;
  if (!edited) return;
  if (edited == Page.HeaderField && Page.HeaderBox) Page.HeaderBox->ReleaseChildren();
  if (edited == Page.FooterField && Page.FooterBox) Page.FooterBox->ReleaseChildren();
}

void ReformatHeaderFooter(TPage& Page, TField* Field) {
  ClearEditedHeaderFooter(Page);
  if (!Field) return;
  TDoc& doc = *Page.Doc();
  doc.FieldPageNumber = Page.PageIndex + 1;
  UpdateHeaderFooterFields(doc, Page.PageIndex, Field->Range);
  TFragment range = Field->Range;
  if (Field == Page.HeaderField && Page.HeaderBox) {
    FormatBox(Page.HeaderBox, range);
    Page.HeaderBox->AlignTop();
    Page.HeaderBox->UpdatePixelCoords();
  } else if (Field == Page.FooterField && Page.FooterBox) {
    FormatBox(Page.FooterBox, range);
    Page.FooterBox->AlignBottom();
    Page.FooterBox->UpdatePixelCoords();
  }
}
