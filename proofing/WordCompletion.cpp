// Word completion: finding, ranking and filtering the candidates, and what a
// chosen candidate teaches the lists.
#include "proofing/WordCompletion.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string_view>

#include "core/settings/Options.h"
#include "core/text/CharClasses.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "document/model/TextAccess.h"
#include "proofing/BackgroundSpellcheck.h"
#include "proofing/CompletionCache.h"
#include "proofing/OverusedWords.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"

// The one state shared by the whole feature: SuggestCompletion fills it and AcceptCompletion reads
// it, so an index passed to the latter refers to the most recent suggestion. It is built on the
// first call.
TCompletionState& CompletionState() {
  static TCompletionState state;
  return state;
}

namespace {

constexpr std::int32_t wordCompletionOn = 0x1000;
constexpr std::uint16_t checkAsYouType = 0x80;
// Bounds the typed text taken before the caret and the growth of phrases in nearby text. It also
// sizes the length table in scoreNearby.
constexpr std::int32_t typedLimit = 63;

bool isSeparator(std::uint8_t C) { return InClass(WordSeparators, C); }
bool isQuote(std::uint8_t C) {
  return C == 34 || C == 39 || C == 96 || C == 132 || C == 145 || C == 146 || C == 147 || C == 148 || C == 171 ||
         C == 187;
}

// The counter is an integer kept in the list's object slot, not a pointer to anything, so it must
// never be dereferenced. An index outside the list, such as the -1 of a candidate without a
// source, reads as 0.
std::int32_t countOf(const TStringList& List, std::int32_t Index) {
  return Index >= 0 && Index < List.Count ? static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(List.GetObject(Index)))
                                          : 0;
}

// Unlike countOf this has no range check: the caller must pass an index that exists in List.
void setCount(TStringList& List, std::int32_t Index, std::int32_t Count) {
  List.PutObject(Index, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(Count)));
}

// The entries of List that start with T ignoring case (and are not shorter),
// under the list's language.
std::vector<std::int32_t> entriesStartingWith(const TStringList& List, const std::string& T) {
  std::vector<std::int32_t> out;
  std::int32_t at = 0;
  // Whether T itself is found doesn't matter. Only the position is used, as the place where
  // entries beginning with T should start.
  List.Find(T, at);
  const std::string upper = UpperCase8(T);
  // Equal entries may stand just before the insertion point.
  while (at > 0 && UpperCase8(List.Ref(at - 1).substr(0, T.size())) == upper) --at;
  for (; at < List.Count; ++at) {
    const std::string& e = List.Ref(at);
    // The list is sorted, so matching entries stand together and the first one that doesn't match
    // ends the scan.
    if (e.size() < T.size() || UpperCase8(e.substr(0, T.size())) != upper) break;
    out.push_back(at);
  }
  return out;
}

// Candidates for the typed text T, in the case of T.
std::vector<TCompletionCandidate> findCandidates(TSpellchecker& Checker, const std::string& T) {
  std::vector<TCompletionCandidate> out;
  // Shorter text matches too much to be useful, and this also stops the search in
  // SuggestCompletion from succeeding on a last word of one or two characters.
  if (T.size() < 3) return out;
  // The first character must be a capital letter itself, so "1ST" doesn't count as typed in
  // capitals and the stored case is kept.
  const bool tUpper = IsAllUpper(T) && IsUpperChar8(static_cast<std::uint8_t>(T[0]));
  const bool tCapital = IsUpperChar8(static_cast<std::uint8_t>(T[0]));
  for (std::int32_t i : entriesStartingWith(Checker.CompletionWords, T)) {
    std::string e = Checker.CompletionWords.Ref(i);
    if (e.compare(0, T.size(), T) == 0) {
      // Typed as stored.
    } else if (tUpper) {
      // With "computer" stored, "COMP" gives "COMPUTER" and "Comp" gives "Computer". An entry with
      // capitals of its own keeps them unless the typed text is all capitals.
      e = UpperCase8(e);
    } else if (tCapital && IsAllLower(e)) {
      e[0] = static_cast<char>(UpperChar8(static_cast<std::uint8_t>(e[0])));
    }
    // The index stays with the candidate even when its case was changed, so its counter can be
    // read when ranking and raised when it is accepted.
    out.push_back({e, i, 0});
  }
  return out;
}

