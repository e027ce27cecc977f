#pragma once
// What code below the proofing aids asks of them. The spellcheck manager and
// the AutoCorrect manager install these queries when they have loaded their
// definitions and options; until then no language has a spellchecker and every
// AutoCorrect option reads as off.
#include <cstdint>

struct TProofingHooks {
  // True when a spellchecker serves the language (a locale identifier).
  bool (*HasSpellchecker)(std::int32_t Lang) = nullptr;
  // True when the AutoCorrect option "accept unaccented uppercase words" is on
  // for the language (a locale identifier; its primary language counts).
  bool (*AcceptsUnaccentedUppercase)(std::int32_t Lang) = nullptr;
};
TProofingHooks& ProofingHooks();

inline bool SpellcheckHasChecker(std::int32_t Lang) {
  return ProofingHooks().HasSpellchecker && ProofingHooks().HasSpellchecker(Lang);
}
inline bool AutocorrectAcceptsUnaccentedUppercase(std::int32_t Lang) {
  return ProofingHooks().AcceptsUnaccentedUppercase && ProofingHooks().AcceptsUnaccentedUppercase(Lang);
}
