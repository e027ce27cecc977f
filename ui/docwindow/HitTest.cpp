// Hit testing of the document view (see HitTest.h).
#include "ui/docwindow/HitTest.h"

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/settings/Options.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/Scaling.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"

namespace {

TPage* pageAt(TDoc& Doc, std::int32_t I) { return Doc.Pages->Get<TPage>(I); }

// Both draft modes count as one here: findPage ignores the horizontal position in them.
bool isDraft(const TDoc& Doc) { return Doc.ViewMode == vmDraft || Doc.ViewMode == vmDraftWrapped; }

// Step 2: the page under the point, -1 when none; sets AbovePage.
std::int32_t findPage(TDoc& Doc, POINT P, TDocHitInfo& Hit) {
  const std::int32_t count = Doc.Pages->Count;
  if (count == 0) return -1;
  // The search covers the visible pages and one neighbour on either side, clamped to valid
  // indexes, so a page just outside the view can still claim a point near its edge.
  const std::int32_t first = std::max(0, GetFirstVisiblePage(Doc) - 1);
  const std::int32_t last = std::min(count - 1, GetLastVisiblePage(Doc) + 1);
  for (std::int32_t i = first; i <= last; ++i) {
    TPageRect r;
    GetPageRect(Doc, i, r);
    if (Doc.ViewMode == vmPrintLayout && !Doc.PrintPreview) {
      // The band is the 5 pixels above the page and the page's own first pixel row: with Top 100
      // it takes y 95 to 100. With Top 10 or less and bit 0x8 clear it grows by 5 pixels, so Top 8
      // takes y -2 to 8. It is tested before the page's inside, so that first row belongs to the
      // band.
      const std::int32_t extra = (r.Top <= 10 && !(Options.View.Flags & 0x8)) ? 5 : 0;
      if (P.x >= r.Left && P.x < r.Right && P.y >= r.Top - 5 - extra && P.y < r.Top + 1) {
        Hit.AbovePage = true;
        // Returning -1 makes DocHitTest stop at once, so AbovePage is then the one finding in Hit.
        return -1;
      }
    }
    const bool inY = P.y >= r.Top && P.y < r.Bottom;
    if (inY && (isDraft(Doc) || (P.x >= r.Left && P.x < r.Right))) return i;
  }
  // A draft view still gives a page when no tested page held the point: the last page from its top
  // downwards, otherwise page 0. With at least one page, a draft point therefore never ends as -1.
  if (isDraft(Doc)) {
    TPageRect r;
    GetPageRect(Doc, count - 1, r);
    return P.y >= r.Top ? count - 1 : 0;
  }
  return -1;
}

// The outermost header or footer area holding Box, nil when Box is in none.
TBox* headerFooterArea(TBox* Box) {
  // The walk goes outwards and overwrites area at each match, so the value left at the end is the
  // outermost one.
  TBox* area = nullptr;
  for (TBox* b = Box; b && b->Kind != bxPage; b = b->Parent)
    if (b->StoryKind == StoryHeadersFooters) area = b;
  return area;
}

bool isSpace(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const TPar* p = Doc.GetPar(Par);
  return Offset >= 0 && Offset < p->GetLength() && p->CharText().Data[Offset] == ' ';
}

bool isObjectChar(TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const TPar* p = Doc.GetPar(Par);
  if (Offset < 0 || Offset >= p->GetLength()) return false;
  const auto c = static_cast<std::uint8_t>(p->CharText().Data[Offset]);
  return c == 10 || c == 11;
}

// Gives the 16-bit unit stored at Offset, or 0 when the offset is out of range or holds no wide
// character. The byte test comes first, so the content cursor is built just for wide characters. 0
// lies in neither surrogate range, so SplitsSurrogatePair needs no separate failure check.
char16_t wideUnitAt(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const TPar* p = Doc.GetPar(Par);
  if (Offset < 0 || Offset >= p->GetLength() || p->CharText().Data[Offset] != ctWideChar) return 0;
  const TContentCursor k = ContentAt(*p, Offset);
  if (k.AtEnd() || !k.IsCharRecord()) return 0;
  return WideCharOfRecord(k.Code(), k.Value());
}

// The paragraph whose text the box holds, for the check of inactive stories.
bool inInactiveStory(TDoc& Doc, const TCellBox& Cell) {
  // A paragraph index outside the document counts as inactive too, which keeps such a cell out of
  // the selection zones and guards the call that follows.
  const std::int32_t par = Cell.CellRange.StartPos.Par;
  return par < 0 || par >= Doc.GetParCount() || !Doc.IsParInActiveStory(par);
}

// A cell of a table that lies inside another table's cell.
bool isNestedCell(const TBox& Cell) {
  for (const TBox* b = Cell.Parent; b && b->Kind != bxPage; b = b->Parent)
    if (b->Flags & bfCell) return true;
  return false;
}

// Needs Hit.Box and Hit.Cell from step 5a. The cell and column strips are measured on that cell
// first; the row search below may then replace Hit.Cell.
void selectionZones(TDoc& Doc, POINT P, TDocHitInfo& Hit) {
  if (auto* cell = dynamic_cast<TCellBox*>(Hit.Cell); cell && cell->IsPlainCell() && !inInactiveStory(Doc, *cell)) {
    std::int32_t x = 0, y = 0;
    cell->GetAbsolutePos(0, 0, x, y);
    const std::int32_t w = cell->PixelBounds.Width(), h = cell->PixelBounds.Height();
    // For a cell at x 100, y 50 and 20 pixels high the strip is x 102 to 105 and y 51 to 68. The
    // max keeps it empty for cells of 2 pixels or less.
    Hit.OnCellSelectZone = P.x >= x + 2 && P.x < x + 6 && P.y >= y + 1 && P.y < y + 1 + std::max(0, h - 2);
    // This strip crosses the cell strip near the top left corner, so both flags can be set for one
    // point there; a caller has to choose which goes first.
    Hit.OnColumnSelectZone = !isNestedCell(*cell) && (cell->Flags & bfCellStarts) && P.y >= y + 1 && P.y < y + 5 &&
                             P.x >= x + 1 && P.x < x + 1 + std::max(0, w - 2);
  }
  // The deepest box is the table itself when the point lies on the table but in none of its cells,
  // as in the room beside an indented row.
  if (Hit.Box && Hit.Box->Kind == bxTable) {
    // From the last cell to the first: the first the point lies left of, beside it.
    for (std::int32_t k = Hit.Box->ChildCount() - 1; k >= 0; --k) {
      auto* cell = dynamic_cast<TCellBox*>(Hit.Box->Child(k));
      if (!cell || !cell->IsPlainCell() || inInactiveStory(Doc, *cell)) continue;
      std::int32_t x = 0, y = 0;
      cell->GetAbsolutePos(0, 0, x, y);
      // The 5 pixels next to the cell are left out: a cell at x 100 takes points up to x 94.
      if (P.x < x - 5 && P.y >= y && P.y < y + cell->PixelBounds.Height()) {
        Hit.OnRowSelectZone = true;
        Hit.Cell = cell;
        break;
      }
    }
  }
}

// Step 8e: the fields and notes at the hit position. X is the point's x
// and PosX the x of CaretPos, both relative to the line's box.
void fieldsAtCaret(TDoc& Doc, TDocHitInfo& Hit, std::int32_t X, std::int32_t PosX) {
  // Looks up a field and drops it when it begins exactly at Pos and the point is not right of
  // PosX: with PosX 40, X 40 gives nil and X 41 gives the field. A field that began earlier is
  // returned wherever the point is.
  const auto at = [&](const TTextPos& Pos, std::uint8_t Kind, std::uint8_t Code,
                      const TFieldTypeSet* Skip) -> TField* {
    TField* f = Doc.FindFieldAt(Pos, nullptr, Skip, Code, Kind);
    if (f && CompareTextPos(f->Range.StartPos, Pos) == 0 && X <= PosX) return nullptr;
    return f;
  };
  // Built once on first use. Hyperlinks are skipped here because they get their own lookup into
  // HyperlinkAtCaret, so a link does not hide the code field around it.
  static const TFieldTypeSet skipped = [] {
    TFieldTypeSet s;
    for (std::uint8_t code : {ftIndex, ftToc, ftHyperlink}) s.set(code);
    return s;
  }();
  const TTextPos& caret = Hit.CaretPos;
  Hit.FieldAtCaret = at(caret, FieldKindCode, 255, &skipped);
  Hit.HyperlinkAtCaret = at(caret, FieldKindCode, ftHyperlink, nullptr);
  Hit.NoteItem2 = at(caret, FieldKindNoteText, 255, nullptr);
  // CharPos carries HitNone over a space and would be no valid offset to search at, so the caret
  // position stands in.
  const TTextPos noteAt = Hit.CharPos.Offset == HitNone ? caret : Hit.CharPos;
  Hit.NoteItem3 = at(noteAt, FieldKindNoteReference, 255, nullptr);
  const std::int32_t story = Doc.GetStoryOfPar(noteAt.Par);
  if (story == StoryFootnotes || story == StoryEndnotes) Hit.NoteItem4 = at(noteAt, FieldKindNoteMark, 255, nullptr);
}

// Left and top are inside, right and bottom outside, so two rectangles that share an edge never
// both hold a point.
bool inRect(POINT P, std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
  return P.x >= Left && P.x < Right && P.y >= Top && P.y < Bottom;
}

// Step 5e: the table whose handles the view shows while the point is near
// it, else the table holding Box when the point is beside it.
TTableBox* tableNear(TDoc& Doc, POINT P, const TDocHitInfo& Hit) {
  // Table boxes whose first paragraph is out of range or in an inactive story are refused; the
  // range test must come before the story lookup.
  auto usable = [&](TBox* Table) {
    auto* t = static_cast<TTableBox*>(Table);
    return t->TableFirstPar >= 0 && t->TableFirstPar < Doc.GetParCount() && Doc.IsParInActiveStory(t->TableFirstPar);
  };
  auto near = [&](TBox* Table, std::int32_t Dx, std::int32_t Dy) {
    std::int32_t x = 0, y = 0;
    Table->GetAbsolutePos(0, 0, x, y);
    return inRect(P, x - Dx, y - Dy, x + Table->PixelBounds.Width() + Dx, y + Table->PixelBounds.Height() + Dy);
  };
  // The table already showing its handles is tried first and with the wider margin, so it keeps
  // them while the mouse moves out to reach them. At (100,100) and 200 by 50 pixels it holds x 70
  // to 329 and y 85 to 164.
  if (Doc.LayoutState && Doc.LayoutState->CurrentTable) {
    TTableBox* current = Doc.LayoutState->CurrentTable;
    if (usable(current) && near(current, 30, 15)) return current;
  }
  // Overwritten on the way out, so the outermost table around the box is taken. It gets no
  // vertical margin, just 30 pixels at either side.
  TBox* table = nullptr;
  for (TBox* b = Hit.Box; b && b->Kind != bxPage; b = b->Parent)
    if (b->Kind == bxTable) table = b;
  if (table && usable(table) && near(table, 30, 0)) return static_cast<TTableBox*>(table);
  return nullptr;
}

// The cell boxes of a table box by row, top to bottom, each row's cells left to right.
std::vector<std::vector<TCellBox*>> cellRows(TBox& Table) {
  // Cells are grouped by their Row pointer. A group is created together with its first cell, so no
  // row is empty and front() may be used on every one, here and in edgeMarkerAt.
  std::vector<std::vector<TCellBox*>> rows;
  for (std::int32_t k = 0; k < Table.ChildCount(); ++k) {
    auto* cell = dynamic_cast<TCellBox*>(Table.Child(k));
    if (!cell || !cell->Row || !cell->IsPlainCell()) continue;
    auto it = std::find_if(rows.begin(), rows.end(), [cell](const auto& r) { return r.front()->Row == cell->Row; });
    if (it == rows.end()) rows.push_back({cell});
    else it->push_back(cell);
  }
  // The cells must be sorted before the rows: the row sort compares front(), which has to be the
  // leftmost cell by then. The callers also take front() as the row's left end.
  for (auto& r : rows)
    std::sort(r.begin(), r.end(), [](const TCellBox* a, const TCellBox* b) { return a->PixelBounds.Left < b->PixelBounds.Left; });
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.front()->PixelBounds.Top < b.front()->PixelBounds.Top; });
  return rows;
}

