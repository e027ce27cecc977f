// The services of the panels that the main window answers. The panels lie
// above the shell, so the program fills their hooks here, before start-up.
#include "app/PanelServices.h"

#include "platform/window/WinUser.h"
#include "ui/panels/find/FindReplace.h"

void InstallPanelServices() {
  // A long find pumps messages, which may change the cursor: the hourglass
  // comes back.
  FindServices().RestoreWaitCursor = [] { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); };
}
