/*
 * Keeps the tree of boxes that holds a page's laid-out lines: it places boxes, searches them and
 * takes trial layout back. AllocBox and AllocPage draw boxes from pools by kind, and Release sends
 * a whole subtree back there. Bounds are in twips relative to the parent; the Align methods stack
 * children, and UpdatePixelCoords then derives, parent first, the pixel bounds that hit tests and
 * page arrangement read. GrowBox passes a wish for height up the parents and enlarges boxes on the
 * way back. Page snapshots record line counts and heights, while stamps from one shared counter
 * single out the boxes added since.
 */
#include "document/layout/Box.h"

#include <algorithm>
#include <utility>

#include "core/containers/PooledList.h"
#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"

std::int32_t TableHandleSize = TableHandleSize96;

// Scales from the 96 dpi constant, not from the current value, so repeated calls do not add up.
// Handle rectangles already in table boxes change only with the next UpdatePixelCoords.
void RescaleTableHandleSize() { TableHandleSize = ScaleOddByScreenDpi(TableHandleSize96); }

namespace {

// A long document holds a hundred thousand boxes, six or so a page: keep
// them small.
static_assert(sizeof(TBox) <= 120);
static_assert(sizeof(TColumnBox) <= 136);
static_assert(sizeof(TCellBox) <= 208);
static_assert(sizeof(TPage) <= 216);

// Box stamps take 32 bits. They only order boxes against the snapshots
// alive, so they start again from 1 once half their range is used and no
// snapshot is alive; a page's boxes are stamped 0 when it takes its first
// snapshot, so that a stamp from before a restart never reads as newer.
constexpr std::uint32_t stampRestart = 0x80000000u;
std::uint32_t nextStamp = 1;
std::int32_t liveSnapshots = 0;
std::int64_t boxesAllocated = 0, boxesCreated = 0;

// Used as a stack of released boxes: Release puts one on the end and takeFromPool takes the last.
struct TBoxPool {
  TList Free;
  explicit TBoxPool(std::int32_t Slots) { Free.SetCapacity(Slots); }
};

// Indexed by Kind, so the five entries must follow the order of the bx values up to bxColumn. A
// higher kind shares the plain pool.
TBoxPool& pool(std::uint8_t Kind) {
  // The pools live to the end of the run with the boxes they hold.
  static TBoxPool* pools[5] = {new TBoxPool(16384), new TBoxPool(4096), new TBoxPool(32), new TBoxPool(512),
                               new TBoxPool(4096)};
  return *pools[Kind <= bxColumn ? Kind : bxPlain];
}

void unlinkLines(TBox* Box) {
  for (std::int32_t i = 0; i < Box->LineCount(); ++i) {
    TLine* line = Box->Line(i);
    // A line may have moved to another box by now; its link must then stay as it is.
    if (line && line->Box == Box) line->Box = nullptr;
  }
}

bool passesFilter(const TBox* Box, TStorySet Stories) {
  // An empty set lets boxes of any story pass. Otherwise bit n stands for story n: set 5 passes
  // story 2, as (5 >> 2) & 1 is 1. The bound of 8 keeps the shift within the set.
  return Stories == 0 || Box->StoryKind == StoryNone || (Box->StoryKind < 8 && (Stories >> Box->StoryKind) & 1);
}

bool skippedWithSubtree(const TBox* Box, TStorySet Stories) {
  // Here an empty set skips each box that has a story, the opposite of passesFilter; visitForHit
  // therefore tests for 0 before it asks.
  return Box->StoryKind != StoryNone && (Box->StoryKind >= 8 || !((Stories >> Box->StoryKind) & 1));
}

// Screen conversions of box coordinates. Horizontal values take the Y
// conversion and vertical ones the X conversion, as everywhere in layout.
std::int32_t pxH(const TDoc& Doc, std::int32_t T) { return Doc.TwipsToPixelsY(T); }
std::int32_t pxV(const TDoc& Doc, std::int32_t T) { return Doc.TwipsToPixelsX(T); }

TLine* firstLineOf(TBox* Box) {
  // Slots can be null: AddLine leaves such a hole in the box a line moves away from.
  for (std::int32_t i = 0; i < Box->LineCount(); ++i)
    if (Box->Line(i)) return Box->Line(i);
  return nullptr;
}

TLine* lastLineOf(TBox* Box) {
  for (std::int32_t i = Box->LineCount() - 1; i >= 0; --i)
    if (Box->Line(i)) return Box->Line(i);
  return nullptr;
}

// A box's own lines come before those of its children, and a box of an unwanted story takes its
// whole subtree out.
void collect(TBox* Box, TStorySet Stories, TList* Out) {
  if (skippedWithSubtree(Box, Stories)) return;
  for (std::int32_t i = 0; i < Box->LineCount(); ++i)
    if (Box->Line(i)) Out->Add(Box->Line(i));
  for (std::int32_t i = 0; i < Box->ChildCount(); ++i) collect(Box->Child(i), Stories, Out);
}

std::int32_t countLines(TBox* Box, TStorySet Stories) {
  if (skippedWithSubtree(Box, Stories)) return 0;
  // Counts slots, null ones included, so the result is an upper bound for what collect adds.
  std::int32_t n = Box->LineCount();
  for (std::int32_t i = 0; i < Box->ChildCount(); ++i) n += countLines(Box->Child(i), Stories);
  return n;
}

}  // namespace

