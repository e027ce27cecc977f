// The window menu (system menu) of the windows the layer frames: made on
// first request from the window's styles, kept per window until the window
// is gone, put back to the standard items on request.
#include <unordered_map>

#include "platform/menu/Menu.h"

namespace {

std::unordered_map<HWND, HMENU>& SystemMenus() {
  static std::unordered_map<HWND, HMENU> menus;
  return menus;
}

// Menus of windows destroyed since the last request go with them.
void ForgetDeadWindows() {
  auto& menus = SystemMenus();
  for (auto it = menus.begin(); it != menus.end();) {
    if (IsWindow(it->first)) {
      ++it;
    } else {
      DestroyMenu(it->second);
      it = menus.erase(it);
    }
  }
}

HMENU StandardSystemMenu(HWND Wnd) {
  auto style = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE));
  auto exStyle = static_cast<DWORD>(GetWindowLongW(Wnd, GWL_EXSTYLE));
  bool mdiChild = exStyle & WS_EX_MDICHILD;
  HMENU menu = CreatePopupMenu();
  auto add = [&](UINT Id, const char16_t* Text, bool Available) {
    AppendMenuW(menu, MF_STRING | (Available ? MF_ENABLED : MF_GRAYED), Id, Text);
  };
  add(SC_RESTORE, u"&Restore", style & (WS_MINIMIZE | WS_MAXIMIZE));
  add(SC_MOVE, u"&Move", !(style & WS_MAXIMIZE));
  add(SC_SIZE, u"&Size", (style & WS_THICKFRAME) && !(style & (WS_MINIMIZE | WS_MAXIMIZE)));
  add(SC_MINIMIZE, u"Mi&nimize", (style & WS_MINIMIZEBOX) && !(style & WS_MINIMIZE));
  add(SC_MAXIMIZE, u"Ma&ximize", (style & WS_MAXIMIZEBOX) && !(style & WS_MAXIMIZE));
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  add(SC_CLOSE, mdiChild ? u"&Close\tCtrl+F4" : u"&Close\tAlt+F4", true);
  SetMenuDefaultItem(menu, SC_CLOSE, FALSE);
  if (mdiChild) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    add(SC_NEXTWINDOW, u"Nex&t\tCtrl+F6", true);
  }
  return menu;
}

}  // namespace

HMENU GetSystemMenu(HWND Wnd, BOOL Revert) {
  ForgetDeadWindows();
  if (!IsWindow(Wnd) || !(static_cast<DWORD>(GetWindowLongW(Wnd, GWL_STYLE)) & WS_SYSMENU)) return nullptr;
  auto& menus = SystemMenus();
  auto it = menus.find(Wnd);
  if (Revert) {
    if (it != menus.end()) {
      DestroyMenu(it->second);
      menus.erase(it);
    }
    return nullptr;
  }
  if (it != menus.end() && IsMenu(it->second)) return it->second;
  return menus[Wnd] = StandardSystemMenu(Wnd);
}
