#pragma once
// Menus bound to commands: menu items are made from the program's "_MENU"
// resources (each item's Tag is its command), bound once (PrepareMenu: the
// click runs the command, the caption shows its hot key) and brought up to
// date before they show (UpdateMenu: enabled, checked, default and visible
// states, captions that follow the document, unique access keys in the bar).
// What the rules read of the shell and of panels not built here comes
// through MenuQueries(), which those modules fill; unfilled, they answer as
// a program without that part would.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"

class TComponent;
class TCommandManager;
class TMenuItem;
class TObject;

// Marker items that enclose the run-time lists; they are always hidden.
constexpr TCommandId cmFavoritesStart = 1250, cmFavoritesEnd = 1251;
constexpr TCommandId cmRecentStart = 1300, cmRecentEnd = 1301;
constexpr TCommandId cmWindowsStart = 90300, cmWindowsEnd = 90301;
bool IsListMarker(TCommandId Id);
// Placeholders whose captions the menu rules compute, and submenu headers
// and separators that carry no command.
constexpr TCommandId MenuPlaceholderFirst = 150200, MenuPlaceholderLast = 150340;
constexpr TCommandId cmSubmenuHeader = 151200, cmPlainSeparator = 151201;

// The flag set while a command chosen in a pop-up menu runs.
constexpr std::uint32_t cmfFromPopupMenu = 0x100;

struct TMenuQueries {
  bool (*PortableInstallation)() = nullptr;                  // 660
  std::string (*CaretWordLanguageName)() = nullptr;           // 811
  std::int32_t (*NotesAtSelection)(bool Endnotes) = nullptr;  // 5057-5086, 150224-150226
  bool (*CaretInNote)(bool Endnote) = nullptr;                // 5075, 5076
  bool (*DidoraVozoShown)() = nullptr;                        // 6400
  // The current paragraph format's space before and after, in twips.
  void (*ParagraphSpacing)(std::int32_t& Before, std::int32_t& After) = nullptr;
  // The table-selection kind of the target (0 cells, 1 columns, 2 rows, 3 table).
  std::int32_t (*TableSelectionKind)() = nullptr;
  bool (*SideBySide)() = nullptr;                                   // 90400
  std::vector<std::string> (*OpenDocumentFileNames)() = nullptr;    // 90400
  std::int32_t (*ObjectsSelected)(bool HorizontalLines) = nullptr;  // 150200, 150201
  bool (*SingleLevelList)() = nullptr;                              // 150210, 150211
  // The first field's display name at the selection, and how many there are.
  std::string (*FieldAtSelection)(std::int32_t& Count) = nullptr;  // 150220
  std::int32_t (*HyperlinksAtSelection)() = nullptr;               // 150222
  std::int32_t (*SelectedOnDocumentBar)() = nullptr;               // 150340
  bool (*InsertPictureHistory)() = nullptr;                        // 349, 350, 150315, 150320
  bool (*IgnoredWords)() = nullptr;                                // 814
  bool (*LanguageHistory)() = nullptr;                             // 12600-12602
  bool (*HasBookmarks)() = nullptr;                                // 4510, 4511
  // The code of the first field at the selection (-1 none).
  std::int32_t (*FirstFieldCode)() = nullptr;  // 4900, 4930
  std::int32_t (*NewDocumentFormat)() = nullptr;
  // The section break kind of the caret's section (0-3).
  std::int32_t (*SectionBreakKind)() = nullptr;  // 15650-15653
  // Vertical and paragraph alignment of the selected cells (GetCellAlignment).
  void (*CellAlignment)(std::int32_t& Vertical, std::int32_t& Paragraph) = nullptr;
  // True when the main window types over.
  bool (*OverwriteMode)() = nullptr;  // 3720
  // The toolbar glyph of a command (-1 none), which the cell-alignment
  // items 16120-16128 show in place of a caption.
  std::int32_t (*CommandImageIndex)(TCommandId Id) = nullptr;
  // While toolbars are customized: the customizable toolbar that is the
  // control or holds it becomes the one the Customize Toolbars dialog edits.
  void (*ChooseToolbarOf)(TObject* Control) = nullptr;
};
TMenuQueries& MenuQueries();

// Makes the items of the menu resource Name under Root, owned by Owner;
// false when there is no such resource.
bool LoadMenuFromResource(TMenuItem* Root, const std::string& Name, TComponent* Owner);

// Binds every item with a command: its click runs it, its caption shows the
// command's first hot key in place of anything after a tab; the
// cell-alignment items get their toolbar glyphs.
void PrepareMenu(TCommandManager& Commands, TMenuItem* Root);
// Every item's state, then unique access keys among the top-level items
// (the first keeps its own). PopupMenu: the menu is not the main menu.
void UpdateMenu(TCommandManager& Commands, TMenuItem* Root, bool PopupMenu);
void UpdateMenuItem(TCommandManager& Commands, TMenuItem* Item, bool PopupMenu);
// The click of menu items and toolbar controls: runs the Tag's command.
void MenuItemClick(TCommandManager& Commands, TObject* Sender);

// Gives Item an access key that no other item of its submenu has, when its
// own is taken; "&&" stays as it is.
void FixMnemonic(TMenuItem* Item);
// Frees separators of Item's submenu that have nothing but list markers on
// one side or another separator before them.
void RemoveExtraSeparators(TMenuItem* Item);
// The accelerator letter of a caption (upper case; 0 when none).
char MenuAccelerator(const std::string& Caption);

TCommandId GetPasteVariant(TCommandManager& Commands);
std::string GetEditCommandCaption(TCommandId Id);
// Vertical alignment and paragraph alignment of the selected cells; -1 both
// without a cell-wise selection, 0x80000000 where the cells differ.
void GetCellAlignment(TCommandManager& Commands, std::int32_t& Vertical, std::int32_t& Paragraph);
constexpr std::int32_t MixedAlignment = static_cast<std::int32_t>(0x80000000u);
