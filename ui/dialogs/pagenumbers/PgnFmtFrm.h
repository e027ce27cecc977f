#pragma once
// The "Page Numbering Format" dialog: the number style of the caret's
// section and whether its numbering continues or starts again at a number.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TComboBox;
class TRadioButton;
class TUpDownEdit;

// A section's page numbering: the style (as FormatPageNumber writes it) and
// the start number, -1 to continue from the previous section.
struct TPageNumFormat {
  std::int32_t Style = 0;
  std::int32_t Start = -1;
};

class TPgnFmtForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPgnFmtForm(TComponent* AOwner);
  void AfterLoad() override;

  TComboBox* NumFmtCmbBx = nullptr;
  TRadioButton* ContRadBtn = nullptr;
  TRadioButton* RestartRadBtn = nullptr;
  TUpDownEdit* InitNumUpDnEdt = nullptr;
  TPageNumFormat Format;
  bool Refreshing = false;

  void Refresh();
  void NumFmtCmbBxChange(TObject* Sender);
  void ContRadBtnClick(TObject* Sender);
  void RestartRadBtnClick(TObject* Sender);
  void InitNumUpDnEdtChange(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;
};

// True when the dialog closed with OK; Format is written back only when the
// style or the start changed.
bool ShowPageNumberingFormatDialog(TPageNumFormat& Format);
