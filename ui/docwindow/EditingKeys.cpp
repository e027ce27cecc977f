// The document window's keys: the key-down dispatcher (bookkeeping, the keys
// that mean something before the hot keys, the hot keys, the navigation
// keys), Page Up and Page Down, Ctrl+Home and Ctrl+End, Left and Right, the
// Esc chain and the Ctrl taps of the key-up. Up and Down are in
// VerticalMoves.cpp. The caret and the selection change only through the
// document's caret operations.
#include <algorithm>

#include "core/containers/List.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "operations/CellNavigation.h"
#include "operations/LocationPreview.h"
#include "operations/TableRowsColumns.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParagraphCommandFrame.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/WordCompletion.h"

namespace {

constexpr std::int32_t UnsetGoal = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t MaxLine = 0x7FFFFFFF;

std::uint8_t keyShift(LPARAM KeyData) {
  std::uint8_t s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= hkShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= hkCtrl;
  if (KeyData & 0x20000000) s |= hkAlt;
  return s;
}

bool isNavigationKey(std::uint32_t Key) { return Key >= VK_PRIOR && Key <= VK_DOWN; }
bool isModifierKey(std::uint32_t Key) { return Key >= VK_SHIFT && Key <= VK_MENU; }
bool isBackwardKey(std::uint32_t Key) {
  return Key == VK_PRIOR || Key == VK_HOME || Key == VK_LEFT || Key == VK_UP;
}

// Last key tick of any document window.
std::uint32_t lastKeyTick = 0;

TLine* lineOf(TDoc& Doc, const TTextPos& Pos) {
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return nullptr;
  TPar* p = Doc.GetPar(Pos.Par);
  if (Pos.Line < 0 || Pos.Line >= p->GetLineCount()) return nullptr;
  return p->GetLine(Pos.Line);
}

std::int32_t parLength(const TDoc& Doc, std::int32_t Par) { return Doc.GetPar(Par)->GetLength(); }

// The end of a one-piece selection that moves when it is extended (the caret
// may stand before a selected paragraph mark); the caret otherwise.
TTextPos movingEnd(const TDoc& Doc) {
  if (Doc.Selection->IsEmpty() || Doc.Selection->GetCount() != 1) return Doc.Caret;
  const TFragment& f = *Doc.Selection->GetItem(0);
  TTextPos end = TextPosEqual(Doc.SelectionAnchor, f.StartPos) ? f.EndPos : f.StartPos;
  end.Line = Doc.Caret.Line;
  return end;
}

// The Edit option: Enter selects the highlighted instances of the selected text.
constexpr std::uint32_t EditEnterSelectsInstances = 0x40000;

bool runsOperation(std::uint8_t Kind) { return GetOperationWorker(Kind) != nullptr; }

void playKeySound(std::int32_t Event) {
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(Event);
}

}  // namespace

// ---- The key-down dispatcher -----------------------------------------------------------

