// The Hot Keys dialog's changes to the hot-key data.
#include "ui/commands/HotKeyEditor.h"

#include <algorithm>
#include <cstdio>

#include "core/ui/MessageBox.h"
#include "ui/commands/CommandNames.h"

// Changes the hot-key manager's data in place while a THotKeyEditor keeps the copies that Cancel
// writes back. Assign first turns away keys that may not be used, then lets TakeKeyAfterAsking
// settle a conflict, and only then stores the key. OwnerOf serves both the question and the
// removal, so the name shown and the entry taken come from the same search. ListAssignedHotKeys
// stands apart and only reads, turning the stored lines into sorted text. The hooks are one object
// shared by every editor; SavePaletteHotKeys has to be set before an editor is made, because the
// constructor calls it just once.
THotKeyEditorHooks& HotKeyEditorHooks() {
  static THotKeyEditorHooks hooks;
  return hooks;
}

namespace {

// Values go into the "%s" marks from left to right. The search resumes behind the inserted text,
// so a font or item name that itself contains "%s" is not filled again. Values left over are
// ignored, and marks left over stay in the text.
std::string fillPlaceholders(std::string Pattern, const std::vector<std::string>& Values) {
  std::size_t from = 0;
  for (const std::string& v : Values) {
    const auto at = Pattern.find("%s", from);
    if (at == std::string::npos) break;
    Pattern.replace(at, 2, v);
    from = at + v.size();
  }
  return Pattern;
}

// A font is known by its text alone; the other kinds also need the number, so "12" gives Value 12.
// Text that is no number, or too large a one, gives 0 instead of an exception.
TVarCommandParam ParamOf(int Kind, const std::string& Param) {
  TVarCommandParam p;
  p.Text = Param;
  if (Kind != phFont) {
    try {
      p.Value = static_cast<std::int32_t>(std::stoll(Param));
    } catch (const std::exception&) {
      p.Value = 0;
    }
  }
  return p;
}

}  // namespace

// The manager is held by reference and must outlive the editor. The copies are taken before any
// change, so they stay valid for Cancel whatever Assign, Remove or RestoreAll do.
THotKeyEditor::THotKeyEditor(THotKeyManager& AKeys)
    : Keys(AKeys),
      SavedOverrides(AKeys.GetOverrides()),
      SavedParams(AKeys.ParamHotKeys),
      SavedSymbols(AKeys.SymbolHotKeys) {
  if (HotKeyEditorHooks().SavePaletteHotKeys) SavedPalette = HotKeyEditorHooks().SavePaletteHotKeys();
}

std::string THotKeyEditor::TargetName(const THotKeyTarget& Target) const {
  if (Target.IsParam()) return TCommandTexts::GetParamCommandText(Target.Kind, ParamOf(Target.Kind, Target.Param));
  return CommandTexts().GetCommandName(Target.Id, false, false, true);
}

std::vector<THotKeyCode> THotKeyEditor::CurrentKeys(const THotKeyTarget& Target) const {
  if (!Target.IsParam()) return Keys.GetCommandHotKeys(Target.Id);
  int index = -1;
  // The index, not the key, tells whether a line was found; it stays negative when the parameter
  // has no key.
  const THotKeyCode key = Keys.FindParamHotKey(Target.Kind, Target.Param, index);
  return index >= 0 ? std::vector<THotKeyCode>{key} : std::vector<THotKeyCode>{};
}

// With Take false this changes nothing. The search ends at the first owner found, and a command
// that is itself the target does not count as one, so the search goes on to the other lists.
std::string THotKeyEditor::OwnerOf(THotKeyCode Key, const THotKeyTarget& Target, bool Take) {
  const TCommandId command = Keys.CommandOfHotKey(Key);
  if (command > 0 && !(Target.Id == command && !Target.IsParam())) {
    if (Take) Keys.RemoveCommandHotKey(command, Key);
    return CommandTexts().GetCommandName(command, false, false, true);
  }
  int kind = -1;
  std::string param;
  if (const int line = Keys.FindHotKeyParam(Key, kind, param); line >= 0) {
    // Both kind and param were filled in by the search and do not point into the list, so the name
    // can still be built after the line is erased.
    if (Take) Keys.ParamHotKeys[static_cast<std::size_t>(kind)].erase(Keys.ParamHotKeys[kind].begin() + line);
    return TCommandTexts::GetParamCommandText(kind, ParamOf(kind, param));
  }
  const auto& hooks = HotKeyEditorHooks();
  if (hooks.PaletteItemOfHotKey) {
    const std::string item = hooks.PaletteItemOfHotKey(Key);
    if (!item.empty()) {
      if (Take && hooks.RemovePaletteHotKey) hooks.RemovePaletteHotKey(Key);
      return fillPlaceholders("Format Palette item (%s)", {item});
    }
  }
  std::int32_t code = 0;
  std::string font;
  if (const int line = Keys.FindHotKeySymbol(Key, code, font); line >= 0) {
    if (Take) Keys.SymbolHotKeys.erase(Keys.SymbolHotKeys.begin() + line);
    // Font "Symbol" with code 183 reads "'Symbol' symbol #183".
    return fillPlaceholders("'%s' symbol #", {font}) + std::to_string(code);
  }
  return {};
}