// The difference between this and BoxesCreated is how often a pooled box was used again.
std::int64_t BoxesAllocated() { return boxesAllocated; }
std::int64_t BoxesCreated() { return boxesCreated; }
void SetNextBoxStamp(std::uint32_t Stamp) { nextStamp = Stamp; }

// ---- TBox ------------------------------------------------------------------

TBox::TBox() = default;

// Changes the list only. AllocBox has set Parent and Page, and in turn does not add the new box to
// its parent, so both calls are needed.
void TBox::AddChild(TBox* Child) { Children.Add(Child); }

void TBox::InsertChild(std::int32_t I, TBox* Child) { Children.InsertItem(I, Child); }

std::int32_t TBox::IndexOfChild(const TBox* Child) const { return Children.IndexOfItem(Child); }

TBox::~TBox() {
  // Lines are not owned by the box: they lose their link to it but are not deleted, whereas the
  // children are.
  unlinkLines(this);
  for (std::int32_t i = 0; i < Children.Count; ++i) delete Child(i);
  // A page is a plain box by now (its own part is gone): only a table asks for the document.
  if (Kind == bxTable)
    if (TDoc* doc = Doc()) ForgetCurrentTable(*doc, this);
}

void TBox::AddLine(TLine* Line) {
  // A line lives in one box: placed again (a table cell laid out anew on a
  // later page), it leaves the box that held it, which would otherwise keep
  // it after the line is released.
  if (TBox* old = Line->Box; old && old != this) {
    const std::int32_t at = Line->BoxIndex();
    // The slot is emptied rather than removed, because removal would shift the lines after it and
    // make their stored BoxIndex wrong.
    if (at < old->Lines.Count && old->Line(at) == Line) old->Lines.PutItem(at, nullptr);
  }
  Line->Box = this;
  // Read before the line is added, so the count is the slot it is about to take.
  Line->SetBoxIndex(Lines.Count);
  Lines.Add(Line);
}

void TBox::ReleaseChildren() {
  for (std::int32_t i = ChildCount() - 1; i >= 0; --i) Child(i)->Release();
  Children.Count = 0;
}

// The box goes back to the pool, with its subtree, whether or not it was found here. The caller's
// pointer must not be used afterwards.
void TBox::RemoveChild(TBox* Box) {
  const std::int32_t i = IndexOfChild(Box);
  if (i >= 0) Children.DeleteAt(i);
  Box->Release();
}

// Keep is a paragraph index: lines of that paragraph hold on to their positions, while lines
// without a paragraph lose theirs.
void TBox::DropLinePositions(std::int32_t Keep) {
  for (std::int32_t i = 0; i < LineCount(); ++i)
    if (TLine* line = Line(i); line && !(line->Par && line->Par->Index == Keep)) line->DropPositions();
  for (std::int32_t i = 0; i < ChildCount(); ++i) Child(i)->DropLinePositions(Keep);
}

void TBox::FitLinePositions() {
  for (std::int32_t i = 0; i < LineCount(); ++i)
    if (TLine* line = Line(i); line && !line->HeldPositions().empty())
      line->HeldPositions().Fit(line->HeldPositions().size());
  for (std::int32_t i = 0; i < ChildCount(); ++i) Child(i)->FitLinePositions();
}

void TBox::FitLists() {
  Lines.Fit();
  Children.Fit();
  for (std::int32_t i = 0; i < LineCount(); ++i)
    if (TLine* line = Line(i); line && line->Par) line->Par->Lines.Fit();
  for (std::int32_t i = 0; i < ChildCount(); ++i) Child(i)->FitLists();
}

// The object is not destroyed but waits for reuse, and resetBox does not touch its lists, so what
// it holds must be emptied here. Children go first, while this box can still lead them to the
// document.
void TBox::Release() {
  unlinkLines(this);
  Lines.Count = 0;
  ReleaseChildren();
  if (Kind == bxPage) {
    auto* page = static_cast<TPage*>(this);
    while (page->HasSnapshots()) page->DropLastSnapshot();
    page->DropPendingNotes();
  }
  if (Kind == bxTable)
    if (TDoc* doc = Doc()) ForgetCurrentTable(*doc, this);
  // Kind picks the pool, so it must not change after allocation: takeFromPool's callers cast the
  // box to the class of that kind.
  TList& free = pool(Kind).Free;
  // Doubling works because each pool starts with a capacity above zero; the slot is then written
  // directly.
  if (free.Count == free.Capacity) free.SetCapacity(free.Capacity * 2);
  free.Items[free.Count++] = this;
}

TBox* TBox::FindColumnBox() {
  for (TBox* b = this; b; b = b->Parent)
    if (b->Flags & bfColumn) return b;
  return nullptr;
}

TBox* TBox::FindTextFrame() {
  // The column around the box wins. Only without one does the nearest story area count, and not
  // one that is also a table or a cell.
  if (TBox* c = FindColumnBox()) return c;
  for (TBox* b = this; b; b = b->Parent)
    if ((b->Flags & (bfStoryArea | bfTable | bfCell)) == bfStoryArea) return b;
  return nullptr;
}

