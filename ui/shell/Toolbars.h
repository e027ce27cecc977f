#pragma once
// Toolbar layouts: the 30 toolbars of the band (names, stored numbers,
// default command lists, rows and widths), `TToolbarSettings` (one layout
// style with its tagged binary record), the layout queries the band and the
// toolbars size themselves by, and the interface colours derived from the
// toolbar background.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/graphics/Graphics.h"
#include "ui/commands/CommandIds.h"

class TSettingsStorage;

constexpr int ToolbarCount = 30;
constexpr int HelpToolbar = 28;
constexpr int DocumentBarToolbar = 29;
constexpr int ClassicToolbar = 7;
constexpr int FirstContextToolbar = 10;
constexpr int LastContextToolbar = 27;
// The rows a band at the top may have.
constexpr int MaxCommandRows = 5;

// Glyph-only ids of the lists: a separator and a row break.
constexpr TCommandId ToolbarSeparatorId = 150100;
constexpr TCommandId ToolbarRowBreakId = 150101;

// The names are `ToolbarNames` of core/texts/UITexts.h ("\r" marks a line break).
// The number each toolbar is stored under (1-30).
extern const std::array<std::int32_t, ToolbarCount> ToolbarNumbers;
// The index of a stored toolbar number, -1 when no toolbar has it.
int ToolbarIndexOfNumber(std::int32_t Number);

// The default command lists (each ends at its first 0) and the one list of
// the classic style's single toolbar.
const std::vector<TCommandId>& DefaultToolbarCommands(int Index);
const std::vector<TCommandId>& ClassicToolbarCommands();

// The split buttons: a button followed by an arrow that opens a menu.
bool IsSplitButtonId(TCommandId Id);
extern const std::array<TCommandId, 28> SplitButtonIds;

// The five toolbar combo boxes.
struct TToolbarComboInfo {
  TCommandId Id;
  bool DropDownList;  // false: editable drop-down
  std::array<std::int32_t, 6> Widths;  // by width column
  std::int32_t ListMargin;
};
extern const std::array<TToolbarComboInfo, 5> ToolbarComboBoxes;
const TToolbarComboInfo* FindToolbarComboBox(TCommandId Id);

// Pixel tables given for 96 dots per inch; RescaleToolbarLayoutConstants
// scales them to the screen (from the tables as given, so a second call
// changes nothing).
struct TToolbarLayoutConstants {
  std::array<std::array<std::int32_t, 6>, ToolbarCount> ToolbarWidths;
  std::array<std::int32_t, 6> SideBandWidths;
  std::array<std::array<std::int32_t, 6>, 5> ComboWidths;
  std::int32_t LeastToolbarWidth;
  // The extended tip's start and least widths.
  std::int32_t TipStartWidth = 300, TipLeastWidth = 100;
  // The heights of the previews beside the style and font lists, in the
  // order of ToolbarComboBoxes (0: the box has none of a fixed height).
  std::array<std::int32_t, 5> ComboPreviewHeights{};
};
TToolbarLayoutConstants& ToolbarLayoutConstants();
void RescaleToolbarLayoutConstants();
// Default rows of each toolbar in a side band.
extern const std::array<std::int32_t, ToolbarCount> DefaultSideRows;

// The sizes every toolbar shares, set from the current layout when the glyph
// strip is loaded: glyph G, square button B, spacing S, narrow width N (of
// separators and split arrows).
struct TToolbarMetrics {
  std::int32_t Glyph = 24;
  std::int32_t Button = 30;
  std::int32_t Spacing = 2;
  std::int32_t Narrow = 11;
  std::int32_t NarrowGlyph = 9;
  std::int32_t Hatch = 6;
  // The column of the width tables: 2 x button size + compact spacing.
  std::int32_t WidthColumn = 3;
};
TToolbarMetrics& ToolbarMetrics();
// Metrics for a button size (0-2) and spacing (compact or not) at the
// screen's DPI.
TToolbarMetrics ComputeToolbarMetrics(std::int32_t ButtonSize, bool Compact);

// What the layout queries read of the screen; tests set their own.
struct TToolbarScreen {
  std::int32_t Width = 0;  // 0: the system's screen width
  std::int32_t VScrollWidth = 0;  // 0: the system's scroll-bar width
  std::int32_t PixelsPerInch = 0;  // 0: the screen's
};
TToolbarScreen& ToolbarScreen();
std::int32_t ToolbarScreenWidth();

class TToolbarSettings {
 public:
  explicit TToolbarSettings(std::uint8_t Style);

