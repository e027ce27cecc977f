// The New Style / Edit Style dialog (see EditStyleFrm.h).
#include "ui/dialogs/styles/EditStyleFrm.h"

#include <algorithm>

#include "core/containers/StringList.h"
#include "core/ui/MessageBox.h"
#include "document/model/AutoList.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Styles.h"
#include "operations/ListOperations.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeyEditor.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/HotKeyEdit.h"
#include "ui/framework/controls/StdCtrls.h"

namespace {

constexpr std::int32_t MaxStyleNameLength = 255;

// Puts the values into the "%s" marks from left to right. The search goes on behind each inserted
// value, so a style called "%s!" is shown as it is and does not swallow the next value. Surplus
// values are ignored and surplus marks stay in the text.
std::string fill(std::string Pattern, const std::vector<std::string>& Values) {
  std::size_t from = 0;
  for (const std::string& v : Values) {
    const std::size_t at = Pattern.find("%s", from);
    if (at == std::string::npos) break;
    Pattern.replace(at, 2, v);
    from = at + v.size();
  }
  return Pattern;
}

// Characters of a UTF-8 text.
std::int32_t characterCount(const std::string& Text) {
  // Counts every byte except UTF-8 continuation bytes, which have the form 10xxxxxx. The two bytes
  // C3 A9 of "é" count as one character.
  return static_cast<std::int32_t>(
      std::count_if(Text.begin(), Text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The combo box rows carry a style index in their object slot. It is a plain number cast to a
// pointer type and must never be dereferenced; valueOf turns it back, and -1 survives the round
// trip.
TStringObject asObject(std::int32_t Value) {
  return reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Value));
}
std::int32_t valueOf(TComboBox* Box, std::int32_t Item) {
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(Box->Items->GetObject(Item)));
}

// Selects the first row that carries Value, or clears the selection when no row does.
void selectValue(TComboBox* Box, std::int32_t Value) {
  std::int32_t found = -1;
  for (std::int32_t i = 0; i < Box->Items->GetCount() && found < 0; ++i)
    if (valueOf(Box, i) == Value) found = i;
  Box->SetItemIndex(found);
}

std::string keyText(std::int32_t Key) { return THotKeyManager::HotKeyToText(static_cast<THotKeyCode>(Key)); }

}  // namespace

const TClassInfo& TEditStyleForm::StaticClass() {
  static const TClassInfo info{"TEditStyleForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditStyleForm::TEditStyleForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  auto notify = [this](const char* Name, void (TEditStyleForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("StyleNameEdtChange", &TEditStyleForm::StyleNameEdtChange);
  notify("BasedOnCmbBxChange", &TEditStyleForm::BasedOnCmbBxChange);
  notify("NextStyleCmbBxChange", &TEditStyleForm::NextStyleCmbBxChange);
  notify("HotKeyExit", &TEditStyleForm::HotKeyExit);
  notify("FntFmtBtnClick", &TEditStyleForm::FntFmtBtnClick);
  notify("ParFmtBtnClick", &TEditStyleForm::ParFmtBtnClick);
  notify("TabsBtnClick", &TEditStyleForm::TabsBtnClick);
  notify("ListBtnClick", &TEditStyleForm::ListBtnClick);
}

void TEditStyleForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  StyleNameEdt = FindComponentAs<TEdit>("StyleNameEdt");
  BasedOnCmbBx = FindComponentAs<TComboBox>("BasedOnCmbBx");
  NextStyleCmbBx = FindComponentAs<TComboBox>("NextStyleCmbBx");
  HotKey = FindComponentAs<THotKey>("HotKey");
  ListBtn = FindComponentAs<TButton>("ListBtn");
  DescStrLbl = FindComponentAs<TLabel>("DescStrLbl");
}

