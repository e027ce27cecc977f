// The table step of box formatting: a table laid into a table box row by row
// and cell by cell, rows that may not break, repeated header rows, vertical
// merges across pages, the row-end mark right of each row, shared border
// widths and the table's horizontal alignment.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"
#include "document/model/TableStructure.h"

namespace {

bool isMerged(const TTableRow& Row, std::int32_t Cell) { return GetTableCellMerge(Row, Cell) != cmNone; }
bool isContinuation(const TTableRow& Row, std::int32_t Cell) {
  return GetTableCellMerge(Row, Cell) == cmMergedContinue;
}

std::int32_t cellLeft(const TTableRow& Row, std::int32_t Cell) {
  return Cell == 0 ? GetTableRowLeft(Row) : GetTableCellRight(Row, Cell - 1);
}

// Side runs left 0, top 1, right 2, bottom 3, the same order as Effective and Shared in the cell
// layout. Item 0 is the width and item 1 the style, as effectiveWidth reads them.
std::int32_t borderValue(const TTableRow& Row, std::int32_t Cell, int Side, int Item) {
  return TableCellValue(Row, Cell, tcBorders + Side * BorderRecordSize + Item);
}

// A border's width that takes part in drawing; vertical borders of style 0
// draw nothing either.
std::int32_t effectiveWidth(const TTableRow& Row, std::int32_t Cell, int Side, bool Vertical) {
  const std::int32_t style = borderValue(Row, Cell, Side, 1);
  if (style == 255 || (Vertical && style == 0)) return 0;
  return std::max(0, borderValue(Row, Cell, Side, 0));
}

bool lineEndsParagraph(const TLine* L) { return L->FirstChar + L->CharCount() >= L->Par->GetLength(); }

// The cell's content is placed to the end of the cell.
bool cellContentPlaced(TDoc& Doc, const TCellBox* Cell) {
  // The cell's last paragraph decides alone: its last line must sit in a box and reach the
  // paragraph's end. A paragraph index outside the document leaves nothing to wait for and counts
  // as placed; a paragraph without lines does not.
  const std::int32_t last = Cell->CellRange.EndPos.Par;
  if (last < 0 || last >= Doc.GetParCount()) return true;
  const TPar* p = Doc.GetPar(last);
  if (p->GetLineCount() == 0) return false;
  const TLine* l = p->GetLine(p->GetLineCount() - 1);
  return l->Box != nullptr && lineEndsParagraph(l);
}

std::int32_t rowIndexOf(const TCellBox* C) { return C->Row ? C->Row->RowIndex : -1; }

// Tells whether the cells are done, and marks the done ones with bfCellEnds on the way, which is
// why the loop does not stop at the first unfinished cell. An empty box counts as done, and so
// does an empty list.
bool RowComplete(TDoc& Doc, const std::vector<TCellBox*>& Cells, bool ConsiderMerges) {
  std::int32_t newest = -1;
  for (const TCellBox* c : Cells) newest = std::max(newest, rowIndexOf(c));
  bool all = true;
  for (TCellBox* c : Cells) {
    // With ConsiderMerges, a merged cell that reaches below the newest row does not hold that row
    // up. With the newest row at 3 and MergeEndRow 5, the cell is passed over until row 5 is the
    // newest.
    if (ConsiderMerges && c->Row && c->CellDef >= 0 && isMerged(*c->Row, c->CellDef) && c->MergeEndRow > newest)
      continue;
    if (c->IsEmpty() || cellContentPlaced(Doc, c))
      c->Flags |= bfCellEnds;
    else
      all = false;
  }
  return all;
}

}  // namespace

// The list handed out is the cached one, not a copy, so what PrepareRows writes into its rows is
// met again by a later caller that gets the same list.
TList* GetTableRows(TDoc& Doc, std::int32_t Par, TFragment& Range) {
  return &GetCachedTableRows(Doc, Par, Range);
}