TBox* TBox::FindCellBox() {
  for (TBox* b = this; b; b = b->Parent)
    if (b->Flags & bfCell) return b;
  return nullptr;
}

TBox* TBox::FindTableBox() {
  for (TBox* b = this; b; b = b->Parent)
    if (b->Flags & bfTable) return b;
  return nullptr;
}

// Starts at the parent, so a box is not its own descendant; the Find methods above do begin with
// the box itself.
bool TBox::IsDescendantOf(const TBox* Ancestor) const {
  for (const TBox* b = Parent; b; b = b->Parent)
    if (b == Ancestor) return true;
  return false;
}

// Finds the column's area for the story or makes one, and gives null outside a column.
TBox* TBox::GetStoryArea(std::uint8_t Story) {
  TBox* column = FindColumnBox();
  if (!column) return nullptr;
  for (std::int32_t i = column->ChildCount() - 1; i >= 0; --i) {
    TBox* c = column->Child(i);
    if ((c->Flags & bfStoryArea) && c->StoryKind == Story) return c;
  }
  TBox* area = AllocBox(column, bxPlain);
  area->Flags = bfStoryArea;
  area->StoryKind = Story;
  // Below what the column holds already, until the column is aligned.
  std::int32_t top = column->Margins.Top;
  // With a top margin of 100 and children of 300 and 200 the area starts at 600. It begins with no
  // height and gains it as it is grown.
  for (std::int32_t i = 0; i < column->ChildCount(); ++i) top += column->Child(i)->Height();
  area->Bounds = {0, top, column->Width(), top};
  area->Margins.Left = column->Margins.Left;
  area->Margins.Right = column->Margins.Right;
  column->AddChild(area);
  return area;
}

TLine* TBox::FindFirstLine(TStorySet Stories) {
  if (LineCount() > 0 && passesFilter(this, Stories))
    if (TLine* l = firstLineOf(this)) return l;
  // Children are searched even when this box fails the filter, unlike in collect, where a failing
  // box hides its subtree.
  for (std::int32_t i = 0; i < ChildCount(); ++i)
    if (TLine* l = Child(i)->FindFirstLine(Stories)) return l;
  return nullptr;
}

// The mirror of FindFirstLine: own lines precede the children's in tree order, so here they are
// looked at last.
TLine* TBox::FindLastLine(TStorySet Stories) {
  for (std::int32_t i = ChildCount() - 1; i >= 0; --i)
    if (TLine* l = Child(i)->FindLastLine(Stories)) return l;
  if (LineCount() > 0 && passesFilter(this, Stories)) return lastLineOf(this);
  return nullptr;
}

TList* TBox::CollectLines(TStorySet Stories) {
  TPooledList out(AcquireList());
  collect(this, Stories, out.get());
  // The list passes to the caller; until here the holder keeps it.
  return out.release();
}

std::int32_t TBox::CountLines(TStorySet Stories) { return countLines(this, Stories); }

bool TBox::IsEmpty() {
  // Null slots do not count as content, so a box whose lines have all moved away is empty.
  if (firstLineOf(this)) return false;
  for (std::int32_t i = 0; i < ChildCount(); ++i)
    if (!Child(i)->IsEmpty()) return false;
  return true;
}

bool TBox::LinesWithinRange(TStorySet Stories, const TFragment& Range) {
  // A box without a story has its own lines left unchecked, though its children are still visited.
  // Both ends of the paragraph range are included, and lines without a paragraph are ignored.
  if (StoryKind != StoryNone && StoryKind < 8 && ((Stories >> StoryKind) & 1)) {
    for (std::int32_t i = 0; i < LineCount(); ++i) {
      const TLine* l = Line(i);
      if (!l || !l->Par) continue;
      if (l->Par->Index < Range.StartPos.Par || l->Par->Index > Range.EndPos.Par) return false;
    }
  }
  for (std::int32_t i = 0; i < ChildCount(); ++i)
    if (!Child(i)->LinesWithinRange(Stories, Range)) return false;
  return true;
}

// Adds up pixel offsets from this box upwards and leaves out Stop's own. A cell at 20 in a table
// at 30 on a page at 100 gives 50 with the page as Stop and 150 with none.
void TBox::GetOffsetTo(std::int32_t OriginX, std::int32_t OriginY, const TBox* Stop, std::int32_t& X,
                       std::int32_t& Y) const {
  X = OriginX;
  Y = OriginY;
  for (const TBox* b = this; b && b != Stop; b = b->Parent) {
    X += b->PixelBounds.Left;
    Y += b->PixelBounds.Top;
  }
}

void TBox::GetAbsolutePos(std::int32_t OriginX, std::int32_t OriginY, std::int32_t& X, std::int32_t& Y) const {
  GetOffsetTo(OriginX, OriginY, nullptr, X, Y);
}

void TBox::GetPagePos(std::int32_t OriginX, std::int32_t OriginY, std::int32_t& X, std::int32_t& Y) const {
  GetOffsetTo(OriginX, OriginY, Page, X, Y);
}

TBoxRect TBox::PixelMargins() const {
  const TDoc& d = *Doc();
  return {pxH(d, Margins.Left), pxV(d, Margins.Top), pxH(d, Margins.Right), pxV(d, Margins.Bottom)};
}

