#pragma once
// What code below the proofing aids asks of them. The spellcheck manager and
// the AutoCorrect manager install these queries when they have loaded their
// definitions and options; until then no language has a spellchecker and every
// AutoCorrect option reads as off.
#include <cstdint>

#include "core/text/CharClasses.h"

// What editing reads of the AutoCorrect options of a language: the left and
// right separator tables (characters after which, and before which, a word
// may stand without a space), the quotes style (0-3), the option of two
// spaces between sentences and that of nonbreaking spaces in dates and times.
struct TAutocorrectLangOptions {
  const TCharClass* SepL = nullptr;
  const TCharClass* SepR = nullptr;
  std::uint8_t QuotesStyle = 0;
  bool TwoSentSpcs = false;
  bool NbspInDates = false;
};

struct TProofingHooks {
  // True when a spellchecker serves the language (a locale identifier).
  bool (*HasSpellchecker)(std::int32_t Lang) = nullptr;
  // True when the AutoCorrect option "accept unaccented uppercase words" is on
  // for the language (a locale identifier; its primary language counts).
  bool (*AcceptsUnaccentedUppercase)(std::int32_t Lang) = nullptr;
  // The AutoCorrect options of the language (a locale identifier).
  TAutocorrectLangOptions (*LangOptions)(std::int32_t Lang) = nullptr;
  // The character opens a quotation in the language's quotes style.
  bool (*IsOpeningQuoteChar)(std::uint8_t C, std::int32_t Lang) = nullptr;
  // The language elides words with an apostrophe (l'homme: two words).
  bool (*IsElisionLang)(std::int32_t Lang) = nullptr;
};
TProofingHooks& ProofingHooks();

inline bool SpellcheckHasChecker(std::int32_t Lang) {
  return ProofingHooks().HasSpellchecker && ProofingHooks().HasSpellchecker(Lang);
}
inline bool AutocorrectAcceptsUnaccentedUppercase(std::int32_t Lang) {
  return ProofingHooks().AcceptsUnaccentedUppercase && ProofingHooks().AcceptsUnaccentedUppercase(Lang);
}

// The AutoCorrect options of a language; until AutoCorrect answers, the
// built-in separator tables, quotes style 0 and one space between sentences.
TAutocorrectLangOptions ProofingLangOptions(std::int32_t Lang);
bool ProofingIsOpeningQuoteChar(std::uint8_t C, std::int32_t Lang);
bool ProofingIsElisionLang(std::int32_t Lang);
