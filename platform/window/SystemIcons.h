#pragma once
// The system icons' shapes, for the icon functions of the layer (an internal
// header of platform/window).
#include "platform/window/WinUser.h"

// A handle LoadIconW gave.
bool IsSystemIcon(HICON Icon);
// Draws a system icon filling Box.
void DrawSystemIcon(HDC DC, HICON Icon, const RECT& Box);
