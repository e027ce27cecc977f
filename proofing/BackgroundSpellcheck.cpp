// The spelling scan of a range, the background check in timer steps and the
// word being typed.
#include "proofing/BackgroundSpellcheck.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/ViewServices.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "document/paint/LinePaint.h"
#include "proofing/AutocorrectOptions.h"
#include "proofing/LanguageCheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"

namespace {

constexpr std::uint16_t soCheckAsYouType = 0x80;
constexpr std::int32_t noLanguage = 1024;
constexpr std::int32_t pieceChars = 32, stepMs = 10, pendingWordMs = 5000, skipParagraphs = 1025;

std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t steadyMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool isBlank(std::uint8_t C) { return (C >= 2 && C <= 9) || C == 12 || (C >= 19 && C <= 21) || C == 32; }

std::uint8_t parCharAt(const TPar* P, std::int32_t Offset) {
  return Offset >= 0 && Offset < P->GetLength() ? P->CharAt(Offset) : 0;
}

std::int32_t spanEnd(const TTextSpan& S) { return S.Pos.Offset + S.Length; }

bool sameSpan(const TTextSpan& A, const TTextSpan& B) {
  return A.Pos.Par == B.Pos.Par && A.Pos.Offset == B.Pos.Offset && A.Length == B.Length;
}

class TSpellScan {
 public:
  TSpellScan(TDoc& Doc) : doc(Doc), manager(GetSpellcheckManager()) {}
  std::int32_t Words = 0, NoLanguageWords = 0, Misspellings = 0;
  bool Unchecked = false;  // a word of a language without a checker was met
  // The last word found correct and its checker (word completion collects it).
  TTextSpan LastWord;
  TSpellchecker* LastChecker = nullptr;
  // The last word examined was marked (misspelt or doubled).
  bool LastMarked = false;

  void Scan(const TFragment& Range);

 private:
  TDoc& doc;
  TSpellcheckManager& manager;

