#pragma once
// The grid of characters of the Insert Symbol window: 16 columns of cells,
// one selected character, the keyboard, the mouse (a press captures it and
// keeps the pointer in the grid), the wheel and a scroll bar. The main map
// shows the characters of one font (or an allowed list); the favourites map
// shows each favourite in its own font. Registered for form definitions as
// "TCharMapGrid".
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/framework/controls/GraphicControls.h"

class TScrollBar;
class TStrings;

// What the grid asks of the window it sits on.
struct TCharMapOwner {
  // The code the window's code edit holds (-1 none) and showing one there ("" empties it).
  std::function<std::int32_t()> EditCode;
  std::function<void(const std::string& Text)> ShowCode;
  // The subset box: selecting the item of a block (its value, FormatUnset
  // "Specials"); the box's items (name, value as object) to fill.
  std::function<void(std::int32_t Block)> SelectSubset;
  std::function<TStrings*()> SubsetItems;
  // Whether this grid is the active one; making it so.
  std::function<bool()> IsActive;
  std::function<void()> Activate;
  // The window refreshes its buttons; the magnifier shows a cell (a screen
  // rectangle) or hides (nullptr).
  std::function<void()> Refresh;
  std::function<void(const RECT* Cell)> PlaceMagnifier;
};

// Codes in hexadecimal (bit of the "Internal" flags) in the code edit and hints.
constexpr std::int32_t HexCharCodesFlag = 0x100000;
// A code as the code edit shows it: "%x" or decimal by the option.
std::string FormatCharCode(std::int32_t Code);
// The text that draws Code of Font in a cell or the magnifier.
std::u16string CharMapGlyph(const std::string& Font, std::int32_t Code);
// The character height of a glyph font of HalfPoints at PixelsPerInch (0:
// the screen's resolution).
std::int32_t GlyphFontHeight(std::int32_t HalfPoints, std::int32_t PixelsPerInch);

class TCharMapGrid : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  static constexpr std::int32_t Columns = 16;
  explicit TCharMapGrid(TComponent* AOwner);

  TCharMapOwner Owner;
  TScrollBar* ScrollBar = nullptr;
  std::int32_t VisibleRows = 5;
  std::int32_t CellWidth = 30, CellHeight = 32;
  // The characters in display order; for favourites each one's font.
  std::vector<std::uint16_t> Chars;
  std::vector<std::string> CharFonts;
  // The owner's allowed characters (empty: the font's own).
  std::vector<std::uint16_t> Allowed;
  bool UseAllowed = false;
  std::string FontName;
  bool HasCharMap = false;
  // The selection: code (-1 none), its font (favourites) and index.
  std::int32_t SelCode = -1;
  std::string SelFont;
  std::int32_t SelIndex = -1;
  std::int32_t TopRow = 0;
  bool Magnifier = false;
  bool MainMap = true;
  std::uint32_t LastPressTime = 0;
  TNotifyEvent OnDblClick;

  std::int32_t TotalRows() const;
  // Rebuilds the characters from the font (or the allowed list), refills the
  // owner's subsets and keeps the selection when the new list has it.
  void UpdateFonts();
  // Sets the favourites: codes and their fonts.
  void SetFavorites(const std::vector<std::uint16_t>& Codes, const std::vector<std::string>& Fonts);
  // The central selection routine; Hint an index to keep on screen (-1 none).
  void SelectChar(std::int32_t Code, const std::string& Font, std::int32_t Hint, bool ShowMagnifier);
  // The index at a client point: -1 beyond the list, or with Nearest the
  // nearest visible cell.
  std::int32_t HitTest(std::int32_t X, std::int32_t Y, bool Nearest) const;
  // The font of the character at Index (its own for favourites).
  std::string FontOf(std::int32_t Index) const;
  // The index of (Code, Font) or of Code; -1 when absent.
  std::int32_t IndexOf(std::int32_t Code, const std::string& Font) const;
  void SetSize();
  void UpdateScrollRange();
  // One auto-scroll step while the mouse is captured.
  void AutoScrollStep();
  // Puts the magnifier over the selected cell again (or hides it).
  void PlaceMagnifier();
  // The hint over a point (favourites: "font (code)").
  std::string HintAt(std::int32_t X, std::int32_t Y) const;

  void Paint() override;
  void KeyDown(WORD& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void DblClick() override;
  void AfterLoad() override;

 protected:
  ~TCharMapGrid() override;
  void Dispatch(TMessage& Message) override;

 private:
  bool Captured = false;
  void selectIndex(std::int32_t Index, std::int32_t Hint, bool ShowMagnifier);
  void releasePointer();
  void fillSubsets();
  RECT cellRect(std::int32_t Index) const;
  void scrollTo(std::int32_t Row);
};

// The items of the subset box for characters in display order: each block
// met (name, block index) once per run of it, and "Specials" (FormatUnset)
// at the end when a character lies in no block.
struct TSubsetItem {
  std::string Name;
  std::int32_t Block;
};
std::vector<TSubsetItem> SubsetItemsOf(const std::vector<std::uint16_t>& Chars);

// Registers the grid for form definitions.
void RegisterCharMapGrid();
