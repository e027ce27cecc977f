// The left button in the document window: click, drag, Shift-click, Ctrl
// click (sentence), the selection bar (line), double click (word, extended
// word by word) and triple click (paragraph; everything in the selection
// bar), and the hit test of client points.
#include <algorithm>

#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/layout/Box.h"
#include "document/model/TableStructure.h"
#include "document/model/TextAccess.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "platform/nls/CodePages.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/TextHints.h"
#include "core/text/FontManager.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/DocServices.h"
#include "document/model/Formats.h"

namespace {

constexpr std::int32_t UnsetGoalX = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t LastPossibleLine = 0x7FFFFFFF;

// Selection units of a mouse selection.
constexpr std::int32_t suChar = 0, suSentence = 1, suLine = 2, suParagraph = 3, suWord = 4, suCell = 5, suColumn = 6,
                       suRow = 7;

POINT pointOf(const TMessage& M) {
  return POINT{static_cast<std::int16_t>(M.LParam & 0xFFFF), static_cast<std::int16_t>((M.LParam >> 16) & 0xFFFF)};
}

// The low byte of a mouse message's x + y feeds the encryption's entropy pool.
void addMouseEntropy(const TMessage& M) {
  const POINT p = pointOf(M);
  if (HotKeyHooks().AddEntropy) HotKeyHooks().AddEntropy(static_cast<std::uint32_t>(p.x + p.y) & 0xFF);
}

// Opens a hyperlink target given as text.
constexpr TCommandId cmParamHyperlinkTarget = 202500;
// Edit option: a drag selects whole words.
constexpr std::int32_t edAutoWordSelect = 0x10;
// Opens the symbol window.
constexpr TCommandId cmInsertSymbol = 3580;
// Puts the mouse tool down.
constexpr TCommandId cmMouseToolNone = 700;

// The main window's mouse tools.
constexpr std::int32_t mtNone = 0, mtHand = 1, mtBrush = 2, mtMagnifier = 3, mtHighlighter = 4, mtFontColor = 5,
                       mtFormatPick = 6;

std::int32_t mouseTool() {
  const auto& state = CommandHooks().State;
  return state ? state(TShellState::MouseTool) : mtNone;
}

// The key state of a mouse message without the buttons other than the left one.
std::uint32_t keysOf(const TMessage& M) { return static_cast<std::uint32_t>(M.WParam) & 0x1F; }

TFragment lineRange(TDoc& Doc, const TDocHitInfo& Hit) {
  const TLine* line = Hit.Line;
  const std::int32_t start = line ? line->FirstChar : 0;
  const std::int32_t end = line ? line->FirstChar + line->CharCount() : Doc.GetPar(Hit.Pos.Par)->GetLength();
  return TFragment{TTextPos{Hit.Pos.Par, start, 0, Hit.Pos.Line}, TTextPos{Hit.Pos.Par, end, 0, Hit.Pos.Line}};
}

TFragment paragraphRange(TDoc& Doc, std::int32_t Par) {
  return TFragment{TTextPos{Par, 0, 0, 0}, TTextPos{Par, Doc.GetPar(Par)->GetLength(), 0, LastPossibleLine}};
}

// The cells of the table of Par that overlap its cell's span, as one range
// from the first to the last (the selection keeps such a range as cells).
TFragment columnRange(TDoc& Doc, std::int32_t Par) {
  TFragment table, column{TTextPos{Par, 0, 0, 0}, TTextPos{Par, 0, 0, 0}};
  GetTableRange(Doc, Par, table);
  std::int32_t left = 0, right = 0;
  GetCellEdges(Doc, Par, left, right);
  TCompoundFragment* cells = GetTableColumnCells(Doc, table, NoRowLimit, left, right, NoRowLimit);
  if (!cells->IsEmpty()) {
    column.StartPos = cells->GetItem(0)->StartPos;
    column.EndPos = cells->GetItem(cells->GetCount() - 1)->EndPos;
  }
  ReleaseCompoundFragment(cells);
  return column;
}

// Both paragraphs lie in one table.
bool inSameTable(TDoc& Doc, std::int32_t A, std::int32_t B) {
  if (!IsParInTable(Doc, A) || !IsParInTable(Doc, B)) return false;
  TFragment ta, tb;
  GetTableRange(Doc, A, ta);
  GetTableRange(Doc, B, tb);
  return ta.StartPos.Par == tb.StartPos.Par;
}

// The range of a table unit (cell, column or row) at Par.
TFragment tableUnitRange(TDoc& Doc, std::int32_t Par, std::int32_t Unit) {
  TFragment r;
  if (Unit == suColumn) return columnRange(Doc, Par);
  if (Unit == suRow) GetRowRange(Doc, Par, r);
  else GetCellRange(Doc, Par, r);
  return r;
}

}  // namespace

bool TDocForm::HitTest(std::int32_t X, std::int32_t Y, TDocHitInfo& Hit, std::uint8_t StoryKinds) {
  // A mouse selection never leaves the story where it began.
  if (State & dwsMouseSelect) StoryKinds = static_cast<std::uint8_t>(1u << Doc->GetStoryOfPar(Doc->SelectionAnchor.Par));
  POINT p;
  ClientToDoc(POINT{X, Y}, p);
  return DocHitTest(*Doc, p, Hit, StoryKinds, (State & dwsKeyboardContextMenu) != 0, &EdgeMarker);
}

// ---- Selecting ranges ------------------------------------------------------------------

void TDocForm::SelectRange(const TFragment& Range, const TTextPos& Anchor, std::int32_t Unit, std::uint8_t Flags) {
  SetSelection(*Doc, Range.StartPos.Par, Range.StartPos.Offset, Range.EndPos.Par, Range.EndPos.Offset, Flags);
  Doc->SelectionAnchor = Anchor;
  TTextPos caret = Range.EndPos;
  PlaceCaretKeepSelection(caret);
  SelectUnit = Unit;
  UnitAnchor = Range;
}

