// Keeping a dialog's record and controls in step.
#include "ui/framework/widgets/DlgFormManager.h"

#include <algorithm>

#include "ui/framework/controls/FormReader.h"
#include "ui/framework/widgets/ValidationEdits.h"

const TClassInfo& TDlgFormManager::StaticClass() {
  static const TClassInfo info = [] {
    TClassInfo i{"TDlgFormManager", &TComponent::StaticClass(),
                 [](TComponent* Owner) -> TComponent* { return new TDlgFormManager(Owner); }, {}};
    i.Properties = {
        EventProperty<TDlgFormManager, TNotifyEvent>("OnSetDataToControls", &TDlgFormManager::OnSetDataToControls),
        EventProperty<TDlgFormManager, TNotifyEvent>("OnGetDataFromControls",
                                                     &TDlgFormManager::OnGetDataFromControls),
    };
    return i;
  }();
  return info;
}

TDlgFormManager::TDlgFormManager(TComponent* AOwner) : TComponent(AOwner) {}

void TDlgFormManager::AddEdit(TValidationEdit* Edit) {
  if (!Edit) return;
  Edits.push_back(Edit);
  // Asks to be told when the edit goes away, so that ComponentNotify can drop the pointer.
  Edit->FreeNotification(this);
}

void TDlgFormManager::RemoveFromSkipList(TControl* Edit) {
  auto it = std::find(SkipList.begin(), SkipList.end(), Edit);
  if (it != SkipList.end()) SkipList.erase(it);
}

void TDlgFormManager::CollectInvalidEdits() {
  SkipList.clear();
  // The list is already empty here, so with SkipCollect set every edit counts as valid.
  if (SkipCollect) return;
  for (TValidationEdit* edit : Edits)
    if (edit->Visible && edit->Enabled && !edit->Empty && !edit->IsValid()) SkipList.push_back(edit);
}

bool TDlgFormManager::IsEditValid(TControl* Edit) const {
  return std::find(SkipList.begin(), SkipList.end(), Edit) == SkipList.end();
}

bool TDlgFormManager::EditHasValue(TValidationEdit* Edit) const { return IsEditValid(Edit) && !Edit->Empty; }

void TDlgFormManager::ControlChanged(TObject* Sender) {
  // The dialog clears Active while it refills its controls, so the changes it causes itself do not
  // start another round.
  if (!Active) return;
  auto* control = dynamic_cast<TControl*>(Sender);
  ChangingControl = control;
  // Clears ChangingControl on leaving, also when a handler throws.
  struct TDone {
    TDlgFormManager* M;
    ~TDone() { M->ChangingControl = nullptr; }
  } done{this};
  if (OnGetDataFromControls) OnGetDataFromControls(Sender);
  // Added only after the reading handler, whose CollectInvalidEdits empties the list. It keeps the
  // refill from overwriting the control the user is typing in.
  SkipList.push_back(control);
  if (OnSetDataToControls) OnSetDataToControls(this);
  // The list may have been emptied by the handler or by ComponentNotify.
  if (!SkipList.empty()) SkipList.pop_back();
}

// Unlike CollectInvalidEdits, this also checks hidden and disabled edits.
bool TDlgFormManager::ValidateEdits() {
  for (TValidationEdit* edit : Edits)
    if (!edit->Empty && !edit->IsValid()) {
      edit->ReportInvalid();
      return false;
    }
  return true;
}

void TDlgFormManager::ComponentNotify(TComponent* Component, TComponentOperation Operation) {
  TComponent::ComponentNotify(Component, Operation);
  if (Operation != TComponentOperation::Remove) return;
  // Removes each occurrence, as AddEdit accepts the same edit twice.
  Edits.erase(std::remove(Edits.begin(), Edits.end(), Component), Edits.end());
  SkipList.erase(std::remove(SkipList.begin(), SkipList.end(), Component), SkipList.end());
  if (ChangingControl == Component) ChangingControl = nullptr;
}

void TDlgFormManager::ReadFromStream(TFormReader& Reader) { Reader.ReadData(this); }
