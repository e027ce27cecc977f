#pragma once
// What code below the proofing aids asks of them. The spellcheck manager and
// the AutoCorrect manager install these queries when they have loaded their
// definitions and options; until then no language has a spellchecker and every
// AutoCorrect option reads as off.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/containers/StringList.h"
#include "core/text/CharClasses.h"

// The AutoCorrect options of one primary language. Editing reads the
// separator tables (SepL: characters after which no space follows, SepR:
// before which none precedes), the quotes style (0 \x93\x94, 1 \xAB\xBB,
// 2 \x84\x93, 3 \xBB\xAB), the option of two spaces between sentences and
// that of nonbreaking spaces where the tables require a space; AutoCorrect
// (proofing/AutocorrectOptions.h) owns, loads and saves the rest.
struct TAutocorrectLangOptions {
  std::uint8_t OrdinalsSorted = 0;  // Ordinals sorted for matching
  std::int32_t Lang = 0;            // primary language, 0-1023
  TStringList CapSentEx;            // no sentence ends after these
  TStringList OtherEx;              // words the capitalisation and ordinal rules leave alone
  TStringList RplcTxt;              // "key<TAB>^_#U<hex>" lines, sorted with case
  std::array<std::int32_t, 256> PairFirst{}, PairLast{};  // by the lower-cased first byte of a key
  std::int32_t MaxKeyLength = 0;
  std::uint8_t PairIndexValid = 0;
  // The pairs by a hash of their key folded for case and accents: (hash,
  // index) sorted, made on first lookup after the pairs change.
  std::vector<std::pair<std::uint32_t, std::int32_t>> PairsByFoldedKey;
  std::array<std::uint8_t, 256> KeyFold{};
  std::uint8_t FoldedIndexValid = 0;
  std::uint32_t PairsGeneration = 0;  // counts the changes of RplcTxt
  TStringList RunDecisions;  // keys answered Accept All (object 1) or Reject All (2) in a document run
  TStringList Ordinals;      // ordinal endings ("1st", "11th")
  std::uint8_t OrdinalsFromSettings = 0;
  std::int32_t LangFlagsIndex = -1;  // entry in the language switches table, -1 none
  std::uint32_t Flags = 0x7FFFFFFF;  // bit n: the language's n-th switch
  bool AllowQuotes = true;
  std::uint8_t Quotes = 0;
  TCharClass SepL{}, SepR{};
  bool TwoSentSpcs = true;
  bool NonbrSpcs = true;
};

struct TProofingHooks {
  // True when a spellchecker serves the language (a locale identifier).
  bool (*HasSpellchecker)(std::int32_t Lang) = nullptr;
  // True when the AutoCorrect option "accept unaccented uppercase words" is on
  // for the language (a locale identifier; its primary language counts).
  bool (*AcceptsUnaccentedUppercase)(std::int32_t Lang) = nullptr;
  // The AutoCorrect options of the language (a locale identifier); they live
  // as long as AutoCorrect does.
  const TAutocorrectLangOptions* (*LangOptions)(std::int32_t Lang) = nullptr;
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
// built-in separator tables, quotes style 0, one space between sentences and
// no nonbreaking spaces (valid until the next call).
const TAutocorrectLangOptions& ProofingLangOptions(std::int32_t Lang);
bool ProofingIsOpeningQuoteChar(std::uint8_t C, std::int32_t Lang);
bool ProofingIsElisionLang(std::int32_t Lang);
