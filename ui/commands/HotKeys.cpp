// The hot-key manager: the default table and the user's overrides, two-stroke
// keys, dispatch of a key to its command or to the style, symbol, parameter
// and palette keys, Alt+keypad codes and the system-wide keys.
#include "ui/commands/HotKeys.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/settings/OptionsHolder.h"
#include "core/settings/Settings.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "formats/resources/ResourceData.h"
#include "platform/keyboard/Keyboard.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/controls/Messages.h"
#include "ui/framework/widgets/MenuShortCut.h"

// Turns key presses into actions and keeps the tables that say what each key means. CNKeyDown,
// WMSysKeyDown and WMSysChar feed HandleKey, which packs the stroke into PendingKey and passes it
// to ExecuteHotKey. That looks for a command, first in the packed Overrides and then in the
// default table, and DispatchUnassigned tries styles, symbols, parameters and palette items when
// there is none. KeyFlags links a system key-down to the character message that follows it, while
// AltCodeActive and AltCodeText carry an Alt code from its first key to the release of Alt.
// LoadSettings fills the user's tables, and InstallHotKeyHooks connects the manager to the
// framework and the options code.
const std::array<TCommandId, 1> GlobalHotKeyCommands = {845};

THotKeyHooks& HotKeyHooks() {
  static THotKeyHooks hooks;
  return hooks;
}

// Built on the first call, which is also when the default key table is read from the resources.
THotKeyManager& HotKeyManager() {
  static THotKeyManager manager(CommandManager());
  return manager;
}

