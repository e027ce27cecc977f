#pragma once
// The "Symbols & Characters" window: a character map of any font with its
// subsets, the user's favourite symbols, the code of the selection in
// decimal or hexadecimal, and the special typographic characters. It inserts
// into the active document and stays open (modeless, on top); closing only
// hides it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/framework/controls/ComponentWatch.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCharMapGrid;
class TComboBox;
class TDoc;
class TEdit;
class TPageControl;
class TSymbolLargePreviewForm;
class TTabSheet;

// One special character row: the character as shown (Windows-1252), the
// name, the command that inserts it and its special-character number.
struct TSpecSymbol {
  std::uint8_t Shown;
  std::string_view Name;
  std::int32_t Command;
  std::int32_t Number;
};
extern const std::array<TSpecSymbol, 22> SpecialSymbols;

// Reads the favourites the hot-key manager keeps, one "font TAB code" line
// each: lines that are not exactly that, without a font name, or with a code
// outside 32-65535 or in the surrogate range are skipped; the order is kept.
void ParseFavoriteSymbols(const std::vector<std::string>& Lines, std::vector<std::uint16_t>& Codes,
                          std::vector<std::string>& Fonts);

// The file a symbol is exported under: "font (#code).rtf" with the code in
// five digits, or a special row's "name.rtf"; characters that would leave
// the folder or hide the file ("/", control characters, a leading ".")
// become "_".
std::string SymbolClipFileName(const std::string& Font, std::int32_t Code);
std::string SpecialClipFileName(std::string_view Name);

class TInsertSymbolForm : public TFloatingNonModalForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TInsertSymbolForm(TComponent* AOwner);
  void AfterLoad() override;

  TPageControl* Pages = nullptr;
  TTabSheet* SpecSymbTabSheet = nullptr;
  TComboBox* FontCmbBx = nullptr;
  TLabel* FontLbl = nullptr;
  TComboBox* SubsetCmbBx = nullptr;
  TLabel* SubsetLbl = nullptr;
  TCharMapGrid* CharMap = nullptr;
  TCharMapGrid* FavCharMap = nullptr;
  TButton* AddToFavBtn = nullptr;
  TButton* DelFavBtn = nullptr;
  TEdit* CodeEdt = nullptr;
  TRadioButton* DecRadBtn = nullptr;
  TRadioButton* HexRadBtn = nullptr;
  TEdit* HotKeyEdt = nullptr;
  TButton* HotKeyBtn = nullptr;
  TListBox* SpecSymbLstBx = nullptr;
  TSymbolLargePreviewForm* Magnifier = nullptr;
  // The magnifier is a form of its own, which may go first at shutdown.
  std::unique_ptr<TComponentWatch> MagnifierWatch;

  // 0 the modeless window; 1 and 2 the chooser (2: one fixed font).
  std::int32_t Mode = 0;
  TCharMapGrid* ActiveMap = nullptr;
  bool Refreshing = false;

  // Shows the character Code of Font on the main map.
  void SelectSymbol(const std::string& Font, std::int32_t Code);
  void RefreshFontList();
  void UpdateFontControls();
  void UpdateState();
  // The code the edit holds (hexadecimal or decimal by the option), -1 when unreadable.
  std::int32_t EditedCode() const;
  // The favourites as the hot-key manager keeps them ("font TAB code").
  void LoadFavorites();
  void SaveFavorites() const;

  void FontCmbBxChange(TObject* Sender);
  void SubsetCmbBxChange(TObject* Sender);
  void CodeEdtChange(TObject* Sender);
  void RadBtnClick(TObject* Sender);
  void AddToFavBtnClick(TObject* Sender);
  void DelFavBtnClick(TObject* Sender);
  void CharMapDblClick(TObject* Sender);
  void SpecSymbLstBxDblClick(TObject* Sender);
  void SpecSymbLstBxDrawItem(TWinControl* Control, std::int32_t Index, RECT Rect, TOwnerDrawState State);
  void InsertBtnClick(TObject* Sender);
  void CloseBtnClick(TObject* Sender);
  // The hot key of the active favourite, or else of the main map's character.
  void HotKeyBtnClick(TObject* Sender);
  // "Add to Clip Library" (Sender the clip button) and "Send to Clipboard":
  // the symbol or special character in a document of its own, written to the
  // clip library's "Symbols" folder or copied.
  void ExportBtnClick(TObject* Sender);

 protected:
  void Dispatch(TMessage& Message) override;
  void BeforeDestruction() override;

 private:
  void wireMap(TCharMapGrid* Map, bool Main);
  // The map and code the buttons act on; false (with the message shown)
  // when the code cannot be used. May switch the font to one that has it.
  bool checkedSymbol(TCharMapGrid*& Map, std::int32_t& Code);
};

// The window as a modal symbol chooser: Mode 1 any character of any font,
// 2 a character of Font only; Allowed (not null) limits the characters.
// Returns the chosen code (Font becomes its font), 0 when cancelled; the
// window then shows again its own font and selection.
std::int32_t ChooseSymbol(std::string& Font, std::int32_t Code, const std::vector<std::uint16_t>* Allowed,
                          std::int32_t Mode);
// Makes the window on first use and shows it (or brings it to the front),
// on the symbol the options hold when that changed.
void ShowInsertSymbolWindow();
// The window, nil before its first use.
TInsertSymbolForm* InsertSymbolWindow();
// Inserts a symbol into the active document (the insert-symbol operation).
void InsertSymbolIntoActiveDocument(std::int32_t Code, const std::string& Font);
// Registers the window's classes and fills the runners and hooks that reach it.
void InstallInsertSymbolWindow();
