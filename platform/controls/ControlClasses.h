#pragma once
// Registration of the standard control classes with the window manager's
// system classes. Each class's source file gives one registration call; the
// window manager makes them once, before the first class is looked up.
#include "platform/window/WinUser.h"

// Registers a system class of the controls (global, the program's instance)
// with a wide procedure and room for one pointer of window data.
ATOM RegisterControlClass(const WCHAR* Name, WNDPROC Proc, UINT Style, HCURSOR Cursor, HBRUSH Background);

void RegisterControlClasses();

// Controls draw through the graphics layer: its window device contexts are
// installed when the first control window is made.
void EnsureControlDrawing();
