#pragma once
// Translation of key symbols (X keysyms, as GDK and xkbcommon give them) into
// the virtual-key codes, key data and characters of the key messages.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

struct TKeyMessage {
  UINT Message;  // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP
  WPARAM VirtualKey;
  LPARAM KeyData;
};

struct TCharMessage {
  UINT Message;  // WM_CHAR, WM_SYSCHAR, WM_DEADCHAR or WM_SYSDEADCHAR
  WCHAR Char;
};

struct TKeyTranslation {
  std::vector<TKeyMessage> Keys;
  // What TranslateMessage gives for the last key-down of Keys.
  std::vector<TCharMessage> Chars;
};

// The virtual key of a key symbol (the symbol of the key without
// modifiers), or 0 when none fits.
int VirtualKeyFromKeysym(std::uint32_t Keysym);
// Keys whose key data have the extended bit.
bool IsExtendedKeysym(std::uint32_t Keysym);
// The spacing character of a dead key, or 0 when Keysym is no dead key.
WCHAR DeadKeySpacingChar(std::uint32_t Keysym);

// Turns raw key events into key messages and characters, with the key-state
// table that GetAsyncKeyState reads and the dead key waiting for its letter.
class TKeyTranslator {
 public:
  TKeyTranslator();
  // Down or up of a key; Modifiers are the back end's MOD_* bits. HasFocus
  // false makes every key a system key (no window has the focus).
  TKeyTranslation Translate(bool Down, std::uint32_t Keysym, std::uint32_t BaseKeysym, std::uint32_t ScanCode,
                            std::uint32_t Modifiers, bool HasFocus);
  // Key-state table: bit 0x80 down, bit 0x01 toggled.
  BYTE State[256];
  void Reset();

 private:
  void SetKey(int Vk, bool Down);
  WCHAR PendingDead = 0;  // combining mark of a dead key waiting
  WCHAR PendingSpacing = 0;
};

// Keyboard layouts: the layer of platform/keyboard (xkbcommon).
#include "platform/keyboard/Keyboard.h"

// Warning beep (MessageBeep).
#include "platform/sound/Sound.h"
