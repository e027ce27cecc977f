// The document window's context menu: choosing, joining and showing the menus.
#include "ui/docwindow/DocContextMenu.h"

#include <algorithm>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/layout/Box.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "platform/menu/MenuLoop.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuBinding.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/docwindow/SpellingPopup.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/widgets/Menus.h"

const std::array<const char*, ContextMenuCount> ContextMenuNames = {
    "CLIPBRD",  "TXTFMT",      "OBJ",   "HR",    "FIELD", "HLINK", "TOC",
    "FOOTNOTE", "ENDNOTE", "FOOTENDNOTE", "BLIST", "NLIST", "TABLE", "INDEX"};

namespace {

TPopupMenu* merged = nullptr;

// The exclusion rectangle of the keyboard entry while it runs.
const TPMPARAMS* contextMenuParams = nullptr;

}  // namespace

std::vector<std::string> JoinContextMenus(std::uint16_t Flags) {
  std::vector<std::string> list;
  for (int bit = 0; bit < ContextMenuCount; ++bit) {
    const std::uint16_t value = static_cast<std::uint16_t>(1u << bit);
    if (!(Flags & value)) continue;
    const bool joinsField = (value == cfHyperlink && (Flags & cfField)) ||
                            (value == cfToc && (Flags & (cfField | cfHyperlink)));
    if (!list.empty() && !joinsField) list.emplace_back();
    list.emplace_back(ContextMenuNames[static_cast<std::size_t>(bit)]);
  }
  return list;
}

std::uint16_t CollectFieldFlags(TDoc& Doc, std::uint8_t Code) {
  std::uint16_t flags = cfClipboard;
  if (!FieldWorkers().CollectFieldsAtSelection) return flags;
  try {
    FieldWorkers().CollectFieldsAtSelection(Doc, Code);
  } catch (const EOperationUnavailable&) {
    // Fields cannot be told apart yet: their menus stay out.
    return flags;
  }
  auto has = [&](TFieldsAtSelection Kind) {
    const TList* list = Doc.FieldLists[static_cast<std::size_t>(Kind)];
    return list && list->Count > 0;
  };
  // The requested list speaks only of the field code asked for.
  if (Code != 255 && has(faRequested)) flags |= cfField;
  if (has(faHyperlinks)) flags |= cfHyperlink;
  if (has(faTablesOfContents)) flags |= cfToc;
  if (has(faIndexes)) flags |= cfIndex;
  const bool footnotes = has(faFootnotes), endnotes = has(faEndnotes);
  if (footnotes && endnotes) flags |= cfFootEndnote;
  else if (footnotes) flags |= cfFootnote;
  else if (endnotes) flags |= cfEndnote;
  return flags;
}

std::uint16_t ListAndTableFlags(TDoc& Doc) {
  std::uint16_t flags = 0;
  const TParFormat& par = Doc.CurrentParFormat;
  if (par.List != 0) {
    if (const TAutoList* list = Doc.Refs.GetAs<TAutoList>(par.List))
      flags |= list->IsBulletLevel(par.ListLevel) ? cfBulletList : cfNumberList;
  }
  if (IsCellwiseSelection(Doc)) flags |= cfTable;
  return flags;
}

TPopupMenu* MergedPopup() { return merged; }

TPopupMenu* ShowMergedPopup(int X, int Y, const std::vector<std::string>& Menus, const TPMPARAMS* Params) {
  if (TPopupMenu* previous = merged) {
    merged = nullptr;
    previous->Free();
  }
  std::vector<std::string> list = Menus;
  while (!list.empty() && list.back().empty()) list.pop_back();
  if (list.empty()) return nullptr;
  TPopupMenu* popup = NewSlotPopup(merged);
  for (const std::string& name : list) {
    if (name.empty()) {
      auto* separator = new TMenuItem(popup);
      separator->Caption = "-";
      popup->Items->Add(separator);
    } else {
      LoadMenuFromResource(popup->Items, name, popup);
    }
  }
  PrepareMenu(CommandManager(), popup->Items);
  UpdateMenu(CommandManager(), popup->Items, true);
  TrackPopupMenuEx(popup->GetHandle(), TPM_VERTICAL | TPM_RIGHTBUTTON, X, Y, PopupList().Window, Params);
  return popup;
}

