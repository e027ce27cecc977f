#pragma once
// The document window's decisions that need no window: where the next
// window goes, which rulers and scroll bars show and where the document view
// lies, whether closing asks to save, and what an Alt+keypad code inserts.
// TDocForm feeds them its present state; tests feed them tables.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gdi/GdiTypes.h"

// ---- Cascade placement ----
// The next cascade position, which the main window keeps for all windows.
struct TCascadeState {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};
// Moves the cascade position on for a new window and answers the window's
// normal-position rectangle. OnlyChild: the new window is the only one.
// Step: sizing frame plus caption button height. Width, Height: the area
// left for document windows. MinWidth, MinHeight: the minimum window size.
RECT NextCascadeRect(TCascadeState& State, bool OnlyChild, std::int32_t Step, std::int32_t Width,
                     std::int32_t Height, std::int32_t MinWidth, std::int32_t MinHeight);

// ---- Rulers, scroll bars and the view ----
struct TViewLayoutInput {
  RECT Client{0, 0, 0, 0};
  bool RenderOnly = false;
  std::uint8_t ViewMode = 0;    // 0 print layout, 1 draft, 2 draft wrapped to the window
  std::uint8_t ZoomMode = 0;    // 1-4 fit modes
  std::uint8_t ScrollBars = 3;  // 0 none, 1 horizontal, 2 vertical, 3 both
  bool RulerOption = false, VerRulerOption = false;
  bool HideRulers = false, HideScrollBars = false;  // full screen or toolbar customization
  // Sizes of the controls (0 for a ruler the window does not have).
  std::int32_t RulerHeight = 0, VerRulerWidth = 0;
  std::int32_t VBarWidth = 0, HBarHeight = 0;
  // The bars' visibility before the arrangement (the width test reads the view with them).
  bool HBarWasShown = false, VBarWasShown = false;
  // The width the content needs (draft: margin and text; print layout: widest page + 20).
  std::int32_t NeededWidth = 0;
  // The vertical bar's maximum exceeds its minimum.
  bool VBarHasRange = false;
};

struct TViewLayout {
  bool RulerVisible = false, VerRulerVisible = false;
  bool VBarAllowed = false, HBarShown = false, VBarShown = false;
  bool CornerEnabled = false;  // the vertical bar's square beside the horizontal bar
  RECT HBarBounds{0, 0, 0, 0}, VBarBounds{0, 0, 0, 0};
  RECT RulerBounds{0, 0, 0, 0}, VerRulerBounds{0, 0, 0, 0};
  RECT ViewRect{0, 0, 0, 0};  // left, top, right, bottom in client pixels
};

// The view rectangle for controls of the given visibility (ComputeViewRect).
RECT ComputeViewRectFor(const RECT& Client, bool RenderOnly, bool RulerVisible, std::int32_t RulerHeight,
                        bool VerRulerVisible, std::int32_t VerRulerWidth, bool VBarVisible, std::int32_t VBarWidth,
                        bool HBarVisible, std::int32_t HBarHeight);
// The whole arrangement (ArrangeControls followed by SetViewArea).
TViewLayout PlanViewLayout(const TViewLayoutInput& In);

// ---- Closing ----
enum class TCloseAnswer : std::uint8_t { Refuse, Close, Ask };
struct TCloseFacts {
  bool CustomizationMode = false;
  bool DriveRemovalClose = false;
  bool Modified = false;
  bool IsClippyBank = false;
  std::int32_t HistoryCount = 0;     // operations in the history
  std::int32_t FirstUndoName = -1;   // undo name of the first operation (-1 none)
  std::int32_t DoneSinceSave = 0;    // operations done since the last save
  std::int32_t LastUndoName = -1;    // undo name of the last operation done (-1 none)
};
TCloseAnswer DecideCloseQuery(const TCloseFacts& Facts);
// The save question (optional message 6) for a modified document.
enum class TSaveAnswer : std::uint8_t { Yes, No, Cancel };
TSaveAnswer AskSaveChanges(const std::string& FileName);

// ---- Alt+keypad codes ----
enum class TAltCodeMode : std::uint8_t { Oem, Ansi, Unicode };
struct TAltCode {
  std::int32_t Value = 0;
  TAltCodeMode Mode = TAltCodeMode::Oem;
};
// The digits collected by the hot-key manager read as a code; nothing for
// codes that insert nothing (unreadable, out of range, lone surrogates).
std::optional<TAltCode> ParseAltCode(std::string_view Digits);
// What an Alt code inserts.
struct TAltCodeChar {
  char32_t Char = 0;      // the character (Unicode); in ANSI mode the code page's character
  std::uint8_t Byte = 0;  // in ANSI mode the byte itself; 16 for the optional hyphen
  bool Special = false;   // the optional-hyphen special character (16)
  bool CurrentFont = false;  // the current font is used without looking for one that has it
};
std::optional<TAltCodeChar> AltCodeCharacter(const TAltCode& Code);
// Says that no font has the character of the code typed.
void ReportNoFontForAltCode(const std::string& Digits);
