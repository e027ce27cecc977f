#pragma once
// The "Horizontal Line" dialog: the width (a percentage of the width
// available or a length), height, colour and alignment of a horizontal line,
// kept as shape properties of its picture object. "Default..." makes the
// current formatting the one new lines get.
#include <cstdint>

#include "ui/framework/forms/FormBases.h"

class TCheckBox;
class TComboBox;
class TDocObjFormatParams;
class TRadioButton;
class TUpDownEdit;

// The narrowest line a length may give, and so the least available width
// taken (a paragraph indented wider than its text has none).
constexpr std::int32_t MinHorizontalLineWidth = 316;

class THRForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit THRForm(TComponent* AOwner);
  void AfterLoad() override;

  TUpDownEdit* WEdt = nullptr;
  TComboBox* WCmbBx = nullptr;
  TUpDownEdit* HEdt = nullptr;
  TComboBox* ColorBox = nullptr;
  TRadioButton* LBtn = nullptr;
  TRadioButton* CBtn = nullptr;
  TRadioButton* RBtn = nullptr;
  TCheckBox* OmitBox = nullptr;

  // The line's parameters (not owned) and the width it may take (twips).
  TDocObjFormatParams* Params = nullptr;
  std::int32_t AvailableWidth = 0;
  std::uint8_t Unit = 1;
  bool Refreshing = false;

  void Setup(TDocObjFormatParams& AParams, std::int32_t Available);
  // True while the width is a percentage (pctHR set).
  bool PercentMode() const;
  void Refresh();
  void WEdtChange(TObject* Sender);
  void WCmbBxChange(TObject* Sender);
  void HEdtChange(TObject* Sender);
  void ColorBoxChange(TObject* Sender);
  void AlignBtnClick(TObject* Sender);
  void OmitBoxClick(TObject* Sender);
  void DefBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  // Width and height valid, else the first bad one is reported.
  bool checkEdits();
  void setWidthRange();
};

// Runs the dialog on a line's parameters, edited in place; true on OK.
bool ShowHorizontalLineDialog(TDocObjFormatParams& Params, std::int32_t AvailableWidth);
