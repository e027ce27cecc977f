// Dragging a table cell's side border, a row's bottom border, the table's
// move handle or its size handle with the mouse: the press finds what is
// under the point, the moves draw an inverted line or frame within the
// allowed range, the release applies the change to the rows (TableBorderDrag).
#include <algorithm>
#include <limits>
#include <vector>

#include "core/containers/List.h"
#include "core/text/Units.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/TableBorderDrag.h"

namespace {

// A press this close to a cell's side counts as on its border (pixels).
constexpr std::int32_t BorderGrip = 2;
// The program's horizontal-resize cursor.
// The program's cursors: the arrow, the diagonal size cursor, the row
// border's and the cell border's split cursors and the table's move cursor.
constexpr std::int32_t CursorArrow = 1, CursorSizeNWSE = 4, CursorRowBorder = 54, CursorCellBorder = 55,
                       CursorMoveTable = 56;

// Shift and Ctrl as the drag variants: Shift moves the cells to the right along, Ctrl shares.
std::int32_t variantOf(std::uint32_t Keys) {
  if (Keys & MK_SHIFT) return bvFollowing;
  if (Keys & MK_CONTROL) return bvShared;
  return bvPlain;
}

// The laid-out rows of the table whose first paragraph is First: per row the
// height of each of its pieces (the tallest of its cells there) summed, and
// the number of pieces.
std::vector<TLaidOutRow> laidOutRows(TDoc& Doc, std::int32_t First) {
  std::vector<TLaidOutRow> rows;
  for (std::int32_t i = 0; i < Doc.Pages->Count; ++i) {
    std::vector<TBox*> stack{Doc.Pages->Get<TPage>(i)};
    while (!stack.empty()) {
      TBox* b = stack.back();
      stack.pop_back();
      if (b->Kind == bxTable && static_cast<TTableBox*>(b)->TableFirstPar == First) {
        std::vector<TLaidOutRow> piece;
        for (std::int32_t k = 0; k < b->ChildCount(); ++k) {
          auto* cell = dynamic_cast<TCellBox*>(b->Child(k));
          if (!cell || !cell->Row || !(cell->Flags & bfCell)) continue;
          auto it = std::find_if(piece.begin(), piece.end(), [cell](const TLaidOutRow& r) { return r.Row == cell->Row; });
          if (it == piece.end()) piece.push_back(TLaidOutRow{cell->Row, cell->Height(), 1});
          else it->Height = std::max(it->Height, cell->Height());
        }
        for (const TLaidOutRow& r : piece) {
          auto it = std::find_if(rows.begin(), rows.end(), [&r](const TLaidOutRow& o) { return o.Row == r.Row; });
          if (it == rows.end()) rows.push_back(r);
          else {
            it->Height += r.Height;
            ++it->Pieces;
          }
        }
        continue;
      }
      for (std::int32_t k = 0; k < b->ChildCount(); ++k) stack.push_back(b->Child(k));
    }
  }
  return rows;
}

// The last row of the vertical merge that starts in Row at the cell whose
// right edge is Right: the rows below continue it at the same edge.
TTableRow* mergeLastRow(TDoc& Doc, std::int32_t Par, TTableRow& Row, std::int32_t Right) {
  TList rows;
  TFragment table;
  GetTableRows(Doc, Par, rows, table);
  std::int32_t i = rows.IndexOfItem(&Row);
  if (i < 0) return nullptr;
  while (i + 1 < rows.Count) {
    const TTableRow& next = *rows.Get<TTableRow>(i + 1);
    bool continues = false;
    for (std::int32_t c = 0; c < GetTableRowCellCount(next); ++c)
      if (std::abs(GetTableCellRight(next, c) - Right) <= 3) continues = GetTableCellMerge(next, c) == cmMergedContinue;
    if (!continues) break;
    ++i;
  }
  return rows.Get<TTableRow>(i);
}

// The first cell box of Row in the table box Table that continues no merge.
const TCellBox* referenceCellOf(const TBox& Table, const TTableRow* Row) {
  for (std::int32_t k = 0; k < Table.ChildCount(); ++k) {
    const auto* c = dynamic_cast<const TCellBox*>(Table.Child(k));
    if (!c || c->Row != Row || !c->IsPlainCell() || c->CellDef < 0) continue;
    if (GetTableCellMerge(*Row, c->CellDef) != cmMergedContinue) return c;
  }
  return nullptr;
}

}  // namespace

