// Menu handles and their items: the table of live menus, item lookup by
// command (depth first through sub-menus) or by position, and the calls
// that read and change items. Handles are numbers, not pointers, so a
// destroyed menu's handle is simply unknown afterwards.
#include "platform/menu/Menu.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/menu/MenuHooks.h"

namespace {

// Resolves menu handles through one shared table and keeps each menu's items in a vector, in
// display order. Items refer to sub-menus by handle, so each step down the tree is another table
// lookup, and a handle that is no longer there ends the walk. The older flag-based calls build a
// MENUITEMINFOW and share Apply with the newer ones, so both follow the same rules for types,
// texts and sub-menus. Calls that address an item go by position in the given menu or by id; most
// id searches also descend into sub-menus, so the item changed may belong to a menu below the one
// passed in.
constexpr DWORD kNoItem = 0xFFFFFFFF;

// One item, held by value in its menu's vector. The defaults describe an enabled text item with id
// 0 and no sub-menu, and Apply overwrites just the fields its mask names. SubMenu is a plain
// handle: dropping the entry alone does not destroy the menu it opens.
struct TMenuEntry {
  UINT Type = MFT_STRING;
  UINT State = MFS_ENABLED;
  UINT Id = 0;
  HMENU SubMenu = nullptr;
  HBITMAP Checked = nullptr;
  HBITMAP Unchecked = nullptr;
  HBITMAP Bitmap = nullptr;
  ULONG_PTR Data = 0;
  std::u16string Text;
};

struct TMenuObject {
  bool Popup = false;
  std::vector<TMenuEntry> Items;
  MENUINFO Info{sizeof(MENUINFO), 0, 0, 0, nullptr, 0, 0};
};

struct TMenuTable {
  // The objects sit behind unique_ptr, so a TMenuObject pointer stays good when the map grows; it
  // ends when that menu is destroyed.
  std::unordered_map<std::uintptr_t, std::unique_ptr<TMenuObject>> Menus;
  // Only ever counts up, so a destroyed menu's number is not given to a later one.
  std::uintptr_t Next = 1;
};

TMenuTable& Table() {
  static TMenuTable table;
  return table;
}

// The returned pointer is borrowed from the table. A null handle finds nothing, since the lowest
// key handed out is 0x10002.
TMenuObject* Get(HMENU Menu) {
  auto& menus = Table().Menus;
  auto it = menus.find(reinterpret_cast<std::uintptr_t>(Menu));
  return it == menus.end() ? nullptr : it->second.get();
}

HMENU NewMenu(bool Popup) {
  // The bar's hooks follow the menus (empty slots only, so cheap).
  InstallMenuBarHooks();
  auto& t = Table();
  // Even numbers well away from small integers and command ids.
  std::uintptr_t key = 0x10000 + 2 * t.Next++;
  auto menu = std::make_unique<TMenuObject>();
  menu->Popup = Popup;
  t.Menus.emplace(key, std::move(menu));
  return reinterpret_cast<HMENU>(key);
}

// The menu holding the item and its position there.
struct TFound {
  // A menu and an index rather than a pointer to the entry. Inserting into or erasing from that
  // menu's Items makes the position stale, so look the item up again after such a change. Test the
  // result with operator bool before using the arrow, which dereferences Menu unchecked.
  TMenuObject* Menu = nullptr;
  std::size_t Pos = 0;
  TMenuEntry* operator->() const { return &Menu->Items[Pos]; }
  explicit operator bool() const { return Menu != nullptr; }
};

// Searches in item order and enters each sub-menu where it stands, so the first match in that
// order wins when ids repeat. An item with a sub-menu is compared after its contents: if it has id
// 7 and so does an item inside, the inner one is returned. The depth limit ends the descent in
// very deep or circular nesting.
TFound FindById(TMenuObject* Menu, UINT Id, int Depth) {
  if (!Menu || Depth > 32) return {};
  for (std::size_t i = 0; i < Menu->Items.size(); ++i) {
    TMenuEntry& e = Menu->Items[i];
    if (!e.SubMenu && e.Id == Id) return {Menu, i};
    if (e.SubMenu) {
      if (TFound f = FindById(Get(e.SubMenu), Id, Depth + 1)) return f;
      // An item that opens a sub-menu answers to its own id too.
      if (e.Id == Id) return {Menu, i};
    }
  }
  return {};
}

// By position only the given menu is consulted; by id the sub-menus are searched as well. An
// unknown handle, a position past the end and a missing id all give the same empty result.
TFound FindItem(HMENU Menu, UINT Item, bool ByPosition) {
  TMenuObject* m = Get(Menu);
  if (!m) return {};
  if (ByPosition) return Item < m->Items.size() ? TFound{m, Item} : TFound{};
  return FindById(m, Item, 0);
}

// A larger cbSize passes, as the fields used here lie at the front of it; a smaller one would mean
// reading or writing past the caller's structure.
bool ValidInfo(const MENUITEMINFOW* Info) { return Info && Info->cbSize >= sizeof(MENUITEMINFOW); }

// Whether Sub is Menu or lies below it (a sub-menu must not contain its parent).
bool Contains(HMENU Sub, HMENU Menu, int Depth = 0) {
  if (Sub == Menu) return true;
  TMenuObject* s = Get(Sub);
  // An unknown handle contains nothing. The depth limit bounds the recursion.
  if (!s || Depth > 32) return false;
  return std::any_of(s->Items.begin(), s->Items.end(),
                     [&](const TMenuEntry& e) { return e.SubMenu && Contains(e.SubMenu, Menu, Depth + 1); });
}

// Copies into E the fields selected by Info.fMask. The sub-menu check is the one way to fail and
// comes before the first write, so a false result leaves E as it was.
bool Apply(HMENU Menu, TMenuEntry& E, const MENUITEMINFOW& Info) {
  // A null hSubMenu skips the check, because it detaches the sub-menu instead of attaching one.
  if ((Info.fMask & MIIM_SUBMENU) && Info.hSubMenu) {
    if (!Get(Info.hSubMenu) || Contains(Info.hSubMenu, Menu)) return false;
  }
  if (Info.fMask & MIIM_TYPE) {
    // The old mask: type and text (or bitmap) in one.
    E.Type = Info.fType;
    // Separators and bitmap items lose their text. An owner-drawn item given no dwTypeData keeps
    // the text it had, while a plain text item given none gets an empty one.
    if (Info.fType & (MFT_SEPARATOR | MFT_BITMAP)) E.Text.clear();
    else if (!(Info.fType & MFT_OWNERDRAW) || Info.dwTypeData) E.Text = Info.dwTypeData ? Info.dwTypeData : u"";
  }
  if (Info.fMask & MIIM_STRING) {
    // A text replaces a bitmap item; a separator keeps its type (and may
    // carry a text for owner drawing).
    E.Text = Info.dwTypeData ? Info.dwTypeData : u"";
    E.Type &= ~MFT_BITMAP;
  }
  // The bitmap bit is carried over from the item and ignored in fType, so this mask changes the
  // other type bits without turning a text item into a bitmap item or back.
  if (Info.fMask & MIIM_FTYPE) E.Type = (E.Type & MFT_BITMAP) | (Info.fType & ~MFT_BITMAP);
  if (Info.fMask & MIIM_BITMAP) E.Bitmap = Info.hbmpItem;
  if (Info.fMask & MIIM_STATE) E.State = Info.fState;
  if (Info.fMask & MIIM_ID) E.Id = Info.wID;
  if (Info.fMask & MIIM_SUBMENU) E.SubMenu = Info.hSubMenu;
  if (Info.fMask & MIIM_CHECKMARKS) {
    E.Checked = Info.hbmpChecked;
    E.Unchecked = Info.hbmpUnchecked;
  }
  if (Info.fMask & MIIM_DATA) E.Data = Info.dwItemData;
  return true;
}

// MF_ flags of the older calls turned into item info.
MENUITEMINFOW InfoFromFlags(UINT Flags, UINT_PTR NewItem, const char16_t* Text) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU;
  info.fType = Flags & (MFT_MENUBARBREAK | MFT_MENUBREAK | MFT_OWNERDRAW | MFT_RADIOCHECK | MFT_SEPARATOR |
                        MFT_RIGHTORDER | MFT_RIGHTJUSTIFY);
  info.fState = Flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // NewItem has two meanings: with MF_POPUP it is the sub-menu's handle and the item's id stays 0,
  // otherwise it is the command id.
  if (Flags & MF_POPUP) info.hSubMenu = reinterpret_cast<HMENU>(NewItem);
  else info.wID = static_cast<UINT>(NewItem);
  // For an owner-drawn item Text is an opaque value kept as item data; its characters are not read
  // here.
  if (Flags & MF_OWNERDRAW) {
    info.fMask |= MIIM_DATA;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(Text);
  } else if (!(Flags & (MF_SEPARATOR | MF_BITMAP))) {
    info.fMask |= MIIM_STRING;
    // The cast is needed because the same field serves as the output buffer in GetMenuItemInfoW;
    // Apply only reads through it.
    info.dwTypeData = const_cast<char16_t*>(Text ? Text : u"");
  }
  return info;
}

