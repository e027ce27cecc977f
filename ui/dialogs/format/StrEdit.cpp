// The one-line name prompt (see StrEdit.h).
#include "ui/dialogs/format/StrEdit.h"

#include "core/utils/Locale.h"
#include "ui/framework/controls/UnicodeEdits.h"

// Asks the user for one line of text in a modal form. The text is UTF-8 outside and UTF-16 inside
// the edit, so it is converted on the way in and again on the way out. The caller's string is
// written only when the modal result is 1, so a cancel leaves it as it was.
const TClassInfo& TStrEditForm::StaticClass() {
  static const TClassInfo info{"TStrEditForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TStrEditForm::TStrEditForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TStrEditForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  StrEdt = FindComponentAs<TEditW>("StrEdt");
}

void TStrEditForm::Setup(const std::string& Caption, const std::string& Text, std::int32_t MaxLength) {
  SetText(Caption);
  std::u16string wide;
  Utf8ToWide(Text, wide);
  StrEdt->WriteMaxLength(MaxLength > 0 ? static_cast<std::uint32_t>(MaxLength) : 0);
  StrEdt->SetTextW(wide);
}

std::string TStrEditForm::EditText() {
  std::string text;
  WideToUtf8(StrEdt->GetTextW(), text);
  return text;
}

void TStrEditForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind == dbCancel) return TStdDlgForm::DlgButtonClick(Sender);
  TStdDlgForm::DlgButtonClick(Sender);
  if (!Check) return;
  std::string text = EditText();
  if (Check(text)) return;
  // The base handler has already dealt with OK, so a refusal clears the result to keep the modal
  // loop running. An empty Check returns earlier and accepts any text.
  ModalResult = 0;
  if (StrEdt->CanFocus()) StrEdt->SetFocus();
}

bool ShowStrEditDialog(std::string& Text, const std::string& Caption, std::int32_t MaxLength,
                       const TStrEditCheck& Check) {
  auto* form = CreateForm<TStrEditForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Caption, Text, MaxLength);
    form->Check = Check;
    ok = form->RunModal() == 1;
    if (ok) Text = form->EditText();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