void TDocForm::CNKeyDown(TMessage& M) {
  M.Result = 0;
  // 1. Gates: a long operation, customization mode, a window that cannot update.
  if (CommandManager().HasFlag(cmfLongOperation)) return;
  THotKeyManager& keys = HotKeyManager();
  const auto key = static_cast<std::uint32_t>(M.WParam & 0xFFFF);
  if (CommandManager().ToolbarCustomizationMode) {
    if (key == VK_F1 && keys.HelpContext) M.Result = keys.HandleKey(keyShift(M.LParam), key) ? 1 : 0;
    return;
  }
  if (!CanUpdate()) return;
  // 2. Bookkeeping.
  if (isNavigationKey(key)) Doc->EndMultiOvertype();
  if (!isModifierKey(key)) ++KeyDownCount;
  if (HotKeyHooks().AddEntropy) HotKeyHooks().AddEntropy(key & 0xFF);
  if (!isModifierKey(key) && DocFormHooks().EndLocationPreview) DocFormHooks().EndLocationPreview(Doc);
  const std::uint32_t tick = GetTickCount();
  if (tick != lastKeyTick) {
    if (HotKeyHooks().AddEntropy) HotKeyHooks().AddEntropy((tick - lastKeyTick) & 0xFF);
    lastKeyTick = tick;
  }
  const std::uint8_t shift = keyShift(M.LParam);
  // Any other key restarts the count of Ctrl taps; pressed with Ctrl held it
  // makes the Ctrl key a modifier, whose release is no tap.
  if (key != VK_CONTROL) {
    CtrlTapTime = 0;
    if (GetKeyState(VK_CONTROL) < 0) CtrlChord = true;
  } else if (!(M.LParam & 0x40000000)) {
    CtrlChord = false;
  }
  LastKeyCode = static_cast<std::int32_t>(key);
  // An open pop-up list at the caret takes Enter and its list keys.
  if (shift == 0 && key != VK_ESCAPE && DocFormHooks().PopupListKey && DocFormHooks().PopupListKey(Doc, key)) {
    M.Result = 1;
    return;
  }
  // The word-completion pop-up takes Enter (its suggestion) and its list keys.
  if (WordCompletionKey(*Doc, key, shift == 0)) {
    M.Result = 1;
    return;
  }
  // 3. Keys with a meaning of their own before the hot keys. A row whose
  // operation has no worker leaves the key to the hot keys.
  const bool nothingSelected = Doc->Selection->IsEmpty();
  const bool inTable = IsParInTable(*Doc, Doc->Caret.Par);
  // Enter on a row's end mark alone asks for a new row after that row.
  if (key == VK_RETURN && shift == 0 && nothingSelected && IsRowEndPar(*Doc, Doc->Caret.Par) &&
      runsOperation(okPendingTableEdit)) {
    const std::int32_t par = Doc->Caret.Par;
    TTableInsertPick pick;
    pick.Kind = 1;
    pick.TablePar = par;
    pick.SourceRow = GetTableRow(*Doc, par);
    if (par + 1 < Doc->GetParCount() && IsParInTable(*Doc, par + 1)) pick.NextRow = GetTableRow(*Doc, par + 1);
    if (pick.SourceRow) {
      Doc->PerformOperation(okPendingTableEdit, {&pick});
      M.Result = 1;
      return;
    }
  }
  // Enter selects the instances of the selected text once all of them are
  // found and highlighted, when the option asks for it.
  if (key == VK_RETURN && shift == 0 && (Options.Edit.Flags & EditEnterSelectsInstances) &&
      Doc->OccurrenceState == -2 && Doc->OccurrenceSelection->GetCount() >= 2) {
    SelectRememberedOccurrences(*Doc);
    M.Result = 1;
    return;
  }
  if (key == VK_TAB && inTable && shift == 0 && runsOperation(okTableTab)) {
    std::int32_t par = Doc->Caret.Par;
    Doc->PerformOperation(okTableTab, {&par});
    M.Result = 1;
    return;
  }
  if (key == VK_TAB && inTable && shift == hkShift) {
    SelectPreviousCell(*Doc, Doc->Caret.Par);
    M.Result = 1;
    return;
  }
  // With "Tab and Backspace change list levels", at the start of a list item.
  if ((key == VK_BACK || key == VK_TAB) && (Options.Edit.Flags & 0x400) && nothingSelected && Doc->Caret.Offset == 0 &&
      !(key == VK_TAB && inTable)) {
    TCommandManager& commands = CommandManager();
    if (key == VK_BACK && commands.IsEnabled(9340)) {
      commands.Execute(9340);
      M.Result = 1;
      return;
    }
    if (key == VK_TAB && (commands.IsEnabled(9340) || commands.IsEnabled(9341))) {
      commands.Execute(9341);
      M.Result = 1;
      return;
    }
  }
  // Backspace at a list item's start takes the paragraph out of its list,
  // unless its style controls the list: the user is asked about the style
  // instead. Either way the key deletes nothing.
  if (key == VK_BACK && nothingSelected && Doc->Caret.Offset == 0 && Doc->GetPar(Doc->Caret.Par)->ParFormat().List > 0 &&
      runsOperation(okRemoveList)) {
    if (AllowDirectListFormatting(*Doc)) Doc->PerformOperation(okRemoveList, {});
    M.Result = 1;
    return;
  }
  // A new key has run no hot key yet.
  keys.KeyFlags &= static_cast<std::uint8_t>(~1u);
  if (keys.HandleKey(shift, key)) {
    M.Result = 1;
    return;
  }
  // 6-12. The navigation keys.
  M.Result = NavigationKey(key, shift) ? 1 : 0;
}