// Parents must be done before children, since a child is cut to its parent's pixel size; that is
// why the recursion comes last. Table handles and cell border widths are refreshed on the way.
void TBox::UpdatePixelCoords() {
  const TDoc& d = *Doc();
  const TBoxRect keep = PixelBounds;
  PixelBounds = {pxH(d, Bounds.Left), pxV(d, Bounds.Top), pxH(d, Bounds.Right), pxV(d, Bounds.Bottom)};
  if (Kind == bxPage) {
    // A page's view rectangle is kept where arrangement put it; only its size follows.
    PixelBounds = {keep.Left, keep.Top, keep.Left + PixelBounds.Width(), keep.Top + PixelBounds.Height()};
  }
  if (Parent) {
    // Separate rounding of parent and child could leave the child a pixel too large. The
    // comparison is with the parent's size because the child's coordinates start at the parent's
    // corner.
    PixelBounds.Right = std::min(PixelBounds.Right, Parent->PixelBounds.Width());
    PixelBounds.Bottom = std::min(PixelBounds.Bottom, Parent->PixelBounds.Height());
  }
  if (Kind == bxTable) {
    auto* t = static_cast<TTableBox*>(this);
    const TBoxRect& c = t->CellsRect;
    t->PixelCellsRect = {pxH(d, c.Left), pxV(d, c.Top), pxH(d, c.Right), pxV(d, c.Bottom)};
    const TBoxRect& pc = t->PixelCellsRect;
    if (Flags & bfTableStarts) {
      const std::int32_t h = TableHandleSize;
      // The handle sits outside the upper left corner of the cells, and only on the part of the
      // table that has its start.
      TBoxRect r{pc.Left - h, pc.Top - h, pc.Left, pc.Top};
      std::int32_t x = 0, y = 0;
      GetPagePos(r.Left, r.Top, x, y);
      y -= PixelBounds.Top;  // the handle lies in this box's own coordinates
      x -= PixelBounds.Left;
      // In these views the arrangement moves the content up over the page's top area, so the
      // handle must stay below the top margin, not just below the page edge.
      if (d.ViewMode != vmPrintLayout || (Options.View.Flags & 0x0008))
        if (Page) y -= Page->PixelMargins().Top;
      // Moves the handle without resizing it: an x of -6 shifts both edges 6 to the right.
      if (x < 0) { r.Left -= x; r.Right -= x; }
      if (y < 0) { r.Top -= y; r.Bottom -= y; }
      t->MoveHandleRect = r;
    }
    if (Flags & bfTableEnds) {
      // About half the move handle: a size of 13 gives 13 / 2 + 1 = 7.
      const std::int32_t s = TableHandleSize / 2 + 1;
      TBoxRect r{pc.Right, pc.Bottom, pc.Right + s, pc.Bottom + s};
      if (Page) {
        std::int32_t x = 0, y = 0;
        GetPagePos(r.Right, r.Bottom, x, y);
        x -= PixelBounds.Left;
        y -= PixelBounds.Top;
        const std::int32_t overX = x - Page->PixelBounds.Width(), overY = y - Page->PixelBounds.Height();
        // The part that hangs over the page edge is taken off both sides, so the handle slides
        // back in at full size.
        if (overX > 0) { r.Left -= overX; r.Right -= overX; }
        if (overY > 0) { r.Top -= overY; r.Bottom -= overY; }
      }
      t->SizeHandleRect = r;
    }
  }
  if (IsPlainCell()) {
    auto* c = static_cast<TCellBox*>(this);
    if (c->Row && c->CellDef >= 0) {
      TTableCellLayout& cl = GetCellLayout(*c->Row, c->CellDef);
      for (int side = 0; side < 4; ++side) {
        const std::int32_t w = cl.Effective[side];
        // Sides 0 and 2 are widths measured across and 1 and 3 down, so each takes its own
        // conversion. A border thinner than a pixel is raised to 1 so that it does not vanish at
        // small zooms.
        std::int32_t p = (side == 0 || side == 2) ? pxH(d, w) : pxV(d, w);
        if (w > 0 && p < 1) p = 1;
        cl.Pixel[side] = p;
      }
    }
  }
  for (std::int32_t i = 0; i < ChildCount(); ++i) Child(i)->UpdatePixelCoords();
}

void TBox::MoveTo(std::int32_t Top) {
  const std::int32_t h = Height();
  Bounds.Top = Top;
  Bounds.Bottom = Top + h;
}

void TBox::AlignTop() {
  std::int32_t y = Margins.Top;
  for (std::int32_t i = 0; i < ChildCount(); ++i) {
    Child(i)->MoveTo(y);
    y += Child(i)->Height();
  }
}

void TBox::AlignBottom() {
  // Starts from the lower margin and stacks upwards, last child first, so content too tall for the
  // box runs out at the top.
  std::int32_t y = Height() - Margins.Bottom;
  for (std::int32_t i = ChildCount() - 1; i >= 0; --i) {
    y -= Child(i)->Height();
    Child(i)->MoveTo(y);
  }
}

