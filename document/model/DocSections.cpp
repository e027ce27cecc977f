// The document's section lookups: section bounds and the section of a
// paragraph or a range.
#include "document/model/Doc.h"
#include "document/model/Section.h"

void TDoc::UpdateSectionBounds() {
  if (!Flag(mfSectionBoundsStale)) return;
  SetFlag(mfSectionBoundsStale, false);
  const std::int32_t lastMain = StoryParCounts[StoryMain] - 1;
  if (Sections->Count >= 2) {
    std::int32_t number = 0, first = 0;
    for (std::int32_t par = 0; par <= lastMain && number < Sections->Count - 1; ++par) {
      const TPar* p = GetPar(par);
      if (p->GetLength() == 0 || p->CharText.Data[p->GetLength() - 1] != ctSectionBreak) continue;
      auto* s = Sections->Get<TSection>(number);
      s->FirstPar = first;
      s->LastPar = par;
      s->Number = number++;
      first = par + 1;
    }
    for (; number < Sections->Count; ++number) {
      auto* s = Sections->Get<TSection>(number);
      s->FirstPar = first;
      s->LastPar = lastMain;
      s->Number = number;
    }
  } else if (Sections->Count == 1) {
    auto* s = Sections->Get<TSection>(0);
    s->FirstPar = 0;
    s->LastPar = lastMain;
    s->Number = 0;
  }
  SectionsByStart->CopyFrom(*Sections);
  SectionsByStart->SortWith(
      [](void*, TList* l, std::int32_t i, std::int32_t j) {
        const std::int32_t a = l->Get<TSection>(i)->FirstPar, b = l->Get<TSection>(j)->FirstPar;
        return a < b ? -1 : (a > b ? 1 : 0);
      },
      nullptr);
}

TSection* TDoc::GetSectionOfPar(std::int32_t Par) {
  UpdateSectionBounds();
  if (Flag(mfColumnWidthsStale)) {
    SetFlag(mfColumnWidthsStale, false);
    for (std::int32_t i = 0; i < Sections->Count; ++i) {
      auto* s = Sections->Get<TSection>(i);
      NormalizeColumnWidths(s->SectFormat, s->PageParams);
    }
  }
  // A paragraph outside the main text stands for the last main-text
  // paragraph (notes are placed through their reference marks by the field
  // code).
  if (GetStoryOfPar(Par) != StoryMain) Par = StoryParCounts[StoryMain] - 1;
  return FindSectionOfPar(*SectionsByStart, Par);
}

TList* TDoc::GetSectionsOfRange(const TFragment& Range) {
  TList* result = AcquireList();
  TSection* first = GetSectionOfPar(Range.StartPos.Par);
  TSection* last = GetSectionOfPar(Range.EndPos.Par);
  if (!first) return result;
  const std::int32_t a = Sections->IndexOfItem(first);
  const std::int32_t b = last ? Sections->IndexOfItem(last) : a;
  for (std::int32_t i = a; i >= 0 && i <= b; ++i) result->Add(Sections->GetItem(i));
  if (result->Count == 0) result->Add(first);
  return result;
}

void TDoc::UpdatePageMetrics() {
  std::int32_t maxWidth = 0, maxHeight = 0, maxText = 0;
  for (std::int32_t i = 0; i < Sections->Count; ++i) {
    TPageParams& p = Sections->Get<TSection>(i)->PageParams;
    p.PageWidthPx = TwipsToLayoutPixels(p.PageWidth);
    p.PageHeightPx = TwipsToLayoutPixels(p.PageHeight);
    p.LeftPx = TwipsToLayoutPixels(p.LeftMargin);
    p.RightPx = TwipsToLayoutPixels(p.RightMargin);
    p.TopPx = TwipsToLayoutPixels(p.TopMargin);
    p.BottomPx = TwipsToLayoutPixels(p.BottomMargin);
    p.TextHeightPx = TwipsToLayoutPixels(p.PageHeight - p.TopMargin - p.BottomMargin);
    p.PageWidthZoomed = TwipsToPixelsX(p.PageWidth);
    p.PageHeightZoomed = TwipsToPixelsY(p.PageHeight);
    p.LeftZoomed = ZoomValue2(p.LeftPx);
    p.RightZoomed = ZoomValue2(p.RightPx);
    p.TopZoomed = ZoomValue(p.TopPx);
    p.BottomZoomed = ZoomValue(p.BottomPx);
    p.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
    if (p.PageWidth > maxWidth) maxWidth = p.PageWidth;
    if (p.PageHeight > maxHeight) maxHeight = p.PageHeight;
    if (p.TextWidth > maxText) maxText = p.TextWidth;
  }
  PageExtent[0] = maxWidth;
  PageExtent[2] = maxHeight;
  PageExtent[3] = TwipsToLayoutPixels(maxWidth);
  PageExtent[4] = TwipsToLayoutPixels(maxHeight);
  PageExtent[5] = TwipsToPixelsX(maxWidth);
  PageExtent[6] = TwipsToPixelsY(maxHeight);
  PageExtent[7] = maxText;
}
