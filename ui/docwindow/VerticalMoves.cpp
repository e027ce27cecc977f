// Up and Down in the document window: the goal column kept across presses,
// the geometric search for the line visually above or below (another
// column, a cell beside, the previous page), and the moves in paragraph
// order that extending a selection takes.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "ui/docwindow/DocForm.h"

namespace {

// Turns an Up or Down press into a new caret position. UpDownKey tries whole table rows, paragraph
// steps, the visually nearest line and finally paragraph order, and makes one move at the end.
// GoalX, GoalOriginX and GoalTableNumber are the shared state: KeepGoalColumn fills them once from
// the caret, OffsetAtGoalColumn and FindNearestLine read them, and they are written back after a
// move so that a run of presses keeps its column. HopHeaderFooter does the same when the caret
// crosses into another header or footer.
constexpr std::int32_t UnsetGoal = static_cast<std::int32_t>(0x80000000u);
// Goes with targets at a paragraph's end, where no real line index has been looked up; lineOf
// returns null for such a value.
constexpr std::int32_t MaxLine = 0x7FFFFFFF;
constexpr std::uint16_t CellGroupFlag = 0x200, CellOtherFlag = 0x400;

// Left and top of Box relative to its page, twips.
void pageOffset(const TBox* Box, std::int32_t& X, std::int32_t& Y) {
  // Bounds are relative to the parent box, so the offsets are added up the chain until the page,
  // whose own position is left out.
  X = Y = 0;
  for (const TBox* b = Box; b && b->Kind != bxPage; b = b->Parent) {
    X += b->Bounds.Left;
    Y += b->Bounds.Top;
  }
}

// A first (AtStart) or last child of a cell climbs to the cell.
TBox* climbOutOfCell(TBox* Box, bool AtStart) {
  TBox* p = Box->Parent;
  if (p && (p->Flags & bfCell) && p->ChildCount() > 0 && (AtStart ? p->Child(0) : p->LastChild()) == Box) return p;
  return Box;
}

TBox* nearestCell(TBox* Box) {
  for (TBox* b = Box; b && b->Kind != bxPage; b = b->Parent)
    if (b->Flags & bfCell) return b;
  return nullptr;
}

std::int32_t tableNumberOf(TBox* Cell) {
  TBox* t = Cell ? Cell->FindTableBox() : nullptr;
  // The first paragraph of the table serves as its number. -1 means no table box or a plain one,
  // and matches the unset GoalTableNumber.
  return t && t->Kind != bxPlain ? static_cast<TCellBox*>(t)->TableFirstPar : -1;
}

TLine* lineOf(TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return nullptr;
  TPar* p = Doc.GetPar(Pos.Par);
  // A caret whose line index is outside the paragraph's laid-out lines has no line, and callers
  // must handle the null.
  if (Pos.Line < 0 || Pos.Line >= p->GetLineCount()) return nullptr;
  return p->GetLine(Pos.Line);
}

TLine* boxLine(TBox* Box, std::int32_t I) { return I >= 0 && I < Box->LineCount() ? Box->Line(I) : nullptr; }

std::int32_t parLength(const TDoc& Doc, std::int32_t Par) { return Doc.GetPar(Par)->GetLength(); }

// Nothing is selected, or the selection's first fragment starts in the cell of Par.
bool selectionStartsInCell(const TDoc& Doc, std::int32_t Par) {
  if (Doc.Selection->IsEmpty()) return true;
  TFragment cell;
  GetCellRange(Doc, Par, cell);
  return PosInFragmentInclusive(Doc.Selection->GetItem(0)->StartPos, cell);
}

// The first line of the next column (Down) or the last line of the previous
// one (Up) on the same page, for a line at the end of its column.
TLine* lineInNeighbourColumn(TLine* Line, bool Above) {
  TBox* column = Line->Box ? Line->Box->FindColumnBox() : nullptr;
  if (!column || !column->Parent) return nullptr;
  TBox* set = column->Parent;
  std::int32_t index = -1;
  for (std::int32_t i = 0; i < set->ChildCount(); ++i)
    if (set->Child(i) == column) index = i;
  if (index < 0) return nullptr;
  // Limits the search to the story of the starting line, so other text within a neighbouring
  // column is not picked up.
  const TStorySet stories = static_cast<TStorySet>(1u << Line->Box->StoryKind);
  for (std::int32_t i = Above ? index - 1 : index + 1; i >= 0 && i < set->ChildCount(); i += Above ? -1 : 1) {
    TBox* c = set->Child(i);
    // The parent may hold children that are not columns; these, and columns without a line of this
    // story, are passed over in the direction of travel.
    if (!(c->Flags & bfColumn)) continue;
    if (TLine* l = Above ? c->FindLastLine(stories) : c->FindFirstLine(stories)) return l;
  }
  return nullptr;
}

// Finds the line closest to height Y in a tree of boxes, measured in twips on the page. Vertical
// distance decides first and horizontal distance from the goal column breaks ties, which is how
// one of several cells side by side is chosen. Best stays null when nothing qualifies.
struct TNearestSearch {
  std::int32_t Y = 0;
  bool Above = false;
  std::uint8_t Story = StoryNone;
  bool SameTable = false;
  std::int32_t GoalTable = -1;
  std::int32_t GoalXTwips = 0;
  TLine* Best = nullptr;
  std::int32_t BestV = INT_MAX, BestH = INT_MAX;

