// Texts of menu short-cuts: short names for the special keys, the keyboard
// layout's character for the rest.
#include "ui/framework/widgets/MenuShortCut.h"

#include <array>

#include "core/utils/Locale.h"
#include "platform/keyboard/Keyboard.h"

namespace {

// Names of keys 32-40 (Space to Down).
constexpr std::array<const char*, 9> NavigationKeyNames = {"Space", "PgUp", "PgDn", "End", "Home",
                                                           "Left",  "Up",   "Right", "Down"};

std::string KeyName(std::uint8_t Key) {
  switch (Key) {
    case 8: return "BkSp";
    case 9: return "Tab";
    case 12: return "5";  // Clear: keypad 5 without Num Lock
    case 13: return "Enter";
    case 19: return "Pause";
    case 27: return "Esc";
    case 45: return "Ins";
    case 46: return "Del";
    case 106: return "*";
    case 107: return "+";
    case 109: return "-";
    case 111: return "/";
    default: break;
  }
  if (Key >= 32 && Key <= 40) return NavigationKeyNames[Key - 32];
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::string(1, static_cast<char>(Key));
  if (Key >= 96 && Key <= 105) return std::string(1, static_cast<char>('0' + Key - 96));
  if (Key >= 112 && Key <= 135) return "F" + std::to_string(Key - 111);
  if (Key >= 96 && Key <= 111) return {};  // other keypad keys without a one-character name
  // Any other key: the character the keyboard layout types with it.
  const UINT ch = MapVirtualKeyExW(Key, MAPVK_VK_TO_CHAR, GetKeyboardLayout(0)) & 0x7FFFFFFF;
  if (ch == 0 || ch < 32) return {};
  std::string text;
  WideToUtf8(std::u16string(1, static_cast<char16_t>(ch)), text);
  return text;
}

}  // namespace

TShortCut ShortCut(std::uint32_t Key, std::uint8_t Shift) {
  if (Key > 0xFF) return 0;
  TShortCut s = static_cast<TShortCut>(Key);
  if (Shift & 1) s |= scShift;
  if (Shift & 4) s |= scCtrl;
  if (Shift & 2) s |= scAlt;
  return s;
}

std::string ShortCutToText(TShortCut ShortCut) {
  const auto key = static_cast<std::uint8_t>(ShortCut & 0xFF);
  std::string text = KeyName(key);
  if (text.empty()) return text;
  if (key == 12 || (key >= 96 && key <= 111)) text += " (NumPad)";
  if (ShortCut & scAlt) text = "Alt+" + text;
  if (ShortCut & scShift) text = "Shift+" + text;
  if (ShortCut & scCtrl) text = "Ctrl+" + text;
  return text;
}
