#pragma once
// What the Hot Keys dialog does to the hot-key manager's data: assigning a
// key to a command or to a font, size or colour (taking it from its owner
// after asking), removing and restoring keys, and undoing everything on
// Cancel. The dialog's controls call it; it asks and tells through the
// message box.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/commands/CommandIds.h"
#include "ui/commands/HotKeys.h"

// A command, or (Kind 0-3) a font, font size or colour parameter.
struct THotKeyTarget {
  TCommandId Id = 0;
  int Kind = -1;
  std::string Param;
  bool IsParam() const { return Kind >= 0; }
};

// What the editor reaches of the Format Palette above it.
struct THotKeyEditorHooks {
  // The name of the palette item that has the key ("" none).
  std::function<std::string(THotKeyCode)> PaletteItemOfHotKey;
  std::function<void(THotKeyCode)> RemovePaletteHotKey;
  // Saves and puts back the palette's keys (Cancel).
  std::function<std::vector<THotKeyCode>()> SavePaletteHotKeys;
  std::function<void(const std::vector<THotKeyCode>&)> RestorePaletteHotKeys;
};
THotKeyEditorHooks& HotKeyEditorHooks();

// One line of the Assigned Hot Keys list: the key's text, a tab and what it
// runs; Marked (shown bold) when it is not one of the command's own keys.
struct TAssignedHotKey {
  std::string Text;
  bool Marked = false;
};
// Every assignment, sorted: command keys (each line once), parameter keys,
// symbol keys and the Format Palette's (the last three always marked).
// PaletteItems: the palette items with a key, as name and key.
std::vector<TAssignedHotKey> ListAssignedHotKeys(const THotKeyManager& Keys,
                                                 const std::vector<std::pair<std::string, THotKeyCode>>& PaletteItems);

class THotKeyEditor {
 public:
  // Keeps a copy of every key list for Cancel.
  explicit THotKeyEditor(THotKeyManager& Keys);

  // The name a target is called by in messages.
  std::string TargetName(const THotKeyTarget& Target) const;
  // The current keys of the target (a parameter has one at most).
  std::vector<THotKeyCode> CurrentKeys(const THotKeyTarget& Target) const;
  // Assigns Key after the checks; false when it was refused or not confirmed.
  bool Assign(const THotKeyTarget& Target, THotKeyCode Key);
  void Remove(const THotKeyTarget& Target, THotKeyCode Key);
  // The defaults apply again; a default key another command took is taken back.
  void RestoreOriginal(const THotKeyTarget& Target);
  // After asking: no overrides and no parameter keys (symbols and the palette keep theirs).
  bool RestoreAll();
  // Cancel: every list as it was when the editor was made, also the symbol
  // and palette keys given away in conflicts.
  void Cancel();

  // Who has Key now, other than Target ("" nobody): a command, a parameter,
  // a Format Palette item or a symbol, looked for in that order; Take
  // removes it from that owner.
  std::string OwnerOf(THotKeyCode Key, const THotKeyTarget& Target, bool Take);
  // A key that someone other than Target has goes to NewOwner only when the
  // user agrees; then it is taken from its owner. True when Key is free now.
  bool TakeKeyAfterAsking(THotKeyCode Key, const THotKeyTarget& Target, const std::string& NewOwner);

 private:

  THotKeyManager& Keys;
  std::string SavedOverrides;
  std::array<std::vector<std::string>, 4> SavedParams;
  std::vector<std::string> SavedSymbols;
  std::vector<THotKeyCode> SavedPalette;
};