bool TDocForm::NavigationKey(std::uint32_t Key, std::uint8_t Shift) {
  const bool alt = (Shift & hkAlt) != 0, ctrl = (Shift & hkCtrl) != 0;
  const bool nav = isNavigationKey(Key);
  // 6.1. Shift with a navigation key extends the selection.
  const bool extend = nav && (Shift & hkShift);
  if (extend) State |= dwsKeyExtend;
  else State &= ~dwsKeyExtend;
  // 6.2. The goal column lives through vertical keys only.
  const bool vertical = !alt && (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN);
  if (!vertical && !isModifierKey(Key)) {
    GoalX = UnsetGoal;
    PageKeyRect = RECT{0, 0, 0, 0};
  }
  bool handled = false;
  if (Key == VK_CAPITAL || Key == VK_NUMLOCK) {
    // Not for an auto-repeat: the warning sounds once for a held key.
    if (!(KeyDownCount > 1)) {
      if (DocFormHooks().KeystrokeSoundOn && DocFormHooks().KeystrokeSoundOn())
        playKeySound(Key == VK_CAPITAL ? 12420 : 12430);
      State |= Key == VK_CAPITAL ? dwsCapsLockDown : dwsNumLockDown;
    }
  } else if (extend && !alt && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN) &&
             CellBlockKey(Key)) {
    // 11. Shift with an arrow on a block of whole cells.
    handled = true;
    UpdateCaret();
  } else if (nav && !(alt && (Key == VK_LEFT || Key == VK_RIGHT || Key == VK_UP || Key == VK_DOWN))) {
    // 6.3, 6.4.
    if (!alt) PrepareSelectionForKey(Key, extend);
    handled = true;
    if (ctrl && (Key == VK_PRIOR || Key == VK_NEXT)) {
      CommandManager().Execute(Key == VK_PRIOR ? 4225 : 4226);
    } else if (Key == VK_PRIOR || Key == VK_NEXT) {
      PageKey(Key, extend);
    } else if (ctrl && (Key == VK_HOME || Key == VK_END)) {
      CtrlHomeEndKey(Key, extend);
    } else if (Key == VK_HOME || Key == VK_END) {
      if (!extend && !Doc->Selection->IsEmpty()) {
        TFragment b;
        Doc->Selection->GetBounds(b);
        const TTextPos& to = Key == VK_HOME ? b.StartPos : b.EndPos;
        Doc->PushFlag(mfNoScrollToCaret);
        MoveCaretTo(*Doc, to.Par, to.Offset, 0, Key == VK_HOME ? MaxLine : 0);
        Doc->PopFlag();
      }
      if (TLine* line = lineOf(*Doc, Doc->Caret)) {
        TTextPos target{Doc->Caret.Par, line->FirstChar, 0, line->Index};
        if (Key == VK_END) {
          target.Offset = line->FirstChar + line->CharCount();
          // The caret stays before a break or the paragraph mark that ends the line.
          if (EndsWithBreak(line) || line->IsLastOfParagraph()) target.Offset -= 1;
          target.Offset = std::max(target.Offset, line->FirstChar);
        }
        MoveByKey(target, extend, Key);
      }
    } else if (Key == VK_LEFT || Key == VK_RIGHT) {
      LeftRightKey(Key, extend, ctrl);
    } else {
      UpDownKey(Key, extend, ctrl);
    }
    if (handled) KeepCaretAtSelectionEnd();
  }
  // 12.
  if (Key != VK_PRIOR && Key != VK_NEXT && !isModifierKey(Key)) PageKeyRect = RECT{0, 0, 0, 0};
  State &= ~dwsKeyExtend;
  if (nav && DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  return handled;
}

bool TDocForm::PrepareSelectionForKey(std::uint32_t Key, bool Extend) {
  if (Doc->Selection->IsEmpty()) {
    // 6.4.
    Doc->SelectionAnchor = Doc->Caret;
    return false;
  }
  // 6.3. The fragment that holds the anchor, the first when none does.
  const TCompoundFragment& sel = *Doc->Selection;
  std::int32_t index = 0;
  for (std::int32_t i = 0; i < sel.GetCount(); ++i)
    if (PosInFragmentInclusive(Doc->SelectionAnchor, *sel.GetItem(i))) {
      index = i;
      break;
    }
  const TFragment& f = *sel.GetItem(index);
  TTextPos target;
  if (!Extend) {
    target = isBackwardKey(Key) ? f.StartPos : f.EndPos;
  } else if (TextPosEqual(Doc->SelectionAnchor, f.EndPos)) {
    target = f.StartPos;
  } else if (TextPosEqual(Doc->SelectionAnchor, f.StartPos)) {
    target = f.EndPos;
  } else {
    target = IsParInTable(*Doc, Doc->SelectionAnchor.Par) ? Doc->Caret : f.StartPos;
  }
  if (!TextPosEqual(target, Doc->Caret)) {
    target.Line = isBackwardKey(Key) ? MaxLine : 0;
    PlaceCaretKeepSelection(target);
    if (!Extend) {
      GoalX = UnsetGoal;
      PageKeyRect = RECT{0, 0, 0, 0};
    }
  }
  return true;
}

