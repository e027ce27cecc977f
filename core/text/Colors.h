#pragma once
// Colours of the interface: colour schemes (14 colours, each fixed or
// default), palettes made from them, the colour manager with its screen and
// print palettes, and colour names.
//
// A colour is 0x00BBGGRR. In documents 0xFF000000 is the automatic colour.
#include "core/texts/UITexts.h"
#include <cstdint>
#include <memory>
#include <string>

#include "core/containers/Object.h"

struct HBRUSH__;

constexpr int SchemeColorCount = 14;
constexpr std::int32_t DefaultSchemeColor = -1;
constexpr int BuiltInSchemeCount = 17;
constexpr int ColorNameCount = 139;

// Indexes of the interface colours.
enum TSchemeColor : int {
  scAutoText, scSelection, scSpecialSymbol, scPageBackground, scPageMarginBorder, scInterpageSpace, scPageBorder,
  scRulerBackground, scRulerMargin, scRulerCore, scRulerText, scRulerTabPosition, scRulerGrayedTabPosition,
  scRulerNewTabPosition
};

// The names under which the options list the 14 colours.
// The scheme colours' names are the interface texts' UIColorElementNames.
// Defaults: high byte 0 = a system colour index, 0xFF = the colour in the low 24 bits.
extern const std::uint32_t SchemeColorDefaults[SchemeColorCount];

// Where system colours come from (the display's current colours). Until set,
// the classic colours of the window (5) and window text (8) answer.
using TSysColorSource = std::uint32_t (*)(int Index);
void SetSysColorSource(TSysColorSource Source);

class TColorScheme : public TObject {
 public:
  TColorScheme();
  std::string Name;
  std::int32_t Colors[SchemeColorCount];

  // Reads the text form; every colour the text holds is read (up to 14),
  // the rest stay default.
  void LoadFromText(const std::string& Text);
  void Assign(const TColorScheme& Source);
  // The colour, or the default of that item.
  std::int32_t GetColor(int Index) const;
};

// 8 upper-case hex digits a colour, FFFFFFFF for default, up to the last set colour.
std::string ColorSchemeToText(const TColorScheme& Scheme);

struct TBuiltInScheme {
  const char* Name;
  const char* Text;
};
extern const TBuiltInScheme BuiltInSchemes[BuiltInSchemeCount];
// The scheme used while printing and for print preview.
void MakePrintScheme(TColorScheme& Scheme);

class TPaletteColor : public TObject {
 public:
  TPaletteColor() = default;
  ~TPaletteColor() override;
  TPaletteColor(const TPaletteColor&) = delete;
  TPaletteColor& operator=(const TPaletteColor&) = delete;

  std::int32_t Color = 0;
  // Drops the brush and takes the new colour.
  void SetColor(std::int32_t NewColor);
  // The solid brush of the colour (a GDI brush), made on first request; the entry owns it.
  HBRUSH__* GetBrush();

 private:
  HBRUSH__* brush_ = nullptr;
};

class TColorPalette : public TObject {
 public:
  TPaletteColor Entries[SchemeColorCount];
  void LoadScheme(const TColorScheme& Scheme);
};

class TColorManager : public TObject {
 public:
  TColorManager();
  std::unique_ptr<TColorPalette> ScreenPalette;
  std::unique_ptr<TColorPalette> PrintPalette;  // made on first use
  TColorPalette* ActivePalette = nullptr;

  static bool SchemesEqual(const TColorScheme& A, const TColorScheme& B);
  void UseScreenColors();
  void UsePrintColors();
  // The screen palette takes the current scheme; an existing print palette is
  // made again; then every open document is laid out and repainted
  // (ColorServices().RelayoutAll).
  void ApplyColorScheme(const TColorScheme& Current);
  // "Auto", a colour name, or "RGB(r,g,b)".
  static std::string GetColorName(std::int32_t Color);
};

// The one colour manager of the run, made on first use.
TColorManager* GetColorManager();

// What the colour manager asks of the application: laying out and repainting
// every open document (the document dispatcher installs it).
struct TColorServices {
  void (*RelayoutAll)() = nullptr;
};
TColorServices& ColorServices();

// The colour names are the interface texts' NamedColors, sorted by colour value.
