#pragma once
// TFormatPalManager: the Control Board's "Format Palette" page. The palette's
// items (FormatPalette.h) in an owner-drawn list, each drawn in its own
// formatting; a "Popup descriptions" check box and two buttons that move the
// highlighted item up or down. Clicking an item with the Format Brush on
// loads the item into the brush; double-clicking applies it to the
// selection, or loads it into the brush when nothing is selected. The page
// answers the palette's command runners (add, edit, delete, restore, apply,
// load into the brush).
//
// The Control Board keeps its page table in ui/panels; the program's panel
// set-up puts this page's entry points into it (page 8).
#include <cstdint>
#include <memory>
#include <string>

#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ProgramLists.h"

class TCheckBox;
class TCommandBarButton;
class TFormatPalManager;
class TMenuItem;
class TServiceBitmap;
class TNonDlgLabel;
struct RECT;

class TFormatPalListBox : public TListBoxEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  TFormatPalListBox(TComponent* AOwner, TFormatPalManager* Page);

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  TFormatPalManager* Page = nullptr;
};

class TFormatPalManager : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TFormatPalManager(TComponent* AOwner);
  ~TFormatPalManager() override;

  TNonDlgLabel* Caption = nullptr;
  TFormatPalListBox* List = nullptr;
  TCheckBox* Descriptions = nullptr;
  TCommandBarButton* UpButton = nullptr;
  TCommandBarButton* DownButton = nullptr;
  // The row to highlight after the next refill.
  std::int32_t SelectAfterRefill = 0;
  bool NeedsScrollBar = false;

  void RefreshList();
  void UpdateColors();
  void Layout();
  void DrawItem(std::int32_t Index, RECT R, std::uint16_t State);
  void ListClick();
  void ListDblClick();
  // Moves the highlighted item by Delta rows (-1 up, +1 down).
  void MoveItem(std::int32_t Delta);
  std::int32_t Highlighted();
  // The hint of a row ("" none).
  std::string RowHint(std::int32_t Row);
  void Paint() override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  // The off-screen bitmap a row is drawn in.
  std::unique_ptr<TServiceBitmap> RowSurface;
  void drawRow(std::int32_t Index, const RECT& Row, bool Marked, bool Selected);
};

// The Control Board page the palette fills.
constexpr std::int32_t FormatPaletteBoardPage = 8;

// The palette changed (its list is refilled at the next refresh) or only
// its brush marks did (the list is repainted).
void MarkFormatPaletteChanged();
void MarkFormatPaletteRepaint();

// The page's refresher and the page (nil until made).
void RefreshFormatPalettePage(TFormatPalManager& Page);
TFormatPalManager* FormatPalettePage();
TControl* MakeFormatPalettePage(TComponent* Owner);

// The palette's actions behind its commands; each changes the palette (and
// marks it customised) only when confirmed.
void AddPaletteItem();
void EditPaletteItem(std::int32_t Item, std::int32_t Command);
void DeletePaletteItem(std::int32_t Item);
void RestoreDefaultPalette();
void ApplyPaletteItem(std::int32_t Item);
void LoadFormatBrushFromPaletteItem(std::int32_t Item);
// The Format Brush drop-down's items: one per palette item in its own
// formatting; a click applies it to the selection, or loads the brush.
void FillFormatBrushMenu(TMenuItem* Root);
// Fills the palette's command runners, its hot keys and the drop-down.
void InstallFormatPalettePage();