  void doubledWord(TSpellchecker& Checker, const TTextSpan& Word, const std::string& Text, std::int32_t Lang);
};

void TSpellScan::doubledWord(TSpellchecker& Checker, const TTextSpan& Word, const std::string& Text,
                             std::int32_t Lang) {
  if (FindDoubledWord(doc, Checker, Word, Text, Lang, true).empty()) return;
  LastMarked = true;
  // A forced checker only counts (the language check measures with it).
  if (!manager.ForcedChecker)
    doc.GetPar(Word.Pos.Par)->AddSpellMark(Word.Pos.Offset, spanEnd(Word), SpellMarkMisspelt, manager.Generation);
  ++Misspellings;
}

void TSpellScan::Scan(const TFragment& Range) {
  const std::int32_t generation = manager.Generation;
  const bool checkDoubled = (manager.SpellcheckFlags() & soDoubledWords) != 0;
  TTextPos pos = Range.StartPos;
  while (CompareTextPos(pos, Range.EndPos) < 0 && pos.Par < doc.GetParCount()) {
    TPar* p = doc.GetPar(pos.Par);
    const std::int32_t length = p->GetLength();
    if (pos.Offset >= length - 1) {
      pos = TTextPos{pos.Par + 1, 0, 0, 0};
      continue;
    }
    // Text checked for this generation is passed over.
    if (!doc.CheckingPendingWord && !manager.ForcedChecker && p->IsRangeSpellChecked(pos.Offset, pos.Offset + 1, generation)) {
      Misspellings += p->Spell().HasErrorMarks;
      Unchecked = Unchecked || p->Spell().HasOtherMarks;
      const std::int32_t checkedTo = p->SpellCheckedTo(pos.Offset);
      if (checkedTo >= length - 1)
        pos = TTextPos{pos.Par + 1, 0, 0, 0};
      else
        pos.Offset = checkedTo;
      continue;
    }
    TSpellWordSpan word;
    std::int32_t lang = 0;
    manager.FindWordToCheck(doc, pos, word, lang);
    const TTextSpan& span = word.Span;
    if (span.Length <= 0) {
      ++pos.Offset;
      continue;
    }
    if (span.Pos.Offset < pos.Offset) {
      pos.Offset = std::max(spanEnd(span), pos.Offset + 1);
      continue;
    }
    if (word.IsAddress) {
      pos.Offset = spanEnd(span);
      continue;
    }
    ++Words;
    TSpellchecker* checker = nullptr;
    if (lang == noLanguage)
      ++NoLanguageWords;
    else
      checker = manager.ForcedChecker ? manager.ForcedChecker : manager.GetChecker(lang, true);
    if (!checker) {
      if (lang != noLanguage) {
        p->AddSpellMark(span.Pos.Offset, spanEnd(span), SpellMarkOther, generation);
      } else {
        p->ResetSpellState(generation);
        p->EditSpell().HasOtherMarks = 1;
      }
      Unchecked = true;
      pos.Offset = spanEnd(span);
      continue;
    }
    const std::string text = GetSpanText(doc, span, lang);
    const bool typed = (doc.PendingWordSet && sameSpan(doc.PendingWord, span)) ||
                       (doc.TypingWord && doc.Caret.Par == span.Pos.Par && doc.Caret.Offset >= span.Pos.Offset &&
                        doc.Caret.Offset <= spanEnd(span));
    if (text.empty() || IsNumberToken(doc, span, text) || IsOrdinalNumber(text, lang) || typed) {
      pos.Offset = spanEnd(span);
      continue;
    }
    int result = checker->CheckWord(text, &span, !doc.CheckingPendingWord, nullptr, lang);
    if (result == wcMisspelt) result = checker->CheckWordInContext(doc, span, lang, nullptr, text);
    LastMarked = result != wcCorrect;
    if (result == wcCorrect) {
      LastWord = span;
      LastChecker = checker;
      if (checkDoubled) doubledWord(*checker, span, text, lang);
      pos.Offset = spanEnd(span) + 1;
    } else {
      if (!manager.ForcedChecker) p->AddSpellMark(span.Pos.Offset, spanEnd(span), SpellMarkMisspelt, generation);
      ++Misspellings;
      pos.Offset = spanEnd(span);
    }
  }
}

// Widens a range to whole words: its ends move over characters other than blanks.
void widenToWords(TDoc& Doc, TFragment& Range) {
  if (Range.StartPos.Par < Doc.GetParCount()) {
    const TPar* p = Doc.GetPar(Range.StartPos.Par);
    while (Range.StartPos.Offset > 0 && !isBlank(parCharAt(p, Range.StartPos.Offset - 1))) --Range.StartPos.Offset;
  }
  if (Range.EndPos.Par < Doc.GetParCount()) {
    const TPar* p = Doc.GetPar(Range.EndPos.Par);
    while (Range.EndPos.Offset < p->GetLength() - 1 && !isBlank(parCharAt(p, Range.EndPos.Offset))) ++Range.EndPos.Offset;
  }
}

// Records the range as checked in each of its paragraphs (a range that
// reaches a paragraph's mark covers the whole paragraph).
void markChecked(TDoc& Doc, const TFragment& Range, std::int32_t Generation) {
  for (std::int32_t par = Range.StartPos.Par; par <= Range.EndPos.Par && par < Doc.GetParCount(); ++par) {
    TPar* p = Doc.GetPar(par);
    const std::int32_t length = p->GetLength();
    const std::int32_t from = par == Range.StartPos.Par ? Range.StartPos.Offset : 0;
    std::int32_t to = par == Range.EndPos.Par ? Range.EndPos.Offset : length;
    if (to >= length - 1) to = length;
    if (to > from) p->MarkSpellChecked(from, to, Generation);
  }
}

TTextPos checkEnd(TDoc& Doc) {
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  return range.EndPos;
}

bool checkAsYouType() { return (Options.Spellcheck.Flags2 & soCheckAsYouType) != 0; }

void notePendingWordAt(TDoc& Doc, const TTextPos& At) {
  Doc.TypingWord = 1;
  TSpellWordSpan word;
  std::int32_t lang = 0;
  GetSpellcheckManager().FindWordToCheck(Doc, At, word, lang);
  Doc.TypingWord = 0;
  Doc.PendingWord = word.Span;
  Doc.PendingWordSet = word.Span.Length > 0 && !word.IsAddress;
  if (Doc.PendingWordSet) Doc.PendingWordTime = SpellcheckClock();
}

// An edit within a paragraph keeps what the check found in the text around
// it. Checked again: the words the edit touches and the two words on either
// side (a word's check looks back over the word before it, and over a quote
// or bracket standing between, for doubled words and sentence starts).
void spellTextEdited(TPar& P, std::int32_t At, std::int32_t Removed, std::int32_t Inserted) {
  const TParSpellState& s = P.Spell();
  // A word of no language leaves its flag without a mark that could move.
  if (s.Stamp != GetSpellcheckManager().Generation || s.HasOtherMarks) {
    P.ForgetSpellCheck();
    return;
  }
  const std::int32_t length = P.GetLength();
  std::int32_t from = std::clamp(At, 0, length), to = std::clamp(At + Inserted, 0, length);
  while (from > 0 && !isBlank(parCharAt(&P, from - 1))) --from;
  while (to < length && !isBlank(parCharAt(&P, to))) ++to;
  for (int word = 0; word < 2; ++word) {
    while (from > 0 && isBlank(parCharAt(&P, from - 1))) --from;
    while (from > 0 && !isBlank(parCharAt(&P, from - 1))) --from;
    while (to < length && isBlank(parCharAt(&P, to))) ++to;
    while (to < length && !isBlank(parCharAt(&P, to))) ++to;
  }
  P.ShiftSpellState(At, Removed, Inserted, from, to);
}

}  // namespace

