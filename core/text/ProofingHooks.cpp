// The one record of the proofing queries.
#include "core/text/ProofingHooks.h"

#include "core/text/Languages.h"

// The static local is built on the first call, so the order in which files initialise doesn't
// matter to installers and readers.
TProofingHooks& ProofingHooks() {
  static TProofingHooks hooks;
  return hooks;
}

const TAutocorrectLangOptions& ProofingLangOptions(std::int32_t Lang) {
  if (ProofingHooks().LangOptions)
    if (const TAutocorrectLangOptions* o = ProofingHooks().LangOptions(Lang)) return *o;
  // One object stands in for every language without installed options, and each fallback call
  // rewrites its language and separators; 1036 is stored as 12.
  static TAutocorrectLangOptions o;
  o.Lang = Lang & 0x3FF;
  const TCharClass *l = nullptr, *r = nullptr;
  GetDefaultSeparators(Lang, UserDefaultLanguage(), l, r);
  o.SepL = *l;
  o.SepR = *r;
  o.TwoSentSpcs = false;
  o.NonbrSpcs = false;
  return o;
}

bool ProofingIsOpeningQuoteChar(std::uint8_t C, std::int32_t Lang) {
  if (ProofingHooks().IsOpeningQuoteChar) return ProofingHooks().IsOpeningQuoteChar(C, Lang);
  // Quotes style 0: the typographic opening quotes.
  return C == 145 || C == 147;
}

bool ProofingIsElisionLang(std::int32_t Lang) {
  if (ProofingHooks().IsElisionLang) return ProofingHooks().IsElisionLang(Lang);
  // The mask drops the sublanguage, so 1036 and 3084 both give 12.
  const std::int32_t primary = Lang & 0x3FF;
  return primary == 12 || primary == 16;  // French, Italian
}