void TDocForm::PlaceCaretKeepSelection(TTextPos Pos) {
  Doc->PushFlag(mfNoScrollToCaret);
  LocatePos(*Doc, Pos, false);
  PlaceCaret(*Doc, Pos, 0);
  Doc->PopFlag();
}

void TDocForm::MoveByKey(TTextPos Target, bool Extend, std::uint32_t Key) {
  MoveCaretExtending(*Doc, Target, Extend ? 0 : 1, static_cast<std::int32_t>(Key));
}

void TDocForm::KeepCaretAtSelectionEnd() {
  // A selection that the key emptied leaves the caret where the key put it;
  // the caret follows on the screen.
  UpdateCaret();
}

// ---- Left and Right ----------------------------------------------------------------

void TDocForm::LeftRightKey(std::uint32_t Key, bool Extend, bool Ctrl) {
  const bool left = Key == VK_LEFT;
  TDoc& d = *Doc;
  // 10.1. Moving with a selection collapses it at its start or end.
  if (!Extend && !d.Selection->IsEmpty()) {
    TFragment b;
    d.Selection->GetBounds(b);
    TTextPos to = left ? b.StartPos : b.EndPos;
    to.Line = left ? MaxLine : 0;
    MoveByKey(to, false, Key);
    return;
  }
  TFragment story;
  GetCaretStoryRange(d, story);
  TTextPos caret = Extend ? movingEnd(d) : d.Caret;
  TTextPos target = caret;
  // 10.3. Extending out of a table from outside grows by whole rows.
  if (Extend && IsParInTable(d, caret.Par) && !IsParInTable(d, d.SelectionAnchor.Par)) {
    TFragment row;
    GetRowRange(d, caret.Par, row);
    const int order = CompareTextPos(caret, d.SelectionAnchor);
    if (left && order > 0 && row.StartPos.Par > story.StartPos.Par) {
      target = TTextPos{row.StartPos.Par - 1, parLength(d, row.StartPos.Par - 1), 0, MaxLine};
      MoveByKey(target, true, Key);
      return;
    }
    if (!left && order < 0 && row.EndPos.Par < story.EndPos.Par) {
      std::int32_t p = row.EndPos.Par + 1;
      while (p < story.EndPos.Par && IsInMergedCell(d, p)) ++p;
      target = TTextPos{p, 0, 0, 0};
      MoveByKey(target, true, Key);
      return;
    }
  }
  if (Ctrl) {
    // 10.4.
    if (left) PrevWordStart(d, caret, target);
    else NextWordStart(d, caret, target);
  } else if (left) {
    // 10.5.
    if (caret.Offset > 0) {
      target.Offset = caret.Offset - 1;
      // Never between the two halves of a pair.
      if (SplitsSurrogatePair(d, target.Par, target.Offset)) target.Offset -= 1;
    } else {
      std::int32_t p = caret.Par - 1;
      if (p < story.StartPos.Par || p < 0) return;
      if (Extend) {
        while (p > story.StartPos.Par && IsInMergedCell(d, p)) --p;
      } else if (IsInMergedCell(d, p)) {
        // A merged continuation cell: to the end of the cell the merge starts
        // from, remembering where the step came from.
        TFragment cell;
        GetCellRange(d, GetMergeOriginPar(d, p), cell);
        d.MergeNavPar = p;
        p = cell.EndPos.Par;
      }
      target = TTextPos{p, std::max(0, parLength(d, p) - 1), 0, 0};
    }
  } else {
    const std::int32_t len = parLength(d, caret.Par);
    const std::int32_t end = Extend ? len : len - 1;
    if (caret.Offset < end) {
      target.Offset = caret.Offset + 1;
      if (SplitsSurrogatePair(d, target.Par, target.Offset)) target.Offset += 1;
    } else {
      std::int32_t p = caret.Par + 1;
      while (p < story.EndPos.Par && IsInMergedCell(d, p)) ++p;
      if (p > story.EndPos.Par || p >= d.GetParCount()) return;
      target = TTextPos{p, Extend ? std::min(1, parLength(d, p)) : 0, 0, 0};
      if (Extend && caret.Offset == len) target.Offset = std::min(1, parLength(d, p));
      else if (Extend) target = TTextPos{caret.Par, len, 0, 0};
    }
  }
  // 10.6. The line hint.
  if (Extend && !d.Selection->IsEmpty())
    target.Line = CompareTextPos(target, d.SelectionAnchor) <= 0 ? MaxLine : 0;
  else
    target.Line = MaxLine;
  MoveByKey(target, Extend, Key);
}

// ---- Cell blocks ---------------------------------------------------------------------