void TDocForm::ExtendSelectionTo(TTextPos Pos) {
  TDoc& d = *Doc;
  const TTextPos anchor = d.SelectionAnchor;
  // A Ctrl-drag adds its range to the ranges selected at the press.
  const std::uint8_t flags = AddingRange ? ssAddFragment : 0;
  if (!(Options.Edit.Flags & edAutoWordSelect) && SelectUnit != suWord) {
    // Character by character: anchor..Pos.
    const bool back = CompareTextPos(Pos, anchor) < 0;
    const TTextPos& s = back ? Pos : anchor;
    const TTextPos& e = back ? anchor : Pos;
    if (!AddingRange || !TextPosEqual(s, e)) SetSelection(d, s.Par, s.Offset, e.Par, e.Offset, flags);
    d.SelectionAnchor = anchor;
    PlaceCaretKeepSelection(!AddingRange && d.Selection->IsEmpty() ? anchor : Pos);
    d.SelectionAnchor = anchor;
    return;
  }
  const bool backwards = CompareTextPos(Pos, anchor) < 0;
  TTextPos a = anchor, p = Pos;
  // Across paragraphs outside tables the edges take in no paragraph mark: an
  // earlier end at its paragraph's end moves to the next one's start, a
  // later end at its paragraph's start to the previous one's end.
  if (a.Par != p.Par && !IsParInTable(d, a.Par) && !IsParInTable(d, p.Par)) {
    TTextPos& first = backwards ? p : a;
    TTextPos& last = backwards ? a : p;
    TTextPos f = first, l = last;
    if (f.Offset >= d.GetPar(f.Par)->GetLength() - 1 && f.Par + 1 < d.GetParCount()) f = TTextPos{f.Par + 1, 0, 0, 0};
    if (l.Offset == 0 && l.Par > 0) l = TTextPos{l.Par - 1, d.GetPar(l.Par - 1)->GetLength() - 1, 0, LastPossibleLine};
    if (CompareTextPos(f, l) <= 0) {
      first = f;
      last = l;
    }
  }
  // The words at both ends; an end at the edge of its word facing away from
  // the selection takes none of it.
  auto wordOf = [&](const TTextPos& At, bool SkipAtStart) {
    TTextSpan w{};
    GetWordAt(d, At, w);
    TFragment r{At, At};
    if (w.Length <= 0) return r;
    r.StartPos = TTextPos{w.Pos.Par, w.Pos.Offset, 0, 0};
    r.EndPos = TTextPos{w.Pos.Par, w.Pos.Offset + w.Length, 0, 0};
    if (TextPosEqual(At, SkipAtStart ? r.StartPos : r.EndPos)) r = TFragment{At, At};
    return r;
  };
  const bool doubleClicked = SelectUnit == suWord;
  const TFragment aw = doubleClicked ? UnitAnchor : wordOf(a, backwards);
  const TFragment pw = wordOf(p, !backwards);
  TTextPos start = CompareTextPos(pw.StartPos, aw.StartPos) < 0 ? pw.StartPos : aw.StartPos;
  TTextPos end = CompareTextPos(pw.EndPos, aw.EndPos) > 0 ? pw.EndPos : aw.EndPos;
  TFragment current;
  d.Selection->GetBounds(current);
  if (!doubleClicked) {
    if (TextPosEqual(aw.StartPos, pw.StartPos) && TextPosEqual(aw.EndPos, pw.EndPos)) {
      // Inside one word: exactly anchor..Pos.
      start = backwards ? p : a;
      end = backwards ? a : p;
    } else if (!d.Selection->IsEmpty() && !TextPosEqual(pw.StartPos, pw.EndPos) && LastWordMovePos.Par == p.Par &&
               PosInFragmentInclusive(LastWordMovePos, pw)) {
      // Within the word the mouse was in before, the moving end follows the
      // mouse character by character when it moves back towards the anchor,
      // moves on while the selection ended inside this word, or stays where
      // the selection ended.
      const TTextPos& movingEnd = backwards ? current.StartPos : current.EndPos;
      const std::int32_t step = CompareTextPos(p, LastWordMovePos) * (backwards ? -1 : 1);
      const bool endInWord = CompareTextPos(movingEnd, pw.StartPos) > 0 && CompareTextPos(movingEnd, pw.EndPos) < 0;
      if (step < 0 || (step > 0 && endInWord) || (step == 0 && TextPosEqual(movingEnd, LastWordMovePos)))
        (backwards ? start : end) = p;
    }
    LastWordMovePos = p;
  }
  const bool changed = d.Selection->GetCount() > 1 || AddingRange || !TextPosEqual(current.StartPos, start) ||
                       !TextPosEqual(current.EndPos, end);
  if (changed && !(AddingRange && TextPosEqual(start, end))) {
    SetSelection(d, start.Par, start.Offset, end.Par, end.Offset, flags);
    d.SelectionAnchor = anchor;
    PlaceCaretKeepSelection(TextPosEqual(start, end) ? anchor : backwards ? start : end);
  }
  d.SelectionAnchor = anchor;
}

