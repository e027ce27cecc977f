// The proofing aids behind the hooks of the document model and of editing.
#include "proofing/ProofingServices.h"

#include "core/settings/OptionsHolder.h"
#include "core/text/ProofingHooks.h"
#include "core/utils/Locale.h"
#include "document/layout/LineEndHyphenation.h"
#include "document/model/WordLists.h"
#include "proofing/CompletionCache.h"
#include "proofing/Hyphenation.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/WordCase.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordHelpers.h"

namespace {

// Connects spelling, hyphenation and apostrophe rules to hook tables that lower-level code calls
// through plain function pointers. The helpers translate between that code's UTF-16 words and the
// bytes of a checker's code page, and they look up the checker by language on each call, so none
// is held between calls. The two install functions fill the tables, the full one finishing with
// the hyphenation set.
bool isApostropheWide(char16_t C, std::int32_t Language) {
  if (C == u'\'' || C == u'`' || C == u'\u2018' || C == u'\u2019') return true;
  UINT codePage = GetLocaleCodePage(static_cast<LCID>(Language));
  // A code page of 0 is replaced, so that the two conversions below have a page to work with.
  if (codePage == 0) codePage = DefaultCodePage;
  std::string bytes;
  if (WideToAnsiCP(std::u16string_view(&C, 1), codePage, bytes) != 1 || bytes.size() != 1) return false;
  // Should the conversion have put another character in place of one the page lacks, the way back
  // does not give C again and the byte is not trusted.
  std::u16string back;
  AnsiToWideCP(bytes, codePage, back);
  return back.size() == 1 && back[0] == C && IsApostropheChar(static_cast<std::uint8_t>(bytes[0]), Language);
}

// The checker of the language accepts the word (every word without a checker).
bool checkerAccepts(TDoc*, const std::u16string& Word, std::int32_t Language) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Language, true);
  if (!checker) return true;
  const std::string word = checker->FromWide(Word);
  // A word that converts to nothing is refused, and so is one with a Change All entry: only
  // wcCorrect counts.
  return !word.empty() && checker->CheckWord(word, nullptr, true, nullptr, Language) == wcCorrect;
}

// Result stays empty when the language has no checker or no preferred form came back, so the
// caller can tell that from a spelling.
void preferredSpelling(TDoc*, const std::u16string& Word, std::int32_t Language, std::u16string& Result) {
  Result.clear();
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Language, true);
  if (!checker) return;
  std::string preferred;
  GetSpellingCorrection(checker->FromWide(Word), Language, preferred);
  if (!preferred.empty()) Result = checker->ToWide(preferred);
}

// Apostrophes are inside words except where the language elides (l'homme).
bool joinsWithApostrophes(std::int32_t Language) { return !IsElisionLang(Language); }

}  // namespace

void InstallHyphenationServices() {
  TLineEndHyphenationServices& h = LineEndHyphenationServices();
  h.HasData = [](std::int32_t Lang) {
    const TLangHyphData* data = GetHyphManager().GetLangData(Lang);
    // The user's own hyphenation keys are enough, even for a language without module data.
    return data->HasModuleData || !data->UserHyphKeys.empty();
  };
  h.Hyphenate = [](std::int32_t Lang, const std::string& Word, std::vector<std::int32_t>& Positions) {
    GetHyphManager().GetLangData(Lang)->Hyphenate(Word, Positions);
  };
  h.IsElisionLang = IsElisionLang;
  h.IsAllUpper = [](const std::string& Word) { return IsAllUpper(Word); };
}

void InstallProofingServices() {
  WordListServices().IsApostropheChar = isApostropheWide;
  WordListServices().JoinsWithApostrophes = joinsWithApostrophes;
  ProofingHooks().IsElisionLang = IsElisionLang;
  // Asks without loading lexicons, unlike the two checker hooks below.
  ProofingHooks().HasSpellchecker = [](std::int32_t Lang) { return GetSpellcheckManager().HasChecker(Lang); };
  WordListServices().CheckerAccepts = checkerAccepts;
  WordListServices().PreferredSpelling = preferredSpelling;
  SpellcheckHooks().ResetSpellcheck = [] { GetSpellcheckManager().ResetSpellcheck(); };
  OptionsHooks().SaveHyphenation = [](TSettingsStorage& S) { GetHyphManager().Save(S); };
  InstallCompletionCache();
  InstallHyphenationServices();
}
