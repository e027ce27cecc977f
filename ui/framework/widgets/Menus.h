#pragma once
// The menus that controls and forms refer to. Only what the controls and
// forms call is declared so far; the menu classes themselves come with the
// menus.
#include "ui/framework/controls/Component.h"
#include "platform/window/WinUser.h"

class TControl;

class TMenu : public TComponent {
 public:
  using TComponent::TComponent;
  // The system menu this menu builds; nullptr until it has items.
  virtual HMENU GetHandle() { return nullptr; }
  // The window that shows this menu (0: none).
  virtual void SetWindowHandle(HWND Window) { WindowHandle = Window; }
  // A command or pop-up of the system menu: true when an item took it.
  virtual bool DispatchCommand(WORD /*Command*/) { return false; }
  virtual bool DispatchPopup(HMENU /*Menu*/) { return false; }
  HWND WindowHandle = nullptr;
};

class TMainMenu : public TMenu {
 public:
  using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
 public:
  using TMenu::TMenu;
  // The control whose right click or context-menu key showed the menu.
  TControl* PopupComponent = nullptr;
  // Shows the menu at a screen point.
  virtual void Popup(int /*X*/, int /*Y*/) {}
};
