#pragma once
// Where the items of a menu go and how they are drawn: the boxes of a
// pop-up's items (measured here, or by the owner through WM_MEASUREITEM for
// owner-drawn items), the boxes of a window's bar with the buttons of a
// maximised MDI child, and the classic drawing of items (text, accelerator
// after a tab, check, bold default, sub-menu arrow, separators, greyed
// text); owner-drawn items are drawn by the owner through WM_DRAWITEM.
#include <vector>

#include "platform/menu/Menu.h"

// The raised frame around a pop-up's items.
constexpr int kPopupFrame = 3;

struct TPopupLayout {
  std::vector<RECT> Items;  // client coordinates, one per item
  SIZE Size{};              // the whole pop-up window
};

// Measures a pop-up; owner-drawn items are measured by Owner. A column
// that would grow past MaxHeight (0: no limit) goes on in a new column, so
// that a long menu fits on the screen.
TPopupLayout MeasurePopup(HWND Owner, HMENU Menu, int MaxHeight = 0);
// The item under a point in client coordinates, or -1.
int PopupItemAt(const TPopupLayout& Layout, POINT Client);
// Draws the frame and every item; Selected (or -1) is highlighted. NoAccel
// hides the access-key underlines (and is passed to owner-drawn items).
void PaintPopup(HWND Owner, HMENU Menu, const TPopupLayout& Layout, HDC Dc, int Selected, bool NoAccel);

// The parts of a window's bar besides its items: while an MDI child is
// maximised, its system-menu button at the left and its minimise, restore
// and close buttons at the right.
enum class TBarPart { None, Item, SystemMenu, Minimize, Restore, Close };

struct TMenuBarLayout {
  std::vector<RECT> Items;  // window coordinates, one per item
  HWND MaxChild = nullptr;
  RECT SystemButton{}, MinimizeButton{}, RestoreButton{}, CloseButton{};
};

struct TBarHit {
  TBarPart Part = TBarPart::None;
  int Index = -1;  // the item, for TBarPart::Item
};

// How the bar looks at the moment: the selected item (open or only
// selected by the keyboard) and a pressed MDI button.
struct TBarLook {
  int Selected = -1;
  bool Open = false;
  bool NoAccel = false;
  TBarPart Pressed = TBarPart::None;
};

// Bar is the bar's rectangle in window coordinates.
TMenuBarLayout MeasureBar(HWND Wnd, HMENU Menu, const RECT& Bar);
TBarHit BarHitTest(const TMenuBarLayout& Layout, POINT Window);
void PaintBar(HWND Wnd, HMENU Menu, HDC Dc, const RECT& Bar, const TBarLook& Look);
// The bar's rectangle of a window in window coordinates (empty without one).
RECT BarRect(HWND Wnd);

// Whether access keys are underlined in menus opened from the mouse (the
// keyboard-cues setting).
bool KeyboardCuesShown();
