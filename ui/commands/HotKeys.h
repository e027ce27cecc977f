#pragma once
// THotKeyManager: what keys mean. It holds the default key table
// ("HOTKEYTABLE"), the user's changes to it and the hot keys of fonts, sizes,
// colours and symbols; it completes two-stroke keys (Ctrl+K then a second
// key), runs the command of a key through the command manager or says why it
// cannot, turns Alt with keypad digits into a character code, and registers
// the few keys that work while the program does not process keys normally.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"
#include "ui/commands/CommandIds.h"

struct TMessage;
class TSettingsStorage;
class TCommandManager;

// Bits 0-7 modifiers (hkShift, hkAlt, hkCtrl), 8-15 the key, 16-23 the
// second key of a two-stroke key; 0 no hot key.
using THotKeyCode = std::uint32_t;
constexpr std::uint8_t hkShift = 1, hkAlt = 2, hkCtrl = 4;
constexpr THotKeyCode MakeHotKey(std::uint8_t Shift, std::uint32_t Key, std::uint32_t Second = 0) {
  return Shift | (Key & 0xFF) << 8 | (Second & 0xFF) << 16;
}
constexpr std::uint8_t HotKeyShift(THotKeyCode K) { return K & 0xFF; }
constexpr std::uint32_t HotKeyKey(THotKeyCode K) { return (K >> 8) & 0xFF; }
constexpr std::uint32_t HotKeySecond(THotKeyCode K) { return (K >> 16) & 0xFF; }

// The parameter lists: fonts, font sizes (half points), font colours,
// highlight colours.
enum TParamHotKeyKind { phFont = 0, phSize = 1, phFontColor = 2, phHighlight = 3 };
// Colour of the lists 2 and 3: automatic / none.
constexpr std::int32_t ParamColorAuto = static_cast<std::int32_t>(0xFF000000u);

// The id of Escape registered while a long operation or a capture runs.
constexpr int EscapeHotKeyId = 50;
// The commands registered as keys that work while the program does not
// process keys normally.
extern const std::array<TCommandId, 1> GlobalHotKeyCommands;
// The optional message of a disabled command reached by a key.
constexpr std::int32_t DisabledCommandMessage = 52;

bool IsReservedHotKey(THotKeyCode Key);

// What the manager asks of the shell and the document window above it;
// missing members do nothing (or answer false).
struct THotKeyHooks {
  std::function<void(std::int32_t Context)> ShowHelpContext;
  std::function<bool(int Digit)> GoToRememberedSelection;
  std::function<void(std::int32_t Number, const std::string& Text)> ShowOptionalMessage;
  // The command's name for messages ("" none).
  std::function<std::string(TCommandId)> CommandName;
  // The active document's window can update now.
  std::function<bool()> ActiveDocCanUpdate;
  // Applies the style of the active document with this key; false when none has it.
  std::function<bool(THotKeyCode)> ApplyStyleHotKey;
  // Inserts a symbol (character code in its font) into the active document.
  std::function<void(std::int32_t Code, const std::string& Font)> InsertSymbol;
  // Colour keys: the colour becomes the current font (kind 2) or highlight
  // (kind 3) colour and its mode starts or applies.
  std::function<void(int Kind, std::int32_t Color)> ApplyColorHotKey;
  // Applies the Format Palette item with this key; false when none has it.
  std::function<bool(THotKeyCode)> ApplyPaletteHotKey;
  std::function<bool(THotKeyCode)> IsPaletteHotKey;
  std::function<bool()> IsFullScreen;
  std::function<void(std::uint32_t Key)> AddEntropy;
  std::function<void()> CloseToolbarPopups;
  // The active document window inserts the character of an Alt code.
  std::function<void(const std::string& Code)> InsertAltCode;
  std::function<bool()> HasActiveDoc;
  // The main window (system-wide keys are registered on it).
  std::function<HWND()> MainWindow;
  // Keyboard state; without them the platform's.
  std::function<bool()> NumLockOn;
  std::function<bool()> AltGrDown;
};
THotKeyHooks& HotKeyHooks();

class THotKeyManager {
 public:
  explicit THotKeyManager(TCommandManager& Commands);

