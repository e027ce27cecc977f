// The default zoom dialog.
#include "ui/dialogs/zoom/DefZoom.h"

#include <array>
#include <utility>

#include "core/settings/Options.h"
#include "files/FileServices.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Edits the default zoom as one number, Value, which the check box, the percentage edit and the
// radio buttons all display. The handlers change Value and call Refresh, which sets the controls
// from it, while Refreshing keeps the events caused by that from changing Value again.
// ShowDefaultZoomDialog loads Value before the dialog runs and stores it only after OK.
const TClassInfo& TDefZoomForm::StaticClass() {
  static const TClassInfo info{"TDefZoomForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDefZoomForm::TDefZoomForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ChkBxClick", TNotifyEvent([this](TObject* s) { ChkBxClick(s); }));
  RegisterMethod("EdtChange", TNotifyEvent([this](TObject* s) { EdtChange(s); }));
  RegisterMethod("BtnClick", TNotifyEvent([this](TObject* s) { BtnClick(s); }));
}

void TDefZoomForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ChkBx = FindComponentAs<TCheckBox>("ChkBx");
  Edt = FindComponentAs<TUpDownEdit>("Edt");
  Btn200 = FindComponentAs<TRadioButton>("Btn200");
  BTn100 = FindComponentAs<TRadioButton>("BTn100");
  Btn75 = FindComponentAs<TRadioButton>("Btn75");
  BtnPage = FindComponentAs<TRadioButton>("BtnPage");
  BtnText = FindComponentAs<TRadioButton>("BtnText");
  BtnWhole = FindComponentAs<TRadioButton>("BtnWhole");
  BtnTwo = FindComponentAs<TRadioButton>("BtnTwo");
}

namespace {

// Each button with the value it stands for.
std::array<std::pair<TRadioButton*, std::int32_t>, 7> buttonValues(const TDefZoomForm& F) {
  return {{{F.Btn200, 200}, {F.BTn100, 100}, {F.Btn75, 75}, {F.BtnPage, -1}, {F.BtnText, -2}, {F.BtnWhole, -3},
           {F.BtnTwo, -4}}};
}

}  // namespace

void TDefZoomForm::Refresh() {
  Refreshing = true;
  const bool on = Value != 0;
  ChkBx->WriteChecked(on);
  if (Value > 0) {
    Edt->WriteValue(Value);
  } else {
    // Zero and the page fits have no percentage, so the edit is blanked over a neutral 100. A
    // Value of -2 gives a blank edit with BtnText checked, 0 a blank, disabled edit with no button
    // checked.
    Edt->WriteValue(100);
    Edt->WriteEmpty(true);
  }
  Edt->WriteEnabled(on);
  for (auto [button, value] : buttonValues(*this)) {
    button->WriteEnabled(on);
    button->WriteChecked(Value == value);
  }
  Refreshing = false;
}

void TDefZoomForm::ChkBxClick(TObject*) {
  if (Refreshing) return;
  // Switching on starts at 100; the value from before switching off is not kept.
  Value = Value == 0 ? 100 : 0;
  Refresh();
}

void TDefZoomForm::EdtChange(TObject*) {
  // Blank or invalid text leaves Value as it was, so a half-typed number has no effect.
  if (Refreshing || Edt->ReadEmpty() || !Edt->IsValid()) return;
  Value = Edt->ReadValue();
  Refresh();
}

void TDefZoomForm::BtnClick(TObject* Sender) {
  if (Refreshing) return;
  for (auto [button, value] : buttonValues(*this))
    if (button == Sender && button->ReadChecked()) Value = value;
  Refresh();
}

void TDefZoomForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  // Blank text passes, because the page fits leave the edit blank.
  if (ChkBx->ReadChecked() && !Edt->GetText().empty() && !Edt->IsValid()) {
    ModalResult = 0;
    Edt->ReportInvalid();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowDefaultZoomDialog() {
  auto* form = CreateForm<TDefZoomForm>(nullptr);
  bool ok = false;
  try {
    form->Value = Options.View.DefZoom;
    form->Refresh();
    ok = form->RunModal() == 1;
    if (ok) {
      Options.View.DefZoom = form->Value;
      FileServices().DefaultZoom = form->Value;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