void TBox::AlignMiddle() {
  if (ChildCount() == 0) return;
  // Stacks the children without gaps first, so that the span is their total height. With 1000
  // inside, a top margin of 100 and children of 300 and 200, half is 250 and they land at 350 and
  // 650.
  AlignTop();
  const std::int32_t span = LastChild()->Bounds.Bottom - Child(0)->Bounds.Top;
  const std::int32_t half = (InnerHeight() - span) / 2;
  std::int32_t y = Margins.Top + half;
  for (std::int32_t i = 0; i < ChildCount(); ++i) {
    Child(i)->MoveTo(y);
    y += Child(i)->Height();
  }
}

void TBox::AlignContent() {
  if (ChildCount() == 0) return;
  // Only a cell with a row and a definition can ask for another alignment; other boxes are stacked
  // from the top.
  std::int32_t align = 0;
  if (Kind == bxCell) {
    const auto* c = static_cast<const TCellBox*>(this);
    if (c->Row && c->CellDef >= 0) align = TableCellValue(std::as_const(*c->Row), c->CellDef, tcVertAlign);
  }
  if (align == 1)
    AlignMiddle();
  else if (align == 2)
    AlignBottom();
  else
    AlignTop();
}

bool TBox::IsInSelectedCell() {
  const TCompoundFragment* sel = Doc()->Selection;
  if (!sel || sel->IsEmpty()) return false;
  TBox* cell = FindCellBox();
  if (!cell) return false;
  // The end position of the nearest cell decides: the cell counts as selected when a selected
  // range holds that position, range ends included.
  const TTextPos end = static_cast<TCellBox*>(cell)->CellRange.EndPos;
  for (std::int32_t i = 0; i < sel->GetCount(); ++i)
    if (PosInFragmentInclusive(end, *sel->GetItem(i))) return true;
  return false;
}

void TCellBox::GetCellExtent(std::int32_t& Left, std::int32_t& Right) const {
  // A row-end box, or a cell without a row or definition, has no edges to report and gives
  // FarDistance for both.
  if (Flags & bfRowEnd || !Row || CellDef < 0) {
    Left = Right = FarDistance;
    return;
  }
  // The left edge is the right edge of the cell before, so neighbouring cells meet without a gap.
  Left = CellDef == 0 ? GetTableRowLeft(*Row) : GetTableCellRight(*Row, CellDef - 1);
  Right = GetTableCellRight(*Row, CellDef);
}

// ---- TPage ------------------------------------------------------------------

TPage::TPage() { Kind = bxPage; }

TPage::~TPage() {
  while (HasSnapshots()) DropLastSnapshot();
  DropPendingNotes();
  // The boxes below read the document through their page: they go while
  // the page is whole.
  for (std::int32_t i = 0; i < ChildCount(); ++i) delete Child(i);
  // The base destructor deletes what is still listed, so the children would be deleted twice
  // without this.
  Children.Count = 0;
}

namespace {

// To becomes a copy of From, or gives its list back to the pool when From is nil.
void copyNotes(TCompoundFragment*& To, const TCompoundFragment* From) {
  if (!From) {
    ReleaseCompoundFragment(To);
    To = nullptr;
    return;
  }
  if (!To) To = AllocCompoundFragment();
  To->Assign(*From);
}

}  // namespace

// Reading allocates no list for the page: when it has none, the shared empty one is returned. A
// story other than endnotes reads the footnotes.
const TCompoundFragment& TPage::PendingNotes(std::uint8_t Story) const {
  static const TCompoundFragment* const none = new TCompoundFragment();  // lives to the end of the run
  const TCompoundFragment* f = Story == StoryEndnotes ? Endnotes : Footnotes;
  return f ? *f : *none;
}

// Creates the list on first use, so this is the way in for writing; PendingNotes is enough for
// looking.
TCompoundFragment& TPage::EditPendingNotes(std::uint8_t Story) {
  TCompoundFragment*& f = Story == StoryEndnotes ? Endnotes : Footnotes;
  if (!f) f = AllocCompoundFragment();
  return *f;
}

bool TPage::NotesPending() const {
  return (Footnotes && !Footnotes->IsEmpty()) || (Endnotes && !Endnotes->IsEmpty());
}

void TPage::CopyPendingNotes(const TPage& From) {
  // An empty list reads as none, so none is kept.
  copyNotes(Footnotes, From.Footnotes && !From.Footnotes->IsEmpty() ? From.Footnotes : nullptr);
  copyNotes(Endnotes, From.Endnotes && !From.Endnotes->IsEmpty() ? From.Endnotes : nullptr);
}

void TPage::DropPendingNotes() {
  copyNotes(Footnotes, nullptr);
  copyNotes(Endnotes, nullptr);
}

TSection* TPage::GetSection() {
  TLine* l = FindFirstLine(StoriesBody);
  // A page without a body line falls back to paragraph 0 and so to that paragraph's section.
  std::int32_t par = l && l->Par ? l->Par->Index : 0;
  return Doc()->GetSectionOfPar(par);
}