// Step 9: the edge marker of Table under the point.
void edgeMarkerAt(TDoc& Doc, POINT P, TTableBox& Table, TTableEdgeMarker& Marker) {
  // Tries row markers, then the marker below the table, then column markers; the first match ends
  // the search because each part checks Marker.Kind. Marker must come in with Kind 0, and it stays
  // so when nothing matches.
  const std::int32_t size = EdgeMarkerSize(), half = size / 2;
  const auto rows = cellRows(Table);
  if (rows.empty()) return;
  auto position = [](const TBox* Box, std::int32_t& X, std::int32_t& Y) { Box->GetAbsolutePos(0, 0, X, Y); };
  // A row marker at a row's top, just left of the row's first cell.
  for (auto r = rows.rbegin(); r != rows.rend() && !Marker.Kind; ++r) {
    std::int32_t x = 0, y = 0;
    position(r->front(), x, y);
    // The point must be within 4 pixels of the row's top and in the 3 pixel columns ending at x.
    // Rows are tried from the bottom, so with tops at 100 and 106 a point at y 103 goes to the
    // lower row.
    if (std::abs(P.y - y) > 4 || !(x - 3 < P.x && P.x <= x)) continue;
    Marker.Kind = 1;
    Marker.Row = r->front()->Row;
    // The zone is much wider than the strip that triggers it: with size 20, x 50 and y 100 it is
    // 30 to 50 across and 90 to 110 down. DocHitTest keeps the marker while the point stays in the
    // zone, so the mouse can move onto it.
    Marker.Zone = RECT{x - size, y - half, x, y - half + size};
  }
  // The marker below the table, at the bottom row's first cell.
  if (!Marker.Kind && (Table.Flags & bfTableEnds)) {
    const auto& bottom = rows.back();
    std::int32_t x = 0, y = 0;
    position(bottom.front(), x, y);
    const std::int32_t corner = y + bottom.front()->PixelBounds.Height();
    std::int32_t tx = 0, ty = 0;
    position(&Table, tx, ty);
    const std::int32_t tableBottom = ty + Table.PixelBounds.Height();
    if (x - 3 < P.x && P.x <= x && std::abs(P.y - tableBottom) <= 4) {
      // The row's right end is the largest right edge among its cells. With x 50 and a right end
      // of 350 the width becomes 302.
      std::int32_t right = x;
      for (const TCellBox* c : bottom) {
        std::int32_t cx = 0, cy = 0;
        position(c, cx, cy);
        right = std::max(right, cx + c->PixelBounds.Width());
      }
      Marker.Kind = 1;
      Marker.Row = nullptr;
      Marker.Width = right - x + 2;
      Marker.Zone = RECT{x - size, corner - half, x, corner - half + size};
    }
  }
  // A column marker above the table, at a column boundary.
  if (!Marker.Kind && (Table.Flags & bfTableStarts)) {
    std::int32_t tx = 0, ty = 0;
    position(&Table, tx, ty);
    const TCellBox* first = rows.front().front();
    std::int32_t fx = 0, fy = 0;
    position(first, fx, fy);
    if (std::abs(P.y - fy) > 4) return;
    std::int32_t leftTwips = 0, rightTwips = 0;
    first->GetCellExtent(leftTwips, rightTwips);
    // The column edges are twips from the table's own origin, not from the first cell. Taking the
    // cell's left extent off its pixel position gives that origin: a cell at 120 whose extent
    // starts 8 pixels in puts it at 112.
    const std::int32_t x0 = fx - Doc.TwipsToPixelsX(leftTwips);
    const std::vector<std::int32_t> edges = GetTableColumnEdges(Doc, Table.TableFirstPar, nullptr, true);
    // Goes from the last edge to the first, so where two boundaries are both within 4 pixels the
    // later one in the list wins.
    for (auto e = edges.rbegin(); e != edges.rend(); ++e) {
      const std::int32_t at = x0 + Doc.TwipsToPixelsX(*e);
      if (std::abs(P.x - at) > 4) continue;
      Marker.Kind = 2;
      Marker.Edge = *e;
      Marker.Zone = RECT{at - half, fy - size, at - half + size, fy};
      break;
    }
  }
}

