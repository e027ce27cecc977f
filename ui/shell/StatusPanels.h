#pragma once
// The status bar's arithmetic, apart from its window: the 19 panels with
// their widths and which ones are hidden on a narrow bar, their rectangles,
// the zoom slider's parts and the zoom under a point, the progress cells, the
// panel texts built from what the update pass knows of the active document,
// and the hint of each panel.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/WinGeometry.h"

constexpr int StatusPanelCount = 19;
constexpr std::uint8_t NoStatusPanel = 255;
// Panels 0-13 are placed from the left; 14-18 stay at the right edge.
constexpr int FirstRightPanel = 14;
constexpr int ZoomSliderPanel = 17;
// Panels a left click does something on (panel 2 only while saving is possible).
constexpr std::uint32_t ClickableStatusPanels = 0x5E7EF;
// The shown panels when the options say nothing: 0, 2, 4, 5, 6 and 14-18.
constexpr std::uint32_t DefaultStatusPanels = 0x7C075;
// The same on a screen Width pixels wide at 96 dots per inch: from 1200
// pixels also panels 1, 3 and 9, from 1400 also 11 and 12.
std::uint32_t DefaultStatusPanelsForWidth(std::int32_t Width);

// The panels' names are the interface texts' StatusPanelNames.
// The default widths in pixels at 96 dots per inch.
extern const std::array<std::int32_t, StatusPanelCount> StatusPanelDefaultWidths;

using TPanelWidths = std::array<std::int32_t, StatusPanelCount>;

// The panels to hide so that the shown ones fit in BarWidth: from 13 down
// to 0; panels 14-18 are never hidden.
std::uint32_t HiddenStatusPanels(std::uint32_t Shown, const TPanelWidths& Widths, std::int32_t BarWidth);

// A panel's rectangle (empty for a panel not shown or hidden).
RECT StatusPanelRect(int Panel, std::uint32_t Shown, std::uint32_t Hidden, const TPanelWidths& Widths,
                     std::int32_t BarWidth, std::int32_t BarHeight);

// The panel under a point (the last one, from 18 down, that holds it).
std::uint8_t StatusPanelAt(POINT P, std::uint32_t Shown, std::uint32_t Hidden, const TPanelWidths& Widths,
                           std::int32_t BarWidth, std::int32_t BarHeight);

// ---- The zoom slider.
constexpr std::int32_t ZoomSliderMin = 10, ZoomSliderMax = 500;
enum TSliderPart : std::uint8_t { spZoomOut = 0, spTrack = 1, spThumb = 2, spZoomIn = 3, spNone = 255 };

struct TSliderRects {
  RECT ZoomOut{}, Track{}, Thumb{}, ZoomIn{};
};
// The parts of the slider in panel rectangle Panel at the given zoom; Unit
// is one pixel scaled, Inset the text inset, LineHeight the font's.
TSliderRects StatusSliderRects(const RECT& Panel, std::int32_t Zoom, std::int32_t LineHeight, std::int32_t Unit,
                               std::int32_t Inset);
// The slider part under a point (the thumb before the track).
TSliderPart StatusSliderPartAt(const TSliderRects& R, POINT P);
// The zoom for a point over the track: 100 near its centre, 10-100 in steps
// of 5 on the left half, 100-500 in steps of 10 on the right.
std::int32_t ZoomAtX(const TSliderRects& R, std::int32_t X, std::int32_t Unit);
// One step of a held zoom button.
std::int32_t SteppedZoom(std::int32_t Zoom, bool ZoomIn);

// The Go To window's place for a click on panel 0: "Section" in the draft
// views or on the right half of a document with several sections, else "Page".
const char* StatusGoToPlace(std::uint8_t ViewMode, bool RightHalf, std::int32_t SectionCount);

// ---- The progress bar that may take the bar over.
constexpr std::int32_t ProgressCells = 20;
struct TStatusProgress {
  std::int32_t Minimum = 0, Maximum = 100, Position = 0;
  // The number of lit cells.
  std::int32_t LitCells() const;
  // Stores a position (clamped to the range); true when the bar must repaint
  // because the number of lit cells changed.
  bool SetPosition(std::int32_t NewPosition);
};

// ---- The panels drawn without text.
// Panel 4's icons, each when it applies: a safe copy was made, the document
// was restored from a safe copy, it is encrypted.
struct TStatusIcons {
  bool SafeCopy = false, Restored = false, Encrypted = false;
};
// Their glyphs in the shared strip (10, 11, 12), left to right, one per 15-pixel slot.
std::vector<int> StatusIconGlyphs(const TStatusIcons& Icons);
// What the update pass keeps of spelling for panel 6: the document keeps
// itself out of spell checking; its spell-check state 0-5 (0 while checking
// as you type is off); the animation cycle 0-5.
struct TSpellSnapshot {
  bool Excluded = false;
  std::uint8_t State = 0;
  std::int32_t Cycle = 0;
};
// Panel 6's glyph: 21 plus the state, plus the cycle while checking runs
// (state 5); -1 (nothing) when the document keeps out.
int SpellStatusGlyph(const TSpellSnapshot& Spelling);

