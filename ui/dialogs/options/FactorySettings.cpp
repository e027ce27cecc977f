// "Factory Settings" (see FactorySettings.h).
#include "ui/dialogs/options/FactorySettings.h"

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "platform/shell/Shell.h"
#include "platform/window/SingleInstance.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/Instance.h"

const std::vector<std::string> TestCopyArguments = {"-dls", "-dss"};

const TClassInfo& TFactSettingsForm::StaticClass() {
  static const TClassInfo info{"TFactSettingsForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TFactSettingsForm::TFactSettingsForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("TestBtnClick", TNotifyEvent([this](TObject* s) { TestBtnClick(s); }));
  RegisterMethod("SwitchBtnClick", TNotifyEvent([this](TObject* s) { SwitchBtnClick(s); }));
}

void TFactSettingsForm::AfterLoad() {
  TFormEx::AfterLoad();
  FindComponentAs<TLabel>("TestLbl")->SetText(
      "If Quillora is malfunctioning on your system,\rit might be linked to your current Quillora settings.\r\rTo "
      "check up on this, you can launch a test copy of Quillora with its default factory settings.");
  FindComponentAs<TButton>("TestBtn")->SetText("Launch a test copy of Quillora\rwith factory settings");
  FindComponentAs<TLabel>("SwitchLbl")->SetText(
      "If Quillora works correctly under its default factory settings, you might want to restore them.");
}

void TFactSettingsForm::TestBtnClick(TObject*) {
  // A test copy already running comes to the front instead of a second one.
  if (FindOtherInstance(3) && SendToFoundInstance(iqFront)) return;
  // The program's own file, never a path from settings, with an argument vector.
  std::vector<std::string> argv{OwnProgramFile()};
  argv.insert(argv.end(), TestCopyArguments.begin(), TestCopyArguments.end());
  if (argv[0].empty() || SpawnProgram(argv, std::string()) != 0)
    ShowError(FormatMessage("Cannot run \"%s\".", argv[0]));
}

void TFactSettingsForm::SwitchBtnClick(TObject*) {
  // The settings are written by every instance at its end: another one
  // running would write its own over the factory settings.
  if (CountRunningInstances() > 1) {
    ShowInformation("Please close other running instances of Quillora.");
    return;
  }
  if (ShowMessageBox("Are you sure that you want to switch to factory settings of Quillora?", mkConfirmation,
                     mbYesNo) == mrYes)
    ModalResult = FactorySettingsChosen;
}

bool RunFactorySettingsDialog() {
  auto* form = CreateForm<TFactSettingsForm>(nullptr);
  TModalResultValue result = 0;
  try {
    result = form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return result == FactorySettingsChosen;
}
