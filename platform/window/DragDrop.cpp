#include "platform/window/WindowManager.h"

void DragDropForgetWindow(HWND) {}
