// Dragging a table cell's side border with the mouse: the press finds the
// border, the moves draw an inverted line within the allowed range, the
// release applies the move to the rows (TableBorderDrag).
#include <algorithm>

#include "core/text/Units.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/TableGeometry.h"
#include "platform/gdi/Gdi.h"
#include "platform/window/WinUser.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/TableBorderDrag.h"

namespace {

// A press this close to a cell's side counts as on its border (pixels).
constexpr std::int32_t BorderGrip = 2;
// The program's horizontal-resize cursor.
constexpr std::int32_t CursorSizeWE = 5, CursorSizeNS = 3;

// Shift and Ctrl as the drag variants: Shift moves the cells to the right along, Ctrl shares.
std::int32_t variantOf(std::uint32_t Keys) {
  if (Keys & MK_SHIFT) return bvFollowing;
  if (Keys & MK_CONTROL) return bvShared;
  return bvPlain;
}

}  // namespace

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
  if (std::abs(doc.y - (y + cell->PixelBounds.Height())) > BorderGrip) return false;
  Par = cell->CellRange.StartPos.Par;
  POINT top;
  DocToClient(POINT{x, y}, top);
  Top = top.y;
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
  if (TrackCurrentTable(hit, Client)) cursor = CursorSizeWE;
  else if (FindCellBorder(hit, Client, par, border)) cursor = CursorSizeWE;
  else if (FindRowBorder(hit, Client, par, border)) cursor = CursorSizeNS;
  else return false;
  if (ReadCursor() != cursor) SetCursor(cursor);
  return true;
}

bool TDocForm::StartBorderDrag(const TDocHitInfo& Hit, POINT Client, std::uint32_t Keys) {
  std::int32_t par = 0, border = 0;
  if (TrackCurrentTable(Hit, Client)) {
    // The move handle: the table goes sideways within its text frame.
    const std::int32_t first = GetDocLayout(*Doc).CurrentTable->TableFirstPar;
    HideCaret();
    BorderDrag = TBorderDragState{};
    BorderDrag.TableMove = true;
    BorderDrag.Par = first;
    BorderDrag.StartX = BorderDrag.MarkX = Client.x;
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
    BorderDrag.StartY = BorderDrag.MarkY = Client.y;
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
  BorderDrag.StartX = BorderDrag.MarkX = Client.x;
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
  // A dotted line across the view: every second pixel inverted.
  if (BorderDrag.RowBorder) {
    for (std::int32_t x = ViewRect.left; x < ViewRect.right; x += 2) PatBlt(dc, x, BorderDrag.MarkY, 1, 1, DSTINVERT);
  } else {
    for (std::int32_t y = ViewRect.top; y < ViewRect.bottom; y += 2) PatBlt(dc, BorderDrag.MarkX, y, 1, 1, DSTINVERT);
  }
  ReleaseDC(Handle, dc);
}

void TDocForm::BorderDragMove(POINT Client) {
  if (!(State & dwsBorderDrag) || !Doc) return;
  if (BorderDrag.RowBorder) {
    // From where the row would vanish down to a page's height below it.
    TPageParams page{};
    Doc->GetCaretPageParams(page);
    const std::int32_t most = MulDiv(page.PageHeight, std::max<std::int32_t>(1, Doc->ZoomedPpiY), 1440);
    const std::int32_t y = std::clamp(Client.y, BorderDrag.RowTop, BorderDrag.RowTop + most);
    if (BorderDrag.MarkShown && y == BorderDrag.MarkY) return;
    EraseBorderMark();
    BorderDrag.MarkY = y;
    if (!Handle) return;
    InvertBorderMark();
    BorderDrag.MarkShown = true;
    return;
  }
  // The range of the keys held at the press: plain, Shift only limited on the left, Ctrl open.
  const std::int32_t ppi = std::max<std::int32_t>(1, Doc->ZoomedPpiX);
  std::int32_t delta = MulDiv(Client.x - BorderDrag.StartX, 1440, ppi);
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
  if (GetCapture() == Handle) ReleaseCapture();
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
  const std::int32_t to = SnapRulerPos(BorderDrag.Border + moved, BorderDrag.Border, nullptr, true);
  // Released without Shift or Ctrl, a drag begun with them stays within the plain range.
  ApplyColumnBorderDrag(*Doc, BorderDrag.Par, BorderDrag.Border, to - BorderDrag.Border, variantOf(Keys));
  UpdateCaretWanted();
}
