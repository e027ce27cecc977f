#pragma once
// What the framework needs of the command system above it: the program's
// hot-key manager (Escape as a temporary hot key while the mouse is held,
// the keys that panes pass on) and whether the toolbars are being
// customised. The command system installs these when it starts; until then
// they do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/controls/Messages.h"

struct TFrameworkHooks {
  std::function<void()> RegisterEscapeKey;
  std::function<void()> UnregisterEscapeKey;
  // Key-down, system-key-down and system-character handling of the hot-key
  // manager for controls with PassKeysToHotKeys; they set Message.Result.
  std::function<void(TMessage& Message)> CNKeyDown;
  std::function<void(TMessage& Message)> WMSysKeyDown;
  std::function<void(TMessage& Message)> WMSysChar;
  std::function<bool()> ToolbarCustomizing;
  // The hot-key manager's name of a key code (byte 0 the modifiers, 1 the
  // key, 2 a chord's second key), and whether a combination begins a
  // two-stroke chord. Until they are set the hot-key edit names the
  // modifiers and the key itself and knows no chords.
  std::function<std::string(std::uint32_t Key)> HotKeyToText;
  std::function<bool(std::uint32_t Key)> IsChordPrefix;
};
TFrameworkHooks& FrameworkHooks();

inline void RegisterEscapeHotKey() {
  if (FrameworkHooks().RegisterEscapeKey) FrameworkHooks().RegisterEscapeKey();
}
inline void UnregisterEscapeHotKey() {
  if (FrameworkHooks().UnregisterEscapeKey) FrameworkHooks().UnregisterEscapeKey();
}
