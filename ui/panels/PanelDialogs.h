#pragma once
// The small dialogs of this folder that commands run: the status bar's
// items, the default language, the clip library options, the favourites.

// Fills their command runners (the "Status Bar" class of ExecuteDialogClass,
// DefaultLanguageDialog, ShowClipLibraryOptionsDialog, the favourites').
void InstallPanelDialogs();
