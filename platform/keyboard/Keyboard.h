#pragma once
// Keyboard layouts: the installed layouts, the active one, and the
// translation between characters and keys. xkbcommon and the xkeyboard-config
// layout data underneath.
//
// The installed layouts are the user's XKB layouts, taken from the first of:
//   1. SetKeyboardLayouts (the program's own setting),
//   2. the environment variable QUILLORA_KEYBOARD_LAYOUTS,
//   3. the live display's layouts (SetDisplayKeyboardLayouts: the GTK back
//      end reads the X server's),
//   4. XKB_DEFAULT_LAYOUT / XKB_DEFAULT_VARIANT (as compositors set them),
//   5. the desktop's layouts in $XDG_CONFIG_HOME/kxkbrc,
//   6. the X server's in /etc/X11/xorg.conf.d/00-keyboard.conf,
//   7. XKBLAYOUT / XKBVARIANT in /etc/default/keyboard,
//   8. "us".
// A list names layouts separated by commas, each with an optional variant in
// parentheses or after a '+': "us,ru", "de(nodeadkeys),fr", "us+intl". Every
// layout is compiled for a 105-key PC keyboard (rules "evdev", model "pc105").
//
// Each layout gets a handle whose low word is a Windows language id for its
// XKB layout ("ru" 0x0419, "de" 0x0407, ...); the high word is the same id
// for the first layout of a language and 0xF001, 0xF002, ... for further ones,
// so every handle is distinct.
//
// Virtual-key codes belong to physical key positions and are the same under
// every layout: the key that types 'q' on a US keyboard is VK 'Q' also under
// French, German and Russian layouts. Keys are those of the main block, Space,
// Tab, Return, Backspace, Escape and the numeric pad.
//
// 8-bit characters (VkKeyScanExA, ToAsciiEx) are in the ANSI code page of the
// layout's language (1252 for US, 1251 for Russian), so that text typed under a
// layout comes out in that language's character set.
//
// Main thread only, as the window system's keyboard state is.
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/keyboard/VirtualKeys.h"

using HKL = HANDLE;
using SHORT = std::int16_t;

// Special handles for ActivateKeyboardLayout.
inline const HKL HKL_PREV = reinterpret_cast<HKL>(0);
inline const HKL HKL_NEXT = reinterpret_cast<HKL>(1);

// ToUnicodeEx / ToAsciiEx flag: translate the key alone, as if no dead key
// were waiting, and leave the dead-key state as it is.
constexpr UINT TOUNICODE_NOSTATECHANGE = 0x0004;

// MapVirtualKeyEx modes.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;
constexpr UINT MAPVK_VK_TO_VSC_EX = 4;

inline WORD LanguageOfLayout(HKL Layout) { return LOWORD(reinterpret_cast<std::uintptr_t>(Layout)); }

// With Count 0 (or no List) the number of installed layouts; otherwise copies
// up to Count handles in the installed order and returns how many it copied.
int GetKeyboardLayoutList(int Count, HKL* List);
// The active layout. ThreadId is ignored: the program has one keyboard state.
HKL GetKeyboardLayout(DWORD ThreadId);
// Makes Layout (or the next or previous installed one for HKL_NEXT / HKL_PREV)
// active. Returns the previously active layout, or nullptr when Layout is not
// installed. Flags are accepted and ignored.
HKL ActivateKeyboardLayout(HKL Layout, UINT Flags);

// The key and shift state that type Ch under Layout: the low byte is the
// virtual key, the high byte the shift state (1 Shift, 2 Ctrl, 4 Alt; the
// AltGr level is Ctrl+Alt, 6). -1 when no key types it.
SHORT VkKeyScanExW(WCHAR Ch, HKL Layout);
SHORT VkKeyScanExA(char Ch, HKL Layout);
SHORT VkKeyScanW(WCHAR Ch);
SHORT VkKeyScanA(char Ch);