bool TDocForm::CellBlockKey(std::uint32_t Key) {
  TDoc& d = *Doc;
  const TTextPos anchor = d.SelectionAnchor;
  if (d.Selection->IsEmpty() || !IsParInTable(d, anchor.Par) || !IsWholeCellsFragment(d, *d.Selection)) return false;
  TFragment bounds;
  d.Selection->GetBounds(bounds);
  if (!PosInFragmentInclusive(anchor, bounds)) return false;
  TList rows;
  TFragment table;
  GetTableRows(d, anchor.Par, rows, table);
  if (rows.Count == 0) return false;
  // The block: the anchor's row and cell, the selected rows and the anchor row's selected cells.
  const std::int32_t anchorRow = GetRowNumber(d, anchor.Par), anchorCell = GetCellNumber(d, anchor.Par);
  std::int32_t lowRow = anchorRow, highRow = anchorRow, lowCell = anchorCell, highCell = anchorCell;
  for (std::int32_t i = 0; i < d.Selection->GetCount(); ++i) {
    const TFragment& f = *d.Selection->GetItem(i);
    for (std::int32_t par = f.StartPos.Par; par <= f.EndPos.Par && par < d.GetParCount(); ++par) {
      if (!IsParInTable(d, par) || IsRowEndPar(d, par)) continue;
      if (par == f.EndPos.Par && f.EndPos.Offset == 0 && par > f.StartPos.Par) continue;
      const std::int32_t row = GetRowNumber(d, par);
      lowRow = std::min(lowRow, row);
      highRow = std::max(highRow, row);
      if (row == anchorRow) {
        lowCell = std::min(lowCell, GetCellNumber(d, par));
        highCell = std::max(highCell, GetCellNumber(d, par));
      }
    }
  }
  std::int32_t otherRow = anchorRow == lowRow ? highRow : lowRow;
  const bool caretAfter = CompareTextPos(d.Caret, anchor) > 0;
  std::int32_t active = caretAfter ? highCell : lowCell;
  const TTableRow* row = rows.Get<TTableRow>(std::clamp(anchorRow, 0, rows.Count - 1));
  const std::int32_t lastCell = std::max(0, GetTableRowCellCount(*row) - 1);
  const bool oneCell = lowRow == highRow && lowCell == highCell;
  TFragment cell;
  GetCellRange(d, anchor.Par, cell);
  if (Key == VK_LEFT) {
    if (oneCell && caretAfter) {
      // A text selection inside the cell, one character short of its end.
      TTextPos to = cell.EndPos;
      to.Offset = std::max(0, to.Offset - 1);
      MoveByKey(to, true, Key);
      return true;
    }
    if (active > anchorCell) --highCell;
    else if (lowCell == 0) --otherRow;
    else --lowCell;
    active = std::max(0, active - 1);
  } else if (Key == VK_RIGHT) {
    if (oneCell && !caretAfter) {
      TTextPos to = cell.StartPos;
      to.Offset = std::min(to.Offset + 1, parLength(d, to.Par));
      MoveByKey(to, true, Key);
      return true;
    }
    if (active < anchorCell) ++lowCell;
    else if (highCell >= lastCell) ++otherRow;
    else ++highCell;
    active = std::min(lastCell, active + 1);
  } else {
    otherRow += Key == VK_UP ? -1 : 1;
  }
  // Out of the table the block becomes text up to the paragraph before or after it.
  if (otherRow < 0 || otherRow >= rows.Count) {
    TTextPos to;
    if (otherRow < 0) {
      if (table.StartPos.Par == 0) return true;
      to = TTextPos{table.StartPos.Par - 1, std::max(0, parLength(d, table.StartPos.Par - 1) - 1), 0, MaxLine};
    } else {
      const std::int32_t after = table.EndPos.Par + 1;
      if (after >= d.GetParCount()) return true;
      to = TTextPos{after, std::min(1, parLength(d, after)), 0, 0};
    }
    MoveByKey(to, true, Key);
    return true;
  }
  // The whole cells of the rows between the anchor's and the other, between the two columns.
  const std::int32_t rowStart = rows.Get<TTableRow>(anchorRow)->Range.StartPos.Par;
  TFragment left, right;
  GetCellRangeAfter(d, rowStart, lowCell, left);
  GetCellRangeAfter(d, rowStart, highCell, right);
  std::int32_t l = 0, r = 0, l2 = 0, r2 = 0;
  if (!GetCellBounds(d, left.StartPos.Par, l, r) || !GetCellBounds(d, right.StartPos.Par, l2, r2)) return true;
  const std::int32_t firstRow = std::min(anchorRow, otherRow), lastRow = std::max(anchorRow, otherRow);
  TCompoundFragment* cells = GetColumnCells(d, table, std::min(l, l2), std::max(r, r2), firstRow, lastRow);
  if (!cells->IsEmpty()) {
    const TTextPos start = cells->GetItem(0)->StartPos, end = cells->GetItem(cells->GetCount() - 1)->EndPos;
    SetSelection(d, start.Par, start.Offset, end.Par, end.Offset, 0);
    d.SelectionAnchor = anchor;
    // The caret at the block's corner the keys moved.
    const bool toStart = (Key == VK_LEFT || Key == VK_RIGHT) ? active < anchorCell : otherRow < anchorRow;
    TTextPos corner = toStart ? start : end;
    corner.Line = toStart ? 0 : MaxLine;
    MoveCaretExtending(d, corner, 2, static_cast<std::int32_t>(Key));
    d.SelectionAnchor = anchor;
  }
  ReleaseCompoundFragment(cells);
  return true;
}

