// Pagination: the document's paragraphs into its page list, incrementally.
// The pages before the first changed one are kept; pages are laid out from
// there until a requested page exists or the document ends. Each page gets its
// header and footer areas, then one section block after another (columns
// balanced at a continuous section break), with footnotes kept with the line
// that references them and endnotes at the end of a section or the document.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/PooledList.h"
#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"
#include "platform/system/SystemTime.h"

namespace {

// Height added above the notes in a note area that is still empty. FormatNoteArea claims it as the
// area's top margin before any note line, so a column without this room takes no notes at all.
constexpr std::int32_t noteSeparatorRoom = 270;
// The step by which Compose lowers Doc.DraftPageHeight after a slow draft page. The height must
// exceed it before it is subtracted, so the result stays above zero.
constexpr std::int32_t letterHeight = 15840;
constexpr std::uint32_t slowPageMilliseconds = 25;
// Pages this near the view's or the caret's page keep their lines' character positions.
constexpr std::int32_t keptPositionPages = 2;

bool notesPending(const TPage* Page) { return Page->NotesPending(); }

TPage* pageAt(TDoc& Doc, std::int32_t I) { return Doc.Pages->Get<TPage>(I); }

// Main-text paragraphs are numbered from 0, so the count less one is the last index. The result is
// -1 when the main text has no paragraphs, and callers use it as an upper bound.
std::int32_t lastMainPar(const TDoc& Doc) { return Doc.StoryParCounts[StoryMain] - 1; }

// A line with FirstChar 60 and 20 characters ends a paragraph of length 80, because 60 + 20
// reaches 80. For an empty paragraph 0 >= 0 holds, so its one line counts as the end.
bool endsParagraph(const TLine* L) { return L->FirstChar + L->CharCount() >= L->Par->GetLength(); }

// The break is looked for as the paragraph's last character. The length test comes first because
// an empty paragraph has no last character to read.
bool endsWithSectionBreak(const TPar* P) {
  return P->GetLength() > 0 && P->CharAt(P->GetLength() - 1) == ctSectionBreak;
}

// The paragraph that ends the main text is fully placed.
bool mainTextPlaced(TDoc& Doc) {
  const std::int32_t last = lastMainPar(Doc);
  // Without main text there is nothing to wait for. The page loop then finds the layout complete
  // before it adds a page.
  if (last < 0) return true;
  auto placed = [&](std::int32_t Par) {
    const TPar* p = Doc.GetPar(Par);
    // Having lines is not enough: the last line must sit in a box and reach the paragraph's end. A
    // paragraph split over two pages therefore counts as unplaced until its tail is on the second.
    if (p->GetLineCount() == 0) return false;
    const TLine* l = p->GetLine(p->GetLineCount() - 1);
    return l->Box != nullptr && endsParagraph(l);
  };
  if (!placed(last)) return false;
  // A text that ends with a table: the row-end mark is placed with the row's
  // first part, the cells of its last row must be complete too.
  if (IsRowEndPar(Doc, last))
    for (std::int32_t p = last - 1; p >= 0 && IsParInTable(Doc, p) && !IsRowEndPar(Doc, p); --p)
      if (IsCellEndPar(Doc, p) && !placed(p) && !IsInMergedCell(Doc, p)) return false;
  return true;
}

// The last main-text line placed so far: the pages from the last, in each
// the column sets, columns and their children from the last.
TLine* lastMainLine(TDoc& Doc) {
  // The search does not stop at the last page, because a page just added, or one that holds only
  // notes, has no main-text line. Composing resumes after the line found here, so its result
  // decides where the text continues.
  for (std::int32_t pi = Doc.Pages->Count - 1; pi >= 0; --pi) {
    TPage* page = pageAt(Doc, pi);
    for (std::int32_t b = page->ChildCount() - 1; b >= 0; --b) {
      TBox* block = page->Child(b);
      if (!(block->Flags & bfColumnSet)) continue;
      for (std::int32_t c = block->ChildCount() - 1; c >= 0; --c) {
        TBox* column = block->Child(c);
        for (std::int32_t a = column->ChildCount() - 1; a >= 0; --a) {
          TBox* area = column->Child(a);
          if (!(area->Flags & bfStoryArea) || area->StoryKind != StoryMain) continue;
          if (TLine* l = area->FindLastLine(1u << StoryMain)) return l;
        }
      }
    }
  }
  return nullptr;
}

TSection* firstSection(TDoc& Doc) { return Doc.Sections->Count ? Doc.Sections->Get<TSection>(0) : nullptr; }

// The page section of the paragraph before S; nil for the first section. It
// always lies before S, so that walks back through the sections end even
// when a section holds no paragraph of its own.
TSection* sectionBefore(TDoc& Doc, TSection* S) {
  const std::int32_t i = Doc.Sections->IndexOfItem(S);
  if (i <= 0 || S->FirstPar <= 0) return nullptr;
  TSection* before = Doc.GetPageSection(S->FirstPar - 1);
  return before && Doc.Sections->IndexOfItem(before) < i ? before : nullptr;
}

// The paragraphs of a note story that are not placed yet, as ranges of
// paragraphs that follow one another.
void unplacedStory(TDoc& Doc, std::int32_t Story, TCompoundFragment& Fragment) {
  // With a story of paragraphs 10 to 14 of which 12 is already placed, 10 opens a range, 11
  // extends it, 12 is skipped, 13 follows no range end and opens a second one, and 14 extends
  // that. The result is 10-11 and 13-14.
  Fragment.Clear();
  const std::int32_t first = Doc.GetStoryFirstPar(Story), last = Doc.GetStoryLastPar(Story);
  for (std::int32_t p = first; p <= last; ++p) {
    if (Doc.GetPar(p)->IsPaginated()) continue;
    const std::int32_t len = Doc.GetPar(p)->GetLength();
    TFragment* tail = Fragment.IsEmpty() ? nullptr : Fragment.GetItem(Fragment.GetCount() - 1);
    if (tail && tail->EndPos.Par == p - 1)
      tail->EndPos = {p, len, 0, 0};
    else if (!tail)
      Fragment.SetFragment(p, 0, p, len);
    else
      Fragment.Insert(Fragment.GetCount(), TFragment{{p, 0, 0, 0}, {p, len, 0, 0}});
  }
}

void wholeStory(TDoc& Doc, std::int32_t Story, TCompoundFragment& Fragment) {
  const std::int32_t first = Doc.GetStoryFirstPar(Story), last = Doc.GetStoryLastPar(Story);
  // A story without paragraphs has its last index below its first. The list is cleared here, since
  // there is no last paragraph whose length could be read.
  if (last < first) {
    Fragment.Clear();
    return;
  }
  Fragment.SetFragment(first, 0, last, Doc.GetPar(last)->GetLength());
}

// ---- Composition of one page ----------------------------------------------------

class TPageComposer {
 public:
  TPageComposer(TDoc& D, TPage* P) : Doc(D), Page(P), Print(D.ViewMode == vmPrintLayout) {}
  void Compose();

