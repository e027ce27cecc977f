#pragma once
// System sounds: the sounds of the desktop's sound theme (the freedesktop
// sound theme specification), the user's sound scheme in the registry, and
// MessageBeep.
//
// A sound is played by a player. The default player is libcanberra (made on
// first use); tests install their own so that nothing needs a sound device.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

// Message-beep types.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONASTERISK = 0x40;

namespace sound {

// The desktop's sound theme: its name ("freedesktop" until a back end says
// otherwise) and whether the desktop plays event sounds at all.
void SetSoundTheme(const std::string& Name, bool EventSoundsEnabled);
std::string SoundThemeName();
bool EventSoundsEnabled();

// The folders that hold sound themes, in the order they are searched. By
// default $XDG_DATA_HOME/sounds, then "sounds" in each of $XDG_DATA_DIRS.
// Tests set their own; an empty list goes back to the default.
void SetSoundThemeFolders(std::vector<std::string> Folders);
std::vector<std::string> SoundThemeFolders();

// The file of the theme's sound for an event id ("dialog-warning"): the
// theme, the themes it inherits and "freedesktop" are searched, then the
// same with the id shortened by its last "-part". Empty when no theme has it
// or the theme switched it off (a ".disabled" file).
std::string FindThemeSound(std::string_view EventId);

// The registry event of a message-beep type ("SystemExclamation") and its
// theme event id ("dialog-warning"); empty for other types.
std::string SchemeEventOfBeep(UINT Type);
std::string ThemeEventOfBeep(UINT Type);

// The user's sound for a registry event ("SystemExclamation"): the default
// value of HKEY_CURRENT_USER\AppEvents\Schemes\Apps\.Default\<Event>\.Current
// when that key exists (an empty value: the user chose no sound), otherwise
// the desktop theme's sound for the event. Empty: no sound.
std::string SchemeSound(std::string_view Event);

// Plays File for the event id; false when it could not be played.
using TSoundPlayer = std::function<bool(const std::string& File, const std::string& EventId)>;
// Installs a player and returns the one before it; an empty player means the
// default (libcanberra).
TSoundPlayer SetSoundPlayer(TSoundPlayer Player);
bool PlaySoundFile(const std::string& File, const std::string& EventId);

}  // namespace sound

// Plays the user's sound for a message-beep type (MB_ICON*). A type without
// a sound event of its own (MB_OK, 0xFFFFFFFF) sounds the display's bell.
// Nothing plays while the desktop has event sounds switched off.
BOOL MessageBeep(UINT Type);
