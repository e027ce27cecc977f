#pragma once
// The repetition and overlong-sentence searches of the overused-words tools.
// A repetition is a word that comes back within MinDistance words, as the
// same word or, when the options ask for it, as an inflected form or a
// homophone; it grows into the longest phrase repeated around it, and both
// places are selected. Ignored pairs (the language's data) are never
// reported, and a number never starts a repetition. Options are read from
// Options.OverusedWords (MinDistance, SentSize, Flags).
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TDoc;
class TOverusedWords_LangData;

// The text of a word for the searches: its 8-bit text (quotes normalised
// when Lang is not 0) without apostrophes at either end, the span shortened
// to match.
std::string OverusedWordText(TDoc& Doc, TTextSpan& Span, std::int32_t Lang);
// Every character is a digit 0-9 (and there is one).
bool IsNumeralText(const std::string& Text);

// The two words make a repetition under the options and the language data.
bool IsRepetition(const std::string& Word1, const std::string& Word2, std::int32_t Lang,
                  const TOverusedWords_LangData& Data);

// Grows the two repeated words into the longest repeated phrases around them
// that neither start nor end with a number or an ignored pair; true when
// they grew.
bool ExtendRepeatedPhrase(TDoc& Doc, TTextSpan& Span1, std::string& Text1, TTextSpan& Span2, std::string& Text2,
                          std::int32_t Lang, const TOverusedWords_LangData& Data);

// The next (previous) repetition from the caret (from the shown one, going
// back), selected in both places; "No word repetitions." when none.
bool FindRepetition(TDoc& Doc, bool Backward);
// The next (previous) sentence of at least SentSize words, selected, its
// word count in the status bar; "No overlong sentences." when none.
bool FindOverlongSentence(TDoc& Doc, bool Backward);
// The words of a fragment, as the statistics count them.
std::int32_t CountFragmentWords(TDoc& Doc, const TFragment& Fragment);

// The language the lists refer to: at the first shown phrase while a
// repetition is shown, else the current character format's.
std::int32_t OverusedCurrentLanguage(TDoc& Doc);
// The shown repetition's two texts become an ignored pair of the current
// language; the selection is collapsed.
void AlwaysIgnoreShownRepetition(TDoc& Doc);