bool IsOrdinalNumber(const std::string& Word, std::int32_t Lang) {
  // Only a word that starts with a digit or a Roman numeral letter can be one.
  if (Word.empty() || std::string_view("0123456789CDILMVX").find(Word[0]) == std::string_view::npos) return false;
  return FindOrdinalEnding(AutocorrectLangOptions(Lang), Word) > 0;
}

std::int64_t (*SpellcheckClock)() = steadyMs;
std::int64_t (*SpellcheckMicroseconds)() = steadyMicroseconds;

TSpellStepBudget::TSpellStepBudget(std::int64_t Microseconds)
    : start(SpellcheckMicroseconds()), pieceStart(start), budget(Microseconds) {}

void TSpellStepBudget::PiecesBegin() { pieceStart = SpellcheckMicroseconds(); }

bool TSpellStepBudget::RoomForAnother() {
  const std::int64_t now = SpellcheckMicroseconds();
  longest = std::max(longest, now - pieceStart);
  pieceStart = now;
  return now - start + longest <= budget;
}

namespace {
// The document whose pending word is being checked, and that word: it is
// collected, and no other word its check passes over.
TDoc* collectingDoc = nullptr;
TTextSpan collectingWord;

bool overlaps(const TTextSpan& A, const TTextSpan& B) {
  return A.Pos.Par == B.Pos.Par && A.Pos.Offset < spanEnd(B) && B.Pos.Offset < spanEnd(A);
}
constexpr std::int32_t wordCompletionOn = 0x1000, excludeEncrypted = 0x4000, encryptedFormat = 4;
}  // namespace

void CollectWord(TDoc& Doc, const TTextSpan& Range, TSpellchecker& Checker) {
  if (!Checker.PowerTypeCollectsWords || Range.Length < 3 || Range.Pos.Par >= Doc.GetParCount()) return;
  if ((Options.Edit.Flags & excludeEncrypted) && Doc.Format == encryptedFormat) return;
  Checker.WaitForPowerTypeCache();
  const std::int32_t lang = Checker.Language;
  std::string word = NormalizeQuotes(GetSpanText(Doc, Range, lang), lang);
  std::string before = NormalizeQuotes(GetSpanText(Doc, TTextSpan{TTextPos{Range.Pos.Par, 0, 0, 0}, Range.Pos.Offset}, lang), lang);
  for (int round = 0; round < 2; ++round) {
    // The separators that end the text before, then the word before them.
    std::size_t end = before.size();
    while (end > 0 && InClass(WordSeparators, static_cast<std::uint8_t>(before[end - 1]))) --end;
    std::size_t start = end;
    while (start > 0 && !InClass(WordSeparators, static_cast<std::uint8_t>(before[start - 1]))) --start;
    word = before.substr(start) + word;
    before.resize(start);
    Checker.CountCompletionPhrase(word);
    Checker.DefinitionModified = true;
    if (before.size() < 2) break;
  }
}

