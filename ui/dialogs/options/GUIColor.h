#pragma once
// The interface background colour picker: `TGUIColorPalComboBox` shows the
// current toolbar background and opens, instead of a list, the pop-up
// `TGUIColorPalForm` with the palette `TGUIColorPal`: a light and a dark
// family ("Light", "Dark"), seven preset swatches of each, R, G and B track
// bars and a preview. A chosen colour goes into the current toolbar layout
// at once; the toolbars are rebuilt once the choice has settled (a track bar
// that rests for 200 ms, a click, or the pop-up closing).
#include <array>
#include <cstdint>

#include "core/graphics/Graphics.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/Form.h"

class TLabel;
class TRadioButton;
class TTrackBar;

// The preset colours (0x00BBGGRR), light first.
extern const std::array<TColor, 7> LightGUIColors;
extern const std::array<TColor, 7> DarkGUIColors;
// A background is painted as it is when light, as the toolbar base colour
// derived from it when dark.
TColor PaintedGUIColor(TColor Color);

// What the palette remembers between choices: the last light and dark
// colours, and a change not yet applied with the time of the last slider
// move (Slid false: the change came from a click and settles at once).
class TGUIColorChoice {
 public:
  TColor Current = 0xFFFFFF;
  TColor LastLight = 0xFFFFFF;
  TColor LastDark = 0;
  bool Pending = false;
  bool Slid = false;
  std::uint32_t MovedAt = 0;

  // The current colour becomes the remembered one of its family.
  void Show(TColor Color);
  // Choices; each answers whether the colour changed (then it is pending).
  bool ChooseLight();
  bool ChooseDark();
  bool ChoosePreset(TColor Color);
  // Channel 0 red, 1 green, 2 blue takes Value; Now is the move's time.
  bool MoveChannel(std::int32_t Channel, std::int32_t Value, std::uint32_t Now);
  // At Now: whether a pending change has settled (then it is no longer
  // pending and must be applied). A slider change settles after more than
  // 200 ms of rest.
  bool Settle(std::uint32_t Now);
  // The range of the track bars for the current family.
  std::int32_t RangeMin() const;
  std::int32_t RangeMax() const;
  std::int32_t TickStep() const;

 private:
  bool change(TColor Color, std::uint32_t Now);
};

class TGUIColorPal : public TCustomControl {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TGUIColorPal(TComponent* AOwner);

  TGUIColorChoice Choice;
  TRadioButton* LightBtn = nullptr;
  TRadioButton* DarkBtn = nullptr;
  std::array<TTrackBar*, 3> Bars{};
  std::array<TLabel*, 3> BarLabels{};
  std::array<RECT, 14> Swatches{};
  RECT Preview{};
  std::int32_t HotSwatch = -1;
  // Fired after a settled change went into the toolbars.
  TNotifyEvent OnApplied;

  // Shows the current toolbar colour (after it changed elsewhere).
  void ShowColor(TColor Color);
  // The choices of the controls.
  void LightClick();
  void DarkClick();
  void SwatchClick(std::int32_t Index);
  void BarChange(std::int32_t Channel);
  // One step of the 10 ms timer; also called with the pop-up closing
  // (Force) so that a pending change is applied at once.
  void CheckPending(bool Force);
  std::int32_t SwatchAt(std::int32_t X, std::int32_t Y) const;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;

 protected:
  void Dispatch(TMessage& Message) override;

 private:
  void chosen(bool Changed);
  void apply();
  bool showing_ = false;
};

// The borderless pop-up around the palette; it never takes the activation
// by a click, hides on Escape and when the focus leaves it.
class TGUIColorPalForm : public TForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TGUIColorPalForm(TComponent* AOwner);
  TGUIColorPal* Pal = nullptr;
  TWinControl* FocusControl = nullptr;
  void ShowAt(std::int32_t Left, std::int32_t Top);
  // Hides the pop-up, applying a pending change first.
  void ClosePopup(bool FocusOwner);

 protected:
  ~TGUIColorPalForm() override = default;
  void Dispatch(TMessage& Message) override;
  // A change still settling is applied while the palette exists.
  void BeforeDestruction() override;
};

class TGUIColorPalComboBox : public TComboBox {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TGUIColorPalComboBox(TComponent* AOwner);
  TGUIColorPalForm* PopupForm = nullptr;
  void DrawItem(std::int32_t Index, RECT Rect, TOwnerDrawState State) override;
  void DropDown() override;

 protected:
  ~TGUIColorPalComboBox() override;
  void Dispatch(TMessage& Message) override;
};

// Lets form definitions name TGUIColorPalComboBox.
void RegisterGUIColorPalComboBox();