void TDocForm::ExtendByUnit(const TDocHitInfo& Hit) {
  TDoc& d = *Doc;
  TTextPos pos = Hit.Pos;
  switch (SelectUnit) {
    case suChar:
    case suWord: ExtendSelectionTo(pos); return;
    case suSentence: {
      TFragment s;
      GetSentenceAt(d, pos, s);
      const bool back = CompareTextPos(s.StartPos, UnitAnchor.StartPos) < 0;
      const TTextPos start = back ? s.StartPos : UnitAnchor.StartPos;
      const TTextPos end = CompareTextPos(s.EndPos, UnitAnchor.EndPos) > 0 ? s.EndPos : UnitAnchor.EndPos;
      SetSelection(d, start.Par, start.Offset, end.Par, end.Offset, 0);
      PlaceCaretKeepSelection(back ? start : end);
      return;
    }
    case suCell:
    case suColumn:
    case suRow:
      if (!inSameTable(d, pos.Par, UnitAnchor.StartPos.Par)) {
        // Out of the table the selection goes on as text, holding the
        // starting cell, column or row from its far side.
        const bool before = CompareTextPos(pos, UnitAnchor.StartPos) < 0;
        d.SelectionAnchor = before ? UnitAnchor.EndPos : UnitAnchor.StartPos;
        ExtendSelectionTo(pos);
        return;
      }
      // Whole cells, columns or rows from the first one to the one under the point.
      [[fallthrough]];
    case suLine:
    case suParagraph: {
      const TFragment r = SelectUnit == suLine        ? lineRange(d, Hit)
                          : SelectUnit == suParagraph ? paragraphRange(d, pos.Par)
                                                      : tableUnitRange(d, pos.Par, SelectUnit);
      const bool back = CompareTextPos(r.StartPos, UnitAnchor.StartPos) < 0;
      const TTextPos start = back ? r.StartPos : UnitAnchor.StartPos;
      const TTextPos end = CompareTextPos(r.EndPos, UnitAnchor.EndPos) > 0 ? r.EndPos : UnitAnchor.EndPos;
      // A Ctrl-drag adds its range to what was selected at the press.
      SetSelection(d, start.Par, start.Offset, end.Par, end.Offset, AddingRange ? ssAddFragment : 0);
      const TTextPos anchor = d.SelectionAnchor;
      PlaceCaretKeepSelection(back ? start : end);
      if (AddingRange) d.SelectionAnchor = anchor;
      return;
    }
    default: ExtendSelectionTo(pos);
  }
}

// ---- The button ------------------------------------------------------------------------