// The paragraph's 8-bit text (quotes normalised) before Offset.
std::string textBefore(TDoc& Doc, const TTextPos& Pos, std::int32_t Lang) {
  return NormalizeQuotes(GetSpanText(Doc, TTextSpan{TTextPos{Pos.Par, 0, 0, 0}, Pos.Offset}, Lang), Lang);
}

// The words before the typed text: the previous word with the separators
// after it (C1), and the two previous words with theirs (C2).
void contextOf(const std::string& Before, std::string& C1, std::string& C2) {
  // For "the big " C1 is "big " and C2 is "the big ". With only one word before, both are "big ",
  // and with no text both are empty. Callers compare the two to learn whether a second word
  // exists.
  std::size_t end = Before.size();
  auto stepWord = [&](std::size_t From) {
    std::size_t i = From;
    while (i > 0 && isSeparator(static_cast<std::uint8_t>(Before[i - 1]))) --i;
    while (i > 0 && !isSeparator(static_cast<std::uint8_t>(Before[i - 1]))) --i;
    return i;
  };
  const std::size_t one = stepWord(end);
  C1 = Before.substr(one);
  const std::size_t two = one > 0 ? stepWord(one) : one;
  C2 = Before.substr(two);
}

// Nearby text: words of the paragraphs around the caret's, the closest first,
// each equal to a candidate gives it 3.
void scoreNearby(TDoc& Doc, std::int32_t Lang, const TTextSpan& Typed, std::vector<TCompletionCandidate>& Candidates) {
  TParTextScope textScope;  // paragraphs far from the view leave no text behind
  const std::int64_t start = SpellcheckClock();
  const std::int32_t count = Doc.GetParCount();
  // Words are compared only when a candidate has their length.
  std::vector<std::string> upper;
  // The table covers lengths 0 to 64. A longer candidate has no entry and gets nothing from nearby
  // text.
  std::vector<bool> lengths(typedLimit + 2, false);
  for (const TCompletionCandidate& c : Candidates) {
    upper.push_back(UpperCase8(c.Text));
    if (c.Text.size() < lengths.size()) lengths[c.Text.size()] = true;
  }
  auto scorePar = [&](std::int32_t Par) {
    const TPar* p = Doc.GetPar(Par);
    // The paragraph's last character is left out, and max keeps the length from going below zero.
    // Quotes are normalised as in the typed text, otherwise equal words could differ.
    const std::string text =
        NormalizeQuotes(GetSpanText(Doc, TTextSpan{TTextPos{Par, 0, 0, 0}, std::max(0, p->GetLength() - 1)}, Lang), Lang);
    std::size_t i = 0;
    while (i < text.size()) {
      while (i < text.size() && isSeparator(static_cast<std::uint8_t>(text[i]))) ++i;
      std::size_t j = i;
      while (j < text.size() && !isSeparator(static_cast<std::uint8_t>(text[j]))) ++j;
      // The word that ends at the caret is the one being typed. Counting it would make the typed
      // text vote for itself.
      const bool typedWord = Par == Typed.Pos.Par && static_cast<std::int32_t>(j) == Typed.Pos.Offset + Typed.Length;
      if (j > i && !typedWord) {
        // The word, then the phrases it begins: a phrase found nearby takes
        // the place of the shorter candidate matched before it.
        std::ptrdiff_t last = -1;
        auto match = [&](std::size_t End, std::int32_t Gain) {
          // The cheap length test comes first, so most words are skipped without building an
          // upper-case copy. It also guards the index into the table.
          if (End - i >= lengths.size() || !lengths[End - i]) return;
          const std::string piece = UpperCase8(std::string_view(text).substr(i, End - i));
          for (std::size_t k = 0; k < Candidates.size(); ++k)
            if (upper[k] == piece) {
              Candidates[k].Score += Gain;
              // With candidates "good" and "good morning", the nearby text "good morning" first
              // gives "good" 3, then gives the phrase 1 and takes the 3 back, leaving 0 and 1.
              if (Gain == 1 && last >= 0) Candidates[static_cast<std::size_t>(last)].Score -= 3;
              last = static_cast<std::ptrdiff_t>(k);
            }
        };
        match(j, 3);
        std::size_t end = j;
        // A phrase grows over single blanks only; a comma or other separator ends it.
        while (end - i < static_cast<std::size_t>(typedLimit) && end < text.size() && text[end] == ' ') {
          std::size_t next = end + 1;
          while (next < text.size() && (!isSeparator(static_cast<std::uint8_t>(text[next])) || text[next] == '-')) ++next;
          // Nothing usable follows the blank, as with a double blank or the end of the text, so
          // the phrase can't grow further.
          if (next == end + 1) break;
          end = next;
          match(end, 1);
        }
      }
      // Scanning resumes after the first word, not after the phrase, so each following word can
      // begin phrases too.
      i = j;
      // The time is checked after each word so that one long paragraph can't hold up typing.
      // Scores given so far are kept.
      if (SpellcheckClock() - start >= CompletionNearbyBudgetMs) return false;
    }
    return true;
  };
  // With the caret in paragraph 2 of 5 the order is 2, 1, 3, 0, 4. The test for d > 0 keeps the
  // caret's own paragraph from being scored twice, and the loop ends once both sides are outside
  // the document.
  for (std::int32_t d = 0;; ++d) {
    const std::int32_t back = Typed.Pos.Par - d, ahead = Typed.Pos.Par + d;
    if (back < 0 && ahead >= count) break;
    if (back >= 0 && !scorePar(back)) return;
    if (d > 0 && ahead < count && !scorePar(ahead)) return;
  }
}

