// Dragging the selection inside the document window: a press on selected
// text makes a drag pending, a move of more than a pixel starts it with the
// drop caret following the mouse, and the release drops the text there (a
// move, or a copy with Ctrl) or, back on the selection, collapses it. Also
// the cursor the window shows for each place under the mouse.
#include <algorithm>
#include <cstdlib>

#include "core/settings/Options.h"
#include "document/history/Dispatcher.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"

namespace {

// Cursor indexes of the program's cursor table.
constexpr std::int32_t curArrow = 1, curDragText = 8, curCaret = 9, curItalicCaret = 10, curSelectLine = 11,
                       curDupText = 12, curOutsideSpotlight = 57, curShowWhiteSpace = 44, curHideWhiteSpace = 45,
                       curSelectCell = 46, curSelectColumn = 50;
constexpr std::int32_t edDragDrop = 0x1, edAutoWordSelect = 0x10, edSmartCutPaste = 0x20;

}  // namespace

bool TDocForm::StartDragIfOnSelection(const TDocHitInfo& Hit, std::uint32_t Keys) {
  if (!Hit.InSelection) return false;
  if (!(Options.Edit.Flags & edDragDrop) && Doc->Selection->GetCount() == 1) return false;
  State |= dwsDragPending;
  if (Keys & MK_CONTROL) State |= dwsDragCopy;
  else State |= dwsCollapseOnRelease;
  DragStarted = false;
  SetCapture(Handle);
  return true;
}

void TDocForm::DragMove(POINT P) {
  // A move of one pixel is the hand's tremor; two start the drag.
  if (!DragStarted && std::abs(P.x - MouseDownPoint.x) <= 1 && std::abs(P.y - MouseDownPoint.y) <= 1) return;
  State &= ~dwsCollapseOnRelease;
  const bool fromOutside = (State & dwsOleDragOver) != 0;
  if (!(Options.Edit.Flags & edDragDrop) || (!fromOutside && SelectionIsRowEndsOnly(*Doc))) return;
  DragStarted = true;
  if (DragLeavesWindow(P)) {
    StartOleDrag();
    return;
  }
  UpdateAutoScroll(P);
  TDocHitInfo hit;
  HitTest(P.x, P.y, hit, 0);
  TTextPos drop = hit.Pos.Par != HitNone ? hit.Pos : Doc->Caret;
  if (hit.Pos.Par != HitNone && (Options.Edit.Flags & edAutoWordSelect) && !IsObjectSelected(*Doc) &&
      IsWholeWordsSelection(*Doc, *Doc->Selection)) {
    // Whole words go between words: the drop moves to the nearer end of the word under the mouse.
    TTextSpan word{};
    GetWordAt(*Doc, drop, word);
    const std::int32_t start = word.Pos.Offset, end = word.Pos.Offset + word.Length;
    if (word.Length > 0 && drop.Offset > start && drop.Offset < end)
      drop.Offset = drop.Offset - start < end - drop.Offset ? start : end;
  }
  if (!TextPosEqual(drop, Doc->Caret) || drop.Line != Doc->Caret.Line || !(State & dwsDropCaretDrawn)) {
    EndTransientMarks();
    PlaceCaretKeepSelection(drop);
    UpdateCaretPoint(*Doc);
    ScrollCaretIntoView(*Doc, ScrollOrdinary);
    RepaintDocument(*Doc);
    // The drop caret shows where the text would go.
    UpdateCaret();
    if (Handle) ::ShowCaret(Handle);
    State |= dwsDropCaretDrawn;
    GoalX = static_cast<std::int32_t>(0x80000000u);
    PageKeyRect = RECT{0, 0, 0, 0};
  }
  ShowDragStatus();
  if (!fromOutside) SetCursor((State & dwsDragCopy) ? curDupText : curDragText);
}