  // A key press: completes or starts a two-stroke key and runs it.
  bool HandleKey(std::uint8_t Shift, std::uint32_t Key);
  bool ExecuteHotKey(THotKeyCode Key);
  // The key messages; each sets Message.Result (1 handled).
  void CNKeyDown(TMessage& Message);
  void WMSysKeyDown(TMessage& Message);
  void WMSysKeyUp(TMessage& Message);
  void WMSysChar(TMessage& Message);

  // -1 when no command has the key; 0 for a two-stroke prefix.
  TCommandId CommandOfHotKey(THotKeyCode Key) const;
  std::vector<THotKeyCode> GetCommandHotKeys(TCommandId Id) const;
  std::vector<THotKeyCode> GetDefaultHotKeys(TCommandId Id) const;
  bool IsChordPrefix(THotKeyCode Key) const;
  static std::string HotKeyToText(THotKeyCode Key);
  // Caption, a tab and the text of the command's first key (Caption alone without one).
  std::string AppendHotKeyText(TCommandId Id, const std::string& Caption) const;

  void AddCommandHotKey(TCommandId Id, THotKeyCode Key);
  void RemoveCommandHotKey(TCommandId Id, THotKeyCode Key);
  void SetCommandHotKeys(TCommandId Id, const std::vector<THotKeyCode>& Keys);
  void DeleteOverride(TCommandId Id);

  // Parameter and symbol keys.
  THotKeyCode FindParamHotKey(int Kind, const std::string& Param, int& Index) const;
  int FindHotKeyParam(THotKeyCode Key, int& Kind, std::string& Param) const;
  void AddParamHotKey(int Kind, const std::string& Param, THotKeyCode Key);
  THotKeyCode FindSymbolHotKey(std::int32_t Code, const std::string& Font, int& Index) const;
  int FindHotKeySymbol(THotKeyCode Key, std::int32_t& Code, std::string& Font) const;

  // Keys no command, parameter, symbol or palette item has, in the order
  // the hot-key dialogs offer them.
  std::vector<THotKeyCode> ListFreeHotKeys(bool WithChords) const;

  void RegisterGlobalHotKeys(const TCommandId* Ids, int High);
  void UnregisterGlobalHotKeys();
  void RegisterEscapeKey();
  void UnregisterEscapeKey();

  // The settings values: "HotKeyOverridesEx" (binary), "ComplexCmdHotKeys0"
  // to "3" and "SymbolHotKeys" (lines joined by "||").
  void LoadSettings(TSettingsStorage& S);
  void SaveSettings(TSettingsStorage& S) const;
  // The same values as they are stored, for the readers that take them apart.
  void SetOverrides(const std::string& Bytes) { Overrides = Bytes; }
  const std::string& GetOverrides() const { return Overrides; }
  static std::vector<std::string> SplitLines(const std::string& Joined);
  static std::string JoinLines(const std::vector<std::string>& Lines);

  std::vector<THotKeyCode> DefaultKeys;
  std::vector<TCommandId> DefaultIds;
  std::vector<TCommandId> GlobalIds;
  THotKeyCode PendingKey = 0;
  std::array<std::vector<std::string>, 4> ParamHotKeys;
  std::vector<std::string> SymbolHotKeys;
  std::vector<std::string> FavoriteSymbols;
  std::uint8_t KeyFlags = 0;  // bit 0: the last key-down acted; bit 1: a hot key runs
  bool AltNumpadKey = false;
  bool AltCodeActive = false;
  std::string AltCodeText;
  bool EscapeRegistered = false;
  std::int32_t HelpContext = 0;

 private:
  // Calls Fn(offset of the record, id, count) for each whole record of the overrides.
  template <typename TVisit> void WalkOverrides(TVisit&& Visit) const;
  bool NumLockOn() const;
  bool DispatchUnassigned(THotKeyCode Key);

  TCommandManager& Commands;
  std::string Overrides;  // records: 32-bit id, 32-bit count, count keys
};

// The one manager of the program.
THotKeyManager& HotKeyManager();
// Fills the framework's hooks (Escape, key messages of controls).
void InstallHotKeyHooks();
