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

// The signs of the tables as the two boxes show them (Windows-1252, one
// space between signs): before, after.
void SpaceRulesTexts(const TAutocorrectLangOptions& Options, std::string& Before, std::string& After);
// The tables back from the two boxes' texts.
void ApplySpaceRulesTexts(TAutocorrectLangOptions& Options, const std::string& Before, const std::string& After);

// True on OK, the options changed.
bool ShowSpaceRulesDialog(TAutocorrectLangOptions& Options);
