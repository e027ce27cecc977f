#pragma once
// Menus on the screen: pop-up menus (TrackPopupMenuEx) and a window's bar
// run by the mouse or the keyboard, each in a modal loop around
// TMenuTracker. The loop owns the pop-up windows (class "#32768"), keeps
// them on the monitor, routes the pointer and the keys to the tracker and
// tells the owner what happens: WM_ENTERMENULOOP, WM_INITMENU,
// WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR, WM_MEASUREITEM,
// WM_DRAWITEM, WM_ENTERIDLE (whenever it waits), WM_EXITMENULOOP, then WM_COMMAND (WM_SYSCOMMAND for a
// system menu) posted for the chosen item. The menu closes when the
// program loses the focus or the pointer capture.
#include <vector>

#include "platform/menu/MenuTracker.h"
#include "platform/menu/PopupPlacement.h"

// WM_ENTERIDLE's wParam while a menu waits for input.
constexpr WPARAM MSGF_MENU = 2;

// The chosen item's id with TPM_RETURNCMD (0: none), else whether the menu
// ran. Fails while another menu runs, unless TPM_RECURSE is given.
BOOL TrackPopupMenuEx(HMENU Menu, UINT Flags, int X, int Y, HWND Owner, const TPMPARAMS* Params);
BOOL TrackPopupMenu(HMENU Menu, UINT Flags, int X, int Y, int Reserved, HWND Owner, const RECT* Ignored);
// Closes the running menu (as Esc would, all levels at once).
BOOL EndMenu();

// Whether a menu loop runs, and its pop-up windows, outermost first.
bool MenuLoopRunning();
std::vector<HWND> OpenMenuWindows();