// Plurals after a plural determiner ("these comp": computers), singulars after
// a singular one ("a comp": computer), for the languages with such lists.
void agreeInNumber(TSpellchecker& Checker, const std::string& Before, std::vector<TCompletionCandidate>& Candidates) {
  if (Checker.SingularDeterminers.Count == 0 && Checker.PluralDeterminers.Count == 0) return;
  std::string c1, c2;
  contextOf(Before, c1, c2);
  auto trimmed = [](std::string S) {
    while (!S.empty() && isSeparator(static_cast<std::uint8_t>(S.back()))) S.pop_back();
    return LowerCase8(S);
  };
  const std::string one = trimmed(c1), two = trimmed(c2);
  if (one.empty()) return;
  auto in = [&](const TStringList& List) {
    std::int32_t at = 0;
    // Either the previous word alone or the two previous words together may be listed. The second
    // lookup is left out when there is only one word, since both strings are then equal.
    return List.Find(one, at) || (two != one && List.Find(two, at));
  };
  // Both can be true for a word that is in both lists. The singular then wins, because the plural
  // branch below requires that singular is false.
  const bool singular = in(Checker.SingularDeterminers), plural = in(Checker.PluralDeterminers);
  if (!singular && !plural) return;
  const bool french = PrimaryLanguage(Checker.Language) == 12;
  const std::int32_t lang = Checker.Language;
  auto accepted = [&](const std::string& W) { return Checker.CheckWord(W, nullptr, true, nullptr, lang) == wcCorrect; };
  auto present = [&](const std::string& W) {
    return std::any_of(Candidates.begin(), Candidates.end(), [&](const TCompletionCandidate& C) { return C.Text == W; });
  };
  std::vector<TCompletionCandidate> out;
  for (const TCompletionCandidate& c : Candidates) {
    const bool endsInS = !c.Text.empty() && (c.Text.back() == 's' || c.Text.back() == 'S');
    // After "these", "computer" is kept and "computers" follows it; in French the plural replaces
    // the singular. A plural the checker rejects is not built, and the candidate stays as it was.
    if (!singular && plural && !endsInS) {
      const std::string form = c.Text + (IsAllUpper(c.Text) ? "S" : "s");
      if (!accepted(form)) {
        out.push_back(c);
      } else if (french) {
        if (!present(form)) out.push_back({form, c.Source, c.Score});
      } else {
        out.push_back(c);
        if (!present(form)) out.push_back({form, c.Source, c.Score});
      }
    } else if (singular && endsInS && accepted(c.Text.substr(0, c.Text.size() - 1))) {
      const std::string form = c.Text.substr(0, c.Text.size() - 1);
      // The new form inherits the source index, so it ranks by the counter of the entry it came
      // from, and accepting it raises that counter.
      if (!present(form)) out.push_back({form, c.Source, c.Score});
    } else {
      out.push_back(c);
    }
  }
  // A form added twice stays once.
  std::vector<TCompletionCandidate> unique;
  for (TCompletionCandidate& c : out)
    if (std::none_of(unique.begin(), unique.end(), [&](const TCompletionCandidate& U) { return U.Text == c.Text; }))
      unique.push_back(std::move(c));
  Candidates = std::move(unique);
}

}  // namespace