 private:
  TDoc& Doc;
  TPage* Page;
  bool Print;

  // Gives the footer area only while it is the page's last child. ComposeBlock keeps it so by
  // inserting each block in front of it; with no footer the result is null and blocks are
  // appended.
  TBox* FooterArea() const {
    TBox* last = Page->LastChild();
    return last && last == Page->FooterBox ? last : nullptr;
  }
  void AddHeaderFooterAreas(const TLine* L);
  void AddHeaderFooterArea(int Index);
  bool ComposeBalancedBlock();
  bool ComposeBlock(std::int32_t MaxHeight, TBox*& Block, TSection*& BlockSection);
  std::uint8_t FormatNoteArea(TBox* Column, std::uint8_t Kind);
  void CollectSectionEndnotes(TSection* Section);
  void SetUpColumn(TBox* Block, TBox* Column, TSection* Section, std::int32_t I);
};

// Chooses the section by where the page's text will begin: the paragraph after L when L ends its
// paragraph, otherwise L's own paragraph, which runs on to this page.
void TPageComposer::AddHeaderFooterAreas(const TLine* L) {
  TSection* s;
  if (!L)
    s = Doc.GetPageSection(0);
  else
    s = Doc.GetPageSection(endsParagraph(L) ? L->Par->Index + 1 : L->Par->Index);
  if (!s) return;
  int header = hfOddHeader, footer = hfOddFooter;
  const TPar* first = s->FirstPar >= 0 && s->FirstPar < Doc.GetParCount() ? Doc.GetPar(s->FirstPar) : nullptr;
  // The first-page pair applies only while the section's first paragraph is not fully laid out,
  // which marks the page on which the section begins. It is tested before the even pair, so a
  // title page on an even page still gets the first-page pair.
  if (s->PageParams.TitlePage && first && !first->IsPaginated()) {
    header = hfFirstHeader;
    footer = hfFirstFooter;
  } else if (s->PageParams.FacingPages && Doc.Pages->Count % 2 == 0) {
    header = hfEvenHeader;
    footer = hfEvenFooter;
  }
  AddHeaderFooterArea(header);
  AddHeaderFooterArea(footer);
}

void TPageComposer::AddHeaderFooterArea(int Index) {
  // A section with no field of this kind takes that of the nearest earlier section that has one.
  // Only the same kind is looked for, so a missing even header is not replaced by an odd one.
  TSection* s = Page->Section;
  while (s && !s->HeadersFooters[static_cast<std::size_t>(Index)]) s = sectionBefore(Doc, s);
  if (!s) return;
  TField* link = s->HeadersFooters[static_cast<std::size_t>(Index)];
  // An empty header or footer gets no area, and the page keeps the top or bottom margin that
  // Compose set from the section.
  if (RangeIsEmpty(link->Range)) return;
  // Page-dependent field results show this page's number; the paragraphs
  // they change are not noted for laying out again.
  Doc.PushFlag(mfNoPostActionNotes);
  Doc.FieldPageNumber = Page->PageIndex + 1;
  // The flag must come off the stack on both ways out, so an exception pops it before passing on.
  try {
    UpdateHeaderFooterFields(Doc, Page->PageIndex, link->Range);
  } catch (...) {
    Doc.PopFlag();
    throw;
  }
  Doc.PopFlag();
  // FormatBox advances the start of the range it is given, so it works on a copy and the field
  // keeps its own range for the next page.
  TFragment range = link->Range;
  const TPageParams& pp = Page->Section->PageParams;
  const std::int32_t pageHeight = Page->Height();
  TBox* area = AllocBox(Page, bxPlain);
  area->Flags = bfStoryArea;
  area->StoryKind = StoryHeadersFooters;
  GetPageMargins(pp, Page->PageIndex, area->Margins.Left, area->Margins.Right);
  area->Bounds = {0, 0, Page->Width(), 0};
  // An area may take at most a third of the height between the two distances. With a page height
  // of 15840 and distances of 720 each the limit is (15840 - 1440) / 3 = 4800.
  area->MaxHeight = std::max(0, (pageHeight - pp.HeaderDistance - pp.FooterDistance) / 3);
  Page->AddChild(area);
  FormatBox(area, range);
  const bool isHeader = Index == hfEvenHeader || Index == hfOddHeader || Index == hfFirstHeader;
  if (isHeader) {
    // The area reaches at least down to the top margin, and a taller header pushes the text down.
    // With a margin of 1440 and a distance of 720, text 300 high gives a height of 720 and a
    // bottom of 1440; text 1000 high gives a bottom of 1720, where the first block then starts.
    const std::int32_t h = std::max(area->Height(), pp.TopMargin - pp.HeaderDistance);
    area->Bounds.Bottom = area->Bounds.Top + h;
    area->AlignTop();
    area->MoveTo(pp.HeaderDistance);
    Page->HeaderField = link;
    Page->HeaderBox = area;
    Page->Margins.Top = pp.HeaderDistance;
  } else {
    const std::int32_t h = std::max(area->Height(), pp.BottomMargin - pp.FooterDistance);
    area->Bounds.Bottom = area->Bounds.Top + h;
    area->AlignBottom();
    area->MoveTo(pageHeight - pp.FooterDistance - h);
    Page->FooterField = link;
    Page->FooterBox = area;
    // The footer area itself now fills the rest of the bottom margin, so only the distance below
    // it remains as the page's margin. Leaving the full margin would count that space twice.
    Page->Margins.Bottom = pp.FooterDistance;
  }
  area->MaxHeight = area->Height();
  // Areas keep only their geometry; painting lays the text out for each page.
  area->ReleaseChildren();
}

// Places as much of the page's pending notes of one kind as the column takes. The result is
// frFinished when none are left, frMore when some were placed and the rest stays pending, and
// frNothingPlaced when the page was put back as it was.
std::uint8_t TPageComposer::FormatNoteArea(TBox* Column, std::uint8_t Kind) {
  if (Page->PendingNotes(Kind).IsEmpty()) return frFinished;
  // Read afresh after each formatting step: a snapshot restored inside it
  // may give the page another list.
  auto frag = [&]() { return &Page->EditPendingNotes(Kind); };
  Page->TakeSnapshot();
  TBox* area = Column->GetStoryArea(Kind);
  std::uint8_t result = frNothingPlaced;
  bool room = true;
  // Only an area without content gets the separator room, so notes added later to the same area do
  // not get it again. In draft view it is given only where the list starts at the first paragraph
  // of the note story.
  if (area->IsEmpty() &&
      (Print || frag()->GetItem(0)->StartPos.Par == Doc.GetStoryFirstPar(Kind))) {
    if (GrowBox(Column, area, noteSeparatorRoom, false))
      area->Margins.Top = noteSeparatorRoom;
    else
      room = false;
  }
  bool placedBefore = false;
  while (room) {
    TFragment r = *frag()->GetItem(0);
    const std::uint8_t f = FormatBox(area, r);
    // If an earlier range of the list already went in, that work is kept and the result is frMore.
    // Only a failure on the first range counts as nothing placed and leads to the snapshot being
    // restored.
    if (f & frNothingPlaced) {
      result = placedBefore ? frMore : frNothingPlaced;
      break;
    }
    placedBefore = true;
    // FormatBox used up this range. It is deleted and the next one tried in the same area; the
    // last one is removed by clearing the list, which is how callers see that no notes are
    // pending.
    if (RangeIsEmpty(r)) {
      if (frag()->GetCount() > 1) {
        frag()->Delete(0);
        continue;
      }
      frag()->Clear();
      result = frFinished;
      break;
    }
    // The area is full in the middle of a range. Moving the stored start to where formatting
    // stopped lets the next column or page go on from there without repeating lines.
    frag()->GetItem(0)->StartPos = r.StartPos;
    result = frMore;
    break;
  }
  // Undoes the separator room as well. Restoring leaves the snapshot on the stack, so the drop
  // that follows is needed in both cases.
  if (result == frNothingPlaced) Page->RestoreSnapshot();
  Page->DropLastSnapshot();
  return result;
}

void TPageComposer::CollectSectionEndnotes(TSection* Section) {
  if (!Section || Doc.StoryParCounts[StoryEndnotes] == 0) return;
  // A section that suppresses its endnotes leaves them to the next section
  // that places them; the last section places them in any case.
  const std::int32_t index = Doc.Sections->IndexOfItem(Section);
  if (Section->NoEndnotesHere && index != Doc.Sections->Count - 1) return;
  // Starts with this section and reaches back over the unbroken run of suppressing sections before
  // it. If sections 0 and 1 suppress their endnotes and 2 does not, the notes for section 2 are
  // collected from the first paragraph of section 0.
  std::int32_t first = Section->FirstPar;
  for (std::int32_t i = index - 1; i >= 0; --i) {
    const TSection* before = Doc.Sections->Get<TSection>(i);
    if (!before->NoEndnotesHere) break;
    first = before->FirstPar;
  }
  // The bounds are cut to the main text, and a negative first paragraph is raised to 0 below, so
  // that GetPar is given only valid indexes.
  const std::int32_t last = std::min(Section->LastPar, lastMainPar(Doc));
  for (std::int32_t p = std::max(0, first); p <= last; ++p) {
    const TPar* par = Doc.GetPar(p);
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      const TLine* l = par->GetLine(i);
      if (l->LastEndnoteRef()) CollectNoteRanges(l, true, Page->EditPendingNotes(StoryEndnotes));
    }
  }
}