// Translates a key under a keyboard state (256 bytes, bit 7 of an entry: key
// down, bit 0 of VK_CAPITAL: Caps Lock on). Returns the number of characters
// written to Buffer, 0 when the key types nothing, or -1 for a dead key (its
// spacing accent is written and the key is remembered for the next one). Bit
// 15 of ScanCode marks a released key, which types nothing.
int ToUnicodeEx(UINT VirtKey, UINT ScanCode, const BYTE* KeyState, WCHAR* Buffer, int BufferSize, UINT Flags,
                HKL Layout);
// The same with 8-bit characters in the layout's code page, each in a WORD
// (up to two). A character the code page lacks is not written.
int ToAsciiEx(UINT VirtKey, UINT ScanCode, const BYTE* KeyState, WORD* Chars, UINT Flags, HKL Layout);

// Scan codes (PC set 1; extended keys with 0xE0 in the high byte for
// MAPVK_VK_TO_VSC_EX and MAPVK_VSC_TO_VK_EX), virtual keys and unshifted
// characters (MAPVK_VK_TO_CHAR: upper case for letters, bit 31 for a dead key).
// 0 when there is no mapping.
UINT MapVirtualKeyExW(UINT Code, UINT MapType, HKL Layout);

// The name of a key for shortcut texts, from key data as in WM_KEYDOWN (bits
// 16-23 the scan code, bit 24 an extended key, bit 25 no difference between
// left and right): English names for keys that type no character ("Num 7",
// "Page Up"), otherwise the key's character under the active layout in
// capitals. Returns its length; the text ends with a NUL. 0 for no name.
int GetKeyNameTextW(LONG KeyData, WCHAR* Buffer, int BufferSize);

// ---- configuration ----------------------------------------------------------

struct XkbLayoutName {
  std::string Layout;
  std::string Variant;
  bool operator==(const XkbLayoutName&) const = default;
};

// Sets the installed layouts from a list as described above (the program's
// setting); a list without a valid name returns to the system's configuration. The active
// layout becomes the first one. Names that are not plain XKB names (letters,
// digits, '-' and '_') or that xkeyboard-config does not know are skipped.
void SetKeyboardLayouts(std::string_view List);
// The layouts of the display the program runs on, in the display's group
// order; empty when it names none. When they are the installed layouts,
// they are loaded afresh only when they change.
void SetDisplayKeyboardLayouts(const std::vector<XkbLayoutName>& Names);
// The display switched to group Group (0 for its first layout): the layout of
// that group becomes active when the installed layouts are the display's.
void SetDisplayKeyboardGroup(int Group);
// The layout and variant lists of the X server's _XKB_RULES_NAMES root
// window property: five NUL-terminated strings (rules, model, layouts,
// variants, options), of which the last may lack its NUL.
std::vector<XkbLayoutName> ParseXkbRulesNames(std::string_view Property);
// The layouts named by a list: "de(nodeadkeys), us+intl" gives de/nodeadkeys
// and us/intl. Invalid names are dropped; at most 32 layouts.
std::vector<XkbLayoutName> ParseKeyboardLayoutList(std::string_view List);
// The same for the separate layout and variant lists of XKB ("us,ru" and ",").
std::vector<XkbLayoutName> ParseXkbLayoutLists(std::string_view Layouts, std::string_view Variants);
// XKBLAYOUT and XKBVARIANT of a keyboard configuration file in the form of
// /etc/default/keyboard.
std::vector<XkbLayoutName> ParseKeyboardConfigFile(std::string_view Text);
// LayoutList and VariantList of the [Layout] group of a kxkbrc file (nothing
// when its Use is false).
std::vector<XkbLayoutName> ParseKdeKeyboardConfig(std::string_view Text);
// The XkbLayout and XkbVariant options of an X server configuration file.
std::vector<XkbLayoutName> ParseXorgKeyboardConfig(std::string_view Text);
// The Windows language id for an XKB layout and variant (0x0409 when unknown).
WORD XkbLayoutLanguage(const XkbLayoutName& Name);
// The XKB name of an installed layout; empty for an unknown handle.
XkbLayoutName KeyboardLayoutXkbName(HKL Layout);