std::string FindDoubledWord(TDoc& Doc, TSpellchecker& Checker, const TTextSpan& Word, const std::string& Text,
                            std::int32_t Lang, bool ChangeAllCounts) {
  const TPar* p = Doc.GetPar(Word.Pos.Par);
  std::int32_t i = Word.Pos.Offset;
  while (i > 0 && parCharAt(p, i - 1) == ' ') --i;
  if (i == Word.Pos.Offset || i == 0) return {};
  TSpellWordSpan prev;
  std::int32_t prevLang = 0;
  GetSpellcheckManager().FindWordToCheck(Doc, TTextPos{Word.Pos.Par, i - 1, 0, 0}, prev, prevLang);
  const TTextSpan& ps = prev.Span;
  if (ps.Length <= 0 || prev.IsAddress || ps.Pos.Par != Word.Pos.Par || spanEnd(ps) != i) return {};
  const std::string prevText = GetSpanText(Doc, ps, Lang);
  const bool number = std::all_of(prevText.begin(), prevText.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (prevText.size() != Text.size() || number || UpperCase8(prevText) != UpperCase8(Text)) return {};
  std::string pair = prevText + std::string(static_cast<std::size_t>(Word.Pos.Offset - i), ' ') + Text;
  const TTextSpan both{ps.Pos, spanEnd(Word) - ps.Pos.Offset};
  int found = wcMisspelt;
  Checker.LookupWord(pair, &both, found, nullptr, Lang);
  if (found == wcCorrect || (found == wcChangeAll && !ChangeAllCounts)) return {};
  if (Checker.CheckWordInContext(Doc, both, Lang, nullptr, pair) != wcMisspelt) return {};
  return pair;
}

std::int32_t SpellcheckDocument(TDoc& Doc, int Mode, const TFragment* Range, TTextPos* WidenedEnd,
                                TSpellStepBudget* Step) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  TSpellcheckManager& manager = GetSpellcheckManager();
  std::optional<TSpellStepBudget> ownStep;
  if (Mode == smBackgroundStep && !Step) Step = &ownStep.emplace(stepMs * 1000);
  const TTextPos end = checkEnd(Doc);
  if (Step) Step->PiecesBegin();
  std::int32_t found = 0;
  Doc.InSpellcheck = 1;
  do {
    TFragment range;
    if (Mode == smRange) {
      if (!Range) break;
      range = *Range;
    } else {
      // The next piece: up to 32 characters from the check position on.
      TTextPos at{Doc.SpellPar, Doc.SpellOffset, 0, 0};
      range.StartPos = at;
      for (std::int32_t budget = pieceChars; budget > 0 && CompareTextPos(at, end) < 0 && at.Par < Doc.GetParCount();) {
        const std::int32_t avail = Doc.GetPar(at.Par)->GetLength() - 1 - at.Offset;
        if (avail <= 0) {
          at = TTextPos{at.Par + 1, 0, 0, 0};
          continue;
        }
        const std::int32_t take = std::min(avail, budget);
        at.Offset += take;
        budget -= take;
      }
      if (CompareTextPos(at, end) > 0) at = end;
      range.EndPos = at;
    }
    widenToWords(Doc, range);
    if (WidenedEnd) *WidenedEnd = range.EndPos;
    if (Mode == smBackgroundStep) {
      Doc.SpellPar = range.EndPos.Par;
      Doc.SpellOffset = range.EndPos.Offset;
    }
    TSpellScan scan(Doc);
    scan.Scan(range);
    found += scan.Misspellings;
    // The typed word, found correct, is learned for word completion.
    if (Doc.CheckingPendingWord && !scan.LastMarked && scan.LastChecker && scan.LastWord.Length > 0 &&
        SpellcheckHooks().IsCollectingTypedWord && SpellcheckHooks().IsCollectingTypedWord(&scan.LastWord))
      CollectWord(Doc, scan.LastWord, *scan.LastChecker);
    if (Mode == smBackgroundStep) {
      if (scan.Misspellings) Doc.HasMisspellings = 1;
      if (scan.Unchecked || scan.NoLanguageWords) Doc.HasUncheckedWords = 1;
    }
    if (!manager.ForcedChecker) markChecked(Doc, range, manager.Generation);
  } while (Mode == smBackgroundStep && CompareTextPos(TTextPos{Doc.SpellPar, Doc.SpellOffset, 0, 0}, end) < 0 &&
           Step->RoomForAnother());
  Doc.InSpellcheck = 0;
  return found;
}