// ---- The texts.
// What the update pass knows of the active document for the panel texts.
struct TStatusFacts {
  bool HasDocument = false;
  // 0 print layout, 1 draft, 2 draft wrapped to the window.
  std::uint8_t ViewMode = 0;
  std::int32_t CaretPage = 1;
  std::int32_t PageCount = 1;
  // Pagination stopped at 1000 pages, or has not finished beyond 1000.
  bool PageCountOpen = false;
  std::int32_t CaretSection = 1, SectionCount = 1;
  // The caret's line: its top on the page in twips, its number on the page
  // and in the document, and the caret's offset in it.
  std::int32_t LineTop = 0;
  std::uint8_t Unit = 1;
  std::int32_t LineOnPage = 1, LineInDocument = 1, Offset = 0;
  bool Modified = false;
  bool Overwrite = false;
  std::string Language;  // empty when the selection mixes languages
  std::int64_t CharsNoSpaces = 0, CharsWithSpaces = 0, Words = 0;
  // The sum of the file sizes of the counted documents; no file: HasFile false.
  bool HasFile = false;
  std::int64_t FileSize = 0;
  std::int64_t WritingTimeMs = 0;
  std::int64_t CharsTyped = 0;
  // The writing target: 0 none, 1 words, 2 characters.
  std::uint8_t TargetKind = 0;
  std::int32_t Target = 0;
  std::int32_t TargetProgress = 0;  // at or above Target once reached
  std::int32_t Zoom = 100;
};
// The text of a panel (empty for the panels drawn without text).
std::string StatusPanelText(int Panel, const TStatusFacts& F);

// What the hints need besides the texts.
struct THintFacts {
  bool HasBookmarks = false;
  bool Modified = false;
  // Panel 4: which icons are shown (safe copy, restored, encrypted).
  bool SafeCopy = false, Restored = false, Encrypted = false;
  std::int32_t IconSlot = 0;  // the 15-pixel slot under the mouse
  // Panel 6: the spell-check state 0-5; the document excludes itself.
  std::uint8_t SpellState = 0;
  bool SpellExcluded = false;
  // Panels 7-10: 0 the document, 1 selected documents, 2 the selection.
  std::uint8_t CountSource = 0;
  bool SpeedShown = false;
  bool TargetNegative = false;
  std::string CommandHint;  // panels 14-16: the view command's hint with its hot key
  TSliderPart SliderPart = spNone;
  std::int32_t ZoomAtMouse = 100;
};
std::string StatusPanelHint(int Panel, const THintFacts& F);

// What a right click on a panel opens: the list of bookmarks (panels 0 and 1
// of a document with bookmarks), the language drop-down (panel 5 when
// languages exist), or a menu resource: "STATBAR_SPLCHCK" (panel 6 unless
// the document excludes itself from spell-checking), "STATBAR_WRITINGDATA"
// (panels 11 and 12), else "STATBAR".
enum class TStatusPopupKind : std::uint8_t { Menu, Bookmarks, Languages };
struct TStatusPopup {
  TStatusPopupKind Kind = TStatusPopupKind::Menu;
  const char* Menu = "STATBAR";
};
TStatusPopup StatusPopupFor(std::uint8_t Panel, bool HasBookmarks, bool HasLanguages, bool SpellExcluded);

// The context panel: what the highlighting of the instances of the selected
// text has found. Scanning: the search still runs (Steps of it so far);
// Finished: it ended with Count instances.
struct TContextPanelFacts {
  bool Scanning = false, Finished = false;
  std::int32_t Count = 0;
  std::int32_t Steps = 0;
  bool HeaderFooter = false;  // a header or footer is being edited
};
// The panel's hyper-text (link 1 the count, 2 the options, 3 help, 4
// close); empty when there is nothing to say (no search, or one that ended
// with no other instance).
std::string StatusContextMessage(const TContextPanelFacts& F);
// Where a context panel Width wide goes on a bar Right pixels wide whose
// panels lie at Panels (empty rectangles for hidden ones): after the last
// panel of 0-13 and before the first of 14-18; else ending before one of
// 14-18 or at the bar's end, over the panels before it; else over the whole bar.
RECT StatusContextRect(const std::array<RECT, StatusPanelCount>& Panels, std::int32_t Width, std::int32_t Right,
                       std::int32_t Top, std::int32_t Bottom);
