// The document window's decisions that need no window (see DocFormRules.h).
#include "ui/docwindow/DocFormRules.h"

#include <array>
#include <charconv>
#include <string>

#include "core/ui/MessageBox.h"
#include "document/history/Dispatcher.h"
#include "platform/nls/CodePages.h"

// Moves State on before it is used, so the caller's next window continues from here. An only child
// goes back to 0, 0 and gets the rectangle 6, 6, Width - 12, Height - 12.
RECT NextCascadeRect(TCascadeState& State, bool OnlyChild, std::int32_t Step, std::int32_t Width,
                     std::int32_t Height, std::int32_t MinWidth, std::int32_t MinHeight) {
  if (OnlyChild) {
    State = {};
  } else {
    State.X += Step;
    State.Y += Step;
  }
  // Running out of room on either axis resets both. With Step 30, Width 800 and MinWidth 120, X
  // climbs to 540; the next step gives 570, and 570 + 240 reaches 800, so the cascade starts over.
  if (State.X + 2 * MinWidth >= Width || State.Y + 2 * MinHeight >= Height) State = {};
  // The right and bottom edges stay where they are; only the top-left corner cascades.
  return RECT{State.X + 6, State.Y + 6, Width - 12, Height - 12};
}

// Reads only Client's right and bottom, so the client area must start at 0, 0. A size counts only
// while its control is visible.
RECT ComputeViewRectFor(const RECT& Client, bool RenderOnly, bool RulerVisible, std::int32_t RulerHeight,
                        bool VerRulerVisible, std::int32_t VerRulerWidth, bool VBarVisible, std::int32_t VBarWidth,
                        bool HBarVisible, std::int32_t HBarHeight) {
  if (RenderOnly) return RECT{0, 0, Client.right, Client.bottom};
  const std::int32_t left = VerRulerVisible ? VerRulerWidth : 0;
  const std::int32_t top = RulerVisible ? RulerHeight : 0;
  const std::int32_t width = Client.right - left - (VBarVisible ? VBarWidth : 0);
  const std::int32_t height = Client.bottom - top - (HBarVisible ? HBarHeight : 0);
  return RECT{left, top, left + width, top + height};
}

TViewLayout PlanViewLayout(const TViewLayoutInput& In) {
  TViewLayout out;
  const RECT& c = In.Client;
  // The horizontal ruler shows in modes 0 and 1, the vertical one in mode 0 alone.
  out.RulerVisible = In.RulerOption && !In.HideRulers && In.ViewMode != 2;
  out.VerRulerVisible = In.VerRulerOption && !In.HideRulers && In.ViewMode == 0;
  out.VBarAllowed = (In.ScrollBars == 2 || In.ScrollBars == 3) && !In.HideScrollBars;
  // A fit zoom rules out the horizontal bar in print layout only; both draft modes ignore it.
  const bool fitZoom = In.ZoomMode >= 1 && In.ZoomMode <= 4;
  if ((In.ScrollBars == 1 || In.ScrollBars == 3) && !In.HideScrollBars &&
      (In.ViewMode == 1 || In.ViewMode == 2 || (In.ViewMode == 0 && !fitZoom))) {
    // The view as it is before the bars change decides whether the content is wider.
    const RECT r = ComputeViewRectFor(c, In.RenderOnly, out.RulerVisible, In.RulerHeight, out.VerRulerVisible,
                                      In.VerRulerWidth, In.VBarWasShown, In.VBarWidth, In.HBarWasShown,
                                      In.HBarHeight);
    // Content that fits exactly gets no bar. With a client 800 wide, a vertical ruler of 20 and a
    // vertical bar of 16 that was shown, 764 remain: a needed width of 764 shows no bar, 765 does.
    out.HBarShown = In.NeededWidth > r.right - r.left;
  }
  // Follows permission, not visibility: the horizontal bar and the ruler leave the vertical bar's
  // strip free even while that bar has no range and is hidden.
  const std::int32_t v = out.VBarAllowed ? In.VBarWidth : 0;
  if (out.HBarShown) out.HBarBounds = RECT{0, c.bottom - In.HBarHeight, c.right - v, c.bottom};
  out.VBarShown = out.VBarAllowed && In.VBarHasRange;
  if (out.VBarShown) {
    out.CornerEnabled = out.HBarShown;
    out.VBarBounds = RECT{c.right - In.VBarWidth, c.top, c.right, c.bottom};
  }
  const std::int32_t t = out.RulerVisible ? In.RulerHeight : 0;
  const std::int32_t h = out.HBarShown ? In.HBarHeight : 0;
  out.RulerBounds = RECT{0, 0, c.right - v, In.RulerHeight};
  out.VerRulerBounds = RECT{0, t, In.VerRulerWidth, c.bottom - h};
  // Computed again because the bars' new visibility, not the earlier one, decides the final view.
  out.ViewRect = ComputeViewRectFor(c, In.RenderOnly, out.RulerVisible, In.RulerHeight, out.VerRulerVisible,
                                    In.VerRulerWidth, out.VBarShown, In.VBarWidth, out.HBarShown, In.HBarHeight);
  return out;
}

