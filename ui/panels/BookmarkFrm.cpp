// The bookmark chooser (see BookmarkFrm.h).
#include "ui/panels/BookmarkFrm.h"

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/NavigationCommands.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/panels/PanelCommon.h"

namespace {

// Lets the user pick one bookmark of a document and hands its name back to the caller.
// ShowBookmarkDialog creates the form, has Setup fill the list and runs it modally; the answer
// travels through ChosenName. The edit and the list follow each other: typing moves the highlight
// to a matching row, and clicking a row or pressing an arrow key writes its name into the edit.
// Updating breaks the circle, since each of these handlers can set off the other. The sort order
// lives in the shared Options flag, not in the form.
constexpr TCommandId cmSortBookmarksByName = 4534, cmSortBookmarksByLocation = 4535;

}  // namespace

const TClassInfo& TBookmarkForm::StaticClass() {
  static const TClassInfo info{"TBookmarkForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TBookmarkForm::TBookmarkForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("NameEdtChange", TNotifyEvent([this](TObject* s) { NameEdtChange(s); }));
  RegisterMethod("NameEdtKeyDown", TKeyEvent([this](TObject* s, WORD& k, TShiftState sh) { NameEdtKeyDown(s, k, sh); }));
  RegisterMethod("NameLstBxClick", TNotifyEvent([this](TObject* s) { NameLstBxClick(s); }));
  // The double click shares DlgButtonClick with the buttons; that method tells it apart by Sender
  // being the list.
  RegisterMethod("NameLstBxDblClick", TNotifyEvent([this](TObject* s) { DlgButtonClick(s); }));
  RegisterMethod("SortByRadBtnClick", TNotifyEvent([this](TObject* s) { SortByRadBtnClick(s); }));
}

void TBookmarkForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  NameEdt = FindComponentAs<TEditW>("NameEdt");
  NameLstBx = FindComponentAs<TListBox>("NameLstBx");
  SortByNameRadBtn = FindComponentAs<TRadioButton>("SortByNameRadBtn");
  SortByLocatRadBtn = FindComponentAs<TRadioButton>("SortByLocatRadBtn");
}

void TBookmarkForm::Setup(TDoc& ADoc) {
  Doc = &ADoc;
  // Checking a radio button can raise its click handler, which would run the sort command while
  // the form is still being set up.
  Updating = true;
  const bool byName = (Options.Internal.Flags & BookmarksByNameFlag) != 0;
  SortByNameRadBtn->WriteChecked(byName);
  SortByLocatRadBtn->WriteChecked(!byName);
  Updating = false;
  FillList(u"");
}

void TBookmarkForm::FillList(const std::u16string& Name) {
  Updating = true;
  Doc->UpdateFieldIndex();
  const bool byName = (Options.Internal.Flags & BookmarksByNameFlag) != 0;
  const TStringList& names = byName ? Doc->SortedBookmarkNames : Doc->BookmarkNames;
  TStrings& items = *NameLstBx->Items;
  items.SetUpdateState(true);
  items.Clear();
  // Row 0 stands when Name is empty or not in the list. A document without bookmarks gets index -1
  // and a disabled OK button.
  std::int32_t row = 0;
  for (std::int32_t i = 0; i < names.GetCount(); ++i) {
    items.Add(names.Get(i));
    if (!Name.empty() && wide(names.Get(i)) == Name) row = i;
  }
  items.SetUpdateState(false);
  NameLstBx->WriteItemIndex(items.GetCount() > 0 ? row : -1);
  if (Buttons && Buttons->ButtonsByKind[dbOK]) Buttons->ButtonsByKind[dbOK]->WriteEnabled(items.GetCount() > 0);
  Updating = false;
}

void TBookmarkForm::NameEdtChange(TObject*) {
  if (Updating) return;
  const std::u16string typed = NameEdt->GetTextW();
  if (typed.empty()) return;
  TStrings& items = *NameLstBx->Items;
  for (std::int32_t i = 0; i < items.GetCount(); ++i) {
    const std::u16string name = wide(items.Get(i));
    // The first row in list order that begins with the typed text wins. Without a match the
    // highlight stays where it was.
    if (name.size() >= typed.size() && LocaleCompareTextW(name.substr(0, typed.size()), typed) == 0) {
      NameLstBx->WriteItemIndex(i);
      return;
    }
  }
}

void TBookmarkForm::NameEdtKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key != VK_UP && Key != VK_DOWN) return;
  const std::int32_t count = NameLstBx->Items->GetCount();
  // With no row highlighted (-1), Down gives row 0, while Up gives -2 and is turned down by the
  // range test.
  const std::int32_t row = NameLstBx->ReadItemIndex() + (Key == VK_UP ? -1 : 1);
  if (row >= 0 && row < count) {
    NameLstBx->WriteItemIndex(row);
    NameLstBxClick(NameLstBx);
  }
  Key = 0;  // consumed even at the ends
}

void TBookmarkForm::NameLstBxClick(TObject*) {
  if (Updating) return;
  const std::int32_t row = NameLstBx->ReadItemIndex();
  if (row < 0) return;
  // Without the guard NameEdtChange would search again and could leave the clicked row: with
  // "Chapter10" listed before "Chapter1", a click on "Chapter1" would jump to "Chapter10", the
  // first name with that prefix.
  Updating = true;
  NameEdt->SetTextW(wide(NameLstBx->Items->Get(row)));
  Updating = false;
}

void TBookmarkForm::SortByRadBtnClick(TObject*) {
  if (Updating) return;
  const bool byName = SortByNameRadBtn->ReadChecked();
  CommandManager().Execute(byName ? cmSortBookmarksByName : cmSortBookmarksByLocation);
  // The other document's list sorts the same way even when the active one
  // has no bookmarks to run the command on.
  if (byName) Options.Internal.Flags |= BookmarksByNameFlag;
  else Options.Internal.Flags &= ~BookmarksByNameFlag;
  // The name is taken before FillList clears the items, because the row number means another
  // bookmark in the new order.
  const std::int32_t row = NameLstBx->ReadItemIndex();
  const std::u16string name = row >= 0 ? wide(NameLstBx->Items->Get(row)) : std::u16string();
  FillList(name);
  // Text in the edit has the last word: if it matches a row, the highlight moves there from the
  // row just restored.
  NameEdtChange(NameEdt);
}

void TBookmarkForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  const std::u16string typed = NameEdt->GetTextW();
  // The edit already holds the row's name, put there by NameLstBxClick, so it is not looked up
  // again.
  if (Sender == NameLstBx) {
    ChosenName = typed;
    ModalResult = 1;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
  std::string message;
  if (typed.empty()) {
    message = "Please specify a name for the bookmark.";
  } else {
    bool found = false;
    for (std::int32_t i = 0; i < NameLstBx->Items->GetCount() && !found; ++i)
      found = wide(NameLstBx->Items->Get(i)) == typed;
    if (!found) message = "The \"" + utf8(typed) + "\" bookmark could not be found in this document.";
  }
  if (message.empty()) {
    ChosenName = typed;
    return;
  }
  // The inherited handler has run by now; a zero ModalResult keeps the modal loop going, so the
  // user can correct the name.
  ModalResult = 0;
  ShowInformation(message);
  if (NameEdt->CanFocus()) NameEdt->SetFocus();
}

// Name is written on OK alone and keeps its value on cancel. The form is freed on the exception
// path too.
bool ShowBookmarkDialog(TDoc& Doc, std::u16string& Name) {
  auto* form = CreateForm<TBookmarkForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc);
    ok = form->RunModal() == 1;
    if (ok) Name = form->ChosenName;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