namespace {

// The mouse tools of commands 700-706 that the right button serves.
constexpr std::int32_t NormalMouseTool = 0, HandMouseTool = 1, BrushMouseTool = 2, MagnifierMouseTool = 3,
                       HighlighterMouseTool = 4, FontColorMouseTool = 5, PickFormatMouseTool = 6;
constexpr TCommandId NormalMouseToolCommand = 700;

std::int32_t currentMouseTool() {
  const auto& state = CommandHooks().State;
  return state ? state(TShellState::MouseTool) : NormalMouseTool;
}

bool samePos(const TTextPos& A, const TTextPos& B) { return A.Par == B.Par && A.Offset == B.Offset; }

// The caret's paragraph ends in a section break (what the "Continuous"
// command asks) and there is a selection or the click is at the
// paragraph's last character: the text menu, no spelling check.
bool atSectionBreakEnd(TDoc& Doc, const TTextPos& Click) {
  const TPar* par = Doc.GetPar(Doc.Caret.Par);
  if (!par || !par->GetSectionBreak()) return false;
  return HasSelection(Doc) || Click.Offset >= par->GetLength() - 1;
}

enum class TRound { Restart, Done };

// One pass of the right click from the hit test on (it runs again after the
// caret or the selection moved). Flags receives the menus to show (0 none).
TRound rightClickRound(TDocForm& Form, int X, int Y, std::uint16_t& Flags) {
  TDoc& doc = *Form.Doc;
  Flags = 0;
  TDocHitInfo hit;
  Form.HitTest(X, Y, hit, 0);
  // While headers and footers are edited, a click on an area other than the
  // edited one (the other area of the same page gives text too) moves the
  // editing there.
  if (doc.EditedHeaderFooter) {
    TField* area = HeaderFooterAtHit(doc, hit);
    if (area && (area != doc.EditedHeaderFooter || hit.Pos.Page != doc.EditedPage)) {
      doc.EditHeaderFooter(area, hit.Pos.Page);
      return TRound::Restart;
    }
  }
  if (hit.Pos.Par == HitNone || !doc.IsParInActiveStory(hit.Pos.Par)) return TRound::Done;
  TTextPos click = hit.Pos;
  // A field at the click takes the caret to the boundary at the click first.
  TField* field = hit.FieldAtCaret && hit.FieldAtCaret->FieldType != ftSymbol ? hit.FieldAtCaret : nullptr;
  if (field) {
    const TTextPos at = hit.CaretPos;
    if (HasSelection(doc) && !IsPosInSelection(doc, at)) {
      MoveCaretTo(doc, at.Par, at.Offset, PlaceCaretCollapse, at.Line);
      return TRound::Restart;
    }
    if (!samePos(doc.Caret, at)) {
      MoveCaretTo(doc, at.Par, at.Offset, 0, at.Line);
      if (samePos(doc.Caret, at)) return TRound::Restart;
    }
    click = at;
  }
  Flags = CollectFieldFlags(doc, field ? field->FieldType : 255);
  const bool rule = hit.OnObject && hit.Object && hit.Object->IsHorizontalRule();
  TCheckedWord word;
  if (hit.InSelection) {
    if (hit.OnObject && !rule && FindObjectsInSelection(doc, nullptr, nullptr, 1)) {
      Flags |= cfObject;
    } else if (rule && FindObjectsInSelection(doc, nullptr, nullptr, 2)) {
      Flags |= cfRule;
    } else if (IsSelectionOnMisspelledWord(doc, word)) {
      ShowSpellingPopup(Form, word, POINT{X, Y}, click);
      Flags = 0;
      return TRound::Done;
    } else {
      Flags |= cfTextFormat;
    }
  } else if (hit.OnObject && hit.Object) {
    // An unselected picture is selected first, the caret at its start.
    const TTextPos at = hit.CaretPos;
    const TFragment* only = doc.Selection->GetCount() == 1 ? doc.Selection->GetItem(0) : nullptr;
    const bool already = only && samePos(only->StartPos, at) && only->EndPos.Par == at.Par &&
                         only->EndPos.Offset == at.Offset + 1 && samePos(doc.Caret, doc.SelectionAnchor);
    if (!already) {
      SetSelection(doc, at.Par, at.Offset, at.Par, at.Offset + 1, 0);
      doc.SelectionAnchor = at;
      Form.PlaceCaretKeepSelection(at);
      return TRound::Restart;
    }
    Flags |= rule ? cfRule : cfObject;
  } else {
    if (HasSelection(doc) || !samePos(doc.Caret, click)) {
      PlaceCaret(doc, click, PlaceCaretCollapse);
      if (samePos(doc.Caret, click)) return TRound::Restart;
      Flags = static_cast<std::uint16_t>(CollectFieldFlags(doc, field ? field->FieldType : 255));
    }
    if (doc.PrintPreview || !SpellingMarksShown() || atSectionBreakEnd(doc, click)) {
      Flags |= cfTextFormat;
    } else if (IsOnMisspelledWord(doc, word)) {
      if (FrameworkHooks().UpdateUIIfDirty) FrameworkHooks().UpdateUIIfDirty();
      ShowSpellingPopup(Form, word, POINT{X, Y}, click);
      Flags = 0;
      return TRound::Done;
    } else {
      Flags |= cfTextFormat;
    }
  }
  Flags |= ListAndTableFlags(doc);
  return TRound::Done;
}

// The caret or selection moves at most this many times before the menu.
constexpr int RightClickRounds = 4;

}  // namespace

