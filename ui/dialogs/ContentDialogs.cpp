// The runners of the hyperlink, Paste Special, table of contents, index
// and apply-document-template dialogs, filled at start-up.
#include "ui/dialogs/ContentDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/index/Index.h"
#include "ui/dialogs/index/XE.h"
#include "ui/dialogs/insert/HyperlinkFrm.h"
#include "ui/dialogs/insert/TOC.h"
#include "ui/dialogs/paste/PasteSpecial.h"

void InstallContentDialogs() {
  TCommandRunners& r = CommandRunners();
  r.RunHyperlinkDialog = ShowHyperlinkDialog;
  r.ShowPasteSpecialDialog = ShowPasteSpecialDialog;
  r.ShowTocDialog = ShowTocDialog;
  r.ShowIndexEntryDialog = ShowXEDialog;
  r.ShowIndexDialog = ShowIndexDialog;
}
