// Texts of menu short-cuts: short names for the special keys, the keyboard
// layout's names for the rest.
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
  // Any other key: the name the keyboard layout gives its scan code.
  const HKL layout = GetKeyboardLayout(0);
  const UINT scan = MapVirtualKeyExW(Key, MAPVK_VK_TO_VSC, layout);
  if (scan == 0) return {};
  WCHAR name[64] = {};
  const int length = GetKeyNameTextW(static_cast<LONG>(scan << 16), name, 64);
  // A number-pad key is shown only by a one-character name; the name of a
  // key that types a character is that character.
  if (length <= 0 || (length > 1 && Key >= 96 && Key <= 111)) return {};
  std::string text;
  WideToUtf8(std::u16string(name, static_cast<std::size_t>(length)), text);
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