namespace {

constexpr std::uint8_t kfActed = 1, kfExecuting = 2;

// Puts the value together byte by byte, so neither alignment nor the host's byte order matters.
// The top byte is widened to unsigned first, because shifting a byte of 0x80 or more by 24 would
// overflow an int.
std::uint32_t ReadLe32(const void* P) {
  const auto* b = static_cast<const std::uint8_t*>(P);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The inverse of ReadLe32: 845 (0x34D) is appended as the bytes 4D 03 00 00.
void AppendLe32(std::string& S, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) S += static_cast<char>((V >> (8 * i)) & 0xFF);
}

// The range from VK_LSHIFT to VK_RMENU covers the left and right variants of Shift, Ctrl and Alt.
bool IsModifierKey(std::uint32_t Key) {
  return Key == VK_SHIFT || Key == VK_CONTROL || Key == VK_MENU || (Key >= VK_LSHIFT && Key <= VK_RMENU);
}

// Succeeds only when the whole text is a number: from_chars stops at the first foreign character,
// so "12a" is caught by the pointer test. A leading space or plus sign fails too.
bool ParseInt(std::string_view S, std::int64_t& V) {
  if (S.empty()) return false;
  const auto r = std::from_chars(S.data(), S.data() + S.size(), V);
  return r.ec == std::errc() && r.ptr == S.data() + S.size();
}

// The fields of a tab-separated line.
std::vector<std::string_view> Fields(std::string_view Line) {
  // Empty fields are kept, so the count shows the shape of the line: an empty line gives one empty
  // field and "a\t" gives two.
  std::vector<std::string_view> out;
  for (std::size_t start = 0;;) {
    const std::size_t tab = Line.find('\t', start);
    out.push_back(Line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return out;
    start = tab + 1;
  }
}

// A symbol line: font, code, key. False for an invalid line.
bool ParseSymbolLine(std::string_view Line, std::string& Font, std::int32_t& Code, THotKeyCode& Key) {
  const auto f = Fields(Line);
  std::int64_t code = 0, key = 0;
  if (f.size() != 3 || f[0].empty() || !ParseInt(f[1], code) || !ParseInt(f[2], key)) return false;
  // Outside 32-65535, or a lone surrogate, is no character to insert.
  if (code < 32 || code > 65535 || (code >= 0xD800 && code <= 0xDFFF)) return false;
  if (key < 0 || key > 0xFFFFFFFF) return false;
  Font = std::string(f[0]);
  Code = static_cast<std::int32_t>(code);
  Key = static_cast<THotKeyCode>(key);
  return true;
}

// Unlike a symbol line this has two fields, and the first may be empty. What the parameter text
// means depends on the list it stands in, so it isn't checked here.
bool ParseParamLine(std::string_view Line, std::string& Param, THotKeyCode& Key) {
  const auto f = Fields(Line);
  std::int64_t key = 0;
  if (f.size() != 2 || !ParseInt(f[1], key) || key < 0 || key > 0xFFFFFFFF) return false;
  Param = std::string(f[0]);
  Key = static_cast<THotKeyCode>(key);
  return true;
}

}  // namespace

// Tells which keys may not be offered for assignment. Escape, the page keys, Home, End and the
// arrows are reserved with any modifiers that don't include Alt.
bool IsReservedHotKey(THotKeyCode Key) {
  const std::uint8_t shift = HotKeyShift(Key);
  const std::uint32_t key = HotKeyKey(Key);
  if (!(shift & hkAlt) && (key == VK_ESCAPE || (key >= VK_PRIOR && key <= VK_DOWN))) return true;
  THotKeyCode k = Key;
  // A two-stroke key is judged by its second key combined with the modifiers of the first: Ctrl+K
  // followed by F6 is compared as Ctrl+F6 and so counts as reserved.
  if (HotKeySecond(Key)) k = shift | HotKeySecond(Key) << 8;
  for (THotKeyCode r : {MakeHotKey(hkShift, VK_F10), MakeHotKey(hkCtrl, VK_F6), MakeHotKey(hkCtrl, 0x73),
                        MakeHotKey(hkAlt, VK_SPACE), MakeHotKey(hkAlt, 0x73)})
    if (k == r) return true;
  return false;
}

THotKeyManager::THotKeyManager(TCommandManager& Commands) : Commands(Commands) {
  const void* data = nullptr;
  std::size_t size = 0;
  GetResourceData("HOTKEYTABLE", "HOTKEYTABLE", data, size);
  // The resource holds all the keys first and then all the ids, four bytes each. With 24 bytes
  // count is 3: keys at offsets 0, 4 and 8, their ids at 12, 16 and 20. Without the resource both
  // tables stay empty, and then there are no two-stroke prefixes either.
  const std::size_t count = data ? size / 8 : 0;
  for (std::size_t i = 0; i < count; ++i) {
    DefaultKeys.push_back(ReadLe32(static_cast<const char*>(data) + 4 * i));
    DefaultIds.push_back(static_cast<TCommandId>(ReadLe32(static_cast<const char*>(data) + 4 * (count + i))));
  }
}

template <typename TVisit> void THotKeyManager::WalkOverrides(TVisit&& Visit) const {
  // A record whose keys run past the end of the value ends the walk.
  std::size_t at = 0;
  // Visit returns false to stop the walk. The subtraction can't wrap, because a record is accepted
  // only when it fits and so at never passes the size.
  while (Overrides.size() - at > 4) {
    if (Overrides.size() - at < 8) return;
    const auto id = static_cast<TCommandId>(ReadLe32(Overrides.data() + at));
    const std::uint32_t n = ReadLe32(Overrides.data() + at + 4);
    // Dividing the bytes left avoids the overflow that multiplying a damaged, huge count by 4
    // could cause.
    if (n > (Overrides.size() - at - 8) / 4) return;
    if (!Visit(at, id, n)) return;
    at += 8 + 4 * static_cast<std::size_t>(n);
  }
}

std::vector<THotKeyCode> THotKeyManager::GetDefaultHotKeys(TCommandId Id) const {
  std::vector<THotKeyCode> keys;
  // The binary search needs DefaultIds in ascending order. Equal ids stand together, one entry for
  // each key of the command, and the position found also indexes DefaultKeys.
  const auto range = std::equal_range(DefaultIds.begin(), DefaultIds.end(), Id);
  for (auto it = range.first; it != range.second; ++it) keys.push_back(DefaultKeys[it - DefaultIds.begin()]);
  return keys;
}

std::vector<THotKeyCode> THotKeyManager::GetCommandHotKeys(TCommandId Id) const {
  std::vector<THotKeyCode> keys;
  // A record with a count of 0 means that the user took all keys from the command. found keeps
  // that apart from having no record, which falls back to the defaults.
  bool found = false;
  WalkOverrides([&](std::size_t At, TCommandId RecordId, std::uint32_t N) {
    if (RecordId != Id) return true;
    for (std::uint32_t i = 0; i < N; ++i) keys.push_back(ReadLe32(Overrides.data() + At + 8 + 4 * i));
    found = true;
    return false;
  });
  return found ? keys : GetDefaultHotKeys(Id);
}

TCommandId THotKeyManager::CommandOfHotKey(THotKeyCode Key) const {
  // Overrides are searched first, so a key the user gave to another command beats its default
  // owner. When several records hold the key, the one nearest the front wins.
  TCommandId result = -1;
  WalkOverrides([&](std::size_t At, TCommandId RecordId, std::uint32_t N) {
    for (std::uint32_t i = 0; i < N; ++i)
      if (ReadLe32(Overrides.data() + At + 8 + 4 * i) == Key) {
        result = RecordId;
        return false;
      }
    return true;
  });
  if (result != -1) return result;
  const auto it = std::find(DefaultKeys.begin(), DefaultKeys.end(), Key);
  if (it == DefaultKeys.end()) return -1;
  const TCommandId id = DefaultIds[it - DefaultKeys.begin()];
  // A default counts only while its command still has the key. If the command was overridden with
  // other keys, or with none, the default table alone would wrongly bring the old key back.
  const auto current = GetCommandHotKeys(id);
  return std::find(current.begin(), current.end(), Key) != current.end() ? id : -1;
}

bool THotKeyManager::IsChordPrefix(THotKeyCode Key) const {
  // The first three entries of the default table are the prefixes, so the order of that table
  // matters. The test uses the defaults alone; overrides don't add or remove a prefix.
  for (std::size_t i = 0; i < 3 && i < DefaultKeys.size(); ++i)
    if (DefaultKeys[i] == Key) return true;
  return false;
}

std::string THotKeyManager::HotKeyToText(THotKeyCode Key) {
  const std::string first = ShortCutToText(ShortCut(HotKeyKey(Key), HotKeyShift(Key)));
  if (!HotKeySecond(Key)) return first;
  // The second key is written without modifiers, since the code has no room for any.
  return first + ", " + ShortCutToText(ShortCut(HotKeySecond(Key), 0));
}

std::string THotKeyManager::AppendHotKeyText(TCommandId Id, const std::string& Caption) const {
  const auto keys = GetCommandHotKeys(Id);
  return keys.empty() ? Caption : Caption + "\t" + HotKeyToText(keys.front());
}

void THotKeyManager::DeleteOverride(TCommandId Id) {
  WalkOverrides([&](std::size_t At, TCommandId RecordId, std::uint32_t N) {
    if (RecordId != Id) return true;
    // The walk must end after the erase: going on would add the erased record's length to an
    // offset that already points at the next record.
    Overrides.erase(At, 8 + 4 * static_cast<std::size_t>(N));
    return false;
  });
}

void THotKeyManager::SetCommandHotKeys(TCommandId Id, const std::vector<THotKeyCode>& Keys) {
  // The old record goes first, so a command set through here doesn't pile up records. The new one
  // is put at the front, where CommandOfHotKey finds it before older records with the same key. An
  // empty Keys still writes an 8-byte record, which switches the defaults off; use DeleteOverride
  // to get them back.
  DeleteOverride(Id);
  std::string record;
  AppendLe32(record, static_cast<std::uint32_t>(Id));
  AppendLe32(record, static_cast<std::uint32_t>(Keys.size()));
  for (THotKeyCode k : Keys) AppendLe32(record, k);
  Overrides.insert(0, record);
}

void THotKeyManager::AddCommandHotKey(TCommandId Id, THotKeyCode Key) {
  // Starts from the current keys, so the first change to a command copies its defaults into the
  // override. Without that, adding one key would drop the default ones.
  auto keys = GetCommandHotKeys(Id);
  keys.push_back(Key);
  SetCommandHotKeys(Id, keys);
}

void THotKeyManager::RemoveCommandHotKey(TCommandId Id, THotKeyCode Key) {
  auto keys = GetCommandHotKeys(Id);
  // Removing the last key leaves an empty override, not the defaults.
  keys.erase(std::remove(keys.begin(), keys.end(), Key), keys.end());
  SetCommandHotKeys(Id, keys);
}

// ---- parameter and symbol keys --------------------------------------------------

THotKeyCode THotKeyManager::FindParamHotKey(int Kind, const std::string& Param, int& Index) const {
  // Index tells whether a line was found; a result of 0 alone doesn't, as a stored line may hold
  // key 0.
  Index = -1;
  if (Kind < 0 || Kind > 3) return 0;
  const auto& lines = ParamHotKeys[Kind];
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string p;
    THotKeyCode k = 0;
    if (ParseParamLine(lines[i], p, k) && p == Param) {
      Index = static_cast<int>(i);
      return k;
    }
  }
  return 0;
}