// Style is the copy being edited, while List still holds the stored style at Index. The handlers
// write to the copy and call Refresh to show the result, and ShowEditStyleDialog copies it back
// after OK.
void TEditStyleForm::Setup(TStyle& AStyle, TStyleList& AList, std::int32_t AIndex, std::int32_t AFlags,
                           THotKeyEditor& AKeys) {
  Style = &AStyle;
  List = &AList;
  Index = AIndex;
  Flags = AFlags;
  Keys = &AKeys;
  // Kept so that accept can skip the checks for an unchanged key and restoreHotKey can return to
  // it.
  OpenedHotKey = Style->HotKey;
  TList derived;
  List->GetDerivedStyles(Index, derived, true);
  // Styles based on this one, directly or through others, are remembered because
  // BasedOnCmbBxChange must refuse them.
  for (std::int32_t i = 0; i < derived.Count; ++i) Derived.push_back(static_cast<std::int32_t>(derived.GetInt(i)));
  SetText((Flags & esfNew) ? "New Style" : "Edit Style");
  // The name of a built-in style is locked unless the caller passes esfRename. A BuiltInId of -1
  // marks a style that is not built in.
  StyleNameEdt->WriteEnabled(Style->BuiltInId == -1 || (Flags & esfRename));
  BasedOnCmbBx->WriteEnabled(Index != 0);
  // The list dialog comes with the list commands; until then the button waits.
  ListBtn->WriteEnabled(ListDialogHooks().ShowListDialog != nullptr && List->Doc != nullptr);
  fillLists();
  Refresh();
}

void TEditStyleForm::fillLists() {
  std::vector<std::pair<std::string, std::int32_t>> names;
  // The name of the edited style comes from the copy, since the entry in List may be older. Each
  // name is paired with its index because sorting separates row numbers from style indexes.
  for (std::int32_t i = 0; i < List->Count(); ++i)
    names.emplace_back(i == Index ? Style->DisplayName : List->GetStyle(i)->DisplayName, i);
  std::sort(names.begin(), names.end(),
            [](const auto& A, const auto& B) { return LocaleCompareText(A.first, B.first) < 0; });
  BasedOnCmbBx->Items->Clear();
  BasedOnCmbBx->Items->AddObject("(None)", asObject(-1));
  NextStyleCmbBx->Items->Clear();
  for (const auto& [name, i] : names) {
    // A style cannot be its own base, but it may well be its own next style.
    if (i != Index) BasedOnCmbBx->Items->AddObject(name, asObject(i));
    NextStyleCmbBx->Items->AddObject(name, asObject(i));
  }
}

void TEditStyleForm::Refresh() {
  // Writing to the controls may fire their change handlers. Updating makes those return at once,
  // so they neither write half-filled values to the style nor call Refresh again.
  Updating = true;
  // StyleNameEdtChange ends up here on each change, so equal text is not written back into the box
  // while the user types.
  if (StyleNameEdt->GetText() != Style->DisplayName) StyleNameEdt->SetText(Style->DisplayName);
  selectValue(BasedOnCmbBx, Style->BasedOn);
  // A next style equal to the style's own StyleIndex means the style itself, which the box lists
  // under Index.
  selectValue(NextStyleCmbBx, Style->NextStyle == Style->ParFormat.StyleIndex ? Index : Style->NextStyle);
  HotKey->SetHotKey(static_cast<std::uint32_t>(Style->HotKey));
  // The description reads the base through the style's owner: the list.
  TStyle shown(List, *Style);
  std::string text;
  shown.GetDescription(true, text);
  DescStrLbl->SetText(text);
  Updating = false;
}

void TEditStyleForm::StyleNameEdtChange(TObject*) {
  if (Updating) return;
  const std::string name = StyleNameEdt->GetText();
  Style->Name = Style->DisplayName = name;
  for (std::int32_t i = 0; i < NextStyleCmbBx->Items->GetCount(); ++i)
    if (valueOf(NextStyleCmbBx, i) == Index) {
      // The row of the edited style is swapped in place to show the new name. Deleting it can lose
      // the selection, so the selected position is saved and set again.
      const std::int32_t selected = NextStyleCmbBx->GetItemIndex();
      NextStyleCmbBx->Items->Delete(i);
      NextStyleCmbBx->Items->InsertObject(i, name, asObject(Index));
      NextStyleCmbBx->SetItemIndex(selected);
      break;
    }
  Refresh();
}

