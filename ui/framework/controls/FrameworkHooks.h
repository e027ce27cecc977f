#pragma once
// What the framework needs of the command system above it: the program's
// hot-key manager (Escape as a temporary hot key while the mouse is held,
// the keys that panes pass on), the command manager's clipboard-message
// filter and whether the toolbars are being customised. The command system installs these when it starts; until then
// they do nothing.
#include <functional>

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
  // Turns WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR into their commands and
  // sets Message.Result to 1; leaves any other message alone.
  std::function<void(TMessage& Message)> HandleClipboardMessage;
};
TFrameworkHooks& FrameworkHooks();

inline void RegisterEscapeHotKey() {
  if (FrameworkHooks().RegisterEscapeKey) FrameworkHooks().RegisterEscapeKey();
}
inline void UnregisterEscapeHotKey() {
  if (FrameworkHooks().UnregisterEscapeKey) FrameworkHooks().UnregisterEscapeKey();
}