std::int32_t edgeMarkerSize = EdgeMarkerSize96;

}  // namespace

std::int32_t EdgeMarkerSize() { return edgeMarkerSize; }

// Scales from the constant and not from the current size, so calling it again does not scale
// twice.
void RescaleEdgeMarkerSize() { edgeMarkerSize = ScaleByScreenDpi(EdgeMarkerSize96); }

std::uint8_t ObjectHandleAt(const RECT& R, POINT Point, std::int32_t Half) {
  // Half is half a handle's side, c and m the centre of R. The corners below list the top left
  // points of eight squares of side 2h, in the order of the handle numbers. For R 100,100 to
  // 200,180 and Half 4, the first square covers 96 to 103 both ways and the third x 192 to 199.
  const std::int32_t h = Half, c = R.left + (R.right - R.left) / 2, m = R.top + (R.bottom - R.top) / 2;
  const std::int32_t h15 = h + h / 2;
  const POINT corners[8] = {{R.left - h, R.top - h},    {c - h15, R.top - h},    {R.right - 2 * h, R.top - h},
                            {R.left - h, m - h15},      {R.right - 2 * h, m - h15}, {R.left - h, R.bottom - h},
                            {c - h15, R.bottom - h},    {R.right - 2 * h, R.bottom - h}};
  std::uint8_t best = 0;
  std::int32_t bestDistance = 0;
  for (std::uint8_t k = 0; k < 8; ++k) {
    const POINT& o = corners[k];
    if (Point.x < o.x || Point.x >= o.x + 2 * h || Point.y < o.y || Point.y >= o.y + 2 * h) continue;
    const std::int32_t distance = std::abs(Point.x - (o.x + h)) + std::abs(Point.y - (o.y + h));
    // The best == 0 test is needed because bestDistance starts at 0 and would refuse a first match
    // off its centre. The <= lets a later handle win a tie, which matters on small objects whose
    // handles overlap.
    if (best == 0 || distance <= bestDistance) {
      best = static_cast<std::uint8_t>(k + 1);
      bestDistance = distance;
    }
  }
  return best;
}

