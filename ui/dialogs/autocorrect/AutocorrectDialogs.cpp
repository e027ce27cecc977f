// What the AutoCorrect dialogs install: the command runners of the options
// dialog and of the AutoCorrect command with its pop-up and report.
#include "ui/dialogs/autocorrect/AutocorrectDialogs.h"

#include <algorithm>
#include <vector>

#include "core/ui/MessageBox.h"
#include "files/FileServices.h"
#include "proofing/Autocorrect.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/AutocorrectPass.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/docwindow/DocForm.h"
#include "document/model/Doc.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/autocorrect/AutocorrectOptionsForm.h"
#include "ui/dialogs/autocorrect/AutocorrectPopup.h"
#include "ui/dialogs/autocorrect/AutocorrectRules.h"
#include "ui/dialogs/autocorrect/EditLangSpecificFlags.h"
#include "ui/framework/controls/Component.h"
#include "ui/framework/forms/App.h"

namespace {

// The forms the document pass disabled, enabled again at its end.
std::vector<TForm*>& disabledForms() {
  static std::vector<TForm*> forms;
  return forms;
}

// The progress of the pass on the main window's status bar.
std::int64_t progressPosition = 0;

}  // namespace

void InstallAutocorrectDialogs() {
  CommandRunners().ShowAutocorrectOptionsDialog = ShowAutocorrectOptionsDialog;
  CommandRunners().AutoCorrectCommand = [](TDoc& Doc) { AutoCorrectCommand(Doc); };
  auto& hooks = AutocorrectPassHooks();
  hooks.Ask = ShowAutocorrectPopup;
  hooks.Inform = [](const std::string& Text) { ShowInformation(Text); };
  hooks.BeginProgress = [](std::int32_t Count, const std::string& Text) {
    progressPosition = 0;
    if (FileServices().BeginProgress) FileServices().BeginProgress(Count, Text);
  };
  hooks.StepProgress = [] {
    if (FileServices().SetProgress) FileServices().SetProgress(++progressPosition);
  };
  hooks.EndProgress = [](bool Complete) {
    if (FileServices().EndProgress) FileServices().EndProgress(Complete);
  };
  hooks.RunCommand = [](std::int32_t Command) { CommandManager().Execute(Command); };
  // The command manager's long-operation flag is the busy flag the timers
  // wait on; one already set (by an outer operation) stays set.
  hooks.SetBusy = [](bool Busy) {
    static bool setHere = false;
    if (Busy && !(CommandManagerFlags & cmfLongOperation)) {
      CommandManagerFlags |= cmfLongOperation;
      setHere = true;
    } else if (!Busy && setHere) {
      CommandManagerFlags &= ~cmfLongOperation;
      setHere = false;
    }
  };
  // Automatic lists start from the list gallery's current entries.
  AutocorrectEngineHooks().GalleryList = [](std::int32_t Kind) -> const TAutoList* {
    return CommandRunners().GalleryList ? CommandRunners().GalleryList(Kind) : nullptr;
  };
  // While the pass runs only its pop-up takes input.
  AutocorrectRunHooks().DisableForms = [] {
    disabledForms().clear();
    if (!App) return;
    TAutocorrectManager* m = GetAutocorrectManager();
    for (TForm* form : App->Forms) {
      if (m && m->Popup && form == static_cast<TForm*>(static_cast<TAutocorrectForm*>(m->Popup))) continue;
      if (!form->ReadEnabled()) continue;
      form->WriteEnabled(false);
      disabledForms().push_back(form);
    }
  };
  AutocorrectRunHooks().EnableForms = [] {
    if (App)
      for (TForm* form : disabledForms())
        if (std::find(App->Forms.begin(), App->Forms.end(), form) != App->Forms.end()) form->WriteEnabled(true);
    disabledForms().clear();
    if (TAutocorrectManager* m = GetAutocorrectManager())
      if (m->Popup) static_cast<TAutocorrectForm*>(m->Popup)->Hide();
    // The document window the pass ran in takes the focus back from the pop-up.
    if (TDoc* doc = CommandManager().GetTargetDoc())
      if (doc->Form && doc->Form->CanFocus()) doc->Form->SetFocus();
  };
}
