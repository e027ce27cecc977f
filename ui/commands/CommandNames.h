#pragma once
// Command names and tool tips: the names and extended hints of the
// "COMMANDHINTS" tables, the 30 command categories, the browse-object names
// and the titles of parameterised hot keys, composed into the texts that
// menus, tool tips, the customization dialogs and messages show.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/commands/CommandIds.h"

class TCommandManager;
class THotKeyManager;

struct TCommandCategory {
  const char* Name;  // "\r" where the name breaks onto two lines
  std::vector<TCommandId> Ids;
};
constexpr int CommandCategoryCount = 30;
extern const std::array<TCommandCategory, CommandCategoryCount> CommandCategories;
// Indexed by browse-object kind 0-12; the second half says "Next".
extern const std::array<const char*, 26> BrowseObjectNames;
extern const std::array<const char*, 4> ParamCommandFormats;

// A parameterised hot key's parameter: a font name, a size in half points or
// a colour (0xFF000000 automatic / none).
struct TVarCommandParam {
  std::string Text;
  std::int32_t Value = 0;
};

// What names and tips read of the program's state; filled by the shell.
struct TCommandTextHooks {
  std::int32_t (*BrowseKind)() = nullptr;
  bool (*TargetIsDidoraVozo)() = nullptr;
  std::int32_t (*SafeguardMinutes)() = nullptr;
  bool (*FormatWithoutSelection)() = nullptr;
};
TCommandTextHooks& CommandTextHooks();

class TCommandTexts {
 public:
  TCommandTexts(TCommandManager& Commands, THotKeyManager& Keys) : Commands(Commands), Keys(Keys) {}

  std::string GetCommandName(TCommandId Id, bool WithHotKey, bool WithCategory, bool Quiet);
  // The tool tip of a toolbar item with its marks (^b ^d ^p ^C), and the help
  // context its hint names (0 none).
  std::string GetCommandTip(TCommandId Id, std::int32_t& HelpContext);
  std::string GetHotKeyText(TCommandId Id) const;
  static std::string GetParamCommandText(int Kind, const TVarCommandParam& Param);
  // The quiet names of the commands of the chosen categories (bit n for
  // category n), each command once, where it comes first.
  std::vector<std::pair<std::string, TCommandId>> ListCategoryCommands(std::uint32_t Categories);

  // The texts of the two tables ("" when absent).
  std::string Name(TCommandId Id);
  std::string ExtHint(TCommandId Id);

 private:
  void LoadHints();
  std::string StateNote(TCommandId Id);

  TCommandManager& Commands;
  THotKeyManager& Keys;
  bool Loaded = false;
  const void* Hints = nullptr;
  std::size_t HintsSize = 0;
  const void* ExtHints = nullptr;
  std::size_t ExtHintsSize = 0;
};

TCommandTexts& CommandTexts();
