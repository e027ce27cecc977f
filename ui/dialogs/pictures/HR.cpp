// The horizontal line dialog.
#include "ui/dialogs/pictures/HR.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/model/DocObjects.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace {

// Bit of the "Internal" flags that inserts lines without this dialog.
constexpr std::int32_t skipLineDialogFlag = 0x08;
// Lengths in twips, 1440 to the inch: 31680 is 22 inches, 2 a tenth of a point, 30 one and a half
// points. The upper limit bounds heights as well as widths.
constexpr std::int32_t maxLineLength = 31680, minLineHeight = 2, defaultLineHeight = 30;
constexpr std::int32_t minPercent = 10, maxPercent = 1000;  // tenths of a percent

// The colour box is the shell's palette combo box; its colour is a
// published property.
const TPropInfo* colorProperty(TComboBox* Box) {
  const TPropInfo* p = Box ? Box->ClassInfo().FindProperty("CurrentColor") : nullptr;
  // Both accessors are needed, since Refresh writes the colour and ColorBoxChange reads it. On
  // null both skip the colour and leave spFillColor alone.
  return p && p->ReadInt && p->WriteInt ? p : nullptr;
}

// Points in hundredths, rounded to tenths.
std::int32_t heightShown(std::int32_t Twips) { return (Twips * 5 + 5) / 10 * 10; }

}  // namespace

const TClassInfo& THRForm::StaticClass() {
  static const TClassInfo info{"THRForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

THRForm::THRForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("WEdtChange", TNotifyEvent([this](TObject* s) { WEdtChange(s); }));
  RegisterMethod("WCmbBxChange", TNotifyEvent([this](TObject* s) { WCmbBxChange(s); }));
  RegisterMethod("HEdtChange", TNotifyEvent([this](TObject* s) { HEdtChange(s); }));
  RegisterMethod("ColorBoxChange", TNotifyEvent([this](TObject* s) { ColorBoxChange(s); }));
  RegisterMethod("AlignBtnClick", TNotifyEvent([this](TObject* s) { AlignBtnClick(s); }));
  RegisterMethod("OmitBoxClick", TNotifyEvent([this](TObject* s) { OmitBoxClick(s); }));
  RegisterMethod("DefBtnClick", TNotifyEvent([this](TObject* s) { DefBtnClick(s); }));
}

void THRForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  // Apart from ColorBox, the controls are used without a null test from here on, so these names
  // must match the form's components.
  WEdt = FindComponentAs<TUpDownEdit>("WEdt");
  WCmbBx = FindComponentAs<TComboBox>("WCmbBx");
  HEdt = FindComponentAs<TUpDownEdit>("HEdt");
  ColorBox = FindComponentAs<TComboBox>("ColorBox");
  LBtn = FindComponentAs<TRadioButton>("LBtn");
  CBtn = FindComponentAs<TRadioButton>("CBtn");
  RBtn = FindComponentAs<TRadioButton>("RBtn");
  OmitBox = FindComponentAs<TCheckBox>("OmitBox");
  // Each alignment button carries the alignHR value it sets.
  LBtn->Tag = 0;
  CBtn->Tag = 1;
  RBtn->Tag = 2;
}

// The percentage property doubles as the mode switch: 0 means a length, and there is no separate
// flag. Any code that writes spPctHR may therefore change the mode and has to call Refresh to
// bring the width edit in line.
bool THRForm::PercentMode() const { return Params && Params->GetProp(spPctHR) != 0; }