void TDocForm::WMLButtonDown(TMessage& M) {
  addMouseEntropy(M);
  CtrlTapTime = 0;
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  TCommandForm::Dispatch(M);
  if (CommandManager().ToolbarCustomizationMode || !CanUpdate()) return;
  TDoc& d = *Doc;
  d.EndMultiOvertype();
  // While the click is handled the caret scrolls into view regardless of the toolbar band.
  d.PushFlag(mfIgnoreToolbarBand);
  struct TRestore {
    TDoc& Doc;
    ~TRestore() {
      Doc.PopFlag();
      Doc.SetFlag(mfSpotlightRepaint, false);
    }
  } restore{d};
  if (DocFormHooks().CloseOverflowMenus) DocFormHooks().CloseOverflowMenus();
  d.ResetSearchStart();
  if (DocFormHooks().EndLocationPreview) DocFormHooks().EndLocationPreview(Doc);
  if (Handle && GetFocus() != Handle) {
    d.PushFlag(mfNoScrollToCaret);
    ::SetFocus(Handle);
    d.PopFlag();
  }
  const POINT p = pointOf(M);
  MouseDownPoint = p;
  MovesSinceClick = 0;
  LastWordMovePos.Par = HitNone;
  const std::uint32_t now = GetTickCount();
  const bool triple = LastDblClickTime != 0 && now - LastDblClickTime <= GetDoubleClickTime();
  LastDblClickTime = 0;
  // The hand drags the page, the magnifying glass zooms in at the point.
  const std::int32_t tool = mouseTool();
  if (tool == mtHand) {
    StartPan(p);
    return;
  }
  if (tool == mtMagnifier) {
    ZoomAtPoint(p, true, keysOf(M));
    return;
  }
  if (tool == mtFormatPick) {
    PickFormatAt(p);
    return;
  }
  TDocHitInfo hit;
  HitTest(p.x, p.y, hit, 0);
  if (d.EditedHeaderFooter) {
    // Another header or footer area while they are edited: the editing
    // moves there and the click counts in it.
    TField* area = HeaderFooterAtHit(d, hit);
    if (area && (area != d.EditedHeaderFooter || hit.Pos.Page != d.EditedPage)) {
      d.EditHeaderFooter(area, hit.Pos.Page);
      HitTest(p.x, p.y, hit, 0);
    }
  }
  if (InsertAtEdgeMarker(hit)) return;
  if (StartBorderDrag(hit, p, keysOf(M))) return;
  // A plain click on a table's selection zone selects its cell, column or row.
  const bool onZone = (hit.OnCellSelectZone || hit.OnColumnSelectZone || hit.OnRowSelectZone) && hit.Cell;
  if (onZone && keysOf(M) == MK_LBUTTON && GetKeyState(VK_MENU) >= 0) {
    SelectTableZone(hit, triple);
    return;
  }
  if (onZone && keysOf(M) == (MK_LBUTTON | MK_CONTROL) && GetKeyState(VK_MENU) >= 0) {
    if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13000);
    CtrlClickTableZone(hit, triple);
    return;
  }
  if (hit.Pos.Par == HitNone) return;
  const std::uint32_t keys = keysOf(M);
  const bool plain = keys == MK_LBUTTON, shiftClick = keys == (MK_LBUTTON | MK_SHIFT),
             ctrlClick = keys == (MK_LBUTTON | MK_CONTROL);
  const bool alt = GetKeyState(VK_MENU) < 0;
  GoalX = UnsetGoalX;
  PageKeyRect = RECT{0, 0, 0, 0};
  auto startTracking = [&] {
    State |= dwsMouseSelect;
    SetCapture(Handle);
  };
  if (alt && plain && !d.EditedHeaderFooter) {
    StartRectangleSelection(hit);
    return;
  }
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13000);
  TField* link = ClickableFieldAt(d, hit.Pos);
  if (ctrlClick && !link && d.Selection->IsEmpty() && hit.OnLinkText) {
    // A web or e-mail address written as plain text opens.
    MoveCaretExtending(d, hit.Pos, 1, 0);
    if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(10140);
    std::u16string address;
    const TTextPos& at = hit.LinkSpan.Pos;
    GetFragmentText(d, TFragment{at, TTextPos{at.Par, at.Offset + hit.LinkSpan.Length, 0, 0}}, 0, address);
    TCommandParam param;
    param.Text = WideToUtf8(address);
    CommandManager().ExecuteWithParam(cmParamHyperlinkTarget, &param);
    return;
  }
  AddingRange = false;
  if (ctrlClick && (!hit.InSelection || onZone) && !hit.OnListLabel && !link && CtrlClickSelect(hit, triple)) return;
  if (ctrlClick && hit.InSelection && triple) {
    // The paragraph joins the ranges selected before.
    const TFragment r = paragraphRange(d, hit.Pos.Par);
    SelectRange(r, r.StartPos, suParagraph, ssAddFragment);
    AddingRange = true;
    startTracking();
    return;
  }
  if (shiftClick) {
    // Only inside the story of the caret.
    TFragment story;
    GetCaretStoryRange(d, story);
    if (!PosInFragmentInclusive(hit.Pos, story)) return;
    if (d.Selection->IsEmpty()) d.SelectionAnchor = d.Caret;
    SelectUnit = suChar;
    ExtendSelectionTo(hit.Pos);
    startTracking();
    return;
  }
  if (ctrlClick && hit.InSelection && hit.Cell) {
    // A selected cell leaves the selection.
    TFragment cell;
    GetCellRange(d, hit.Pos.Par, cell);
    if (d.Selection->IndexOfContaining(cell) >= 0) {
      TCompoundFragment* rest = AllocCompoundFragment();
      rest->Assign(*d.Selection);
      TCompoundFragment* part = AllocCompoundFragment();
      part->SetFragment(cell.StartPos.Par, cell.StartPos.Offset, cell.EndPos.Par, cell.EndPos.Offset);
      rest->Subtract(*part);
      ReleaseCompoundFragment(part);
      ReplaceSelection(rest);
      const TTextPos anchor = d.Selection->IsEmpty() ? hit.Pos : d.Selection->GetItem(0)->StartPos;
      d.SelectionAnchor = anchor;
      PlaceCaretKeepSelection(anchor);
      d.SelectionAnchor = anchor;
      return;
    }
  }
  if (hit.LeftOfText && hit.OnListLabel && tool == mtNone) {
    // A list label: the item, or every item of its list on a triple click;
    // a Ctrl-click adds the item to the items selected or takes it away.
    const bool toggle = ctrlClick && !triple && d.Flag(mfLabelSelection);
    if (!toggle && d.Flag(mfLabelSelection)) CollapseSelection(d, 0);
    SelectListItems(hit.Pos, triple ? 3 : 1, toggle ? hit.Pos.Par : HitNone);
    return;
  }
  if (hit.LeftOfText) {
    // The selection bar: everything on a triple click, else the line.
    if (triple) {
      SelectAll(d);
      d.SelectionAnchor = d.Selection->GetItem(0)->StartPos;
      PlaceCaretKeepSelection(d.SelectionAnchor);
      return;
    }
    const TFragment r = lineRange(d, hit);
    SelectRange(r, r.StartPos, suLine);
    startTracking();
    return;
  }
  if (triple && plain) {
    const TFragment r = paragraphRange(d, hit.Pos.Par);
    SelectRange(r, r.StartPos, suParagraph);
    startTracking();
    return;
  }
  // A press on a link: its release at the same point follows it.
  State &= ~dwsHyperlinkClick;
  if (link && d.Selection->IsEmpty()) {
    State |= dwsHyperlinkClick;
    HyperlinkClickPoint = p;
  }
  MouseDownPos = hit.Pos;
  // On a handle of the selected picture its resize starts.
  if (plain && hit.InSelection && hit.OnObject && hit.ObjectHandle != 0 && StartObjectResize(hit, p)) return;
  // On selected text a drag of the selection may follow.
  if ((plain || ctrlClick) && StartDragIfOnSelection(hit, keys)) return;
  // A picture: its character is selected and comes into view.
  if (plain && hit.OnObject && hit.Object) {
    const TTextPos at = hit.CaretPos;
    SetSelection(d, at.Par, at.Offset, at.Par, at.Offset + 1, 0);
    d.SelectionAnchor = TTextPos{at.Par, at.Offset, 0, at.Line};
    const TDocPoint to = ScrollPosForRect(d, hit.ObjectRect, ScrollOrdinary, false);
    if (to.X != d.ViewOrigin.X || to.Y != d.ViewOrigin.Y) d.ScrollTo(to);
    PlaceCaretKeepSelection(d.SelectionAnchor);
    return;
  }
  // A click: the caret goes to the point and a character selection may follow.
  MoveCaretExtending(d, hit.Pos, 1, 0);
  d.SelectionAnchor = d.Caret;
  MouseDownPos = hit.Pos;
  SelectUnit = suChar;
  startTracking();
}

