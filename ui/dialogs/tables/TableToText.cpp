// The "Convert Table to Text" dialog.
#include "ui/dialogs/tables/TableToText.h"

#include <string>

#include "core/ui/MessageBox.h"
#include "ui/dialogs/tables/InsTable.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"

// Lets the user choose what stands between cells when a table becomes text, and carries the choice
// as a character code in both directions. ShowTableToTextDialog presets the form with
// ShowSeparator, runs it, and on OK reads the answer back through Separator. The controls are
// looked up in AfterLoad, so both calls depend on it having run. The edit field is usable only
// while "Other" is checked, a rule kept by ShowSeparator and RadBtnClick alike.
const TClassInfo& TTableToTextForm::StaticClass() {
  static const TClassInfo info{"TTableToTextForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TTableToTextForm::TTableToTextForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("RadBtnClick", TNotifyEvent([this](TObject* s) { RadBtnClick(s); }));
}

void TTableToTextForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ParRadBtn = FindComponentAs<TRadioButton>("ParRadBtn");
  TabRadBtn = FindComponentAs<TRadioButton>("TabRadBtn");
  CommaRadBtn = FindComponentAs<TRadioButton>("CommaRadBtn");
  OtherRadBtn = FindComponentAs<TRadioButton>("OtherRadBtn");
  Edt = FindComponentAs<TEdit>("Edt");
}

void TTableToTextForm::ShowSeparator(std::int32_t Separator) {
  TRadioButton* button = OtherRadBtn;
  // The order matters: the paragraph code 2 is itself below 32 and would select tabs if it were
  // tested after the control characters.
  if (Separator == SeparatorParagraphs) button = ParRadBtn;
  else if (Separator == SeparatorComma) button = CommaRadBtn;
  else if (Separator < 32) button = TabRadBtn;
  else Edt->SetText(std::string(1, static_cast<char>(Separator)));
  for (TRadioButton* b : {ParRadBtn, TabRadBtn, CommaRadBtn, OtherRadBtn}) b->WriteChecked(b == button);
  const bool other = button == OtherRadBtn;
  Edt->WriteEnabled(other);
  Edt->SetColor(other ? clWindow : clBtnFace);
}

std::int32_t TTableToTextForm::Separator() const {
  if (ParRadBtn->ReadChecked()) return SeparatorParagraphs;
  if (CommaRadBtn->ReadChecked()) return SeparatorComma;
  if (OtherRadBtn->ReadChecked()) {
    const std::int32_t c = SeparatorOfText(Edt->GetText());
    // An "Other" text that yields no printable code falls through to the tab.
    if (c >= 32) return c;
  }
  return SeparatorTab;
}

void TTableToTextForm::RadBtnClick(TObject* Sender) {
  const bool other = OtherRadBtn->ReadChecked();
  Edt->WriteEnabled(other);
  Edt->SetColor(other ? clWindow : clBtnFace);
  // Focus moves to the field only when the "Other" button itself was the sender.
  if (other && Sender == OtherRadBtn && Edt->CanFocus()) Edt->SetFocus();
}

void TTableToTextForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  if (OtherRadBtn->ReadChecked() && Edt->GetText().empty()) {
    // Clearing the result cancels the closing of the dialog, so the user can type the missing
    // character.
    ModalResult = 0;
    ShowInformation(NoSeparatorMessage);
    if (Edt->CanFocus()) Edt->SetFocus();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowTableToTextDialog(std::int32_t& Separator) {
  auto* form = CreateForm<TTableToTextForm>(nullptr);
  bool ok = false;
  try {
    form->ShowSeparator(Separator);
    ok = form->RunModal() == mrOk;
    // Read before the form is freed, and only on OK: after a cancel the caller's value is
    // unchanged.
    if (ok) Separator = form->Separator();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
