// The writing-target dialog (see WritingTarget.h).
#include "ui/dialogs/document/WritingTarget.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Statistics.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/MainForm.h"

// Loads a document's writing target into a check box, an amount and a unit list, and writes the
// choice back when the dialog ends with 1. ShowWritingTargetDialog runs the steps in order: Setup
// stores the document and fills the controls, RunModal lets DlgButtonClick hold back an unusable
// amount, and Apply stores the result. Apply counts the text afresh only for a new target or unit,
// and also keeps amount and unit in Options, where Setup finds them for a document without a
// target.
const TClassInfo& TTargetForm::StaticClass() {
  static const TClassInfo info{"TTargetForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TTargetForm::TTargetForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ChkBxClick", TNotifyEvent([this](TObject* s) { ChkBxClick(s); }));
}

void TTargetForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ChkBx = FindComponentAs<TCheckBox>("ChkBx");
  Edt = FindComponentAs<TUpDownEdit>("Edt");
  CmbBx = FindComponentAs<TComboBox>("CmbBx");
}

void TTargetForm::Setup(TDoc& Target) {
  Doc = &Target;
  // Zero means no target, so the remembered amount is shown instead. Both branches clamp: a stored
  // 5 shows as 10, and a unit of 7 as item 2.
  if (Target.WritingTarget > 0) {
    ChkBx->WriteChecked(true);
    Edt->WriteValue(std::clamp(Target.WritingTarget, 10, 1000000));
    CmbBx->SetItemIndex(std::clamp<std::int32_t>(Target.WritingTargetType, 0, 2));
  } else {
    ChkBx->WriteChecked(false);
    Edt->WriteValue(std::clamp(Options.Internal.WritingTarget, 10, 1000000));
    CmbBx->SetItemIndex(std::clamp<std::int32_t>(Options.Internal.WritingTargetType, 0, 2));
  }
  ChkBxClick(ChkBx);
}

void TTargetForm::ChkBxClick(TObject*) {
  const bool on = ChkBx->ReadChecked();
  Edt->WriteEnabled(on);
  CmbBx->WriteEnabled(on);
}

void TTargetForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // The amount matters only while the box is ticked; an empty or invalid one may stay when the
  // target is being switched off.
  if (button && button->Kind == dbOK && ChkBx->ReadChecked() && (Edt->ReadEmpty() || !Edt->IsValid())) {
    ModalResult = 0;
    Edt->ReportInvalid();
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void TTargetForm::Apply() {
  if (!Doc) return;
  TDoc& doc = *Doc;
  if (ChkBx->ReadChecked()) {
    const std::int32_t unit = std::clamp(CmbBx->GetItemIndex(), 0, 2);
    // Must be tested before the fields below are overwritten. Raising 500 words to 800 words skips
    // the count, so progress still runs from the old base.
    if (doc.WritingTarget <= 0 || unit != doc.WritingTargetType) {
      // The whole document is counted: the selection is put aside meanwhile.
      TCompoundFragment* selection = AllocCompoundFragment();
      selection->Assign(*doc.Selection);
      doc.Selection->Clear();
      TDocStatistics stats;
      try {
        ComputeStatistics(doc, false, stats);
      } catch (...) {
        doc.Selection->Assign(*selection);
        ReleaseCompoundFragment(selection);
        throw;
      }
      doc.Selection->Assign(*selection);
      ReleaseCompoundFragment(selection);
      doc.WritingTargetRelTo = unit == 0 ? stats.CharsNoSpaces : unit == 1 ? stats.CharsWithSpaces : stats.WordCount;
    }
    doc.WritingTarget = Edt->ReadValue();
    doc.WritingTargetType = static_cast<std::uint8_t>(unit);
    Options.Internal.WritingTarget = doc.WritingTarget;
    Options.Internal.WritingTargetType = static_cast<std::uint8_t>(unit);
  } else {
    // Only the amount is cleared; zero alone marks the document as having no target, and the
    // remembered options stay.
    doc.WritingTarget = 0;
  }
  if (TMainForm* main = GetMainForm()) main->InvalidateUI();
}

bool ShowWritingTargetDialog(TDoc& Doc) {
  auto* form = CreateForm<TTargetForm>(nullptr);
  bool anew = false;
  try {
    form->Setup(Doc);
    if (form->RunModal() == 1) {
      // Worked out before Apply, which overwrites the very fields compared here.
      anew = form->ChkBx->ReadChecked() &&
             (Doc.WritingTarget <= 0 || form->CmbBx->GetItemIndex() != Doc.WritingTargetType);
      form->Apply();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return anew;
}
