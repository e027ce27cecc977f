// Dragging the selection inside the document window: a press on selected
// text makes a drag pending, a move of more than a pixel starts it with the
// drop caret following the mouse, and the release drops the text there (a
// move, or a copy with Ctrl) or, back on the selection, collapses it. Also
// the cursor the window shows for each place under the mouse.
#include <algorithm>
#include <cstdlib>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "ui/docwindow/DocForm.h"
#include "ui/commands/CommandHooks.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/TextHints.h"

namespace {

// Cursor indexes of the program's cursor table.
constexpr std::int32_t curArrow = 1, curDragText = 8, curCaret = 9, curSelectLine = 11, curDupText = 12,
                       curBrushCaret = 13, cursorHand = 17, cursorFist = 18, curMagnifier = 19, curLinkHand = 20,
                       curHighlighterCaret = 21, curFontColorCaret = 25, curFormatPick = 29, curSelectListItem = 42,
                       curNote = 43, curShowWhiteSpace = 44, curHideWhiteSpace = 45, curSelectCell = 46,
                       curSelectColumn = 50, curOutsideSpotlight = 57;
constexpr std::int32_t edDragDrop = 0x1, edAutoWordSelect = 0x10, edSmartCutPaste = 0x20, edCtrlClickFollows = 0x8000;

// The main window's mouse tools.
constexpr std::int32_t mtHandTool = 1, mtBrushTool = 2, mtMagnifierTool = 3, mtHighlighterTool = 4,
                       mtFontColorTool = 5, mtFormatPickTool = 6;

std::int32_t activeMouseTool() {
  const auto& state = CommandHooks().State;
  return state ? state(TShellState::MouseTool) : 0;
}

// Text a footnote or an endnote cannot take: a column or page break, a
// character of code 3, or a note of its own.
bool holdsWhatNotesRefuse(TDoc& Doc, const TCompoundFragment& Ranges) {
  for (std::int32_t k = 0; k < Ranges.GetCount(); ++k) {
    const TFragment& r = *Ranges.GetItem(k);
    for (std::int32_t par = r.StartPos.Par; par <= r.EndPos.Par && par < Doc.GetParCount(); ++par) {
      const std::int32_t from = par == r.StartPos.Par ? r.StartPos.Offset : 0;
      const std::int32_t to = par == r.EndPos.Par ? r.EndPos.Offset : Doc.GetPar(par)->GetLength();
      for (std::int32_t i = from; i < to; ++i) {
        const char16_t c = GetCharAt(Doc, par, i);
        if (c == 3 || c == 6 || c == 8) return true;
      }
    }
    for (std::int32_t i = 0; Doc.Fields && i < Doc.Fields->Count; ++i) {
      const TField* f = Doc.Fields->Get<TField>(i);
      if ((f->Kind == FieldKindNoteReference || f->Kind == FieldKindNoteMark) &&
          CompareTextPos(f->Range.StartPos, r.StartPos) >= 0 && CompareTextPos(f->Range.EndPos, r.EndPos) <= 0)
        return true;
    }
  }
  return false;
}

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
  if (!drawn) {
    // A Ctrl-click on a range of the selection that did not move takes that range out.
    if (copy && !DragStarted) RemoveRangeAt(MouseDownPos);
    return;
  }
  // What a footnote or an endnote cannot take is refused before anything moves.
  if (SelectionTouchesNoteEnd(d)) {
    ShowMessageBox("This operation is not possible when the selection includes the last paragraph mark of a "
                   "footnote/endnote.",
                   mkInformation, mbOKOnly);
    return;
  }
  const std::int32_t story = d.GetStoryOfPar(at.Par);
  if ((story == StoryFootnotes || story == StoryEndnotes) && holdsWhatNotesRefuse(d, *d.Selection)) {
    ShowMessageBox("This operation is not possible on footnotes/endnotes.", mkInformation, mbOKOnly);
    return;
  }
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

void TDocForm::RemoveRangeAt(const TTextPos& Pos) {
  TDoc& d = *Doc;
  TCompoundFragment& s = *d.Selection;
  for (std::int32_t i = 0; i < s.GetCount(); ++i) {
    if (!PosInFragmentInclusive(Pos, *s.GetItem(i))) continue;
    if (s.GetCount() == 1) {
      CollapseSelection(d, 0);
      RepaintDocument(d);
      return;
    }
    TCompoundFragment* old = AllocCompoundFragment();
    old->Assign(s);
    s.Delete(i);
    RepaintFragments(d, *old);
    ReleaseCompoundFragment(old);
    UpdateCurrentFormat(d);
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    return;
  }
}

std::int32_t TDocForm::CaretCursor(const TDocHitInfo& Hit, std::int32_t Tool) {
  if (Tool == mtFormatPickTool) return curFormatPick;
  if (Hit.OutsideSpotlight) return curOutsideSpotlight;
  TCharFormat f;
  GetCharFormatAt(*Doc, Hit.Pos, f);
  const std::int32_t italic = f.Italic != 0 && f.Italic != FormatUnset ? 1 : 0;
  // The brush, the highlighter and the font colour have caret forms of their own.
  switch (Tool) {
    case mtBrushTool: return curBrushCaret + italic;
    case mtHighlighterTool: return curHighlighterCaret + italic;
    case mtFontColorTool: return curFontColorCaret + italic;
    default: return curCaret + italic;
  }
}

void TDocForm::ChooseCursor(POINT P, std::uint32_t Keys) {
  if (GetCapture() && GetCapture() != Handle) return;
  if (State & dwsDragPending) return;
  std::int32_t cursor = curArrow;
  const std::int32_t tool = activeMouseTool();
  if (State & dwsMiddleScroll) {
    // The direction cursors: 30 + 3 x row + column around the origin.
    const std::int32_t dy = P.y - AutoScrollOrigin.y, dx = P.x - AutoScrollOrigin.x;
    const bool sideways = ViewWidth < Doc->Extent.X && (Doc->ZoomMode < 1 || Doc->ZoomMode > 4);
    const std::int32_t row = dy > 16 ? 2 : dy < -16 ? 0 : 1;
    const std::int32_t column = sideways && dx > 16 ? 2 : sideways && dx < -16 ? 0 : 1;
    cursor = 30 + 3 * row + column;
  } else if (tool == mtHandTool) {
    cursor = (State & dwsPanning) ? cursorFist : cursorHand;
  } else if (tool == mtMagnifierTool) {
    cursor = curMagnifier;
  } else {
    TDocHitInfo hit;
    HitTest(P.x, P.y, hit, 0);
    cursor = PlaceCursor(hit, tool, (Keys & MK_CONTROL) != 0);
  }
  if (ReadCursor() != cursor) SetCursor(cursor);
}

std::int32_t TDocForm::PlaceCursor(const TDocHitInfo& Hit, std::int32_t Tool, bool Ctrl) {
  // A tool's own form of a zone cursor: plain, brush, highlighter, font colour.
  auto byTool = [Tool](std::int32_t Plain, std::int32_t Brush, std::int32_t Highlighter, std::int32_t FontColor) {
    return Tool == mtBrushTool ? Brush : Tool == mtHighlighterTool ? Highlighter
                                       : Tool == mtFontColorTool   ? FontColor
                                                                   : Plain;
  };
  if (Hit.OnColumnSelectZone) return byTool(curSelectColumn, 51, 52, 53);
  if (Hit.OnCellSelectZone) return byTool(curSelectCell, 47, 48, 49);
  if (Hit.OnRowSelectZone) return byTool(curSelectLine, 16, 24, 28);
  TDoc& d = *Doc;
  if (Hit.Pos.Par != HitNone && d.IsParInActiveStory(Hit.Pos.Par)) {
    if (Hit.LeftOfText) {
      if (Tool == mtFormatPickTool) return curFormatPick;
      if (Tool == mtBrushTool || Tool == mtHighlighterTool || Tool == mtFontColorTool) return byTool(0, 16, 24, 28);
      return Hit.OnListLabel ? curSelectListItem : curSelectLine;
    }
    // A link shows the hand when a click would follow it.
    if (ClickableFieldAt(d, Hit.Pos) && d.Selection->IsEmpty() && ((Options.Edit.Flags & edCtrlClickFollows) != 0) == Ctrl)
      return curLinkHand;
    if (Hit.NoteItem3 || Hit.NoteItem4) return curNote;
    if (Hit.ObjectHandle != 0 && Hit.ObjectHandle < 9) {
      // The resize cursor of the selected picture's handle: corners on a diagonal, sides straight.
      static constexpr std::int32_t handleCursors[9] = {curArrow, 4, 3, 2, 5, 5, 2, 3, 4};
      return handleCursors[Hit.ObjectHandle];
    }
    if (Hit.InSelection) return Tool == mtFormatPickTool ? curFormatPick : curArrow;
    if (Hit.OnObject) return curArrow;
    if (Hit.OnLinkText && Ctrl && d.Selection->IsEmpty()) return curLinkHand;
    return CaretCursor(Hit, Tool);
  }
  // Another header or footer area while one is edited shows the caret.
  if (d.EditedHeaderFooter && HeaderFooterAtHit(d, Hit)) return d.SpotlightOn ? curOutsideSpotlight : curCaret;
  if (Hit.AbovePage) return (Options.View.Flags & 0x8) ? curHideWhiteSpace : curShowWhiteSpace;
  return curArrow;
}

std::int32_t TDocForm::SelectingCursor(const TDocHitInfo& Hit) {
  // Character, sentence and word selections show the caret for the text under the mouse.
  if (SelectUnit != 0 && SelectUnit != 1 && SelectUnit != 4) return 0;
  if (Hit.Pos.Par == HitNone || !Doc->IsParInActiveStory(Hit.Pos.Par)) return 0;
  return CaretCursor(Hit, activeMouseTool());
}
