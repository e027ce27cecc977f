#pragma once
// The "Convert Table to Text" dialog: what replaces the cell boundaries.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TEdit;
class TRadioButton;

class TTableToTextForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTableToTextForm(TComponent* AOwner);
  void AfterLoad() override;

  TRadioButton* ParRadBtn = nullptr;
  TRadioButton* TabRadBtn = nullptr;
  TRadioButton* CommaRadBtn = nullptr;
  TRadioButton* OtherRadBtn = nullptr;
  TEdit* Edt = nullptr;

  // Checks the button of a remembered separator: 2 paragraph ends, 44
  // commas, a control character tabs, any other character "Other" with it.
  void ShowSeparator(std::int32_t Separator);
  // The separator chosen: 2, 9, 44 or the "Other" character (9 for none).
  std::int32_t Separator() const;
  void RadBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

// Runs the dialog on the remembered Separator; true on OK with the chosen one.
bool ShowTableToTextDialog(std::int32_t& Separator);
