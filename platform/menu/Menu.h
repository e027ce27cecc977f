#pragma once
// Menu handles: a menu is a list of items (text, command id, type and state
// flags, sub-menu, item data) behind an HMENU. These calls are the only way
// to read or change one; the bar, the pop-ups and the menu loop read menus
// through them too.
#include <string>

#include "platform/window/WinUser.h"

// Item types (MENUITEMINFOW::fType).
constexpr UINT MFT_STRING = 0x0000;
constexpr UINT MFT_BITMAP = 0x0004;
constexpr UINT MFT_MENUBARBREAK = 0x0020;
constexpr UINT MFT_MENUBREAK = 0x0040;
constexpr UINT MFT_OWNERDRAW = 0x0100;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MFT_SEPARATOR = 0x0800;
constexpr UINT MFT_RIGHTORDER = 0x2000;
constexpr UINT MFT_RIGHTJUSTIFY = 0x4000;

// Item states (MENUITEMINFOW::fState).
constexpr UINT MFS_ENABLED = 0x0000;
constexpr UINT MFS_UNCHECKED = 0x0000;
constexpr UINT MFS_UNHILITE = 0x0000;
constexpr UINT MFS_GRAYED = 0x0003;
constexpr UINT MFS_DISABLED = MFS_GRAYED;
constexpr UINT MFS_CHECKED = 0x0008;
constexpr UINT MFS_HILITE = 0x0080;
constexpr UINT MFS_DEFAULT = 0x1000;

// Which fields of MENUITEMINFOW a call reads or fills.
constexpr UINT MIIM_STATE = 0x0001;
constexpr UINT MIIM_ID = 0x0002;
constexpr UINT MIIM_SUBMENU = 0x0004;
constexpr UINT MIIM_CHECKMARKS = 0x0008;
constexpr UINT MIIM_TYPE = 0x0010;  // fType and the text together
constexpr UINT MIIM_DATA = 0x0020;
constexpr UINT MIIM_STRING = 0x0040;
constexpr UINT MIIM_BITMAP = 0x0080;
constexpr UINT MIIM_FTYPE = 0x0100;

// Flags of the older calls (AppendMenuW, CheckMenuItem, GetMenuState...).
constexpr UINT MF_INSERT = 0x0000;
constexpr UINT MF_CHANGE = 0x0080;
constexpr UINT MF_APPEND = 0x0100;
constexpr UINT MF_DELETE = 0x0200;
constexpr UINT MF_REMOVE = 0x1000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_USECHECKBITMAPS = 0x0200;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BITMAP = 0x0004;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_UNHILITE = 0x0000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_SYSMENU = 0x2000;
constexpr UINT MF_HELP = 0x4000;
constexpr UINT MF_RIGHTJUSTIFY = 0x4000;
constexpr UINT MF_MOUSESELECT = 0x8000;

// GetMenuDefaultItem flags.
constexpr UINT GMDI_USEDISABLED = 0x0001;
constexpr UINT GMDI_GOINTOPOPUPS = 0x0002;

// Menu-wide settings (MENUINFO::fMask).
constexpr DWORD MIM_MAXHEIGHT = 0x00000001;
constexpr DWORD MIM_BACKGROUND = 0x00000002;
constexpr DWORD MIM_HELPID = 0x00000004;
constexpr DWORD MIM_MENUDATA = 0x00000008;
constexpr DWORD MIM_STYLE = 0x00000010;
constexpr DWORD MIM_APPLYTOSUBMENUS = 0x80000000;

constexpr WPARAM SC_TASKLIST = 0xF130;

struct MENUITEMINFOW {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  char16_t* dwTypeData;  // text in; buffer of cch characters out
  UINT cch;
  HBITMAP hbmpItem;
};

struct MENUINFO {
  DWORD cbSize;
  DWORD fMask;
  DWORD dwStyle;
  UINT cyMax;
  HBRUSH hbrBack;
  DWORD dwContextHelpID;
  ULONG_PTR dwMenuData;
};

HMENU CreateMenu();       // a menu bar
HMENU CreatePopupMenu();  // a drop-down or context menu
BOOL DestroyMenu(HMENU Menu);  // with its sub-menus
BOOL IsMenu(HMENU Menu);

BOOL InsertMenuItemW(HMENU Menu, UINT Item, BOOL ByPosition, const MENUITEMINFOW* Info);
BOOL SetMenuItemInfoW(HMENU Menu, UINT Item, BOOL ByPosition, const MENUITEMINFOW* Info);
BOOL GetMenuItemInfoW(HMENU Menu, UINT Item, BOOL ByPosition, MENUITEMINFOW* Info);
// NewItem is the command id, or the sub-menu with MF_POPUP.
BOOL AppendMenuW(HMENU Menu, UINT Flags, UINT_PTR NewItem, const char16_t* Text);
BOOL InsertMenuW(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char16_t* Text);
BOOL ModifyMenuW(HMENU Menu, UINT Position, UINT Flags, UINT_PTR NewItem, const char16_t* Text);
BOOL DeleteMenu(HMENU Menu, UINT Position, UINT Flags);  // destroys the item's sub-menu
BOOL RemoveMenu(HMENU Menu, UINT Position, UINT Flags);  // keeps the item's sub-menu

// Both answer the former state (MF_CHECKED / MF_GRAYED, MF_DISABLED), or
// (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU Menu, UINT Item, UINT Check);
BOOL EnableMenuItem(HMENU Menu, UINT Item, UINT Enable);
BOOL CheckMenuRadioItem(HMENU Menu, UINT First, UINT Last, UINT Check, UINT Flags);
BOOL HiliteMenuItem(HWND Wnd, HMENU Menu, UINT Item, UINT Hilite);

int GetMenuItemCount(HMENU Menu);          // -1 for an invalid handle
UINT GetMenuItemID(HMENU Menu, int Pos);   // (UINT)-1 for a sub-menu item
HMENU GetSubMenu(HMENU Menu, int Pos);
// The item's flags; for a sub-menu item MF_POPUP and the sub-menu's item
// count in the high byte. (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU Menu, UINT Item, UINT Flags);
int GetMenuStringW(HMENU Menu, UINT Item, char16_t* Buffer, int Max, UINT Flags);

BOOL SetMenuDefaultItem(HMENU Menu, UINT Item, UINT ByPosition);  // (UINT)-1: none
UINT GetMenuDefaultItem(HMENU Menu, UINT ByPosition, UINT Flags);

BOOL SetMenuInfo(HMENU Menu, const MENUINFO* Info);
BOOL GetMenuInfo(HMENU Menu, MENUINFO* Info);

// The window menu of a window with WS_SYSMENU (top-level windows and MDI
// children the layer frames). Revert TRUE puts the standard items back and
// answers nullptr.
HMENU GetSystemMenu(HWND Wnd, BOOL Revert);
