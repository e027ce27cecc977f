// The word a spell check looks at around a position: hyphenated compounds
// checked whole or by their parts, abbreviations kept with their periods,
// sentence punctuation and quotes dropped, French and Italian elisions cut
// at the apostrophe, words joined across quotes and brackets, and addresses,
// page-number fields and field results left out.
//
// The finder works on a span of one paragraph and the span's text as the
// checker sees it; every change of the span takes the text again, so the two
// stay in step (optional hyphens are in the span, not in the text).
#include <algorithm>

#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Field.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"

namespace {

// FindWordToCheck first looks for an address, then lets a TWordFinder settle the word, and last
// tests that word against the fields around it. Extract takes a generous piece of the paragraph
// and narrows it in stages, asking the checker after a stage whether the rest is correct and
// usually leaving through finish, which may widen the span again. compoundWhole and cut choose
// between a whole hyphenated text and the piece that holds the position. Extract sets lang and
// checker before anything else, because taking the text and every later test depend on them. A
// span of length 0 means that there is nothing to check.
constexpr std::uint8_t optionalHyphen = 16, softReturn = 13;
constexpr std::int32_t editLinkRecognition = 0x100;

// Straight, back, curly, low and angle quotes as single bytes of a Windows code page. Trimming and
// isJoiner share this set, so a byte added here changes both what is stripped from a word and what
// a word may be widened across.
bool isQuoteMark(std::uint8_t C) {
  switch (C) {
    case 34: case 39: case 96: case 132: case 145: case 146: case 147: case 148: case 171: case 187:
      return true;
    default:
      return false;
  }
}

// Spaces and hyphens are not joiners, so widening stops at them. Neither is 0, which at() returns
// outside the paragraph.
bool isJoiner(std::uint8_t C) {
  switch (C) {
    case 33: case 40: case 41: case 44: case 46: case 58: case 59: case 63:
      return true;
    default:
      return isQuoteMark(C);
  }
}

// These are the bytes that IsApostropheChar accepts in every language; byte 180 depends on the
// language and is not among them.
bool isCutApostrophe(std::uint8_t C) { return C == 39 || C == 96 || C == 145 || C == 146; }

// Digits only: "3.5" is not a number here, nor is an empty text.
bool isNumber(const std::string& S) {
  return !S.empty() && std::all_of(S.begin(), S.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares only paragraph, offset and length; the other members of TTextPos play no part.
bool sameSpan(const TTextSpan& A, const TTextSpan& B) {
  return A.Pos.Par == B.Pos.Par && A.Pos.Offset == B.Pos.Offset && A.Length == B.Length;
}

// Trailing characters that end a sentence word: periods, hyphens and quotes.
bool isSentenceTail(std::uint8_t C) { return C == '.' || C == '-' || isQuoteMark(C); }

// Single characters alternating with runs of hyphens and periods, ending
// with a period (U.S.A., e.g.).
bool isAbbreviationChain(std::string S) {
  auto mark = [](char c) { return c == '-' || c == '.'; };
  // Periods are dropped at the front but not at the back, since the closing period is what the
  // test below asks for.
  std::size_t from = 0;
  while (from < S.size() && (mark(S[from]) || isQuoteMark(static_cast<std::uint8_t>(S[from])))) ++from;
  std::size_t to = S.size();
  while (to > from && (S[to - 1] == '-' || isQuoteMark(static_cast<std::uint8_t>(S[to - 1])))) --to;
  S = S.substr(from, to - from);
  if (S.empty() || S.back() != '.') return false;
  // Each round takes one character and the run of marks after it. "U.S.A." passes in three rounds;
  // "etc." fails in the first, because "e" is followed by "t".
  for (std::size_t i = 0; i < S.size();) {
    if (mark(S[i])) return false;
    ++i;
    if (i >= S.size() || !mark(S[i])) return false;
    while (i < S.size() && mark(S[i])) ++i;
  }
  return true;
}

// Empty parts are kept, so "-a--b" gives "", "a", "" and "b"; the callers decide what an empty
// part means.
std::vector<std::string> splitAtHyphens(const std::string& S) {
  std::vector<std::string> parts(1);
  for (char c : S) {
    if (c == '-')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Holds the manager and the document by reference, so both must outlive it. Extract may be called
// again on the same finder for another language.
class TWordFinder {
 public:
  TWordFinder(TSpellcheckManager& Manager, TDoc& Doc, const TTextPos& Pos) : manager(Manager), doc(Doc), pos(Pos) {}

  // After changing it directly, call retake or clear the text by hand; setSpan does both steps at
  // once.
  TTextSpan Span;
  // The span before the extension across joiners widened it.
  bool Widened = false;
  // Meaningful only while Widened is true; FindWordToCheck goes back to it when a field covers the
  // word's end.
  TTextSpan Unwidened;

  void Extract(std::int32_t Language);

 private:
  TSpellcheckManager& manager;
  TDoc& doc;
  TTextPos pos;
  std::int32_t lang = 0;
  // Null when the manager has no checker for the language; Extract then returns before correct or
  // compoundWhole could use it.
  TSpellchecker* checker = nullptr;
  std::string text;

  // Reads the paragraph itself, not the checker's text, so optional hyphens are seen here. Offsets
  // outside the paragraph give 0, which lets the loops look one step past either end.
  std::uint8_t at(std::int32_t Offset) const {
    const TPar* p = doc.GetPar(Span.Pos.Par);
    return Offset >= 0 && Offset < p->GetLength() ? p->CharAt(Offset) : 0;
  }
  std::int32_t parLength() const { return doc.GetPar(Span.Pos.Par)->GetLength(); }
  std::int32_t wordEnd() const { return Span.Pos.Offset + Span.Length; }
  // Where the language counts byte 180 as an apostrophe it becomes byte 39, so the tests on the
  // text meet one form only.
  std::string textOf(const TTextSpan& S) const {
    std::string t = GetSpanText(doc, S, lang);
    if (IsApostropheChar(180, lang)) std::replace(t.begin(), t.end(), '\xB4', '\'');
    return t;
  }
  void retake() { text = textOf(Span); }
  void setSpan(const TTextSpan& S) {
    Span = S;
    retake();
  }
  // Both ends count: a position directly after the last character still belongs to the word.
  bool posInSpan() const { return pos.Offset >= Span.Pos.Offset && pos.Offset <= wordEnd(); }

  bool correct(const std::string& Word) {
    return !Word.empty() && checker->CheckWord(Word, &Span, true, nullptr, lang) == wcCorrect;
  }
  // With RequireNonEmpty a doubled or outer hyphen fails the test; without it empty parts are
  // passed over.
  bool partsCorrect(const std::string& Word, bool RequireNonEmpty) {
    for (const std::string& part : splitAtHyphens(Word)) {
      if (part.empty()) {
        if (RequireNonEmpty) return false;
        continue;
      }
      if (!correct(part)) return false;
    }
    return true;
  }

  void skipOptionalHyphensAtStart() {
    while (Span.Length > 0 && at(Span.Pos.Offset) == optionalHyphen) ++Span.Pos.Offset, --Span.Length;
  }
  void skipOptionalHyphensAtEnd() {
    while (Span.Length > 0 && at(wordEnd() - 1) == optionalHyphen) --Span.Length;
  }
  // Optional hyphens are skipped before the step, so that the character removed is the one the
  // text starts with, and after it, so that the span doesn't begin with a character the text
  // lacks.
  void dropFirst() {
    skipOptionalHyphensAtStart();
    if (Span.Length > 0) ++Span.Pos.Offset, --Span.Length;
    skipOptionalHyphensAtStart();
    retake();
  }
  void dropLast() {
    skipOptionalHyphensAtEnd();
    if (Span.Length > 0) --Span.Length;
    skipOptionalHyphensAtEnd();
    retake();
  }
  // The text is read afresh in each round because dropFirst takes it again; an empty text ends the
  // loop.
  template <class TPred>
  void stripLeading(TPred Pred) {
    while (!text.empty() && Pred(static_cast<std::uint8_t>(text.front()))) dropFirst();
  }
  template <class TPred>
  void stripTrailing(TPred Pred) {
    while (!text.empty() && Pred(static_cast<std::uint8_t>(text.back()))) dropLast();
  }
  void stripLeadingMarks() { stripLeading([](std::uint8_t c) { return c == '-' || c == '.' || isQuoteMark(c); }); }

  bool compoundWhole();
  void cut(bool Apostrophes);
  void finish();
};

// Is the hyphenated text checked whole (true) or by its parts?
bool TWordFinder::compoundWhole() {
  if (text.size() < 3) return correct(text);
  // A pending word, or one with the caret in it while typing, is not split yet. These answers hold
  // only for the moment, so they return before anything is stored in the two lists.
  if (doc.PendingWordSet && sameSpan(doc.PendingWord, Span)) return true;
  if (doc.TypingWord && doc.Caret.Par == Span.Pos.Par && doc.Caret.Offset >= Span.Pos.Offset &&
      doc.Caret.Offset <= wordEnd())
    return true;
  // Answers found earlier for the same text are reused; the end of this method fills both lists.
  if (checker->WholeCompoundWords.IndexOf(text) >= 0) return true;
  if (checker->SplitCompoundWords.IndexOf(text) >= 0) return false;
  if (manager.ForcedChecker && checker->UsesEngine) return false;

  const std::string word = text;
  TStringList suggestions;
  const std::uint16_t suspended = manager.SuspendedFlags;
  manager.SuspendedFlags |= soIgnoreCapitalised | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase | soCaseMatching;
  // The early returns sit inside a lambda so that each of them still reaches the line that
  // restores SuspendedFlags.
  const bool whole = [&] {
    const int result = checker->CheckWord(word, &Span, false, &suggestions, lang);
    // Only the check of the whole word runs with soCaseMatching added. The bit returns to its
    // earlier state before the parts are checked, while the other added flags stay on.
    manager.SuspendedFlags &= static_cast<std::uint16_t>(~soCaseMatching | (suspended & soCaseMatching));
    if (result == wcCorrect) return true;
    const std::int32_t primary = PrimaryLanguage(lang);
    // For French, and for English words in "-like", correct parts outweigh all suggestions:
    // "bird-like" with both parts correct loses its suggestions, counts no wrong part and is
    // checked by its parts.
    if ((primary == 9 && word.size() >= 6 && UpperCase8(word.substr(word.size() - 5)) == "-LIKE") || primary == 12) {
      if (partsCorrect(word, true)) suggestions.Clear();
    } else {
      bool englishForm = false;
      if (primary == 9) {
        // A suggestion that merely drops the hyphens, such as "today" for "to-day", doesn't count
        // when the parts are correct. Finding it also skips the search below, even if the parts
        // are wrong.
        std::string joined = word;
        joined.erase(std::remove(joined.begin(), joined.end(), '-'), joined.end());
        const std::int32_t i = suggestions.IndexOf(joined);
        if (i >= 0) {
          englishForm = true;
          if (partsCorrect(word, false)) suggestions.Delete(i);
        }
      }
      if (!englishForm) {
        const std::string upper = UpperCase8(word);
        // Removes suggestions that differ from the word only in case or at its hyphens, such as
        // "well known" for "well-known", if the parts are correct. It runs backwards because
        // Delete shifts the later entries.
        for (std::int32_t i = suggestions.Count - 1; i >= 0; --i) {
          std::string s = suggestions.Get(i);
          if (s.size() != word.size()) continue;
          for (std::size_t k = 0; k < word.size(); ++k)
            if (word[k] == '-') s[k] = '-';
          if (UpperCase8(s) == upper && partsCorrect(word, false)) suggestions.Delete(i);
        }
      }
    }
    // Any suggestion that outlived the removals above decides for the whole word.
    if (suggestions.Count > 0) return true;
    if (!word.empty() && word.back() == '.') return false;
    // One wrong part is checked alone, so the answer is false; two or more make the compound wrong
    // as a whole.
    int wrong = 0;
    for (const std::string& part : splitAtHyphens(word))
      if (!part.empty() && !correct(part)) ++wrong;
    return wrong >= 2;
  }();
  manager.SuspendedFlags = suspended;
  (whole ? checker->WholeCompoundWords : checker->SplitCompoundWords).Add(word);
  return whole;
}

// Keeps the piece between marks (hyphens and soft returns, or apostrophes)
// that holds the position.
void TWordFinder::cut(bool Apostrophes) {
  // A mark before the position moves the start past it; a mark at or after it ends the span. In
  // "well-known" position 6 keeps "known", while position 4, at the hyphen itself, keeps "well".
  auto isMark = [&](std::uint8_t c) { return Apostrophes ? isCutApostrophe(c) : (c == '-' || c == softReturn); };
  for (std::int32_t i = Span.Pos.Offset; i < wordEnd(); ++i) {
    if (!isMark(at(i))) continue;
    if (i < pos.Offset) {
      // The length comes first, because wordEnd() still needs the old start.
      Span.Length = wordEnd() - (i + 1);
      Span.Pos.Offset = i + 1;
      i = Span.Pos.Offset - 1;
    } else {
      Span.Length = i - Span.Pos.Offset;
      break;
    }
  }
  retake();
}

// Widens the word across joiners to the words that touch them.
void TWordFinder::finish() {
  Widened = false;
  if (Span.Length <= 0 || isNumber(text)) return;
  if (IsParenthesisedPlural(doc, Span, text, lang)) return;
  const bool elision = IsElisionLang(lang);
  // A word with an apostrophe right after it, like the "l" of "l'eau", is an elision and stays
  // apart from the next word.
  if (elision && IsApostropheChar(at(wordEnd()), lang)) return;
  const TTextSpan before = Span;
  // Fills T as well as judging it; both loops go on to use the text.
  auto wordText = [&](const TTextSpan& W, std::string& T) {
    T = textOf(W);
    return !T.empty() && !isNumber(T) && !IsApostropheChar(static_cast<std::uint8_t>(T.front()), lang);
  };
  // Forward.
  for (std::int32_t i = wordEnd(); isJoiner(at(i)) && i < parLength() - 2;) {
    while (isJoiner(at(i)) && i < parLength() - 2) ++i;
    // The neighbour must start exactly where the joiners end, so a space after them stops the
    // widening. "say(hello" has no such gap and becomes one word.
    TTextSpan w;
    GetWordAt(doc, TTextPos{Span.Pos.Par, i, 0, 0}, w);
    std::string t;
    if (w.Length <= 0 || w.Pos.Offset != i || !wordText(w, t)) break;
    if (IsParenthesisedPlural(doc, w, t, lang)) break;
    Span.Length = w.Pos.Offset + w.Length - Span.Pos.Offset;
    i = wordEnd();
  }
  // Backward.
  for (std::int32_t i = Span.Pos.Offset; i > 1 && isJoiner(at(i - 1));) {
    while (i > 1 && isJoiner(at(i - 1))) --i;
    TTextSpan w;
    GetWordAt(doc, TTextPos{Span.Pos.Par, i - 1, 0, 0}, w);
    std::string t;
    if (w.Length <= 0 || w.Pos.Offset + w.Length != i || !wordText(w, t)) break;
    if (IsParenthesisedPlural(doc, w, t, lang)) break;
    // An elided word that ends in its apostrophe, like "l'", is not pulled onto the word after it.
    if (elision && IsApostropheChar(static_cast<std::uint8_t>(t.back()), lang)) break;
    Span.Length = wordEnd() - w.Pos.Offset;
    Span.Pos.Offset = w.Pos.Offset;
    i = Span.Pos.Offset;
  }
  // The loops move Span without touching the text, so it is taken once here, and only if the span
  // really changed.
  if (!sameSpan(Span, before)) {
    Widened = true;
    Unwidened = before;
    retake();
  }
}

void TWordFinder::Extract(std::int32_t Language) {
  lang = Language;
  Widened = false;
  Span = TTextSpan{pos, 0};
  checker = manager.GetChecker(lang, true);
  // Without a checker the plain word is returned, neither trimmed nor widened.
  if (!checker) {
    GetWordAt(doc, pos, Span);
    retake();
    return;
  }
  // Hyphens, soft returns and periods don't separate words in this first lookup, so "well-known"
  // and "U.S.A." arrive in one piece for the stages below to judge.
  TCharClass firstLookup = WordSeparators;
  firstLookup['-'] = firstLookup[softReturn] = firstLookup['.'] = 0;
  TTextSpan w;
  GetWordAtWithSeparators(doc, pos, firstLookup, w);
  if (w.Length <= 0) return;
  setSpan(w);
  // A dash or an ellipsis is no word. An empty text passes this test too, and its span is then
  // emptied to match.
  if (std::all_of(text.begin(), text.end(), [](char c) { return c == '-' || c == '.'; })) {
    text.clear();
    Span.Length = 0;
  }
  if (text.empty() || correct(text)) return finish();
  // English "O'" keeps its mark, which the stripping below would otherwise take for a closing
  // quote.
  if (PrimaryLanguage(lang) == 9 && text.size() >= 2) {
    const auto last = static_cast<std::uint8_t>(text.back());
    if ((last == 34 || last == 39 || last == 96 || last == 145 || last == 146) &&
        UpperCase8(text.substr(0, text.size() - 1)) == "O")
      return finish();
  }
  const std::size_t length = text.size();
  stripLeadingMarks();
  stripTrailing([](std::uint8_t c) { return c == '-' || isQuoteMark(c); });
  // The stripped text is looked up again only if something was removed, since the full text has
  // already failed. The last test accepts a word that the checker knows with a period after it.
  if (text.empty() || !posInSpan() || (text.size() != length && correct(text)) || correct(text + "."))
    return finish();

  auto count = [&](auto Pred) { return std::count_if(text.begin(), text.end(), [&](char c) { return Pred(static_cast<std::uint8_t>(c)); }); };
  auto hasHyphen = [&] { return text.find('-') != std::string::npos; };
  const auto apostrophes = count(isCutApostrophe);
  // The text is tried whole before it is cut, with its sentence ending removed if it closes with a
  // period. If that fails, the kept span brings the ending back for the later stages.
  if (IsElisionLang(lang) && apostrophes > 0) {
    if (text.find('.') != std::string::npos && text.back() == '.') {
      const TTextSpan kept = Span;
      stripTrailing(isSentenceTail);
      if (!text.empty() && ((!hasHyphen() && correct(text)) || (hasHyphen() && compoundWhole()))) return finish();
      setSpan(kept);
    } else if (hasHyphen() && compoundWhole()) {
      return finish();
    }
    cut(true);
  }
  if (!hasHyphen() && text.find('.') == std::string::npos) return finish();
  if (hasHyphen()) {
    if (text.back() == '.') {
      const TTextSpan kept = Span;
      stripTrailing(isSentenceTail);
      // Stripping the tail can remove the only hyphen, so its presence is tested again.
      if (hasHyphen() && compoundWhole()) return finish();
      setSpan(kept);
    } else if (compoundWhole()) {
      return finish();
    }
    cut(false);
  }
  const auto periods = count([](std::uint8_t c) { return c == '.'; });
  // A single closing period that the checker doesn't accept with the word is taken as the end of
  // the sentence.
  if (periods == 1 && text.back() == '.' && !correct(text)) {
    stripTrailing(isSentenceTail);
  } else if (periods > 1 && !correct(text)) {
    // An ellipsis between words, as in "wait...what", calls for a new lookup in which periods
    // separate.
    if (periods > 2 && text.find("...") != std::string::npos) {
      TCharClass again = WordSeparators;
      again['-'] = again[softReturn] = 0;
      again['.'] = 1;
      if (IsElisionLang(lang))
        for (int c = 0; c < 256; ++c)
          if (IsApostropheChar(static_cast<std::uint8_t>(c), lang)) again[static_cast<std::size_t>(c)] = 1;
      GetWordAtWithSeparators(doc, pos, again, w);
      setSpan(w);
      if (text.size() == 1 && isQuoteMark(static_cast<std::uint8_t>(text[0]))) {
        Span.Length = 0;
        text.clear();
      }
      // Leaves without finish, because periods are joiners and widening would put the two words
      // together again.
      return;
    }
    const TTextSpan kept = Span;
    const std::string keptText = text;
    stripTrailing(isSentenceTail);
    // An unknown "U.S.A." keeps its periods as an abbreviation, while "foo.bar." goes on as
    // "foo.bar".
    if ((!text.empty() && correct(text)) || !isAbbreviationChain(keptText)) return finish();
    setSpan(kept);
  }
  stripLeadingMarks();
  finish();
}

bool hasRomanValue(const std::string& Upper) { return !Upper.empty() && RomanToIntDef(Upper, 0) != 0; }

}  // namespace

// Word comes back with length 0 at Pos when there is nothing to check. Lang may differ from the
// language at Pos, since it follows the start of the word found.
void TSpellcheckManager::FindWordToCheck(TDoc& Doc, const TTextPos& Pos, TSpellWordSpan& Word, std::int32_t& Lang) {
  Word = TSpellWordSpan{};
  Word.Span.Pos = Pos;
  Lang = ForcedChecker ? ForcedChecker->Language : GetLanguageAt(Doc, Pos.Par, Pos.Offset);
  if (Pos.Par < 0 || Pos.Par >= Doc.GetParCount()) return;
  if (SpellcheckFlags() & soSkipAddresses) {
    GetLinkAt(Doc, Pos, Word.Span);
    if (Word.Span.Length == 0) GetFilePathAt(Doc, Pos, Word.Span);
    if (Word.Span.Length > 0) {
      Word.IsAddress = 1;
      return;
    }
  }
  // Addresses are not one word here, and character formats are read raw.
  const std::int32_t editFlags = Options.Edit.Flags;
  Options.Edit.Flags &= ~editLinkRecognition;
  Doc.PushFlag(mfRawCharFormat);
  // The destructor undoes both changes on each return below, so it has to exist before the finder
  // runs.
  struct TRawReadRestore {
    TDoc& Doc;
    std::int32_t EditFlags;
    ~TRawReadRestore() {
      Doc.PopFlag();
      Options.Edit.Flags = EditFlags;
    }
  } restore{Doc, editFlags};

  TWordFinder finder(*this, Doc, Pos);
  finder.Extract(Lang);
  // The word may begin in another language than the one at Pos; it is then extracted once more for
  // that language. A forced checker keeps its own language throughout.
  if (finder.Span.Length > 0 && !ForcedChecker) {
    const std::int32_t first = GetLanguageAt(Doc, Pos.Par, finder.Span.Pos.Offset + 1);
    if (first != Lang) {
      Lang = first;
      finder.Extract(Lang);
    }
  }
  TTextSpan span = finder.Span;
  auto none = [&] { Word.Span = TTextSpan{Pos, 0}; };
  if (Pos.Offset < span.Pos.Offset || Pos.Offset > span.Pos.Offset + span.Length || span.Length <= 0) return none();
  // A page number or count that a field writes as a Roman numeral.
  const std::string upper = UpperCase8(GetSpanText(Doc, span, Lang));
  // Ordinary words can be numerals too ("MIX" is 1009), so the word is dropped only inside one of
  // these field types.
  if (hasRomanValue(upper)) {
    if (TField* f = FindFieldAt(Doc, span.Pos, FieldKindCode)) {
      static constexpr std::uint8_t numbering[] = {ftNumPages, ftNumWords, ftNumChars, ftPage,   ftPageRef,
                                                   ftSection,  ftSectionPages, ftFileSize, ftNoteRef};
      if (std::find(std::begin(numbering), std::end(numbering), f->FieldType) != std::end(numbering)) return none();
    }
  }
  // A word that ends inside a field result keeps only what lies before the field.
  const TTextPos last{span.Pos.Par, span.Pos.Offset + span.Length - 1, 0, 0};
  const std::int32_t story = Doc.GetStoryOfPar(span.Pos.Par);
  const std::int32_t noteKind =
      (story == StoryFootnotes || story == StoryEndnotes) ? FieldKindNoteMark : FieldKindNoteReference;
  TField* field = FindFieldAt(Doc, last, noteKind);
  if (!field) field = FindFieldAt(Doc, last, FieldKindCode);
  if (field) {
    // Widening may be what carried the word into the field, so the narrower span is tried first.
    if (finder.Widened) span = finder.Unwidened;
    const TTextPos& start = field->Range.StartPos;
    if (CompareTextPos(start, span.Pos) > 0) {
      // A word at offset 10 with length 8 and a field starting at 14 keeps 4 characters; the
      // minimum keeps a shorter word from growing.
      if (start.Par == span.Pos.Par) span.Length = std::min(span.Length, start.Offset - span.Pos.Offset);
    } else {
      return none();
    }
  }
  Word.Span = span;
}
