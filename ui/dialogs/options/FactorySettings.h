#pragma once
// "Factory Settings": starts a test copy of the program that neither loads
// nor saves settings, or asks to switch the program to its factory settings
// (the modal result is then 6; "Close" gives 1). Command 647 then closes the
// program and restarts it on the factory settings.
#include <string>
#include <vector>

#include "ui/framework/forms/FormBases.h"

constexpr TModalResultValue FactorySettingsChosen = 6;

// The arguments of the test copy.
extern const std::vector<std::string> TestCopyArguments;

class TFactSettingsForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFactSettingsForm(TComponent* AOwner);
  void AfterLoad() override;
  void TestBtnClick(TObject* Sender);
  void SwitchBtnClick(TObject* Sender);
};

// Command 647's dialog: true when the user confirmed the switch.
bool RunFactorySettingsDialog();