void TEditStyleForm::BasedOnCmbBxChange(TObject*) {
  if (Updating) return;
  const std::int32_t item = BasedOnCmbBx->GetItemIndex();
  if (item >= 0) {
    const std::int32_t chosen = valueOf(BasedOnCmbBx, item);
    // Such a choice would close a circle: if B is based on A, making B the base of A leaves
    // neither with a root.
    if (std::find(Derived.begin(), Derived.end(), chosen) != Derived.end()) {
      ShowInformation(fill("Style \"%s\" is derived from style \"%s\" and cannot be specified as base style for "
                           "style \"%s\".",
                           {List->GetStyle(chosen)->DisplayName, Style->DisplayName, Style->DisplayName}));
    } else {
      Style->BasedOn = chosen;
    }
  }
  // Also needed after a refusal, as it sets the box back to the base the style still has.
  Refresh();
}

void TEditStyleForm::NextStyleCmbBxChange(TObject*) {
  if (Updating) return;
  const std::int32_t item = NextStyleCmbBx->GetItemIndex();
  if (item >= 0) Style->NextStyle = valueOf(NextStyleCmbBx, item);
}

void TEditStyleForm::HotKeyExit(TObject*) {
  if (Updating) return;
  // A key combination still waiting for its second key is incomplete and counts as no hot key.
  Style->HotKey = static_cast<std::int32_t>(HotKey->WaitingForSecondKey ? 0 : HotKey->HotKey);
  Refresh();
}

void TEditStyleForm::FntFmtBtnClick(TObject*) {
  const auto& dialog = CommandRunners().FontFormatDialog;
  if (!dialog || !dialog(Style->CharFormat, 1, 14000)) return;
  // Whatever language the font dialog returns is dropped, so the style does not set one.
  Style->CharFormat.Language = FormatUnset;
  Refresh();
}

void TEditStyleForm::ParFmtBtnClick(TObject*) {
  const auto& dialog = CommandRunners().ParagraphFormatDialog;
  if (!dialog) return;
  TPageParams page{};
  if (List->Doc) List->Doc->GetCaretPageParams(page);
  const std::int32_t own = Style->ParFormat.StyleIndex;
  // The dialog sees the built-in id in StyleIndex while it runs. The style's own value is put back
  // afterwards, on Cancel as well, because Refresh compares NextStyle with it.
  Style->ParFormat.StyleIndex = Style->BuiltInId;
  const std::int32_t options = 1 | (Style->IsHeading() ? 2 : 0);  // undefined values; the heading's outline fixed
  const bool ok = dialog(Style->ParFormat, page, options, 15000);
  Style->ParFormat.StyleIndex = own;
  if (ok) Refresh();
}

void TEditStyleForm::TabsBtnClick(TObject*) {
  const auto& dialog = CommandRunners().TabsDialog;
  if (!dialog) return;
  std::int32_t defaultTab = List->Doc ? List->Doc->DefaultTabWidth : DefaultTabTwips;
  // The tabs dialog uses -1 for no table of its own, while the style uses FormatUnset, so the
  // value is translated both ways.
  std::int32_t table = Style->ParFormat.TabTable == FormatUnset ? -1 : Style->ParFormat.TabTable;
  if (!dialog(defaultTab, table, FormatUnset, 1)) return;
  Style->ParFormat.TabTable = table == -1 ? FormatUnset : table;
  Refresh();
}