void DocFormRightButtonDown(TDocForm& Form, int X, int Y, std::uint32_t Keys) {
  if (HotKeyHooks().AddEntropy) HotKeyHooks().AddEntropy(static_cast<std::uint32_t>(X + Y) & 0xFF);
  Form.CtrlTapTime = 0;
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  if (CommandManager().ToolbarCustomizationMode || !Form.CanUpdate() || !Form.Doc) return;
  TDoc& doc = *Form.Doc;
  // Whatever the document was in the middle of ends first.
  doc.EndMultiOvertype();
  doc.PushFlag(mfIgnoreToolbarBand);
  struct TRestore {
    TDoc& Doc;
    ~TRestore() {
      Doc.PopFlag();
      Doc.SetFlag(mfSpotlightRepaint, false);
    }
  } restore{doc};
  if (DocFormHooks().CloseOverflowMenus) DocFormHooks().CloseOverflowMenus();
  doc.ResetSearchStart();
  if (DocFormHooks().EndLocationPreview) DocFormHooks().EndLocationPreview(&doc);
  if (SpellcheckQuery().CheckPendingWord) SpellcheckQuery().CheckPendingWord(doc);
  // The mouse tools that the right button serves, without a menu: the
  // magnifying glass zooms out, the format picker is left, the hand pans
  // in print preview.
  const std::int32_t tool = currentMouseTool();
  if (tool == MagnifierMouseTool) {
    Form.ZoomAtPoint(POINT{X, Y}, false, Keys);
    return;
  }
  if (tool == PickFormatMouseTool) {
    CommandManager().Execute(NormalMouseToolCommand);
    return;
  }
  if (tool == HandMouseTool && doc.PrintPreview) {
    Form.StartPan(POINT{X, Y});
    return;
  }
  if (Form.Handle) SendMessageW(Form.Handle, WM_CANCELMODE, 0, 0);
  // The tools that mark text with the mouse stay; the others give way to the menu.
  if (tool != NormalMouseTool && tool != BrushMouseTool && tool != HighlighterMouseTool &&
      tool != FontColorMouseTool)
    CommandManager().Execute(NormalMouseToolCommand);
  if (Form.Handle && GetFocus() != Form.Handle) {
    doc.PushFlag(mfNoScrollToCaret);
    ::SetFocus(Form.Handle);
    doc.PopFlag();
  }
  std::uint16_t flags = 0;
  for (int round = 0; round < RightClickRounds; ++round)
    if (rightClickRound(Form, X, Y, flags) == TRound::Done) break;
  if (!flags) return;
  if (!HasSelection(doc)) Form.ShowCaret();
  if (FrameworkHooks().UpdateUIIfDirty) FrameworkHooks().UpdateUIIfDirty();
  POINT at{X, Y};
  ClientToScreen(Form.Handle, &at);
  ShowMergedPopup(at.x, at.y, JoinContextMenus(flags), contextMenuParams);
}
void DocFormContextMenuKey(TDocForm& Form) {
  if (CommandManager().ToolbarCustomizationMode || !Form.CanUpdate() || !Form.Doc || !Form.Handle) return;
  TDoc& doc = *Form.Doc;
  // The menu is for the selection: a caret outside it goes to its last character first.
  if (!doc.Selection->IsEmpty() && !IsPosInSelection(doc, doc.Caret)) {
    TTextPos last = doc.Selection->GetItem(doc.Selection->GetCount() - 1)->EndPos;
    if (last.Offset > 0) {
      --last.Offset;
    } else if (last.Par > 0) {
      --last.Par;
      last.Offset = std::max(0, doc.GetPar(last.Par)->GetLength() - 1);
    }
    last.Line = 0;
    Form.PlaceCaretKeepSelection(last);
  }
  UpdateCaretShape(doc);
  UpdateCaretPoint(doc);
  // The caret rectangle without its margins, in client pixels.
  RECT caret = GetCaretRect(doc);
  caret.left += 14;
  caret.top += 2;
  caret.bottom -= 2;
  RECT view;
  Form.GetViewRect(view);
  const int x = view.left + caret.left - doc.ViewOrigin.X + 1;
  const int top = view.top + caret.top - doc.ViewOrigin.Y;
  const int height = std::max<int>(0, caret.bottom - caret.top);
  // The menu never covers the caret's line.
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  POINT from{0, top}, to{work.left + (work.right - work.left), top + height};
  ClientToScreen(Form.Handle, &from);
  ClientToScreen(Form.Handle, &to);
  TPMPARAMS params{};
  params.cbSize = sizeof(TPMPARAMS);
  params.rcExclude = RECT{from.x, from.y, to.x, to.y};
  contextMenuParams = &params;
  Form.State |= dwsKeyboardContextMenu;
  try {
    DocFormRightButtonDown(Form, x, top + std::max(1, height / 2), MK_RBUTTON);
  } catch (...) {
    Form.State &= ~dwsKeyboardContextMenu;
    contextMenuParams = nullptr;
    throw;
  }
  Form.State &= ~dwsKeyboardContextMenu;
  contextMenuParams = nullptr;
}
