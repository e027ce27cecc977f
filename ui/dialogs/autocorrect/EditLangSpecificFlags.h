#pragma once
// "AutoCorrect - Additional Options": the switches AutoCorrect has for one
// language only, one check box each.
#include <cstdint>
#include <string>

#include "ui/framework/forms/FormBases.h"

class TCheckListBox;
struct TLangSpecificFlags;

class TLangSpecificFlagsForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  using TStdDlgForm::TStdDlgForm;
  void AfterLoad() override;
  TCheckListBox* ChkLstBx = nullptr;
};

// Shows the switches of Entry with bit i of Flags as item i; on OK those
// bits are taken from the boxes (the others stay). True on OK.
bool ShowLangSpecificFlagsDialog(const std::string& Caption, const TLangSpecificFlags& Entry, std::uint32_t& Flags);
