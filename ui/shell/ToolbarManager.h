#pragma once
// TToolbarManager: what opens from a toolbar button besides the button's own
// command. It fills the drop-down menus of the split and menu buttons when
// they open (resource menus, the paste options with the clipboard history,
// the file histories, dates and times, keyboard-layout pairs, the galleries,
// the underline kinds, languages, column presets and quick tables), opens the
// colour palette under the colour buttons, and handles the toolbar combo
// boxes (zoom, style, outline level, font and font size).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"
#include "ui/shell/ToolbarDropDowns.h"

class TBitmap;
class TComboBox;
class TComponent;
class TColorPalForm;
class TControl;
class TMenuItem;
class TPopupMenu;
class TToolbarSettings;

// What the drop-downs read of modules that are filled in from above; an
// unfilled member reads as empty.
struct TToolbarDropDownSources {
  // The clipboard history's display texts, in history order.
  std::function<std::vector<std::u16string>()> ClipboardHistory;
  std::function<void(std::int32_t Index)> PasteHistoryEntry;
  // Renders the first page of a quick-table file into a preview of the
  // given size; false when no reader takes the file.
  std::function<bool(const std::string& File, TBitmap& Preview)> RenderQuickTable;
  // Inserts a picture file, or a document file (format detected), at the
  // target document's selection.
  std::function<void(const std::string& File)> InsertPicture;
  std::function<void(const std::string& File)> InsertFile;
  // The keyboard layouts' names and the active one (defaults to the layout
  // manager's).
  std::function<std::vector<std::string>(std::int32_t& Active)> KeyboardLayouts;
  // Gives the focus to the active document window (the main window when
  // there is none).
  std::function<void()> FocusDocument;
  // The interface changed: menus and toolbars are brought up to date.
  std::function<void()> InvalidateUI;
  // The highest text width a path caption of a history menu may have.
  std::function<std::string(const std::string& Path)> ShortenPath;
  // The list gallery drop-downs (9320-9322): the List Gallery's entries of
  // a kind (0 bullets, 1 numbering, 2 outline) as items of Root.
  std::function<void(std::int32_t Kind, TMenuItem* Root)> FillListGallery;
  // The Format Brush drop-down (702): one owner-drawn item per Format Palette
  // item, appended to Root (the menu shows "(Empty)" while this adds none).
  std::function<void(TMenuItem* Root)> FillFormatBrush;
};
TToolbarDropDownSources& ToolbarDropDownSources();

// The buttons whose whole face opens the general drop-down menu.
bool IsMenuButtonId(TCommandId Id);

class TToolbarManager {
 public:
  TToolbarManager();
  ~TToolbarManager();
  TToolbarManager(const TToolbarManager&) = delete;
  TToolbarManager& operator=(const TToolbarManager&) = delete;

  // The id of the button whose menu opened last.
  TCommandId CurrentDropDownId = 0;
  TPopupMenu* GeneralMenu = nullptr;
  TPopupMenu* FormatBrushMenu = nullptr;
  TPopupMenu* ColumnsMenu = nullptr;
  TPopupMenu* QuickTablesMenu = nullptr;
  TPopupMenu* UnderlineMenu = nullptr;
  TPopupMenu* LanguageMenu = nullptr;
  TColorPalForm* ColorDropDown = nullptr;
  // The last highlight and font colours chosen in the colour drop-downs.
  std::uint32_t LastHighlightColor = 0x00FFFF;
  std::uint32_t LastFontColor = 0x0000FF;

  // Makes Color the current highlight (Id 704) or font colour (705), as a
  // colour chosen in the drop-down or given by a hot key: the toolbars show
  // it, and the tool starts, or applies it to the selection when it runs.
  void ApplyToolColor(TCommandId Id, std::uint32_t Color);

  // The six menus, owned by Owner (the main window).
  void CreateMenus(TComponent* Owner);
  // The menu a button of Id opens (nil for a button without one).
  TPopupMenu* MenuFor(TCommandId Id) const;
  const TToolbarSettings& GetCurrentSettings() const;

  // The pop-up event of every menu: fills it for the button that opens it
  // (the menu's PopupComponent).
  void DropDownPopup(TPopupMenu* Menu);
  // The combo boxes' selection and key handlers (the box's Tag is its id).
  void ComboBoxClick(TComboBox* Box);
  void ComboBoxKeyPress(TComboBox* Box, char& Key);

  // The quick-table files the previews were rendered for, and the previews
  // (nil where a file gave none), index for index.
  std::vector<TQuickTableFile> QuickTableFiles;
  std::vector<std::unique_ptr<TBitmap>> QuickTablePreviews;
  bool QuickTablesCached = false;

 private:
  void buildGeneral(TCommandId Id);
  void loadResourceMenu(TMenuItem* Root, const std::string& Name);
  void buildPaste();
  void buildFileHistory(bool Pictures);
  void buildDateTime(bool Dates);
  void buildLayoutPairs();
  void buildUnderline();
  void buildLanguages();
  void buildColumns();
  void buildQuickTables();
  void buildFormatBrush();
  void openColorDropDown(TControl* Button);
  void colorChosen();
  void arrangeColumns(TMenuItem* Root, TControl* Button, std::int32_t ItemHeight);
  void afterComboBox();
  // The box whose open list Return closed with a choice: the character
  // that key then types into the box has been answered already.
  TComboBox* ChosenByReturn = nullptr;
};

TToolbarManager* GetToolbarManager();
// Made by the start-up body before the main window, freed after it.
void CreateToolbarManager();
void FreeToolbarManager();
