// The services of the panels that the main window answers. The panels lie
// above the shell, so the program fills their hooks here, before start-up.
#include "app/PanelServices.h"

#include "platform/window/WinUser.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/DocMapGeometry.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/shell/Startup.h"

void InstallPanelServices() {
  // A long find pumps messages, which may change the cursor: the hourglass
  // comes back.
  FindServices().RestoreWaitCursor = [] { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); };
  // The document map's sizes are scaled to the screen with the shell's.
  StartupHooks().ScalePanelConstants = RescaleDocMapGeometry;
  // The Control Board: the update pass shows it, the view commands reach it.
  InstallControlBoard();
}
