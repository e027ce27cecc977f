#include "ui/framework/dialogs/Dialogs.h"

bool TColorDialog::Execute() { return false; }
