// The program's entry: the display back end, the program's wiring, then the
// start-up body.
#include <string>
#include <vector>

#include "app/ProgramHooks.h"
#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "ui/shell/Startup.h"

int main(int argc, char** argv) {
  // Run from a removable drive, the program keeps its data and settings there.
  DetectPortableInstallation(IsOnRemovableDrive);
  RegisterGtkBackend();
  InstallProgram();
  return RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
