// The style chooser (see StyleNameFrm.h).
#include "ui/panels/StyleNameFrm.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/ui/MessageBox.h"
#include "core/containers/StringList.h"
#include "core/utils/Locale.h"
#include "document/model/Doc.h"
#include "document/model/Styles.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/panels/PanelCommon.h"

namespace {

}  // namespace

// Runs a modal chooser that keeps an edit and a sorted list of the document's styles in step.
// Setup fills the list, each row carrying its style index, and then has EdtChange do the first
// match. Typing goes through EdtChange, which selects the row of that name; clicks and the arrow
// keys go the other way, through LstBxClick, which writes the row's text into the edit and calls
// EdtChange again. The description is therefore refreshed in one place. ShowStyleNameDialog
// creates the form, runs it and frees it, also when something throws.
const TClassInfo& TStyleNameForm::StaticClass() {
  static const TClassInfo info{"TStyleNameForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TStyleNameForm::TStyleNameForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("EdtChange", TNotifyEvent([this](TObject* s) { EdtChange(s); }));
  RegisterMethod("EdtKeyDown", TKeyEvent([this](TObject* s, WORD& k, TShiftState sh) { EdtKeyDown(s, k, sh); }));
  RegisterMethod("LstBxClick", TNotifyEvent([this](TObject* s) { LstBxClick(s); }));
  // A double click goes to DlgButtonClick with the list as Sender, which is how that method tells
  // it from a button.
  RegisterMethod("LstBxDblClick", TNotifyEvent([this](TObject* s) { DlgButtonClick(s); }));
}

// The control pointers are null until this has run; Setup and the handlers use them unchecked.
void TStyleNameForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  Edt = FindComponentAs<TEditW>("Edt");
  LstBx = FindComponentAs<TListBox>("LstBx");
  DescMemo = FindComponentAs<TMemo>("DescMemo");
}

void TStyleNameForm::Setup(TDoc* ADoc, const std::u16string& Name) {
  Doc = ADoc;
  std::vector<std::pair<std::string, std::int32_t>> names;
  if (Doc && Doc->Styles)
    for (std::int32_t i = 0; i < Doc->Styles->Count(); ++i)
      if (const TStyle* style = Doc->Styles->GetStyle(i)) names.emplace_back(style->DisplayName, i);
  std::stable_sort(names.begin(), names.end(),
                   [](const auto& a, const auto& b) { return LocaleCompareText(a.first, b.first) < 0; });
  // Keeps EdtChange and LstBxClick from acting on a half-filled list.
  Updating = true;
  TStrings& items = *LstBx->Items;
  items.SetUpdateState(true);
  items.Clear();
  // Sorting breaks the link between row and style number, so the index travels in the row's object
  // slot as a plain integer; there is no object behind it.
  for (const auto& [name, index] : names)
    items.AddObject(name, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(index)));
  items.SetUpdateState(false);
  LstBx->WriteItemIndex(-1);
  Updating = false;
  Edt->SetTextW(Name);
  EdtChange(Edt);
}

std::int32_t TStyleNameForm::SelectedStyle() const {
  const std::int32_t row = LstBx->ReadItemIndex();
  if (row < 0) return -1;
  return static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(LstBx->Items->GetObject(row)));
}

void TStyleNameForm::EdtChange(TObject*) {
  if (Updating) return;
  const std::string typed = utf8(Edt->GetTextW());
  TStrings& items = *LstBx->Items;
  std::int32_t row = -1;
  // The first equal name wins. Empty text matches no row, so it clears the selection and the
  // description.
  for (std::int32_t i = 0; i < items.GetCount() && row < 0 && !typed.empty(); ++i)
    if (LocaleCompareText(items.Get(i), typed) == 0) row = i;
  Updating = true;
  LstBx->WriteItemIndex(row);
  Updating = false;
  std::string description;
  const TStyle* style = Doc && Doc->Styles ? Doc->Styles->GetStyle(SelectedStyle()) : nullptr;
  if (style) style->GetDescription(true, description);
  DescMemo->SetText(description);
}

void TStyleNameForm::EdtKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key != VK_UP && Key != VK_DOWN && Key != VK_PRIOR && Key != VK_NEXT) return;
  const std::int32_t count = LstBx->Items->GetCount();
  if (count == 0) return;
  // A page is one row less than fits: 200 pixels at 16 per row give 12 - 1 = 11. The inner max
  // prevents a division by zero, the outer one a step of 0.
  const std::int32_t page = std::max(1, LstBx->GetClientHeight() / std::max(1, LstBx->ReadItemHeight()) - 1);
  const std::int32_t step = Key == VK_UP ? -1 : Key == VK_DOWN ? 1 : Key == VK_PRIOR ? -page : page;
  const std::int32_t current = LstBx->ReadItemIndex();
  // Without a selected row, Down and Page Down start at the first row, Up and Page Up at the last.
  // Otherwise the step stops at the ends: row 5 less a page of 11 gives 0.
  const std::int32_t row = std::clamp(current < 0 ? (step > 0 ? 0 : count - 1) : current + step, 0, count - 1);
  LstBx->WriteItemIndex(row);
  LstBxClick(LstBx);
  Key = 0;
}

void TStyleNameForm::LstBxClick(TObject*) {
  if (Updating) return;
  const std::int32_t row = LstBx->ReadItemIndex();
  if (row < 0) return;
  Edt->SetTextW(wide(LstBx->Items->Get(row)));
  EdtChange(Edt);
}

void TStyleNameForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  if (Sender == LstBx) {
    if (LstBx->ReadItemIndex() < 0) return;
    ModalResult = 1;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
  const std::u16string typed = Edt->GetTextW();
  if (typed.empty() || SelectedStyle() >= 0) return;
  // The base call has handled the button by now, so its result is taken back here.
  ModalResult = 0;
  ShowInformation("The \"" + utf8(typed) +
                  "\" style is not present in the active document.\r\rPlease choose a style from the list, or clear "
                  "the \"Style\" box.");
  if (Edt->CanFocus()) Edt->SetFocus();
}

// Without an active document the list is empty, and OK is then accepted for an empty name only.
bool ShowStyleNameDialog(std::u16string& Name) {
  TDoc* doc = CommandHooks().ActiveDoc ? CommandHooks().ActiveDoc() : nullptr;
  auto* form = CreateForm<TStyleNameForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(doc, Name);
    ok = form->RunModal() == 1;
    if (ok) {
      // A typed name takes the spelling of the style it names.
      const std::int32_t row = form->LstBx->ReadItemIndex();
      Name = row >= 0 ? wide(form->LstBx->Items->Get(row)) : form->Edt->GetTextW();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