void TPageComposer::SetUpColumn(TBox* Block, TBox* Column, TSection* Section, std::int32_t I) {
  // Margins come from the page's section, not the block's. After a continuous break a block may
  // belong to another section, yet it shares the page's margins with the blocks above it.
  const TPageParams& pp = Page->Section ? Page->Section->PageParams : Section->PageParams;
  const std::int32_t columns = Section->SectFormat.ColumnCount;
  std::int32_t left = 0, right = 0;
  if (!Print) {
    std::int32_t margin = 0, width = 0;
    GetDraftMetrics(Doc, margin, width);
    Column->Bounds = {0, 0, Block->Width(), 0};
    Column->Margins.Left = Column->Margins.Right = margin;
    return;
  }
  GetPageMargins(pp, Page->PageIndex, left, right);
  if (columns < 2) {
    Column->Bounds = {0, 0, Block->Width(), 0};
    Column->Margins.Left = left;
    Column->Margins.Right = right;
    return;
  }
  // Neighbouring columns touch: each begins at the right bound of the one before, and the gap
  // between their texts is split, half as right margin of one and half as left margin of the next.
  // The outer columns also take in the page margins.
  TColumnExtent c;
  GetColumnExtent(Section->SectFormat, pp, I, c);
  if (I == 0) {
    Column->Bounds = {0, 0, left + c.Right, 0};
    Column->Margins.Left = left;
    Column->Margins.Right = c.Gap / 2;
  } else {
    TColumnExtent prev;
    GetColumnExtent(Section->SectFormat, pp, I - 1, prev);
    // The caller has already added this column to the block, so the previous column is the last
    // child but one. Calling this before AddChild would pick the wrong box.
    const std::int32_t x = Block->Child(Block->ChildCount() - 2)->Bounds.Right;
    Column->Bounds = {x, 0, x + c.Right - c.Left, 0};
    Column->Margins.Left = prev.Gap / 2;
    Column->Margins.Right = c.Gap / 2;
  }
  if (I == columns - 1) {
    Column->Bounds.Right += right;
    Column->Margins.Right = right;
  }
}

