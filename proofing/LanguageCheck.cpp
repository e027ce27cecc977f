// The check for text marked with a wrong language (see LanguageCheck.h).
#include "proofing/LanguageCheck.h"

#include <algorithm>

#include "core/Exceptions.h"
#include "core/text/Languages.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"

bool (*SpellcheckIdleFor)(std::int32_t Milliseconds) = IsIdleFor;

namespace {

constexpr std::uint8_t optMsgWrongLanguage = 50;
// charsPerSlice bounds the piece one checker gets in one go, while sliceMs bounds a whole timer
// step over checkers and paragraphs.
constexpr std::int32_t idleMs = 5000, sliceMs = 10, charsPerSlice = 32;
constexpr std::int32_t maxParagraphs = 32768, minMisspellings = 10;

TFragment checkRange(const TDoc& Doc) {
  TFragment range;
  GetMainAndNotesRange(Doc, range);
  return range;
}

// The misspelt and doubled words marked in the paragraph for the current generation.
std::int32_t cachedMisspellings(const TPar& P, std::int32_t Generation) {
  // Marks from another generation of spelling results count as none.
  if (P.Spell().Stamp != Generation || !P.Spell().HasErrorMarks) return 0;
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < P.GetSpellMarkCount(); ++i) n += P.GetSpellMark(i).Kind != SpellMarkOther;
  return n;
}

// The per-checker arrays of a paragraph, made on first need.
TParSpellState& ensureMeasures(TPar& P, std::size_t Checkers) {
  TParSpellState& s = P.EditSpell();
  // The slots go by the checker's index, so an array of another length, left from before a checker
  // was added or dropped, says nothing any more and starts again at zero.
  if (s.LanguageMarks1.size() != Checkers) s.LanguageMarks1.assign(Checkers, 0);
  if (s.LanguageMarks2.size() != Checkers) s.LanguageMarks2.assign(Checkers, 0);
  return s;
}

bool messageSwitchedOffWithNo() {
  const std::uint8_t state = GetOptionalMessageState(optMsgWrongLanguage);
  // The low seven bits hold the remembered answer. A message switched off with Yes does not stop
  // the check; with another answer, measuring would be wasted work.
  return (state & OptMsgSwitchedOff) && (state & 0x7F) != mbYes;
}

// Every run of the range's paragraphs whose language is not "none".
void languageRuns(TDoc& Doc, const TFragment& Range, TCompoundFragment& Runs) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  Runs.SetCount(0);
  for (std::int32_t par = Range.StartPos.Par; par <= Range.EndPos.Par && par < Doc.GetParCount(); ++par) {
    const TPar* p = Doc.GetPar(par);
    // Runs end one position before the paragraph's length; max keeps the end from going negative.
    const std::int32_t end = std::max(0, p->GetLength() - 1);
    // The language can only change at a format record.
    std::int32_t runStart = 0;
    std::int32_t lang = GetLanguageAt(Doc, par, 0);
    // Ends the run at To and stores it, unless it is empty or of no language. With a length of 21
    // and a change of language at 8, the runs are 0 to 8 and 8 to 20.
    auto close = [&](std::int32_t To) {
      if (To > runStart && lang != LangNone) Runs.Insert(Runs.GetCount(), TFragment{{par, runStart, 0, 0}, {par, To, 0, 0}});
    };
    for (TContentCursor c(p->Content); !c.AtEnd(); c.Next()) {
      if (!c.AtRecord() || !c.IsFormatRecord() || c.Offset() >= end) continue;
      const std::int32_t next = GetLanguageAt(Doc, par, c.Offset());
      // A record that changes other formatting only does not split the run.
      if (next == lang) continue;
      close(c.Offset());
      runStart = c.Offset();
      lang = next;
    }
    close(end);
  }
  if (Runs.GetCount() == 0) Runs.SetFragment(0, 0, 0, 0);
}