// Changes the order only, never a text or a score. With two candidates or fewer no move is
// possible, so the lookups are spared.
void GroupByWordForms(std::vector<TCompletionCandidate>& Candidates, std::int32_t Lang) {
  if (!OverusedWordsDataLoaded() || Candidates.size() <= 2) return;
  const TOverusedWords_LangData& data = GetOverusedWordsData(Lang);
  struct TEntry {
    TCompletionCandidate Candidate;
    TStringList Forms;
    TCaseClass Case;
  };
  // Entries are held by pointer so that moving one in the list doesn't move its list of forms.
  std::vector<std::unique_ptr<TEntry>> entries;
  for (TCompletionCandidate& c : Candidates) {
    auto e = std::make_unique<TEntry>();
    // This empties the caller's list, which is refilled from the entries at the end. Leaving in
    // between would lose the candidates.
    e->Candidate = std::move(c);
    const std::string& w = e->Candidate.Text;
    e->Forms.Lang = data.InflectedIndex.Lang;
    CollectWordGroup(data, w, nullptr, e->Forms, data.CustomInflectedIndex, data.CustomInflected);
    CollectWordGroup(data, w, nullptr, e->Forms, data.InflectedIndex, data.InflectedLines);
    // The general lookup runs only when neither the custom nor the standard data knows the word.
    // The global flag is set for that one call and then put back.
    if (e->Forms.Count == 0) {
      const bool held = SkipPrefixStripping;
      SkipPrefixStripping = true;
      GetWordForms(w, Lang, nullptr, e->Forms);
      SkipPrefixStripping = held;
    }
    // Sorting waits until all forms are collected; shareForm then looks them up with Find.
    e->Forms.SetSorted(true);
    // The preferred spelling serves only to find the case class. The candidate's own text is left
    // as it is.
    std::string preferred = w;
    if (auto p = WordHelperServices().PreferredSpelling) {
      std::string s;
      if (p(w, Lang, s)) preferred = s;
    }
    e->Case = GetCaseClass(preferred, Lang);
    entries.push_back(std::move(e));
  }
  auto shareForm = [&](const TEntry& A, const TEntry& B) {
    std::int32_t at = 0;
    for (std::int32_t k = 0; k < B.Forms.Count; ++k)
      if (A.Forms.Find(B.Forms.Ref(k), at)) return true;
    return false;
  };
  // A later candidate that is a form of an earlier one moves up to follow it.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The place for the next related candidate. If the first and third of A, B, C share a form,
    // the order becomes A, C, B. Several related ones keep their order among themselves.
    std::size_t follow = i + 1;
    for (std::size_t j = i + 1; j < entries.size(); ++j) {
      if (entries[j]->Case != entries[i]->Case || !shareForm(*entries[i], *entries[j])) continue;
      if (j != follow) {
        // The entry is put back at or before the place it left, so entries after j keep their
        // indexes and the loop can go on.
        auto moved = std::move(entries[j]);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(j));
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(follow), std::move(moved));
      }
      ++follow;
    }
  }
  Candidates.clear();
  for (auto& e : entries) Candidates.push_back(std::move(e->Candidate));
}