// Lays out one set of columns, continuing after the last main-text line placed anywhere. Returns
// true when the set ended at a continuous section break with no notes left over, so that another
// block can follow on the same page. MaxHeight limits the set while columns are balanced; Block
// and BlockSection are results.
bool TPageComposer::ComposeBlock(std::int32_t MaxHeight, TBox*& Block, TSection*& BlockSection) {
  // 1.
  auto* set = static_cast<TColumnBox*>(AllocBox(Page, bxColumn));
  set->Flags = bfColumnSet;
  set->RuleHeight = 0;
  Block = set;
  // A block starts below the previous block, or else below the header area. Only the first block
  // of a page without a header starts at the page's top margin.
  std::int32_t top = Page->Margins.Top;
  for (std::int32_t i = Page->ChildCount() - 1; i >= 0; --i) {
    TBox* c = Page->Child(i);
    if ((c->Flags & bfColumnSet) || c == Page->HeaderBox) {
      top = c->Bounds.Bottom;
      break;
    }
  }
  Block->Bounds = {0, top, Page->Width(), top};
  Block->MaxHeight = MaxHeight;
  if (TBox* footer = FooterArea())
    Page->InsertChild(Page->IndexOfChild(footer), Block);
  else
    Page->AddChild(Block);
  // 2.
  BlockSection = nullptr;
  TSection* sEnd = nullptr;
  bool pageBreakMet = false, sectionBreakMet = false;
  const std::int32_t mainEnd = lastMainPar(Doc);
  for (std::int32_t i = 0;; ++i) {
    // Draft view has one column per block. The test for i > 0 comes first because BlockSection is
    // chosen only during the first pass.
    if (i > 0 && (!Print || i >= BlockSection->SectFormat.ColumnCount)) break;
    // 2.1
    TLine* L = lastMainLine(Doc);
    sEnd = nullptr;
    if (L && endsParagraph(L) && endsWithSectionBreak(L->Par)) sEnd = Doc.GetSectionOfPar(L->Par->Index);
    // 2.2
    if (i == 0) {
      // After a section break the block belongs to the next section, but only once the page has no
      // pending notes. With notes left over it stays with the ended section so that they are
      // finished under that section's settings.
      if (L && sEnd && !notesPending(Page) && L->Par->Index + 1 <= mainEnd)
        BlockSection = Doc.GetSectionOfPar(L->Par->Index + 1);
      else if (L)
        BlockSection = Doc.GetSectionOfPar(L->Par->Index);
      else
        BlockSection = firstSection(Doc);
      if (!BlockSection) BlockSection = Page->Section;
      if (L) {
        TPage* lp = L->Box ? L->Box->Page : nullptr;
        if (lp) {
          // Numbering runs on from the page that holds the last main-text line, which may be this
          // very page when a second block begins on it.
          Page->NextFootnoteNumber = lp->NextFootnoteNumber;
          Page->NextEndnoteNumber = lp->NextEndnoteNumber;
        }
        if (Print) {
          const TNoteSettings& fs = BlockSection->FootnoteSettings;
          // A restart on each page applies when the last line lies on another page, so a second
          // block on the same page goes on counting. A restart for each section needs the text to
          // have just ended a section.
          if ((fs.Restart == nrEachSection && sEnd) || (fs.Restart == nrEachPage && lp != Page))
            Page->NextFootnoteNumber = fs.StartNumber;
          const TNoteSettings& es = BlockSection->EndnoteSettings;
          if (es.Restart == nrEachSection && sEnd) Page->NextEndnoteNumber = es.StartNumber;
        }
      } else {
        Page->NextFootnoteNumber = BlockSection->FootnoteSettings.StartNumber;
        Page->NextEndnoteNumber = BlockSection->EndnoteSettings.StartNumber;
      }
    }
    // 2.3
    auto* column = static_cast<TColumnBox*>(AllocBox(Block, bxColumn));
    column->Flags = bfColumn;
    column->ColumnIndex = (BlockSection->SectFormat.ColumnCount < 2 || !Print) ? -1 : i;
    Block->AddChild(column);
    SetUpColumn(Block, column, BlockSection, i);
    // 2.4
    FormatNoteArea(column, StoryFootnotes);
    // Endnotes wait until no footnotes are pending and, in print layout, until a section or the
    // whole text has ended.
    if (Page->PendingNotes(StoryFootnotes).IsEmpty() && (!Print || sEnd || mainTextPlaced(Doc))) FormatNoteArea(column, StoryEndnotes);
    // 2.5
    if (Print && !notesPending(Page)) {
      // PageIndex counts from 0, so an even index is an odd page number. With bkEvenPage on index
      // 2, the third page, the block stays empty and the text goes on at index 3, the fourth page.
      if (sEnd && ((sEnd->SectFormat.BreakKind == bkEvenPage && Page->PageIndex % 2 == 0) ||
                   (sEnd->SectFormat.BreakKind == bkOddPage && Page->PageIndex % 2 == 1)))
        break;
      // Once a break has been met, further columns serve only to take the remaining notes. When
      // none are left the block ends here, though the column just added stays in it.
      if (i > 0 && (pageBreakMet || sectionBreakMet)) break;
    }
    // 2.6
    std::uint8_t f = frFinished;
    // A block that finishes the notes of an ended section takes no text of
    // the next section (its notes would be collected for the wrong section).
    if (!(sEnd && (notesPending(Page) || BlockSection == sEnd)) && !mainTextPlaced(Doc)) {
      TFragment range{};
      if (!L) {
        range.StartPos = {0, 0, 0, 0};
      } else if (L->Par->ParFormat().InTable) {
        TFragment table;
        // Cells stand side by side, so the last line placed does not tell whether the other cells
        // are complete. Each cell-end paragraph of the table is checked, and if one is unfinished,
        // formatting is given the range from the table's start again; otherwise the text resumes
        // after the table.
        GetTableRange(Doc, L->Par->Index, table);
        bool done = true;
        for (std::int32_t p = table.StartPos.Par; p <= table.EndPos.Par && done; ++p) {
          if (!IsCellEndPar(Doc, p)) continue;
          const TPar* cp = Doc.GetPar(p);
          const TLine* last = cp->GetLineCount() ? cp->GetLine(cp->GetLineCount() - 1) : nullptr;
          if (last && last->Box && endsParagraph(last)) continue;
          if (!IsInMergedCell(Doc, p)) done = false;
        }
        range.StartPos = done ? TTextPos{table.EndPos.Par + 1, 0, 0, 0} : TTextPos{table.StartPos.Par, 0, 0, 0};
      } else if (endsParagraph(L)) {
        range.StartPos = {L->Par->Index + 1, 0, 0, 0};
      } else {
        // A paragraph that was split goes on at the first character not placed: a last line with
        // FirstChar 120 and 40 characters resumes at offset 160.
        range.StartPos = {L->Par->Index, L->FirstChar + L->CharCount(), 0, 0};
      }
      range.EndPos = {mainEnd, Doc.GetPar(mainEnd)->GetLength(), 0, 0};
      if (range.StartPos.Par > mainEnd) {
        f = frFinished;
      } else {
        // 2.7
        Page->TakeSnapshot();
        f = FormatBox(column->GetStoryArea(StoryMain), range);
        // When nothing fitted, the restore removes what the attempt left on the page, so that the
        // next column or page starts from the same state.
        if (f & frNothingPlaced) Page->RestoreSnapshot();
        Page->DropLastSnapshot();
      }
      // 2.8
      if (f & frPageBreak) {
        pageBreakMet = true;
        if (!notesPending(Page)) break;
      }
      // 2.9
      if (f & frSectionBreak) {
        sectionBreakMet = true;
        // The notes are collected before formatting because FormatNoteArea reads only the page's
        // pending list. What does not fit stays there and keeps the block open for further
        // columns, or moves on with the page's list.
        if (Print && BlockSection->EndnoteSettings.Position == npEndOfSection &&
            Doc.StoryParCounts[StoryEndnotes] > 0) {
          CollectSectionEndnotes(BlockSection);
          FormatNoteArea(column, StoryEndnotes);
        }
        if (!notesPending(Page)) break;
      }
      // 2.10
      if (f & frFinished) {
        // Draft view only queues the note stories here. Its block has no further column, so the
        // notes go in on the following pages, which copy the pending list. Pages after the end of
        // the text skip this branch and so do not queue the stories again.
        if (!Print && Doc.StoryParCounts[StoryFootnotes] > 0) wholeStory(Doc, StoryFootnotes, Page->EditPendingNotes(StoryFootnotes));
        if (Doc.StoryParCounts[StoryEndnotes] > 0) {
          const std::int32_t placement = BlockSection->EndnoteSettings.Position;
          if (!Print) {
            wholeStory(Doc, StoryEndnotes, Page->EditPendingNotes(StoryEndnotes));
          } else if (placement == npEndOfDocument || placement == npEndOfSection) {
            // At the end of the text every endnote not placed yet follows:
            // the whole story, or the last section's notes, when the
            // sections agree on where endnotes go; never a note twice.
            unplacedStory(Doc, StoryEndnotes, Page->EditPendingNotes(StoryEndnotes));
            FormatNoteArea(column, StoryEndnotes);
          }
        }
      }
    }
    // 2.11
    if ((f & frNothingPlaced) || ((f & frFinished) && !notesPending(Page))) break;
  }
  // 3.
  for (std::int32_t c = 0; c < Block->ChildCount(); ++c) {
    auto* column = static_cast<TColumnBox*>(Block->Child(c));
    TBox* area = column->LastChild();
    if (!area || !(area->Flags & bfStoryArea)) continue;
    TBox* tb = area->LastChild();
    if (!tb || !(tb->Flags & bfText)) continue;
    std::int32_t granted = 0;
    GrowBox(area, tb, 48, true, granted);
    column->EndAllowance = granted;
  }
  // 4.
  bool result = (sectionBreakMet || (sEnd && sEnd == BlockSection)) &&
                BlockSection->SectFormat.BreakKind == bkContinuous && !notesPending(Page) && !Block->IsEmpty();
  // Cleared on each pass, because balancing composes the same section several times and an earlier
  // attempt must not leave its mark.
  BlockSection->FootnotesMovedBreak = 0;
  // Footnotes at the page bottom leave no place for another block below them. If a footnote of
  // this section is shown on the page, the continuous break acts as a page break, and
  // FootnotesMovedBreak records that.
  if (result && Doc.StoryParCounts[StoryFootnotes] > 0 && BlockSection->FootnoteSettings.Position == npBottomOfPage) {
    const TPooledList lines(Page->CollectLines(1u << StoryFootnotes));
    bool shown = false;
    for (std::int32_t i = 0; i < lines->Count && !shown; ++i) {
      const TLine* l = lines->Get<TLine>(i);
      const TPar* p = l->Par;
      if (!p || !p->Refs) continue;
      // The note text field opens among the records at its first paragraph's start.
      const TMemory& c = p->Content;
      for (TContentCursor k(c); k.AtRecord(); k.Next()) {
        // The first character record ends the scan, since a field opened later in the paragraph
        // cannot be the note text field.
        if (k.IsCharRecord()) break;
        if (k.Code() != ccFieldStart) continue;
        // The section is judged by where the note's reference stands in the main text. A note
        // carried over from an earlier section therefore does not move this section's break.
        const TField* nf = p->Refs->GetAs<TField>(k.Value());
        if (nf && nf->Kind == FieldKindNoteText && nf->Reference &&
            Doc.GetSectionOfPar(nf->Reference->Range.StartPos.Par) == BlockSection)
          shown = true;
      }
    }
    if (shown) {
      result = false;
      BlockSection->FootnotesMovedBreak = 1;
    }
  }
  return result;
}

