// fuzz-deps: quillora_commands quillora_formats quillora_dialogs
// Reads arbitrary bytes as the user's stored hot keys: the overrides, a
// parameter list and the symbol list (also read as favourite symbols), then
// asks what keys mean and runs the walks that read them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/commands/CommandManager.h"
#include "ui/commands/HotKeys.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input splits into the three values at its first two NUL bytes.
  const std::string all(reinterpret_cast<const char*>(data), size);
  const std::size_t a = all.find('\0');
  const std::size_t b = a == std::string::npos ? std::string::npos : all.find('\0', a + 1);
  const std::string overrides = all.substr(0, a);
  const std::string params = a == std::string::npos ? std::string() : all.substr(a + 1, b - a - 1);
  const std::string symbols = b == std::string::npos ? std::string() : all.substr(b + 1);

  static TCommandManager commands;
  THotKeyManager keys(commands);
  keys.SetOverrides(overrides);
  keys.ParamHotKeys[1] = THotKeyManager::SplitLines(params);
  keys.SymbolHotKeys = THotKeyManager::SplitLines(symbols);
  for (THotKeyCode key : {MakeHotKey(hkCtrl, 'B'), MakeHotKey(hkCtrl, 'K', 'Y'), THotKeyCode{0x12345678}}) {
    keys.CommandOfHotKey(key);
    int kind = 0;
    std::string param, font;
    std::int32_t code = 0;
    keys.FindHotKeyParam(key, kind, param);
    keys.FindHotKeySymbol(key, code, font);
  }
  for (TCommandId id : {12120, 3280, 0, -1}) keys.GetCommandHotKeys(id);
  keys.SetCommandHotKeys(180, {MakeHotKey(hkCtrl, 'S')});
  keys.DeleteOverride(12140);
  keys.ListFreeHotKeys(true);
  std::vector<std::uint16_t> favoriteCodes;
  std::vector<std::string> favoriteFonts;
  ParseFavoriteSymbols(keys.SymbolHotKeys, favoriteCodes, favoriteFonts);
  return 0;
}