  // A box with lines of the wanted story is judged as a whole and not descended into; only its
  // last line (Above) or first line is a candidate. Other boxes are searched through their
  // children from last to first, and since only a strictly better distance replaces Best, a full
  // tie goes to the child visited first, the later one.
  void Search(TBox* Box) {
    if (Box->LineCount() > 0 && (Story == StoryNone || Story == Box->StoryKind)) {
      TBox* cell = nearestCell(Box);
      const bool grouped = cell && (cell->Flags & CellGroupFlag);
      // The same-table search takes only grouped cells of the goal table. The general search takes
      // text outside cells and cells that carry neither flag.
      const bool accept = SameTable ? grouped && tableNumberOf(cell) == GoalTable
                                    : !(cell && (cell->Flags & (CellGroupFlag | CellOtherFlag)));
      if (!accept) return;
      TBox* s = climbOutOfCell(Box, Above);
      std::int32_t x = 0, y = 0;
      pageOffset(s, x, y);
      const std::int32_t edge = Above ? y + s->Height() : y;
      // Boxes on the wrong side of Y are dropped, while an edge exactly at Y still counts, with
      // distance 0.
      if (Above ? edge > Y : edge < Y) return;
      const std::int32_t v = std::abs(Y - edge);
      const std::int32_t right = x + s->Width();
      // Zero when the goal lies within the box, otherwise the distance to its nearer side: for a
      // box from 1000 to 4000 and a goal at 4600 it is 600.
      const std::int32_t h = GoalXTwips >= x && GoalXTwips <= right ? 0 : std::min(std::abs(GoalXTwips - x), std::abs(GoalXTwips - right));
      if (v < BestV || (v == BestV && h < BestH)) {
        TLine* candidate = Above ? Box->Line(Box->LineCount() - 1) : Box->Line(0);
        if (!candidate) return;
        Best = candidate;
        BestV = v;
        BestH = h;
      }
      return;
    }
    for (std::int32_t i = Box->ChildCount() - 1; i >= 0; --i) Search(Box->Child(i));
  }
};

}  // namespace

std::int32_t TDocForm::LineBoxOriginX(TLine* Line) {
  std::int32_t x = 0, y = 0;
  pageOffset(Line->Box, x, y);
  // The left margin is added because character positions are counted from where the box's text
  // begins.
  return Doc->TwipsToLayoutPixels(x + Line->Box->Margins.Left);
}

