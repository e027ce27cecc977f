#pragma once
// The "Delete Cells" dialog: which way the cells beside the deleted ones move: up or left.
#include "ui/framework/forms/FormBases.h"

class TRadioButton;

class TDelCellsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void AfterLoad() override;

  TRadioButton* UpRadBtn = nullptr;
  TRadioButton* LeftRadBtn = nullptr;
};

// Runs the dialog with LeftRadBtn checked when ShiftLeft is set; true on OK, with
// ShiftLeft the state of LeftRadBtn.
bool ShowDeleteCellsDialog(bool& ShiftLeft);