void THRForm::Setup(TDocObjFormatParams& AParams, std::int32_t Available) {
  // Only the pointer is kept, and the change handlers write straight through it, so the object
  // must outlive the form's use of it.
  Params = &AParams;
  // A paragraph indented wider than its text leaves no room: the line then
  // takes the narrowest width rather than dividing by nothing.
  AvailableWidth = std::max(Available, MinHorizontalLineWidth);
  Unit = Options.General.Measurements;
  const std::int32_t pct = AParams.GetProp(spPctHR);
  const std::int32_t dx = AParams.GetProp(spDxWidthHR);
  // A percentage outside 1 to 100 percent is replaced. With a width of 1440 twips it becomes 0 and
  // the line is in length mode; with no usable width either, it becomes 1000, the full width
  // available.
  if (pct < minPercent || pct > maxPercent) {
    if (dx >= 1 && dx <= maxLineLength) AParams.SetProp(spPctHR, 0);
    else AParams.SetProp(spPctHR, maxPercent);
  }
  TStrings& units = *WCmbBx->Items;
  // The order matters: Refresh and WCmbBxChange take item 0 for percent and item 1 for the length
  // unit.
  units.Clear();
  units.Add("Percent");
  // A unit number past the end of the table shows the last name instead of reading beyond it.
  units.Add(std::string(UnitNames[std::min<std::size_t>(Unit, UnitNames.size() - 1)]));
  // The limits are rounded the same way as the value, so the lowest height, 2 twips, shows as 10
  // hundredths and is not below its own minimum.
  HEdt->WriteMin(heightShown(minLineHeight));
  HEdt->WriteMax(heightShown(maxLineLength));
  OmitBox->WriteChecked((Options.Internal.Flags & skipLineDialogFlag) != 0);
  Refresh();
}

void THRForm::setWidthRange() {
  // The edit works in hundredths, so 100 to 10000 is 1 to 100 percent, in steps of one percent.
  if (PercentMode()) {
    WEdt->WriteTailString("%");
    WEdt->WriteMin(100);
    WEdt->WriteMax(10000);
    WEdt->WriteIncrement(100);
  } else {
    WEdt->WriteTailString(GetUnitSuffix(Unit));
    WEdt->WriteMin(TwipsToUnits100(MinHorizontalLineWidth, Unit));
    // Setup raised AvailableWidth to at least the minimum width, so this range cannot be upside
    // down; the clamp in Refresh relies on that too.
    WEdt->WriteMax(TwipsToUnits100(AvailableWidth, Unit));
    WEdt->WriteIncrement(10);
  }
}

void THRForm::Refresh() {
  if (!Params) return;
  // While this is set the change handlers return at once, so filling the controls does not write
  // rounded or clamped values back into the parameters.
  Refreshing = true;
  const bool percent = PercentMode();
  setWidthRange();
  WCmbBx->SetItemIndex(percent ? 0 : 1);
  // Tenths of a percent become hundredths: 500 is written as 5000 and means 50 percent. A length
  // is clamped for display only; the stored one stays until the edit changes.
  if (percent) WEdt->WriteValue(Params->GetProp(spPctHR) * 10);
  else
    WEdt->WriteValue(
        TwipsToUnits100(std::clamp(Params->GetProp(spDxWidthHR), MinHorizontalLineWidth, AvailableWidth), Unit));
  std::int32_t height = Params->GetProp(spDxHeightHR);
  // Only the shown value falls back to the default; the property keeps its value until the height
  // is edited.
  if (height < minLineHeight || height > maxLineLength) height = defaultLineHeight;
  HEdt->WriteValue(heightShown(height));
  if (const TPropInfo* p = colorProperty(ColorBox))
    p->WriteInt(ColorBox, static_cast<std::uint32_t>(Params->GetProp(spFillColor)));
  const std::int32_t align = Params->GetProp(spAlignHR);
  LBtn->WriteChecked(align == 0);
  CBtn->WriteChecked(align == 1);
  RBtn->WriteChecked(align == 2);
  Refreshing = false;
}

void THRForm::WEdtChange(TObject*) {
  if (Refreshing || !WEdt->IsValid()) return;
  // The reverse of Refresh: 5000 is stored as 500. The edit's minimum of 100 gives 10, so a value
  // in range cannot become 0 and switch the mode.
  if (PercentMode()) Params->SetProp(spPctHR, WEdt->ReadValue() / 10);
  else Params->SetProp(spDxWidthHR, Units100ToTwips(WEdt->ReadValue(), Unit));
}

