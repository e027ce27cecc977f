// The tab position prompt (see EditTabStopFrm.h).
#include "ui/dialogs/format/EditTabStopFrm.h"

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "document/model/Formats.h"
#include "ui/dialogs/format/TabStopList.h"
#include "ui/framework/widgets/ValidationEdits.h"

// Prompts for a single tab position: ShowTabStopDialog passes a packed stop to Setup, runs the
// form and reads the answer through Position. The edit works in the user's measurement unit while
// callers see twips, so Setup converts one way and Position the other.
const TClassInfo& TEditTabStopForm::StaticClass() {
  static const TClassInfo info{"TEditTabStopForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEditTabStopForm::TEditTabStopForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TEditTabStopForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  TabStopUpDnEdt = FindComponentAs<TUpDownEdit>("TabStopUpDnEdt");
}

void TEditTabStopForm::Setup(std::int32_t Packed) {
  const std::uint8_t unit = Options.General.Measurements;
  TUpDownEdit* e = TabStopUpDnEdt;
  e->WriteTailString(GetUnitSuffix(unit));
  e->Min = TwipsToUnits100(MinTabPosition, unit);
  e->Max = TwipsToUnits100(MaxTabPosition, unit);
  // Returning here keeps the unset mark from being masked below and shown as a position.
  if (Packed == FormatUnset) {
    e->WriteEmpty(true);
    return;
  }
  // The start value is shown whatever the range says.
  e->CheckRange = false;
  e->WriteValue(TwipsToUnits100(Packed & 0xFFFFFF, unit));
  e->CheckRange = true;
}

bool TEditTabStopForm::Position(std::int32_t& Twips) {
  // An empty edit counts as no position whatever IsValid says, and Twips is then left untouched.
  if (TabStopUpDnEdt->GetText().empty() || !TabStopUpDnEdt->IsValid()) return false;
  Twips = Units100ToTwips(TabStopUpDnEdt->ReadValue(), Options.General.Measurements);
  return true;
}

void TEditTabStopForm::DlgButtonClick(TObject* Sender) {
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  TStdDlgForm::DlgButtonClick(Sender);
  if (button && button->Kind == dbCancel) return;
  if (TabStopUpDnEdt->IsValid()) return;
  TabStopUpDnEdt->ReportInvalid();
  // Cleared after the base call, so the prompt stays open for a correction.
  ModalResult = 0;
}

bool ShowTabStopDialog(std::int32_t& Packed) {
  auto* form = CreateForm<TEditTabStopForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Packed);
    std::int32_t twips = 0;
    ok = form->RunModal() == 1 && form->Position(twips);
    // Written only on OK with a readable position; 1440 twips goes back as PackTabStop(1440, 0,
    // 0).
    if (ok) Packed = PackTabStop(twips, 0, 0);
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