// The order of the tests matters: customization mode refuses even when the drive goes, and a drive
// removal closes even a modified document without asking.
TCloseAnswer DecideCloseQuery(const TCloseFacts& F) {
  if (F.CustomizationMode) return TCloseAnswer::Refuse;
  if (F.DriveRemovalClose) return TCloseAnswer::Close;
  if (!F.Modified || F.IsClippyBank) return TCloseAnswer::Close;
  if (F.HistoryCount == 1 && F.FirstUndoName == unHeaderFooter) return TCloseAnswer::Close;
  // Only a single operation since the save is excused; with a second one the question is asked.
  if (F.DoneSinceSave == 1 && (F.LastUndoName == unLockSelection || F.LastUndoName == unFastNavigation))
    return TCloseAnswer::Close;
  return TCloseAnswer::Ask;
}

TSaveAnswer AskSaveChanges(const std::string& FileName) {
  constexpr std::uint8_t confirmation = 3;
  constexpr std::uint8_t saveQuestion = 6;
  const TModalResult r =
      ShowOptionalMessage("Document \"" + FileName + "\" has been modified. Save changes?", confirmation, saveQuestion);
  if (r == mrYes) return TSaveAnswer::Yes;
  if (r == mrCancel) return TSaveAnswer::Cancel;
  // Any result other than Yes and Cancel counts as No.
  return TSaveAnswer::No;
}

// Reads an optional X for hexadecimal, then up to two zeros that choose the mode: "65" is Oem,
// "065" Ansi, "0065" Unicode, and "X41" is Oem 65.
std::optional<TAltCode> ParseAltCode(std::string_view Digits) {
  if (Digits.empty()) return std::nullopt;
  bool hex = false;
  if (Digits.front() == 'X') {
    hex = true;
    Digits.remove_prefix(1);
  }
  TAltCode code;
  code.Mode = TAltCodeMode::Oem;
  if (!Digits.empty() && Digits.front() == '0') {
    Digits.remove_prefix(1);
    code.Mode = TAltCodeMode::Ansi;
    if (!Digits.empty() && Digits.front() == '0') {
      Digits.remove_prefix(1);
      code.Mode = TAltCodeMode::Unicode;
    }
  }
  // Nothing is left when the input was just a prefix, such as "X", "0" or "00".
  if (Digits.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, err] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), value, hex ? 16 : 10);
  // Rejects overflow and leftover characters, such as the A of "12A" without an X.
  if (err != std::errc() || end != Digits.data() + Digits.size()) return std::nullopt;
  // A number too large for one byte is Unicode whatever its prefix, so Oem and Ansi codes stay
  // within 1-255, as AltCodeCharacter's byte conversions need.
  if (value >= 256 && value <= 65533) code.Mode = TAltCodeMode::Unicode;
  if (value <= 0 || value >= 65534) return std::nullopt;
  // "7" passes and later becomes the bullet from the glyph table; "07" and "007" insert nothing.
  if (value < 32 && code.Mode != TAltCodeMode::Oem) return std::nullopt;
  // A lone surrogate half is no character.
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  code.Value = static_cast<std::int32_t>(value);
  return code;
}

namespace {

// The graphic characters code page 437 shows for the control codes 1-31.
constexpr std::array<char16_t, 32> oemControlGlyphs = {
    0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};

char16_t codePageChar(UINT CodePage, std::int32_t Byte) {
  const char b = static_cast<char>(Byte);
  WCHAR w[2] = {};
  // Flags of 0 leave control codes as control characters, which is why Oem codes below 32 must not
  // come through here. A result of 0 tells the caller that there is no single character.
  if (MultiByteToWideChar(CodePage, 0, &b, 1, w, 2) != 1) return 0;
  return w[0];
}

}  // namespace

std::optional<TAltCodeChar> AltCodeCharacter(const TAltCode& Code) {
  TAltCodeChar out;
  switch (Code.Mode) {
    case TAltCodeMode::Unicode: out.Char = static_cast<char32_t>(Code.Value); break;
    case TAltCodeMode::Ansi:
      // Byte and Char can differ: where the ANSI code page is 1252, code 128 keeps byte 128 while
      // Char is the euro sign, 0x20AC.
      out.Byte = static_cast<std::uint8_t>(Code.Value);
      out.Char = codePageChar(CP_ACP, Code.Value);
      out.CurrentFont = true;
      if (out.Char == 0) return std::nullopt;
      break;
    case TAltCodeMode::Oem:
      if (Code.Value < 32) {
        out.Char = oemControlGlyphs[static_cast<std::size_t>(Code.Value)];
        break;
      }
      out.Char = codePageChar(CP_OEMCP, Code.Value);
      if (out.Char == 0) return std::nullopt;
      // A soft hyphen becomes the optional hyphen; under OEM code page 850, Alt+240 gets here.
      // Typing code 16 does not, as the table gives it an arrow.
      if (out.Char == 173) {
        out.Char = 16;
        out.Byte = 16;
        out.Special = true;
      }
      // Must follow the replacement above, since it tests for the 16 set there. The no-break
      // space, 160, also keeps the current font.
      out.CurrentFont = out.Char == 160 || out.Char == 16;
      break;
  }
  return out;
}

void ReportNoFontForAltCode(const std::string& Digits) {
  ShowInformation("Sorry but no font on your system has a character with code " + Digits + ".");
}
