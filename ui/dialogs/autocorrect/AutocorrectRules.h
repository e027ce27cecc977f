#pragma once
// "Smart Space Management": the signs that take a space before them and
// those that take one after them, two spaces between sentences and
// nonbreaking spaces, edited on a language's AutoCorrect options.
#include "ui/framework/forms/FormBases.h"

class TCheckBox;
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
};

// True on OK, the options changed.
bool ShowSpaceRulesDialog(TAutocorrectLangOptions& Options);