void THRForm::WCmbBxChange(TObject*) {
  if (Refreshing) return;
  const bool toPercent = WCmbBx->GetItemIndex() == 0;
  // Choosing the mode already in force must not convert the width again.
  if (toPercent == PercentMode()) return;
  if (toPercent) {
    const std::int32_t width = std::min(Params->GetProp(spDxWidthHR), AvailableWidth);
    // A width of 4680 in 9360 available gives 500, or 50 percent. The lower bound is 1 because 0
    // would mean length mode.
    Params->SetProp(spPctHR, std::clamp(MulDiv(width, 1000, AvailableWidth), 1, maxPercent));
  } else {
    // The length has to be worked out before the percentage is cleared on the next line, as it is
    // derived from it: 500 of 9360 gives 4680.
    Params->SetProp(spDxWidthHR, MulDiv(AvailableWidth, Params->GetProp(spPctHR), 1000));
    Params->SetProp(spPctHR, 0);
  }
  Refresh();
}

void THRForm::HEdtChange(TObject*) {
  if (Refreshing || !HEdt->IsValid()) return;
  Params->SetProp(spDxHeightHR, Pt100ToTwips(HEdt->ReadValue()));
}

void THRForm::ColorBoxChange(TObject*) {
  if (Refreshing) return;
  if (const TPropInfo* p = colorProperty(ColorBox))
    Params->SetProp(spFillColor, static_cast<std::int32_t>(static_cast<std::uint32_t>(p->ReadInt(ColorBox))));
}

void THRForm::AlignBtnClick(TObject* Sender) {
  auto* button = dynamic_cast<TRadioButton*>(Sender);
  // A button that is not checked is ignored, so only the newly selected one stores its Tag.
  if (Refreshing || !button || !button->ReadChecked()) return;
  Params->SetProp(spAlignHR, static_cast<std::int32_t>(button->Tag));
}

void THRForm::OmitBoxClick(TObject*) {
  if (Refreshing) return;
  if (OmitBox->ReadChecked()) {
    // This goes into the options at once, not into the line's parameters, so it does not wait for
    // OK.
    Options.Internal.Flags |= skipLineDialogFlag;
    ShowInformation(
        "From now on Quillora will not display dialogs when creating horizontal lines. The current default "
        "formatting will automatically be used to create horizontal lines.\r\rTo re-enable the dialog displayed to "
        "create horizontal lines, double-click any horizontal line in a document, then uncheck the relevant option "
        "in the \"Horizontal Line\" dialog.");
  } else {
    Options.Internal.Flags &= ~skipLineDialogFlag;
  }
}

bool THRForm::checkEdits() {
  for (TUpDownEdit* edit : {WEdt, HEdt})
    if (!edit->IsValid()) {
      edit->ReportInvalid();
      return false;
    }
  return true;
}

void THRForm::DefBtnClick(TObject*) {
  if (!checkEdits()) return;
  if (ShowMessageBox("Do you want the current horizontal line formatting to become default?", mkConfirmation,
                     mbYesNo) != mrYes)
    return;
  // A fresh object takes just these five properties, so nothing else the line carries gets into
  // the default. The options receive it as RTF text right away, whatever button closes the dialog
  // later.
  TDocObjFormatParams line;
  for (std::int32_t id : {spFillColor, spPctHR, spAlignHR, spDxHeightHR, spDxWidthHR})
    line.SetProp(id, Params->GetProp(id));
  std::string text;
  line.SaveToRtf(text);
  Options.Internal.HRProps = text;
}

void THRForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // A sender that is not a TDlgButton is handled like OK, with the edits checked first. Clearing
  // ModalResult on a bad value keeps the dialog from ending.
  if (button && button->Kind != dbOK) return;
  if (!checkEdits()) {
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowHorizontalLineDialog(TDocObjFormatParams& Params, std::int32_t AvailableWidth) {
  auto* form = CreateForm<THRForm>(nullptr);
  bool ok = false;
  TDocObjFormatParams edited;
  // The handlers change this copy while the dialog runs; the caller's parameters are assigned only
  // after OK, so leaving in another way keeps them as they were.
  edited.Assign(Params);
  try {
    form->Setup(edited, AvailableWidth);
    ok = form->RunModal() == 1;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  if (ok) Params.Assign(edited);
  return ok;
}