bool THotKeyEditor::Assign(const THotKeyTarget& Target, THotKeyCode Key) {
  if (Key == 0) return false;
  const std::string name = TargetName(Target);
  // Commands in GlobalHotKeyCommands take single-stroke keys only. The message lists up to three
  // entries of DefaultKeys, one to a line.
  if (!Target.IsParam() && HotKeySecond(Key) != 0 &&
      std::find(GlobalHotKeyCommands.begin(), GlobalHotKeyCommands.end(), Target.Id) != GlobalHotKeyCommands.end()) {
    std::string prefixes;
    for (std::size_t i = 0; i < 3 && i < Keys.DefaultKeys.size(); ++i)
      prefixes += (i ? "\r" : "") + THotKeyManager::HotKeyToText(Keys.DefaultKeys[i]);
    ShowInformation(fillPlaceholders("The \"%s\" operation cannot be associated with\ra hot key containing any of the following "
                         "components:\r\r%s",
                         {name, prefixes}));
    return false;
  }
  const std::string keyText = THotKeyManager::HotKeyToText(Key);
  if (IsReservedHotKey(Key)) {
    ShowInformation(fillPlaceholders("The \"%s\" hot key is reserved. Please choose another hot key.", {keyText}));
    return false;
  }
  // Comes after every refusal, so a key that is turned down is never taken from its present owner.
  if (!TakeKeyAfterAsking(Key, Target, name)) return false;
  if (Target.IsParam()) {
    // One key a parameter: its old line goes, the new one comes last.
    RestoreOriginal(Target);
    Keys.AddParamHotKey(Target.Kind, Target.Param, Key);
  } else {
    Keys.AddCommandHotKey(Target.Id, Key);
  }
  return true;
}

bool THotKeyEditor::TakeKeyAfterAsking(THotKeyCode Key, const THotKeyTarget& Target, const std::string& NewOwner) {
  const std::string owner = OwnerOf(Key, Target, false);
  if (owner.empty()) return true;
  const std::string question = fillPlaceholders(
      "The \"%s\" hot key is already assigned to the \"%s\" command.\rWould you like to reassign this hot key to "
      "the \"%s\" command?",
      {THotKeyManager::HotKeyToText(Key), owner, NewOwner});
  if (ShowMessageBox(question, mkConfirmation, mbYesNo) != mrYes) return false;
  // The same search again, this time removing the entry; answering anything but Yes leaves the
  // data untouched.
  OwnerOf(Key, Target, true);
  return true;
}

// A parameter has one key at most, so Key is not looked at for it.
void THotKeyEditor::Remove(const THotKeyTarget& Target, THotKeyCode Key) {
  if (Target.IsParam()) RestoreOriginal(Target);
  else Keys.RemoveCommandHotKey(Target.Id, Key);
}

// Parameters have no default keys, so restoring one just deletes its line. For a command, its
// default keys are first taken from other commands, since dropping the override alone would leave
// such a key with two owners.
void THotKeyEditor::RestoreOriginal(const THotKeyTarget& Target) {
  if (Target.IsParam()) {
    int index = -1;
    Keys.FindParamHotKey(Target.Kind, Target.Param, index);
    auto& lines = Keys.ParamHotKeys[static_cast<std::size_t>(Target.Kind)];
    if (index >= 0) lines.erase(lines.begin() + index);
    return;
  }
  for (THotKeyCode key : Keys.GetDefaultHotKeys(Target.Id)) {
    const TCommandId owner = Keys.CommandOfHotKey(key);
    if (owner > 0 && owner != Target.Id) Keys.RemoveCommandHotKey(owner, key);
  }
  Keys.DeleteOverride(Target.Id);
}