void RestartBackgroundSpellcheck(TDoc& Doc) {
  if (Doc.NoBackgroundSpellcheck || Doc.IsHidden()) return;
  Doc.HasMisspellings = Doc.HasUncheckedWords = 0;
  if (Doc.SpellState == 1) Doc.SpellRepaintNeeded = 1;
  Doc.SpellState = 5;
  // From the start of the header or footer being edited, else of the text.
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  Doc.SpellPar = range.StartPos.Par;
  Doc.SpellOffset = 0;
  Doc.PendingWordSet = 0;
  if (DocServices().InvalidateUI) DocServices().InvalidateUI();
}

void RepaintSpellMarks(TDoc& Doc) {
  if (Doc.SpellState == 1) return;
  Doc.SpellRepaintNeeded = 0;
  RepaintDocument(Doc);
}

void NotePendingWord(TDoc& Doc, bool Redraw) {
  if (!checkAsYouType()) return;
  notePendingWordAt(Doc, Doc.Caret);
  if (!Redraw || !Doc.PendingWordSet || Doc.Caret.Par != Doc.PendingWord.Pos.Par) return;
  // A word carried over onto the caret's line: its part on the lines above is
  // drawn again, without the marks of a word being typed.
  const TPar* p = Doc.GetPar(Doc.Caret.Par);
  const std::int32_t caretLine = p->FindLine(Doc.Caret.Offset, Doc.Caret.Line, false);
  if (caretLine <= 0) return;
  const std::int32_t caretLineStart = p->GetLine(caretLine)->FirstChar;
  if (Doc.PendingWord.Pos.Offset >= caretLineStart) return;
  TCompoundFragment above;
  above.SetFragment(Doc.Caret.Par, Doc.PendingWord.Pos.Offset, Doc.Caret.Par, caretLineStart - 1);
  PaintDocument(Doc, &above);
}

namespace {

// The first character of the line that holds Offset; 0 in a paragraph that
// is not laid out.
std::int32_t lineStartOf(const TPar* P, std::int32_t Offset) {
  const std::int32_t line = P->FindLine(Offset, 0, false);
  return line < 0 ? 0 : P->GetLine(line)->FirstChar;
}

// The first character of the line after the one that holds Offset, plus one;
// at the paragraph's last line, offset 1 of the next paragraph of the story
// when that one is laid out, else the paragraph's end.
TTextPos pastNextLineStart(const TDoc& Doc, std::int32_t Par, std::int32_t Offset) {
  const TPar* p = Doc.GetPar(Par);
  const std::int32_t line = p->FindLine(Offset, 0, false);
  if (line >= 0 && line + 1 < p->GetLineCount())
    return TTextPos{Par, std::min(p->GetLine(line + 1)->FirstChar + 1, p->GetLength() - 1), 0, 0};
  if (Par + 1 < Doc.GetParCount() && Doc.GetStoryOfPar(Par + 1) == Doc.GetStoryOfPar(Par) &&
      Doc.GetPar(Par + 1)->GetLineCount() > 0)
    return TTextPos{Par + 1, std::min(1, Doc.GetPar(Par + 1)->GetLength() - 1), 0, 0};
  return TTextPos{Par, p->GetLength() - 1, 0, 0};
}

// The paragraph belongs to the text being edited: a header or footer while
// one is edited, else the main text and notes.
bool inEditedStory(const TDoc& Doc, std::int32_t Par) {
  return (Doc.GetStoryOfPar(Par) == StoryHeadersFooters) == (Doc.EditedHeaderFooter != nullptr);
}

}  // namespace

