// What the AutoCorrect dialogs install: the command runners of the options
// dialog and of the AutoCorrect command with its pop-up and report.
#include "ui/dialogs/autocorrect/AutocorrectDialogs.h"

#include "core/ui/MessageBox.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/autocorrect/AutocorrectOptionsForm.h"
#include "ui/dialogs/autocorrect/AutocorrectPopup.h"
#include "ui/dialogs/autocorrect/AutocorrectRules.h"
#include "ui/dialogs/autocorrect/EditLangSpecificFlags.h"
#include "ui/framework/controls/Component.h"
#include "ui/framework/forms/App.h"

void InstallAutocorrectDialogs() {
  CommandRunners().ShowAutocorrectOptionsDialog = ShowAutocorrectOptionsDialog;
  CommandRunners().AutoCorrectCommand = [](TDoc& Doc) { AutoCorrectCommand(Doc); };
  auto& hooks = AutocorrectPassHooks();
  hooks.Ask = ShowAutocorrectPopup;
  hooks.Inform = [](const std::string& Text) { ShowInformation(Text); };
  AutocorrectRunHooks().EnableForms = [] {
    if (TAutocorrectManager* m = GetAutocorrectManager())
      if (m->Popup) static_cast<TAutocorrectForm*>(m->Popup)->Hide();
  };
}
