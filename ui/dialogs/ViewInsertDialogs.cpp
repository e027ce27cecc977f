// The runners of the view and insertion dialogs, filled at start-up.
#include "ui/dialogs/ViewInsertDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/columns/Columns.h"
#include "ui/dialogs/zoom/ScaleFont.h"
#include "ui/dialogs/zoom/Zoom.h"

void InstallViewAndInsertDialogs() {
  TCommandRunners& r = CommandRunners();
  r.ShowZoomDialog = ShowZoomDialog;
  r.ScaleFontDialog = ShowScaleFontDialog;
  r.ColumnsDialog = [](TDoc& Doc) { return ShowColumnsDialog(Doc); };
}