namespace {

// Counts the lines before Line in tree order; true when Line was met.
bool countBefore(TBox* Box, const TLine* Line, bool HeaderFooter, std::int32_t& Count) {
  const bool hf = Box->StoryKind == StoryHeadersFooters;
  // A mismatch cuts off the whole subtree, so header and footer lines do not add to the numbers of
  // the others.
  if (hf != HeaderFooter) return false;
  if (Box->LineCount() > 0) {
    if (Line->Box == Box) {
      for (std::int32_t i = 0; i < Box->LineCount(); ++i) {
        if (Box->Line(i) == Line) return true;
        if (Box->Line(i)) ++Count;
      }
      // The line names this box but is not in its list: the walk still ends, with the lines
      // counted so far.
      return true;
    }
    for (std::int32_t i = 0; i < Box->LineCount(); ++i)
      if (Box->Line(i)) ++Count;
  }
  for (std::int32_t i = 0; i < Box->ChildCount(); ++i)
    if (countBefore(Box->Child(i), Line, HeaderFooter, Count)) return true;
  return false;
}

// Best: the box found so far, at BestLevel (the depth of the deepest box
// around the point on its path) and BestDistance (how far the point lies
// outside it, in pixels across plus down).
void visitForHit(TBox* Box, std::int32_t X, std::int32_t Y, std::int32_t Depth, bool AnyBox, TStorySet Stories,
                 std::int32_t Level, TBox*& Best, std::int32_t& BestLevel, std::int32_t& BestDistance) {
  if (Box->Flags & bfMergeContent) return;
  if (Stories != 0 && skippedWithSubtree(Box, Stories)) return;
  const std::int32_t w = Box->PixelBounds.Width(), h = Box->PixelBounds.Height();
  // Pixels run from 0 to w - 1: with a width of 100, X = 105 lies 6 outside, X = -3 lies 3 outside
  // and X = 99 is inside.
  const std::int32_t dx = X < 0 ? -X : (X >= w ? X - (w - 1) : 0);
  const std::int32_t dy = Y < 0 ? -Y : (Y >= h ? Y - (h - 1) : 0);
  // Otherwise Level stays that of the deepest box above that holds the point, so a near miss
  // inside the right cell beats a closer box elsewhere.
  if (dx == 0 && dy == 0) Level = Depth;
  if (AnyBox || Box->LineCount() > 0) {
    bool take = false;
    // A box that holds the point takes over at once, and as children are visited after their
    // parent the deeper box wins.
    if (dx == 0 && dy == 0)
      take = true;
    else if (!Best)
      take = true;
    else if (Level > BestLevel)
      take = true;
    else if (Level == BestLevel && dx + dy <= BestDistance)
      take = true;
    if (take) {
      Best = Box;
      BestLevel = Level;
      BestDistance = dx + dy;
    }
  }
  // Going backwards makes the lowest index win where siblings overlap or are equally near, as the
  // later visit replaces the earlier one.
  for (std::int32_t i = Box->ChildCount() - 1; i >= 0; --i) {
    TBox* c = Box->Child(i);
    visitForHit(c, X - c->PixelBounds.Left, Y - c->PixelBounds.Top, Depth + 1, AnyBox, Stories, Level, Best,
                BestLevel, BestDistance);
  }
}

}  // namespace

// The result counts from 0, so the first line gives 0, and so does a null line or one without a
// box.
std::int32_t TPage::GetLineNumber(const TLine* Line) {
  if (!Line || !Line->Box) return 0;
  const bool hf = Line->Box->StoryKind == StoryHeadersFooters;
  std::int32_t count = 0;
  countBefore(this, Line, hf, count);
  return count;
}

// The point is relative to this box, which can itself be the answer; TPage::FindBoxAt starts at
// the children and so does not return the page.
TBox* TBox::FindBoxWithin(std::int32_t X, std::int32_t Y, bool AnyBox, TStorySet Stories) {
  TBox* best = nullptr;
  std::int32_t bestLevel = -1, bestDistance = 0;
  visitForHit(this, X, Y, 0, AnyBox, Stories, -1, best, bestLevel, bestDistance);
  return best;
}

TBox* TPage::FindBoxAt(std::int32_t X, std::int32_t Y, bool AnyBox, TStorySet Stories) {
  TBox* best = nullptr;
  std::int32_t bestLevel = -1, bestDistance = 0;
  for (std::int32_t i = ChildCount() - 1; i >= 0; --i) {
    TBox* c = Child(i);
    visitForHit(c, X - c->PixelBounds.Left, Y - c->PixelBounds.Top, 0, AnyBox, Stories, -1, best, bestLevel,
                bestDistance);
  }
  return best;
}

// ---- Snapshots ----------------------------------------------------------------

namespace {

TList& snapshotPool() {
  static TList* list = new TList();  // lives to the end of the run with its snapshots
  return *list;
}

// Settle: the page's first snapshot, which stamps its boxes 0.
void recordBox(TBox* Box, std::vector<TPageSnapshot::TRecord>& Out, bool Settle) {
  // Of the lines only the count is kept. Restoring is right only if lines were appended since, and
  // the recorded boxes must still be in the tree.
  Out.push_back({Box, Box->LineCount(), Box->Bounds.Bottom, Box->ContentHeight});
  if (Settle) Box->Stamp = 0;
  for (std::int32_t i = Box->ChildCount() - 1; i >= 0; --i) recordBox(Box->Child(i), Out, Settle);
}

void releaseNewer(TBox* Box, std::uint32_t Limit) {
  // Backwards, so that taking a child out does not move those still to be checked. An older child
  // stays but may hold newer boxes, hence the recursion.
  for (std::int32_t i = Box->ChildCount() - 1; i >= 0; --i) {
    TBox* c = Box->Child(i);
    if (c->Stamp > Limit) {
      Box->DeleteChildAt(i);
      c->Release();
    } else {
      releaseNewer(c, Limit);
    }
  }
}

}  // namespace

