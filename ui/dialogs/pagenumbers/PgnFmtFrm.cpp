// The page numbering format dialog.
#include "ui/dialogs/pagenumbers/PgnFmtFrm.h"

#include "document/model/Field.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {
// A style's number is also its row in the combo box, so the filling loop and the range check in
// Refresh must use the same count.
constexpr std::int32_t styleCount = 5;
}

const TClassInfo& TPgnFmtForm::StaticClass() {
  static const TClassInfo info{"TPgnFmtForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TPgnFmtForm::TPgnFmtForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("NumFmtCmbBxChange", TNotifyEvent([this](TObject* s) { NumFmtCmbBxChange(s); }));
  RegisterMethod("ContRadBtnClick", TNotifyEvent([this](TObject* s) { ContRadBtnClick(s); }));
  RegisterMethod("RestartRadBtnClick", TNotifyEvent([this](TObject* s) { RestartRadBtnClick(s); }));
  RegisterMethod("InitNumUpDnEdtChange", TNotifyEvent([this](TObject* s) { InitNumUpDnEdtChange(s); }));
}

void TPgnFmtForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  NumFmtCmbBx = FindComponentAs<TComboBox>("NumFmtCmbBx");
  ContRadBtn = FindComponentAs<TRadioButton>("ContRadBtn");
  RestartRadBtn = FindComponentAs<TRadioButton>("RestartRadBtn");
  InitNumUpDnEdt = FindComponentAs<TUpDownEdit>("InitNumUpDnEdt");
  // Each style shows the numbers 1 to 7 as it writes them.
  TStrings& items = *NumFmtCmbBx->Items;
  // The list must hold nothing but the generated lines, or the rows would no longer match the
  // style numbers.
  items.Clear();
  for (std::int32_t style = 0; style < styleCount; ++style) {
    std::string line, number;
    for (std::int32_t n = 1; n <= 7; ++n) {
      FormatPageNumber(n, style, number);
      // Each number brings its own separator, so the dots can follow directly: plain digits give
      // "1, 2, 3, 4, 5, 6, 7, ...".
      line += number + ", ";
    }
    items.Add(line + "...");
  }
}

void TPgnFmtForm::Refresh() {
  // Writing to the controls can fire their change handlers. While the flag is set these return at
  // once, so a half-updated dialog is not read back into Format.
  Refreshing = true;
  // A style outside 0 to 4 shows no selection. NumFmtCmbBxChange ignores index -1, so Format keeps
  // that style until the user picks another.
  NumFmtCmbBx->SetItemIndex(Format.Style >= 0 && Format.Style < styleCount ? Format.Style : -1);
  // Any negative start means continuing, while 0 is a real start number and selects the restart
  // button.
  const bool continues = Format.Start < 0;
  ContRadBtn->WriteChecked(continues);
  RestartRadBtn->WriteChecked(!continues);
  if (continues) InitNumUpDnEdt->WriteEmpty(true);
  else InitNumUpDnEdt->WriteValue(Format.Start);
  Refreshing = false;
}

void TPgnFmtForm::NumFmtCmbBxChange(TObject*) {
  if (Refreshing) return;
  const std::int32_t i = NumFmtCmbBx->GetItemIndex();
  if (i >= 0) Format.Style = i;
}

void TPgnFmtForm::ContRadBtnClick(TObject*) {
  // Only the button that is now checked acts, so a click event from the one being unchecked cannot
  // overwrite Format.Start.
  if (Refreshing || !ContRadBtn->ReadChecked()) return;
  Format.Start = -1;
  Refresh();
}

void TPgnFmtForm::RestartRadBtnClick(TObject*) {
  if (Refreshing || !RestartRadBtn->ReadChecked()) return;
  // Restarting begins at 1. Refresh puts that into the number edit, which then takes the focus so
  // that the user can type over it.
  Format.Start = 1;
  Refresh();
  if (InitNumUpDnEdt->CanFocus()) InitNumUpDnEdt->SetFocus();
}

void TPgnFmtForm::InitNumUpDnEdtChange(TObject*) {
  // While the text is empty or invalid, Format.Start keeps its last good value. DlgButtonClick
  // does the final check.
  if (Refreshing || InitNumUpDnEdt->GetText().empty() || !InitNumUpDnEdt->IsValid()) return;
  Format.Start = InitNumUpDnEdt->ReadValue();
  // Typing a number means starting at it.
  Refreshing = true;
  // With the flag set, checking the restart button does not run its click code, which would put
  // the start back to 1: a typed 5 stays 5.
  ContRadBtn->WriteChecked(false);
  RestartRadBtn->WriteChecked(true);
  Refreshing = false;
  // The focus must not stay on the continue button, which has just been unchecked.
  if (ActiveControl == ContRadBtn && RestartRadBtn->CanFocus()) RestartRadBtn->SetFocus();
}

void TPgnFmtForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // A sender that is no TDlgButton is treated like OK and goes through the check below.
  if (button && button->Kind != dbOK) return;
  // The number matters only when restarting, so an empty edit does not hold up a continuing
  // section. The zero ModalResult keeps the dialog open for a correction.
  if (RestartRadBtn->ReadChecked() && !InitNumUpDnEdt->IsValid()) {
    ModalResult = 0;
    InitNumUpDnEdt->ReportInvalid();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowPageNumberingFormatDialog(TPageNumFormat& Format) {
  auto* form = CreateForm<TPgnFmtForm>(nullptr);
  bool ok = false;
  try {
    form->Format = Format;
    form->Refresh();
    ok = form->RunModal() == 1;
    if (ok && (form->Format.Style != Format.Style || form->Format.Start != Format.Start)) Format = form->Format;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