void TEditStyleForm::ListBtnClick(TObject*) {
  const auto show = ListDialogHooks().ShowListDialog;
  if (!show || !List->Doc) return;
  TDoc& doc = *List->Doc;
  // The level offered first is the style's own list level, else the heading's level, else its
  // outline level, else 0. Levels count from 0, so a heading with BuiltInId 3 starts at level 2.
  // The clamp keeps the result a valid level.
  std::int32_t first = 0;
  if (Style->ParFormat.ListLevel != FormatUnset) first = Style->ParFormat.ListLevel;
  else if (Style->IsHeading()) first = Style->BuiltInId - 1;
  else if (Style->ParFormat.OutlineLevel != FormatUnset) first = Style->ParFormat.OutlineLevel;
  first = std::clamp(first, 0, ListLevelCount - 1);
  TAutoList* chosen = Style->HasList() ? doc.Refs.GetAs<TAutoList>(Style->ParFormat.List) : nullptr;
  std::int32_t level = first;
  if (!show(doc, "List", first, chosen, level, Style, Index)) return;
  if (chosen) {
    // The dialog may return a list the document does not hold yet. It has to be added to Lists and
    // Refs before IdOf is asked for its id.
    if (!doc.Lists->ContainsItem(chosen)) {
      chosen->Doc = &doc;
      doc.Lists->Add(chosen);
      doc.Refs.Add(chosen);
    }
    Style->ParFormat.List = doc.Refs.IdOf(chosen);
    Style->ParFormat.ListLevel = level;
  } else {
    // Having no list is stored as 0, not as FormatUnset; only the level becomes unset.
    Style->ParFormat.List = 0;
    Style->ParFormat.ListLevel = FormatUnset;
  }
  Refresh();
}

// Used when a key is refused: the key from opening time returns, and the focus goes to the hot key
// box for another try.
void TEditStyleForm::restoreHotKey() {
  Style->HotKey = OpenedHotKey;
  Refresh();
  if (HotKey->CanFocus()) HotKey->SetFocus();
}

// Checks the name first and the hot key last. Taking a key away from a command is the final step,
// so no later check can refuse the dialog once that has happened.
bool TEditStyleForm::accept() {
  // The hot key control may still hold a key not yet taken on leaving it.
  Style->HotKey = static_cast<std::int32_t>(HotKey->WaitingForSecondKey ? 0 : HotKey->HotKey);
  const std::string name = StyleNameEdt->GetText();
  auto refuseName = [this](const std::string& Text) {
    ShowInformation(Text);
    if (StyleNameEdt->CanFocus()) StyleNameEdt->SetFocus();
    return false;
  };
  if (name.empty()) return refuseName("Style name cannot be blank.");
  // The limit is in characters, so a name with accented letters may take more than 255 bytes.
  if (characterCount(name) > MaxStyleNameLength)
    return refuseName(
        fill("Style name cannot be longer than %s characters.", {std::to_string(MaxStyleNameLength)}));
  for (std::int32_t i = 0; i < List->Count(); ++i) {
    if (i == Index) continue;
    const TStyle* other = List->GetStyle(i);
    if (LocaleCompareText(other->DisplayName, name) == 0)
      return refuseName(fill("Style \"%s\" is already present in the style list.", {other->DisplayName}));
  }
  // Name and DisplayName of a style can differ, so both must be free. Typing "Normal" when another
  // style has that Name but is displayed as "Standard" reports "Normal(Standard)", which shows the
  // user where the clash is.
  for (std::int32_t i = 0; i < List->Count(); ++i) {
    if (i == Index) continue;
    const TStyle* other = List->GetStyle(i);
    if (LocaleCompareText(other->Name, name) == 0)
      return refuseName(fill("Style \"%s\" is already present in the style list.",
                             {name + "(" + other->DisplayName + ")"}));
  }
  const std::int32_t key = Style->HotKey;
  // No key, or the key the style had on opening, needs no further check.
  if (key == 0 || key == OpenedHotKey) return true;
  const std::string text = keyText(key);
  if (IsReservedHotKey(static_cast<THotKeyCode>(key))) {
    ShowInformation(fill("The \"%s\" hot key is reserved. Please choose another hot key.", {text}));
    restoreHotKey();
    return false;
  }
  // A key held by another style in the list is refused outright, whereas one held by a command may
  // be reassigned below.
  for (std::int32_t i = 0; i < List->Count(); ++i) {
    if (i == Index || List->GetStyle(i)->HotKey != key) continue;
    ShowInformation(fill("The \"%s\" hot key is already assigned to style \"%s\" in the style list.",
                         {text, List->GetStyle(i)->DisplayName}));
    restoreHotKey();
    return false;
  }
  // With false the call only asks who has the key; an empty answer means it is free. The call with
  // true comes after the user has agreed.
  const std::string owner = Keys->OwnerOf(static_cast<THotKeyCode>(key), THotKeyTarget{}, false);
  if (owner.empty()) return true;
  if (ShowMessageBox(fill("The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to reassign "
                          "this hot key to style \"%s\"?",
                          {text, owner, Style->DisplayName}),
                     mkConfirmation, mbYesNo) != mrYes) {
    restoreHotKey();
    return false;
  }
  Keys->OwnerOf(static_cast<THotKeyCode>(key), THotKeyTarget{}, true);
  // Tells ShowEditStyleDialog that key assignments were changed and may have to be cancelled.
  TookKey = true;
  if (HotKeyDialogHooks().HotKeysChanged) HotKeyDialogHooks().HotKeysChanged();
  return true;
}

void TEditStyleForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // Cancel skips the checks, so the dialog can be left even with a blank name or a clashing key.
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  if (!accept()) {
    // A zero result keeps the dialog open after a refusal.
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowEditStyleDialog(TStyle& Style, TStyleList& List, std::int32_t Index, std::int32_t Flags,
                         THotKeyEditor* Keys) {
  // The list dialog changes definitions in place: Cancel puts them back.
  std::vector<std::unique_ptr<TAutoList>> saved;
  TDoc* doc = List.Doc;
  // The levels are saved in the order of the document's lists, since the restoring loop matches
  // them by position.
  for (std::int32_t i = 0; doc && doc->Lists && i < doc->Lists->Count; ++i) {
    auto copy = std::make_unique<TAutoList>();
    copy->AssignLevels(*doc->Lists->Get<TAutoList>(i));
    saved.push_back(std::move(copy));
  }
  std::unique_ptr<THotKeyEditor> own;
  // Without an editor from the caller a temporary one is used. Only that one is cancelled at the
  // end; changes made in a caller's editor are left to the caller.
  if (!Keys) {
    own = std::make_unique<THotKeyEditor>(HotKeyManager());
    Keys = own.get();
  }
  // The copy belongs to List, so its base style can be looked up, and the caller's style stays
  // untouched until OK.
  TStyle edited(&List, Style);
  auto* form = CreateForm<TEditStyleForm>(nullptr);
  bool ok = false;
  bool took = false;
  try {
    form->Setup(edited, List, Index, Flags, *Keys);
    ok = form->RunModal() == 1;
    // TookKey must be read before the form is freed.
    took = form->TookKey;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (ok) {
    Style.Assign(edited);
    return true;
  }
  // The loop stays within both counts, so it never reads past the saved levels or the lists the
  // document has now.
  for (std::size_t i = 0; doc && doc->Lists && i < saved.size() && static_cast<std::int32_t>(i) < doc->Lists->Count; ++i)
    doc->Lists->Get<TAutoList>(static_cast<std::int32_t>(i))->AssignLevels(*saved[i]);
  if (own && took) {
    own->Cancel();
    // The listeners heard of the reassignment in accept, so they are told again once it has been
    // cancelled.
    if (HotKeyDialogHooks().HotKeysChanged) HotKeyDialogHooks().HotKeysChanged();
  }
  return false;
}
