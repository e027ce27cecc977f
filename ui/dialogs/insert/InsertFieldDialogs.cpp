// The runners of the link and generated-content dialogs, filled at start-up.
#include "ui/dialogs/insert/InsertFieldDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/insert/HyperlinkFrm.h"

void InstallInsertFieldDialogs() {
  TCommandRunners& r = CommandRunners();
  r.RunHyperlinkDialog = ShowHyperlinkDialog;
}