bool THotKeyEditor::RestoreAll() {
  if (ShowMessageBox("Do you want to restore the original hot keys of Quillora?", mkConfirmation, mbYesNo) != mrYes) return false;
  // The length is given explicitly because a string built from a literal would end at the first
  // zero byte.
  Keys.SetOverrides(std::string(4, '\0'));
  for (auto& list : Keys.ParamHotKeys) list.clear();
  return true;
}

// Also undoes RestoreAll, which leaves the saved copies alone.
void THotKeyEditor::Cancel() {
  Keys.SetOverrides(SavedOverrides);
  Keys.ParamHotKeys = SavedParams;
  Keys.SymbolHotKeys = SavedSymbols;
  if (HotKeyEditorHooks().RestorePaletteHotKeys) HotKeyEditorHooks().RestorePaletteHotKeys(SavedPalette);
}

std::vector<TAssignedHotKey> ListAssignedHotKeys(const THotKeyManager& Keys,
                                                 const std::vector<std::pair<std::string, THotKeyCode>>& PaletteItems) {
  std::vector<TAssignedHotKey> lines;
  auto add = [&](const std::string& Text, bool Marked) {
    // Lines with equal text are kept once, and the first one decides whether it is marked.
    if (std::none_of(lines.begin(), lines.end(), [&](const TAssignedHotKey& L) { return L.Text == Text; }))
      lines.push_back({Text, Marked});
  };
  for (const TCommandCategory& category : CommandCategories) {
    int n = 0;
    for (TCommandId id : category.Ids) {
      // A category's ids end at the first 0, or after 65 of them.
      if (id == 0 || ++n > 65) break;
      const auto current = Keys.GetCommandHotKeys(id);
      const auto defaults = Keys.GetDefaultHotKeys(id);
      const std::string name = CommandTexts().GetCommandName(id, false, false, true);
      for (auto it = current.rbegin(); it != current.rend(); ++it)
        add(THotKeyManager::HotKeyToText(*it) + "\t" + name,
            std::find(defaults.begin(), defaults.end(), *it) == defaults.end());
    }
  }
  for (int kind = 0; kind < 4; ++kind)
    for (const std::string& line : Keys.ParamHotKeys[static_cast<std::size_t>(kind)]) {
      // The key follows the last tab: "Arial\t16449" splits into the parameter "Arial" and key
      // 16449. Lines without a tab or a readable number are skipped.
      const auto tab = line.rfind('\t');
      if (tab == std::string::npos) continue;
      THotKeyCode key = 0;
      try {
        key = static_cast<THotKeyCode>(std::stoul(line.substr(tab + 1)));
      } catch (const std::exception&) {
        continue;
      }
      add(THotKeyManager::HotKeyToText(key) + "\t" +
              TCommandTexts::GetParamCommandText(kind, ParamOf(kind, line.substr(0, tab))),
          true);
    }
  for (const std::string& line : Keys.SymbolHotKeys) {
    // font, code, key
    const auto first = line.find('\t'), second = line.rfind('\t');
    // Two separate tabs are needed. In "Symbol\t183\t16449" they are at 6 and 10, so the code is
    // the 3 characters from 7.
    if (first == std::string::npos || first == second) continue;
    try {
      const auto key = static_cast<THotKeyCode>(std::stoul(line.substr(second + 1)));
      const auto code = std::stol(line.substr(first + 1, second - first - 1));
      add(THotKeyManager::HotKeyToText(key) + "\t" + fillPlaceholders("'%s' symbol #", {line.substr(0, first)}) +
              std::to_string(code),
          true);
    } catch (const std::exception&) {
    }
  }
  // Items whose key is 0 have none and are left out.
  for (const auto& [name, key] : PaletteItems)
    if (key) add(THotKeyManager::HotKeyToText(key) + "\t" + fillPlaceholders("Format Palette item (%s)", {name}), true);
  // Plain character order, so "F10" comes before "F2".
  std::sort(lines.begin(), lines.end(), [](const TAssignedHotKey& A, const TAssignedHotKey& B) { return A.Text < B.Text; });
  return lines;
}