// Marks the text and then sets the default language, as two operations chained into one undo step.
// The busy state, the undo name and the fragment must be given back on both ways out, hence the
// matching lines in the catch block.
void applyLanguage(TDoc& Doc, const TFragment& Range, std::int32_t Lang) {
  TCompoundFragment* runs = AllocCompoundFragment();
  languageRuns(Doc, Range, *runs);
  TCharFormat format = UnsetCharFormat;
  format.Language = Lang;
  std::uint8_t flags = 0;
  TDoc::BeginBusy(&Doc);
  try {
    Doc.UndoNameOverride = unDefaultLanguage;
    if (!runs->IsEmpty()) Doc.PerformOperation(okCharFormat, {runs, nullptr, &format, &flags});
    const std::int32_t before = Doc.HistoryIndex;
    Doc.UndoNameOverride = unDefaultLanguage;
    std::int32_t lang = Lang;
    Doc.PerformOperation(okDefaultLanguage, {&lang});
    // Chaining needs two history entries. If the second operation added none, HistoryIndex would
    // still point at the character format, which would then be chained to whatever came before it.
    if (!runs->IsEmpty() && Doc.HistoryIndex > before && before >= 0) Doc.GetOperation(Doc.HistoryIndex)->Chained = 1;
  } catch (...) {
    Doc.UndoNameOverride = NoUndoNameOverride;
    TDoc::EndBusy();
    ReleaseCompoundFragment(runs);
    throw;
  }
  Doc.UndoNameOverride = NoUndoNameOverride;
  TDoc::EndBusy();
  ReleaseCompoundFragment(runs);
}

// All paragraphs measured: asks when one checker fits the text far better.
void decide(TDoc& Doc) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  TSpellcheckManager& manager = GetSpellcheckManager();
  // Cleared before anything else, so the check ends here whichever way the function returns.
  Doc.LanguageCheckWanted = 0;
  const TFragment range = checkRange(Doc);
  const std::size_t n = manager.Checkers.size();
  if (n == 0) return;
  std::int64_t total = 0, chars = 0;
  std::vector<std::int64_t> measured(n, 0);
  for (std::int32_t par = range.StartPos.Par; par <= range.EndPos.Par && par < Doc.GetParCount(); ++par) {
    TPar* p = Doc.GetPar(par);
    total += cachedMisspellings(*p, manager.Generation);
    chars += p->GetLength() - 1;
    if (const TParSpellState& s = p->Spell(); s.LanguageMarks1.size() == n)
      for (std::size_t i = 0; i < n; ++i) measured[i] += s.LanguageMarks1[i];
  }
  const std::int32_t userLang = UserDefaultLanguage();
  std::size_t best = n - 1;
  // The fewest misspellings win. On a tie the checker of the user's default language is taken,
  // otherwise the later one stays: with 12, 5 and 5 the third is chosen unless the second is the
  // user's language.
  for (std::size_t i = n; i-- > 0;) {
    if (measured[i] < measured[best] ||
        (measured[i] == measured[best] && manager.Checkers[i]->Language == userLang))
      best = i;
  }
  const std::int64_t fewest = measured[best];
  const auto total32 = static_cast<std::int32_t>(std::min<std::int64_t>(total, 0x7FFFFFFF));
  // All three limits must hold. With 50 marked words in 7000 characters, fewest must be below 40,
  // 45 and 100, so the first decides; with 200 marked words the limits are 190, 180 and 100, and
  // the last decides. Under 70 characters the last limit is 0 and no question comes up.
  if (!(fewest < total - minMisspellings && fewest < PercentOf(total32, 90) && fewest < chars / 7 / 10)) return;
  // Set before the question is shown; NoteLanguageCheck then no longer starts the check for this
  // document, whatever the answer.
  Doc.LanguageCheckAsked = 1;
  const std::int32_t lang = manager.Checkers[best]->Language;
  const std::string question =
      FormatMessage(std::string(OptionalMessages[optMsgWrongLanguage].Text), GetLangManager()->GetLanguageName(lang));
  if (ShowOptionalMessage(question, mkConfirmation, optMsgWrongLanguage) != mrYes) return;
  applyLanguage(Doc, range, lang);
}