TPageSnapshot* TPage::TakeSnapshot() {
  TList& free = snapshotPool();
  TPageSnapshot* s;
  if (free.Count > 0) {
    s = free.Get<TPageSnapshot>(free.Count - 1);
    --free.Count;
  } else {
    s = new TPageSnapshot();
  }
  s->Boxes.clear();
  if (liveSnapshots == 0 && nextStamp >= stampRestart) nextStamp = 1;
  // Must run before Newest is set, which is how it knows that this is the page's first snapshot.
  recordBox(this, s->Boxes, !Newest);
  // The last stamp given out: with nextStamp at 41 the limit is 40, and the next box, stamped 41,
  // counts as newer.
  s->StampLimit = nextStamp - 1;
  ++liveSnapshots;
  s->NextFootnoteNumber = NextFootnoteNumber;
  s->NextEndnoteNumber = NextEndnoteNumber;
  copyNotes(s->Footnotes, Footnotes);
  copyNotes(s->Endnotes, Endnotes);
  // Snapshots form a stack with the newest on top; restoring and DropLastSnapshot act on that one.
  s->Older = Newest;
  Newest = s;
  return s;
}

// The snapshot stays in place, so the page can go back to the same state again and again until it
// is dropped.
void TPage::RestoreSnapshot() {
  TPageSnapshot* s = Newest;
  if (!s) return;
  NextFootnoteNumber = s->NextFootnoteNumber;
  NextEndnoteNumber = s->NextEndnoteNumber;
  copyNotes(Footnotes, s->Footnotes);
  copyNotes(Endnotes, s->Endnotes);
  // Newer boxes leave first, which unlinks their lines; the recorded boxes are then cut back to
  // their old line counts.
  releaseNewer(this, s->StampLimit);
  for (const auto& r : s->Boxes) {
    TBox* b = r.Box;
    if (b->Lines.Count > r.LineCount) {
      for (std::int32_t i = r.LineCount; i < b->Lines.Count; ++i) {
        TLine* l = b->Line(i);
        if (l && l->Box == b) l->Box = nullptr;
      }
      b->Lines.Count = r.LineCount;
    }
    // Only the bottom edge is recorded. A box moved since then would get its old bottom with its
    // new top, and so a wrong height.
    b->Bounds.Bottom = r.Bottom;
    b->ContentHeight = r.ContentHeight;
  }
}

void TPage::DropSnapshot(TPageSnapshot* Snapshot) {
  // Walking by the address of the link lets a snapshot be taken out at the top or in the middle
  // alike. One that is not in this page's chain is left alone.
  TPageSnapshot** link = &Newest;
  while (*link && *link != Snapshot) link = &(*link)->Older;
  if (!*link) return;
  *link = Snapshot->Older;
  Snapshot->Older = nullptr;
  --liveSnapshots;
  // Clearing a vector keeps its capacity, so a snapshot from the pool records its next page with
  // fewer allocations.
  Snapshot->Boxes.clear();
  copyNotes(Snapshot->Footnotes, nullptr);
  copyNotes(Snapshot->Endnotes, nullptr);
  TList& free = snapshotPool();
  free.Add(Snapshot);
}

void TPage::DropLastSnapshot() {
  if (Newest) DropSnapshot(Newest);
}

std::int32_t TPage::SnapshotCount() const {
  std::int32_t n = 0;
  for (const TPageSnapshot* s = Newest; s; s = s->Older) ++n;
  return n;
}

// ---- Allocation ----------------------------------------------------------------

namespace {

TBox* takeFromPool(std::uint8_t Kind) {
  TList& free = pool(Kind).Free;
  ++boxesAllocated;
  if (free.Count > 0) {
    // A reused box still has its old field values; its lists were emptied by Release, and resetBox
    // and the callers set the rest.
    TBox* b = free.Get<TBox>(free.Count - 1);
    --free.Count;
    return b;
  }
  ++boxesCreated;
  switch (Kind) {
    case bxCell: return new TCellBox();
    case bxTable: return new TTableBox();
    case bxPage: return new TPage();
    case bxColumn: return new TColumnBox();
    default: return new TBox();
  }
}

void resetBox(TBox* B) {
  B->Flags = 0;
  B->StoryKind = StoryNone;
  B->Bounds = {};
  B->Margins = {};
  B->MaxHeight = UnlimitedHeight;
  B->ContentHeight = 0;
  // Each box gets a stamp above those given before it, which is what releaseNewer relies on to
  // tell it from boxes a snapshot recorded.
  B->Stamp = nextStamp;
  if (nextStamp < UINT32_MAX) ++nextStamp;  // held at the last, never wrapped
}

}  // namespace