void TDocForm::SelectTableZone(const TDocHitInfo& Hit, bool Triple) {
  TDoc& d = *Doc;
  const std::int32_t par = static_cast<TCellBox*>(Hit.Cell)->CellRange.StartPos.Par;
  if (!IsParInTable(d, par)) return;
  GoalX = UnsetGoalX;
  PageKeyRect = RECT{0, 0, 0, 0};
  if (Triple && (Hit.OnColumnSelectZone || Hit.OnRowSelectZone)) {
    SelectAll(d);
    d.SelectionAnchor = d.Selection->GetItem(0)->StartPos;
    PlaceCaretKeepSelection(d.SelectionAnchor);
    return;
  }
  std::int32_t unit = Hit.OnColumnSelectZone ? suColumn : Hit.OnRowSelectZone ? suRow : suCell;
  TFragment r;
  if (Triple) {
    // The whole table; its extension goes on by the unit of the selection before.
    GetTableRange(d, par, r);
    unit = SelectUnit;
  } else {
    r = tableUnitRange(d, par, unit);
  }
  SetSelection(d, r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset, 0);
  SelectUnit = unit;
  UnitAnchor = r;
  TFragment bounds;
  d.Selection->GetBounds(bounds);
  d.SelectionAnchor = bounds.StartPos;
  PlaceCaretKeepSelection(bounds.StartPos);
  d.SelectionAnchor = bounds.StartPos;
  MouseDownPos = bounds.StartPos;
  State |= dwsMouseSelect;
  SetCapture(Handle);
}

bool TDocForm::CtrlClickSelect(const TDocHitInfo& Hit, bool Triple) {
  (void)Triple;
  TDoc& d = *Doc;
  auto startTracking = [&] {
    State |= dwsMouseSelect;
    SetCapture(Handle);
  };
  if (Hit.LeftOfText) {
    if (d.Selection->IsEmpty()) {
      // Ctrl and the selection bar with nothing selected: everything.
      SelectAll(d);
      d.SelectionAnchor = d.Selection->GetItem(0)->StartPos;
      PlaceCaretKeepSelection(d.SelectionAnchor);
      SendMessageW(Handle, WM_CANCELMODE, 0, 0);
      return true;
    }
    // The line joins the ranges selected before.
    RememberSelection(d);
    const TFragment r = lineRange(d, Hit);
    SelectRange(r, r.StartPos, suLine, ssAddFragment);
    d.SelectionAnchor = r.StartPos;
    AddingRange = true;
    startTracking();
    return true;
  }
  if (!d.Selection->IsEmpty()) {
    RememberSelection(d);
    if (Hit.OnObject && Hit.Object) {
      // The picture's character joins the selection.
      const TTextPos at = Hit.CaretPos;
      SetSelection(d, at.Par, at.Offset, at.Par, at.Offset + 1, ssAddFragment);
      d.SelectionAnchor = TTextPos{at.Par, at.Offset, 0, at.Line};
      PlaceCaretKeepSelection(d.SelectionAnchor);
      return true;
    }
    // With a selection elsewhere a new range starts here; the moves add it.
    PlaceCaretKeepSelection(Hit.Pos);
    d.SelectionAnchor = d.Caret;
    MouseDownPos = Hit.Pos;
    SelectUnit = suChar;
    AddingRange = true;
    startTracking();
    return true;
  }
  // The sentence at the point.
  TFragment s;
  GetSentenceAt(d, Hit.Pos, s);
  SelectRange(s, s.StartPos, suSentence);
  d.SelectionAnchor = s.StartPos;
  startTracking();
  return true;
}

void TDocForm::ReplaceSelection(TCompoundFragment* Fragments) {
  TDoc& d = *Doc;
  Fragments->ColumnBlock = 0;
  Fragments->Normalize();
  TCompoundFragment* old = d.Selection;
  d.Selection = Fragments;
  RepaintFragments(d, *old);
  ReleaseCompoundFragment(old);
  UpdateCurrentFormat(d);
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  RepaintFragments(d, *d.Selection);
}

void TDocForm::CtrlClickTableZone(const TDocHitInfo& Hit, bool Triple) {
  TDoc& d = *Doc;
  const std::int32_t par = static_cast<TCellBox*>(Hit.Cell)->CellRange.StartPos.Par;
  if (!IsParInTable(d, par)) return;
  GoalX = UnsetGoalX;
  PageKeyRect = RECT{0, 0, 0, 0};
  RememberSelection(d);
  const bool wholeTable = Triple && Hit.OnCellSelectZone;
  const std::int32_t unit = Hit.OnColumnSelectZone ? suColumn : Hit.OnRowSelectZone ? suRow : suCell;
  TCompoundFragment* part = AllocCompoundFragment();
  TFragment r;
  if (wholeTable) {
    GetTableRange(d, par, r);
  } else if (unit == suColumn) {
    TFragment table;
    GetTableRange(d, par, table);
    std::int32_t left = 0, right = 0;
    GetCellEdges(d, par, left, right);
    TCompoundFragment* cells = GetTableColumnCells(d, table, NoRowLimit, left, right, NoRowLimit);
    part->Assign(*cells);
    ReleaseCompoundFragment(cells);
    part->GetBounds(r);
  } else {
    r = tableUnitRange(d, par, unit);
  }
  if (unit != suColumn || wholeTable) part->SetFragment(r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset);
  // All of it selected already: it leaves the selection; else it joins it.
  const bool contained = !d.Selection->IsEmpty() && d.Selection->ContainsAll(*part);
  TCompoundFragment* next = AllocCompoundFragment();
  next->Assign(*d.RememberedSelection);
  if (contained) next->Subtract(*part);
  else if (next->IsEmpty()) next->Assign(*part);
  else next->AddFragments(*part);
  ReleaseCompoundFragment(part);
  ReplaceSelection(next);
  if (!contained && !wholeTable) {
    SelectUnit = unit;
    UnitAnchor = r;
    AddingRange = true;
    State |= dwsMouseSelect;
    SetCapture(Handle);
  }
  const TTextPos anchor = d.Selection->GetItem(0)->StartPos;
  d.SelectionAnchor = anchor;
  PlaceCaretKeepSelection(anchor);
  d.SelectionAnchor = anchor;
  MouseDownPos = anchor;
}