// Measures paragraphs from LanguageCheckPar backwards for one slice.
void measure(TDoc& Doc) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  const std::size_t n = manager.Checkers.size();
  const TFragment range = checkRange(Doc);
  TSpellStepBudget slice(sliceMs * 1000);
  TSpellchecker* forcedBefore = manager.ForcedChecker;
  // The first turn runs without asking the budget, so each step makes some progress however slow a
  // checker is.
  for (bool more = true; more && Doc.LanguageCheckPar >= range.StartPos.Par; more = slice.RoomForAnother()) {
    // The document may have become shorter since the last step.
    if (Doc.LanguageCheckPar >= Doc.GetParCount()) {
      Doc.LanguageCheckPar = Doc.GetParCount() - 1;
      continue;
    }
    TPar* p = Doc.GetPar(Doc.LanguageCheckPar);
    ensureMeasures(*p, n);
    const std::int32_t end = p->GetLength() - 1;
    bool firstDone = true;
    for (std::size_t i = n; i-- > 0;) {
      // The check below may reset the paragraph's state: the arrays are looked up afresh.
      std::int32_t reached = ensureMeasures(*p, n).LanguageMarks2[i];
      if (reached < end) {
        TFragment piece{{Doc.LanguageCheckPar, reached, 0, 0},
                        {Doc.LanguageCheckPar, std::min(end, reached + charsPerSlice), 0, 0}};
        // SpellcheckDocument may move this end. The next piece starts at the further of the two
        // ends: if 32 comes back as 36, it starts at 36, so nothing before that is counted twice,
        // and the measuring moves on in any case.
        TTextPos widened = piece.EndPos;
        manager.ForcedChecker = manager.Checkers[i].get();
        const std::int32_t found = SpellcheckDocument(Doc, smRange, &piece, &widened);
        // Put back straight after the call, so spelling outside this measurement does not go
        // through the forced checker.
        manager.ForcedChecker = forcedBefore;
        reached = std::max(widened.Offset, piece.EndPos.Offset);
        TParSpellState& s = ensureMeasures(*p, n);
        s.LanguageMarks1[i] += found;
        s.LanguageMarks2[i] = reached;
      }
      // Checker 0 comes last in the loop, and its progress decides whether the paragraph is left.
      // An empty paragraph is finished at once.
      if (i == 0) firstDone = reached >= end;
    }
    if (firstDone) --Doc.LanguageCheckPar;
  }
  // LanguageCheckStep takes a negative value as "all measured". A range that starts at paragraph 3
  // would otherwise leave 2 here, which still reads as a paragraph to measure.
  if (Doc.LanguageCheckPar < range.StartPos.Par) Doc.LanguageCheckPar = -1;
  RecordUserActivity();
}

}  // namespace

void NoteLanguageCheck(TDoc& Doc) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (Doc.LanguageCheckAsked || Doc.EditedHeaderFooter || Doc.GetParCount() >= maxParagraphs) return;
  const std::size_t loaded = manager.Checkers.size();
  // In state 3 a single checker is enough; state 4 needs a second one to choose from.
  const bool worth = (Doc.SpellState == 3 && loaded >= 1) || (Doc.SpellState == 4 && loaded > 1);
  if (!worth || messageSwitchedOffWithNo()) return;
  const TFragment range = checkRange(Doc);
  std::int32_t count = 0;
  // Counts from the end and stops at the tenth misspelling, so a document with many costs little
  // here. Only the request is noted; the work is done by LanguageCheckStep.
  for (std::int32_t par = std::min(range.EndPos.Par, Doc.GetParCount() - 1); par >= range.StartPos.Par; --par) {
    count += cachedMisspellings(*Doc.GetPar(par), manager.Generation);
    if (count >= minMisspellings) {
      Doc.LanguageCheckWanted = 1;
      Doc.LanguageCheckPar = LanguageCheckNotStarted;
      return;
    }
  }
}

// LanguageCheckPar carries the stage from one timer step to the next: LanguageCheckNotStarted
// while lexicons are loaded, a paragraph number while measuring, and a negative value once decide
// may ask.
void LanguageCheckStep(TDoc& Doc) {
  if (!Doc.LanguageCheckWanted) return;
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (manager.Checkers.empty()) {
    Doc.LanguageCheckWanted = 0;
    return;
  }
  if (Doc.LanguageCheckPar == LanguageCheckNotStarted) {
    if (!SpellcheckIdleFor(idleMs)) return;
    // One checker's lexicons a tick, the last first.
    for (std::size_t i = manager.Checkers.size(); i-- > 0;) {
      TSpellchecker* c = manager.Checkers[i].get();
      if (c->LexiconsLoaded) continue;
      if (!c->LoadLexicons()) {
        // A checker that cannot load takes no part (as when it is asked for).
        if (manager.ForcedChecker == c) manager.ForcedChecker = nullptr;
        // Moves the later checkers down by one, so the loop must not go on with its index; the
        // return below sees to that.
        manager.Checkers.erase(manager.Checkers.begin() + static_cast<std::ptrdiff_t>(i));
      }
      RecordUserActivity();
      return;
    }
    if (manager.Checkers.empty()) {
      Doc.LanguageCheckWanted = 0;
      return;
    }
    // Paragraphs measured before keep their figures until their text or the
    // spelling results change (TPar::ResetSpellState empties them).
    const TFragment range = checkRange(Doc);
    Doc.LanguageCheckPar = std::min(range.EndPos.Par, Doc.GetParCount() - 1);
    return;
  }
  if (Doc.LanguageCheckPar >= 0) {
    measure(Doc);
    return;
  }
  // Only a negative LanguageCheckPar gets here. The question waits until the user has paused
  // again.
  if (SpellcheckIdleFor(idleMs)) decide(Doc);
}