// Composes a block and, if it ends at a continuous break with several columns, evens out their
// heights. Returns true when Compose should add another block; an empty block gives false, which
// ends that loop.
bool TPageComposer::ComposeBalancedBlock() {
  // 1.
  Page->TakeSnapshot();
  TBox* block = nullptr;
  TSection* section = nullptr;
  // The first pass has no height limit. It shows whether the text reaches the break on this page
  // at all, and its height is the upper bound of the search below.
  bool r = ComposeBlock(UnlimitedHeight, block, section);
  // 2.
  if (r && section && section->SectFormat.ColumnCount > 1 && Print) {
    const std::int32_t h = block->Height();
    Page->RestoreSnapshot();
    Doc.PushFlag(mfColumnBalancing);
    // Halves the range to find the least height at which the block still reaches its break. With h
    // = 1000 the first try is 1 + 999 / 2 = 500: success sets hi to 500, failure sets lo to 501.
    // It relies on greater heights fitting too, and hi keeps a height known to work.
    std::int32_t lo = 1, hi = h;
    while (hi > lo) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (mid < 1 || mid == hi) break;
      if (ComposeBlock(mid, block, section))
        hi = mid;
      else
        lo = mid + 1;
      // Each trial is undone before the next one, otherwise its lines would count as placed. For
      // the same reason the block has to be composed once more at the height found.
      Page->RestoreSnapshot();
    }
    Doc.PopFlag();
    r = ComposeBlock(hi, block, section);
  }
  // 3.
  if (block->IsEmpty()) {
    Page->RestoreSnapshot();
  } else {
    // 4.
    if (!r && Print && (!(Options.View.Flags & 0x0008) || Doc.PrintPreview || mainTextPlaced(Doc)))
      GrowBox(Page, block, Page->Height(), true);
    // The height is fixed while the columns are stretched and aligned within it. The limit is
    // lifted again once they are in place.
    block->MaxHeight = block->Height();
    const std::int32_t footPos = section ? section->FootnoteSettings.Position : npBottomOfPage;
    for (std::int32_t c = 0; c < block->ChildCount(); ++c) {
      TBox* column = block->Child(c);
      std::int32_t granted = 0;
      if (column->Height() < block->Height())
        GrowBox(block, column, block->Height() - column->Height(), true, granted);
      bool bottomAligned = false;
      if (Print) {
        TBox* foot = nullptr;
        TBox* end = nullptr;
        for (std::int32_t i = 0; i < column->ChildCount(); ++i) {
          TBox* a = column->Child(i);
          if (a->Flags & bfStoryArea) {
            if (a->StoryKind == StoryFootnotes) foot = a;
            if (a->StoryKind == StoryEndnotes) end = a;
          }
        }
        auto toEnd = [&](TBox* a) {
          if (!a) return;
          // Takes the area out and appends it, so the order of the calls below sets the order on
          // the page: the area moved last ends up lowest. Footnotes come last when they belong at
          // the page bottom, otherwise endnotes do.
          if (const std::int32_t i = column->IndexOfChild(a); i >= 0) column->DeleteChildAt(i);
          column->AddChild(a);
        };
        if (footPos == npBottomOfPage) {
          toEnd(end);
          toEnd(foot);
          if (foot) {
            // A column holding nothing but footnotes is aligned to the bottom as a whole.
            // Otherwise the area above the footnotes is grown to fill the free space, which pushes
            // them down.
            if (column->ChildCount() == 1) {
              column->AlignBottom();
              bottomAligned = true;
            } else {
              TBox* before = column->Child(column->ChildCount() - 2);
              std::int32_t g = 0;
              GrowBox(column, before, column->Height(), true, g);
            }
          }
        } else {
          toEnd(foot);
          toEnd(end);
        }
      }
      if (!bottomAligned) column->AlignTop();
      for (std::int32_t i = 0; i < column->ChildCount(); ++i) column->Child(i)->AlignTop();
    }
    block->MaxHeight = UnlimitedHeight;
    if (block->ChildCount() > 1 && section && section->SectFormat.LineBetween) {
      // The line reaches as far as the longest column's text, without the allowance. Column ends
      // at 5048 with an allowance of 48 and at 4000 with none give max(5000, 4000) = 5000.
      std::int32_t rule = 0;
      for (std::int32_t c = 0; c < block->ChildCount(); ++c) {
        const auto* column = static_cast<const TColumnBox*>(block->Child(c));
        if (column->ChildCount() == 0) continue;
        rule = std::max(rule, column->LastChild()->Bounds.Bottom - column->EndAllowance);
      }
      static_cast<TColumnBox*>(block)->RuleHeight = rule;
    }
  }
  // 5.
  Page->DropLastSnapshot();
  return r;
}

