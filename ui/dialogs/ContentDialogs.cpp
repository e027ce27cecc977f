// The runners of the hyperlink and Paste Special dialogs, filled at start-up.
#include "ui/dialogs/ContentDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/insert/HyperlinkFrm.h"
#include "ui/dialogs/paste/PasteSpecial.h"

void InstallContentDialogs() {
  TCommandRunners& r = CommandRunners();
  r.RunHyperlinkDialog = ShowHyperlinkDialog;
  r.ShowPasteSpecialDialog = ShowPasteSpecialDialog;
}
