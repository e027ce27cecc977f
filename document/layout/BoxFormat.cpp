/*
 * Fills a box of the page tree with a range of paragraphs until the range is used up, the room
 * ends or a break stops it. FormatBox runs a TBoxFormatter, which takes a table step or a text
 * step at a time; a text step hands one paragraph to PlaceLines, which adds lines to a text box
 * and asks the parents for height through GrowBox. Range is both input and output: its start moves
 * past what was placed, and the returned flags tell why the work stopped. Trial placements are
 * undone with page snapshots, which nest, so the newest must be settled first. PlaceLines calls
 * FormatBox again for the footnote area, so the two recurse.
 */
#include "document/layout/BoxFormat.h"

#include <algorithm>
#include <cstring>

#include "core/containers/PooledList.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"

namespace {

bool inTable(const TDoc& Doc, std::int32_t Par) { return IsParInTable(Doc, Par); }

// Judged from the paragraph before: a cell begins at the document's start, after a paragraph
// outside any table, or after the end of another cell.
bool isFirstOfCell(const TDoc& Doc, std::int32_t Par) {
  return inTable(Doc, Par) && (Par == 0 || !inTable(Doc, Par - 1) || IsCellEndPar(Doc, Par - 1));
}

bool isLastOfCell(const TDoc& Doc, std::int32_t Par) { return inTable(Doc, Par) && IsCellEndPar(Doc, Par); }

// Callers pass P - 1 and P + 1 unchecked, so an index outside the document simply gives false. Two
// paragraphs without a list (0 or unset) do not count as sharing one.
bool sameList(const TDoc& Doc, std::int32_t A, std::int32_t B) {
  if (A < 0 || B < 0 || A >= Doc.GetParCount() || B >= Doc.GetParCount()) return false;
  const std::int32_t la = Doc.GetPar(A)->ParFormat().List;
  return la != 0 && la != FormatUnset && Doc.GetPar(B)->ParFormat().List == la;
}

// The automatic value is a marker and not a distance, so it is replaced before negative values are
// cut to 0.
std::int32_t fullSpacing(std::int32_t V) { return V == AutoSpacingValue ? AutoSpacing : std::max(0, V); }

// The space after a paragraph applied at its last layout.
std::int32_t appliedSpaceAfter(const TPar& P) {
  // A negative LayoutSpaceAfter means no layout has set it, and the paragraph's own format stands
  // in.
  return P.LayoutSpaceAfter >= 0 ? P.LayoutSpaceAfter : std::max(0, P.ParFormat().SpaceAfter);
}

bool hasPageBreakChar(const TPar& P) {
  return P.ContainsChar(scPageBreak);
}

TLine* lastLineOfPar(const TPar& P) { return P.GetLineCount() > 0 ? P.GetLine(P.GetLineCount() - 1) : nullptr; }

// The text box is the last text box of the last story area of its column and
// the column's block is the page's last block (or the one before the footer).
bool atBottomOfPageBody(TBox* TextBox) {
  TBox* area = TextBox->Parent;
  if (!area || !(area->Flags & bfStoryArea) || area->LastChild() != TextBox) return false;
  TBox* column = area->Parent;
  if (!column || !(column->Flags & bfColumn) || column->LastChild() != area) return false;
  TBox* block = column->Parent;
  TPage* page = TextBox->Page;
  if (!block || !page) return false;
  const std::int32_t n = page->ChildCount();
  if (n > 0 && page->Child(n - 1) == block) return true;
  return n > 1 && page->Child(n - 2) == block && page->Child(n - 1) == page->FooterBox;
}

}  // namespace

// ---- Queries ------------------------------------------------------------------

std::int32_t GetTextWidth(TBox* Box, const TPar& Par) {
  TDoc& d = *Box->Doc();
  // Outside print layout, body paragraphs take their width from the window or the section's page
  // and not from the box. A page 12240 wide with side margins of 1440 gives 9360. Table paragraphs
  // keep the width of their cell.
  if (d.ViewMode != vmPrintLayout && !Par.ParFormat().InTable) {
    if (d.ViewMode == vmDraftWrapped) {
      TDocLayout& s = GetDocLayout(d);
      GetDraftMetrics(d, s.DraftMargin, s.DraftTextWidth);
      return std::max(0, d.Pixels96ToTwips(s.ClientWidth) - 2 * s.DraftMargin);
    }
    if (TSection* sec = d.GetPageSection(Par.Index))
      return sec->PageParams.PageWidth - sec->PageParams.LeftMargin - sec->PageParams.RightMargin;
  }
  return Box->InnerWidth();
}