// Expects the page to be in the document's list already. The section must be known before bounds
// and header areas are set, and those before the blocks, which are fitted between them.
void TPageComposer::Compose() {
  TLine* L = lastMainLine(Doc);
  // 5. The page's section.
  TSection* section;
  // Mirrors the choice ComposeBlock makes for its first column: after a section break the page
  // takes the next section, unless notes of the ended section are still pending on the page with
  // its last line.
  if (!L)
    section = Doc.GetPageSection(0);
  else if (endsParagraph(L) && endsWithSectionBreak(L->Par) && L->Box && !notesPending(L->Box->Page) &&
           L->Par->Index + 1 <= lastMainPar(Doc))
    section = Doc.GetPageSection(L->Par->Index + 1);
  else
    section = Doc.GetPageSection(L->Par->Index);
  if (!section) section = firstSection(Doc);
  Page->Section = section;
  // 6.
  std::uint64_t started = 0;
  if (Print) {
    const TPageParams& pp = section->PageParams;
    Page->Bounds = {0, 0, pp.PageWidth, pp.PageHeight};
    Page->Margins.Top = pp.TopMargin;
    Page->Margins.Bottom = pp.BottomMargin;
    if (!Doc.Flag(mfHeaderFooterOff)) AddHeaderFooterAreas(L);
  } else {
    // Draft pages are timed. If one takes longer than slowPageMilliseconds, the page height for
    // later pages is lowered by one step, so that each of them has less to lay out.
    started = SystemTickCount64();
    std::int32_t margin = 0, width = 0;
    GetDraftMetrics(Doc, margin, width);
    Page->Bounds = {0, 0, 2 * margin + width, Doc.DraftPageHeight};
  }
  // 7.
  while (ComposeBalancedBlock()) {
  }
  // 8.
  if (!Print && Doc.DraftPageHeight > letterHeight && SystemTickCount64() - started > slowPageMilliseconds)
    Doc.DraftPageHeight -= letterHeight;
  // 9.
  const std::int32_t n = Page->ChildCount();
  // Only header and footer areas are left, so no block was kept. This happens on the page left
  // blank before an even or odd section start; the areas are removed and the page shows neither.
  if (n >= 1 && n <= 2 && Page->Child(0)->StoryKind == StoryHeadersFooters &&
      Page->Child(n - 1)->StoryKind == StoryHeadersFooters) {
    Page->ReleaseChildren();
    Page->HeaderField = Page->FooterField = nullptr;
    Page->HeaderBox = Page->FooterBox = nullptr;
  }
}

// ---- The page loop --------------------------------------------------------------------

struct TPaginationGoal {
  // 0-based index of the page wanted. The run stops once more than this many pages exist, so 0
  // asks for one page.
  std::int32_t ToPage = 0;
  // Stop as soon as this position is placed (Par < 0: no such goal).
  TTextPos Pos{-1, 0, 0, 0};
};

// Finding the line is not enough, because a paragraph can have lines that are not yet in a box. A
// position outside the document counts as not placed.
bool posPlaced(TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return false;
  const TPar* p = Doc.GetPar(Pos.Par);
  const std::int32_t i = p->FindLine(Pos.Offset, LastLineHint, false);
  return i >= 0 && p->GetLine(i)->Box != nullptr;
}