bool TDocForm::OnTableSizeHandle(POINT Client) {
  if (!Doc) return false;
  TTableBox* table = GetDocLayout(*Doc).CurrentTable;
  if (!table || !(table->Flags & bfTableEnds) || GetDocLayout(*Doc).TableHandleMode != 0) return false;
  const TBoxRect& m = table->SizeHandleRect;
  std::int32_t x = 0, y = 0;
  table->GetAbsolutePos(m.Left, m.Top, x, y);
  POINT doc;
  ClientToDoc(Client, doc);
  return m.Width() > 0 && doc.x >= x && doc.x < x + m.Width() && doc.y >= y && doc.y < y + m.Height();
}

bool TDocForm::StartTableSize(POINT Client) {
  TTableBox* box = GetDocLayout(*Doc).CurrentTable;
  if (!box) return false;
  const std::int32_t first = box->TableFirstPar;
  TList list;
  TFragment table;
  GetTableRows(*Doc, first, list, table);
  if (list.Count == 0) return false;
  std::int32_t left = std::numeric_limits<std::int32_t>::max(), right = std::numeric_limits<std::int32_t>::min();
  std::int32_t most = 0;
  for (std::int32_t i = 0; i < list.Count; ++i) {
    const TTableRow& row = *list.Get<TTableRow>(i);
    const std::int32_t n = GetTableRowCellCount(row);
    left = std::min(left, GetTableRowLeft(row));
    if (n > 0) right = std::max(right, GetTableCellRight(row, n - 1));
    most = std::max(most, n);
  }
  if (most == 0) return false;
  std::vector<TLaidOutRow> heights = laidOutRows(*Doc, first);
  std::int32_t height = 0;
  for (const TLaidOutRow& h : heights) height += h.Height;
  // The table's top-left corner: the first piece's box.
  TBox* firstPiece = nullptr;
  for (std::int32_t i = 0; i < Doc->Pages->Count && !firstPiece; ++i) {
    std::vector<TBox*> stack{Doc->Pages->Get<TPage>(i)};
    while (!stack.empty() && !firstPiece) {
      TBox* b = stack.back();
      stack.pop_back();
      if (b->Kind == bxTable && static_cast<TTableBox*>(b)->TableFirstPar == first) firstPiece = b;
      for (std::int32_t k = 0; k < b->ChildCount(); ++k) stack.push_back(b->Child(k));
    }
  }
  if (!firstPiece) firstPiece = box;
  const TBoxRect& cells = static_cast<TTableBox*>(firstPiece)->PixelCellsRect;
  std::int32_t x = 0, y = 0;
  firstPiece->GetAbsolutePos(cells.Left, cells.Top, x, y);
  const POINT corner{x, y};
  POINT start;
  ClientToDoc(Client, start);
  const std::int32_t ppiX = std::max<std::int32_t>(1, Doc->ZoomedPpiX), ppiY = std::max<std::int32_t>(1, Doc->ZoomedPpiY);
  const TSection* section = Doc->GetSectionOfPar(first);
  const std::int32_t pageHeight = section ? section->PageParams.PageHeight : 15840;
  // Up and left until every cell of the widest row is 180 twips and the
  // table 180 twips high; right to the text frame's right side, down by a page.
  const TSizeLimits limits = TableSizeLimits(start.x, start.y, right - left, height, most, ppiX, ppiY);
  const std::int32_t room = std::max(0, TableMoveRange(*Doc, first).Max);
  HideCaret();
  BorderDrag = TBorderDragState{};
  BorderDrag.TableSize = true;
  BorderDrag.Par = first;
  BorderDrag.Corner = corner;
  BorderDrag.Range = RECT{limits.XFrom, limits.YFrom, start.x + MulDiv(room, ppiX, 1440),
                          limits.YFrom + MulDiv(pageHeight, ppiY, 1440)};
  BorderDrag.Heights = std::move(heights);
  BorderDrag.MaxRowHeight = pageHeight;
  BorderDrag.StartX = BorderDrag.MarkX = start.x;
  BorderDrag.StartY = BorderDrag.MarkY = start.y;
  State |= dwsBorderDrag;
  SetCapture(Handle);
  BorderDragMove(Client);
  return true;
}