void CheckPendingWord(TDoc& Doc, bool Redraw) {
  if (!Doc.PendingWordSet) return;
  const TTextSpan word = Doc.PendingWord;
  if (word.Pos.Par >= Doc.GetParCount() || !inEditedStory(Doc, word.Pos.Par)) {
    RestartBackgroundSpellcheck(Doc);
    return;
  }
  Doc.PendingWordSet = 0;
  TSpellcheckManager& manager = GetSpellcheckManager();
  const std::int32_t generation = manager.Generation;
  // The words of the line up to the word are checked with it: the line that
  // holds the character before it (the paragraph's start for a first word).
  const TPar* p = Doc.GetPar(word.Pos.Par);
  const std::int32_t from = word.Pos.Offset > 0 ? lineStartOf(p, word.Pos.Offset - 1) : 0;
  const std::int32_t shown = p->Spell().Stamp == generation ? p->GetSpellMarkCount() : 0;
  TFragment range{TTextPos{word.Pos.Par, from, 0, 0}, TTextPos{word.Pos.Par, spanEnd(word), 0, 0}};
  Doc.CheckingPendingWord = 1;
  collectingDoc = &Doc;
  collectingWord = word;
  SpellcheckDocument(Doc, smRange, &range);
  collectingDoc = nullptr;
  Doc.CheckingPendingWord = 0;
  if (Redraw) {
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
    // Marks are only ever added to a paragraph in one generation: the lines
    // change on screen only when the check added some.
    if (manager.Generation != generation || word.Pos.Par >= Doc.GetParCount()) {
      RepaintDocument(Doc);
    } else if (p->Spell().Stamp == generation && p->GetSpellMarkCount() > shown) {
      const TTextPos to = pastNextLineStart(Doc, word.Pos.Par, spanEnd(word));
      TCompoundFragment lines;
      lines.SetFragment(word.Pos.Par, from, to.Par, to.Offset);
      PaintDocument(Doc, &lines);
    }
  }
  RestartBackgroundSpellcheck(Doc);
}

void SpellcheckCharacterTyped(TDoc& Doc, char16_t Char) {
  if (!checkAsYouType()) return;
  if (!InClass(WordSeparators, CharClassByte(Char))) {
    NotePendingWord(Doc, true);
    return;
  }
  // The separator ends the word before it. (The edit that put the separator
  // in has restarted the check, which forgets the pending word: the word
  // before the separator is looked up again.) The line was drawn before the
  // check: the check draws what it marks.
  TTextPos before = Doc.Caret;
  if (before.Offset > 0) --before.Offset;
  notePendingWordAt(Doc, before);
  CheckPendingWord(Doc, true);
}

void SpellcheckCaretMoved(TDoc& Doc) {
  if (!Doc.PendingWordSet) return;
  const TTextSpan& word = Doc.PendingWord;
  const TTextPos& caret = Doc.Caret;
  // A selection leaves the word too.
  bool inWord = !HasSelection(Doc) && caret.Par == word.Pos.Par && caret.Offset >= word.Pos.Offset;
  if (inWord && caret.Offset > spanEnd(word)) {
    // Typing moves the caret on: the word grew up to it.
    const TPar* p = Doc.GetPar(caret.Par);
    for (std::int32_t i = spanEnd(word); i < caret.Offset && inWord; ++i)
      inWord = !InClass(WordSeparators, parCharAt(p, i));
  }
  if (!inWord) CheckPendingWord(Doc, true);
}

namespace {

// The spelling's set-up takes steps of its own, so that no step runs much
// longer than the others: the checkers' definitions in one, then the
// lexicons of the language at the check position, read a portion at a time
// in as many steps as that takes, loaded in the step after. True when this
// step did a part of it.
bool setUpStep(TDoc& Doc, TSpellStepBudget& Step) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (manager.ForcedChecker) return false;
  if (!manager.DefinitionsCurrent()) {
    manager.EnsureDefinitions();
    return true;
  }
  if (Doc.SpellPar >= Doc.GetParCount()) return false;
  const std::int32_t lang = GetLanguageAt(Doc, Doc.SpellPar, Doc.SpellOffset);
  if (lang == noLanguage || !manager.HasChecker(lang)) return false;
  TSpellchecker* checker = manager.GetChecker(lang, false);
  if (!checker || checker->LexiconsLoaded) return false;
  if (!checker->ReadLexiconsAhead(Step)) manager.GetChecker(lang, true);
  return true;
}

}  // namespace