// ---- Page Up and Page Down -------------------------------------------------------------

bool TDocForm::ViewAtTop() const {
  const std::int32_t margin = Doc->IsSpotlightOn() && (Options.View.Spotlight & 0x40) ? GetDocLayout(*Doc).ScreenHeight / 2 : 0;
  return Doc->ViewOrigin.Y <= margin;
}

bool TDocForm::ViewAtBottom() const {
  // The extent is final only once the whole document is laid out.
  if (!Doc->Flag(mfLayoutComplete)) return false;
  const std::int32_t margin = Doc->IsSpotlightOn() && (Options.View.Spotlight & 0x40) ? GetDocLayout(*Doc).ScreenHeight / 2 : 0;
  return Doc->ViewOrigin.Y >= Doc->Extent.Y - ViewHeight - margin;
}

void TDocForm::PageKey(std::uint32_t Key, bool Extend) {
  TDoc& d = *Doc;
  const bool up = Key == VK_PRIOR;
  TFragment story;
  GetCaretStoryRange(d, story);
  // 8.2. At the top or the bottom the caret goes to the story's start or end.
  if (up ? ViewAtTop() : ViewAtBottom()) {
    TTextPos target = up ? TTextPos{story.StartPos.Par, 0, 0, 0} : story.EndPos;
    if (!up) target.Line = MaxLine;
    if (!up && !Extend) target.Offset = std::max(0, std::min(target.Offset, parLength(d, target.Par) - 1));
    d.PushFlag(mfNoScrollToCaret);
    MoveByKey(target, Extend, Key);
    d.PopFlag();
    return;
  }
  // 8.3. The whole-page zooms browse by pages.
  if (d.ViewMode == vmPrintLayout && (d.ZoomMode == zmWholePage || d.ZoomMode == zmTwoPages)) {
    const std::int32_t page = d.Caret.Page;
    d.PushFlag(mfStoreScrollOnly);
    // Previous and Next go by pages for the moment, whatever the browse object is.
    const std::uint8_t browseObject = Options.Internal.NavObjType;
    Options.Internal.NavObjType = 4;
    CommandManager().Execute(up ? 4225 : 4226);
    if (d.ZoomMode == zmTwoPages && std::abs(d.Caret.Page - page) == 1) CommandManager().Execute(up ? 4225 : 4226);
    Options.Internal.NavObjType = browseObject;
    d.PopFlag();
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    RepaintDocument(d);
    return;
  }
  // 8.4. The view scrolls by 90 % of its height and the caret keeps its height on the screen.
  const TDocLayout& s = GetDocLayout(d);
  if (PageKeyRect.right <= PageKeyRect.left && PageKeyRect.bottom <= PageKeyRect.top) {
    POINT c;
    DocToClient(POINT{s.CaretX, s.CaretY}, c);
    PageKeyRect = RECT{c.x, c.y, c.x + s.CaretWidth, c.y + s.CaretHeight};
    RECT view;
    GetViewRect(view);
    if (PageKeyRect.bottom <= view.top || PageKeyRect.top >= view.bottom) {
      if (up) {
        PageKeyRect.top = 10;
        PageKeyRect.bottom = s.CaretHeight + 10;
      } else {
        PageKeyRect.bottom = ViewHeight - 10;
        PageKeyRect.top = PageKeyRect.bottom - s.CaretHeight;
      }
    }
  }
  std::int32_t step = PercentOf(ViewHeight, 90);
  if (up) step = std::min(step, d.ViewOrigin.Y);
  // The pages the step reaches are laid out first.
  if (!up) {
    const std::int32_t reach = d.ViewOrigin.Y + ViewHeight + step;
    for (;;) {
      const std::int32_t count = d.Pages->Count;
      if (d.Flag(mfLayoutComplete) || count == 0) break;
      TPageRect last;
      GetPageRect(d, count - 1, last);
      if (last.Bottom >= reach) break;
      PaginateRange(d, count, count);
      if (d.Pages->Count == count) break;
    }
  }
  const std::int32_t cx = (PageKeyRect.left + PageKeyRect.right) / 2;
  const std::int32_t cy = (PageKeyRect.top + PageKeyRect.bottom) / 2 + (up ? -step : step);
  TDocHitInfo hit;
  const std::int32_t story_ = d.GetStoryOfPar(d.Caret.Par);
  HitTest(cx, cy, hit, static_cast<std::uint8_t>(1u << story_));
  const std::int32_t delta = up ? -step : step;
  auto scroll = [&] {
    d.PushFlag(mfStoreScrollOnly);
    if (!(d.IsSpotlightOn() && (Options.View.Spotlight & 0x40))) d.ScrollToY(d.ViewOrigin.Y + delta);
    d.PopFlag();
  };
  auto withCaretFlags = [&](auto Move) {
    d.PushFlagOff(mfRulersFollow);
    d.PushFlag(mfSelectionSwitch17);
    d.PushFlag(mfNoScrollToCaret);
    Move();
    d.PopFlags(3);
  };
  if (d.EditedHeaderFooter) {
    // The view scrolls first: switching to another header or footer then
    // brings its area into view, where the scroll alone might pass it by.
    std::int32_t page = -1;
    TField* area = HeaderFooterForPageKey(hit, delta, page);
    scroll();
    if (area && (area != d.EditedHeaderFooter || page != d.EditedPage))
      withCaretFlags([&] { d.EditHeaderFooter(area, page); });
  } else {
    if (hit.Pos.Par != HitNone) withCaretFlags([&] { MoveByKey(hit.Pos, Extend, Key); });
    scroll();
  }
  UpdateRulers();
  RepaintDocument(d);
  UpdateCaret();
}