void TDocForm::KeepGoalColumn() {
  // A goal that is already set stays, so passing through a short line does not pull the column to
  // the left for the following presses.
  if (GoalX != UnsetGoal) return;
  TLine* line = lineOf(*Doc, Doc->Caret);
  if (!line) return;
  TLayoutContext& c = GetDocLayoutContext(*Doc);
  // The clamp keeps the index inside the line even when the caret's offset and line do not agree.
  GoalX = line->GetCharX(c, std::clamp(Doc->Caret.Offset - line->FirstChar, 0, line->CharCount()));
  GoalOriginX = line->Box ? LineBoxOriginX(line) : 0;
  TBox* cell = line->Box ? line->Box->FindCellBox() : nullptr;
  GoalTableNumber = cell && (cell->Flags & CellGroupFlag) ? tableNumberOf(cell) : -1;
}

std::int32_t TDocForm::OffsetAtGoalColumn(TLine* Line, bool Extend) {
  // 1.
  if (Extend && Doc->Selection->IsEmpty()) GoalX = UnsetGoal;
  // Starting a selection has just cleared the goal, so here it is measured again from the caret;
  // in other cases an earlier goal is kept.
  KeepGoalColumn();
  // 2.
  std::int32_t bound = Line->FirstChar + Line->CharCount();
  if (!Extend && (Line->IsLastOfParagraph() || EndsWithBreak(Line))) bound -= 1;
  // A plain move stops before the paragraph mark or break, while extending may go past it. For a
  // line without characters the subtraction would land before its start, hence the lower bound.
  bound = std::max(bound, Line->FirstChar);
  // 3.
  const std::int32_t shift = Extend || !Line->Box ? 0 : LineBoxOriginX(Line) - GoalOriginX;
  // 4.
  TLayoutContext& c = GetDocLayoutContext(*Doc);
  // Looks for the first boundary at or right of the goal. The shift brings the line's positions
  // into the frame of the goal's box: with goal 40, origin 100 and a target box at 130, the shift
  // is 30 and a character at 10 counts as 40. When extending, the shift is 0 and the column is
  // relative to the line's own box.
  std::int32_t k = bound;
  for (std::int32_t i = Line->FirstChar; i < bound; ++i)
    if (Line->GetCharX(c, i - Line->FirstChar) + shift >= GoalX) {
      k = i;
      break;
    }
  // 5. Ties go to the later boundary.
  if (k > Line->FirstChar) {
    // With boundaries at 50 and 60, goal 53 is 3 from the first and 7 from the second, so the
    // earlier one wins. If the whole line ends left of the goal, after is negative and the end of
    // the line is kept.
    const std::int32_t before = GoalX - (Line->GetCharX(c, k - 1 - Line->FirstChar) + shift);
    const std::int32_t after = Line->GetCharX(c, k - Line->FirstChar) + shift - GoalX;
    if (before < after) return k - 1;
  }
  return k;
}

TLine* TDocForm::FindNearestLine(TBox* PageBox, std::int32_t Y, bool Above, std::uint8_t Story, bool SameTable) {
  TNearestSearch s;
  s.Y = Y;
  s.Above = Above;
  s.Story = Story;
  s.SameTable = SameTable;
  s.GoalTable = GoalTableNumber;
  // The goal is relative to its box, so the box's origin is added to get a position on the page.
  // Callers need the goal column to be set beforehand.
  s.GoalXTwips = Doc->LayoutPixelsToTwips(GoalOriginX + GoalX);
  s.Search(PageBox);
  return s.Best;
}

TLine* TDocForm::FindLineAbove(TLine* Line, std::uint8_t Story) {
  if (!Line->Box) return nullptr;
  // A line further up in the same box is the direct answer; geometry is needed only from the box's
  // first line.
  for (std::int32_t i = Line->BoxIndex() - 1; i >= 0; --i)
    if (TLine* l = boxLine(Line->Box, i)) return l;
  TBox* box = climbOutOfCell(Line->Box, true);
  std::int32_t x = 0, y = 0;
  pageOffset(box, x, y);
  const bool sameTable = (box->Flags & CellGroupFlag) && GoalTableNumber != -1;
  TPage* page = Line->Box->Page;
  if (!page) return nullptr;
  // Pass 0 looks only in the goal's table, on this page and then on earlier ones. Pass 1 repeats
  // the search outside grouped cells, so text beyond the table is reached only when the table
  // offers nothing.
  for (int pass = sameTable ? 0 : 1; pass < 2; ++pass) {
    if (TLine* l = FindNearestLine(page, y, true, Story, pass == 0)) return l;
    // From the top of a column to the end of the column before it.
    if (pass == 1)
      if (TLine* l = lineInNeighbourColumn(Line, true)) return l;
    // The huge Y puts every box of an earlier page above it, so the lowest one on the page is the
    // nearest.
    for (std::int32_t p = page->PageIndex - 1; p >= 0; --p)
      if (TLine* l = FindNearestLine(Doc->Pages->Get<TPage>(p), 0x3fffffff, true, Story, pass == 0)) return l;
  }
  return nullptr;
}