TBox* AllocBox(TBox* Parent, std::uint8_t Kind) {
  // An unknown kind becomes a plain box before the pool is chosen, so pool, class and Kind agree.
  if (Kind > bxTable && Kind != bxColumn) Kind = bxPlain;
  TBox* b = takeFromPool(Kind);
  b->Kind = Kind;
  b->Parent = Parent;
  // A box directly under a page takes the parent itself, a deeper one copies its parent's link, so
  // finding the page needs no climb.
  b->Page = Parent ? (Parent->Kind == bxPage ? static_cast<TPage*>(Parent) : Parent->Page) : nullptr;
  resetBox(b);
  if (TColumnBox* c = b->AsColumn()) c->EndAllowance = 0;
  if (Kind == bxTable) {
    auto* t = static_cast<TTableBox*>(b);
    t->HeaderRowCount = 0;
    t->HeaderHeight = 0;
    t->HeaderEndPar = 0;
  }
  return b;
}

TPage* AllocPage(TDoc* Doc) {
  auto* p = static_cast<TPage*>(takeFromPool(bxPage));
  p->Kind = bxPage;
  p->OwnerDoc = Doc;
  p->Parent = nullptr;
  p->Page = nullptr;
  resetBox(p);
  p->HeaderField = p->FooterField = nullptr;
  // Left from the page's earlier use, these would point to boxes that went back to the pool with
  // it.
  p->HeaderBox = p->FooterBox = nullptr;
  p->NextFootnoteNumber = p->NextEndnoteNumber = 0;
  // No arrangement has the serial 0, so the page is converted to pixels at least once.
  p->ArrangedSerial = 0;
  return p;
}

// ---- Height negotiation ---------------------------------------------------------

bool GrowBox(TBox* Parent, TBox* Box, std::int32_t Delta, bool AllowPartial, std::int32_t& Granted) {
  // 1.
  if (const TDoc* doc = Box->Doc(); doc && doc->Flag(mfPartialGrowth)) AllowPartial = true;
  // 2.
  const std::int32_t h = Box->Height();
  // Summed in 64 bits, as a large Delta could overflow. A box of 500 with a maximum of 700 that
  // asks for 300 gets 200 if partial growth is allowed, else nothing.
  if (static_cast<std::int64_t>(h) + Delta > Box->MaxHeight) {
    if (!AllowPartial) {
      Granted = 0;
      return false;
    }
    Granted = Box->MaxHeight - h;
    if (Granted <= 0) {
      Granted = 0;
      return false;
    }
  } else {
    Granted = Delta;
  }
  // 3.
  std::int64_t c;
  if (Parent->Kind == bxTable) {
    // In a table boxes lie side by side, so this box's lower edge counts rather than a sum, plus
    // half the border shared below the cell.
    c = Box->Bounds.Bottom;
    if (Box->IsPlainCell()) {
      const auto* cell = static_cast<const TCellBox*>(Box);
      if (cell->Row && cell->CellDef >= 0) c += GetCellLayout(*cell->Row, cell->CellDef).Shared[3] / 2;
    }
  } else if (!(Parent->Flags & (bfColumn | bfStoryArea)) && Parent->Parent) {
    c = h;
  } else {
    // A column, a story area or a box without a parent stacks its children, so their heights add
    // up.
    c = 0;
    for (std::int32_t i = 0; i < Parent->ChildCount(); ++i) c += Parent->Child(i)->Height();
  }
  // 4.
  std::int64_t need = Granted + c - Parent->InnerHeight();
  // The growth the parent lacks room for: a grant of 300 on content of 1000 in an inner height of
  // 1100 leaves 200. It is kept apart because a row height may change need below.
  std::int64_t need0 = need;
  // 5.
  if (Parent->IsPlainCell()) {
    const auto* cell = static_cast<const TCellBox*>(Parent);
    // A positive row height is a minimum: a cell still at 0 with need 200 and r = 400 asks for
    // 400. A negative one is exact: r = -500 asks for 500 once and then for nothing, and content
    // may overflow.
    const std::int32_t r = cell->Row ? std::as_const(cell->Row->Values)[trHeight] : 0;
    if (r > 0) {
      if (Parent->Height() == 0 && need < r) need = r;
    } else if (r < 0) {
      need = Parent->Height() == 0 ? -static_cast<std::int64_t>(r) : 0;
      need0 = need;
    }
  }
  // 6.
  std::int64_t g2;
  if (need > 0) {
    std::int32_t granted2 = 0;
    bool ok = false;
    // The parent's bounds are enlarged inside this call. The limit on need keeps the cast to 32
    // bits valid.
    if (Parent->Parent && need <= UnlimitedHeight)
      ok = GrowBox(Parent->Parent, Parent, static_cast<std::int32_t>(need), AllowPartial, granted2);
    if (!ok) {
      // Without partial growth a refusal higher up ends the request here, before this box has
      // changed.
      if (!AllowPartial) {
        Granted = 0;
        return false;
      }
      granted2 = 0;
    }
    g2 = granted2;
  } else {
    g2 = need;
  }
  // 7.
  Granted -= static_cast<std::int32_t>(std::max<std::int64_t>(0, need0 - g2));
  // A parent whose content already overflows (lines placed all the same)
  // grants nothing; it never takes height back.
  if (Granted < 0) Granted = 0;
  // Only now does the box grow, after its parents. Of 300 with 200 lacking, a parent that gains
  // just 120 leaves 300 - 80 = 220. Under partial growth the result can be true for less than
  // Delta, so callers must read Granted.
  Box->Bounds.Bottom += Granted;
  // 8.
  return AllowPartial || Granted == Delta;
}