void BackgroundSpellStep(TDoc& Doc) {
  if (!checkAsYouType() || Doc.InSpellcheck) return;
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  if (Doc.SpellState != 5) {
    // The pass has ended: the check for a wrong language may go on.
    if (Doc.LanguageCheckWanted) LanguageCheckStep(Doc);
    return;
  }
  TSpellcheckManager& manager = GetSpellcheckManager();
  TSpellStepBudget step(stepMs * 1000);
  Doc.LanguageCheckWanted = 0;
  if (Doc.PendingWordSet && SpellcheckClock() - Doc.PendingWordTime >= pendingWordMs) CheckPendingWord(Doc, true);
  const TTextPos end = checkEnd(Doc);
  if (CompareTextPos(TTextPos{Doc.SpellPar, Doc.SpellOffset, 0, 0}, end) < 0) {
    if (setUpStep(Doc, step)) return;
    // The repaint a restart asked for comes before the pieces, which take
    // what it leaves of the step.
    if (Doc.SpellRepaintNeeded) RepaintSpellMarks(Doc);
    bool skipped = false;
    if (Doc.SpellOffset == 0 && !Doc.EditedHeaderFooter) {
      // Paragraphs checked for this generation are passed over in bulk.
      const std::int32_t last = std::min(end.Par, Doc.SpellPar + skipParagraphs - 1);
      while (Doc.SpellPar <= last && Doc.SpellPar < Doc.GetParCount()) {
        const TPar* p = Doc.GetPar(Doc.SpellPar);
        if (!p->IsRangeSpellChecked(0, p->GetLength() - 1, manager.Generation)) break;
        if (Doc.PendingWordSet && Doc.PendingWord.Pos.Par == Doc.SpellPar) break;
        Doc.HasMisspellings |= p->Spell().HasErrorMarks;
        Doc.HasUncheckedWords |= p->Spell().HasOtherMarks;
        ++Doc.SpellPar;
        skipped = true;
      }
      if (Doc.SpellPar > end.Par) Doc.SpellPar = end.Par, Doc.SpellOffset = end.Offset;
    }
    if (!skipped) {
      TPar* p = Doc.GetPar(Doc.SpellPar);
      if (p->Spell().Stamp == manager.Generation && p->Spell().CheckedFrom > 0) {
        p->ForgetSpellCheck();
        Doc.SpellOffset = 0;
      }
      SpellcheckDocument(Doc, smBackgroundStep, nullptr, nullptr, &step);
    }
  }
  if (CompareTextPos(TTextPos{Doc.SpellPar, Doc.SpellOffset, 0, 0}, end) >= 0 && !Doc.PendingWordSet) {
    Doc.SpellState = Doc.HasMisspellings ? 4 : Doc.HasUncheckedWords ? 3 : 2;
    NoteLanguageCheck(Doc);
    if (DocServices().InvalidateUI) DocServices().InvalidateUI();
  }
  if (Doc.SpellRepaintNeeded) RepaintSpellMarks(Doc);
}

void InstallBackgroundSpellcheck() {
  SpellcheckHooks().IsCollectingTypedWord = [](const TTextSpan* Range) {
    return collectingDoc != nullptr && Range && overlaps(*Range, collectingWord) &&
           (Options.Edit.Flags & wordCompletionOn) != 0;
  };
  DocServices().RestartBackgroundSpellcheck = [](TDoc* Doc) {
    if (Doc) RestartBackgroundSpellcheck(*Doc);
  };
  DocServices().SpellTextEdited = spellTextEdited;
  ViewServices().CaretMoved = SpellcheckCaretMoved;
  TLinePaintServices& paint = LinePaintServices();
  paint.SpellcheckFlags = [] { return static_cast<std::int32_t>(GetSpellcheckManager().Flags); };
  paint.SpellcheckGeneration = [] { return GetSpellcheckManager().Generation; };
  paint.SpellcheckRange = [](TDoc* Doc, const TFragment& Range) {
    auto marks = [&] {
      std::int64_t n = 0;
      for (std::int32_t par = Range.StartPos.Par; par <= Range.EndPos.Par && par < Doc->GetParCount(); ++par)
        n += Doc->GetPar(par)->GetSpellMarkCount();
      return n;
    };
    const std::int64_t before = marks();
    SpellcheckDocument(*Doc, smRange, &Range);
    return marks() != before;
  };
  paint.SpellingStatus = [](const TDoc* Doc) { return static_cast<std::int32_t>(Doc->SpellState); };
}