TLine* TDocForm::FindLineBelow(TLine* Line, std::uint8_t Story) {
  if (!Line->Box) return nullptr;
  for (std::int32_t i = Line->BoxIndex() + 1; i < Line->Box->LineCount(); ++i)
    if (TLine* l = boxLine(Line->Box, i)) return l;
  TBox* box = climbOutOfCell(Line->Box, false);
  std::int32_t x = 0, y = 0;
  pageOffset(box, x, y);
  // The search starts from the bottom edge of the box or cell and accepts boxes whose top is at or
  // below it.
  y += box->Height();
  const bool sameTable = (box->Flags & CellGroupFlag) && GoalTableNumber != -1;
  TPage* page = Line->Box->Page;
  if (!page) return nullptr;
  for (int pass = sameTable ? 0 : 1; pass < 2; ++pass) {
    if (TLine* l = FindNearestLine(page, y, false, Story, pass == 0)) return l;
    // From the bottom of a column to the top of the next one.
    if (pass == 1)
      if (TLine* l = lineInNeighbourColumn(Line, false)) return l;
    const std::int32_t count = Doc->Pages->Count;
    if (page->PageIndex + 1 >= count) continue;
    // The very low Y puts every box of a later page below it, so the topmost one is the nearest.
    for (std::int32_t p = page->PageIndex + 1; p < Doc->Pages->Count; ++p)
      if (TLine* l = FindNearestLine(Doc->Pages->Get<TPage>(p), -0x3fffffff, false, Story, pass == 0)) return l;
    // Past the laid-out pages: the next five are laid out for the next pass or press.
    if (!Doc->Flag(mfLayoutComplete)) PaginateRange(*Doc, Doc->Pages->Count, Doc->Pages->Count + 4);
  }
  return nullptr;
}