// The body-text paragraphs whose last line is in Box (a page just composed)
// and whose every line lies on a page that KeepsPositions turns down give up
// their character text: a long document holds the text of what is shown and
// typed only (it is made again when read). The caret's paragraph keeps it.
template <typename TKeeps>
void dropFarParagraphText(TBox& Box, std::int32_t CaretPar, const TKeeps& KeepsPositions) {
  // Boxes with no story of their own, such as the page and its blocks, pass so that their children
  // are reached. Kinds from 8 up are turned down before they can be used as a shift count.
  if (Box.StoryKind != StoryNone && (Box.StoryKind >= 8 || !((StoriesBody >> Box.StoryKind) & 1))) return;
  for (std::int32_t i = 0; i < Box.LineCount(); ++i) {
    TLine* line = Box.Line(i);
    TPar* par = line ? line->Par : nullptr;
    // Acting only on a paragraph's last line means its layout has been read to the end before the
    // text goes, and that a paragraph spread over several pages is handled once, on the page where
    // it ends.
    if (!par || par->Index == CaretPar || !par->HoldsCharText() || par->GetLineCount() == 0 ||
        par->GetLine(par->GetLineCount() - 1) != line)
      continue;
    bool far = true;
    for (std::int32_t k = 0; k < par->GetLineCount() && far; ++k) {
      const TLine* l = par->GetLine(k);
      // A line without a box or page counts as near, so a paragraph not wholly placed keeps its
      // text.
      far = l->Box && l->Box->Page && !KeepsPositions(l->Box->Page->PageIndex);
    }
    if (far) par->DropCharText();
  }
  for (std::int32_t i = 0; i < Box.ChildCount(); ++i) dropFarParagraphText(*Box.Child(i), CaretPar, KeepsPositions);
}

// Rebuilds the page list from FromPage on and stops at the goal, at the end of the text and notes,
// or when pages no longer make progress. Pages before FromPage are kept, and a later call can go
// on from the current count.
void paginate(TDoc& Doc, std::int32_t FromPage, const TPaginationGoal& Goal) {
  TDocLayout& state = GetDocLayout(Doc);
  // Composing reads the note texts' ranges through the field index, which an
  // edit may have left stale.
  Doc.UpdateFieldIndex();
  // 1.
  TDoc::BeginBusy(&Doc);
  auto* edited = static_cast<TField*>(Doc.EditedHeaderFooter);
  std::vector<std::unique_ptr<TParSavedState>> saved;
  TFragment editedRange{};
  // Header and footer paragraphs are laid out anew for each page, which would overwrite the layout
  // of the one being edited. Its paragraphs' states are saved here and put back after the loop.
  if (edited && !Doc.Flag(mfPaginatingForRefresh)) {
    editedRange = edited->Range;
    for (std::int32_t p = editedRange.StartPos.Par; p <= editedRange.EndPos.Par; ++p) {
      saved.push_back(std::make_unique<TParSavedState>());
      Doc.GetPar(p)->SaveState(*saved.back());
    }
    Doc.EditedHeaderFooter = nullptr;
  } else {
    // In a refresh run nothing was saved, so the pointer is cleared and the restoring step is
    // skipped.
    edited = nullptr;
  }
  // 2.
  if (FromPage < 0) FromPage = 0;
  FromPage = std::min(FromPage, Doc.Pages->Count);
  // Pages are released while Count still covers them, and the list is shortened afterwards.
  for (std::int32_t i = Doc.Pages->Count - 1; i >= FromPage; --i) pageAt(Doc, i)->Release();
  Doc.Pages->Count = FromPage;
  Doc.SetFlag(mfLayoutComplete, false);
  Doc.SetFlag(mfPaginationHeld, false);
  ++state.PaginationRuns;
  state.LastRunFromPage = FromPage;
  Doc.UpdateSectionBounds();
  // 3.
  // The lines of a page composed far from the view's pages and the caret's
  // give up their character positions (made again when read): a long
  // document keeps those of what is shown and typed only.
  const std::int32_t viewFirst = GetFirstVisiblePage(Doc), viewLast = GetLastVisiblePage(Doc);
  const std::int32_t caretPage = Doc.Caret.Page;
  // With pages 10 to 11 in view and the caret on page 40, pages 8 to 13 and 38 to 42 keep their
  // positions. A negative caret page adds no range.
  auto keepsPositions = [&](std::int32_t Page) {
    return (Page >= viewFirst - keptPositionPages && Page <= viewLast + keptPositionPages) ||
           (caretPage >= 0 && Page >= caretPage - keptPositionPages && Page <= caretPage + keptPositionPages);
  };
  const TLine* lastBefore = nullptr;
  std::int32_t idlePages = 0;
  // Where the body text of the page before began and ended (paragraph, first
  // character of the line): a page that begins and ends at the same lines
  // placed nothing new.
  std::pair<std::int32_t, std::int32_t> firstBefore{-1, -1}, endBefore{-1, -1};
  for (;;) {
    // Tested before the goals, so that a run which reaches its goal on the last page still marks
    // the layout complete. Pending notes keep the run going after the text has ended.
    if (mainTextPlaced(Doc) &&
        (Doc.Pages->Count == 0 || !notesPending(pageAt(Doc, Doc.Pages->Count - 1)))) {
      Doc.SetFlag(mfLayoutComplete, true);
      Doc.SetFlag(mfRefreshRunning33, false);
      break;
    }
    if (Goal.ToPage < Doc.Pages->Count) break;
    if (Goal.Pos.Par >= 0 && posPlaced(Doc, Goal.Pos)) break;
    TPage* page = AllocPage(&Doc);
    page->PageIndex = Doc.Pages->Count;
    if (page->PageIndex > 0) {
      // Notes that did not fit move on with the page. They must be copied before composing, which
      // reads only the new page's own list.
      page->CopyPendingNotes(*pageAt(Doc, page->PageIndex - 1));
    }
    // Added before composing, because lastMainLine searches the list from its end and the header
    // choice takes Count as this page's number.
    Doc.Pages->Add(page);
    ++state.PagesComposed;
    {
      TLayoutContext& context = GetDocLayoutContext(Doc);
      // The earlier value is put back afterwards, so a surrounding user of the layout context
      // finds it unchanged. The positions are fitted in one go below, after far pages have dropped
      // theirs.
      const bool wasUnfitted = context.LinesLeftUnfitted;
      context.LinesLeftUnfitted = true;
      TPageComposer(Doc, page).Compose();
      context.LinesLeftUnfitted = wasUnfitted;
    }
    if (!keepsPositions(page->PageIndex)) {
      page->DropLinePositions(Doc.Caret.Par);
      dropFarParagraphText(*page, Doc.Caret.Par, keepsPositions);
    }
    page->FitLinePositions();
    page->FitLists();
    // A safety net: pages on which nothing at all is placed twice in a row
    // (a blank page before an even or odd section start is one), or on which
    // the same lines are placed again and again (a damaged table row laid out
    // anew on every page), end the run; text that fits on no page (an
    // inconsistent table structure) leaves no empty pages behind.
    const TLine* last = lastMainLine(Doc);
    const TLine* firstHere = page->FindFirstLine(StoriesBody);
    const TLine* lastHere = page->FindLastLine(StoriesBody);
    const std::pair<std::int32_t, std::int32_t> firstKey{firstHere ? firstHere->Par->Index : -1,
                                                         firstHere ? firstHere->FirstChar : -1};
    const std::pair<std::int32_t, std::int32_t> endKey{lastHere ? lastHere->Par->Index : -1,
                                                       lastHere ? lastHere->FirstChar : -1};
    const bool repeated = firstHere && firstKey == firstBefore && endKey == endBefore;
    firstBefore = firstKey;
    endBefore = endKey;
    if ((firstHere == nullptr && last == lastBefore) || repeated) {
      // On the third idle page in a row those pages are taken off again, but the document keeps at
      // least one. With pages 7, 8 and 9 idle, Count goes from 10 to 7. This exit leaves
      // mfLayoutComplete unset.
      if (++idlePages >= 3) {
        for (; idlePages > 0 && Doc.Pages->Count > 1; --idlePages) {
          pageAt(Doc, Doc.Pages->Count - 1)->Release();
          --Doc.Pages->Count;
        }
        break;
      }
    } else {
      idlePages = 0;
    }
    lastBefore = last;
  }
  // 4.
  if (edited) {
    // States were saved in paragraph order, so the offset from the range's first paragraph finds
    // the right one. The field index is then marked stale and rebuilt.
    for (std::int32_t p = editedRange.StartPos.Par; p <= editedRange.EndPos.Par; ++p)
      Doc.GetPar(p)->RestoreState(*saved[static_cast<std::size_t>(p - editedRange.StartPos.Par)]);
    Doc.EditedHeaderFooter = edited;
    Doc.SetFlag(mfFieldIndexStale, true);
    Doc.UpdateFieldIndex();
  }
  // 5.
  if (Doc.Form && DocServices().InvalidateUI) DocServices().InvalidateUI();
  ArrangePagesFrom(Doc, FromPage);
  // 6.
  if (Doc.Flag(mfLayoutComplete)) {
    // Only a finished layout gives a page count worth keeping; a run that stopped at its goal
    // leaves the saved one alone.
    state.SavedPageCount = Doc.Pages->Count;
    Doc.SetFlag(mfChangedInOperation, Doc.Pages->Count > FromPage);
  }
  TDoc::EndBusy();
}

}  // namespace

