#pragma once
// Menu short-cuts: a 16-bit value, the virtual key in the low byte and the
// modifiers 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt; and their texts as menus,
// tips and the hot-key dialogs show them ("Ctrl+Shift+F5", "Alt+7 (NumPad)").
#include <cstdint>
#include <string>

using TShortCut = std::uint16_t;

constexpr TShortCut scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;

// The short-cut of a key and a shift state (bits 0 Shift, 1 Alt, 2 Ctrl);
// 0 when Key does not fit in a byte.
TShortCut ShortCut(std::uint32_t Key, std::uint8_t Shift);

// The key's name, the modifiers before it in the order Ctrl, Shift, Alt;
// empty for a key without a name.
std::string ShortCutToText(TShortCut ShortCut);
