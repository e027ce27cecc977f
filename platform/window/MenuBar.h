#pragma once
// The menu bar of a top-level window: the window manager keeps its place in
// the non-client area (one SM_CYMENU line above the client area) and asks
// the menu code, through these hooks, to draw it and to run it. Menus
// themselves (HMENU contents, pop-ups, tracking) are the menu code's.
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

constexpr WPARAM SC_MOUSEMENU = 0xF090;

// One entry of an MDI frame's window list ("&1 Letter.rtf", ...).
struct TWindowListItem {
  UINT Id;
  std::u16string Text;
  bool Checked;  // the active child
};

struct TMenuBarHooks {
  // Draws the bar of Wnd into Dc (window coordinates) within Bar.
  void (*Paint)(HWND Wnd, HMENU Menu, HDC Dc, const RECT& Bar) = nullptr;
  // Runs the bar: from a click at Screen (Key 0), or from the keyboard
  // (SC_KEYMENU with the character in Key, 0 for Alt or F10 alone).
  void (*Track)(HWND Wnd, HMENU Menu, POINT Screen, WPARAM Key) = nullptr;
  // Drops the window menu of a child window the layer frames (an MDI
  // child) from the icon of its caption, clicked at Screen.
  void (*TrackSystemMenu)(HWND Wnd, POINT Screen) = nullptr;
  // Puts an MDI client's window list at the end of Menu (its window menu):
  // the items with ids from FirstId to FirstId + 9 and the separator before
  // them go; Items (none: the list is removed) come after a separator.
  void (*SetWindowList)(HMENU Menu, UINT FirstId, const std::vector<TWindowListItem>& Items) = nullptr;
};
void SetMenuBarHooks(const TMenuBarHooks& Hooks);
const TMenuBarHooks& MenuBarHooks();

BOOL SetMenu(HWND Wnd, HMENU Menu);
HMENU GetMenu(HWND Wnd);
BOOL DrawMenuBar(HWND Wnd);
