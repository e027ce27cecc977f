// The command runner of the Field dialog (see FieldDialogs.h).
#include "ui/dialogs/fields/FieldDialogs.h"

#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/fields/FieldFrm.h"

void InstallFieldDialogs() { CommandRunners().ShowFieldDialog = ShowFieldDialog; }
