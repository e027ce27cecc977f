// The word at the caret: is it misspelt or a doubled word, has its language
// no checker, and which suggestions the checker makes.
#include "core/text/CharClasses.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"

void TSpellcheckManager::CheckWordAtCaret(TDoc& Doc) {
  // Asking about the word at the caret is the user's doing, whichever way the
  // check ends: idle-time work waits for the user to rest again.
  struct TActivityRecorder {
    ~TActivityRecorder() { RecordUserActivity(); }
  } activity;
  TMisspeltWordAtCaretPos& w = WordAtCaret;
  w.IsMisspelt = w.IsDoubled = w.NoChecker = false;
  w.Checker = nullptr;
  w.Word.clear();
  w.DoubledPair.clear();
  w.Suggestions.Clear();
  const TTextPos caret = Doc.Caret;
  FindWordToCheck(Doc, caret, w.Span, w.Lang);
  if (w.Span.Span.Length == 0 && caret.Par >= 0 && caret.Par < Doc.GetParCount()) {
    // A caret after a word and its separators refers to that word.
    const TPar* p = Doc.GetPar(caret.Par);
    std::int32_t i = caret.Offset;
    while (i > 0 && InClass(WordSeparators, p->CharText().Data[i - 1])) --i;
    if (i < caret.Offset && i > 0) FindWordToCheck(Doc, TTextPos{caret.Par, i - 1, 0, 0}, w.Span, w.Lang);
  }
  const TTextSpan& span = w.Span.Span;
  if (span.Length == 0) return;
  if (w.Span.IsAddress) {
    w.Span.Span.Length = 0;
    return;
  }
  w.Word = GetSpanText(Doc, span, w.Lang);
  if (Doc.SpellState == 1) {
    RestartBackgroundSpellcheck(Doc);
    RepaintSpellMarks(Doc);
  }
  w.NoChecker = !HasChecker(w.Lang);
  if (!w.NoChecker) {
    w.Checker = GetChecker(w.Lang, true);
    w.NoChecker = w.Checker == nullptr;
  }
  if (!w.Checker) return;
  CheckedDoc = &Doc;
  w.IsMisspelt = w.Checker->CheckWord(w.Word, &span, true, &w.Suggestions, w.Lang) == wcMisspelt &&
                 w.Checker->CheckWordInContext(Doc, span, w.Lang, &w.Suggestions, w.Word) == wcMisspelt;
  CheckedDoc = nullptr;
  if (w.IsMisspelt || !(SpellcheckFlags() & soDoubledWords)) return;
  w.DoubledPair = FindDoubledWord(Doc, *w.Checker, span, w.Word, w.Lang, false);
  w.IsMisspelt = w.IsDoubled = !w.DoubledPair.empty();
}
