// The runners of the system-integration dialogs (see SystemDialogs.h).
#include "ui/dialogs/SystemDialogs.h"

#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/about/About.h"
#include "ui/dialogs/strings/BrowseStringList.h"

void InstallSystemDialogs() {
  CommandRunners().ShowAboutDialog = ShowAboutDialog;
  CommandRunners().ShowBookmarks = ShowBookmarkBrowser;
  CommandHooks().HideTransientPopups = [previous = CommandHooks().HideTransientPopups] {
    if (TBrowseStrListForm* browser = CurrentStringBrowser()) browser->Release();
    if (previous) previous();
  };
}
