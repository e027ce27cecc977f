#include "platform/window/WindowManager.h"

void ClipboardForgetWindow(HWND) {}