void DestroyRecursive(HMENU Menu, int Depth) {
  auto& menus = Table().Menus;
  auto it = menus.find(reinterpret_cast<std::uintptr_t>(Menu));
  if (it == menus.end()) return;
  // The menu leaves the table before its children are visited. One reached a second time is then
  // no longer found, which ends the recursion on shared or circular sub-menus, and the local owner
  // keeps Items alive for the loop below.
  std::unique_ptr<TMenuObject> owned = std::move(it->second);
  menus.erase(it);
  if (Depth > 32) return;
  for (const TMenuEntry& e : owned->Items)
    if (e.SubMenu) DestroyRecursive(e.SubMenu, Depth + 1);
}

bool DropItem(HMENU Menu, UINT Position, UINT Flags, bool Destroy) {
  TFound f = FindItem(Menu, Position, Flags & MF_BYPOSITION);
  if (!f) return false;
  // Read before the erase, after which the entry is gone.
  HMENU sub = f->SubMenu;
  f.Menu->Items.erase(f.Menu->Items.begin() + static_cast<std::ptrdiff_t>(f.Pos));
  if (Destroy && sub) DestroyRecursive(sub, 0);
  return true;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU Menu) {
  if (!Get(Menu)) return FALSE;
  DestroyRecursive(Menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU Menu) { return Get(Menu) != nullptr; }

// Inserts before the item found, or at the end when no item has the given id. The entry is filled
// in completely before the vector is touched, so a refused sub-menu leaves the menu unchanged.
BOOL InsertMenuItemW(HMENU Menu, UINT Item, BOOL ByPosition, const MENUITEMINFOW* Info) {
  TMenuObject* m = Get(Menu);
  if (!m || !ValidInfo(Info)) return FALSE;
  std::size_t pos = m->Items.size();
  if (ByPosition) {
    pos = std::min<std::size_t>(Item, m->Items.size());  // past the end: appended
  } else if (TFound f = FindById(m, Item, 0)) {
    // Before the item with that id, in whichever sub-menu holds it.
    m = f.Menu;
    pos = f.Pos;
  }
  TMenuEntry entry;
  if (!Apply(Menu, entry, *Info)) return FALSE;
  m->Items.insert(m->Items.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
  return TRUE;
}

BOOL SetMenuItemInfoW(HMENU Menu, UINT Item, BOOL ByPosition, const MENUITEMINFOW* Info) {
  if (!ValidInfo(Info)) return FALSE;
  TFound f = FindItem(Menu, Item, ByPosition);
  if (!f) return FALSE;
  // Changes go to a copy that is stored only on success, so a failed call leaves the item as it
  // was.
  TMenuEntry copy = *f.operator->();
  if (!Apply(Menu, copy, *Info)) return FALSE;
  *f.operator->() = std::move(copy);
  return TRUE;
}

// Fills in just the fields selected by fMask and leaves the rest of the caller's structure alone.
BOOL GetMenuItemInfoW(HMENU Menu, UINT Item, BOOL ByPosition, MENUITEMINFOW* Info) {
  if (!ValidInfo(Info)) return FALSE;
  TFound f = FindItem(Menu, Item, ByPosition);
  if (!f) return FALSE;
  const TMenuEntry& e = *f.operator->();
  if (Info->fMask & (MIIM_TYPE | MIIM_FTYPE)) Info->fType = e.Type;
  if (Info->fMask & MIIM_STATE) Info->fState = e.State;
  if (Info->fMask & MIIM_ID) Info->wID = e.Id;
  if (Info->fMask & MIIM_SUBMENU) Info->hSubMenu = e.SubMenu;
  if (Info->fMask & MIIM_CHECKMARKS) {
    Info->hbmpChecked = e.Checked;
    Info->hbmpUnchecked = e.Unchecked;
  }
  if (Info->fMask & MIIM_DATA) Info->dwItemData = e.Data;
  if (Info->fMask & MIIM_BITMAP) Info->hbmpItem = e.Bitmap;
  if (Info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // No buffer: the length alone. Else as much as fits, terminated.
    if (!Info->dwTypeData || !Info->cch) {
      Info->cch = static_cast<UINT>(e.Text.size());
    } else {
      // On entry cch is the buffer size including the terminator; on return it is the length
      // without it. "Open" with cch 3 gives "Op" and cch 2.
      std::size_t n = std::min<std::size_t>(e.Text.size(), Info->cch - 1);
      std::copy_n(e.Text.data(), n, Info->dwTypeData);
      Info->dwTypeData[n] = 0;
      Info->cch = static_cast<UINT>(n);
    }
  }
  return TRUE;
}

BOOL AppendMenuW(HMENU Menu, UINT Flags, UINT_PTR NewItem, const char16_t* Text) {
  // The largest position is clamped to the item count by InsertMenuItemW, which puts the item
  // last.
  return InsertMenuW(Menu, 0xFFFFFFFF, Flags | MF_BYPOSITION, NewItem, Text);
}

BOOL InsertMenuW(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char16_t* Text) {
  MENUITEMINFOW info = InfoFromFlags(Flags, NewItem, Text);
  return InsertMenuItemW(Menu, Position, (Flags & MF_BYPOSITION) != 0, &info);
}

BOOL ModifyMenuW(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char16_t* Text) {
  MENUITEMINFOW info = InfoFromFlags(Flags, NewItem, Text);
  TFound f = FindItem(Menu, Position, Flags & MF_BYPOSITION);
  if (!f) return FALSE;
  // The item is replaced whole: its former type and bitmap go.
  TMenuEntry fresh;
  // Item data survives the replacement unless MF_OWNERDRAW supplies a new value, which Apply then
  // writes over this one.
  fresh.Data = f->Data;
  if (!Apply(Menu, fresh, info)) return FALSE;
  *f.operator->() = std::move(fresh);
  return TRUE;
}

// DeleteMenu also destroys the item's sub-menu and everything below it; RemoveMenu, next, only
// detaches it, so its handle stays valid and can be attached elsewhere.
BOOL DeleteMenu(HMENU Menu, UINT Position, UINT Flags) { return DropItem(Menu, Position, Flags, true); }
BOOL RemoveMenu(HMENU Menu, UINT Position, UINT Flags) { return DropItem(Menu, Position, Flags, false); }

DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check) {
  TFound f = FindItem(Menu, Item, Check & MF_BYPOSITION);
  if (!f) return kNoItem;
  // Taken before the change, since callers get the previous state back. A missing item gives
  // kNoItem, which cannot be mistaken for a check state.
  DWORD former = f->State & MF_CHECKED;
  f->State = (f->State & ~MFS_CHECKED) | (Check & MF_CHECKED);
  return former;
}

BOOL EnableMenuItem(HMENU Menu, UINT Item, UINT Enable) {
  TFound f = FindItem(Menu, Item, Enable & MF_BYPOSITION);
  // Becomes -1 as a BOOL, distinct from the 0 returned for an item that was enabled.
  if (!f) return static_cast<BOOL>(kNoItem);
  BOOL former = static_cast<BOOL>(f->State & (MF_GRAYED | MF_DISABLED));
  f->State = (f->State & ~MFS_GRAYED) | (Enable & (MF_GRAYED | MF_DISABLED));
  return former;
}

// Checks one item of a range and unchecks the others. The range ends may come in either order:
// positions 4 and 2 cover 2 to 4. Both ends and the chosen item must lie in the same menu, and
// this is established before anything changes.
BOOL CheckMenuRadioItem(HMENU Menu, UINT First, UINT Last, UINT Check, UINT Flags) {
  bool byPos = Flags & MF_BYPOSITION;
  TFound first = FindItem(Menu, First, byPos);
  TFound last = FindItem(Menu, Last, byPos);
  // A missing last item has a null Menu, so the comparison catches that case too.
  if (!first || first.Menu != last.Menu) return FALSE;
  TFound chosen = FindItem(Menu, Check, byPos);
  std::size_t lo = std::min(first.Pos, last.Pos), hi = std::max(first.Pos, last.Pos);
  if (!chosen || chosen.Menu != first.Menu || chosen.Pos < lo || chosen.Pos > hi) return FALSE;
  for (std::size_t i = lo; i <= hi; ++i) {
    TMenuEntry& e = first.Menu->Items[i];
    if (e.Type & MFT_SEPARATOR) continue;
    if (i == chosen.Pos) {
      e.State |= MFS_CHECKED;
      e.Type |= MFT_RADIOCHECK;
    } else {
      // Only the check mark goes; the radio type bit stays on items that had it.
      e.State &= ~MFS_CHECKED;
    }
  }
  return TRUE;
}

BOOL HiliteMenuItem(HWND, HMENU Menu, UINT Item, UINT Hilite) {
  TFound f = FindItem(Menu, Item, Hilite & MF_BYPOSITION);
  if (!f) return FALSE;
  f->State = (f->State & ~MFS_HILITE) | (Hilite & MF_HILITE);
  return TRUE;
}

int GetMenuItemCount(HMENU Menu) {
  TMenuObject* m = Get(Menu);
  return m ? static_cast<int>(m->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU Menu, int Pos) {
  TFound f = FindItem(Menu, static_cast<UINT>(Pos), true);
  // A negative position turns into a huge unsigned one and is already not found. An item that
  // opens a sub-menu reports no id here, although FindById can find it by its id.
  if (!f || Pos < 0 || f->SubMenu) return kNoItem;
  return f->Id;
}

HMENU GetSubMenu(HMENU Menu, int Pos) {
  if (Pos < 0) return nullptr;
  TFound f = FindItem(Menu, static_cast<UINT>(Pos), true);
  return f ? f->SubMenu : nullptr;
}

UINT GetMenuState(HMENU Menu, UINT Item, UINT Flags) {
  TFound f = FindItem(Menu, Item, Flags & MF_BYPOSITION);
  if (!f) return kNoItem;
  // Type and state are merged into one word, without the radio bit.
  UINT state = (f->Type | f->State) & ~MFT_RADIOCHECK & 0xFFFF;
  if (f->SubMenu) {
    int count = std::min(GetMenuItemCount(f->SubMenu), 0xFF);
    // For a sub-menu the high byte carries its item count instead of the type and state bits
    // there, hence the cap at 255. Three items give 0x0300 plus MF_POPUP and the low byte.
    state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(count) << 8);
  }
  return state;
}

int GetMenuStringW(HMENU Menu, UINT Item, char16_t* Buffer, int Max, UINT Flags) {
  TFound f = FindItem(Menu, Item, Flags & MF_BYPOSITION);
  if (!f) return 0;
  const std::u16string& text = f->Text;
  // Without a usable buffer the full length is returned, not counting the terminator, so a caller
  // needs one more than this for Max.
  if (!Buffer || Max <= 0) return static_cast<int>(text.size());
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(Max - 1));
  std::copy_n(text.data(), n, Buffer);
  Buffer[n] = 0;
  return static_cast<int>(n);
}