bool SplitsSurrogatePair(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  // At offset 0 no unit stands before the position, so it cannot split a pair. At the paragraph's
  // end wideUnitAt gives 0 for the low half and the answer is false as well.
  if (Par < 0 || Par >= Doc.GetParCount() || Offset <= 0) return false;
  const char16_t low = wideUnitAt(Doc, Par, Offset), high = wideUnitAt(Doc, Par, Offset - 1);
  return low >= 0xDC00 && low <= 0xDFFF && high >= 0xD800 && high <= 0xDBFF;
}

TField* HeaderFooterAtHit(TDoc& Doc, const TDocHitInfo& Hit) {
  // The page index is checked against the present page list, but Hit.Box is followed as a raw
  // pointer, so Hit must come from the current layout.
  if (!Doc.Pages || Hit.Pos.Page < 0 || Hit.Pos.Page >= Doc.Pages->Count) return nullptr;
  TPage* page = Doc.Pages->Get<TPage>(Hit.Pos.Page);
  for (TBox* b = Hit.Box; b && b != page; b = b->Parent) {
    if (b == page->HeaderBox) return page->HeaderField;
    if (b == page->FooterBox) return page->FooterField;
  }
  return nullptr;
}

// The return value says whether the point is outside the spotlight, not whether text was found;
// for that, test Hit.Pos.Par against HitNone. The early returns for a missing page or caret line
// give false without the spotlight test. Later failures jump to done, keeping the box, cell and
// table results found so far.
bool DocHitTest(TDoc& Doc, POINT P, TDocHitInfo& Hit, std::uint8_t StoryKinds, bool KeyboardPoint,
                const TTableEdgeMarker* Marker) {
  // 1.
  Hit = TDocHitInfo{};
  TLayoutContext& context = GetDocLayoutContext(Doc);
  TLine* line = nullptr;
  std::int32_t x = 0, y = 0;  // the point relative to the line's box
  if (KeyboardPoint) {
    // 2. The caret stands for the point.
    Hit.Pos = Doc.Caret;
    TPar* par = Doc.GetPar(Doc.Caret.Par);
    // The caret may name a line that the layout does not have. Pos was copied from the caret, so
    // its Par must then be reset to mark that there is no text.
    if (Doc.Caret.Line >= 0 && Doc.Caret.Line < par->GetLineCount()) line = par->GetLine(Doc.Caret.Line);
    if (!line || !line->Box) {
      Hit.Pos.Par = HitNone;
      return false;
    }
    // A keyboard point skips steps 3 to 6a, so its cell, table, zones and edge marker stay unset.
    Hit.TextBox = Hit.Box = line->Box;
  } else {
    Hit.Pos.Page = findPage(Doc, P, Hit);
    // 3.
    if (Hit.Pos.Page < 0) return false;
    // 4.
    TPage* page = pageAt(Doc, Hit.Pos.Page);
    // FindBoxAt works in coordinates relative to the page, while GetAbsolutePos and the zone tests
    // use view coordinates; the two must not be mixed.
    const std::int32_t px = P.x - page->PixelBounds.Left, py = P.y - page->PixelBounds.Top;
    // A text box found outside the box under the point (the nearest lines of
    // a neighbour) gives way to one inside that box when it has any.
    const auto repair = [&](TStorySet Stories) {
      // The text box is kept when it is the box under the point or lies inside it; the walk up the
      // parents checks the latter.
      if (!Hit.TextBox || !Hit.Box || Hit.TextBox == Hit.Box) return;
      for (const TBox* b = Hit.TextBox->Parent; b; b = b->Parent)
        if (b == Hit.Box) return;
      std::int32_t bx = 0, by = 0;
      Hit.Box->GetPagePos(0, 0, bx, by);
      if (TBox* inside = Hit.Box->FindBoxWithin(px - bx, py - by, false, Stories)) Hit.TextBox = inside;
    };
    if (StoryKinds != 0) {
      Hit.Box = page->FindBoxAt(px, py, true, StoryKinds);
      Hit.TextBox = page->FindBoxAt(px, py, false, StoryKinds);
      repair(StoryKinds);
    } else {
      // The box is searched in all stories even where text is not wanted, so Hit.Box can be in a
      // header or footer while TextBox stays nil.
      Hit.Box = page->FindBoxAt(px, py, true, 0);
      TBox* area = Hit.Box ? headerFooterArea(Hit.Box) : nullptr;
      if (Doc.EditedHeaderFooter) {
        // Only the edited header or footer gives text; the body gives none.
        if (area && Doc.EditedPage == Hit.Pos.Page)
          Hit.TextBox = page->FindBoxAt(px, py, false, static_cast<std::uint8_t>(1u << StoryHeadersFooters));
      } else if (!area) {
        Hit.TextBox = page->FindBoxAt(px, py, false, StoriesBody);
        repair(StoriesBody);
      }
    }
    // A box without lines cannot give a position. The steps for cells and tables still run, as
    // they need just Hit.Box.
    if (!Hit.TextBox || !Hit.TextBox->LineCount()) {
      Hit.TextBox = nullptr;
    }
    // 5a. The cell under the point; anywhere in a selected cell, its empty
    // space too, is on the selection.
    for (TBox* b = Hit.Box; b && b->Kind != bxPage; b = b->Parent)
      if (b->Flags & bfCell) {
        Hit.Cell = b;
        break;
      }
    if (auto* cell = dynamic_cast<TCellBox*>(Hit.Cell); cell && !Doc.Selection->IsEmpty()) {
      std::int32_t x = 0, y = 0;
      cell->GetAbsolutePos(0, 0, x, y);
      const TFragment& range = cell->CellRange;
      bool selected = false;
      for (std::int32_t i = 0; i < Doc.Selection->GetCount() && !selected; ++i) {
        const TFragment& f = *Doc.Selection->GetItem(i);
        // One fragment has to cover the cell's whole range. A selection of some words in the cell
        // does not count here; it is judged by the text position in 7b.
        selected = CompareTextPos(f.StartPos, range.StartPos) <= 0 && CompareTextPos(range.EndPos, f.EndPos) <= 0;
      }
      if (selected && inRect(P, x, y, x + cell->PixelBounds.Width(), y + cell->PixelBounds.Height()))
        Hit.InSelection = true;
    }
    // 5b, 5c. The selection zones.
    selectionZones(Doc, P, Hit);
    // 5e, 5g. The table near the point and its edge markers, not over its move handle.
    Hit.Table = tableNear(Doc, P, Hit);
    if (Hit.Table) {
      const TBoxRect& m = Hit.Table->MoveHandleRect;
      std::int32_t mx = 0, my = 0;
      Hit.Table->GetAbsolutePos(m.Left, m.Top, mx, my);
      // The move handle is stored relative to the table box and counts in print layout, on the
      // part of the table that holds its start. Over it no edge marker is looked for, so the two
      // cannot compete for one click.
      const bool onMoveHandle = Doc.ViewMode == vmPrintLayout && (Hit.Table->Flags & bfTableStarts) &&
                                m.Width() > 0 && inRect(P, mx, my, mx + m.Width(), my + m.Height());
      if (!onMoveHandle) {
        // The last marker is reused when it belongs to the same table and the point is still in
        // its zone. Comparing TablePar keeps a marker of another table from being carried over.
        if (Marker && Marker->Kind && Marker->TablePar == Hit.Table->TableFirstPar &&
            inRect(P, Marker->Zone.left, Marker->Zone.top, Marker->Zone.right, Marker->Zone.bottom)) {
          Hit.EdgeMarker = *Marker;
        } else {
          edgeMarkerAt(Doc, P, *Hit.Table, Hit.EdgeMarker);
          if (Hit.EdgeMarker.Kind) Hit.EdgeMarker.TablePar = Hit.Table->TableFirstPar;
        }
      }
    }
    if (!Hit.TextBox) goto done;
    // 6a. The line: the last one whose top is at or above the point.
    std::int32_t bx = 0, by = 0;
    Hit.TextBox->GetAbsolutePos(Hit.TextBox->PixelMargins().Left, Hit.TextBox->PixelMargins().Top, bx, by);
    const std::int32_t ry = P.y - by;
    for (std::int32_t i = 0; i < Hit.TextBox->LineCount(); ++i) {
      TLine* l = Hit.TextBox->Line(i);
      if (!l) continue;
      // The first line is taken whatever its top, so a point above the text gives the first line
      // and one below it the last. With tops at 0, 20 and 40, ry 25 gives the second line. The
      // break relies on the lines being in order from top to bottom.
      if (!line || Doc.TwipsToPixelsX(l->Top) <= ry) line = l;
      else break;
    }
    if (!line) goto done;
    x = P.x - bx;
    y = ry - Doc.TwipsToPixelsX(line->Top);
  }
  {
    Hit.Line = line;
    Hit.Pos.Par = line->Par->Index;
    Hit.Pos.Line = line->Index;
    std::int32_t index = 0;
    if (KeyboardPoint) {
      // Both flags are set so that the later steps for links, fields and objects, which ask for a
      // point inside the line, also run for the caret. The clamp keeps the index valid for this
      // line.
      Hit.InLineX = Hit.InLineY = true;
      index = std::clamp(Doc.Caret.Offset - line->FirstChar, 0, line->CharCount());
      x = Doc.ZoomValue(line->GetCharX(context, index));
    } else {
      // 6b-d.
      Hit.InLineX = true;
      // Keeps the raw x, before it is clamped to the text below.
      Hit.LineX = x;
      const std::int32_t start = Doc.ZoomValue(line->GetCharX(context, 0));
      const std::int32_t end = Doc.ZoomValue(line->GetCharX(context, line->CharCount()));
      if (x > end) {
        x = end;
        Hit.InLineX = false;
      } else if (x < start) {
        const bool label = line->ShowsListLabel();
        // A point slightly left of the text is not yet LeftOfText: the slack is 10 pixels, or 5
        // beside a list label. With start 30 the flag needs x below 20, or below 25 with a label.
        if (x < start - 10 / (label ? 2 : 1)) {
          Hit.LeftOfText = true;
          // The label (bullet or number) stands just left of the text.
          if (label && line->Par->LabelPar->GetLineCount() > 0) {
            TLine* ll = line->Par->LabelPar->GetLine(0);
            const std::int32_t width = Doc.ZoomValue(ll->GetCharX(context, ll->CharCount()) - ll->GetCharX(context, 0));
            // With start 60 and a label 18 pixels wide, x 43 to 54 is on the label; the 5 pixels
            // next to the text were already excluded above.
            Hit.OnListLabel = x > start - width;
          }
        }
        // Clamped after the label test, which needs the raw x. From here on the point counts as
        // standing on the first boundary.
        x = start;
        Hit.InLineX = false;
      }
      // Both ends count, and a line painted with no height still takes y 0 and 1.
      Hit.InLineY = y >= 0 && y <= std::max(1, PaintHeight(line, Doc));
      // 7. The first boundary at or right of x.
      index = -1;
      // A line of n characters has n + 1 boundaries, hence the <=.
      for (std::int32_t i = 0; i <= line->CharCount(); ++i)
        if (Doc.ZoomValue(line->GetCharX(context, i)) >= x) {
          index = i;
          break;
        }
      if (index < 0) goto done;
    }
    const std::int32_t bxAt = Doc.ZoomValue(line->GetCharX(context, index));
    // 7a.
    Hit.CaretPos = TTextPos{line->Par->Index, line->FirstChar + index - (index > 0 && bxAt > x ? 1 : 0), 0, line->Index};
    if (KeyboardPoint) {
      Hit.CaretPos = Hit.Pos;
      Hit.InSelection = !Doc.Selection->IsEmpty();
    } else if (Hit.InLineY && Hit.InLineX && !Doc.Selection->IsEmpty() && !Doc.Flag(mfLabelSelection) &&
               PosInCompoundFragment(Hit.CaretPos, *Doc.Selection)) {
      // 7b. Unless every selected fragment starts at or after the end of this line.
      bool anyBefore = false;
      // The end of a wrapped line and the start of the next share one offset. With a line of
      // offsets 0 to 19 and a selection from 20, a point at the line's end gives CaretPos 20,
      // which is in the selection although nothing on this line is selected.
      const std::int32_t lineEnd = line->FirstChar + line->CharCount();
      for (std::int32_t i = 0; i < Doc.Selection->GetCount(); ++i) {
        const TTextPos& s = Doc.Selection->GetItem(i)->StartPos;
        if (s.Par != Hit.Pos.Par || s.Offset < lineEnd) anyBefore = true;
      }
      Hit.InSelection = anyBefore;
    }
    // 7c. The nearest boundary; a tie stays right.
    Hit.Pos.Offset = line->FirstChar + index;
    if (!KeyboardPoint && index > 0) {
      const std::int32_t before = Doc.ZoomValue(line->GetCharX(context, index - 1));
      if (x - before < bxAt - x) Hit.Pos.Offset -= 1;
    }
    // Never between the halves of a pair.
    if (SplitsSurrogatePair(Doc, Hit.Pos.Par, Hit.Pos.Offset)) Hit.Pos.Offset -= 1;
    // Pos and CaretPos are corrected separately because they can be different boundaries. A step
    // back of one puts either before the whole pair.
    if (SplitsSurrogatePair(Doc, Hit.CaretPos.Par, Hit.CaretPos.Offset)) Hit.CaretPos.Offset -= 1;
    // 7d.
    Hit.CharPos = Hit.Pos;
    Hit.CharPos.Offset = line->FirstChar + (index > 0 ? index - 1 : 0);
    if (!KeyboardPoint && index > 0 && bxAt <= x) Hit.CharPos.Offset = line->FirstChar + index;
    // At the end of the line no character follows, so the last one is taken; an empty line gives
    // its FirstChar.
    Hit.CharPos.Offset = std::min(Hit.CharPos.Offset, line->FirstChar + std::max(0, line->CharCount() - 1));
    if (isSpace(Doc, Hit.CharPos.Par, Hit.CharPos.Offset)) Hit.CharPos.Offset = HitNone;
    // 8a, 8b.
    GetLinkAt(Doc, Hit.Pos, Hit.LinkSpan);
    // Pos can be the boundary just behind the link, which the strict comparison excludes: a link
    // at offset 10 of length 5 counts for 10 to 14.
    Hit.OnLinkText = Hit.InLineY && Hit.InLineX && Hit.LinkSpan.Length > 0 &&
                     Hit.Pos.Offset < Hit.LinkSpan.Pos.Offset + Hit.LinkSpan.Length;
    // Measured again from CaretPos, since the pair correction may have moved it away from bxAt.
    const std::int32_t caretX = Doc.ZoomValue(line->GetCharX(context, Hit.CaretPos.Offset - line->FirstChar));
    // 8e.
    if (Hit.InLineY && Hit.InLineX) fieldsAtCaret(Doc, Hit, KeyboardPoint ? caretX + 1 : x, caretX);
    Hit.OnObject = Hit.InLineY && Hit.InLineX && (KeyboardPoint || caretX < x) &&
                   isObjectChar(Doc, Hit.CaretPos.Par, Hit.CaretPos.Offset);
    if (Hit.OnObject) Hit.Object = GetObjectAt(Doc, Hit.CaretPos);
    if (Hit.Object && Hit.Object->Params) {
      // 8c. The object's rectangle: its scaled size, its bottom on the baseline, raised by its format.
      std::int32_t sx = 100, sy = 100;
      Hit.Object->GetScale(sx, sy);
      const TDocObjFormatParams& fp = *Hit.Object->Params;
      const auto scaled = [](std::int32_t Twips, std::int32_t Ppi, std::int32_t Scale) {
        // 144000 is 1440 twips per inch times 100 percent: 2880 twips at 96 pixels per inch and 50
        // percent give 96 pixels. The product is formed in 64 bits because it can exceed 32.
        return static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(Twips) * Ppi * Scale, 144000));
      };
      const std::int32_t w = scaled(fp.Width, Doc.ZoomedPpiX, sx), h = scaled(fp.Height, Doc.ZoomedPpiY, sy);
      // The line's ascent and space are in layout units, so the height is needed at layout
      // resolution too; the difference is zoomed as a whole when top is computed.
      const std::int32_t layoutH = scaled(fp.Height, Doc.LayoutPpi, sy);
      TCharFormat format;
      GetCharFormatInPar(Doc, Hit.CaretPos.Par, Hit.CaretPos.Offset + 1, format);
      std::int32_t raise = format.Raise;
      // RawAscent is the divisor and so is checked first. Multiplying before dividing keeps the
      // precision of the integer arithmetic.
      if (raise > 0 && line->RawAscent() > 0) raise = raise * 8 * line->Ascent / line->RawAscent();
      std::int32_t bx = 0, by = 0;
      line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, bx, by);
      const std::int32_t left = bx + caretX;
      const std::int32_t top = by + Doc.TwipsToPixelsX(line->Top) +
                               Doc.ZoomValue(line->SpaceBefore(context) + line->Ascent - layoutH) -
                               Doc.TwipsToPixelsX(raise * 20);
      Hit.ObjectRect = RECT{left, top, left + w, top + h};
      // 8d. The handles of the one selected object.
      if (!KeyboardPoint && Hit.InSelection && IsObjectSelected(Doc) && !fp.ZoomToFitPage &&
          !Hit.Object->IsHorizontalRule()) {
        // The selected object must be the very one under the point, so the start of the selection
        // is compared with CaretPos.
        const TFragment& f = *Doc.Selection->GetItem(0);
        if (f.StartPos.Par == Hit.CaretPos.Par && f.StartPos.Offset == Hit.CaretPos.Offset)
          Hit.ObjectHandle = ObjectHandleAt(Hit.ObjectRect, P, ObjectHandleHalf());
      }
    }
  }
done:
  // 10.
  if (Doc.SpotlightOn) {
    TFragment shown{};
    GetSpotlightRange(Doc, shown);
    // A hit without text or with the point above or below its line counts as outside. InLineX is
    // not asked for, so the room left or right of a spotlighted line still counts as inside.
    Hit.OutsideSpotlight = !(Hit.Pos.Par != HitNone && Hit.Pos.Page >= 0 && Hit.InLineY &&
                             PosInFragmentInclusive(Hit.Pos, shown));
  }
  return Hit.OutsideSpotlight;
}