// The cases are tried in order, and each either sets target and found or returns with the caret
// unmoved. Nothing moves before the single MoveCaretExtending at the end, except that hopping
// between header and footer does its own move and returns.
void TDocForm::UpDownKey(std::uint32_t Key, bool Extend, bool Ctrl) {
  TDoc& d = *Doc;
  const bool up = Key == VK_UP;
  TFragment story;
  GetCaretStoryRange(d, story);
  const TTextPos caret = d.Caret;
  TLine* line = lineOf(d, caret);
  TTextPos target = caret;
  bool found = false;
  const bool editingHF = d.EditedHeaderFooter != nullptr;
  // 4.1 / 5.1. Extending out of a table from outside drops or takes whole rows.
  if (Extend && IsParInTable(d, caret.Par) && !IsParInTable(d, d.SelectionAnchor.Par)) {
    TFragment row;
    GetRowRange(d, caret.Par, row);
    // A positive order means the selection runs down into the table, so Up gives the row back and
    // ends in the paragraph before it. A negative order means it runs up into the table, so Down
    // leaves the row for the first paragraph after it that is not in a merged cell. Other
    // combinations fall through to the later cases.
    const int order = CompareTextPos(caret, d.SelectionAnchor);
    if (up && order > 0 && row.StartPos.Par > 0) {
      target = TTextPos{row.StartPos.Par - 1, parLength(d, row.StartPos.Par - 1), 0, MaxLine};
      found = true;
    } else if (!up && order < 0) {
      std::int32_t p = row.EndPos.Par + 1;
      while (p < story.EndPos.Par && IsInMergedCell(d, p)) ++p;
      if (p <= story.EndPos.Par) {
        target = TTextPos{p, 0, 0, 0};
        found = true;
      }
    }
  }
  if (!found && Ctrl) {
    // 4.2 / 5.2. Paragraph by paragraph.
    if (up) {
      if (caret.Par == story.StartPos.Par && caret.Offset == 0) return;
      std::int32_t p = caret.Par;
      // From inside a paragraph Ctrl+Up goes to its start; only from the start does it go to the
      // one before, passing over merged cells.
      if (caret.Offset == 0) {
        --p;
        while (p > story.StartPos.Par && IsInMergedCell(d, p)) --p;
      }
      target = TTextPos{p, 0, 0, 0};
      // While the selection still runs downwards, the caret goes to the end of the previous
      // paragraph instead of a paragraph start. With the anchor in paragraph 2 and the caret
      // inside paragraph 5, the first target is the start of 5, which is then replaced by the end
      // of 4.
      if (Extend && !d.Selection->IsEmpty() && CompareTextPos(target, d.SelectionAnchor) > 0 && p > story.StartPos.Par) {
        std::int32_t q = p - 1;
        while (q > story.StartPos.Par && IsInMergedCell(d, q)) --q;
        target = TTextPos{q, parLength(d, q), 0, MaxLine};
      }
    } else {
      std::int32_t p = caret.Par;
      std::int32_t offset = caret.Offset;
      // The end of a paragraph counts as the start of the next: from the end of paragraph 3 the
      // caret is taken to be at the start of 4 and, when no merged cells or story end intervene,
      // moves to the start of 5.
      if (offset >= parLength(d, p) && p < story.EndPos.Par) {
        ++p;
        while (p < story.EndPos.Par && IsInMergedCell(d, p)) ++p;
        offset = 0;
      }
      if (p == story.EndPos.Par && offset >= parLength(d, p) - (Extend ? 0 : 1)) return;
      if (p == story.EndPos.Par) {
        // At the story's last paragraph a plain move stops one short of its length, while
        // extending takes in the whole paragraph.
        target = TTextPos{p, parLength(d, p) - (Extend ? 0 : 1), 0, MaxLine};
      } else {
        std::int32_t q = p + 1;
        while (q < story.EndPos.Par && IsInMergedCell(d, q)) ++q;
        target = TTextPos{q, 0, 0, 0};
      }
    }
    found = true;
  }
  // The remaining cases measure from the caret's line; the row and Ctrl cases above work on
  // paragraphs alone and do without it.
  if (!found && !line) return;
  // In the first or last paragraph of a header or footer the visual search is skipped. It accepts
  // any story and could leave the area, whereas the paragraph-order case below ends in
  // HopHeaderFooter.
  const bool edgeOfHF = editingHF && (up ? caret.Par == story.StartPos.Par : caret.Par == story.EndPos.Par);
  if (!found && !Extend && !edgeOfHF) {
    // 4.3 / 5.3. The line visually above or below.
    KeepGoalColumn();
    TLine* next = up ? FindLineAbove(line, StoryNone) : FindLineBelow(line, StoryNone);
    if (!next) return;
    target = TTextPos{next->Par->Index, OffsetAtGoalColumn(next, false), 0, next->Index};
    found = true;
  }
  if (!found) {
    // 4.4 / 5.4. In paragraph order.
    TPar* par = d.GetPar(caret.Par);
    std::int32_t l = caret.Line;
    if (up) {
      if (Extend && OffsetAtGoalColumn(line, true) < caret.Offset) l += 1;
      if (l >= 1) {
        TLine* prev = par->GetLine(l - 1);
        target = TTextPos{caret.Par, OffsetAtGoalColumn(prev, Extend), 0, l - 1};
      } else if (caret.Par > story.StartPos.Par && Extend && IsParInTable(d, caret.Par) &&
                 (caret.Par == 0 || !IsParInTable(d, caret.Par - 1) || IsCellEndPar(d, caret.Par - 1)) &&
                 selectionStartsInCell(d, caret.Par)) {
        // Out of the cell to the line above it.
        TLine* above = FindLineAbove(line, static_cast<std::uint8_t>(d.GetStoryOfPar(caret.Par)));
        if (!above) return;
        // The offset stays before the last character of the paragraph above, even when the goal
        // column lies beyond the end of its line.
        const std::int32_t offset = std::min(parLength(d, above->Par->Index) - 1, OffsetAtGoalColumn(above, true));
        target = TTextPos{above->Par->Index, offset, 0, above->Index};
      } else if (caret.Par > story.StartPos.Par) {
        std::int32_t p = caret.Par - 1;
        while (p > story.StartPos.Par && IsInMergedCell(d, p)) --p;
        // The paragraph must be laid out before its last line can be asked for; if it has no lines
        // even then, the key does nothing.
        PaginateThroughPar(d, p);
        TPar* pp = d.GetPar(p);
        if (pp->GetLineCount() == 0) return;
        TLine* last = pp->GetLine(pp->GetLineCount() - 1);
        std::int32_t offset = OffsetAtGoalColumn(last, Extend);
        // When the selection runs backwards from the anchor, the caret stays before the
        // paragraph's last character: in a paragraph of length 30, an offset of 30 becomes 29.
        if (Extend && CompareTextPos(TTextPos{p, offset, 0, 0}, d.SelectionAnchor) < 0)
          offset = std::min(offset, parLength(d, p) - 1);
        target = TTextPos{p, offset, 0, last->Index};
      } else if (Extend) {
        target = TTextPos{story.StartPos.Par, 0, 0, 0};
      } else if (editingHF) {
        HopHeaderFooter(true);
        return;
      } else {
        return;
      }
    } else {
      // At a line wrap the end of one line and the start of the next share an offset. If the goal
      // on the next line is where the caret already is, the key would change nothing, so one more
      // line is taken.
      if (Extend && l + 1 < par->GetLineCount() && OffsetAtGoalColumn(par->GetLine(l + 1), true) == caret.Offset) l += 1;
      if (l + 1 < par->GetLineCount()) {
        TLine* next = par->GetLine(l + 1);
        target = TTextPos{caret.Par, OffsetAtGoalColumn(next, Extend), 0, l + 1};
      } else if (caret.Par < story.EndPos.Par && Extend && IsParInTable(d, caret.Par) && IsCellEndPar(d, caret.Par) &&
                 selectionStartsInCell(d, caret.Par)) {
        // Out of the cell to the line below it, at least one character in.
        TLine* below = FindLineBelow(line, static_cast<std::uint8_t>(d.GetStoryOfPar(caret.Par)));
        if (!below) return;
        // Offset 0 would add no character of the paragraph below to the selection, so at least 1
        // is used.
        target = TTextPos{below->Par->Index, std::max(1, OffsetAtGoalColumn(below, true)), 0, below->Index};
      } else if (caret.Par < story.EndPos.Par) {
        std::int32_t p = caret.Par + 1;
        while (p < story.EndPos.Par && IsInMergedCell(d, p)) ++p;
        PaginateThroughPar(d, p);
        TPar* np = d.GetPar(p);
        if (np->GetLineCount() == 0) return;
        std::int32_t offset = OffsetAtGoalColumn(np->GetLine(0), Extend);
        target = TTextPos{p, offset, 0, 0};
        if (Extend && offset == 0 && caret.Offset == parLength(d, caret.Par)) {
          // The caret is at the end of its paragraph and the target at the start of the next,
          // which would select nothing more. The move therefore goes on to the second line, or to
          // the story's end if this is the last paragraph, or else to the first line of the
          // paragraph after it.
          if (np->GetLineCount() > 1) {
            target = TTextPos{p, OffsetAtGoalColumn(np->GetLine(1), true), 0, 1};
          } else if (p == story.EndPos.Par) {
            target = TTextPos{p, parLength(d, p), 0, MaxLine};
          } else {
            std::int32_t q = p + 1;
            while (q < story.EndPos.Par && IsInMergedCell(d, q)) ++q;
            PaginateThroughPar(d, q);
            TPar* qp = d.GetPar(q);
            if (qp->GetLineCount() == 0) return;
            target = TTextPos{q, OffsetAtGoalColumn(qp->GetLine(0), true), 0, 0};
          }
        }
        // Out of a table's last cell a selection takes at least one character.
        if (Extend && IsParInTable(d, caret.Par) && !IsParInTable(d, p)) target.Offset = std::max(target.Offset, 1);
      } else if (Extend) {
        target = TTextPos{caret.Par, parLength(d, caret.Par), 0, MaxLine};
      } else if (editingHF) {
        HopHeaderFooter(false);
        return;
      } else {
        return;
      }
    }
  }
  // 6. The goal column stays for the next press.
  const std::int32_t goal = GoalX, origin = GoalOriginX, table = GoalTableNumber;
  MoveCaretExtending(d, target, Extend ? 0 : 1, static_cast<std::int32_t>(Key));
  // Written back whatever the move did to them, so the next press finds GoalX set and does not
  // measure from a caret that may now sit in a shorter line.
  GoalX = goal;
  GoalOriginX = origin;
  GoalTableNumber = table;
}

