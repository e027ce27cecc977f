#pragma once
// The document window's context menu: the small menus that apply at the
// click (clipboard, text format, picture, fields, notes, lists, table ...)
// joined into one pop-up, opened by the right button or the context-menu key.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/menu/PopupPlacement.h"

class TDoc;
class TDocForm;
class TPopupMenu;

// Bits of the context flag set, by menu.
constexpr std::uint16_t cfClipboard = 0x1, cfTextFormat = 0x2, cfObject = 0x4, cfRule = 0x8, cfField = 0x10,
                        cfHyperlink = 0x20, cfToc = 0x40, cfFootnote = 0x80, cfEndnote = 0x100,
                        cfFootEndnote = 0x200, cfBulletList = 0x400, cfNumberList = 0x800, cfTable = 0x1000,
                        cfIndex = 0x2000;
constexpr int ContextMenuCount = 14;
// The menu resource of each bit.
extern const std::array<const char*, ContextMenuCount> ContextMenuNames;

// The menus to join for Flags in order, "" for a separator: a separator
// before each menu but the first, none between FIELD, HLINK and TOC. Every
// menu that applies is taken.
std::vector<std::string> JoinContextMenus(std::uint16_t Flags);

// The clipboard menu and the menus of the fields of Code (255: none asked
// for), hyperlinks, notes, tables of contents and indexes at Doc's
// selection or caret.
std::uint16_t CollectFieldFlags(TDoc& Doc, std::uint8_t Code);
// The list menu of the current paragraph's level; the table menu for a
// cell-wise selection.
std::uint16_t ListAndTableFlags(TDoc& Doc);
// Builds a fresh pop-up from the named menus ("" a separator; separators at
// the end dropped), binds and updates it and shows it at the screen point,
// away from Params' exclusion rectangle when given. The pop-up shown before
// is freed. Returns the pop-up (for tests: nullptr when nothing was shown).
TPopupMenu* ShowMergedPopup(int X, int Y, const std::vector<std::string>& Menus, const TPMPARAMS* Params);
// The pop-up the last call built (nil before).
TPopupMenu* MergedPopup();

// The window's right-button handling at a client point (Keys: the
// button message's key state) and the context-menu key, which stands the
// caret for the point.
void DocFormRightButtonDown(TDocForm& Form, int X, int Y, std::uint32_t Keys);
void DocFormContextMenuKey(TDocForm& Form);