void TDocForm::FormatClickedObject(const TDocHitInfo& Hit) {
  TDoc& d = *Doc;
  const TTextPos at = Hit.CaretPos;
  const TFragment* only = d.Selection->GetCount() == 1 ? d.Selection->GetItem(0) : nullptr;
  const bool selected = only && only->StartPos.Par == at.Par && only->StartPos.Offset == at.Offset &&
                        only->EndPos.Par == at.Par && only->EndPos.Offset == at.Offset + 1;
  if (!selected) {
    SetSelection(d, at.Par, at.Offset, at.Par, at.Offset + 1, 0);
    d.SelectionAnchor = TTextPos{at.Par, at.Offset, 0, at.Line};
    PlaceCaretKeepSelection(d.SelectionAnchor);
  }
  CommandManager().Execute(Hit.Object->IsHorizontalRule() ? 15110 : 15000);
}

bool TDocForm::DoubleClickHeaderFooter(const TDocHitInfo& Hit, POINT Client) {
  TDoc& d = *Doc;
  const TTextPos none{NoIndex, 0, 0, 0};
  if (!d.EditedHeaderFooter) {
    // A header or footer area: its editing starts there.
    TField* area = HeaderFooterAtHit(d, Hit);
    if (!area) return false;
    if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13100);
    d.ToggleHeaderFooterEditing(area, Hit.Pos.Page, none);
    return true;
  }
  // The body text while a header or footer is edited: the editing ends with the caret there.
  if (HeaderFooterAtHit(d, Hit)) return false;
  TDocHitInfo body;
  HitTest(Client.x, Client.y, body, StoriesBody);
  if (body.Pos.Par == HitNone) return false;
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13100);
  d.ToggleHeaderFooterEditing(nullptr, body.Pos.Page, TTextPos{body.Pos.Par, body.Pos.Offset, 0, body.Pos.Line});
  return true;
}

void TDocForm::EditClickedSymbol(TField& Field) {
  TDoc& d = *Doc;
  TFragment range;
  d.GetFieldRange(&Field, range);
  SetSelection(d, range.StartPos.Par, range.StartPos.Offset, range.EndPos.Par, range.EndPos.Offset, 0);
  d.SelectionAnchor = range.StartPos;
  PlaceCaretKeepSelection(range.StartPos);
  d.SelectionAnchor = range.StartPos;
  // The symbol window opens on the field's character in its font; a font
  // that is not installed gives way to "Symbol".
  std::u16string fontName;
  std::int32_t code = ParseSymbolInstruction(Field.Instruction, fontName);
  std::string font = WideToUtf8(fontName);
  TFontManager* fonts = GetFontManager();
  if (font.empty()) {
    TCharFormat format;
    GetCharFormatAt(d, range.StartPos, format);
    if (const TRegFont* reg = fonts ? fonts->GetFont(format.Font) : nullptr) font = reg->Name;
  }
  const TFontFamily* family = fonts && !font.empty() ? fonts->GetFamily(fonts->IndexOfFamily(font)) : nullptr;
  if (!family) font = "Symbol";
  // A code below 256 in a symbol font stands for the font's private-use character.
  const bool symbolCharset = family ? family->Charset == SYMBOL_CHARSET : true;
  if (symbolCharset && code >= 0 && code < 256) code += 61440;
  TInsertSymbolFormState& state = Options.Internal.InsertSymbol;
  state.InsSymbol_Font = font;
  if (code >= 32 && code <= 65535) state.InsSymbol_Symbol = code;
  CommandManager().Execute(cmInsertSymbol);
}

bool TDocForm::JumpBetweenNoteAndReference(const TDocHitInfo& Hit) {
  TDoc& d = *Doc;
  if (Hit.NoteItem3) {
    // A note reference: the caret goes to the note's text.
    TField* note = Hit.NoteItem3->NoteText;
    if (!note) return false;
    TFragment range;
    d.GetFieldRange(note, range);
    MoveCaretTo(d, range.StartPos.Par, range.StartPos.Offset, PlaceCaretCollapse, 0);
    ScrollCaretIntoView(d, 1);
    return true;
  }
  // A note's own mark (a mark field, or the automatic number that begins
  // the note's text): back to its reference in the text.
  TField* reference = nullptr;
  const std::int32_t story = d.GetStoryOfPar(Hit.CaretPos.Par);
  if (story != StoryFootnotes && story != StoryEndnotes) return false;
  if (Hit.NoteItem4) {
    reference = Hit.NoteItem4->Reference;
    if (!reference && Hit.NoteItem2) reference = Hit.NoteItem2->Reference;
  } else if (Hit.NoteItem2 && Hit.CharPos.Offset != HitNone) {
    const TPar* par = d.GetPar(Hit.CharPos.Par);
    const std::int32_t at = Hit.CharPos.Offset;
    if (at < par->GetLength() && static_cast<std::uint8_t>(par->CharText().Data[at]) == scNoteReference)
      reference = Hit.NoteItem2->Reference;
  }
  if (!reference) return false;
  TFragment range;
  d.GetFieldRange(reference, range);
  MoveCaretTo(d, range.EndPos.Par, range.EndPos.Offset, PlaceCaretCollapse, LastPossibleLine);
  ScrollCaretIntoView(d, 1);
  return true;
}

void TDocForm::PickFormatAt(POINT Client) {
  TDocHitInfo hit;
  HitTest(Client.x, Client.y, hit, 0);
  if (hit.Pos.Par == HitNone) return;
  TCharFormat format;
  GetCharFormatAt(*Doc, hit.Pos, format);
  if (DocFormHooks().AddFormatToPalette) DocFormHooks().AddFormatToPalette(Doc, format);
  // The tool ends with the pick.
  CommandManager().Execute(cmMouseToolNone);
}