bool TDocForm::FindCellBorder(const TDocHitInfo& Hit, POINT Client, std::int32_t& Par, std::int32_t& Border) {
  auto* cell = dynamic_cast<TCellBox*>(Hit.Cell);
  if (!cell || !Doc || (cell->Flags & bfRowEnd) || !cell->Row) return false;
  POINT doc;
  ClientToDoc(Client, doc);
  std::int32_t x = 0, y = 0;
  cell->GetAbsolutePos(0, 0, x, y);
  std::int32_t leftTwips = 0, rightTwips = 0;
  cell->GetCellExtent(leftTwips, rightTwips);
  if (std::abs(doc.x - x) <= BorderGrip) Border = leftTwips;
  else if (std::abs(doc.x - (x + cell->PixelBounds.Width())) <= BorderGrip) Border = rightTwips;
  else return false;
  Par = cell->CellRange.StartPos.Par;
  return true;
}

bool TDocForm::FindRowBorder(const TDocHitInfo& Hit, POINT Client, std::int32_t& Par, std::int32_t& Top) {
  auto* cell = dynamic_cast<TCellBox*>(Hit.Cell);
  if (!cell || !Doc || !cell->Row) return false;
  POINT doc;
  ClientToDoc(Client, doc);
  std::int32_t x = 0, y = 0;
  cell->GetAbsolutePos(0, 0, x, y);
  if (std::abs(doc.y - (y + cell->PixelBounds.Height())) > BorderGrip) {
    // Just below a row's bottom border the point lies in the next row's
    // cell: the border is that of the cell above, grabbed from below.
    TCellBox* above = nullptr;
    if (doc.y - y <= BorderGrip && cell->Parent && cell->Parent->Kind == bxTable) {
      const TBox& table = *cell->Parent;
      for (std::int32_t k = 0; k < table.ChildCount() && !above; ++k) {
        auto* c = dynamic_cast<TCellBox*>(table.Child(k));
        if (!c || c == cell || !c->Row || !c->IsPlainCell()) continue;
        std::int32_t cx = 0, cy = 0;
        c->GetAbsolutePos(0, 0, cx, cy);
        if (doc.x >= cx && doc.x < cx + c->PixelBounds.Width() &&
            std::abs(doc.y - (cy + c->PixelBounds.Height())) <= BorderGrip)
          above = c;
      }
    }
    if (!above) return false;
    cell = above;
    cell->GetAbsolutePos(0, 0, x, y);
  }
  Par = cell->CellRange.StartPos.Par;
  Top = y;
  // The bottom of a vertical merge is the bottom of the merge's last row.
  TTableRow* row = cell->Row;
  if (cell->CellDef >= 0 && cell->CellDef < GetTableRowCellCount(*cell->Row) &&
      GetTableCellMerge(*cell->Row, cell->CellDef) == cmMergedFirst) {
    if (TTableRow* last = mergeLastRow(*Doc, Par, *cell->Row, GetTableCellRight(*cell->Row, cell->CellDef))) row = last;
  }
  // The row that changes is measured from the top of a cell of its own that
  // continues no merge; when every cell of it continues one, the nearest
  // row above with such a cell changes instead.
  const TBox* table = nullptr;
  for (TBox* b = cell->Parent; b && !table; b = b->Parent)
    if (b->Kind == bxTable) table = b;
  if (!table) return row == cell->Row;
  const TCellBox* reference = referenceCellOf(*table, row);
  if (!reference) {
    TList rows;
    TFragment range;
    GetTableRows(*Doc, Par, rows, range);
    for (std::int32_t i = rows.IndexOfItem(row) - 1; i >= 0 && !reference; --i) {
      const TTableRow& above = *rows.Get<TTableRow>(i);
      bool own = false;
      for (std::int32_t c = GetTableRowCellCount(above) - 1; c >= 0 && !own; --c)
        own = GetTableCellMerge(above, c) != cmMergedContinue;
      if (own) {
        reference = referenceCellOf(*table, &above);
        if (!reference) return false;  // that row lies on another page
      }
    }
  }
  if (!reference) return false;
  if (reference == cell) return true;
  std::int32_t rx = 0, ry = 0;
  reference->GetAbsolutePos(0, 0, rx, ry);
  Top = ry;
  Par = reference->CellRange.StartPos.Par;
  return true;
}

