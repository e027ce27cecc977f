// The proportional font scaling dialog.
#include "ui/dialogs/zoom/ScaleFont.h"

#include "core/settings/Options.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Asks for a percentage, starting from the last one accepted. OK on an invalid entry clears
// ModalResult, so the dialog stays open until the entry is corrected or the dialog is cancelled.
const TClassInfo& TScaleFontForm::StaticClass() {
  static const TClassInfo info{"TScaleFontForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TScaleFontForm::TScaleFontForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TScaleFontForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  PercentageUpDnEdt = FindComponentAs<TUpDownEdit>("PercentageUpDnEdt");
}

void TScaleFontForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  if (!PercentageUpDnEdt->IsValid()) {
    ModalResult = 0;
    PercentageUpDnEdt->ReportInvalid();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowScaleFontDialog(std::int32_t& Percentage) {
  auto* form = CreateForm<TScaleFontForm>(nullptr);
  bool ok = false;
  try {
    form->PercentageUpDnEdt->WriteValue(Options.Internal.LastFntScaleFactor);
    if (form->RunModal() == 1) {
      // Written on OK even if the result is false: 120 returns true, 100 returns false because it
      // would change nothing. Without OK, Percentage keeps the caller's value.
      Percentage = form->PercentageUpDnEdt->ReadValue();
      Options.Internal.LastFntScaleFactor = Percentage;
      ok = Percentage != 100;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