// Brings the rows' cell boundaries and border widths up to date for Width. The results stay in the
// rows and their cell layouts, so a call that finds the same neighbours, the same width and no
// stale row ends after the first loop.
void PrepareRows(TDoc& Doc, TList& Rows, std::int32_t Width) {
  (void)Doc;
  // 1.
  bool changed = false;
  // No early exit on a change: the links of all rows have to be set, whatever the first difference
  // is.
  for (std::int32_t i = 0; i < Rows.Count; ++i) {
    TTableRow* row = Rows.Get<TTableRow>(i);
    TTableRow* prev = i > 0 ? Rows.Get<TTableRow>(i - 1) : nullptr;
    TTableRow* next = i + 1 < Rows.Count ? Rows.Get<TTableRow>(i + 1) : nullptr;
    if (row->PrevRow != prev || row->NextRow != next) changed = true;
    if (row->PreparedWidth != Width || row->LayoutStale) changed = true;
    row->PrevRow = prev;
    row->NextRow = next;
  }
  if (!changed) return;
  // 2.
  SpreadCellBoundaries(Rows, Width, false);
  // Recording the width lets a later part of the table pass PreparedWidth back in and so keep the
  // boundaries spread for the first part. The spreading has to come before the border steps, which
  // group borders by the x of these boundaries.
  for (std::int32_t i = 0; i < Rows.Count; ++i) {
    TTableRow* row = Rows.Get<TTableRow>(i);
    row->PreparedWidth = Width;
    row->LayoutStale = 0;
  }
  // 3. Vertical boundaries: the widest border at each x.
  struct TEdge {
    std::int32_t X;
    std::int32_t Width;
  };
  std::vector<TEdge> edges;
  // Borders at nearly equal x share one entry, which keeps the x first entered and the greater
  // width: 10 and then 30 at the same edge leave 30.
  auto enter = [&](std::int32_t X, std::int32_t W) -> void {
    for (auto& e : edges)
      if (IsNearlyEqual(e.X, X)) {
        e.Width = std::max(e.Width, W);
        return;
      }
    edges.push_back({X, W});
  };
  // Looks through all entries instead of stopping at the first match, because an x can be nearly
  // equal to two entries that are not nearly equal to each other.
  auto widest = [&](std::int32_t X) {
    std::int32_t w = 0;
    for (const auto& e : edges)
      if (IsNearlyEqual(e.X, X)) w = std::max(w, e.Width);
    return w;
  };
  for (std::int32_t r = 0; r < Rows.Count; ++r) {
    TTableRow& row = *Rows.Get<TTableRow>(r);
    for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c) {
      TTableCellLayout& cl = GetCellLayout(row, c);
      cl.Effective[0] = effectiveWidth(row, c, 0, true);
      cl.Effective[2] = effectiveWidth(row, c, 2, true);
      // A cell continuing a merge keeps its own effective widths but adds nothing to the shared
      // edges; it still receives the shared width in the loop below.
      if (isContinuation(row, c)) continue;
      enter(cellLeft(row, c), cl.Effective[0]);
      enter(GetTableCellRight(row, c), cl.Effective[2]);
    }
  }
  // This has to be a second pass over the rows: a wider border in the last row also widens the
  // same edge in the first.
  for (std::int32_t r = 0; r < Rows.Count; ++r) {
    TTableRow& row = *Rows.Get<TTableRow>(r);
    for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c) {
      TTableCellLayout& cl = GetCellLayout(row, c);
      cl.Shared[0] = widest(cellLeft(row, c));
      cl.Shared[2] = widest(GetTableCellRight(row, c));
    }
  }
  // 4. Horizontal boundaries.
  for (std::int32_t r = 0; r < Rows.Count; ++r) {
    TTableRow& row = *Rows.Get<TTableRow>(r);
    for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c) {
      TTableCellLayout& cl = GetCellLayout(row, c);
      cl.Effective[1] = effectiveWidth(row, c, 1, false);
      cl.Effective[3] = effectiveWidth(row, c, 3, false);
    }
  }
  for (std::int32_t r = 0; r < Rows.Count; ++r) {
    TTableRow& row = *Rows.Get<TTableRow>(r);
    for (std::int32_t c = 0; c < GetTableRowCellCount(row); ++c) {
      // A vertical merge is followed downwards from its first cell by the right edge, not by the
      // cell index, as rows may be divided differently. Inner borders of the continuing cells drop
      // to 0, and the last of them takes the first cell's bottom border. For a merge over rows 1
      // to 3, row 3 ends with the bottom width of row 1.
      if (GetTableCellMerge(row, c) != cmMergedFirst) continue;
      const std::int32_t right = GetTableCellRight(row, c);
      TTableCellLayout* lastCont = nullptr;
      for (std::int32_t r2 = r + 1; r2 < Rows.Count; ++r2) {
        TTableRow& below = *Rows.Get<TTableRow>(r2);
        std::int32_t found = -1;
        for (std::int32_t c2 = 0; c2 < GetTableRowCellCount(below); ++c2)
          if (isContinuation(below, c2) && IsNearlyEqual(GetTableCellRight(below, c2), right)) found = c2;
        // The first row without a matching continuation ends the merge, even if a later row has
        // one at the same edge.
        if (found < 0) break;
        TTableCellLayout& cl = GetCellLayout(below, found);
        cl.Effective[1] = cl.Effective[3] = 0;
        lastCont = &cl;
      }
      if (lastCont) lastCont->Effective[3] = GetCellLayout(row, c).Effective[3];
    }
  }
  // Boundary k lies between rows k - 1 and k, so 3 rows have 4 boundaries, the outer two with a
  // row on one side only. The whole boundary gets a single width: bottoms of 10 and 20 above and a
  // top of 30 below give 30 to all cells on both sides.
  for (std::int32_t k = 0; k <= Rows.Count; ++k) {
    std::int32_t w = 0;
    if (k > 0) {
      TTableRow& above = *Rows.Get<TTableRow>(k - 1);
      for (std::int32_t c = 0; c < GetTableRowCellCount(above); ++c) w = std::max(w, GetCellLayout(above, c).Effective[3]);
    }
    if (k < Rows.Count) {
      TTableRow& below = *Rows.Get<TTableRow>(k);
      for (std::int32_t c = 0; c < GetTableRowCellCount(below); ++c) w = std::max(w, GetCellLayout(below, c).Effective[1]);
    }
    if (k > 0) {
      TTableRow& above = *Rows.Get<TTableRow>(k - 1);
      for (std::int32_t c = 0; c < GetTableRowCellCount(above); ++c) GetCellLayout(above, c).Shared[3] = w;
    }
    if (k < Rows.Count) {
      TTableRow& below = *Rows.Get<TTableRow>(k);
      for (std::int32_t c = 0; c < GetTableRowCellCount(below); ++c) GetCellLayout(below, c).Shared[1] = w;
    }
  }
}

