// The "Hyphenation" dialog: a document's automatic hyphenation settings, with
// the doors to the user's hyphenated words and to manual hyphenation.
#include <strings.h>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/text/Languages.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "document/model/Doc.h"
#include "proofing/Hyphenation.h"
#include "ui/dialogs/hyphenation/HyphenationDialogs.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Shows a document's hyphenation settings and copies them back when the dialog ends with OK or
// Manual. Both of those pass through DlgButtonClick, which refuses to close while the zone or the
// limit is invalid. Customize writes straight into the hyphenation manager's language data while
// the dialog is still open. The runner therefore copies that data before the modal loop and puts
// it back on a cancel.
constexpr std::int32_t helpOptions = 37510;
constexpr std::int32_t minZoneTwips = 144, maxZoneTwips = 31680;
constexpr std::uint8_t manualOptionalMessage = 28;
const char* const noLimitText = "No limit";

}  // namespace

const TClassInfo& THyphOptForm::StaticClass() {
  static const TClassInfo info{"THyphOptForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

THyphOptForm::THyphOptForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ManualBtnClick", TNotifyEvent([this](TObject* Sender) { DlgButtonClick(Sender); }));
  RegisterMethod("CustomizeBtnClick", TNotifyEvent([this](TObject*) {
                   // The word lists are edited in the manager's own data, and the flag is raised
                   // only when the user accepted the changes.
                   TLangHyphData* data = GetHyphManager().GetLangData(Language);
                   if (ShowCustomizeHyphenationDialog(data->UserHyphKeys, data->UserHyphForms, Language, ""))
                     data->UserWordsModified = true;
                 }));
}

void THyphOptForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  AutoChkBx = FindComponentAs<TCheckBox>("AutoChkBx");
  CapsChkBx = FindComponentAs<TCheckBox>("CapsChkBx");
  HyphZoneUpDnEdt = FindComponentAs<TUpDownEdit>("HyphZoneUpDnEdt");
  ConsecHyphLimitUpDnEdt = FindComponentAs<TUpDownEdit>("ConsecHyphLimitUpDnEdt");
  ManualBtn = FindComponentAs<TButton>("ManualBtn");
  // The limit reads "No limit" for 0, typed in any case.
  TUpDownEdit* limit = ConsecHyphLimitUpDnEdt;
  // Only the words for no limit are handled here; for other text it returns false and leaves Value
  // alone.
  limit->OnParseText = [](const std::string& Text, std::int32_t& Value) {
    if (strcasecmp(Text.c_str(), noLimitText) != 0) return false;
    Value = 0;
    return true;
  };
  // Turns a plain 0 into the words, so that stepping down to zero reads the same as typing them.
  limit->OnValueChanged = [limit](TObject*) {
    if (limit->GetText() == "0") limit->SetText(noLimitText);
  };
}

void THyphOptForm::DlgButtonClick(TObject* Sender) {
  // The cast gives null for a sender outside the OK and Cancel row, which is how the Manual button
  // is told apart below.
  auto* row = dynamic_cast<TDlgButton*>(Sender);
  if (row && row->Kind != dbOK) return;  // Cancel closes unchecked
  for (TUpDownEdit* edit : {HyphZoneUpDnEdt, ConsecHyphLimitUpDnEdt})
    if (!edit->IsValid()) {
      // Clearing the result keeps the dialog open, and only the first invalid edit is reported.
      ModalResult = 0;
      edit->ReportInvalid();
      return;
    }
  if (row) {
    TStdDlgForm::DlgButtonClick(Sender);
    return;
  }
  // "&Manual...": automatic hyphenation is switched off for the pass.
  if (AutoChkBx->ReadChecked() && ShowOptionalMessage(std::string(OptionalMessages[manualOptionalMessage].Text),
                                                      mkConfirmation, manualOptionalMessage) != mrYes)
    return;
  AutoChkBx->WriteChecked(false);
  ModalResult = mrYes;
}

int ShowHyphenationOptionsDialog(THyphenationSettings& Settings, std::int32_t Language) {
  auto* form = CreateForm<THyphOptForm>(nullptr);
  int result = 1;
  try {
    form->SetHelpId(helpOptions);
    form->SetText(FormatMessage("Hyphenation: %s", GetLangManager()->GetLanguageName(Language).c_str()));
    form->Language = Language;
    form->AutoChkBx->WriteChecked(Settings.Auto != 0);
    form->CapsChkBx->WriteChecked(Settings.Capitals != 0);
    const std::uint8_t unit = Options.General.Measurements;
    TUpDownEdit* zone = form->HyphZoneUpDnEdt;
    zone->WriteTailString(GetUnitSuffix(unit));
    // The limits are kept in twips, 1440 to the inch, so 144 is 0.1 inch and 31680 is 22 inches;
    // they are converted to the user's unit for the edit.
    zone->WriteMin(TwipsToUnits100(minZoneTwips, unit));
    zone->WriteMax(TwipsToUnits100(maxZoneTwips, unit));
    // Range checking is off during the write, so a stored zone outside the limits can be put in as
    // it is.
    zone->CheckRange = false;
    zone->WriteValue(TwipsToUnits100(Settings.Zone, unit));
    zone->CheckRange = true;
    form->ConsecHyphLimitUpDnEdt->CheckRange = false;
    form->ConsecHyphLimitUpDnEdt->WriteValue(Settings.ConsecutiveLimit);
    form->ConsecHyphLimitUpDnEdt->CheckRange = true;
    if (Settings.ConsecutiveLimit == 0) form->ConsecHyphLimitUpDnEdt->SetText(noLimitText);
    // Words edited through Customize are dropped again with a Cancel.
    TLangHyphData* data = GetHyphManager().GetLangData(Language);
    // These are full copies, not references, so edits made through Customize cannot reach them.
    const auto keys = data->UserHyphKeys;
    const auto forms = data->UserHyphForms;
    const bool modified = data->UserWordsModified;
    const TModalResult answer = form->RunModal();
    if (answer == mrOk || answer == mrYes) {
      Settings.Auto = form->AutoChkBx->ReadChecked() ? 1 : 0;
      Settings.Capitals = form->CapsChkBx->ReadChecked() ? 1 : 0;
      Settings.Zone = Units100ToTwips(zone->ReadValue(), unit);
      Settings.ConsecutiveLimit = form->ConsecHyphLimitUpDnEdt->ReadValue();
      // mrOk gives 0 and mrYes, set by the Manual button, gives 2. Any other answer leaves the
      // starting value 1 and Settings unchanged.
      result = answer == mrOk ? 0 : 2;
    } else {
      // The data is looked up again, so the restore does not rely on a pointer obtained before the
      // modal loop. The modified flag goes back with the lists, so words already changed before
      // this dialog still count as modified.
      data = GetHyphManager().GetLangData(Language);
      data->UserHyphKeys = keys;
      data->UserHyphForms = forms;
      data->UserWordsModified = modified;
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result;
}