void TDocForm::DragDrop() {
  TDoc& d = *Doc;
  const bool copy = (State & dwsDragCopy) != 0;
  const bool drawn = (State & dwsDropCaretDrawn) != 0;
  State &= ~(dwsDragPending | dwsDragCopy | dwsDropCaretDrawn);
  StopAutoScroll();
  // The drag's status message ends with it (a drop's operation clears it too).
  if (DocServices().ClearStatusMessage) DocServices().ClearStatusMessage();
  if (d.Selection->IsEmpty()) return;
  const TTextPos at = d.Caret;
  if (d.Selection->GetCount() == 1) {
    // Back on the selection itself: nothing moves, the selection collapses.
    const TFragment& f = *d.Selection->GetItem(0);
    const bool inside = copy ? CompareTextPos(at, f.StartPos) > 0 && CompareTextPos(at, f.EndPos) < 0
                             : PosInFragmentInclusive(at, f);
    if (inside) {
      CollapseSelection(d, 0);
      RepaintDocument(d);
      return;
    }
  }
  if (!drawn) return;
  // The drop is the document's paste by drag and drop; without it the text stays.
  if (!GetOperationWorker(okDropContent)) {
    RepaintDocument(d);
    return;
  }
  TFragment bounds;
  d.Selection->GetBounds(bounds);
  std::uint32_t flags = 130;
  // Smart cut and paste mends the spaces around one range of whole words, or around several ranges.
  if (Options.Edit.Flags & edSmartCutPaste) {
    if (d.Selection->GetCount() > 1) flags |= 0x40;
    else if (IsWholeWordsSelection(d, *d.Selection)) flags |= 0x20;
  }
  if (!copy) flags |= 0x2000;
  TTextPos drop = at;
  d.PerformOperation(okDropContent, {d.Selection, &bounds.StartPos, &bounds.EndPos, &drop, &flags});
}

void TDocForm::ChooseCursor(POINT P) {
  if (GetCapture() && GetCapture() != Handle) return;
  if (State & dwsDragPending) return;
  if (State & dwsMiddleScroll) {
    // The direction cursors: 30 + 3 x row + column around the origin.
    const std::int32_t dy = P.y - AutoScrollOrigin.y, dx = P.x - AutoScrollOrigin.x;
    const bool sideways = ViewWidth < Doc->Extent.X && (Doc->ZoomMode < 1 || Doc->ZoomMode > 4);
    const std::int32_t row = dy > 16 ? 2 : dy < -16 ? 0 : 1;
    const std::int32_t column = sideways && dx > 16 ? 2 : sideways && dx < -16 ? 0 : 1;
    const std::int32_t cursor = 30 + 3 * row + column;
    if (ReadCursor() != cursor) SetCursor(cursor);
    return;
  }
  TDocHitInfo hit;
  HitTest(P.x, P.y, hit, 0);
  std::int32_t cursor = curArrow;
  if (hit.OnColumnSelectZone) {
    cursor = curSelectColumn;
  } else if (hit.OnCellSelectZone) {
    cursor = curSelectCell;
  } else if (hit.OnRowSelectZone) {
    cursor = curSelectLine;
  } else if (hit.Pos.Par != HitNone && Doc->IsParInActiveStory(hit.Pos.Par)) {
    if (hit.LeftOfText) cursor = curSelectLine;
    else if (hit.ObjectHandle != 0) {
      // The resize cursor of the handle: corners on a diagonal, sides straight.
      static constexpr std::int32_t handleCursors[9] = {curArrow, 4, 3, 2, 5, 5, 2, 3, 4};
      cursor = handleCursors[hit.ObjectHandle];
    } else if (hit.InSelection) cursor = curArrow;
    else if (hit.OutsideSpotlight) cursor = curOutsideSpotlight;
    else {
      TCharFormat f;
      GetCharFormatAt(*Doc, hit.Pos, f);
      cursor = f.Italic != 0 && f.Italic != FormatUnset ? curItalicCaret : curCaret;
    }
  } else if (hit.AbovePage) {
    cursor = (Options.View.Flags & 0x8) ? curHideWhiteSpace : curShowWhiteSpace;
  }
  if (ReadCursor() != cursor) SetCursor(cursor);
}
