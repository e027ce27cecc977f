// An MDI frame's window list in its window menu: the numbered documents and
// "More Windows..." after a separator at the menu's end, replaced whole each
// time the window manager reports a change.
#include "platform/menu/MenuHooks.h"

#include "platform/menu/Menu.h"

void PutWindowList(HMENU Menu, UINT FirstId, const std::vector<TWindowListItem>& Items) {
  if (!IsMenu(Menu)) return;
  auto listed = [&](UINT Id) { return Id >= FirstId && Id <= FirstId + 9; };
  // The former list and the separator before it go.
  int count = GetMenuItemCount(Menu);
  int firstListed = -1;
  for (int i = count - 1; i >= 0; --i) {
    UINT id = GetMenuItemID(Menu, i);
    if (id == 0xFFFFFFFF || !listed(id)) break;
    firstListed = i;
  }
  if (firstListed >= 0) {
    for (int i = count - 1; i >= firstListed; --i) DeleteMenu(Menu, static_cast<UINT>(i), MF_BYPOSITION);
    int before = firstListed - 1;
    if (before >= 0 && (GetMenuState(Menu, static_cast<UINT>(before), MF_BYPOSITION) & MF_SEPARATOR))
      DeleteMenu(Menu, static_cast<UINT>(before), MF_BYPOSITION);
  }
  if (Items.empty()) return;
  AppendMenuW(Menu, MF_SEPARATOR, 0, nullptr);
  for (const TWindowListItem& item : Items)
    AppendMenuW(Menu, MF_STRING | (item.Checked ? MF_CHECKED : MF_UNCHECKED), item.Id, item.Text.c_str());
}

void InstallMenuBarHooks() {
  // Slots already filled (by tests) stay.
  TMenuBarHooks hooks = MenuBarHooks();
  if (!hooks.SetWindowList) hooks.SetWindowList = PutWindowList;
  if (!hooks.Paint) hooks.Paint = PaintWindowBar;
  if (!hooks.Track) hooks.Track = TrackWindowBar;
  if (!hooks.TrackSystemMenu) hooks.TrackSystemMenu = TrackChildWindowMenu;
  SetMenuBarHooks(hooks);
}
