// The runners of the system-integration dialogs (see SystemDialogs.h).
#include "ui/dialogs/SystemDialogs.h"

#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/about/About.h"
#include "ui/dialogs/options/OptEdFrm.h"
#include "ui/dialogs/sound/SoundSettings.h"
#include "ui/dialogs/strings/BrowseStringList.h"
#include "ui/dialogs/strings/DocList.h"
#include "ui/dialogs/update/Associate.h"
#include "ui/dialogs/update/CheckUpdate.h"
#include "ui/dialogs/update/InstallToForm.h"
#include "ui/shell/ShellFeatures.h"

// Wires dialog functions into the tables through which commands reach them. Plain runners are
// assigned directly and three installers add their own; then two existing handlers are replaced by
// wrappers. A wrapper captures the handler found at that moment and passes on to it, so one
// installed earlier stays reachable, while one assigned later without chaining would cut these
// off.
void InstallSystemDialogs() {
  CommandRunners().ShowAboutDialog = ShowAboutDialog;
  CommandRunners().ShowBookmarks = ShowBookmarkBrowser;
  CommandRunners().ShowDocumentListDialog = ShowDocumentListDialog;
  InstallOptionsDialogs();
  InstallUpdateDialogs();
  InstallInstallToDialog();
  // The dialogs run by class name: "Sounds" here, the others where they are built.
  CommandRunners().ExecuteDialogClass = [previous = CommandRunners().ExecuteDialogClass](const std::string& Name) {
    if (Name == "Sounds") ShowSoundSettingsDialog();
    else if (Name == "File Associations") ShowFileAssociationsDialog();
    else if (previous) previous(Name);
    else ReportFeatureUnavailable(Name);
  };
  // The browser is released before the earlier hook runs, and without an open browser only that
  // hook is called.
  CommandHooks().HideTransientPopups = [previous = CommandHooks().HideTransientPopups] {
    if (TBrowseStrListForm* browser = CurrentStringBrowser()) browser->Release();
    if (previous) previous();
  };
}
