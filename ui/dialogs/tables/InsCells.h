#pragma once
// The "Insert Cells" dialog: which way the cells beside the new ones move: right or down.
#include "ui/framework/forms/FormBases.h"

class TRadioButton;

class TInsCellsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void AfterLoad() override;

  TRadioButton* RightRadBtn = nullptr;
  TRadioButton* DnRadBtn = nullptr;
};

// Runs the dialog with DnRadBtn checked when ShiftDown is set; true on OK, with
// ShiftDown the state of DnRadBtn.
bool ShowInsertCellsDialog(bool& ShiftDown);
