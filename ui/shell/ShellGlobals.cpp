// The shell's global state flags.
#include "ui/shell/ShellGlobals.h"

bool StartingUp = false;
bool HandlingException = false;
bool DriveRemovalClose = false;
bool DriveRemoved = false;
