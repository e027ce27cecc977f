#pragma once
// The menu resource format ("_MENU", one resource per menu, named after the
// menu: "MAIN", "PASTEOPTIONS", "CELLALIGN", ...). The bytes are a sequence of
// entries with no header and no terminator at the top level:
//   n (0-253), n caption bytes (ANSI, "&" marks the access key), then the
//       command identifier as a little-endian signed 32-bit value: an item;
//   0xFE: the entries up to the matching 0xFF are the submenu of the item
//       just before;
//   0xFF: ends the current submenu.
// A caption "-" is a separator; a caption "?" is a placeholder that the command
// manager fills when the menu is bound to commands; items that open a submenu
// have identifier 0. The reader gives none of them a special meaning.
//
// The reader builds a tree of TMenuResourceItem; the menu classes of the
// framework make their items from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TMenuResourceItem {
  std::string Caption;
  std::int32_t Tag = 0;  // the command identifier
  std::vector<std::unique_ptr<TMenuResourceItem>> Children;

  TMenuResourceItem* Add(std::string Caption, std::int32_t Tag);
};

constexpr std::uint8_t MenuSubmenuStart = 0xFE;
constexpr std::uint8_t MenuSubmenuEnd = 0xFF;
constexpr std::size_t MenuMaxCaption = 253;
// Deepest nesting of submenus and of menus spliced into menus.
constexpr int MenuMaxDepth = 16;

// The command whose item always shows "Pa&ste Options" with the items of the
// "PASTEOPTIONS" menu, and the one that shows "Cell Alignment" with "CELLALIGN".
constexpr std::int32_t PasteOptionsCommand = 3370;
constexpr std::int32_t CellAlignCommand = 16119;

// Finds the bytes of a menu resource by name; false when there is none.
using TMenuResourceLookup = std::function<bool(const std::string& Name, std::string& Data)>;

// Reads entries from the start of Data while bytes remain; returns the bytes
// consumed, not counting a closing 0xFF. Items are added to Parent. Throws
// EFormatError for a truncated entry, a submenu without an item before it or
// nesting deeper than MenuMaxDepth.
std::size_t ParseMenuItems(TMenuResourceItem& Parent, std::string_view Data, const TMenuResourceLookup& Lookup);
// Builds a whole menu under Root. The items of the paste-options and
// cell-alignment commands get the spliced menus only: their own submenus in
// the resource are dropped. Returns true when anything was dropped.
bool LoadMenuItems(TMenuResourceItem& Root, std::string_view Data, const TMenuResourceLookup& Lookup);
// Reads the resource Name and builds its items under Root; false when there is
// no such resource.
bool LoadMenuFromResource(TMenuResourceItem& Root, const std::string& Name, const TMenuResourceLookup& Lookup);
// Moves the items of the resource Name, in their order, to the front of Item's
// children.
void InsertMenuResource(TMenuResourceItem& Item, const std::string& Name, const TMenuResourceLookup& Lookup);

// Writes the children of Root in the resource format. Throws EFormatError for
// a caption longer than 253 bytes or nesting deeper than MenuMaxDepth.
std::string BuildMenuResource(const TMenuResourceItem& Root);

// Depth first from the last child to the first, children before the item
// itself: the first item whose Tag equals Tag, or null.
TMenuResourceItem* FindMenuItemByTag(TMenuResourceItem& Root, std::int32_t Tag);
