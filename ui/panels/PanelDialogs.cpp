// The runners of this folder's small dialogs (see PanelDialogs.h).
#include "ui/panels/PanelDialogs.h"

#include <string>

#include "ui/commands/CommandRunners.h"
#include "ui/panels/AddToFav.h"
#include "ui/panels/BatConv.h"
#include "ui/panels/CustomizeStatBar.h"
#include "ui/panels/DefLangFrm.h"
#include "ui/panels/OrganizeClipLibFrm.h"
#include "ui/panels/OrganizeFavorites.h"
#include "ui/shell/ShellFeatures.h"

// Points the commands' runner table at this folder's dialogs, so that commands open them without
// calling them directly. Entries are overwritten, except that ExecuteDialogClass passes other
// names on.
void InstallPanelDialogs() {
  TCommandRunners& r = CommandRunners();
  // The former runner is copied before the assignment replaces it; captured by reference, it would
  // be this lambda calling itself without end.
  r.ExecuteDialogClass = [previous = r.ExecuteDialogClass](const std::string& Name) {
    if (Name == "Status Bar") ShowCustomizeStatusBarDialog();
    else if (previous) previous(Name);
    else ReportFeatureUnavailable(Name);
  };
  r.DefaultLanguageDialog = ShowDefaultLanguageDialog;
  r.ShowClipLibraryOptionsDialog = ShowClipLibraryOptionsDialog;
  r.GetFavoritesList = GetFavoritesList;
  r.ShowAddToFavoritesDialog = ShowAddToFavoritesDialog;
  r.ShowOrganizeFavoritesDialog = ShowOrganizeFavoritesDialog;
  r.RunBatchConversion = RunBatchConversion;
}