void GetPageMargins(const TPageParams& Params, std::int32_t PageIndex, std::int32_t& Left, std::int32_t& Right) {
  Left = Params.LeftMargin;
  Right = Params.RightMargin;
  // PageIndex is 0-based, so odd indexes are the even-numbered pages. Margins of 1800 left and
  // 1440 right become 1440 and 1800 on the second page.
  if (Params.MirrorMargins && PageIndex % 2 == 1) std::swap(Left, Right);
}

void PaginateRange(TDoc& Doc, std::int32_t FromPage, std::int32_t ToPage) {
  TPaginationGoal goal;
  goal.ToPage = ToPage;
  paginate(Doc, FromPage, goal);
}

void PaginateIfNeeded(TDoc& Doc) {
  // Goes on after the pages already there instead of starting again. The goal is the largest
  // index, so the run ends at the end of the document or when it stops making progress.
  if (!Doc.Flag(mfLayoutComplete)) PaginateRange(Doc, Doc.Pages->Count, 2147483647);
}

void DropFarParagraphText(TPage& Page, std::int32_t CaretPar, const std::function<bool(std::int32_t)>& Keeps) {
  dropFarParagraphText(Page, CaretPar, Keeps);
}

// Gives the page on which the paragraph begins, since the first line that has a page wins. Nothing
// is laid out for the answer: a paragraph not placed yet gives NoPage, as does an index out of
// range.
std::int32_t PageOfParagraph(TDoc& Doc, std::int32_t Par) {
  if (Par < 0 || Par >= Doc.GetParCount()) return NoPage;
  const TPar* p = Doc.GetPar(Par);
  for (std::int32_t i = 0; i < p->GetLineCount(); ++i) {
    const TLine* l = p->GetLine(i);
    if (l->Box && l->Box->Page) return l->Box->Page->PageIndex;
  }
  return NoPage;
}

void LocatePos(TDoc& Doc, TTextPos& Pos, bool PreferPrevious) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return;
  const std::int32_t story = Doc.GetStoryOfPar(Pos.Par);
  // Header and footer positions never start a run, because their text belongs to no single page;
  // they get the edited page below.
  if (story != StoryHeadersFooters && !Doc.Flag(mfLayoutComplete) && !posPlaced(Doc, Pos)) {
    // Lay out pages from the last one on until the position has its place.
    TPaginationGoal goal;
    goal.ToPage = 2147483647;
    goal.Pos = Pos;
    paginate(Doc, Doc.Pages->Count, goal);
  }
  TPar* p = Doc.GetPar(Pos.Par);
  const std::int32_t i = p->FindLine(Pos.Offset, Pos.Line, PreferPrevious);
  // Without a line for the offset the position is left as it came in. The same goes for Pos.Page
  // when a body line has no page.
  if (i < 0) return;
  Pos.Line = i;
  const TLine* l = p->GetLine(i);
  if (l->Box && l->Box->Page)
    Pos.Page = l->Box->Page->PageIndex;
  else if (story == StoryHeadersFooters)
    Pos.Page = Doc.EditedPage;
}

void PaginateThroughPar(TDoc& Doc, std::int32_t Par) {
  if (Par < 0 || Par >= Doc.GetParCount()) return;
  // Aims at the last character, so that the run goes on until the paragraph's end is placed and
  // not just its first line. A length of 50 gives offset 49, and an empty paragraph gives 0.
  TTextPos pos{Par, std::max(0, Doc.GetPar(Par)->GetLength() - 1), 0, LastLineHint};
  LocatePos(Doc, pos, false);
}