bool TDocForm::TrackCurrentTable(const TDocHitInfo& Hit, POINT Client) {
  if (!Doc || Doc->ViewMode != vmPrintLayout) return false;
  TDocLayout& layout = GetDocLayout(*Doc);
  TTableBox* table = nullptr;
  for (TBox* b = Hit.Cell; b && b->Kind != bxPage; b = b->Parent)
    if (b->Kind == bxTable) table = static_cast<TTableBox*>(b);
  // Only another table takes the handles over: they stay while the mouse goes to them.
  if (table && table != layout.CurrentTable) {
    layout.CurrentTable = table;
    if (Handle) InvalidateRect(Handle, &ViewRect, FALSE);
  }
  TTableBox* current = layout.CurrentTable;
  if (!current || !(current->Flags & bfTableStarts)) return false;
  const TBoxRect& m = current->MoveHandleRect;
  std::int32_t x = 0, y = 0;
  current->GetAbsolutePos(m.Left, m.Top, x, y);
  POINT doc;
  ClientToDoc(Client, doc);
  return doc.x >= x && doc.x < x + m.Width() && doc.y >= y && doc.y < y + m.Height();
}

bool TDocForm::BorderCursor(POINT Client) {
  if (GetCapture() && GetCapture() != Handle) return false;
  TDocHitInfo hit;
  HitTest(Client.x, Client.y, hit, 0);
  std::int32_t par = 0, border = 0;
  std::int32_t cursor = 0;
  const bool onMoveHandle = TrackCurrentTable(hit, Client);
  if (hit.EdgeMarker.Kind && !onMoveHandle) {
    ShowEdgeMarker(hit.EdgeMarker);
    if (ReadCursor() != CursorArrow) SetCursor(CursorArrow);
    return true;
  }
  EraseEdgeMarker();
  if (onMoveHandle) cursor = CursorMoveTable;
  else if (OnTableSizeHandle(Client)) cursor = CursorSizeNWSE;
  else if (FindCellBorder(hit, Client, par, border)) cursor = CursorCellBorder;
  else if (FindRowBorder(hit, Client, par, border)) cursor = CursorRowBorder;
  else return false;
  if (ReadCursor() != cursor) SetCursor(cursor);
  return true;
}

bool TDocForm::StartBorderDrag(const TDocHitInfo& Hit, POINT Client, std::uint32_t Keys) {
  std::int32_t par = 0, border = 0;
  POINT start;
  ClientToDoc(Client, start);
  const bool onMoveHandle = TrackCurrentTable(Hit, Client);
  if (!onMoveHandle && OnTableSizeHandle(Client)) return StartTableSize(Client);
  if (onMoveHandle) {
    // The move handle: the table goes sideways within its text frame.
    const std::int32_t first = GetDocLayout(*Doc).CurrentTable->TableFirstPar;
    HideCaret();
    BorderDrag = TBorderDragState{};
    BorderDrag.TableMove = true;
    BorderDrag.Par = first;
    BorderDrag.StartX = BorderDrag.MarkX = start.x;
    BorderDrag.StartY = BorderDrag.MarkY = start.y;
    BorderDrag.Plain = TableMoveRange(*Doc, first);
    BorderDrag.Keys = 0;
    State |= dwsBorderDrag;
    SetCapture(Handle);
    BorderDragMove(Client);
    return true;
  }
  if (Hit.Pos.Par == HitNone) return false;
  if (!FindCellBorder(Hit, Client, par, border)) {
    std::int32_t top = 0;
    if (!FindRowBorder(Hit, Client, par, top)) return false;
    HideCaret();
    BorderDrag = TBorderDragState{};
    BorderDrag.RowBorder = true;
    BorderDrag.Par = par;
    BorderDrag.RowTop = top;
    BorderDrag.StartX = BorderDrag.MarkX = start.x;
    BorderDrag.StartY = BorderDrag.MarkY = start.y;
    BorderDrag.Keys = Keys;
    State |= dwsBorderDrag;
    SetCapture(Handle);
    BorderDragMove(Client);
    return true;
  }
  const TBorderRange plain = TableBorderRange(*Doc, par, border);
  if (plain.MinOpen && plain.MaxOpen && BorderDragRows(*Doc, par, border).empty()) return false;
  HideCaret();
  BorderDrag = TBorderDragState{};
  BorderDrag.Par = par;
  BorderDrag.Border = border;
  BorderDrag.StartX = BorderDrag.MarkX = start.x;
  BorderDrag.StartY = BorderDrag.MarkY = start.y;
  BorderDrag.Plain = plain;
  BorderDrag.Keys = Keys;
  State |= dwsBorderDrag;
  SetCapture(Handle);
  BorderDragMove(Client);
  return true;
}