bool SuggestCompletion(TDoc& Doc, bool Overwrite) {
  TCompletionState& state = CompletionState();
  // Cleared before any test, so each early return leaves no candidates and a null checker, which
  // AcceptCompletion refuses.
  state.Candidates.clear();
  state.Checker = nullptr;
  state.Span = TTextSpan{};
  const TTextPos caret = Doc.Caret;
  if (!(Options.Edit.Flags & wordCompletionOn) || !(Options.Spellcheck.Flags2 & checkAsYouType) || HasSelection(Doc) ||
      caret.Offset < 3 || Overwrite || caret.Par < 0 || caret.Par >= Doc.GetParCount())
    return false;
  // The character before the caret decides the language, since that is the text being completed.
  const std::int32_t lang = GetLanguageAt(Doc, caret.Par, caret.Offset - 1);
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(lang, true);
  // Typing must not wait for a cache that is still loading, so nothing is offered until it is
  // ready.
  if (!checker || CompletionCacheLoading(*checker) || checker->CompletionWords.Count == 0) return false;
  // The sorted lists must be searched under the language they are sorted by. The scope lasts to
  // the end of the function; the second checker opens its own.
  TCompareLocaleScope scope(checker->Language);
  const TPar* p = Doc.GetPar(caret.Par);
  // Positions outside the paragraph read as 0, so the loops below can look one past either end.
  auto at = [&](std::int32_t I) { return I >= 0 && I < p->GetLength() ? static_cast<std::uint8_t>(p->CharText().Data[I]) : 0; };
  // After a separator, or inside a word, nothing is offered.
  if (isSeparator(at(caret.Offset - 1))) return false;
  if (caret.Offset < p->GetLength() - 1 && !isSeparator(at(caret.Offset))) {
    // Inside a word: only when the word is wrong as it stands and what
    // follows the caret is a word of its own (or a learned one).
    std::int32_t s = caret.Offset, e = caret.Offset;
    while (s > 0 && !isSeparator(at(s - 1)) && !isQuote(at(s - 1))) --s;
    while (e < p->GetLength() - 1 && !isSeparator(at(e)) && !isQuote(at(e))) ++e;
    const std::string rest = GetSpanText(Doc, TTextSpan{caret, e - caret.Offset}, lang);
    const std::string whole = GetSpanText(Doc, TTextSpan{TTextPos{caret.Par, s, 0, 0}, e - s}, lang);
    TSpellcheckManager& manager = GetSpellcheckManager();
    const std::uint16_t held = manager.SuspendedFlags;
    // These options are suspended for the checks below and must be restored before the early
    // return.
    manager.SuspendedFlags |= soIgnoreCapitalised | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase;
    std::int32_t found = 0;
    // With the caret after "hello" in "helloworld", the whole is wrong and "world" is a word, so
    // completion goes on. After "net" in "network" the whole is correct and nothing is offered.
    // The rest is empty when a quote follows the caret.
    const bool pass = rest.empty() || (checker->CheckWord(whole, nullptr, false, nullptr, lang) != wcCorrect &&
                                       (checker->CheckWord(rest, nullptr, false, nullptr, lang) == wcCorrect ||
                                        checker->CompletionWords.Find(rest, found)));
    manager.SuspendedFlags = held;
    if (!pass) return false;
  }
  const std::size_t limit = PrimaryLanguage(lang) == 12 ? 10 : 6;

  // The typed text: up to 63 characters before the caret, a cut word and
  // leading separators and quotes left out; words are dropped from its
  // front until candidates are found.
  std::int32_t from = std::max(0, caret.Offset - typedLimit);
  // The limit may fall in the middle of a word. Its remainder is skipped, as a fragment would be
  // looked up as if it were a word.
  if (from > 0 && !isSeparator(at(from - 1)) && !isSeparator(at(from)))
    while (from < caret.Offset && !isSeparator(at(from))) ++from;
  std::vector<TCompletionCandidate> candidates;
  std::string typed;
  std::int32_t tried = -1;
  const std::int32_t start = from;
  // Elision: apostrophes separate words too ("l'ordi" is looked up as "ordi").
  auto search = [&](bool Elision) {
    auto separator = [&](std::uint8_t C) {
      return isSeparator(C) || (Elision && (C == 39 || C == 96 || C == 145 || C == 146));
    };
    from = start;
    for (;;) {
      while (from < caret.Offset && (separator(at(from)) || isQuote(at(from)))) ++from;
      if (from >= caret.Offset) break;
      typed = NormalizeQuotes(GetSpanText(Doc, TTextSpan{TTextPos{caret.Par, from, 0, 0}, caret.Offset - from}, lang),
                              lang);
      // Remembers the last start that was looked up. When nothing is found, from runs on to the
      // caret, while typed still holds the last word, which the second English checker needs.
      tried = from;
      candidates = findCandidates(*checker, typed);
      if (!candidates.empty()) break;
      // The first word goes.
      while (from < caret.Offset && !separator(at(from))) ++from;
    }
  };
  search(false);
  // French and Italian try again with the apostrophes as separators.
  if (candidates.empty() && IsElisionLang(lang)) search(true);
  // There was nothing but separators, quotes or a cut word before the caret.
  if (tried < 0) return false;
  from = tried;
  // After a period, nothing.
  if (from > 0 && at(from - 1) == '.') return false;
  const TTextSpan span{TTextPos{caret.Par, from, 0, 0}, caret.Offset - from};
  // English: the other main variant's checker offers its words too.
  TSpellchecker* second = nullptr;
  if (PrimaryLanguage(lang) == 9) {
    // Any English other than 1033 is paired with 1033.
    const std::int32_t other = checker->Language == 1033 ? 2057 : 1033;
    TSpellchecker* s = GetSpellcheckManager().GetChecker(other, true);
    // The manager's answer is used only if it is a different checker that really has the requested
    // language and a loaded, non-empty list.
    if (s && s != checker && s->Language == other && !CompletionCacheLoading(*s) && s->CompletionWords.Count > 0)
      second = s;
  }
  if (candidates.empty() && !second) return false;
  const std::string before = from > 0 ? textBefore(Doc, span.Pos, lang) : std::string();

  // Scores: the words before, else how often each was typed; nearby text.
  const bool sentenceStart = IsSentenceStart(Doc, span.Pos);
  // A candidate typed with capitals where the typed text has them.
  auto matchesWithCapitals = [&](const std::string& C) {
    return !IsAllLower(C) && C.compare(0, typed.size(), typed) == 0;
  };
  // Source indexes belong to the lists of the checker passed in, so List must come from that same
  // checker and its language scope must be open.
  auto rank = [&](TSpellchecker& C, std::vector<TCompletionCandidate>& List) {
    // A phrase goes when a longer phrase typed the same way was typed more often.
    const std::vector<std::int32_t> phrases = entriesStartingWith(C.CompletionPhrases, typed);
    List.erase(std::remove_if(List.begin(), List.end(),
                              [&](const TCompletionCandidate& Cand) {
                                if (Cand.Text.size() <= typed.size() || Cand.Text.find(' ') == std::string::npos) return false;
                                if (!sentenceStart && matchesWithCapitals(Cand.Text)) return false;
                                const std::int32_t own = countOf(C.CompletionWords, Cand.Source);
                                const std::string upper = UpperCase8(Cand.Text);
                                for (std::int32_t i : phrases) {
                                  const std::string& e = C.CompletionPhrases.Ref(i);
                                  // Only a phrase that goes on differently counts. "good morning"
                                  // typed 2 times gives way to "good evening" typed 5 times, but
                                  // not to "good morning all", which begins with it.
                                  if (e.size() > typed.size() && UpperCase8(e.substr(0, upper.size())) != upper &&
                                      countOf(C.CompletionPhrases, i) > own)
                                    return true;
                                }
                                return false;
                              }),
               List.end());
    // Comes before the test for a single candidate, because even a lone one may need its number
    // changed, and new forms may be added.
    if (from > 0) agreeInNumber(C, before, List);
    if (List.size() < 2) return;
    std::string c1, c2;
    contextOf(before, c1, c2);
    bool found = false;
    for (TCompletionCandidate& c : List) {
      std::int32_t i = 0;
      if (!c2.empty() && C.CompletionPhrases.Find(c2 + c.Text, i)) {
        c.Score += 60 * countOf(C.CompletionPhrases, i);
        found = true;
      }
      // The size test means there is a second word before. Without it c1 equals c2 and the same
      // phrase would count twice. A count of 2 for the longer context and 3 for the shorter gives
      // 120 + 60 = 180.
      if (!c1.empty() && c1.size() < c2.size() && C.CompletionPhrases.Find(c1 + c.Text, i)) {
        c.Score += 20 * countOf(C.CompletionPhrases, i);
        found = true;
      }
    }
    // Own counts are used only when no candidate fits the words before. Otherwise those without a
    // fitting phrase stay at 0, below the ones that have one.
    if (!found)
      for (TCompletionCandidate& c : List) c.Score = countOf(C.CompletionWords, c.Source) + 1;
    scoreNearby(Doc, lang, span, List);
    // Equal scores go to the higher own count, then to the shorter text; what is still equal keeps
    // its order.
    std::stable_sort(List.begin(), List.end(), [&](const TCompletionCandidate& a, const TCompletionCandidate& b) {
      if (a.Score != b.Score) return a.Score > b.Score;
      const std::int32_t ca = countOf(C.CompletionWords, a.Source), cb = countOf(C.CompletionWords, b.Source);
      if (ca != cb) return ca > cb;
      return a.Text.size() < b.Text.size();
    });
  };
  rank(*checker, candidates);
  if (second) {
    std::vector<TCompletionCandidate> others;
    {
      TCompareLocaleScope otherScope(second->Language);
      others = findCandidates(*second, typed);
      rank(*second, others);
    }
    // The other variant's words stay when this checker accepts them (as
    // they stand, or each of their parts).
    TSpellcheckManager& manager = GetSpellcheckManager();
    const std::uint16_t held = manager.SuspendedFlags;
    manager.SuspendedFlags |= soIgnoreCapitalised | soIgnoreAllCaps | soIgnoreNumbers | soIgnoreMixedCase | soCaseMatching;
    auto accepted = [&](const std::string& W) {
      if (checker->CheckWord(W, nullptr, false, nullptr, lang) == wcCorrect) return true;
      std::size_t i = 0, parts = 0;
      while (i < W.size()) {
        std::size_t j = W.find_first_of(" -", i);
        if (j == std::string::npos) j = W.size();
        if (j > i) {
          ++parts;
          if (checker->CheckWord(W.substr(i, j - i), nullptr, false, nullptr, lang) != wcCorrect) return false;
        }
        i = j + 1;
      }
      // A single part was already rejected as the whole word. "ice-cream" can pass through "ice"
      // and "cream".
      return parts > 1;
    };
    for (auto it = others.rbegin(); it != others.rend(); ++it) {
      auto same = std::find_if(candidates.begin(), candidates.end(),
                               [&](const TCompletionCandidate& C) { return C.Text == it->Text; });
      // For a word in both lists the higher score counts; on a tie the entry of this checker
      // stays, with its source index.
      if (same != candidates.end() && same->Score >= it->Score) continue;
      if (same != candidates.end()) candidates.erase(same);
      if (!accepted(it->Text)) continue;
      // The insertion point lies after candidates of equal score, so this checker's own words come
      // first.
      auto at = std::find_if(candidates.begin(), candidates.end(),
                             [&](const TCompletionCandidate& C) { return C.Score < it->Score; });
      // The index belongs to the other checker's list and would point to an unrelated word here.
      // With -1 no counter is read or raised through it.
      candidates.insert(at, TCompletionCandidate{it->Text, -1, it->Score});
    }
    manager.SuspendedFlags = held;
  }
  GroupByWordForms(candidates, lang);
  // A candidate must add enough characters; those after it that score less
  // than half of it go with it.
  const std::size_t needed = typed.size() + static_cast<std::size_t>(std::clamp(Options.Edit.PowerType_SuggAddedLength, 1, 20));
  for (std::size_t i = candidates.size(); i-- > 0;) {
    if (i >= candidates.size() || candidates[i].Text.size() >= needed) continue;
    // A score of 9 halves to 4.5 and rounds to 5, so followers scoring 4 or less go too. The first
    // one with at least 5 ends the run.
    const auto half = static_cast<std::int32_t>(std::lround(candidates[i].Score / 2.0));
    std::size_t j = i + 1;
    while (j < candidates.size() && candidates[j].Score < half) ++j;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i), candidates.begin() + static_cast<std::ptrdiff_t>(j));
  }
  // A phrase goes when a candidate ranked higher is its first word.
  for (std::size_t i = 1; i < candidates.size();) {
    const std::string& phrase = candidates[i].Text;
    const std::size_t blank = phrase.find(' ');
    bool drop = false;
    if (blank != std::string::npos) {
      // With "good" ranked above, "good morning" goes at a sentence start. Elsewhere it stays if
      // "good" has capitals or if the phrase has capitals that match the typed text.
      const std::string first = UpperCase8(phrase.substr(0, blank));
      for (std::size_t k = 0; k < i && !drop; ++k)
        drop = UpperCase8(candidates[k].Text) == first &&
               (sentenceStart || (IsAllLower(candidates[k].Text) && !matchesWithCapitals(phrase)));
    }
    if (drop)
      candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  // Cut only after all filters, so lower candidates can take the places of those removed.
  if (candidates.size() > limit) candidates.resize(limit);
  if (candidates.empty()) return false;
  state.Candidates = std::move(candidates);
  state.Checker = checker;
  state.Span = span;
  return true;
}