namespace {

// The work of one TableStep call. Nothing here outlives the call: when a table goes on in another
// box, the new object finds out from the boxes and paragraphs already laid out where to resume.
class TTableStep {
 public:
  TTableStep(TBoxFormatter& F) : F(F), Doc(F.Doc), Box(F.Box), Print(F.Doc.ViewMode == vmPrintLayout) {}
  bool Run();

 private:
  TBoxFormatter& F;
  TDoc& Doc;
  TBox* Box;
  bool Print;
  TList* Rows = nullptr;
  TFragment TableRange{};
  TTableBox* Table = nullptr;
  // The table box in which this table began, the source of the header rows' height for later
  // parts; null when the search did not find it.
  const TTableBox* FirstPageBox = nullptr;
  // True when no cells of an earlier part were found, so this box holds the table's beginning.
  bool StartsHere = false;
  bool AtTop = false;
  std::int32_t Counter = 0;  // rows placed in this table box

  TTableRow* RowAt(std::int32_t I) const { return Rows->Get<TTableRow>(I); }
  // A row counts as placed once the paragraph of its row end is paginated.
  bool RowPaginated(const TTableRow* R) const { return Doc.GetPar(R->Range.EndPos.Par)->IsPaginated(); }
  void FindPreviousPart(std::vector<TCellBox*>& Previous);
  std::int32_t NextRow(std::vector<TCellBox*>& Previous);
  void SetRowBottoms(std::vector<TCellBox*>& Cells);
  void AddMergeContentBox(TTableRow* W, std::int32_t Par, std::int32_t CellIndex, std::int32_t Top);
  void FinishTableBox();
  std::int32_t TableTextWidth();
};

// The width the table is aligned in. Print layout uses the table box, the wrapped draft view the
// window less two margins, and the other views the section's page: 12000 wide with margins of 1500
// and 1000 gives 9500. Without a section the table box serves again.
std::int32_t TTableStep::TableTextWidth() {
  if (Print) return Table->InnerWidth();
  if (Doc.ViewMode == vmDraftWrapped) {
    std::int32_t margin = 0, width = 0;
    GetDraftMetrics(Doc, margin, width);
    return std::max(0, Doc.Pixels96ToTwips(GetDocLayout(Doc).ClientWidth) - 2 * margin);
  }
  const TSection* s = Doc.GetPageSection(TableRange.StartPos.Par);
  return s ? s->PageParams.PageWidth - s->PageParams.LeftMargin - s->PageParams.RightMargin : Table->InnerWidth();
}

// Collects the cells that ended the newest earlier part of this table, and finds the box where the
// table began. Previous stays empty when the table is in a header or footer, or when its first
// line is not in a box yet; Run then treats the table as starting here.
void TTableStep::FindPreviousPart(std::vector<TCellBox*>& Previous) {
  Previous.clear();
  FirstPageBox = nullptr;
  if (Box->StoryKind == StoryHeadersFooters) return;
  const TPar* first = Doc.GetPar(TableRange.StartPos.Par);
  if (first->GetLineCount() == 0 || !first->GetLine(0)->Box) return;
  const TTableBox* newest = nullptr;
  // Depth-first from the last page and each tree's last child.
  std::vector<TBox*> stack;
  // Pages and children are pushed in order and popped in reverse, so the first match is the latest
  // part. The walk then goes on back to the part flagged bfTableStarts.
  for (std::int32_t pi = 0; pi < Doc.Pages->Count; ++pi) stack.push_back(Doc.Pages->Get<TPage>(pi));
  while (!stack.empty()) {
    TBox* b = stack.back();
    stack.pop_back();
    // Run has already added the new, still empty table box to the tree, so it must not be taken
    // for an earlier part.
    if ((b->Flags & bfTable) && b != Table) {
      const auto* t = static_cast<const TTableBox*>(b);
      if (t->TableFirstPar == TableRange.StartPos.Par) {
        if (!newest) newest = t;
        if (t->Flags & bfTableStarts) {
          FirstPageBox = t;
          break;
        }
      }
      continue;
    }
    if (b->Flags & (bfCell | bfText)) continue;
    for (std::int32_t i = 0; i < b->ChildCount(); ++i) stack.push_back(b->Child(i));
  }
  if (!newest) return;
  std::int32_t bottom = 0;
  bool any = false;
  // Step 5 of Run gives the cells it closes a common bottom, so the bottom of the last plain cell
  // picks out the cells to go on from, including merged ones that began in higher rows.
  for (std::int32_t i = newest->ChildCount() - 1; i >= 0; --i) {
    const TBox* c = newest->Child(i);
    if (c->IsPlainCell()) {
      bottom = c->Bounds.Bottom;
      any = true;
      break;
    }
  }
  if (!any) return;
  for (std::int32_t i = 0; i < newest->ChildCount(); ++i) {
    TBox* c = newest->Child(i);
    if (c->IsPlainCell() && c->Bounds.Bottom == bottom) Previous.push_back(static_cast<TCellBox*>(c));
  }
}

// Closes a finished row: its cells get one bottom, the lowest content or the row's set height,
// whichever reaches further. With a top of 400, a height of 600 and contents ending at 700 and
// 900, the bottom is 1000. The sign of the height is ignored.
void TTableStep::SetRowBottoms(std::vector<TCellBox*>& Cells) {
  if (Cells.empty()) return;
  std::int32_t n = -1;
  for (const TCellBox* c : Cells) n = std::max(n, rowIndexOf(c));
  const TCellBox* newestOfN = Cells.back();
  for (const TCellBox* c : Cells)
    if (rowIndexOf(c) == n) newestOfN = c;
  std::int32_t b = newestOfN->Bounds.Top + (newestOfN->Row ? std::abs(std::as_const(newestOfN->Row->Values)[trHeight]) : 0);
  std::vector<TCellBox*> take;
  for (TCellBox* c : Cells) {
    // Cells of an earlier table box are settled, and a merged cell reaching further down gets its
    // bottom with its last row; neither takes part.
    if (c->Parent != Table) continue;
    if (c->Row && c->CellDef >= 0 && isMerged(*c->Row, c->CellDef) && c->MergeEndRow > n) continue;
    take.push_back(c);
    b = std::max(b, c->Bounds.Bottom);
  }
  for (TCellBox* c : take) {
    // The content is aligned inside the box, so the bottom has to be final first.
    c->Bounds.Bottom = b;
    c->AlignContent();
  }
  // Counter equals the number of header rows just when the last of them has been placed, so this
  // bottom is the height later parts keep free for them.
  if (StartsHere && Counter == Table->HeaderRowCount && Table->HeaderRowCount > 0) Table->HeaderHeight = b;
}

// The row after the previous cells (step 3's rule); the previous row itself
// when it is not complete.
std::int32_t TTableStep::NextRow(std::vector<TCellBox*>& Previous) {
  // Cells without a row give -1, which is raised to 0 so that the walk starts at the first row.
  std::int32_t n = -1;
  for (const TCellBox* c : Previous) n = std::max(n, rowIndexOf(c));
  if (n < 0) n = 0;
  if (!RowComplete(Doc, Previous, true)) return n;
  std::int32_t w = n + 1;
  while (w < Rows->Count && RowPaginated(RowAt(w))) ++w;
  bool ours = false;
  for (const TCellBox* c : Previous) ours |= c->Parent == Table;
  // Cells of an earlier box are not resized here; step 5 closed them when that box was finished.
  if (ours) SetRowBottoms(Previous);
  if (w < Rows->Count) {
    // Rows are placed already: a chain taken back later must not report
    // that nothing was placed.
    if (Counter > 0) F.Flags |= frMore;
    // Each new row may begin a chain of content to be kept together, and the chain has to be
    // opened before the row's own savepoint is taken.
    F.StartKeepChain(RowAt(w)->Range, Box, Table);
  }
  return w;
}

// Gives the paragraphs of a continuing cell a box of their own, although the area belongs to the
// merged cell above. The box has no height and does not count as room used; paragraphs already
// paginated are left alone.
void TTableStep::AddMergeContentBox(TTableRow* W, std::int32_t Par, std::int32_t CellIndex, std::int32_t Top) {
  if (Doc.GetPar(Par)->IsPaginated()) return;
  auto* m = static_cast<TCellBox*>(AllocBox(Table, bxCell));
  m->Flags = bfMergeContent | bfCell | bfStoryArea;
  m->StoryKind = Box->StoryKind;
  m->CellIndex = CellIndex;
  GetCellRange(Doc, Par, m->CellRange);
  m->Row = W;
  m->RowRange = W->Range;
  m->CellDef = CellIndex;
  m->MaxHeight = 0;
  const std::int32_t left = Table->Margins.Left + cellLeft(*W, CellIndex);
  m->Bounds = {left, Top, Table->Margins.Left + GetTableCellRight(*W, CellIndex), Top};
  Table->AddChild(m);
  TFragment range = m->CellRange;
  // The flag covers this one FormatBox call, so push and pop must stay paired around it.
  Doc.PushFlag(mfPartialGrowth);
  FormatBox(m, range);
  Doc.PopFlag();
}

// Shifts the finished cells to the table's alignment, taken from the first row for the whole
// table, and then records their common rectangle. It runs after the rows, since the shift depends
// on the outermost edges of all of them.
void TTableStep::FinishTableBox() {
  const TTableRow& first = *RowAt(0);
  const std::int32_t align = first.Values[trAlignment];
  if (align != 0 || !Print) {
    std::int32_t m = 0x7FFFFFFF, mx = static_cast<std::int32_t>(0x80000000u);
    for (std::int32_t i = 0; i < Rows->Count; ++i) {
      const TTableRow& r = *RowAt(i);
      m = std::min(m, GetTableRowLeft(r));
      const std::int32_t n = GetTableRowCellCount(r);
      if (n > 0) mx = std::max(mx, GetTableCellRight(r, n - 1));
    }
    // No row has cells, so the table counts as having no width.
    if (mx == static_cast<std::int32_t>(0x80000000u)) mx = m;
    const std::int32_t w = TableTextWidth();
    std::int32_t shift;
    // With w 9000 and edges at -100 and 5900, centring shifts by 1600 and puts the left edge at
    // 1500. Right alignment shifts by 3100, to end at 9000. Otherwise the shift is 100, which only
    // brings the negative edge back to 0.
    if (align == 1)
      shift = (w + m - mx) / 2 - m;
    else if (align == 2)
      shift = w - mx;
    else
      shift = std::max(0, -m);
    auto moveAll = [&](std::int32_t dx) {
      for (std::int32_t i = 0; i < Table->ChildCount(); ++i) {
        TBox* c = Table->Child(i);
        if (c->Flags & bfMergeContent) continue;
        c->Bounds.Left += dx;
        c->Bounds.Right += dx;
      }
    };
    if (shift != 0) moveAll(shift);
    // Outside print layout nothing may stay left of the margin, even when centring or right
    // alignment of a wide table has just moved it there.
    if (!Print) {
      std::int32_t leftmost = 0x7FFFFFFF;
      for (std::int32_t i = 0; i < Table->ChildCount(); ++i)
        if (!(Table->Child(i)->Flags & bfMergeContent)) leftmost = std::min(leftmost, Table->Child(i)->Bounds.Left);
      if (leftmost != 0x7FFFFFFF && leftmost < Table->Margins.Left) moveAll(Table->Margins.Left - leftmost);
    }
  }
  TBoxRect r{0x7FFFFFFF, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(0x80000000u)};
  bool any = false;
  // Measured after the shifts, so the rectangle holds the final positions; without a plain cell it
  // is left at its default.
  for (std::int32_t i = 0; i < Table->ChildCount(); ++i) {
    const TBox* c = Table->Child(i);
    if (!c->IsPlainCell()) continue;
    any = true;
    r.Left = std::min(r.Left, c->Bounds.Left);
    r.Top = std::min(r.Top, c->Bounds.Top);
    r.Right = std::max(r.Right, c->Bounds.Right);
    r.Bottom = std::max(r.Bottom, c->Bounds.Bottom);
  }
  Table->CellsRect = any ? r : TBoxRect{};
}

// Places as many rows as fit and returns true only when the table is finished and F.Range still
// holds content to go on with. Three savepoints guard the work: one for the table box, one for the
// current row and one for a chain to be kept together. Each is committed or rolled back according
// to how far placing got.
bool TTableStep::Run() {
  // 1.
  F.TakeSavepoint(TBoxFormatter::spTableBox);
  Rows = GetTableRows(Doc, F.Range.StartPos.Par, TableRange);
  // Asked before the table box joins its parent, so it describes the place where the table is put.
  AtTop = IsAtTopOfColumn(Box);
  Table = static_cast<TTableBox*>(AllocBox(Box, bxTable));
  Table->Flags = bfTable;
  Table->TableFirstPar = TableRange.StartPos.Par;
  Table->StoryKind = Box->StoryKind;
  std::int32_t top = Box->Margins.Top;
  for (std::int32_t i = 0; i < Box->ChildCount(); ++i) top += Box->Child(i)->Height();
  Table->Bounds = {0, top, Box->Width(), top};
  Table->Margins.Left = Box->Margins.Left;
  Table->Margins.Right = Box->Margins.Right;
  Box->AddChild(Table);
  // 2.
  std::vector<TCellBox*> previous;
  FindPreviousPart(previous);
  std::int32_t w;
  if (previous.empty()) {
    StartsHere = true;
    Table->Flags |= bfTableStarts;
    F.StartKeepChain(TableRange, Box, Table);
    // The width is worked out only where the table starts; later parts reuse the stored one, so a
    // different box does not spread the columns anew.
    PrepareRows(Doc, *Rows, TableTextWidth());
    if (Print) {
      // Only an unbroken run from the top counts: rows marked yes, yes, no, yes give 2 header
      // rows.
      while (Table->HeaderRowCount < Rows->Count && std::as_const(RowAt(Table->HeaderRowCount)->Values)[trHeaderRow])
        ++Table->HeaderRowCount;
      if (Table->HeaderRowCount > 0) Table->HeaderEndPar = RowAt(Table->HeaderRowCount - 1)->Range.EndPos.Par;
    }
    w = 0;
  } else {
    // 3.
    PrepareRows(Doc, *Rows, RowAt(0)->PreparedWidth);
    w = NextRow(previous);
  }
  // 4.
  bool failed = false;
  bool lastComplete = false;
  std::vector<TCellBox*> current;
  while (w < Rows->Count) {
    TTableRow* row = RowAt(w);
    const TTableRowValues& values = row->Values;  // read only: equal rows share their values
    row->RowIndex = w;
    // 4.1
    F.TakeSavepoint(TBoxFormatter::spRow);
    current.clear();
    failed = false;
    // 4.2
    const std::int32_t cellCount = GetTableRowCellCount(*row);
    std::int32_t par = row->Range.StartPos.Par;
    const std::int32_t rowEndPar = row->Range.EndPos.Par;
    TCellBox* previousCell = nullptr;
    // The paragraphs decide how many cells are walked, the row's definitions only their shape. A
    // cell beyond the last definition borrows it: with 3 definitions, the cell with index 4 uses
    // definition 2.
    for (std::int32_t j = 0; par < rowEndPar; ++j) {
      TFragment cellRange;
      GetCellRange(Doc, par, cellRange);
      const std::int32_t def = std::min(j, std::max(0, cellCount - 1));
      TCellBox* found = nullptr;
      if (cellCount > 0 && isContinuation(*row, def)) {
        // The merged cell above is recognised by its right edge, searching from the last cell
        // back. The continuing cell's paragraphs then remember the first paragraph of the cell
        // they belong to.
        for (std::size_t k = previous.size(); k-- > 0;) {
          TCellBox* c = previous[k];
          if (c->Row && c->CellDef >= 0 &&
              IsNearlyEqual(GetTableCellRight(*c->Row, c->CellDef), GetTableCellRight(*row, def))) {
            found = c;
            break;
          }
        }
        if (found)
          for (std::int32_t q = cellRange.StartPos.Par; q <= cellRange.EndPos.Par; ++q)
            Doc.GetPar(q)->SetMergedCellValue(found->CellRange.StartPos.Par);
      }
      std::int32_t cellTop = 0;
      // The top comes from the row above, from the height kept free for repeated header rows, or
      // from half the upper border: a shared width of 30 starts the cells at 15. Merged cells
      // reaching into this row are passed over, as their bottom is still open.
      if (Counter > 0) {
        for (std::size_t k = previous.size(); k-- > 0;) {
          const TCellBox* c = previous[k];
          if (c->Row && c->CellDef >= 0 && isMerged(*c->Row, c->CellDef) && c->MergeEndRow >= w) continue;
          cellTop = c->Bounds.Bottom;
          break;
        }
      } else if (!StartsHere && FirstPageBox && FirstPageBox->HeaderHeight > 0) {
        Table->HeaderRowCount = FirstPageBox->HeaderRowCount;
        Table->HeaderHeight = FirstPageBox->HeaderHeight;
        Table->HeaderEndPar = FirstPageBox->HeaderEndPar;
        cellTop = Table->HeaderHeight;
      } else if (Print || StartsHere) {
        cellTop = GetCellLayout(*row, def).Shared[1] / 2;
      }
      // The merged cell is in this table box already, so no second box is made. It joins current
      // all the same, so that later rows find it through previous.
      if (found && found->Parent == Table) {
        AddMergeContentBox(row, cellRange.StartPos.Par, j, cellTop);
        current.push_back(found);
        previousCell = found;
        par = cellRange.EndPos.Par + 1;
        continue;
      }
      auto* cell = static_cast<TCellBox*>(AllocBox(Table, bxCell));
      cell->Flags = bfCell | bfStoryArea;
      if (Counter == 0) cell->Flags |= bfFirstRowOnPage;
      cell->StoryKind = Box->StoryKind;
      // A merge carried over from an earlier box gets a new box with the identity of the first
      // cell. Its equal start position lets the content step find the earlier box and go on after
      // its last line.
      if (found) {
        cell->CellIndex = found->CellIndex;
        cell->CellRange = found->CellRange;
        cell->CellDef = found->CellDef;
        cell->MergeEndRow = found->MergeEndRow;
        cell->Row = found->Row;
        cell->RowRange = found->RowRange;
      } else {
        cell->CellIndex = j;
        cell->CellRange = cellRange;
        cell->CellDef = def;
        cell->Row = row;
        cell->RowRange = row->Range;
        cell->MergeEndRow = w;
        if (cellCount > 0 && GetTableCellMerge(*row, def) == cmMergedFirst) {
          const std::int32_t right = GetTableCellRight(*row, def);
          // Follows the merge down to its last row: begun in row 2 and continued in 3 and 4 but
          // not in 5, it ends at 4.
          for (std::int32_t r2 = w + 1; r2 < Rows->Count; ++r2) {
            const TTableRow& below = *RowAt(r2);
            bool continues = false;
            for (std::int32_t c2 = 0; c2 < GetTableRowCellCount(below) && !continues; ++c2)
              continues = isContinuation(below, c2) && IsNearlyEqual(GetTableCellRight(below, c2), right);
            if (!continues) break;
            cell->MergeEndRow = r2;
          }
        }
      }
      // Cells are chained to the right edge of the one before, so small differences between
      // boundaries leave no gap. An unset or smaller right edge gives zero width, not a negative
      // one.
      const std::int32_t left =
          j == 0 || !previousCell ? Table->Margins.Left + GetTableRowLeft(*row) : previousCell->Bounds.Right;
      std::int32_t right = Table->Margins.Left + (cellCount > 0 ? GetTableCellRight(*row, def) : 0);
      if (cellCount > 0 && GetTableCellRight(*row, def) == BoundaryUnset) right = left;
      cell->Bounds = {left, cellTop, std::max(left, right), cellTop};
      Table->AddChild(cell);
      if (found) AddMergeContentBox(row, cellRange.StartPos.Par, j, cellTop);
      // 4.4 Margins of the new cell.
      const TTableCellLayout& cl = GetCellLayout(*cell->Row, cell->CellDef);
      std::int32_t margin[4];  // left, top, right, bottom
      for (int k = 0; k < 4; ++k) margin[k] = std::max(0, values[trCellMargin + k]);
      static const int own[4] = {1, 0, 2, 3};  // the cell's own order: top, left, right, bottom
      // The row's margins are the default, and a cell's own value replaces them unless it is
      // unset.
      for (int k = 0; k < 4; ++k) {
        const std::int32_t v = TableCellValue(std::as_const(*cell->Row), cell->CellDef, tcMargin + own[k]);
        if (v != BoundaryUnset) margin[k] = std::max(0, v);
      }
      // At the sides the border shares the margin's room: a margin of 100 and a border of 30 give
      // 100. Above and below, half the shared border is added: 100 and 30 give 115.
      cell->Margins.Left = std::max(margin[0], cl.Effective[0] / 2);
      cell->Margins.Top = margin[1] + cl.Shared[1] / 2;
      cell->Margins.Right = std::max(margin[2], cl.Effective[2] / 2);
      cell->Margins.Bottom = margin[3] + cl.Shared[3] / 2;
      current.push_back(cell);
      previousCell = cell;
      par = cellRange.EndPos.Par + 1;
    }
    // 4.3 The row-end box.
    TCellBox* rowEnd = nullptr;
    if (!Doc.GetPar(rowEndPar)->IsPaginated() && !current.empty()) {
      rowEnd = static_cast<TCellBox*>(AllocBox(Table, bxCell));
      rowEnd->Flags = bfCell | bfStoryArea | bfRowEnd;
      rowEnd->StoryKind = Box->StoryKind;
      // The -1 values keep the row-end box out of the merge tests, which ask for a CellDef of 0 or
      // more.
      rowEnd->CellIndex = -1;
      rowEnd->CellDef = -1;
      MakeFragment(rowEndPar, 0, rowEndPar, 1, rowEnd->CellRange);
      rowEnd->Row = row;
      rowEnd->RowRange = row->Range;
      const TCellBox* last = current.back();
      const std::int32_t edge = last->Bounds.Right;
      std::int32_t rowTop = 0;
      bool own = false;
      for (std::size_t k = current.size(); k-- > 0;) {
        const TCellBox* c = current[k];
        if (c->Row == row) {
          rowTop = c->Bounds.Top;
          own = true;
          break;
        }
      }
      std::int32_t left = edge;
      // All cells of this row belong to merges from above, so the mark has no cell of its own to
      // line up with. If the latest row-end box has the same top, the new one goes to the right of
      // it, not over it.
      if (!own) {
        for (const TCellBox* c : current) rowTop = std::max(rowTop, c->Bounds.Top);
        for (std::int32_t i = Table->ChildCount() - 1; i >= 0; --i) {
          const TBox* c = Table->Child(i);
          if (!(c->Flags & bfRowEnd)) continue;
          if (c->Bounds.Top == rowTop) left = c->Bounds.Right;
          break;
        }
      }
      rowEnd->Bounds = {left, rowTop, left, rowTop};
      const std::int32_t lastDef = last->CellDef >= 0 ? last->CellDef : 0;
      rowEnd->Margins.Left = GetCellLayout(*last->Row, lastDef).Shared[2] / 2 + 20;
      Table->AddChild(rowEnd);
    }
    // 4.5 Content.
    for (TCellBox* cell : current) {
      // A merged cell filled while an earlier row was placed is not formatted twice.
      if (!cell->IsEmpty()) continue;
      const TCellBox* earlier = nullptr;
      for (const TCellBox* c : previous)
        if (TextPosEqual(c->CellRange.StartPos, cell->CellRange.StartPos)) earlier = c;
      if (!earlier) cell->Flags |= bfCellStarts;
      const bool earlierHasLines = earlier && !const_cast<TCellBox*>(earlier)->IsEmpty();
      if (earlier && !earlierHasLines) continue;
      TFragment range = cell->CellRange;
      if (earlier) {
        const TLine* l = const_cast<TCellBox*>(earlier)->FindLastLine(0);
        if (l && l->Par) {
          // The cell resumes after the last line placed earlier: a line starting at 40 with 25
          // characters gives offset 65. If that is the paragraph's end, the next paragraph starts
          // instead.
          range.StartPos = {l->Par->Index, l->FirstChar + l->CharCount(), 0, 0};
          if (range.StartPos.Offset >= l->Par->GetLength() && range.StartPos.Par < range.EndPos.Par)
            range.StartPos = {range.StartPos.Par + 1, 0, 0, 0};
        }
      }
      // Everything was placed earlier; the box stays empty, which RowComplete accepts as done.
      if (RangeIsEmpty(range)) continue;
      const std::uint8_t f = FormatBox(cell, range);
      if (f & frNothingPlaced) {
        failed = true;
        break;
      }
    }
    // 4.6 A row that may not break.
    if (!failed && (values[trKeepTogether] || !Print) && (Counter > 0 || !AtTop) &&
        !RowComplete(Doc, current, false)) {
      // Reached when a row that must stay whole is unfinished. As the first row at the top of a
      // column it is let through, since no better place would follow. A row with merged cells may
      // break as well.
      bool merged = false;
      for (std::int32_t c = 0; c < cellCount; ++c) merged |= isMerged(*row, c);
      if (!merged) failed = true;
    }
    // 4.7
    if (failed) {
      F.RollBack(TBoxFormatter::spRow);
    } else {
      if (rowEnd) {
        std::int32_t height = 0;
        for (std::size_t k = current.size(); k-- > 0;)
          if (current[k]->Row == row) {
            height = current[k]->Height();
            break;
          }
        rowEnd->MaxHeight = height;
        TFragment mark = rowEnd->CellRange;
        Doc.PushFlag(mfPartialGrowth);
        FormatBox(rowEnd, mark);
        Doc.PopFlag();
        std::int32_t markWidth = 0;
        const TPar* rp = Doc.GetPar(rowEndPar);
        if (rp->GetLineCount() > 0) {
          const TLine* l = rp->GetLine(0);
          if (l->CharCount() > 0 && static_cast<std::int32_t>(l->Positions().size()) > l->CharCount())
            markWidth = Doc.LayoutPixelsToTwips(
                UnscaleLayoutY(l->Positions()[static_cast<std::size_t>(l->CharCount())] - l->Positions()[0]));
        }
        // The mark's width is enlarged by a tenth, so 200 becomes 220; the boxes inside are then
        // stretched to match.
        rowEnd->Bounds.Right =
            rowEnd->Bounds.Left + rowEnd->Margins.Left + rowEnd->Margins.Right + markWidth * 11 / 10;
        for (std::int32_t i = 0; i < rowEnd->ChildCount(); ++i) {
          TBox* tb = rowEnd->Child(i);
          tb->Bounds.Right = tb->Bounds.Left + rowEnd->Width();
        }
      }
      ++Counter;
      // 4.8
      F.Commit(TBoxFormatter::spRow);
    }
    if (failed) break;
    lastComplete = RowComplete(Doc, current, true);
    // This row lies behind the chain and has been placed, so the chain can no longer need to move.
    if (F.HasSavepoint(TBoxFormatter::spKeepChain) && F.ChainEnd < row->Range.StartPos.Par)
      F.Commit(TBoxFormatter::spKeepChain);
    if (!lastComplete || w == Rows->Count - 1) break;
    // 4.9 A row of nothing but its row end leaves no cells to go on from;
    // the walk goes on below it, never back to the table's first row.
    previous = current;
    // NextRow also closes the finished row, so it must run before the next row takes its top from
    // these bottoms.
    w = std::max(NextRow(previous), w + 1);
  }
  // 5.
  std::vector<TCellBox*>& lastCells = failed ? previous : current;
  bool ours = false;
  for (const TCellBox* c : lastCells) ours |= c->Parent == Table;
  // Unlike SetRowBottoms, this also closes merged cells that go on in the next part, and leaves
  // the row's set height aside.
  if (ours && !lastCells.empty()) {
    std::int32_t b = 0;
    for (const TCellBox* c : lastCells)
      if (c->Parent == Table) b = std::max(b, c->Bounds.Bottom);
    for (TCellBox* c : lastCells) {
      if (c->Parent != Table) continue;
      c->Bounds.Bottom = b;
      c->AlignContent();
    }
    if (StartsHere && Counter == Table->HeaderRowCount && Table->HeaderRowCount > 0) Table->HeaderHeight = b;
  }
  // 6.
  bool go = false;
  if (Table->IsEmpty()) {
    F.RollBack(TBoxFormatter::spTableBox);
    // A chain already at the top gains nothing by moving and is kept; otherwise it is taken back
    // as a whole.
    if (F.HasSavepoint(TBoxFormatter::spKeepChain)) {
      if (F.ChainAtTop)
        F.Commit(TBoxFormatter::spKeepChain);
      else
        F.RollBack(TBoxFormatter::spKeepChain);
    }
    if (!(F.Flags & frMore)) F.Flags |= frNothingPlaced;
    return false;
  }
  if (!failed && lastComplete && w >= Rows->Count - 1) {
    Table->Flags |= bfTableEnds;
    const std::int32_t end = TableRange.EndPos.Par;
    if (end < F.Range.EndPos.Par) {
      F.Range.StartPos = {end + 1, 0, 0, 0};
      F.Flags |= frMore;
    } else {
      F.Range.StartPos = F.Range.EndPos;
      F.Flags &= static_cast<std::uint8_t>(~frMore);
      F.Flags |= frFinished;
    }
    FinishTableBox();
    if (F.HasSavepoint(TBoxFormatter::spKeepChain) &&
        (RangeIsEmpty(F.Range) || F.ChainEnd < F.Range.StartPos.Par))
      F.Commit(TBoxFormatter::spKeepChain);
    go = !(F.Flags & frNothingPlaced) && !RangeIsEmpty(F.Range);
  } else {
    // F.Range is not moved past the table here; the next part finds its row through
    // FindPreviousPart.
    F.Flags |= frMore;
    FinishTableBox();
    if (F.HasSavepoint(TBoxFormatter::spKeepChain)) {
      if (failed) {
        if (F.ChainAtTop) {
          F.Commit(TBoxFormatter::spKeepChain);
        } else {
          F.RollBack(TBoxFormatter::spKeepChain);
          // The chain may have begun before the table (the table box is gone
          // with it) or at one of its rows.
          if (!F.HasSavepoint(TBoxFormatter::spTableBox)) {
            if (!(F.Flags & frMore)) F.Flags |= frNothingPlaced;
            return false;
          }
          // The chain began at the first row placed here, so taking it back left an empty table
          // box, which goes too.
          if (Table->IsEmpty()) {
            F.RollBack(TBoxFormatter::spTableBox);
            if (!(F.Flags & frMore)) F.Flags |= frNothingPlaced;
            return false;
          }
        }
      } else if (F.ChainEnd < RowAt(std::min(w, Rows->Count - 1))->Range.StartPos.Par) {
        F.Commit(TBoxFormatter::spKeepChain);
      }
    }
  }
  F.Commit(TBoxFormatter::spTableBox);
  return go;
}

}  // namespace

// Each call works with a fresh TTableStep; what must last is in the formatter, the boxes and the
// rows.
bool TBoxFormatter::TableStep() { return TTableStep(*this).Run(); }

bool TableHasRows(TDoc& Doc, std::int32_t Par) {
  TFragment range;
  return GetTableRows(Doc, Par, range)->Count > 0;
}

// True for a row end with no cell content before it: the preceding paragraph is outside a table or
// is itself a row end.
bool IsLoneRowEnd(const TDoc& Doc, std::int32_t Par) {
  return IsRowEndPar(Doc, Par) && (!IsParInTable(Doc, Par - 1) || IsRowEndPar(Doc, Par - 1));
}
