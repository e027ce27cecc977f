#pragma once
// What the menu code gives the window manager through its menu-bar hooks
// (platform/window/MenuBar.h). They are put in place when the program makes
// its first menu; until then there is nothing to draw or list into.
#include <vector>

#include "platform/window/MenuBar.h"

// The bar of a window: drawn (with the running menu's selection) and run.
void PaintWindowBar(HWND Wnd, HMENU Menu, HDC Dc, const RECT& Bar);
void TrackWindowBar(HWND Wnd, HMENU Menu, POINT Screen, WPARAM Key);
// The window menu of a framed child window (an MDI child's caption icon).
void TrackChildWindowMenu(HWND Wnd, POINT Screen);
void PutWindowList(HMENU Menu, UINT FirstId, const std::vector<TWindowListItem>& Items);
// Fills the hook slots that are still empty.
void InstallMenuBarHooks();
