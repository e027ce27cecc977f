#pragma once
// What the framework needs of the parts of the program above it: the
// hot-key manager (Escape as a temporary hot key while the mouse is held,
// the keys that panes pass on), the command manager's clipboard-message
// filter, whether the toolbars are being customised, the help viewer, the
// main window's placing of tool windows, the document engine's list-number
// formatting and the encryption manager's entropy pool. Each part installs its hooks when it starts; until then
// they do nothing.
#include <cstdint>
#include <functional>
#include <string>

#include "ui/framework/controls/Messages.h"

class TForm;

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
  // Opens the help topic of a context number; false when help is not
  // available.
  std::function<bool(std::int32_t Context)> ShowHelpContext;
  // Places a tool window centred over the main window, its bottom edge
  // BottomLines status-bar heights above the main window's bottom.
  std::function<void(TForm* Form, std::uint8_t BottomLines)> PlaceFormAtBottom;
  // Writes a number in a list-numbering style (1 and 2 Roman, 3 and 4
  // letters, upper and lower case; 22 decimal with a leading zero) as the
  // active document numbers its lists; false when it cannot.
  std::function<bool(std::int32_t Value, std::int32_t Style, std::string& Text)> FormatListNumber;
  // Mixes a few bytes into the encryption manager's entropy pool.
  std::function<void(const void* Data, std::int32_t Size)> AddEntropy;
  // The hot-key manager's name of a key code (byte 0 the modifiers, 1 the
  // key, 2 a chord's second key), and whether a combination begins a
  // two-stroke chord. Until they are set the hot-key edit names the
  // modifiers and the key itself and knows no chords.
  std::function<std::string(std::uint32_t Key)> HotKeyToText;
  std::function<bool(std::uint32_t Key)> IsChordPrefix;
  // Brings the main window's interface up to date when it is marked dirty
  // (before a link hint reads state, before a drop-down of the menu bar opens). Until filled: nothing.
  std::function<void()> UpdateUIIfDirty;
  // Plays a sound event of the program's sound scheme. Until filled: silent.
  std::function<void(int Event)> PlaySoundEvent;
};
TFrameworkHooks& FrameworkHooks();

inline void RegisterEscapeHotKey() {
  if (FrameworkHooks().RegisterEscapeKey) FrameworkHooks().RegisterEscapeKey();
}
inline void UnregisterEscapeHotKey() {
  if (FrameworkHooks().UnregisterEscapeKey) FrameworkHooks().UnregisterEscapeKey();
}
