#pragma once
// The check for text marked with a wrong language. When the background check
// of a document ends with many misspellings (or words of a language without
// a checker) and other checkers are installed, the document's text is
// measured again with every checker, a paragraph at a time from the end, in
// small slices while the user is idle. When one checker finds far fewer
// misspellings than the languages the text is marked with, the user is asked
// whether the document is all in that checker's language; Yes marks its text
// (but text of no language) with it and makes it the document's default
// language, as one undoable step.
//
// The document keeps the check's state (LanguageCheckWanted, Asked, Par); a
// paragraph keeps per checker the misspellings measured and the offset
// measured to (TParSpellState::LanguageMarks1, 2), reset with its spelling results.
#include <cstdint>

class TDoc;

// LanguageCheckPar before the checkers are loaded.
inline constexpr std::int32_t LanguageCheckNotStarted = 0x7FFFFFFF;

// At the end of a background pass (SpellState 3 or 4): decides whether the
// language check is wanted.
void NoteLanguageCheck(TDoc& Doc);
// One timer step of the language check while it is wanted (the background
// pass has ended).
void LanguageCheckStep(TDoc& Doc);

// The user has been idle for that long (tests set their own).
extern bool (*SpellcheckIdleFor)(std::int32_t Milliseconds);