void TDocForm::WMLButtonDblClk(TMessage& M) {
  addMouseEntropy(M);
  TCommandForm::Dispatch(M);
  if (CommandManager().ToolbarCustomizationMode || !CanUpdate()) return;
  TDoc& d = *Doc;
  const POINT p = pointOf(M);
  const std::uint32_t keys = keysOf(M);
  const bool ctrl = (keys & MK_CONTROL) != 0;
  const std::int32_t tool = mouseTool();
  // The hand and the format pick take no double click; the glass zooms in again.
  if (tool == mtHand || tool == mtFormatPick) return;
  if (tool == mtMagnifier) {
    ZoomAtPoint(p, true, keys);
    return;
  }
  TDocHitInfo hit;
  HitTest(p.x, p.y, hit, 0);
  // A double click on an edge marker adds a second row or column; on a cell border nothing.
  if (InsertAtEdgeMarker(hit)) return;
  std::int32_t borderPar = 0, border = 0;
  if (FindCellBorder(hit, p, borderPar, border)) return;
  if (hit.Pos.Par == HitNone && DoubleClickHeaderFooter(hit, p)) return;
  if (hit.Cell && (hit.OnCellSelectZone || hit.OnColumnSelectZone || hit.OnRowSelectZone)) {
    if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13100);
    GoalX = UnsetGoalX;
    PageKeyRect = RECT{0, 0, 0, 0};
    const std::int32_t par = static_cast<TCellBox*>(hit.Cell)->CellRange.StartPos.Par;
    if (!IsParInTable(d, par)) return;
    TFragment r;
    if (hit.OnCellSelectZone) {
      // The cell's row, added to the selection with Ctrl.
      if (ctrl) RememberSelection(d);
      GetRowRange(d, par, r);
      AddingRange = ctrl;
      SelectRange(r, r.StartPos, suRow, ctrl ? ssAddFragment : 0);
      d.SelectionAnchor = r.StartPos;
      State |= dwsMouseSelect;
      SetCapture(Handle);
    } else {
      // The whole table.
      GetTableRange(d, par, r);
      SetSelection(d, r.StartPos.Par, r.StartPos.Offset, r.EndPos.Par, r.EndPos.Offset, 0);
      d.SelectionAnchor = r.StartPos;
      PlaceCaretKeepSelection(r.StartPos);
      d.SelectionAnchor = r.StartPos;
    }
    LastDblClickTime = GetTickCount();
    if (LastDblClickTime == 0) LastDblClickTime = 1;
    TripleClickMoves = 3;
    return;
  }
  if (hit.Pos.Par == HitNone) {
    // Beside the pages: the band above a page hides or shows the white
    // space, elsewhere the page settings open.
    if (!hit.Box && d.ViewMode == vmPrintLayout) {
      if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13100);
      CommandManager().Execute(hit.AbovePage ? 8110 : 260);
    }
    return;
  }
  if (DocFormHooks().PlaySoundEvent) DocFormHooks().PlaySoundEvent(13100);
  GoalX = UnsetGoalX;
  PageKeyRect = RECT{0, 0, 0, 0};
  if (hit.LeftOfText && hit.OnListLabel && tool == mtNone) {
    // A list label: every item of its level in its list.
    if (d.Flag(mfLabelSelection)) CollapseSelection(d, 0);
    SelectListItems(hit.Pos, 2, HitNone);
  } else if (hit.LeftOfText) {
    const TFragment r = paragraphRange(d, hit.Pos.Par);
    SelectRange(r, r.StartPos, suParagraph);
  } else if (hit.OnObject && hit.Object) {
    FormatClickedObject(hit);
    return;
  } else if (!ctrl && hit.FieldAtCaret && hit.FieldAtCaret->FieldType == ftSymbol && !hit.NoteItem3 &&
             !hit.NoteItem4) {
    EditClickedSymbol(*hit.FieldAtCaret);
    return;
  } else if (!ctrl && (hit.NoteItem2 || hit.NoteItem3 || hit.NoteItem4) && JumpBetweenNoteAndReference(hit)) {
    return;
  } else {
    // The word under the point, or the character there when it is none of the word.
    TTextSpan word{};
    GetWordAt(d, hit.Pos, word);
    TFragment r;
    const std::int32_t c = hit.CharPos.Offset;
    if (word.Length > 0 && (c == HitNone || (c >= word.Pos.Offset && c < word.Pos.Offset + word.Length))) {
      r = TFragment{TTextPos{word.Pos.Par, word.Pos.Offset, 0, hit.Pos.Line},
                    TTextPos{word.Pos.Par, word.Pos.Offset + word.Length, 0, hit.Pos.Line}};
    } else {
      const std::int32_t at = c == HitNone ? hit.Pos.Offset : c;
      r = TFragment{TTextPos{hit.Pos.Par, at, 0, hit.Pos.Line}, TTextPos{hit.Pos.Par, at + 1, 0, hit.Pos.Line}};
    }
    // With Ctrl the word joins the ranges selected before.
    if (ctrl) RememberSelection(d);
    AddingRange = ctrl;
    SelectRange(r, r.StartPos, suWord, ctrl ? ssAddFragment : 0);
  }
  if (!d.Flag(mfLabelSelection)) {
    State |= dwsMouseSelect;
    SetCapture(Handle);
  }
  LastDblClickTime = GetTickCount();
  if (LastDblClickTime == 0) LastDblClickTime = 1;
  TripleClickMoves = 3;
}