int THotKeyManager::FindHotKeyParam(THotKeyCode Key, int& Kind, std::string& Param) const {
  // The lists are searched in order of kind, so a key present in two lists belongs to the lower
  // kind. Kind and Param are left untouched when the result is -1.
  for (int kind = 0; kind < 4; ++kind) {
    const auto& lines = ParamHotKeys[kind];
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string p;
      THotKeyCode k = 0;
      if (ParseParamLine(lines[i], p, k) && k == Key) {
        Kind = kind;
        Param = p;
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

void THotKeyManager::AddParamHotKey(int Kind, const std::string& Param, THotKeyCode Key) {
  if (Kind < 0 || Kind > 3) return;
  int index = -1;
  // A parameter has one key here: an existing line is replaced in place, otherwise a line is
  // added. Param must contain neither a tab, which separates the fields, nor "||", which separates
  // the lines in the settings.
  FindParamHotKey(Kind, Param, index);
  std::string line = Param + "\t" + std::to_string(Key);
  if (index >= 0) {
    ParamHotKeys[Kind][index] = std::move(line);
  } else {
    ParamHotKeys[Kind].push_back(std::move(line));
  }
}

THotKeyCode THotKeyManager::FindSymbolHotKey(std::int32_t Code, const std::string& Font, int& Index) const {
  // Font and code must both match, as the same code may have different keys in different fonts.
  // Lines that don't parse are passed over.
  Index = -1;
  for (std::size_t i = 0; i < SymbolHotKeys.size(); ++i) {
    std::string font;
    std::int32_t code = 0;
    THotKeyCode key = 0;
    if (ParseSymbolLine(SymbolHotKeys[i], font, code, key) && code == Code && font == Font) {
      Index = static_cast<int>(i);
      return key;
    }
  }
  return 0;
}

int THotKeyManager::FindHotKeySymbol(THotKeyCode Key, std::int32_t& Code, std::string& Font) const {
  for (std::size_t i = 0; i < SymbolHotKeys.size(); ++i) {
    std::string font;
    std::int32_t code = 0;
    THotKeyCode key = 0;
    if (ParseSymbolLine(SymbolHotKeys[i], font, code, key) && key == Key) {
      Code = code;
      Font = font;
      return static_cast<int>(i);
    }
  }
  return -1;
}

// ---- dispatch -------------------------------------------------------------------

bool THotKeyManager::NumLockOn() const {
  const auto& h = HotKeyHooks();
  // The low bit of GetKeyState is the toggle state; the high bit, used for keys held down, makes
  // the result negative.
  return h.NumLockOn ? h.NumLockOn() : (GetKeyState(VK_NUMLOCK) & 1) != 0;
}

bool THotKeyManager::HandleKey(std::uint8_t Shift, std::uint32_t Key) {
  const auto& h = HotKeyHooks();
  // A modifier pressed on its own must not count as a stroke, or pressing Ctrl again would use up
  // a pending prefix.
  if (IsModifierKey(Key)) return false;
  // AltGr types characters on many keyboard layouts, so strokes with the right Alt key are left to
  // normal input.
  if (h.AltGrDown ? h.AltGrDown() : GetKeyState(VK_RMENU) < 0) return false;
  // Keypad 5 arrives as VK_CLEAR when Num Lock is off; it is treated as the digit key except with
  // Alt alone.
  if (Key == static_cast<std::uint32_t>(VK_CLEAR) && Shift != hkAlt) Key = VK_NUMPAD0 + 5;
  if (IsChordPrefix(PendingKey)) {
    // The second stroke adds its key but drops its modifiers. Ctrl+K is 0x4B04, and a following C
    // makes 0x434B04 whether or not Ctrl is still held.
    PendingKey |= (Key & 0xFF) << 16;
  } else {
    PendingKey = MakeHotKey(Shift, Key);
  }
  const bool handled = ExecuteHotKey(PendingKey);
  // A prefix stays pending for the next stroke. Anything else is cleared, found or not, so a
  // failed second stroke doesn't affect the key after it.
  if (!IsChordPrefix(PendingKey)) PendingKey = 0;
  return handled;
}

bool THotKeyManager::ExecuteHotKey(THotKeyCode Key) {
  const auto& h = HotKeyHooks();
  // The destructor closes the toolbar popups on every way out of the function. It is declared
  // first and so runs last, after the command and after the executing flag is cleared.
  struct TPopupCloser {
    ~TPopupCloser() {
      if (HotKeyHooks().CloseToolbarPopups) HotKeyHooks().CloseToolbarPopups();
    }
  } closer;
  // Plain F1 goes to the context help only while a context is set; otherwise it is looked up like
  // other keys.
  if (Key == MakeHotKey(0, VK_F1) && HelpContext != 0) {
    if (h.ShowHelpContext) h.ShowHelpContext(HelpContext);
    return true;
  }
  const std::uint32_t key = HotKeyKey(Key);
  // The hook may decline by returning false, and then Ctrl with the digit goes on to the command
  // lookup.
  if (HotKeyShift(Key) == hkCtrl && key >= '0' && key <= '9' && !HotKeySecond(Key) && h.GoToRememberedSelection &&
      h.GoToRememberedSelection(static_cast<int>(key - '0')))
    return true;
  KeyFlags |= kfExecuting;
  struct TExecutingFlag {
    std::uint8_t& Flags;
    ~TExecutingFlag() { Flags &= ~kfExecuting; }
  } executing{KeyFlags};
  const TCommandId id = CommandOfHotKey(Key);
  if (id >= 0) {
    // Set even for a disabled command, so that WMSysChar doesn't run the same stroke again and
    // repeat the message.
    KeyFlags |= kfActed;
    if (Commands.IsEnabled(id)) {
      Commands.Execute(id);
    } else if (id != 140 && id != 180 && id != 220 && id != 3840 && id != 3860 && id != 4225 && id != 4226) {
      const std::string reason = Commands.GetDisabledReasonText();
      const std::string name = h.CommandName ? h.CommandName(id) : std::string();
      const std::string text = name.empty()
                                   ? "This command is currently unavailable because " + reason + "."
                                   : "The \"" + name + "\" command is currently unavailable because " + reason + ".";
      if (h.ShowOptionalMessage) {
        h.ShowOptionalMessage(DisabledCommandMessage, text);
      } else {
        ShowOptionalMessage(text, mkInformation, DisabledCommandMessage);
      }
    }
    return true;
  }
  return DispatchUnassigned(Key);
}

bool THotKeyManager::DispatchUnassigned(THotKeyCode Key) {
  const auto& h = HotKeyHooks();
  bool handled = false;
  // Runs only while the active document can update. The order sets the priority: style, symbol,
  // parameter, palette.
  if (h.ActiveDocCanUpdate && h.ActiveDocCanUpdate()) {
    int kind = -1;
    std::string param;
    if (h.ApplyStyleHotKey && h.ApplyStyleHotKey(Key)) {
      KeyFlags |= kfActed;
      return true;
    }
    // Walking from the end lets invalid lines be erased without shifting those still to be
    // visited. It also means that the last line with the key wins.
    for (std::size_t i = SymbolHotKeys.size(); i-- > 0;) {
      std::string font;
      std::int32_t code = 0;
      THotKeyCode key = 0;
      if (!ParseSymbolLine(SymbolHotKeys[i], font, code, key)) {
        SymbolHotKeys.erase(SymbolHotKeys.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (key == Key) {
        if (h.InsertSymbol) h.InsertSymbol(code, font);
        KeyFlags |= kfActed;
        return true;
      }
    }
    if (FindHotKeyParam(Key, kind, param) >= 0) {
      KeyFlags |= kfActed;
      std::int64_t value = 0;
      // A font name is passed as text, the other kinds as numbers. A size line with "24" runs the
      // font size command with Value 24, which is 12 points in half points.
      if (kind == phFont) {
        TCommandParam p;
        p.Text = param;
        Commands.ExecuteWithParam(cmParamFontFamily, &p);
      } else if (ParseInt(param, value) && value >= INT32_MIN && value <= INT32_MAX) {
        if (kind == phSize) {
          TCommandParam p;
          p.Value = static_cast<std::int32_t>(value);
          Commands.ExecuteWithParam(cmParamFontSize, &p);
        } else if (h.ApplyColorHotKey) {
          h.ApplyColorHotKey(kind, static_cast<std::int32_t>(value));
        }
      }
      // The key is used up even when the stored text is no valid number and nothing was applied.
      return true;
    }
    if (h.ApplyPaletteHotKey && h.ApplyPaletteHotKey(Key)) {
      KeyFlags |= kfActed;
      return true;
    }
    // An unknown two-stroke key is swallowed.
    if (HotKeySecond(Key)) handled = true;
    RecordUserActivity();
  }
  return handled;
}

// ---- key messages ---------------------------------------------------------------

namespace {

std::uint8_t ShiftOfKeyState(LPARAM KeyData) {
  std::uint8_t shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= hkShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= hkCtrl;
  // Bit 29 of the message data is set when Alt was down, so Alt is taken from the message while
  // Shift and Ctrl come from the key state.
  if (KeyData & 0x20000000) shift |= hkAlt;  // the context bit
  return shift;
}

bool IsKeypadDigit(std::uint32_t Key) { return Key >= VK_NUMPAD0 && Key <= VK_NUMPAD9; }

}  // namespace

void THotKeyManager::CNKeyDown(TMessage& Message) {
  const auto& h = HotKeyHooks();
  const auto key = static_cast<std::uint32_t>(Message.WParam);
  if (h.AddEntropy) h.AddEntropy(key);
  // In full screen Escape runs its command at once, ahead of the key tables and without touching a
  // pending prefix.
  if (key == static_cast<std::uint32_t>(VK_ESCAPE) && h.IsFullScreen && h.IsFullScreen()) {
    Commands.Execute(7000);
    Message.Result = 1;
    return;
  }
  Message.Result = HandleKey(ShiftOfKeyState(Message.LParam), key) ? 1 : 0;
}

void THotKeyManager::WMSysKeyDown(TMessage& Message) {
  const auto& h = HotKeyHooks();
  const auto key = static_cast<std::uint32_t>(Message.WParam);
  if (h.AddEntropy) h.AddEntropy(key);
  // Each system key-down starts with the flag clear; whatever acts on it sets the flag, and
  // WMSysChar reads it afterwards.
  KeyFlags &= ~kfActed;
  const std::uint8_t shift = ShiftOfKeyState(Message.LParam);
  const bool altAlone = shift == hkAlt;
  const bool numLock = NumLockOn();
  const bool navKeypad = key == static_cast<std::uint32_t>(VK_PRIOR) || key == static_cast<std::uint32_t>(VK_NEXT) ||
                         key == static_cast<std::uint32_t>(VK_END) || key == static_cast<std::uint32_t>(VK_HOME) ||
                         (key >= static_cast<std::uint32_t>(VK_LEFT) && key <= static_cast<std::uint32_t>(VK_DOWN)) ||
                         key == static_cast<std::uint32_t>(VK_CLEAR) || key == static_cast<std::uint32_t>(VK_INSERT);
  // With Num Lock off the keypad sends navigation keys instead of digits, so the test depends on
  // its state.
  AltNumpadKey = altAlone && (numLock ? IsKeypadDigit(key) : navKeypad);
  const bool hasDoc = h.HasActiveDoc && h.HasActiveDoc();
  // The first keypad digit or X after Alt starts a code, provided there is an active document. A
  // leading X marks a hexadecimal code, and then the letters A to F are accepted as well.
  if (hasDoc && !AltCodeActive && altAlone && numLock && (IsKeypadDigit(key) || key == 'X')) {
    AltCodeActive = true;
    if (key == 'X') {
      AltCodeText = "X";
      KeyFlags |= kfActed;
    } else {
      AltCodeText = std::string(1, static_cast<char>('0' + key - VK_NUMPAD0));
    }
    Message.Result = 1;
    return;
  }
  if (AltCodeActive && altAlone && numLock) {
    if (IsKeypadDigit(key)) {
      // Holding Alt and typing 0, 1, 6, 9 on the keypad builds "0169"; nothing is inserted before
      // Alt is released.
      AltCodeText += static_cast<char>('0' + key - VK_NUMPAD0);
      Message.Result = 1;
      return;
    }
    if (!AltCodeText.empty() && AltCodeText[0] == 'X' && key >= 'A' && key <= 'F') {
      AltCodeText += static_cast<char>(key);
      // Letter keys also produce a character message, which WMSysChar must drop or it would be
      // taken for a hot key.
      KeyFlags |= kfActed;
      Message.Result = 1;
      return;
    }
  }
  // Another key cancels the code without inserting it, and is then handled as a normal stroke. The
  // old text may stay, because the next code overwrites it.
  AltCodeActive = false;
  Message.Result = !IsModifierKey(key) && HandleKey(shift, key) ? 1 : 0;
}

void THotKeyManager::WMSysKeyUp(TMessage& Message) {
  if (!AltCodeActive) return;
  const auto key = static_cast<std::uint32_t>(Message.WParam);
  if (key == static_cast<std::uint32_t>(VK_MENU) || key == static_cast<std::uint32_t>(VK_LMENU)) {
    // State is reset before the hook is called, so a key message processed during the insertion
    // doesn't find a code still active. The text is cleared explicitly because a moved-from string
    // has no guaranteed content.
    AltCodeActive = false;
    const std::string code = std::move(AltCodeText);
    AltCodeText.clear();
    if (HotKeyHooks().InsertAltCode) HotKeyHooks().InsertAltCode(code);
  }
  // Releasing a digit while the code is being typed is swallowed too, and the code goes on.
  Message.Result = 1;
}

void THotKeyManager::WMSysChar(TMessage& Message) {
  const auto& h = HotKeyHooks();
  const auto ch = static_cast<std::uint32_t>(Message.WParam);
  if (h.AddEntropy) h.AddEntropy(ch);
  // The key-down of this stroke has already done its work; handling the character as well would
  // run it twice.
  if (KeyFlags & kfActed) {
    Message.Result = 1;
    return;
  }
  std::uint32_t key = ch;
  if (ch >= 128) {
    // A character outside ASCII is turned back into the key that types it on the current layout.
    // The low byte is the virtual key, and -1 means that no key gives the character.
    const SHORT scan = VkKeyScanExW(static_cast<WCHAR>(ch), GetKeyboardLayout(0));
    key = scan == -1 ? 0 : static_cast<std::uint32_t>(scan & 0xFF);
  }
  Message.Result = key && HandleKey(ShiftOfKeyState(Message.LParam), key) ? 1 : 0;
}

// ---- free keys ------------------------------------------------------------------

std::vector<THotKeyCode> THotKeyManager::ListFreeHotKeys(bool WithChords) const {
  std::vector<THotKeyCode> list;
  const auto& h = HotKeyHooks();
  auto offer = [&](THotKeyCode K) {
    int kind = 0;
    std::string param, font;
    std::int32_t code = 0;
    // A key is offered only if none of these owners claims it. The comparison with -1 matters: a
    // two-stroke prefix reports 0 and must not be offered as a key by itself.
    if (IsReservedHotKey(K) || CommandOfHotKey(K) != -1 || FindHotKeyParam(K, kind, param) >= 0 ||
        FindHotKeySymbol(K, code, font) >= 0 || (h.IsPaletteHotKey && h.IsPaletteHotKey(K)))
      return;
    list.push_back(K);
  };
  auto letters = [&](std::uint8_t S) {
    for (std::uint32_t k = 'A'; k <= 'Z'; ++k) offer(MakeHotKey(S, k));
  };
  auto digits = [&](std::uint8_t S) {
    for (std::uint32_t k = '0'; k <= '9'; ++k) offer(MakeHotKey(S, k));
  };
  auto functionKeys = [&](std::uint8_t S) {
    for (std::uint32_t k = VK_F1; k < static_cast<std::uint32_t>(VK_F1 + 12); ++k) offer(MakeHotKey(S, k));
  };
  // The order of these calls is the order of the result. They try 198 keys: six modifier sets with
  // different ranges, plus the bare function keys. Ctrl+Alt is tried with function keys only;
  // Windows reports AltGr as Ctrl+Alt, so its letters and digits can type characters.
  functionKeys(0);
  letters(hkCtrl), digits(hkCtrl), functionKeys(hkCtrl);
  functionKeys(hkShift);
  letters(hkCtrl | hkShift), functionKeys(hkCtrl | hkShift);
  functionKeys(hkCtrl | hkAlt);
  letters(hkShift | hkAlt), functionKeys(hkShift | hkAlt);
  letters(hkCtrl | hkShift | hkAlt), functionKeys(hkCtrl | hkShift | hkAlt);
  if (WithChords) {
    // Adds up to 48 second keys for each of three prefixes, 144 in all. The prefixes must agree
    // with the first three entries of the default table, because HandleKey waits for a second
    // stroke after those alone.
    for (THotKeyCode prefix : {MakeHotKey(hkCtrl, 'K'), MakeHotKey(hkCtrl | hkShift, 'K'), MakeHotKey(hkShift | hkAlt, 'K')}) {
      for (std::uint32_t k = 'A'; k <= 'Z'; ++k) offer(prefix | k << 16);
      for (std::uint32_t k = '0'; k <= '9'; ++k) offer(prefix | k << 16);
      for (std::uint32_t k = VK_F1; k < static_cast<std::uint32_t>(VK_F1 + 12); ++k) offer(prefix | k << 16);
    }
  }
  return list;
}

// ---- system-wide keys -----------------------------------------------------------

void THotKeyManager::RegisterGlobalHotKeys(const TCommandId* Ids, int High) {
  // The previous set is dropped first, so calling this again after the user changes keys replaces
  // the registrations. High is the last index, not the count: an array of one id takes 0.
  UnregisterGlobalHotKeys();
  const HWND main = HotKeyHooks().MainWindow ? HotKeyHooks().MainWindow() : nullptr;
  for (int i = 0; i <= High; ++i) {
    const auto keys = GetCommandHotKeys(Ids[i]);
    if (keys.empty()) continue;
    // Only the first key of the command is registered, with its modifiers translated to the
    // system's flags. The command id serves as the registration id, so it must differ from
    // EscapeHotKeyId on the same window.
    const std::uint8_t shift = HotKeyShift(keys.front());
    UINT mods = 0;
    if (shift & hkAlt) mods |= MOD_ALT;
    if (shift & hkCtrl) mods |= MOD_CONTROL;
    if (shift & hkShift) mods |= MOD_SHIFT;
    // A key another program holds fails; the id is remembered all the same.
    if (main) RegisterHotKey(main, Ids[i], mods, HotKeyKey(keys.front()));
    GlobalIds.push_back(Ids[i]);
  }
}

void THotKeyManager::UnregisterGlobalHotKeys() {
  const HWND main = HotKeyHooks().MainWindow ? HotKeyHooks().MainWindow() : nullptr;
  if (main)
    for (TCommandId id : GlobalIds) UnregisterHotKey(main, id);
  // The list is emptied even without a main window, so ids from an earlier set aren't carried into
  // the next one.
  GlobalIds.clear();
}

void THotKeyManager::RegisterEscapeKey() {
  // The flag makes repeated calls harmless, but they aren't counted: a single UnregisterEscapeKey
  // ends the registration however often this was called.
  if (EscapeRegistered) return;
  const HWND main = HotKeyHooks().MainWindow ? HotKeyHooks().MainWindow() : nullptr;
  if (main) RegisterHotKey(main, EscapeHotKeyId, 0, VK_ESCAPE);
  EscapeRegistered = true;
}

void THotKeyManager::UnregisterEscapeKey() {
  if (!EscapeRegistered) return;
  const HWND main = HotKeyHooks().MainWindow ? HotKeyHooks().MainWindow() : nullptr;
  if (main) UnregisterHotKey(main, EscapeHotKeyId);
  EscapeRegistered = false;
}

// ---- settings -------------------------------------------------------------------

std::vector<std::string> THotKeyManager::SplitLines(const std::string& Joined) {
  std::vector<std::string> lines;
  // Empty text means no lines, not one empty line, so an empty list survives being joined and
  // split again.
  if (Joined.empty()) return lines;
  for (std::size_t start = 0;;) {
    const std::size_t sep = Joined.find("||", start);
    lines.push_back(Joined.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) return lines;
    start = sep + 2;
  }
}

std::string THotKeyManager::JoinLines(const std::vector<std::string>& Lines) {
  std::string out;
  // The reverse of SplitLines, as long as no line contains "||" itself: "a" and "b" become "a||b".
  for (std::size_t i = 0; i < Lines.size(); ++i) out += (i ? "||" : "") + Lines[i];
  return out;
}

void THotKeyManager::LoadSettings(TSettingsStorage& S) {
  S.OpenSection("General");
  const std::vector<std::uint8_t> bytes = S.ReadBinary("HotKeyOverridesEx");
  // Nothing is checked while loading. WalkOverrides stops at a damaged record, and the line
  // parsers reject bad lines when they are used.
  Overrides.assign(bytes.begin(), bytes.end());
  for (int i = 0; i < 4; ++i) {
    S.OpenSection("General");
    ParamHotKeys[i] = SplitLines(S.ReadLongString("ComplexCmdHotKeys" + std::to_string(i), ""));
  }
  S.OpenSection("General");
  SymbolHotKeys = SplitLines(S.ReadLongString("SymbolHotKeys", ""));
  S.OpenSection("General");
}

void THotKeyManager::SaveSettings(TSettingsStorage& S) const {
  // Must use the same value names as LoadSettings. FavoriteSymbols isn't written here; the options
  // hooks pass it on as joined text.
  S.OpenSection("General");
  S.WriteBinary("HotKeyOverridesEx", Overrides.data(), static_cast<std::int32_t>(Overrides.size()));
  for (int i = 0; i < 4; ++i) {
    S.OpenSection("General");
    S.WriteLongString("ComplexCmdHotKeys" + std::to_string(i), JoinLines(ParamHotKeys[i]));
  }
  S.OpenSection("General");
  S.WriteLongString("SymbolHotKeys", JoinLines(SymbolHotKeys));
  S.OpenSection("General");
}

void InstallHotKeyHooks() {
  TFrameworkHooks& f = FrameworkHooks();
  // The lambdas capture nothing and ask for the manager on each call, so installing the hooks
  // doesn't build it yet.
  f.RegisterEscapeKey = [] { HotKeyManager().RegisterEscapeKey(); };
  f.UnregisterEscapeKey = [] { HotKeyManager().UnregisterEscapeKey(); };
  f.CNKeyDown = [](TMessage& M) { HotKeyManager().CNKeyDown(M); };
  f.WMSysKeyDown = [](TMessage& M) { HotKeyManager().WMSysKeyDown(M); };
  f.WMSysChar = [](TMessage& M) { HotKeyManager().WMSysChar(M); };
  f.ToolbarCustomizing = [] { return CommandManager().ToolbarCustomizationMode; };
  f.HotKeyToText = [](std::uint32_t Key) { return THotKeyManager::HotKeyToText(Key); };
  f.IsChordPrefix = [](std::uint32_t Key) { return HotKeyManager().IsChordPrefix(Key); };
  TOptionsHooks& o = OptionsHooks();
  o.SaveHotKeys = [](TSettingsStorage& S) { HotKeyManager().SaveSettings(S); };
  o.SetFavSymbols = [](const std::string& Joined) { HotKeyManager().FavoriteSymbols = THotKeyManager::SplitLines(Joined); };
  o.GetFavSymbols = [](std::string& Joined) {
    Joined = THotKeyManager::JoinLines(HotKeyManager().FavoriteSymbols);
    return true;
  };
  o.ExecuteCommand = [](std::int32_t Id) { CommandManager().Execute(Id); };
  o.CommandManagerFlags = [] { return CommandManager().StateFlags(); };
  o.CommandChecked = [](std::int32_t Id) { return CommandManager().GetCheckState(Id) == csChecked; };
}
