// The spellcheck manager's checkers: one per language definition, the choice
// of a checker for a language (variants remapped, then any checker of the
// primary language), the languages met without one, and the reset after
// lexicons or options change.
#include <algorithm>

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordHelpers.h"

// The languages a spellchecker can be downloaded for, by primary language
// (Norwegian by the whole id), with the code that names the download.
const char* SpellcheckerDownloadCode(std::int32_t Lang) {
  struct TDownload {
    std::int32_t Lang;
    const char* Code;
  };
  static constexpr TDownload downloads[] = {
      {2, "bg"},  {5, "cz"},  {6, "da"},   {19, "du"},  {9, "en"},  {37, "et"},  {12, "fr"},
      {7, "de_new"}, {31, "tr"}, {8, "gr"}, {14, "hu"}, {60, "ir"}, {16, "it"}, {118, "la"},
      {38, "lv"}, {39, "lt"}, {1044, "no_bokmal"}, {2068, "no_nynorsk"}, {21, "pl"}, {22, "pt"},
      {25, "ru"}, {26, "sr"}, {27, "sk"}, {36, "sl"}, {10, "es"}, {29, "se"}, {34, "ua"}};
  const bool norwegian = PrimaryLanguage(Lang) == 20;
  for (const TDownload& d : downloads)
    if (norwegian ? d.Lang == Lang : d.Lang == PrimaryLanguage(Lang)) return d.Code;
  return nullptr;
}

namespace {

constexpr std::int32_t langEnglishUS = 1033, langEnglishUK = 2057, langCroatian = 1050, langSerbianCyrillic = 3098;
constexpr std::int32_t primaryEnglish = 9, primaryNorwegian = 20, primarySerbianCroatian = 26;

std::int32_t subLanguage(std::int32_t Lang) { return Lang >> 10; }

bool hasSpellcheckerDownload(std::int32_t Lang) { return SpellcheckerDownloadCode(Lang) != nullptr; }

// English variants go to the US or the UK checker, the Serbian and Croatian
// family to the Croatian or the Serbian (Cyrillic) one.
std::int32_t remapVariant(std::int32_t Lang) {
  const std::int32_t sub = subLanguage(Lang);
  switch (PrimaryLanguage(Lang)) {
    case primaryEnglish:
      if (sub == 1 || sub == 2) return Lang;
      return sub == 13 ? langEnglishUS : langEnglishUK;
    case primarySerbianCroatian:
      if (sub == 1 || sub == 3) return Lang;
      return (sub == 2 || sub == 4 || sub == 5 || sub == 6) ? langCroatian : langSerbianCyrillic;
    default:
      return Lang;
  }
}

// A checker of language Checker serves text of language Lang.
bool serves(std::int32_t Checker, std::int32_t Lang) {
  const std::int32_t primary = PrimaryLanguage(Lang);
  if (PrimaryLanguage(Checker) != primary) return false;
  if (primary == primaryNorwegian) return Checker == Lang;
  if (primary == primarySerbianCroatian) {
    const std::int32_t sub = subLanguage(Lang);
    if (Checker == langCroatian) return sub == 1 || sub == 2 || sub == 4 || sub == 5 || sub == 6;
    if (Checker == langSerbianCyrillic) return sub == 3 || sub == 7 || sub == 8;
    return false;
  }
  return true;
}

int loadedGeneration = -1;

}  // namespace

TSpellcheckManager::~TSpellcheckManager() {
  // Checkers hand their shared lexicons back to the list while they go.
  ForcedChecker = nullptr;
  Checkers.clear();
}

void TSpellcheckManager::LoadDefinitions() {
  ForcedChecker = nullptr;
  Checkers.clear();
  for (const std::string& path : ListSpellcheckDefinitions()) {
    auto checker = std::make_unique<TSpellchecker>(path);
    // An unreadable definition, or one of language 0, is skipped silently.
    if (checker->LoadDefinition()) Checkers.push_back(std::move(checker));
  }
  loadedGeneration = SpellcheckFoldersGeneration();
}

void TSpellcheckManager::EnsureDefinitions() {
  if (!DefinitionsCurrent()) LoadDefinitions();
}

bool TSpellcheckManager::DefinitionsCurrent() const { return loadedGeneration == SpellcheckFoldersGeneration(); }

bool TSpellcheckManager::HasChecker(std::int32_t Lang) {
  EnsureDefinitions();
  for (auto it = Checkers.rbegin(); it != Checkers.rend(); ++it)
    if ((*it)->DefinitionLoaded && serves((*it)->Language, Lang)) return true;
  return false;
}

TSpellchecker* TSpellcheckManager::GetChecker(std::int32_t Lang, bool Load) {
  if (loadedGeneration != SpellcheckFoldersGeneration()) LoadDefinitions();
  // A checker whose lexicons fail to load is dropped for the rest of the run
  // (its definition stays where it is: the failure may be passing).
  auto ready = [&](std::size_t I) -> TSpellchecker* {
    TSpellchecker* c = Checkers[I].get();
    if (!Load || c->LexiconsLoaded || c->LoadLexicons()) return c;
    ShowError(FormatMessage("Error initializing the \"%s\" spellchecker.", c->DefinitionPath));
    if (ForcedChecker == c) ForcedChecker = nullptr;
    Checkers.erase(Checkers.begin() + static_cast<std::ptrdiff_t>(I));
    return nullptr;
  };
  auto exact = [&](std::int32_t L) -> TSpellchecker* {
    for (std::size_t i = Checkers.size(); i-- > 0;)
      if (Checkers[i]->DefinitionLoaded && Checkers[i]->Language == L) return ready(i);
    return nullptr;
  };
  TSpellchecker* found = exact(Lang);
  if (found) return found;
  const std::int32_t lang = remapVariant(Lang);
  if (lang != Lang) found = exact(lang);
  const std::int32_t primary = PrimaryLanguage(lang);
  if (!found && primary != primaryNorwegian && primary != primarySerbianCroatian) {
    for (std::size_t i = 0; i < Checkers.size(); ++i)
      if (Checkers[i]->DefinitionLoaded && PrimaryLanguage(Checkers[i]->Language) == primary) {
        found = ready(i);
        break;
      }
    if (found && primary != primaryEnglish) return found;
  }
  // English is queued even when another English checker stands in for it.
  const bool queue = !found || primary == primaryEnglish;
  if (queue && (!found || found->Language != lang) && hasSpellcheckerDownload(lang) &&
      std::find(MissingLanguages.begin(), MissingLanguages.end(), lang) == MissingLanguages.end())
    MissingLanguages.push_back(lang);
  return found;
}

void TSpellcheckManager::ResetSpellcheck() {
  ++Generation;
  if (SpellcheckHooks().RestartOpenDocuments) SpellcheckHooks().RestartOpenDocuments();
  for (auto& checker : Checkers) checker->ClearWordCaches();
}

void GetSpellingCorrection(const std::string& Word, std::int32_t Lang, std::string& Result) {
  Result.clear();
  if (Word.empty()) return;
  if (TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true))
    checker->GetPreferredSpelling(Word, Result);
  else
    Result = Word;
}

void FreeSpellcheckGlobals() {
  TSpellcheckManager& manager = GetSpellcheckManager();
  manager.ForcedChecker = nullptr;
  manager.Checkers.clear();
  manager.MissingLanguages.clear();
  manager.OfferedLanguages = 0;
  loadedGeneration = -1;
}