// Passing kNoItem clears the default. The new item is looked up before any flag is cleared, so a
// failed call keeps the old default.
BOOL SetMenuDefaultItem(HMENU Menu, UINT Item, UINT ByPosition) {
  TMenuObject* m = Get(Menu);
  if (!m) return FALSE;
  TMenuEntry* chosen = nullptr;
  if (Item != kNoItem) {
    // Only an item of this menu itself can be its default.
    if (ByPosition) {
      if (Item >= m->Items.size()) return FALSE;
      chosen = &m->Items[Item];
    } else {
      auto it = std::find_if(m->Items.begin(), m->Items.end(), [&](const TMenuEntry& e) { return e.Id == Item; });
      if (it == m->Items.end()) return FALSE;
      chosen = &*it;
    }
  }
  for (TMenuEntry& e : m->Items) e.State &= ~MFS_DEFAULT;
  if (chosen) chosen->State |= MFS_DEFAULT;
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU Menu, UINT ByPosition, UINT Flags) {
  TMenuObject* m = Get(Menu);
  for (int depth = 0; m && depth < 32; ++depth) {
    auto it = std::find_if(m->Items.begin(), m->Items.end(), [](const TMenuEntry& e) { return e.State & MFS_DEFAULT; });
    if (it == m->Items.end()) return kNoItem;
    // Either the grayed or the disabled bit hides the default, unless the caller asks for disabled
    // items with GMDI_USEDISABLED.
    if ((it->State & MFS_GRAYED) && !(Flags & GMDI_USEDISABLED)) return kNoItem;
    if ((Flags & GMDI_GOINTOPOPUPS) && it->SubMenu && Get(it->SubMenu)) {
      // Into the sub-menu when it has a default of its own.
      UINT inner = GetMenuDefaultItem(it->SubMenu, ByPosition, Flags);
      if (inner != kNoItem) return inner;
    }
    // A position counts within the menu that holds the item. When the answer comes from a
    // sub-menu, it is the index there and not in the menu first asked about.
    return ByPosition ? static_cast<UINT>(it - m->Items.begin()) : it->Id;
  }
  return kNoItem;
}

