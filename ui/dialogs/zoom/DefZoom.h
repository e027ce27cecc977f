#pragma once
// The "Default Zoom" dialog: the zoom documents are opened with. Its value
// is that of the "DefZoom" option: 0 off (documents keep their own zoom), a
// positive percentage, or -1 page width, -2 text width, -3 whole pages, -4
// two pages.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TRadioButton;
class TUpDownEdit;

class TDefZoomForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDefZoomForm(TComponent* AOwner);
  void AfterLoad() override;

  TCheckBox* ChkBx = nullptr;
  TUpDownEdit* Edt = nullptr;
  TRadioButton* Btn200 = nullptr;
  TRadioButton* BTn100 = nullptr;
  TRadioButton* Btn75 = nullptr;
  TRadioButton* BtnPage = nullptr;
  TRadioButton* BtnText = nullptr;
  TRadioButton* BtnWhole = nullptr;
  TRadioButton* BtnTwo = nullptr;

  std::int32_t Value = 0;
  bool Refreshing = false;

  void Refresh();
  void ChkBxClick(TObject* Sender);
  void EdtChange(TObject* Sender);
  void BtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the dialog on the "DefZoom" option; on OK the option (and the zoom
// the load driver opens documents with) takes the edited value.
bool ShowDefaultZoomDialog();