  // A combo-box width record as stored: 12 bytes.
  struct TComboWidth {
    std::int32_t ToolbarNumber;
    std::int32_t Id;
    std::int32_t Width;
  };

  std::uint8_t Style;
  bool Customized = false;
  bool CustomizeContextToolbars = false;
  std::uint8_t IconBrightness = 1;
  std::uint8_t CommandRows = 3;
  bool CompactSpacing = true;
  std::uint8_t ButtonSize = 0;
  std::vector<std::int32_t> DisabledToolbars;
  bool Banners = true;
  bool AdvancedTooltips = true;
  std::array<std::int32_t, ToolbarCount> ToolbarWidths{};
  std::array<std::int32_t, ToolbarCount> SideRows{};
  // Empty with HasOwnCommands false: the toolbar's default list.
  std::array<std::vector<TCommandId>, ToolbarCount> CommandLists;
  std::array<bool, ToolbarCount> HasOwnCommands{};
  TColor BackgroundColor = 0xFFFFFF;
  std::int32_t SideBandWidth = 0;
  std::vector<TComboWidth> ComboWidths;

  // The defaults of the style.
  void Reset();
  // The band's rows at the top when nothing else is chosen.
  std::uint8_t DefaultCommandRows() const { return Style == 0 ? 3 : 2; }
  void Assign(const TToolbarSettings& Other);

  // The stored record: tagged records of uint16 tag, uint16 length, data.
  void LoadFromBytes(const std::uint8_t* Data, std::size_t Size);
  std::vector<std::uint8_t> SaveToBytes() const;
  // Reads and writes the binary value Name of the storage's open section.
  void Load(TSettingsStorage& Storage, const std::string& Name);
  void Save(TSettingsStorage& Storage, const std::string& Name) const;

  bool IsDisabled(int Index) const;
  // The commands a toolbar holds: its own list, the classic list for the
  // classic style's toolbar, else its default list.
  const std::vector<TCommandId>& CommandsOf(int Index) const;

  // Layout queries (widths in pixels at the screen's DPI).
  std::int32_t DefaultToolbarWidth(int Index, bool ClassicRule = true) const;
  std::int32_t GetToolbarMinWidth(int Index) const;
  std::int32_t GetToolbarWidth(int Index) const;
  std::int32_t GetSideBandWidth() const;
  std::int32_t GetSideToolbarRows(int Index) const;
  std::int32_t GetComboBoxWidth(int Index, TCommandId Id) const;
  void SetComboBoxWidth(int Index, TCommandId Id, std::int32_t Width);

  // The width the document bar asks for (set by the document bar).
  static std::int32_t DocumentBarWidth;
};

// The two layouts (0 "Tool bands", 1 "Classic toolbars") and the one the
// option "ToolbarStyle" chooses.
struct TToolbarLayouts {
  TToolbarSettings Bands{0};
  TToolbarSettings Classic{1};
  std::int32_t Style = 0;
  TToolbarSettings& Current() { return Style == 1 ? Classic : Bands; }
};
TToolbarLayouts& ToolbarLayouts();
inline TToolbarSettings& CurrentToolbarSettings() { return ToolbarLayouts().Current(); }

// ---- Colours -------------------------------------------------------------------

// Red, green and blue each at most 80.
bool IsDarkColor(TColor Color);

// The colours the interface draws with, derived from the toolbar background
// (light or dark set), and the shade and text colours of owner-drawn menus.
struct TToolbarColors {
  bool Dark = false;
  std::array<TColor, 10> Interface{};  // first .. tenth interface colour
  std::int32_t StockBrush = 2;  // GRAY_BRUSH, or LTGRAY_BRUSH on dark toolbars
  TColor MenuShade = 0;
  TColor MenuText = 0;
  TColor MenuDisabledText = 0;
};
const TToolbarColors& ToolbarColors();
// Sets ToolbarColors from the current layout's background colour.
void ApplyToolbarColors();
// The colours for a background colour whose toolbar base colour is Base.
TToolbarColors ComputeToolbarColors(TColor Background, TColor Base);
// Moves X away from Shade so that it stays readable on it.
TColor MoveColorAwayFrom(TColor X, TColor Shade);

// The toolbar base colour computed from a layout background colour: each
// channel mixed with white by the colour's darkness.
struct TToolbarBackground {
  TColor Color = 0xFFFFFF;
  float Darkness = 0;  // T
  std::uint8_t R = 255, G = 255, B = 255;  // the layout colour's channels
};
TToolbarBackground ComputeToolbarBackground(TColor LayoutColor);
// Unchanged for a colour that is not dark, else the toolbar base colour it gives.
TColor GetToolbarBaseColorFor(TColor Color);