// Leaves the document alone: the caller gets the full text, typed part included, and the position
// it starts at. The state stays filled, so a second call would count the choice again.
bool AcceptCompletion(std::int32_t Index, std::u16string& Text, TTextPos& WordStart) {
  TCompletionState& state = CompletionState();
  if (!state.Checker || Index < 0 || Index >= static_cast<std::int32_t>(state.Candidates.size())) return false;
  TSpellchecker& checker = *state.Checker;
  // The counters are changed below, so loading must have finished first.
  checker.WaitForPowerTypeCache();
  TCompareLocaleScope scope(checker.Language);
  const TCompletionCandidate& c = state.Candidates[static_cast<std::size_t>(Index)];
  TStringList& words = checker.CompletionWords;
  if (c.Source >= 0 && c.Source < words.Count) setCount(words, c.Source, countOf(words, c.Source) + 2);
  // Each shorter word-prefix of the candidate counts one less in both lists.
  for (std::size_t i = 1; i < c.Text.size(); ++i) {
    // True only at the first separator after a word, so a run of separators yields one prefix. For
    // "good morning" the prefix is "good": the phrase gains 2 and "good" loses 1, but never falls
    // below 0.
    if (!isSeparator(static_cast<std::uint8_t>(c.Text[i])) || isSeparator(static_cast<std::uint8_t>(c.Text[i - 1])))
      continue;
    const std::string prefix = c.Text.substr(0, i);
    for (TStringList* list : {&checker.CompletionWords, &checker.CompletionPhrases}) {
      std::int32_t at = 0;
      if (list->Find(prefix, at)) setCount(*list, at, std::max(0, countOf(*list, at) - 1));
    }
  }
  checker.DefinitionModified = true;
  Text = checker.ToWide(c.Text);
  WordStart = state.Span.Pos;
  return true;
}

// True means the text was handed to the checker, not that it was added. Text under 3 UTF-16 units
// is refused, in line with the minimum length for a lookup.
bool AddCompletionText(std::int32_t Lang, const std::u16string& Text) {
  TSpellchecker* checker = GetSpellcheckManager().GetChecker(Lang, true);
  if (!checker || Text.size() < 3) return false;
  TCompareLocaleScope scope(checker->Language);
  checker->CollectCompletionWord(checker->FromWide(Text));
  return true;
}
