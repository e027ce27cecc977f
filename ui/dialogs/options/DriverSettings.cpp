// The options the load and save drivers keep, refreshed after the Options
// dialog's OK (a file of its own: the drivers' header and the file dialogs'
// header name the same open options).
#include "core/settings/Options.h"
#include "files/FileServices.h"
#include "ui/dialogs/options/OptEdFrm.h"

void RefreshDriverSettings() {
  TFileServices& files = FileServices();
  files.KeepUndoAfterSave = (Options.Edit.Flags & 0x0004) != 0;
  files.RestoreCursor = (Options.LoadSave.Flags & 0x0008) != 0;
  // LoadSave: download the pictures documents link to on the web.
  files.DownloadLinkedPictures = (Options.LoadSave.Flags & 0x0200) != 0;
  files.DefaultZoom = Options.View.DefZoom;
}
