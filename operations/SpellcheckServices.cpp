// The operation workers' entry to the spellcheck manager's word finder.
#include "operations/SpellcheckServices.h"

#include "document/model/TextAccess.h"

TSpellcheckServices& SpellcheckServices() {
  static TSpellcheckServices services;
  return services;
}

void FindSpellcheckWordAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Word) {
  Word = TTextSpan{};
  if (auto* find = SpellcheckServices().FindWordToCheck) {
    std::int32_t lang = 0;
    find(Doc, Pos, Word, lang);
    return;
  }
  GetWordAt(Doc, Pos, Word);
}