BOOL SetMenuInfo(HMENU Menu, const MENUINFO* Info) {
  TMenuObject* m = Get(Menu);
  if (!m || !Info || Info->cbSize < sizeof(MENUINFO)) return FALSE;
  DWORD mask = Info->fMask;
  if (mask & MIM_STYLE) m->Info.dwStyle = Info->dwStyle;
  if (mask & MIM_MAXHEIGHT) m->Info.cyMax = Info->cyMax;
  if (mask & MIM_BACKGROUND) m->Info.hbrBack = Info->hbrBack;
  if (mask & MIM_HELPID) m->Info.dwContextHelpID = Info->dwContextHelpID;
  if (mask & MIM_MENUDATA) m->Info.dwMenuData = Info->dwMenuData;
  if (mask & MIM_APPLYTOSUBMENUS) {
    // Style, height and background reach the sub-menus too.
    MENUINFO inner = *Info;
    // Help id and menu data are masked out and stay with the menu named in the call. The apply bit
    // is kept so that each sub-menu passes the settings on to its own.
    inner.fMask &= MIM_STYLE | MIM_MAXHEIGHT | MIM_BACKGROUND | MIM_APPLYTOSUBMENUS;
    std::vector<HMENU> subs;
    for (const TMenuEntry& e : m->Items)
      if (e.SubMenu) subs.push_back(e.SubMenu);
    for (HMENU sub : subs) SetMenuInfo(sub, &inner);
  }
  return TRUE;
}

// Reads back the fields selected by the caller's fMask; the others, cbSize and fMask included, are
// left as passed.
BOOL GetMenuInfo(HMENU Menu, MENUINFO* Info) {
  TMenuObject* m = Get(Menu);
  if (!m || !Info || Info->cbSize < sizeof(MENUINFO)) return FALSE;
  DWORD mask = Info->fMask;
  if (mask & MIM_STYLE) Info->dwStyle = m->Info.dwStyle;
  if (mask & MIM_MAXHEIGHT) Info->cyMax = m->Info.cyMax;
  if (mask & MIM_BACKGROUND) Info->hbrBack = m->Info.hbrBack;
  if (mask & MIM_HELPID) Info->dwContextHelpID = m->Info.dwContextHelpID;
  if (mask & MIM_MENUDATA) Info->dwMenuData = m->Info.dwMenuData;
  return TRUE;
}