TField* TDocForm::HeaderFooterForPageKey(const TDocHitInfo& Hit, std::int32_t Scroll, std::int32_t& Page) {
  TDoc& d = *Doc;
  Page = Hit.Pos.Page >= 0 ? Hit.Pos.Page : d.EditedPage;
  if (Page < 0 || Page >= d.Pages->Count) return nullptr;
  TPage* page = d.Pages->Get<TPage>(Page);
  if (!page->HeaderField || !page->FooterField) return nullptr;
  // The footer when the page's middle lies above the middle of the scrolled
  // view (its lower part shows), else the header.
  TPageRect r;
  GetPageRect(d, Page, r);
  const std::int32_t viewMiddle = d.ViewOrigin.Y + Scroll + ViewHeight / 2;
  return (r.Top + r.Bottom) / 2 < viewMiddle ? page->FooterField : page->HeaderField;
}

// ---- Ctrl+Home and Ctrl+End ---------------------------------------------------------------

void TDocForm::CtrlHomeEndKey(std::uint32_t Key, bool Extend) {
  TDoc& d = *Doc;
  TFragment story;
  GetCaretStoryRange(d, story);
  const bool home = Key == VK_HOME;
  TTextPos target = home ? TTextPos{story.StartPos.Par, 0, 0, 0} : TTextPos{story.EndPos.Par, 0, 0, MaxLine};
  if (!home) target.Offset = std::max(0, parLength(d, target.Par) - (Extend ? 0 : 1));
  const bool mainText = GetSelectionStory(d) == StoryMain;
  bool farAway = false;
  if (mainText) {
    if (home) {
      const TFragment start{};
      farAway = !ViewAtTop() && !IsRangeVisible(d, start);
    } else {
      const TFragment end{target, target};
      farAway = !TextPosEqual(target, d.Caret) && !IsRangeVisible(d, end);
    }
  }
  if (!farAway) {
    MoveByKey(target, Extend, Key);
    return;
  }
  // The target is off screen: move and scroll without painting, then paint once.
  d.PushFlag(mfStoreScrollOnly);
  d.PushFlag(mfSelectionSwitch17);
  MoveByKey(target, Extend, Key);
  if (!(d.IsSpotlightOn() && (Options.View.Spotlight & 0x40))) d.ScrollToY(home ? 0 : MaxLine);
  ScrollCaretIntoView(d, home ? ScrollRoomBelow : ScrollRoomAbove);
  d.PopFlags(2);
  RepaintDocument(d);
}

// ---- Key-down and key-up: Esc and Ctrl taps -----------------------------------------

