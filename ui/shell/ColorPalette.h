#pragma once
// The program's one colour picker: `TColorPal`, a grid of the user's palette
// colours with up to two special items above it ("Auto", "(None)", "(Any)"),
// a custom row for a current colour the palette lacks, and the buttons
// "More Colors..." and "Customize..."; `TColorPalForm`, the borderless pop-up
// that holds it under the toolbars' colour buttons; `TColorPalComboBox`, the
// dialogs' colour box whose drop-down is that pop-up; and the palette editor
// "Customize Colors". Where everything goes is computed by LayoutColorPal
// apart from the windows.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "ui/commands/CommandIds.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/forms/Form.h"

class TSpeedButton;
class TBevel;
class TLabel;

// No colour or mixed values; as the current colour, nothing is chosen.
constexpr std::uint32_t NoColorMarker = 0x80000000u;
// In a swatch: no swatch. As a colour: any colour.
constexpr std::uint32_t NoSwatchMarker = 0xFE000000u;

struct PalSpecialItem {
  std::uint32_t Color = AutoColorMarker;
  std::uint32_t SwatchColor = NoSwatchMarker;
  std::string Caption;
  TSpeedButton* Button = nullptr;
};

// What the palette shows and where.
struct TColorPalInput {
  const std::vector<std::uint32_t>* Palette = nullptr;  // entry 0 the automatic marker
  std::array<std::uint32_t, 2> SpecialColors{AutoColorMarker, AutoColorMarker};
  bool ShowSpecial1 = true, ShowSpecial2 = false;
  std::uint32_t CurrentColor = NoColorMarker;
  std::int32_t CellSize = 21;  // ScaleUI(21)
  std::int32_t LabelWidth = 0, LabelHeight = 0;  // "Custom color:"
};
struct TColorPalCell {
  RECT Bounds{};
  std::uint32_t Color = 0;
};
struct TColorPalLayout {
  std::int32_t Width = 0, Height = 0;
  std::vector<RECT> Specials;
  std::vector<TColorPalCell> Cells;  // the custom cell last when Custom
  bool Custom = false;
  RECT Separator{}, AddButton{};
  POINT Label{};
  RECT MoreColors{}, Customize{};
};
// True when Current needs the custom row: it is a colour, not in the palette
// and not a shown special item's colour.
bool NeedsCustomColor(const TColorPalInput& In);
TColorPalLayout LayoutColorPal(const TColorPalInput& In);

// The palette's hint of a colour: its name, with the hot key that applies
// it as the font (705) or highlight (704) colour in parentheses.
std::string ColorCellHint(std::uint32_t Color, TCommandId CommandId);

class TColorPal : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TColorPal(TComponent* AOwner);

  std::array<PalSpecialItem, 2> SpecialItems{};
  std::uint8_t ShowSpecial1 = 1, ShowSpecial2 = 0;
  std::vector<TSpeedButton*> ColorButtons;
  TBevel* CustomSeparator = nullptr;
  TLabel* CustomLabel = nullptr;
  TSpeedButton* AddCustomButton = nullptr;
  TSpeedButton* MoreColorsButton = nullptr;
  TSpeedButton* CustomizeButton = nullptr;
  std::uint32_t CurrentColor = NoColorMarker;
  TCommandId CommandId = 0;
  TNotifyEvent OnLayoutChanged, OnColorSelected, OnDialogDone, OnPaletteChanged;
  // The palette edited and shown (the options' list unless a test sets one).
  std::vector<std::uint32_t>* Palette = nullptr;
  TColorPalLayout Layout;

  void Rebuild();
  void UpdateDownStates();
  // Choosing a cell or special item (the button's Tag is its colour).
  void ColorClick(TObject* Sender);
  void AddCustomColorClick();
  void MoreColorsClick();
  void CustomizeClick();
  // The face with a one-pixel frame in the dark shadow colour, and a focus
  // frame inside it while the palette has the keyboard.
  void Paint() override;
  // In a dialog that lets it take the focus (TabStop), the arrow keys move the
  // choice to the next colour or special item in that direction, as a click
  // on it would.
  void KeyDown(WORD& Key, TShiftState Shift) override;

 protected:
  ~TColorPal() override;
  void Dispatch(TMessage& Message) override;
};

// The borderless pop-up around a palette; it never takes the activation.
class TColorPalForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TColorPalForm(TComponent* AOwner);
  TWinControl* FocusControl = nullptr;
  TColorPal* Pal = nullptr;
  void PalResize();
  void PalDone();
  void ShowAt(std::int32_t Left, std::int32_t Top);
  // Handles messages until the form is hidden.
  void RunUntilHidden();

 protected:
  void Dispatch(TMessage& Message) override;
};

// A form definition names it "TColorPalComboBox" (RegisterColorPalComboBox)
// and may set "NoneItem = true"; dialogs that cannot see this class read and
// set the chosen colour through its published property "CurrentColor".
class TColorPalComboBox : public TComboBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TColorPalComboBox(TComponent* AOwner);
  TColorPalForm* PopupForm = nullptr;
  TColorPal* Pal = nullptr;
  // The palette's CurrentColor; setting it repaints the box.
  std::uint32_t ReadCurrentColor() const;
  void WriteCurrentColor(std::uint32_t Color);
  // The first special item is "(None)": no colour (0x80000000), shown with
  // the window colour as its swatch.
  bool ReadNoneItem() const;
  void WriteNoneItem(bool On);
  void PalColorSelected();
  void DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) override;
  void DropDown() override;

 protected:
  ~TColorPalComboBox() override;
  // The box has no items: its edit part is drawn from the palette's colour.
  void Dispatch(TMessage& Message) override;
};

// Lets form definitions name TColorPalComboBox.
void RegisterColorPalComboBox();

// What the colour box draws in its edit part.
struct TColorBoxLook {
  bool Swatch = false;
  RECT SwatchRect{};
  std::uint32_t Fill = 0;
  std::string Caption;  // a special item's caption, "" none
};
TColorBoxLook ColorBoxLook(std::uint32_t Current, const std::array<PalSpecialItem, 2>& Specials, const RECT& Item);

// The list the palette editor works on: the palette's colours without the
// automatic entry, and the selected index (-1 none).
class TColorPalEditList {
 public:
  std::vector<std::uint32_t> Colors;
  std::int32_t Selected = -1;
  explicit TColorPalEditList(const std::vector<std::uint32_t>& Palette);
  // Back into a palette with the automatic entry first.
  std::vector<std::uint32_t> ToPalette() const;
  bool CanChange() const { return Selected >= 0 && Selected < static_cast<std::int32_t>(Colors.size()); }
  bool CanMoveUp() const { return CanChange() && Selected > 0; }
  bool CanMoveDown() const { return CanChange() && Selected < static_cast<std::int32_t>(Colors.size()) - 1; }
  void New(std::uint32_t Color);
  void Change(std::uint32_t Color);
  void Delete();
  void MoveUp();
  void MoveDown();
  void RestoreDefault();
};

// The palette editor ("Customize Colors") run modally on Palette; true on OK.
bool CustomizeColorPalette(std::vector<std::uint32_t>& Palette);
