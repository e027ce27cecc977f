#pragma once
// The colour dialog, drawn by the program: the basic colours, sixteen custom
// colours, a spectrum of hue and saturation with a luminosity bar beside it,
// the colour itself, edits for hue, saturation and luminosity (0-240, hue
// below 240) and for red, green and blue (0-255), and a button that puts the
// colour into the custom colours.
#include <array>
#include <cstdint>
#include <vector>

#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/Form.h"

// Hue, luminosity and saturation on the dialog's 0-240 scale.
struct THLS {
  int H = 0;
  int L = 0;
  int S = 0;
  bool operator==(const THLS&) const = default;
};
constexpr int HLSMax = 240;
// The hue a grey gets (it has none of its own).
constexpr int UndefinedHue = HLSMax * 2 / 3;
THLS RGBToHLS(COLORREF Color);
COLORREF HLSToRGB(const THLS& Value);

// A custom colour never set is stored as this and shown white.
constexpr std::uint32_t UnsetCustomColor = 0xFFFFFFFFu;
constexpr int CustomColorCount = 16;

// A grid of colour cells; a click or an arrow key picks one.
class TColorSwatches : public TCustomControl {
 public:
  TColorSwatches(TComponent* AOwner, int Cols, int Rows);
  std::vector<COLORREF> Colors;
  int Cols, Rows;
  int Selected = -1;
  TNotifyEvent OnSelect;
  RECT CellRect(int Index) const;
  void Select(int Index);
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The arrows move the choice from cell to cell.
  void KeyDown(WORD& Key, TShiftState Shift) override;

 protected:
  ~TColorSwatches() override = default;
  void Dispatch(TMessage& Message) override;
  void Pick(int Index);
};

// Hue across, saturation up; the cross marks the current pair.
class TColorSpectrum : public TCustomControl {
 public:
  explicit TColorSpectrum(TComponent* AOwner);
  THLS Value;
  TNotifyEvent OnPick;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  ~TColorSpectrum() override = default;
  void PickAt(int X, int Y);
  bool Tracking = false;
};

// The luminosity of the current hue and saturation, bright at the top; the
// arrow beside it marks the current luminosity.
class TLuminosityBar : public TCustomControl {
 public:
  explicit TLuminosityBar(TComponent* AOwner);
  THLS Value;
  TNotifyEvent OnPick;
  static constexpr int BarWidth = 14;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

 protected:
  ~TLuminosityBar() override = default;
  void PickAt(int Y);
  bool Tracking = false;
};

// The chosen colour, framed.
class TColorSample : public TCustomControl {
 public:
  explicit TColorSample(TComponent* AOwner) : TCustomControl(AOwner) {}
  COLORREF Value = 0;
  void Paint() override;

 protected:
  ~TColorSample() override = default;
};

class TColorDlgForm : public TForm {
 public:
  explicit TColorDlgForm(TComponent* AOwner);

  TColorSwatches* Basic = nullptr;
  TColorSwatches* Custom = nullptr;
  TColorSpectrum* Spectrum = nullptr;
  TLuminosityBar* Luminosity = nullptr;
  TColorSample* Sample = nullptr;
  TEdit* HueEdit = nullptr;
  TEdit* SatEdit = nullptr;
  TEdit* LumEdit = nullptr;
  TEdit* RedEdit = nullptr;
  TEdit* GreenEdit = nullptr;
  TEdit* BlueEdit = nullptr;
  TButton* OKButton = nullptr;
  TButton* CancelButton = nullptr;
  TButton* AddButton = nullptr;

  // The colour shown; setting it updates every part.
  COLORREF Color() const { return Current; }
  void SetColor(COLORREF Value);
  void SetHLS(const THLS& Value);
  std::array<std::uint32_t, CustomColorCount> CustomColors() const;
  void SetCustomColors(const std::array<std::uint32_t, CustomColorCount>& Colors);
  // Puts the colour into the chosen custom cell, or else the next one.
  void AddToCustomColors();

 protected:
  ~TColorDlgForm() override = default;

 private:
  void Display(COLORREF Color, const THLS& Hls, TControl* Source);
  void EditChanged(TEdit* Edit);
  COLORREF Current = 0;
  THLS CurrentHLS;
  int NextCustom = 0;
  // As stored: a cell never set keeps its mark.
  std::array<std::uint32_t, CustomColorCount> CustomValues{};
  bool Updating = false;
};