void TDocForm::WMKeyDown(TMessage& M) {
  if (CommandManager().HasFlag(cmfLongOperation)) return;
  const auto key = static_cast<std::uint32_t>(M.WParam & 0xFFFF);
  THotKeyManager& keys = HotKeyManager();
  if (key < 32 && !isModifierKey(key)) ++KeyDownCount;
  if (key != VK_CONTROL) CtrlTapTime = 0;
  TCommandForm::Dispatch(M);
  if (CommandManager().ToolbarCustomizationMode || !CanUpdate()) return;
  (void)keys;
  if (key == VK_CONTROL) {
    if ((State & dwsDragPending) && (State & dwsDropCaretDrawn)) {
      // Ctrl turns the drag into a copy.
      State |= dwsDragCopy;
      SetCursor(12);
      ShowDragStatus();
    } else if (Doc->Selection->GetCount() == 1) {
      // Over a link or a written address Ctrl may change the cursor.
      RefreshCursor(true);
    }
  } else if (key == VK_ESCAPE) {
    if (!(State & dwsEscapeConsumed)) EscapeChain();
    Doc->EndMultiOvertype();
    UpdateCaretWanted();
    State &= ~dwsEscapeConsumed;
  }
}

void TDocForm::RefreshCursor(bool Ctrl) {
  if (!Handle || (State & (dwsDragPending | dwsMouseSelect | dwsRectSelect | dwsObjectResize | dwsBorderDrag)) ||
      GetCapture())
    return;
  POINT p;
  if (!GetCursorPos(&p) || !ScreenToClient(Handle, &p)) return;
  if (p.x < ViewRect.left || p.x >= ViewRect.right || p.y < ViewRect.top || p.y >= ViewRect.bottom) return;
  ChooseCursor(p, Ctrl ? MK_CONTROL : 0);
}

void TDocForm::EscapeChain() {
  // The first that applies: an open pop-up list at the caret closes, a
  // mouse tracking ends, a mouse tool ends, full screen ends, print preview ends.
  if (DocFormHooks().PopupListKey && DocFormHooks().PopupListKey(Doc, VK_ESCAPE)) return;
  if (WordCompletionShown(*Doc)) {
    if (WordCompletion().Hide) WordCompletion().Hide();
    return;
  }
  if (Doc->IsWindowTracking()) {
    SendMessageW(Handle, WM_CANCELMODE, 0, 0);
    return;
  }
  if (DocFormHooks().MouseToolActive && DocFormHooks().MouseToolActive()) {
    CommandManager().Execute(700);
    return;
  }
  if (DocFormHooks().FullScreen && DocFormHooks().FullScreen()) {
    CommandManager().Execute(7000);
    return;
  }
  if (Doc->PrintPreview) CommandManager().Execute(290);
}

void TDocForm::WMKeyUp(TMessage& M) {
  if (CommandManager().HasFlag(cmfLongOperation)) return;
  const auto key = static_cast<std::uint32_t>(M.WParam & 0xFFFF);
  KeyDownCount = 0;
  THotKeyManager& keys = HotKeyManager();
  // The characters of a key come before its release: a hot key that ran on
  // the way down drops no later character (text an input method commits
  // arrives without a key of its own).
  keys.KeyFlags &= static_cast<std::uint8_t>(~1u);
  if (keys.AltCodeActive) keys.WMSysKeyUp(M);
  if (key != VK_CONTROL) CtrlTapTime = 0;
  TCommandForm::Dispatch(M);
  if (CommandManager().ToolbarCustomizationMode || !CanUpdate() || key != VK_CONTROL) return;
  if (State & dwsDragPending) {
    // The drag is a move again.
    State &= ~dwsDragCopy;
    if (State & dwsDropCaretDrawn) {
      SetCursor(8);
      ShowDragStatus();
    }
    return;
  }
  RefreshCursor(false);
  // A Ctrl tap: three within the double-click time open the fast navigation.
  const bool held = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0;
  const bool chord = CtrlChord;
  CtrlChord = false;
  if (chord || Doc->EditedHeaderFooter || held || (Options.Edit.Flags & 0x100000) || GetCapture()) {
    CtrlTapTime = 0;
    return;
  }
  const std::uint32_t now = GetTickCount();
  if (CtrlTapTime == 0 || now - CtrlTapTime > GetDoubleClickTime()) {
    CtrlTapCount = 1;
  } else if (++CtrlTapCount >= 3) {
    CtrlTapCount = 0;
    CtrlTapTime = 0;
    if (DocFormHooks().ShowFastNavigation) DocFormHooks().ShowFastNavigation(Doc);
    return;
  }
  CtrlTapTime = now;
}