void TDocForm::HopHeaderFooter(bool Up) {
  TDoc& d = *Doc;
  TLine* line = lineOf(d, d.Caret);
  // The column is taken while the caret is still in the old area, because afterwards its line
  // there is no longer available.
  if (line) KeepGoalColumn();
  // Asks for one page past those laid out, so a hop down from the last known page can find the
  // next header; the count is read only afterwards.
  if (!Up && !d.Flag(mfLayoutComplete)) PaginateRange(d, d.Pages->Count, d.Pages->Count);
  const std::int32_t count = d.Pages->Count;
  const std::int32_t pageIndex = d.EditedPage;
  if (pageIndex < 0 || pageIndex >= count) return;
  TPage* page = d.Pages->Get<TPage>(pageIndex);
  const bool inFooter = d.EditedHeaderFooter && d.EditedHeaderFooter == page->FooterField;
  TField* to = nullptr;
  std::int32_t toPage = pageIndex;
  if (Up) {
    // From a footer to the same page's header; from a header to the footer
    // of the page before (of the one before that when it has none).
    if (inFooter) {
      to = page->HeaderField;
    } else {
      // Tries at most two pages back and stops at the first footer, with toPage recording the page
      // it belongs to.
      for (std::int32_t p = pageIndex - 1; p >= 0 && p >= pageIndex - 2 && !to; --p) {
        to = d.Pages->Get<TPage>(p)->FooterField;
        toPage = p;
      }
    }
  } else if (!inFooter) {
    to = page->FooterField;
  } else {
    for (std::int32_t p = pageIndex + 1; p < count && p <= pageIndex + 2 && !to; ++p) {
      to = d.Pages->Get<TPage>(p)->HeaderField;
      toPage = p;
    }
  }
  // No such page or area: the caret stays where it is.
  if (!to) return;
  const std::int32_t goal = GoalX, origin = GoalOriginX, table = GoalTableNumber;
  // The area must be switched first, since the story range read next is that of the caret's new
  // place.
  d.EditHeaderFooter(to, toPage);
  TFragment range;
  GetCaretStoryRange(d, range);
  // Going up enters at the last line of the last paragraph, going down at the first line of the
  // first, so the caret arrives at the near edge.
  const std::int32_t par = Up ? range.EndPos.Par : range.StartPos.Par;
  TPar* p = d.GetPar(par);
  // Without laid-out lines there is no column to aim for, and the caret stays where entering the
  // area left it.
  if (p->GetLineCount() > 0) {
    TLine* target = Up ? p->GetLine(p->GetLineCount() - 1) : p->GetLine(0);
    // Restored before OffsetAtGoalColumn reads them, and once more after the move, so that neither
    // step can replace the column the user started from.
    GoalX = goal;
    GoalOriginX = origin;
    GoalTableNumber = table;
    MoveCaretExtending(d, TTextPos{par, OffsetAtGoalColumn(target, false), 0, target->Index}, 1,
                       Up ? VK_UP : VK_DOWN);
  }
  GoalX = goal;
  GoalOriginX = origin;
  GoalTableNumber = table;
}
