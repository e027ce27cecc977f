// MDI: the "MDICLIENT" class and the default procedures of frames and
// children.
#include "platform/window/WindowManager.h"

void RegisterMdiClientClass() {}
void MdiActivateOnClick(TWnd*) {}
