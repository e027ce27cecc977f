#pragma once
// TDlgFormManager keeps a dialog's data record and its many controls in
// step: each change of one control is read into the record, and the other
// controls are refilled from it, while the control being edited and edits
// holding invalid input are left as they are (the skip list).
#include <cstdint>
#include <vector>

#include "ui/framework/controls/Control.h"

class TValidationEdit;

class TDlgFormManager : public TComponent {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDlgFormManager(TComponent* AOwner);

  std::vector<TValidationEdit*> Edits;
  // The dialog fills its controls from the record; it writes only controls
  // that IsEditValid allows, clears Active while it writes, sets it again at
  // its end.
  TNotifyEvent OnSetDataToControls;
  // The dialog reads its controls into the record, starting with
  // CollectInvalidEdits and reading only edits that IsEditValid allows.
  TNotifyEvent OnGetDataFromControls;
  bool Active = true;
  bool SkipCollect = false;
  TControl* ChangingControl = nullptr;
  std::vector<TControl*> SkipList;

  void AddEdit(TValidationEdit* Edit);
  void RemoveFromSkipList(TControl* Edit);
  // Puts every visible, enabled, non-empty edit whose text is not valid on
  // the skip list (which is emptied first).
  void CollectInvalidEdits();
  bool IsEditValid(TControl* Edit) const;
  bool EditHasValue(TValidationEdit* Edit) const;
  // The change handler wired to the dialog's controls.
  void ControlChanged(TObject* Sender);
  // True when every edit is empty or valid; else reports the first bad one.
  bool ValidateEdits();
  void ReadFromStream(TFormReader& Reader) override;

 protected:
  ~TDlgFormManager() override = default;
  void ComponentNotify(TComponent* Component, TComponentOperation Operation) override;
};