// True when moving Box's content to a fresh column would gain no room: Box is empty, no column set
// precedes its own on the page, and nothing lies above it up to the column. PlaceLines and the
// keep chain rely on this to accept a poor fit instead of putting content off forever.
bool IsAtTopOfColumn(TBox* Box) {
  if (!Box->IsEmpty()) return false;
  TBox* column = Box->FindColumnBox();
  if (!column) return true;
  TBox* block = column->Parent;
  if (block && block->Parent) {
    TBox* page = block->Parent;
    // Earlier children of the page that are not column sets do not count as content above.
    for (std::int32_t i = 0; i < page->ChildCount() && page->Child(i) != block; ++i)
      if (page->Child(i)->Flags & bfColumnSet) return false;
  }
  for (TBox* b = Box; b && b != column; b = b->Parent) {
    TBox* parent = b->Parent;
    if (!parent) break;
    // Cells of a row stand side by side, so being first among the children says nothing; their
    // tops are compared instead, and merge-content boxes are ignored.
    if (b->Flags & bfCell) {
      // A cell: no sibling cell lies higher.
      for (std::int32_t i = 0; i < parent->ChildCount(); ++i) {
        const TBox* s = parent->Child(i);
        if (s != b && (s->Flags & bfCell) && !(s->Flags & bfMergeContent) && s->Bounds.Top < b->Bounds.Top)
          return false;
      }
    } else if (parent->ChildCount() > 0 && parent->Child(0) != b) {
      return false;
    }
  }
  return true;
}

// A table row is judged as a whole: one paragraph with KeepWithNext binds the full row, and a
// header row is bound without it. Outside tables, a page break character in the paragraph cancels
// the wish.
bool KeepsWithNext(TDoc& Doc, std::int32_t Par, const TTableBox* Table) {
  if (Par < 0 || Par >= Doc.GetParCount()) return false;
  const TPar* p = Doc.GetPar(Par);
  if (!p->ParFormat().InTable) return p->ParFormat().KeepWithNext > 0 && !hasPageBreakChar(*p);
  if (Doc.ViewMode != vmPrintLayout && Table && (Table->Flags & bfTableStarts)) return true;
  TFragment row;
  GetRowRange(Doc, Par, row);
  if (const TTableRow* def = GetTableRow(Doc, row.EndPos.Par))
    if (def->Values[trHeaderRow]) return true;
  for (std::int32_t i = row.StartPos.Par; i <= row.EndPos.Par; ++i)
    if (Doc.GetPar(i)->ParFormat().KeepWithNext > 0) return true;
  return false;
}

// ---- The formatter ---------------------------------------------------------------

TBoxFormatter::TBoxFormatter(TBox* B, TFragment& R)
    : Doc(*B->Doc()), Page(B->Kind == bxPage ? static_cast<TPage*>(B) : B->Page), Box(B), Range(R) {}

// Flags are stored beside the snapshot so that a roll-back returns the page and the result flags
// to the same moment. Stack has the same order as the page's own snapshots.
void TBoxFormatter::TakeSavepoint(std::uint8_t Code) {
  TPageSnapshot* s = Page->TakeSnapshot();
  Stack.push_back({s, Code, Flags});
}

bool TBoxFormatter::HasSavepoint(std::uint8_t Code) const {
  for (const auto& s : Stack)
    if (s.Code == Code) return true;
  return false;
}

// Savepoints newer than the wanted one are undone first, because the page restores its newest
// snapshot. With a chain and then a text box on the stack, rolling back the chain restores the
// text box's snapshot, then the chain's, and Flags end as they were when the chain began.
void TBoxFormatter::RollBack(std::uint8_t Code) {
  if (!HasSavepoint(Code)) return;
  while (!Stack.empty()) {
    const TSavepoint s = Stack.back();
    Stack.pop_back();
    Page->RestoreSnapshot();
    Page->DropLastSnapshot();
    if (s.Code == Code) {
      Flags = s.Flags;
      break;
    }
  }
}

