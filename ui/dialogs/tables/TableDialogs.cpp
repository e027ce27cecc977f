// The runners of the table dialogs, filled at start-up.
#include "ui/dialogs/tables/TableDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/tables/DelCells.h"
#include "ui/dialogs/tables/InsCells.h"
#include "ui/dialogs/tables/InsTable.h"
#include "ui/dialogs/tables/SplitCells.h"
#include "ui/dialogs/tables/TableProps.h"
#include "ui/dialogs/tables/TableToText.h"

// Enters the table dialogs' functions in the shared set of command runners, through which commands
// can open them without including the dialog headers; it has to run before a command first uses
// one of these entries.
void InstallTableDialogs() {
  TCommandRunners& r = CommandRunners();
  r.InsertTableDialog = ShowInsertTableDialog;
  r.SplitCellsDialog = ShowSplitCellsDialog;
  r.TableToTextDialog = ShowTableToTextDialog;
  r.InsertCellsDialog = ShowInsertCellsDialog;
  r.DeleteCellsDialog = ShowDeleteCellsDialog;
  r.TablePropertiesDialog = ShowTablePropertiesDialog;
}
