#pragma once
// What the operation workers ask of the spellcheck manager. Proofing fills
// the record when it starts; until then no language has a spellchecker, and
// a worker that wants the word the spelling checker would check takes the
// word around the position by the ordinary separators instead, which is what
// the manager itself answers for a language without a checker.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;

struct TSpellcheckServices {
  // The word to check at or around Pos by the spelling checker's word rules,
  // and the language whose checker judges it. Word.Length 0: no word there.
  void (*FindWordToCheck)(TDoc& Doc, const TTextPos& Pos, TTextSpan& Word, std::int32_t& Lang) = nullptr;
};
TSpellcheckServices& SpellcheckServices();

// The word the spelling checker would check at Pos: the manager's answer
// when proofing is there, else the word around Pos (GetWordAt).
void FindSpellcheckWordAt(TDoc& Doc, const TTextPos& Pos, TTextSpan& Word);