void TDocForm::EraseBorderMark() {
  if (!BorderDrag.MarkShown || !Handle) return;
  BorderDrag.MarkShown = false;
  InvertBorderMark();
}

void TDocForm::InvertBorderMark() {
  HDC dc = GetDC(Handle);
  if (!dc) return;
  POINT mark;
  DocToClient(POINT{BorderDrag.MarkX, BorderDrag.MarkY}, mark);
  if (BorderDrag.TableSize) {
    // The table's frame with the dragged corner, a little outside the table.
    POINT corner;
    DocToClient(BorderDrag.Corner, corner);
    RECT r{corner.x, corner.y, mark.x, mark.y};
    InflateRect(&r, 2, 2);
    DrawFocusRect(dc, &r);
  } else if (BorderDrag.RowBorder) {
    // A dotted line across the view: every second pixel inverted.
    for (std::int32_t x = ViewRect.left; x < ViewRect.right; x += 2) PatBlt(dc, x, mark.y, 1, 1, DSTINVERT);
  } else {
    for (std::int32_t y = ViewRect.top; y < ViewRect.bottom; y += 2) PatBlt(dc, mark.x, y, 1, 1, DSTINVERT);
  }
  ReleaseDC(Handle, dc);
}

RECT TDocForm::BorderDragLimits() const {
  // Far beyond any document, yet safe to add a view's size to.
  constexpr std::int32_t Far = 0x3FFFFFFF;
  const TBorderDragState& d = BorderDrag;
  if (d.TableSize) return d.Range;
  if (d.RowBorder) {
    // From where the row would vanish down to a page's height below it.
    TPageParams page{};
    Doc->GetCaretPageParams(page);
    const std::int32_t most = MulDiv(page.PageHeight, std::max<std::int32_t>(1, Doc->ZoomedPpiY), 1440);
    return RECT{d.StartX, d.RowTop, d.StartX, d.RowTop + most};
  }
  // Sideways by the range of the keys held at the press: plain, Shift only
  // limited on the left, Ctrl open; a table moved by its handle as plain.
  const std::int32_t ppi = std::max<std::int32_t>(1, Doc->ZoomedPpiX);
  const std::int32_t variant = d.TableMove ? bvPlain : variantOf(d.Keys);
  RECT r{-Far, d.StartY, Far, d.StartY};
  if (variant != bvShared && !d.Plain.MinOpen) r.left = d.StartX + MulDiv(d.Plain.Min, ppi, 1440);
  if (variant == bvPlain && !d.Plain.MaxOpen) r.right = d.StartX + MulDiv(d.Plain.Max, ppi, 1440);
  return r;
}

