// The document's section lookups: section bounds and the section of a
// paragraph or a range.
#include "document/model/Doc.h"

#include "core/containers/PooledList.h"
#include "document/model/Field.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Section.h"

// Maps paragraphs, ranges and pages to the sections they belong to. Section bounds are rebuilt
// lazily: UpdateSectionBounds works only while its stale flag is set, deriving paragraph ranges
// from section-break characters and sorting a second list by first paragraph. GetSectionOfPar
// refreshes the bounds and then searches that sorted list; the range, fragment, selection and
// caret lookups build on it, so they need no refresh of their own. A changed break goes unnoticed
// until mfSectionBoundsStale is set again.
void TDoc::UpdateSectionBounds() {
  if (!Flag(mfSectionBoundsStale)) return;
  SetFlag(mfSectionBoundsStale, false);
  const std::int32_t lastMain = StoryParCounts[StoryMain] - 1;
  if (Sections->Count >= 2) {
    std::int32_t number = 0, first = 0;
    // Stops one short of the section count because the last section has no closing break. With
    // three sections, breaks ending paragraphs 2 and 5 and lastMain 9, this loop gives 0-2 and
    // 3-5, and the next one gives 6-9.
    for (std::int32_t par = 0; par <= lastMain && number < Sections->Count - 1; ++par) {
      const TPar* p = GetPar(par);
      // The length test comes first, since an empty paragraph would otherwise be read at index -1.
      if (p->GetLength() == 0 || p->CharText().Data[p->GetLength() - 1] != ctSectionBreak) continue;
      auto* s = Sections->Get<TSection>(number);
      s->FirstPar = first;
      s->LastPar = par;
      s->Number = number++;
      first = par + 1;
    }
    // Besides the final section, this covers sections for which no break was found: they all get
    // the same remaining range. If a break ends the last main paragraph, that range is empty, with
    // FirstPar one above LastPar.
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
  // Sorting a copy leaves Sections in its own order, which the index-based methods below rely on.
  SectionsByStart->CopyFrom(*Sections);
  SectionsByStart->SortWith(
      [](void*, TList* l, std::int32_t i, std::int32_t j) {
        const std::int32_t a = l->Get<TSection>(i)->FirstPar, b = l->Get<TSection>(j)->FirstPar;
        return a < b ? -1 : (a > b ? 1 : 0);
      },
      nullptr);
  ComputePageExtents(*this);
}

TSection* TDoc::GetSectionOfPar(std::int32_t Par) {
  UpdateSectionBounds();
  // Column widths have their own stale flag, so they are normalized for all sections on the first
  // lookup after a change, even when the bounds were current.
  if (Flag(mfColumnWidthsStale)) {
    SetFlag(mfColumnWidthsStale, false);
    for (std::int32_t i = 0; i < Sections->Count; ++i) {
      auto* s = Sections->Get<TSection>(i);
      NormalizeColumnWidths(s->SectFormat, s->PageParams);
    }
  }
  const std::int32_t story = GetStoryOfPar(Par);
  if (story != StoryMain) {
    if (story == StoryHeadersFooters) {
      // The header or footer being edited belongs to the page it is edited on.
      const auto* edited = dynamic_cast<const TField*>(EditedHeaderFooter);
      if (edited && Par >= edited->Range.StartPos.Par && Par <= edited->Range.EndPos.Par)
        return GetSectionOfPage(EditedPage);
    } else if (const std::int32_t reference = noteReferencePar(Par); reference != NoIndex) {
      // A note belongs to the section of its reference, except in the draft
      // views, and endnotes gathered at the end of the document.
      const bool endnote = story == StoryEndnotes;
      const auto* last = Sections->Count ? Sections->Get<TSection>(Sections->Count - 1) : nullptr;
      const bool atDocumentEnd = endnote && last && last->EndnoteSettings.Position == 3;
      if (ViewMode == vmPrintLayout && !atDocumentEnd) return FindSectionOfPar(*SectionsByStart, reference);
    }
    // Whatever was not resolved above, such as a note outside print layout or a header paragraph
    // not being edited, counts as part of the section holding the last main paragraph.
    Par = StoryParCounts[StoryMain] - 1;
  }
  return FindSectionOfPar(*SectionsByStart, Par);
}

std::int32_t TDoc::noteReferencePar(std::int32_t Par) const {
  // The note-text field opens among the records at the start of its note's
  // first paragraph; a later paragraph of the note looks back for it.
  const std::int32_t first = GetStoryFirstPar(GetStoryOfPar(Par));
  for (std::int32_t at = Par; at >= first; --at) {
    if (const TField* f = GetPar(at)->NoteTextAtStart()) {
      const std::int32_t reference = f->Reference ? f->Reference->Range.StartPos.Par : NoIndex;
      // The nearest note field decides, even when its reference is missing or lies outside the
      // main story; the search does not go on to an earlier note.
      return reference >= 0 && reference < StoryParCounts[StoryMain] ? reference : NoIndex;
    }
  }
  return NoIndex;
}

TList* TDoc::GetSectionsOfRange(const TFragment& Range) {
  TPooledList result(AcquireList());
  TSection* first = GetSectionOfPar(Range.StartPos.Par);
  TSection* last = GetSectionOfPar(Range.EndPos.Par);
  if (!first) return result.release();
  const std::int32_t a = Sections->IndexOfItem(first);
  const std::int32_t b = last ? Sections->IndexOfItem(last) : a;
  for (std::int32_t i = a; i >= 0 && i <= b; ++i) result->Add(Sections->GetItem(i));
  // When the end's section precedes the start's, the loop adds nothing and the start's section
  // alone is returned.
  if (result->Count == 0) result->Add(first);
  return result.release();
}

void TDoc::UpdatePageMetrics() {
  for (std::int32_t i = 0; i < Sections->Count; ++i) {
    TPageParams& p = Sections->Get<TSection>(i)->PageParams;
    p.PageWidthPx = TwipsToLayoutPixels(p.PageWidth);
    p.PageHeightPx = TwipsToLayoutPixels(p.PageHeight);
    p.LeftPx = TwipsToLayoutPixels(p.LeftMargin);
    p.RightPx = TwipsToLayoutPixels(p.RightMargin);
    p.TopPx = TwipsToLayoutPixels(p.TopMargin);
    p.BottomPx = TwipsToLayoutPixels(p.BottomMargin);
    // The height is converted after the subtraction, so the rounding of three separate pixel
    // values does not add up.
    p.TextHeightPx = TwipsToLayoutPixels(p.PageHeight - p.TopMargin - p.BottomMargin);
    p.PageWidthZoomed = TwipsToPixelsX(p.PageWidth);
    p.PageHeightZoomed = TwipsToPixelsY(p.PageHeight);
    p.LeftZoomed = ZoomValue2(p.LeftPx);
    p.RightZoomed = ZoomValue2(p.RightPx);
    p.TopZoomed = ZoomValue(p.TopPx);
    p.BottomZoomed = ZoomValue(p.BottomPx);
    // Stays in twips: a 12240 wide page with two margins of 1800 leaves 8640.
    p.TextWidth = p.PageWidth - p.LeftMargin - p.RightMargin;
  }
  ComputePageExtents(*this);
}

TSection* TDoc::GetPageSection(std::int32_t Par) {
  TSection* s = GetSectionOfPar(Par);
  if (!s) return nullptr;
  // The break kind is read from the preceding section. If sections 0 and 1 both have a continuous
  // break, a paragraph in section 2 yields section 0.
  std::int32_t i = Sections->IndexOfItem(s);
  // A section that follows a continuous break shares the page of the one before.
  while (i > 0 && Sections->Get<TSection>(i - 1)->SectFormat.BreakKind == bkContinuous) --i;
  return i >= 0 ? Sections->Get<TSection>(i) : s;
}

TSection* TDoc::GetSectionOfPage(std::int32_t PageIndex) {
  // Without pages the last section stands in; otherwise an index out of range is clamped to the
  // nearest page.
  if (Pages->Count == 0) return Sections->Count ? Sections->Get<TSection>(Sections->Count - 1) : nullptr;
  if (PageIndex >= Pages->Count) PageIndex = Pages->Count - 1;
  if (PageIndex < 0) PageIndex = 0;
  TPage* page = Pages->Get<TPage>(PageIndex);
  return page->Section ? page->Section : page->GetSection();
}

TList* TDoc::GetSectionsOfFragments(const TCompoundFragment& Fragments) {
  TPooledList result(AcquireList());
  for (std::int32_t f = 0; f < Fragments.GetCount(); ++f) {
    const TPooledList some(GetSectionsOfRange(*Fragments.GetItem(f)));
    for (std::int32_t i = 0; i < some->Count; ++i)
      if (!result->ContainsItem(some->GetItem(i))) result->Add(some->GetItem(i));
  }
  // Fragments may come in any order, so the result is put into the order of Sections, which makes
  // the earliest section the base of the merge in GetSelectionSectionFormat.
  result->SortWith(
      [](void* Doc, TList* l, std::int32_t i, std::int32_t j) {
        const TList* all = static_cast<TDoc*>(Doc)->Sections;
        const std::int32_t a = all->IndexOfItem(l->GetItem(i)), b = all->IndexOfItem(l->GetItem(j));
        return a < b ? -1 : (a > b ? 1 : 0);
      },
      this);
  return result.release();
}

void TDoc::GetSelectionSectionFormat(TSectFormat& Format) {
  if (Selection->IsEmpty()) {
    // Format keeps the caller's values when no section is found.
    if (TSection* s = GetSectionOfPar(Caret.Par)) Format = s->SectFormat;
    return;
  }
  const TPooledList sections(GetSectionsOfFragments(*Selection));
  if (sections->Count > 0) {
    Format = sections->Get<TSection>(0)->SectFormat;
    for (std::int32_t i = 1; i < sections->Count; ++i) MergeSectFormat(Format, sections->Get<TSection>(i)->SectFormat);
  }
}

void TDoc::GetCaretPageParams(TPageParams& Params) {
  if (TSection* s = GetPageSection(Caret.Par)) Params = s->PageParams;
}

void TDoc::GetPageExtent(std::int32_t (&Extent)[8]) {
  UpdateSectionBounds();
  for (int i = 0; i < 8; ++i) Extent[i] = PageExtent[i];
}

void TDoc::ComputeSectionPageRanges(TSection* Section) {
  UpdateSectionBounds();
  for (std::int32_t i = 0; i < Sections->Count; ++i) {
    auto* s = Sections->Get<TSection>(i);
    if (Section && s != Section) continue;
    // Starts as an inverted range, so a section that matches no page ends with FirstPage above
    // LastPage.
    s->FirstPage = 0x7FFFFFFF;
    s->LastPage = static_cast<std::int32_t>(0x80000000u);
    for (std::int32_t p = 0; p < Pages->Count; ++p) {
      TPage* page = Pages->Get<TPage>(p);
      const TLine* first = page->FindFirstLine(1u << StoryMain);
      if (!first || !first->Par) continue;
      const std::int32_t par = first->Par->Index;
      // A page counts only for the section of its first main-story line. A section that begins and
      // ends in the middle of one page therefore keeps the inverted range.
      if (par < s->FirstPar || par > s->LastPar) continue;
      if (page->PageIndex < s->FirstPage) s->FirstPage = page->PageIndex;
      if (page->PageIndex > s->LastPage) s->LastPage = page->PageIndex;
    }
  }
}