// Keeps what was placed and gives up the chance to undo it. The savepoint need not be the newest,
// so its snapshot is dropped by pointer and the others stay. Without such a savepoint nothing
// happens.
void TBoxFormatter::Commit(std::uint8_t Code) {
  for (std::size_t i = Stack.size(); i-- > 0;) {
    if (Stack[i].Code != Code) continue;
    Page->DropSnapshot(Stack[i].Snapshot);
    Stack.erase(Stack.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

// Finds the run of paragraphs that must stay together and takes the savepoint to undo them as one.
// If 4 and 5 keep with next and 6 does not, ChainEnd is 5; TextStep commits the chain once some of
// 6 is placed, since 5 then has its follower beside it. One chain is open at a time, and it can
// begin only at a paragraph's start.
void TBoxFormatter::StartKeepChain(const TFragment& At, TBox* In, const TTableBox* Table) {
  const std::int32_t p = At.StartPos.Par;
  if (HasSavepoint(spKeepChain) || At.StartPos.Offset != 0 || (In->StoryKind > 2 && In->StoryKind != StoryNone) ||
      !KeepsWithNext(Doc, p, Table))
    return;
  // Must be asked before the chain's first line is placed, as the box is no longer empty
  // afterwards.
  ChainAtTop = IsAtTopOfColumn(In);
  ChainEnd = p;
  if (inTable(Doc, ChainEnd)) {
    TFragment row;
    GetRowRange(Doc, ChainEnd, row);
    ChainEnd = row.EndPos.Par;
  }
  while (ChainEnd < Range.EndPos.Par && KeepsWithNext(Doc, ChainEnd + 1, Table)) {
    ++ChainEnd;
    // Inside a table the chain grows by whole rows, so its end jumps to the row's last paragraph.
    if (inTable(Doc, ChainEnd)) {
      TFragment row;
      GetRowRange(Doc, ChainEnd, row);
      ChainEnd = row.EndPos.Par;
    }
  }
  TakeSavepoint(spKeepChain);
}

std::uint8_t TBoxFormatter::Run() {
  while (!RangeIsEmpty(Range)) {
    const std::int32_t p = Range.StartPos.Par;
    // Within a cell box, table paragraphs are laid as plain text; otherwise the cell's own content
    // would start the table again.
    const bool table = inTable(Doc, p) && !(Box->Flags & bfCell) && !IsLoneRowEnd(Doc, p) && TableHasRows(Doc, p);
    const bool step = table ? TableStep() : TextStep();
    if (!step) break;
  }
  // A chain still open here has not been undone, so its lines stay, and its snapshot must not
  // remain on the page.
  Commit(spKeepChain);
  return Flags;
}

bool TBoxFormatter::TextStep() {
  const std::int32_t p = Range.StartPos.Par;
  TPar* par = Doc.GetPar(p);
  // 1.
  if (!inTable(Doc, p)) StartKeepChain(Range, Box, nullptr);
  // 2.
  TBox* tb = Box->LastChild();
  // Text after text continues in the same text box. A new one is made after the savepoint, so a
  // roll-back removes it again if no line fits.
  if (!tb || !(tb->Flags & bfText)) {
    TakeSavepoint(spTextBox);
    tb = AllocBox(Box, bxPlain);
    tb->Flags = bfText;
    tb->StoryKind = Box->StoryKind;
    std::int32_t top = Box->Margins.Top;
    for (std::int32_t i = 0; i < Box->ChildCount(); ++i) top += Box->Child(i)->Height();
    // Starts with no height, below the other children, and grows line by line. A top margin of 100
    // and children 500 and 300 high put it at 900.
    tb->Bounds = {0, top, Box->Width(), top};
    tb->Margins.Left = Box->Margins.Left;
    tb->Margins.Right = Box->Margins.Right;
    Box->AddChild(tb);
  }
  // 3.
  TFragment r{Range.StartPos, {p, 0, 0, 0}};
  // PlaceLines gets one paragraph at a time, cut at the end of Range, so that the chain can be
  // checked between paragraphs.
  r.EndPos.Offset = par->GetLength();
  if (Range.EndPos.Par == p) r.EndPos.Offset = std::min(r.EndPos.Offset, Range.EndPos.Offset);
  const std::uint8_t f = PlaceLines(tb, r);
  Flags |= f & frBreaks;
  // 4.
  if (f & frNothingPlaced) {
    RollBack(spTextBox);
    if (HasSavepoint(spKeepChain)) {
      // A chain at the column's top would fit no better elsewhere, and a page break parts it
      // anyway, so it stays; otherwise it is taken off the page.
      if (ChainAtTop || (f & frPageBreak))
        Commit(spKeepChain);
      else
        RollBack(spKeepChain);
    }
    // frMore in Flags shows that an earlier step placed something; without it the whole run placed
    // nothing.
    if (!(Flags & frMore)) Flags |= frNothingPlaced;
    return false;
  }
  // 5.
  Commit(spTextBox);
  Range.StartPos = r.StartPos;
  // PlaceLines was given a range ending in p and so stops at the paragraph's end; the step to the
  // next paragraph is made here.
  if (Range.StartPos.Offset >= par->GetLength() && p < Range.EndPos.Par) Range.StartPos = {p + 1, 0, 0, 0};
  // 6.
  if (HasSavepoint(spKeepChain) &&
      (RangeIsEmpty(Range) || Range.StartPos.Par > ChainEnd + 1 ||
       (Range.StartPos.Par == ChainEnd + 1 && Range.StartPos.Offset > 0)))
    Commit(spKeepChain);
  // 7.
  if (f & frMore) {
    // The paragraph was split. A chain still open at this point would be torn apart, so it is
    // undone unless it began at the column's top.
    Flags |= frMore;
    if (HasSavepoint(spKeepChain)) {
      if (ChainAtTop) {
        Commit(spKeepChain);
      } else {
        RollBack(spKeepChain);
        if (!(Flags & frMore)) Flags |= frNothingPlaced;
      }
    }
    return false;
  }
  // 8.
  if (RangeIsEmpty(Range)) {
    Flags &= static_cast<std::uint8_t>(~frMore);
    Flags |= frFinished;
  } else {
    Flags |= frMore;
  }
  // A break ends the run even when paragraphs remain; frMore then stays set beside the break flag.
  if (Flags & frBreaks) {
    Commit(spKeepChain);
    return false;
  }
  return true;
}

std::uint8_t FormatBox(TBox* Box, TFragment& Range) {
  TBoxFormatter f(Box, Range);
  return f.Run();
}

// ---- Placing lines ------------------------------------------------------------------

namespace {

struct TSpacing {
  std::int32_t Before;
  std::int32_t After;
};

// Works out the spacing that applies at this place, which depends on the neighbours, the view and
// the position in the column. Space before is reduced by the space after already applied above, so
// the gap is the larger of the two and not their sum: 200 after and 240 before leave 40 to add.
TSpacing computeSpacing(TDoc& Doc, TBox* TextBox, std::int32_t P) {
  const TPar& par = *Doc.GetPar(P);
  const TParFormat& pf = par.ParFormat();
  const std::int32_t story = Doc.GetStoryOfPar(P);
  const std::int32_t storyFirst = Doc.GetStoryFirstPar(story), storyLast = Doc.GetStoryLastPar(story);
  const bool table = pf.InTable > 0;
  const bool print = Doc.ViewMode == vmPrintLayout;
  const bool boxHasLines = TextBox->LineCount() > 0;
  TSpacing s{0, 0};
  // Space before.
  const std::int32_t sb = pf.SpaceBefore == FormatUnset ? 0 : pf.SpaceBefore;
  if (sb != 0) {
    bool full = false;
    if (!table) {
      TBox* frame = TextBox->FindTextFrame();
      const std::uint8_t k = TextBox->StoryKind;
      // The test k < 8 guards the shift: a story set has eight bits, and StoryNone is 255.
      const TLine* last = frame && k < 8 ? frame->FindLastLine(static_cast<TStorySet>(1u << k)) : nullptr;
      full = last && last->Par && last->Par->ParFormat().InTable;
    }
    // Right after a table the full space counts, ahead of contextual spacing and the rules for
    // automatic spacing.
    if (full) {
      s.Before = fullSpacing(sb);
    } else if (pf.ContextualSpacing > 0 && P != storyFirst && !isFirstOfCell(Doc, P) && P > 0 &&
               Doc.GetPar(P - 1)->ParFormat().StyleIndex == pf.StyleIndex) {
      s.Before = 0;
    } else if (sb == AutoSpacingValue) {
      // Automatic space vanishes at the start of a box and between items of one list.
      s.Before = (!boxHasLines || sameList(Doc, P - 1, P)) ? 0 : AutoSpacing;
    } else {
      s.Before = std::max(0, sb);
    }
    if (print) {
      if (boxHasLines) {
        const TLine* last = nullptr;
        // In print layout the line above in this box decides, not paragraph P - 1, which may have
        // ended in another column.
        for (std::int32_t i = TextBox->LineCount() - 1; i >= 0 && !last; --i) last = TextBox->Line(i);
        if (last && last->Par) s.Before = std::max(0, s.Before - appliedSpaceAfter(*last->Par));
      } else if (story == StoryMain && !table && P != 0 && pf.PageBreakBefore <= 0 && IsAtTopOfColumn(TextBox)) {
        // At the top of a column the space before is dropped, unless the paragraph before ended
        // with a hard break.
        const TLine* prevLast = lastLineOfPar(*Doc.GetPar(P - 1));
        if (!prevLast || !EndsWithHardBreak(prevLast)) s.Before = 0;
      }
    } else if (P != storyFirst && !isFirstOfCell(Doc, P) && P > 0) {
      s.Before = std::max(0, s.Before - appliedSpaceAfter(*Doc.GetPar(P - 1)));
    }
  }
  // Space after.
  const std::int32_t sa = pf.SpaceAfter == FormatUnset ? 0 : pf.SpaceAfter;
  if (sa != 0) {
    const bool last = P == storyLast;
    // Mirrors the rule for space before: ahead of a table the full space after applies.
    if (!table && !last && inTable(Doc, P + 1)) {
      s.After = fullSpacing(sa);
    } else if (pf.ContextualSpacing > 0 && !last && !isLastOfCell(Doc, P) &&
               Doc.GetPar(P + 1)->ParFormat().StyleIndex == pf.StyleIndex) {
      s.After = 0;
    } else if (sa == AutoSpacingValue) {
      s.After = (last || isLastOfCell(Doc, P) || sameList(Doc, P, P + 1)) ? 0 : AutoSpacing;
    } else {
      s.After = std::max(0, sa);
    }
  }
  return s;
}

// The offset just past the line, and so the start of the next one: first character 40 and 12
// characters give 52.
std::int32_t lineEndOffset(const TLine* L) { return L->FirstChar + L->CharCount(); }

// The section of the paragraph a note-numbering change is judged in.
const TSection* sectionOf(TDoc& Doc, std::int32_t P) { return Doc.GetSectionOfPar(P); }

}  // namespace

// Places lines from Range's start and moves that start along, pulling it back when a widow, orphan
// or keep-together rule takes lines off again. Snapshots taken for a paragraph are settled before
// the next one begins.
std::uint8_t PlaceLines(TBox* TextBox, TFragment& Range) {
  TDoc& doc = *TextBox->Doc();
  TPage* page = TextBox->Page;
  const TFragment entry = Range;
  const bool print = doc.ViewMode == vmPrintLayout;
  const bool balancing = doc.Flag(mfColumnBalancing);
  const std::uint8_t story = TextBox->StoryKind;
  const bool docHasNotes = doc.StoryParCounts[StoryFootnotes] > 0 || doc.StoryParCounts[StoryEndnotes] > 0;
  std::uint8_t flags = 0;
  bool stopped = false;

  while (!stopped && !RangeIsEmpty(Range)) {
    const std::int32_t p = Range.StartPos.Par;
    TPar* par = doc.GetPar(p);
    const TParFormat& pf = par->ParFormat();
    const bool table = pf.InTable > 0;
    // 1.
    par->Index = p;
    // 2. Page break before (only where the paragraph begins).
    if (pf.PageBreakBefore > 0 && Range.StartPos.Offset == 0 && story == StoryMain && print && page &&
        page->FindFirstLine(1u << StoryMain)) {
      // In a table, lines of the same row in neighbouring cells do not call for a break, or the
      // row would be pushed away from itself; a line from outside the row does.
      bool breakHere = !table || TextBox->LineCount() > 0;
      if (!breakHere) {
        TFragment row;
        GetRowRange(doc, p, row);
        const TPooledList lines(page->CollectLines(1u << StoryMain));
        for (std::int32_t i = 0; i < lines->Count && !breakHere; ++i) {
          const TLine* l = lines->Get<TLine>(i);
          if (!l->Par || l->Par->Index < row.StartPos.Par || l->Par->Index > row.EndPos.Par) breakHere = true;
        }
      }
      if (breakHere) {
        flags |= frPageBreak;
        break;
      }
    }
    // 3.
    const std::int32_t textWidth = GetTextWidth(TextBox, *par);
    const std::int32_t layoutWidth = LayoutWidthOfPar(doc, *par, textWidth);
    // 4.
    if (Range.StartPos.Offset == 0) {
      // Spacing depends on where the paragraph starts, so it is worked out again there and the
      // lines are rebuilt if it changed. A paragraph continued from an earlier box keeps its
      // values, as its beginning is already placed.
      const TSpacing s = computeSpacing(doc, TextBox, p);
      if (s.Before != par->LayoutSpaceBefore || s.After != par->LayoutSpaceAfter || !(par->Flags & ParLaidOut) ||
          par->GetLineCount() == 0) {
        par->LayoutSpaceBefore = s.Before;
        par->LayoutSpaceAfter = s.After;
        par->RebuildLines(true, textWidth);
      }
    } else if (par->GetLineCount() == 0) {
      par->RebuildLines(true, textWidth);
    }
    if (par->GetLineCount() == 0) break;  // nothing to place (cannot happen for a laid-out paragraph)
    // 5.
    std::int32_t f0 = 0;
    if (Range.StartPos.Offset > 0) {
      f0 = par->FindLine(Range.StartPos.Offset, LastLineHint, false);
      if (f0 < 0) f0 = 0;
    }
    if (par->LabelPar) par->LabelPar->Index = p;
    // 6.
    bool relayout = false;
    if (story == StoryFootnotes || story == StoryEndnotes) {
      relayout = par->UpdateNoteBodyMarks();
    } else if (docHasNotes && page) {
      // Local copies are handed over: the page's counters move on only as lines are really placed.
      std::int32_t foot = page->NextFootnoteNumber, end = page->NextEndnoteNumber;
      if (const TSection* sec = sectionOf(doc, p)) relayout = par->UpdateNoteNumbers(f0, foot, end, *sec);
    }
    if (relayout) {
      par->LayoutLines(f0, layoutWidth);
    } else {
      // Lines ahead of the first one with a wrong width or a fitted object are kept; layout starts
      // again from that one.
      for (std::int32_t i = f0; i < par->GetLineCount(); ++i) {
        const TLine* l = par->GetLine(i);
        if (l->Width() != layoutWidth || (l->Flags & lnFittedObject)) {
          par->LayoutLines(i, layoutWidth);
          break;
        }
      }
    }
    // 7.
    const std::int32_t count = par->GetLineCount();
    std::int32_t ln = count - 1;
    if (Range.EndPos.Par == p) {
      for (std::int32_t i = f0; i < count; ++i)
        if (lineEndOffset(par->GetLine(i)) >= Range.EndPos.Offset) {
          ln = i;
          break;
        }
    }
    // 8.
    TPageSnapshot* orphanSnap = nullptr;
    TPageSnapshot* widowSnap = nullptr;
    std::int32_t lastPlaced = f0 - 1;
    // Set when a break caused the stop; step 9 then leaves the lines alone, as widow and orphan
    // rules apply only where room ran out.
    bool breakBits = false;
    const bool widow = pf.WidowControl > 0, together = pf.KeepTogether > 0;
    for (std::int32_t i = f0; i <= ln; ++i) {
      TLine* line = par->GetLine(i);
      // 8.1
      if (print && TextBox->LineCount() > 0 && IsPageFittedObject(line, TextBox)) {
        flags |= frPageBreak;
        breakBits = true;
        stopped = true;
        break;
      }
      // 8.2
      TPageSnapshot* footSnap = nullptr;
      // Read before the line is added, which would make the answer false; the footnote step below
      // still needs it.
      const bool atTop = IsAtTopOfColumn(TextBox);
      if (print && story < StoryHeadersFooters && page) {
        if (count > 1) {
          // Taken before the first line, to undo the whole start of the paragraph. At the column's
          // top this would gain nothing.
          if (i == 0 && !atTop && (widow || together)) orphanSnap = page->TakeSnapshot();
          if (i == count - 2 && widow && !together && i > 1 && i > f0 && ln == count - 1)
            widowSnap = page->TakeSnapshot();
        }
        // Taken after the other two, so it is the page's newest snapshot and is the one restored
        // when the footnote does not fit.
        if (line->LastFootnoteRef()) footSnap = page->TakeSnapshot();
      }
      // 8.3
      const std::int32_t avail = TextBox->InnerHeight();
      // The content height with this line included. With 1000 used, a line of 280 and 1200
      // available, the box must grow by 80.
      std::int32_t need = doc.LayoutPixelsToTwips(line->Height) + TextBox->ContentHeight;
      if (need > avail) {
        const bool lone = IsLoneHardBreak(line);
        // At the column's top a line taller than the column would fit nowhere, so the box may take
        // less height than it asks for.
        const bool partial = (atTop || lone) && !balancing;
        bool ok = GrowBox(TextBox->Parent, TextBox, need - avail, partial);
        if (!ok) {
          const TBox* parent = TextBox->Parent;
          if (story == StoryHeadersFooters || (parent && (parent->Flags & (bfRowEnd | bfMergeContent))) ||
              (!balancing && lone)) {
            // The line is placed even though it overflows, because these boxes have no later place
            // to put it and a lone hard break needs no visible room.
            ok = true;
          } else if (story == StoryMain && i == count - 1 && par->LayoutSpaceAfter > 0 && print && !table &&
                     !balancing && atBottomOfPageBody(TextBox)) {
            // The space after may hang below the page's last line.
            const std::int32_t without =
                need - doc.LayoutPixelsToTwips(doc.TwipsToLayoutPixels(par->LayoutSpaceAfter));
            // The space after is rounded through layout pixels, as the line's height is, so the
            // two subtract evenly. With 1280 needed, 200 of it space after, and 1200 available,
            // 1080 fits.
            if (without <= avail || GrowBox(TextBox->Parent, TextBox, without - avail, false)) ok = true;
          }
        }
        if (!ok) {
          if (footSnap) page->DropSnapshot(footSnap);
          stopped = true;
          break;
        }
      }
      // 8.4
      TextBox->AddLine(line);
      line->Top = TextBox->ContentHeight;
      TextBox->ContentHeight = need;
      // 8.5
      bool endAfterThisLine = false;
      if (line->LastFootnoteRef()) {
        if (print && page) {
          CollectNoteRanges(line, false, page->EditPendingNotes(StoryFootnotes));
          // Taken once the line and its pending note are in, so restoring it removes just the
          // failed note area and leaves both of them. The line at the top must stay; its note
          // waits for later.
          TPageSnapshot* second = atTop ? page->TakeSnapshot() : nullptr;
          bool fits = false;
          if (TBox* area = TextBox->GetStoryArea(StoryFootnotes)) {
            fits = true;
            if (area->IsEmpty()) {
              // The first note on the page also needs 270 twips for the area's top margin; if that
              // cannot be had, no note is tried.
              if (GrowBox(area->Parent, area, 270, false))
                area->Margins.Top = 270;
              else
                fits = false;
            }
            if (fits && !page->PendingNotes(StoryFootnotes).IsEmpty()) {
              TFragment r = *page->PendingNotes(StoryFootnotes).GetItem(0);
              const std::uint8_t fr = FormatBox(area, r);
              // Fetched again after FormatBox, whose roll-backs can also restore the page's
              // pending notes.
              TCompoundFragment& notes = page->EditPendingNotes(StoryFootnotes);
              if (fr & frNothingPlaced) {
                fits = false;
              } else if (RangeIsEmpty(r)) {
                notes.Delete(0);
                if (notes.GetCount() == 0) notes.Clear();
              } else {
                // Part of the note was placed; the rest stays pending, and step 8.9 stops after
                // this line.
                notes.GetItem(0)->StartPos = r.StartPos;
              }
            }
          }
          if (!fits) {
            if (second) {
              page->RestoreSnapshot();
              page->DropSnapshot(second);
              endAfterThisLine = true;
            } else if (footSnap) {
              // The line goes off the page together with its note. Range has not moved yet, so it
              // still starts at this line.
              page->RestoreSnapshot();
              page->DropSnapshot(footSnap);
              stopped = true;
              break;
            }
          } else {
            page->NextFootnoteNumber = line->LastFootnoteRef()->NoteNumber + 1;
            if (second) page->DropSnapshot(second);
          }
          if (footSnap) page->DropSnapshot(footSnap);
        } else if (page) {
          page->NextFootnoteNumber = line->LastFootnoteRef()->NoteNumber + 1;
        }
      } else if (footSnap) {
        page->DropSnapshot(footSnap);
      }
      // 8.6
      if (line->LastEndnoteRef() && page) page->NextEndnoteNumber = line->LastEndnoteRef()->NoteNumber + 1;
      // 8.7
      lastPlaced = i;
      // Moved only now that the line and its note are settled, so the exits above leave Range at
      // the first unplaced line.
      Range.StartPos = {p, lineEndOffset(line), 0, 0};
      if (Range.StartPos.Offset >= par->GetLength() && Range.EndPos.Par > p) Range.StartPos = {p + 1, 0, 0, 0};
      // 8.8
      const std::uint8_t lastChar = line->CharCount() > 0 ? line->CharAt(line->CharCount() - 1) : 0;
      if (lastChar == ctSectionBreak) flags |= frSectionBreak;
      if (print && lastChar == scColumnBreak) flags |= frColumnBreak;
      if (print && lastChar == scPageBreak) flags |= frPageBreak;
      // A page-fitted object also ends the page behind it.
      if (print && IsPageFittedObject(line, TextBox)) flags |= frPageBreak;
      // 8.9
      if (flags & frBreaks) {
        breakBits = true;
        stopped = true;
        break;
      }
      if (endAfterThisLine || (line->LastFootnoteRef() && page && !page->PendingNotes(StoryFootnotes).IsEmpty())) {
        stopped = true;
        break;
      }
    }
    // 9.
    if (stopped && !breakBits) {
      if (widowSnap) {
        if (lastPlaced < ln) {
          page->RestoreSnapshot();
          Range.StartPos = {p, par->GetLine(ln - 1)->FirstChar, 0, 0};
          lastPlaced = ln - 2;
        }
        page->DropSnapshot(widowSnap);
        widowSnap = nullptr;
      }
      if (orphanSnap) {
        if (lastPlaced < 1 || (together && lastPlaced < ln)) {
          page->RestoreSnapshot();
          Range.StartPos = {p, 0, 0, 0};
        }
        page->DropSnapshot(orphanSnap);
        orphanSnap = nullptr;
      }
    }
    if (widowSnap) page->DropSnapshot(widowSnap);
    if (orphanSnap) page->DropSnapshot(orphanSnap);
  }
  // 10.
  std::uint8_t result = flags & frBreaks;
  // Judged by position and not by lines added, so lines that were placed and then taken back count
  // as nothing placed.
  if (TextPosEqual(Range.StartPos, entry.StartPos))
    result |= frNothingPlaced;
  else if (RangeIsEmpty(Range))
    result |= frFinished;
  else
    result |= frMore;
  return result;
}
