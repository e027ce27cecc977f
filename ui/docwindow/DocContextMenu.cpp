// The document window's context menu: choosing, joining and showing the menus.
#include "ui/docwindow/DocContextMenu.h"

#include <algorithm>

#include "core/containers/List.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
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

std::uint16_t CollectContextFlags(TDoc& Doc) {
  std::uint16_t flags = cfClipboard;
  flags |= IsObjectSelected(Doc) ? cfObject : cfTextFormat;
  // Fields, hyperlinks, notes, tables of contents and indexes at the selection.
  bool collected = false;
  if (FieldWorkers().CollectFieldsAtSelection) {
    try {
      FieldWorkers().CollectFieldsAtSelection(Doc, 255);
      collected = true;
    } catch (const EOperationUnavailable&) {
      // Fields cannot be told apart yet: their menus stay out.
    }
  }
  if (collected) {
    auto has = [&](TFieldsAtSelection Kind) {
      const TList* list = Doc.FieldLists[static_cast<std::size_t>(Kind)];
      return list && list->Count > 0;
    };
    if (has(faRequested)) flags |= cfField;
    if (has(faHyperlinks)) flags |= cfHyperlink;
    if (has(faTablesOfContents)) flags |= cfToc;
    if (has(faIndexes)) flags |= cfIndex;
    const bool footnotes = has(faFootnotes), endnotes = has(faEndnotes);
    if (footnotes && endnotes) flags |= cfFootEndnote;
    else if (footnotes) flags |= cfFootnote;
    else if (endnotes) flags |= cfEndnote;
  }
  // The current paragraph's list.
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
  if (merged) {
    merged->Free();
    merged = nullptr;
  }
  std::vector<std::string> list = Menus;
  while (!list.empty() && list.back().empty()) list.pop_back();
  if (list.empty()) return nullptr;
  auto* popup = new TPopupMenu(nullptr);
  merged = popup;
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

// The right click moves the caret to what it points at before the menu
// opens: a click on the selection keeps it, a click on a picture selects
// the picture, a click elsewhere puts the caret there. False when the point
// is on no text (no menu then).
bool moveCaretForRightClick(TDocForm& Form, int X, int Y) {
  TDoc& doc = *Form.Doc;
  TDocHitInfo hit;
  Form.HitTest(X, Y, hit, 0);
  if (hit.Pos.Par == HitNone) return false;
  if (hit.InSelection) return true;
  const TTextPos at = hit.CaretPos;
  if (hit.OnObject && hit.Object) {
    const TFragment* only = doc.Selection->GetCount() == 1 ? doc.Selection->GetItem(0) : nullptr;
    const bool already = only && only->StartPos.Par == at.Par && only->StartPos.Offset == at.Offset &&
                         only->EndPos.Par == at.Par && only->EndPos.Offset == at.Offset + 1 &&
                         doc.Caret.Par == doc.SelectionAnchor.Par && doc.Caret.Offset == doc.SelectionAnchor.Offset;
    if (!already) {
      SetSelection(doc, at.Par, at.Offset, at.Par, at.Offset + 1, 0);
      doc.SelectionAnchor = at;
      Form.PlaceCaretKeepSelection(at);
    }
    return true;
  }
  if (!doc.Selection->IsEmpty() || doc.Caret.Par != at.Par || doc.Caret.Offset != at.Offset)
    PlaceCaret(doc, at, PlaceCaretCollapse);
  return true;
}

// The mouse tools of commands 700-706 that the right button serves.
constexpr std::int32_t NormalMouseTool = 0, HandMouseTool = 1, PickFormatMouseTool = 6;
constexpr TCommandId NormalMouseToolCommand = 700;

std::int32_t currentMouseTool() {
  const auto& state = CommandHooks().State;
  return state ? state(TShellState::MouseTool) : NormalMouseTool;
}

}  // namespace

void DocFormRightButtonDown(TDocForm& Form, int X, int Y) {
  if (HotKeyHooks().AddEntropy) HotKeyHooks().AddEntropy(static_cast<std::uint32_t>(X + Y) & 0xFF);
  if (DocFormHooks().HideTransientPopups) DocFormHooks().HideTransientPopups();
  if (CommandManager().ToolbarCustomizationMode || !Form.CanUpdate() || !Form.Doc) return;
  // Whatever the document was in the middle of ends first.
  Form.Doc->EndMultiOvertype();
  if (DocFormHooks().EndLocationPreview) DocFormHooks().EndLocationPreview(Form.Doc);
  // The format picker is left without a menu; a tool that does not mark
  // text with the mouse (the hand outside print preview) goes back to the
  // normal one before the menu.
  const std::int32_t tool = currentMouseTool();
  if (tool == PickFormatMouseTool) {
    CommandManager().Execute(NormalMouseToolCommand);
    return;
  }
  if (tool == HandMouseTool && !Form.Doc->PrintPreview) CommandManager().Execute(NormalMouseToolCommand);
  if (!moveCaretForRightClick(Form, X, Y)) return;
  POINT at{X, Y};
  ClientToScreen(Form.Handle, &at);
  // A misspelled or doubled word gets the spelling pop-up instead.
  TCheckedWord word;
  if (!IsObjectSelected(*Form.Doc) && IsOnMisspelledWord(*Form.Doc, word)) {
    ShowSpellingPopup(*Form.Doc, word, at.x, at.y);
    return;
  }
  const std::uint16_t flags = CollectContextFlags(*Form.Doc);
  ShowMergedPopup(at.x, at.y, JoinContextMenus(flags), contextMenuParams);
}

void DocFormContextMenuKey(TDocForm& Form) {
  if (CommandManager().ToolbarCustomizationMode || !Form.CanUpdate() || !Form.Doc || !Form.Handle) return;
  TDoc& doc = *Form.Doc;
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
    DocFormRightButtonDown(Form, x, top + std::max(1, height / 2));
  } catch (...) {
    Form.State &= ~dwsKeyboardContextMenu;
    contextMenuParams = nullptr;
    throw;
  }
  Form.State &= ~dwsKeyboardContextMenu;
  contextMenuParams = nullptr;
}
