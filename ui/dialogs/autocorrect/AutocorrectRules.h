#pragma once
// "Smart Space Management": the signs that take a space before them and
// those that take one after them, two spaces between sentences and
// nonbreaking spaces, edited on a language's AutoCorrect options.
#include "ui/framework/forms/FormBases.h"

#include <cstdint>
#include <vector>

class TCheckBox;
class TCommandBarButton;
class TEdit;
struct TAutocorrectLangOptions;

class TAutocorrectRulesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void AfterLoad() override;
  TEdit* RightAdjEdt = nullptr;
  TEdit* LeftAdjEdt = nullptr;
  TCheckBox* TwoSpacesChkBx = nullptr;
  TCheckBox* NonbrSpcsChkBx = nullptr;
  TCommandBarButton *RightMapBtn = nullptr, *LeftMapBtn = nullptr;
  // The signs the character maps offer (UTF-16 of Windows-1252).
  std::vector<std::uint16_t> Signs;

  // A chosen sign goes at the end of Edit unless it is there, then is selected.
  void AddSign(TEdit* Edit, std::int32_t Code);

 private:
  void chooseSign(TEdit* Edit);
};

// True on OK, the options changed.
bool ShowSpaceRulesDialog(TAutocorrectLangOptions& Options);
