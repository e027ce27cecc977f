#pragma once
// Spelling checked without a dialog: the scan of a range that marks
// misspelt and doubled words in their paragraphs (red) and words of a
// language without a checker (not drawn), the background check that walks a
// document in small steps from the main window's timer, and the word being
// typed (the pending word), which is checked once it is finished.
//
// A document's check state and position are plain fields of TDoc
// (SpellState ...); a paragraph keeps its marks and checked range for one
// spellcheck generation (TParSpellState::Stamp, TPar::Spell).
#include <cstdint>
#include <string>

#include "document/model/TextPos.h"

class TDoc;
class TSpellchecker;
class TSpellStepBudget;

// Scan modes: the next piece of the background check (up to 32 characters,
// repeated while the step's 10 ms allow), and a given range (painting, the
// pending word).
inline constexpr int smBackgroundStep = 1;
inline constexpr int smRange = 2;

// Mark kinds of a paragraph: a misspelt or doubled word, red.
inline constexpr std::int32_t SpellMarkMisspelt = 0x0000FF;

// Scans a range (smRange) or the next pieces at the check position
// (smBackgroundStep, Range unused) while Step leaves room (a budget of its
// own when none is given). Returns the misspellings found.
// WidenedEnd: where the range ended once widened to whole words.
std::int32_t SpellcheckDocument(TDoc& Doc, int Mode, const TFragment* Range = nullptr, TTextPos* WidenedEnd = nullptr,
                                TSpellStepBudget* Step = nullptr);

// When the word (correct, of text Text) repeats the word before it with
// only spaces between, in the same paragraph, and the checker does not
// know the pair: the pair's text; else empty. Equal numbers are no doubled
// words. ChangeAllCounts: a pair listed for Change All counts as doubled.
std::string FindDoubledWord(TDoc& Doc, TSpellchecker& Checker, const TTextSpan& Word, const std::string& Text,
                            std::int32_t Lang, bool ChangeAllCounts);

// Starts the check over (not in hidden or excluded documents).
void RestartBackgroundSpellcheck(TDoc& Doc);
void RepaintSpellMarks(TDoc& Doc);
// Typing: notes the word at the caret as the word being typed, and checks
// it once it is finished.
void NotePendingWord(TDoc& Doc, bool Redraw);
void CheckPendingWord(TDoc& Doc, bool Redraw);
// A character was typed into the document (after AutoCorrect).
void SpellcheckCharacterTyped(TDoc& Doc, char16_t Char);
// The caret moved: the pending word is checked once the caret left it.
void SpellcheckCaretMoved(TDoc& Doc);
// One step of the background check (the main window's 10 ms timer).
void BackgroundSpellStep(TDoc& Doc);

// Word completion learns a word typed and found correct: the word with the
// word before it, and with the two words before it (the separators between
// them as they stand) are counted as phrases.
void CollectWord(TDoc& Doc, const TTextSpan& Range, TSpellchecker& Checker);

// A number with an ordinal ending of the language's AutoCorrect settings
// ("21st", "2nd"): not a word to check, whatever the options on numbers say.
bool IsOrdinalNumber(const std::string& Word, std::int32_t Lang);

// Milliseconds of a steady clock; tests set their own.
extern std::int64_t (*SpellcheckClock)();
// Microseconds of a steady clock, on which a timer step keeps to its time;
// tests set their own.
extern std::int64_t (*SpellcheckMicroseconds)();

// The time of one timer step, from its making. The step's work is done in
// small pieces; one more is begun only while it fits, taking it to last as
// long as the longest piece done so far in the step.
class TSpellStepBudget {
 public:
  explicit TSpellStepBudget(std::int64_t Microseconds);
  // The pieces begin: what the step did before them takes from its time but
  // is no measure of a piece.
  void PiecesBegin();
  // Called as a piece ends: whether there is time for another.
  bool RoomForAnother();

 private:
  std::int64_t start, pieceStart, longest = 0, budget;
};

// Fills the document model's and painting's hooks.
void InstallBackgroundSpellcheck();