void TDocForm::BorderDragMove(POINT Client) {
  if (!(State & dwsBorderDrag) || !Doc) return;
  POINT at;
  ClientToDoc(Client, at);
  if (BorderDrag.TableSize || BorderDrag.RowBorder) {
    const RECT range = BorderDragLimits();
    const std::int32_t x = BorderDrag.TableSize ? std::clamp(at.x, range.left, std::max(range.left, range.right))
                                                 : BorderDrag.MarkX;
    const std::int32_t y = std::clamp(at.y, range.top, std::max(range.top, range.bottom));
    if (BorderDrag.MarkShown && x == BorderDrag.MarkX && y == BorderDrag.MarkY) return;
    EraseBorderMark();
    BorderDrag.MarkX = x;
    BorderDrag.MarkY = y;
    if (!Handle) return;
    InvertBorderMark();
    BorderDrag.MarkShown = true;
    return;
  }
  // The range of the keys held at the press: plain, Shift only limited on the left, Ctrl open.
  const std::int32_t ppi = std::max<std::int32_t>(1, Doc->ZoomedPpiX);
  std::int32_t delta = MulDiv(at.x - BorderDrag.StartX, 1440, ppi);
  const std::int32_t variant = variantOf(BorderDrag.Keys);
  if (variant == bvPlain) delta = BorderDrag.Plain.Clamp(delta);
  else if (variant == bvFollowing && !BorderDrag.Plain.MinOpen) delta = std::max(delta, BorderDrag.Plain.Min);
  const std::int32_t x = BorderDrag.StartX + MulDiv(delta, ppi, 1440);
  if (BorderDrag.MarkShown && x == BorderDrag.MarkX) return;
  EraseBorderMark();
  BorderDrag.MarkX = x;
  if (!Handle) return;
  InvertBorderMark();
  BorderDrag.MarkShown = true;
}

void TDocForm::BorderDragRelease(std::uint32_t Keys) {
  if (!(State & dwsBorderDrag) || !Doc) return;
  EraseBorderMark();
  State &= ~dwsBorderDrag;
  // A release outside the view ends the scrolling the drag started.
  StopAutoScroll();
  if (GetCapture() == Handle) ReleaseCapture();
  if (BorderDrag.TableSize) {
    if (BorderDrag.MarkX == BorderDrag.StartX && BorderDrag.MarkY == BorderDrag.StartY) return;
    const std::int32_t from = BorderDrag.StartX - BorderDrag.Corner.x;
    const double widthFactor = from > 0 ? static_cast<double>(BorderDrag.MarkX - BorderDrag.Corner.x) / from : 1.0;
    const std::int32_t heightChange =
        MulDiv(BorderDrag.MarkY - BorderDrag.StartY, 1440, std::max<std::int32_t>(1, Doc->ZoomedPpiY));
    ApplyTableResize(*Doc, BorderDrag.Par, widthFactor, heightChange, BorderDrag.Heights, BorderDrag.MaxRowHeight);
    UpdateCaretWanted();
    return;
  }
  if (BorderDrag.RowBorder) {
    if (BorderDrag.MarkY == BorderDrag.StartY) return;
    const std::int32_t height =
        MulDiv(BorderDrag.MarkY - BorderDrag.RowTop, 1440, std::max<std::int32_t>(1, Doc->ZoomedPpiY));
    ApplyRowBorderDrag(*Doc, BorderDrag.Par, SnapRulerPos(height, height, nullptr, true),
                       BorderDrag.MarkY > BorderDrag.StartY);
    UpdateCaretWanted();
    return;
  }
  if (BorderDrag.MarkX == BorderDrag.StartX) return;
  const std::int32_t ppi = std::max<std::int32_t>(1, Doc->ZoomedPpiX);
  const std::int32_t moved = MulDiv(BorderDrag.MarkX - BorderDrag.StartX, 1440, ppi);
  if (BorderDrag.TableMove) {
    ApplyTableMove(*Doc, BorderDrag.Par, SnapRulerPos(moved, 0, nullptr, true));
    UpdateCaretWanted();
    return;
  }
  // The border lands on the table's other column edges when it comes near one.
  const std::vector<std::int32_t> edges = GetTableColumnEdges(*Doc, BorderDrag.Par, nullptr, true);
  const std::int32_t to = SnapRulerPos(BorderDrag.Border + moved, BorderDrag.Border, &edges, true);
  // Released without Shift or Ctrl, a drag begun with them stays within the plain range.
  ApplyColumnBorderDrag(*Doc, BorderDrag.Par, BorderDrag.Border, to - BorderDrag.Border, variantOf(Keys));
  UpdateCaretWanted();
}