void TDocForm::WMLButtonUp(TMessage& M) {
  addMouseEntropy(M);
  CtrlTapTime = 0;
  TCommandForm::Dispatch(M);
  if (CommandManager().ToolbarCustomizationMode || !CanUpdate()) return;
  const std::uint32_t state = State;
  if (state & dwsHyperlinkClick) {
    // A link is followed where it was pressed, with Ctrl when the option asks for it.
    State &= ~dwsHyperlinkClick;
    const POINT p = pointOf(M);
    const bool ctrlFollows = (Options.Edit.Flags & 0x8000) != 0;
    if (p.x == HyperlinkClickPoint.x && p.y == HyperlinkClickPoint.y && (!ctrlFollows || (keysOf(M) & MK_CONTROL))) {
      TDocHitInfo hit;
      HitTest(p.x, p.y, hit, 0);
      if (TField* link = hit.Pos.Par != HitNone ? ClickableFieldAt(*Doc, hit.Pos) : nullptr) {
        SendMessageW(Handle, WM_CANCELMODE, 0, 0);
        FollowClickedField(*Doc, *link);
        return;
      }
    }
  }
  if (state & dwsPanning) {
    EndPan();
    return;
  }
  if (state & dwsObjectResize) {
    ObjectResizeRelease();
    return;
  }
  if (state & dwsBorderDrag) {
    BorderDragRelease(keysOf(M));
    return;
  }
  if (state & dwsCollapseOnRelease) {
    // A press on the selection that did not drag places the caret there.
    State &= ~(dwsCollapseOnRelease | dwsDragPending | dwsDragCopy);
    MoveCaretExtending(*Doc, MouseDownPos, 1, 0);
  } else if (state & dwsDragPending) {
    DragDrop();
    HideCaret();
    UpdateCaret();
  }
  if ((state & dwsDragPending) && GetCapture() == Handle) ReleaseCapture();
  if (state & (dwsMouseSelect | dwsRectSelect)) {
    State &= ~(dwsMouseSelect | dwsRectSelect);
    AddingRange = false;
    StopAutoScroll();
    if (GetCapture() == Handle) ReleaseCapture();
    // The brush, the highlighter and the font colour act on the selection the mouse made.
    const std::int32_t tool = mouseTool();
    if (tool == mtBrush) {
      CommandManager().Execute(15550);
    } else if (tool == mtHighlighter || tool == mtFontColor) {
      Doc->UndoNameOverride = tool == mtHighlighter ? 11 : 12;
      CommandManager().Execute(tool == mtHighlighter ? 12500 : 12520);
      Doc->UndoNameOverride = NoUndoNameOverride;
      CollapseSelection(*Doc, 0);
    }
    SnapAnchorToSelection(*Doc);
    UpdateCaretWanted();
    if (CaretWanted()) UpdateCaret();
  }
}

void TDocForm::WMRButtonUp(TMessage& M) {
  addMouseEntropy(M);
  CtrlTapTime = 0;
  TCommandForm::Dispatch(M);
  // The hand's pan in print preview, begun by the right button, ends with it;
  // any other running mouse operation is cancelled.
  if (State & dwsPanning) EndPan();
  if (State & dwsCancelModeMask) SendMessageW(Handle, WM_CANCELMODE, 0, 0);
}

void TDocForm::WMRButtonDblClk(TMessage& M) {
  addMouseEntropy(M);
  TCommandForm::Dispatch(M);
  // The magnifying glass zooms out again.
  if (CanUpdate() && mouseTool() == mtMagnifier) ZoomAtPoint(pointOf(M), false, keysOf(M));
}

void TDocForm::MouseSelectMove(POINT P) {
  UpdateAutoScroll(P);
  TDocHitInfo hit;
  HitTest(P.x, P.y, hit, 0);
  if (hit.Pos.Par == HitNone) return;
  if (Doc->GetStoryOfPar(hit.Pos.Par) != Doc->GetStoryOfPar(Doc->SelectionAnchor.Par)) return;
  const std::int32_t cursor = SelectingCursor(hit);
  Doc->PushFlag(mfNoScrollToCaret);
  if (SelectUnit == suChar && TextPosEqual(hit.Pos, MouseDownPos) && CompareTextPos(Doc->SelectionAnchor, MouseDownPos) < 0)
    hit.Pos = Doc->SelectionAnchor;
  ExtendByUnit(hit);
  Doc->PopFlag();
  if (cursor != 0 && ReadCursor() != cursor) SetCursor(cursor);
  GoalX = UnsetGoalX;
  PageKeyRect = RECT{0, 0, 0, 0};
}

void TDocForm::WMMouseMove(TMessage& M) {
  TCommandForm::Dispatch(M);
  if (!CanUpdate()) return;
  const POINT p = pointOf(M);
  // Moves over the text use up the chance of a triple click.
  if (LastDblClickTime != 0 && TripleClickMoves > 0 && !(p.x == MouseDownPoint.x && p.y == MouseDownPoint.y)) {
    if (--TripleClickMoves == 0) LastDblClickTime = 0;
  }
  if (State & dwsPanning) {
    PanTo(p);
  } else if (State & dwsObjectResize) {
    UpdateAutoScroll(p);
    ObjectResizeMove(p);
  } else if (State & dwsBorderDrag) {
    UpdateAutoScroll(p);
    BorderDragMove(p);
  } else if (State & dwsDragPending) {
    DragMove(p);
  } else if (State & dwsRectSelect) {
    UpdateAutoScroll(p);
    TDocHitInfo hit;
    HitTest(p.x, p.y, hit, 0);
    if (hit.Pos.Par != HitNone && Doc->GetStoryOfPar(hit.Pos.Par) == Doc->GetStoryOfPar(RectSelection.Anchor.Par))
      SelectRectangle(hit.Pos, hit.LineX);
    // The block's cursor: the tool's arrow, else the plain one.
    const std::int32_t tool = mouseTool();
    const std::int32_t cursor = tool == mtBrush ? 15 : tool == mtHighlighter ? 23 : tool == mtFontColor ? 27 : 1;
    if (ReadCursor() != cursor) SetCursor(cursor);
  } else if (State & dwsMouseSelect) {
    MouseSelectMove(p);
  } else if (!BorderCursor(p)) {
    ChooseCursor(p, keysOf(M));
  }
}
