// The proofing tools' answers to the layers below (see ProgramSeams.h).
#include "app/ProgramSeams.h"

#include <string>
#include <vector>

#include "core/text/FontManager.h"
#include "core/text/Languages.h"
#include "core/ui/Folders.h"
#include "core/utils/Locale.h"
#include "platform/window/WinUser.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordHelpers.h"
#include "ui/commands/MenuBinding.h"

namespace {

// The languages of the installed spellcheckers, for a language history that
// starts empty.
std::vector<std::int32_t> checkerLanguages() {
  std::vector<std::int32_t> languages;
  TSpellcheckManager& m = GetSpellcheckManager();
  m.EnsureDefinitions();
  for (const auto& c : m.Checkers)
    if (c && c->Language != 0) languages.push_back(c->Language);
  return languages;
}

// "Clear Ignored Words" shows while some checker ignores a word.
bool anyIgnoredWords() {
  for (const auto& c : GetSpellcheckManager().Checkers)
    if (c && c->IgnoredWords && c->IgnoredWords->Words.Count > 0) return true;
  return false;
}

// The word helpers' words are in the language's 8-bit code page; the checker
// answers in its own encoding.
bool preferredSpelling(const std::string& Word, std::int32_t Lang, std::string& Result) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  if (!checker) return false;
  const UINT codePage = GetLocaleCodePage(static_cast<LCID>(Lang)) ? GetLocaleCodePage(static_cast<LCID>(Lang)) : 1252;
  std::u16string wide;
  AnsiToWideCP(Word, codePage, wide);
  std::string preferred;
  checker->GetPreferredSpelling(checker->FromWide(wide), preferred);
  if (preferred.empty()) {
    Result = Word;
    return true;
  }
  WideToAnsiCP(checker->ToWide(preferred), codePage, Result);
  return true;
}

}  // namespace

void InstallProgramSeams() {
  // A copy that runs from a removable drive brings its fonts along: those
  // beside it are the program's for the run. The windows hear of fonts
  // added or removed as they do of the system's.
  if (IsPortableInstallation()) TFontManager::PortableFontFolder = GetProgramInstallFolder();
  TFontManager::BroadcastFontChange = [] { PostMessageW(HWND_BROADCAST, WM_FONTCHANGE, 0, 0); };
  SetLangCheckerLanguages(checkerLanguages);
  MenuQueries().IgnoredWords = anyIgnoredWords;
  WordHelperServices().PreferredSpelling = preferredSpelling;
}
