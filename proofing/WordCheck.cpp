// The word check of a spelling checker: lookups in its lexicons and variants
// of the word, the suggestion passes and their ordering, the check of a word
// in its context and the preferred spelling of a word.
#include <algorithm>
#include <cstring>

#include "core/text/CharClasses.h"
#include "core/text/ProofingHooks.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "document/model/TextPos.h"
#include "proofing/SpellcheckManager.h"
#include "proofing/Spellchecker.h"
#include "proofing/WordCase.h"
#include "proofing/WordHelpers.h"

namespace {

// Decides whether a word is spelt correctly and gathers suggestions when it is not. CheckWord
// normalises the word, applies the user's ignore options and hands it to LookupWord, which tries
// the Change All pairs, the forbidden words and then the lexicons, and calls makeSuggestions if a
// list was passed. The suggestion passes build candidate words, test them against the same
// lexicons and leave the ranking to orderSuggestions. One TLookup carries the settings and
// counters of a lookup through these calls, while the wildcard flag lives in the shared manager
// and changes what lookupInLexicons does. CheckWordInContext gives a misspelt word a second chance
// as part of a phrase, and GetPreferredSpelling caches the spelling it settles on for a word.
const char* const NegativePrefixes[] = {"AB", "DIS", "IL", "IM", "IN", "IR", "NON", "UN"};

struct TPrefix {
  const char* Prefix;
  // The prefix may also stand as a word of its own, so a form with a blank is offered too.
  bool SpaceForm;
  // 2 takes a hyphen in every case. 1 takes one outside language 1033, before a capitalised rest,
  // or before an all-capitals rest whose lower-case form is unknown. What is left, and 0, takes
  // one just where two equal vowels would meet.
  int Kind;
};
// In this order (a longer prefix before the one it begins with).
const TPrefix EnglishPrefixes[] = {
    {"AGRO", false, 1},  {"ALL", true, 2},    {"ANTI", false, 1},   {"AUTO", false, 2},  {"BACK", true, 2},
    {"BIO", false, 1},   {"CON", false, 0},   {"COUNTER", true, 1}, {"CO", false, 2},    {"DE", false, 1},
    {"ECO", false, 2},   {"EX", false, 2},    {"FORE", false, 0},   {"HALF", true, 2},   {"INTER", false, 1},
    {"KILO", false, 0},  {"MICRO", false, 1}, {"MID", false, 1},    {"MINI", false, 1},  {"MONO", false, 1},
    {"MULTI", false, 1}, {"NEO", false, 1},   {"NEURO", false, 1},  {"NON", false, 1},   {"OFF", true, 2},
    {"OUT", true, 2},    {"OVER", true, 1},   {"PRE", false, 1},    {"PROTO", false, 2}, {"PRO", false, 1},
    {"PSEUDO", false, 1}, {"QUARTER", true, 2}, {"QUASI", false, 2}, {"RE", false, 1},   {"SELF", true, 2},
    {"SEMI", false, 1},  {"SUB", false, 1},   {"SUPER", false, 1},  {"TRANS", false, 1}, {"ULTRA", false, 1},
    {"UN", false, 0}};

// A, E, I, O, U with their grave, acute and circumflex forms.
const char* const CapitalVowelVariants[] = {"A\xC0\xC1\xC2", "E\xC8\xC9\xCA", "I\xCC\xCD\xCE", "O\xD2\xD3\xD4",
                                            "U\xD9\xDA\xDB"};
// The plain vowel must come first in a row: makeSuggestions finds the row by it, and tries it last
// by walking the row backwards.
const char* const FrenchVowelTable[] = {"a\xE0\xE2", "e\xE8\xE9\xEA\xEB", "i\xEE\xEF", "o\xF4", "u\xF9\xFB\xFC"};

// The full stop is not in this set, since the pass for two sentences deals with it.
bool isJoiningPunctuation(std::uint8_t C) {
  return C == '!' || C == '"' || C == '(' || C == ')' || C == ',' || C == ':' || C == ';' || C == '?' || C == 132 ||
         C == 147 || C == 148 || C == 171 || C == 187;
}

// Independent of the locale and the same length as the input, so a position found in the result is
// valid in the typed word as well.
std::string upperAscii(std::string_view S) {
  std::string out(S);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

bool startsWith(std::string_view S, std::string_view P) { return S.substr(0, P.size()) == P; }

// A character counts as a letter when it has another case form; digits and signs have none.
bool isLetter(std::uint8_t C) { return IsUpperChar8(C) || IsLowerChar8(C); }

// The character ch in the case of Model (a letter of either case), else as it is.
char inCaseOf(char Ch, char Model) {
  const auto m = static_cast<std::uint8_t>(Model), c = static_cast<std::uint8_t>(Ch);
  if (IsUpperChar8(m)) return static_cast<char>(UpperChar8(c));
  if (IsLowerChar8(m)) return static_cast<char>(LowerChar8(c));
  return Ch;
}

std::string capitalFirst(std::string S) {
  if (!S.empty()) S[0] = static_cast<char>(UpperChar8(static_cast<std::uint8_t>(S[0])));
  return S;
}

// "12-3.5" passes whatever the option says, because it holds nothing but digits, hyphens and full
// stops. "A4" passes only with IgnoreNumbers.
bool isNumberLike(std::string_view W, bool IgnoreNumbers) {
  bool onlyNumberChars = true, digit = false;
  for (const char c : W) {
    const bool d = c >= '0' && c <= '9';
    digit = digit || d;
    if (!d && c != '-' && c != '.') onlyNumberChars = false;
  }
  return onlyNumberChars || (digit && IgnoreNumbers);
}

bool isRomanNumeral(std::string_view W) {
  if (W.empty() || W.find_first_not_of("CDILMVX") != std::string_view::npos) return false;
  // The fallback value lies just above the limit, so a failed conversion is refused by the same
  // comparison as a number that is too large.
  return RomanToIntDef(W, 2501) <= 2500;
}

// The double quote nearest the checked word decides which quotes its
// paragraph uses: looking back from before the word, then on from the
// second character after it; a straight one gives true.
bool isStraightQuoteContext(const TTextSpan* Range) {
  TDoc* doc = GetSpellcheckManager().CheckedDoc;
  // Without a document or a usable span the answer is false. That is also the case for the base of
  // a word such as "John's", which CheckWord looks up with no span.
  if (!doc || !Range || Range->Length <= 0 || Range->Pos.Par < 0 || Range->Pos.Par >= doc->GetParCount()) return false;
  auto decides = [](char16_t C) -> int {
    if (C == u'"') return 1;
    if (C == u'\u201E' || C == u'\u201C' || C == u'\u201D' || C == u'\u00AB' || C == u'\u00BB') return 0;
    return -1;
  };
  const std::int32_t par = Range->Pos.Par, length = doc->GetPar(par)->GetLength();
  for (std::int32_t i = Range->Pos.Offset - 1; i >= 0; --i)
    if (const int d = decides(GetCharAt(*doc, par, i)); d >= 0) return d == 1;
  for (std::int32_t i = Range->Pos.Offset + Range->Length + 1; i < length - 1; ++i)
    if (const int d = decides(GetCharAt(*doc, par, i)); d >= 0) return d == 1;
  return false;
}

bool endsWithNoCase(std::string_view S, std::string_view End) {
  return S.size() >= End.size() && LowerCase8(S.substr(S.size() - End.size())) == LowerCase8(End);
}

}  // namespace

// A word fits an entry's capitalisation: "paris" does not fit "Paris",
// "PARIS" and "Paris" do; "NASA" fits only "NASA".
static bool isCaseCompatible(std::string_view Word, std::string_view Entry) {
  // Identity is tested first because a mixed-case word such as "iPhone" fits nothing but its exact
  // entry.
  if (Word == Entry) return true;
  if (IsMixedCase(Word)) return false;
  if (IsAllLower(Entry)) return true;
  // "Nasa" is refused for "NASA" here: no part of that entry is a capital followed by lower-case
  // letters.
  return HasCapitalisedPart(Entry) && (HasCapitalisedPart(Word) || IsAllUpper(Word));
}

// The settings and results of one lookup, passed by reference through the passes. Code that
// changes a setting for a while must put it back, as found does, or work on a copy, as
// englishPrefixSplit does.
struct TSpellchecker::TLookup {
  TStringList* Suggestions = nullptr;
  bool Scratch = false;        // the manager's scratch list: raw candidates
  bool SuggestionMode = false;
  bool CaseMatching = true;
  // Set just for the lookup of the typed word itself, so that candidates tried later are not
  // collected as words the user wrote.
  bool CollectTypedWord = false;
  std::int32_t Lang = 0;
  // How many suggestions came from plain matches and how many from the replacements stored with
  // lexicon entries. orderSuggestions uses them as list positions, so they may grow only when Add
  // really added something.
  std::int32_t Plain = 0, Extras = 0;
  const TTextSpan* Range = nullptr;  // the word's span in the manager's CheckedDoc
  bool Real() const { return Suggestions && !Scratch; }
  // Compares the exact spelling, so "Paris" and "paris" can both be listed. The result is false
  // for a duplicate and when there is no list.
  bool Add(const std::string& S) {
    if (!Suggestions) return false;
    for (std::int32_t i = 0; i < Suggestions->Count; ++i)
      if (Suggestions->Ref(i) == S) return false;
    Suggestions->Add(S);
    return true;
  }
};

// Works in three ways. In wildcard mode it adds the matches and returns false; in suggestion mode
// it adds what it finds in all lexicons and also returns false; otherwise it returns true at the
// first lexicon that vouches for the word.
bool TSpellchecker::lookupInLexicons(const std::string& W, TLookup& L) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (manager.WildcardMode()) {
    const std::size_t k = W.find(LexiconPlaceholder);
    if (k == std::string::npos) return false;
    for (TSpellcheckLexicon* lex : LexiconsInUse) {
      // Text lexicons always take part. The others do so only when no outside engine is in use and
      // they hold words.
      if (!lex->IsText && (UsesEngine || lex->WordCount == 0)) continue;
      if (lex == AutocorrectMisspellings.get()) continue;
      lex->MatchWildcard(W, k, WordChars, [&](const std::string& e) { L.Add(e); });
    }
    return false;
  }
  std::int32_t first = 0, last = -1;
  for (TSpellcheckLexicon* lex : LexiconsInUse) {
    if (lex->IsText) {
      if (!lex->FindEntries(W, first, last)) continue;
      if (L.SuggestionMode) {
        for (std::int32_t i = first; i <= last; ++i)
          if (L.Add(lex->Words.Ref(i))) ++L.Plain;
        continue;
      }
      std::int32_t fit = -1;
      // The entries found may differ from the word in case, so the first one that the case rules
      // accept is taken.
      for (std::int32_t i = first; i <= last && fit < 0; ++i)
        if (!L.CaseMatching || isCaseCompatible(W, lex->Words.Ref(i))) fit = i;
      if (fit < 0) continue;
      if (lex == AutocorrectMisspellings.get()) {
        // A hit in the list of known misspellings never makes a word correct. It can only supply
        // the replacement, so without a list there is nothing to do.
        if (!L.Suggestions) continue;
        const auto pair = reinterpret_cast<std::intptr_t>(lex->Words.GetObject(fit));
        // The object stored with the key is an index into MisspellingPairs, put there by
        // rebuildMisspellings; an index outside the vector is ignored.
        if (pair < 0 || static_cast<std::size_t>(pair) >= MisspellingPairs.size()) continue;
        const auto& [key, replacement] = MisspellingPairs[static_cast<std::size_t>(pair)];
        std::string r;
        WideToAnsiCP(replacement, DefaultCodePage, r);
        r = NormalizeQuotes(r, L.Lang);
        // The replacement follows the typed case when the word differs from the key: for the key
        // "teh" with "the", "Teh" gives "The" and "TEH" gives "THE". A replacement that differs
        // from the word in case alone keeps its own case, since that is the correction.
        if (key != W && LowerCase8(W) != LowerCase8(r)) {
          if (IsAllUpper(W)) r = UpperCase8(r);
          else if (!W.empty() && IsUpperChar8(static_cast<std::uint8_t>(W[0]))) r = capitalFirst(r);
        }
        if (L.Add(r)) ++L.Plain;
        continue;
      }
      if (L.CollectTypedWord) CollectCompletionWord(lex->Words.Ref(fit));
      return true;
    }
    if (UsesEngine) {
      // With an engine in use, an empty lexicon marks the engine's place in the search order, and
      // lexicons with words are passed over.
      if (lex->WordCount != 0) continue;
      if (!EngineSpell(W)) continue;
      // The engine's answer adds nothing in suggestion mode; makeSuggestions asks for its
      // suggestions separately.
      if (L.SuggestionMode) continue;
      if (L.CollectTypedWord) {
        std::string t = W;
        while (t.size() > 1 && (t.back() == '-' || t.back() == '.')) t.pop_back();
        // The word is collected without closing hyphens and full stops, unless the engine accepts
        // it only with them.
        if (!EngineSpell(t)) t = W;
        std::string collected = t;
        // The collected form is the plainest one the engine accepts: "Table" at the start of a
        // sentence is stored as "table", while "PARIS" becomes "Paris" if "paris" is refused.
        // Mixed-case words are stored as typed.
        if (!IsAllLower(t) && !IsMixedCase(t)) {
          const std::string lower = LowerCase8(t);
          if (EngineSpell(lower)) collected = lower;
          else if (t.size() > 1 && EngineSpell(capitalFirst(lower))) collected = capitalFirst(lower);
        }
        CollectCompletionWord(collected);
      }
      return true;
    }
    if (!lex->FindEntries(W, first, last)) continue;
    if (L.SuggestionMode) {
      for (std::int32_t i = first; i <= last; ++i) {
        // An entry with replacements stands for a word to avoid, so its replacements are offered
        // instead of the entry.
        if (lex->HasReplacements(i)) {
          for (const std::string_view r : lex->EntryReplacements(i))
            if (L.Add(std::string(r))) ++L.Extras;
        } else if (L.Add(std::string(lex->Entry(i)))) {
          ++L.Plain;
        }
      }
      continue;
    }
    // For the same reason an entry with replacements cannot make the word correct, even when its
    // case fits.
    std::int32_t fit = -1;
    for (std::int32_t i = first; i <= last && fit < 0; ++i)
      if (!lex->HasReplacements(i) && (!L.CaseMatching || isCaseCompatible(W, lex->Entry(i)))) fit = i;
    if (fit < 0) continue;
    if (L.CollectTypedWord) CollectCompletionWord(std::string(lex->Entry(fit)));
    return true;
  }
  return false;
}

// Tries the accented forms of the capital vowels from position From on, changing W in place and
// restoring it before returning. At most four vowels vary, with four forms each, so a call from
// the start makes no more than 256 lookups; "ECOLE" has three vowels and needs up to 64.
bool TSpellchecker::capitalAccentVariants(std::string& W, std::size_t From, int Vowels, TLookup& L) {
  for (std::size_t i = From; i < W.size() && Vowels < 4; ++i) {
    const char* row = nullptr;
    for (const char* r : CapitalVowelVariants)
      if (W[i] == r[0]) row = r;
    if (!row) continue;
    const char original = W[i];
    for (const char* v = row; *v; ++v) {
      W[i] = *v;
      if (capitalAccentVariants(W, i + 1, Vowels + 1, L)) {
        W[i] = original;
        return true;
      }
    }
    W[i] = original;
    // The recursive calls have already covered the later vowels together with each form of this
    // one, so the loop must not go on to them.
    return false;
  }
  // Reached when no capital vowel is left or four have been set: W is now one complete variant.
  return lookupInLexicons(W, L);
}

bool TSpellchecker::lookupVariants(const std::string& W, TLookup& L) {
  if (lookupInLexicons(W, L)) return true;
  // In this language "ss" may stand for a single letter. All pairs after the first character are
  // replaced at once, so "Strasse" is tried in one variant of six characters; mixtures of both
  // spellings are not tried.
  if (L.Lang == 2055 && W.size() > 1) {
    std::string v = W.substr(0, 1);
    bool replaced = false;
    for (std::size_t i = 1; i < W.size(); ++i) {
      if (W[i] == 's' && i + 1 < W.size() && W[i + 1] == 's') {
        v += '\xDF';
        ++i;
        replaced = true;
      } else {
        v += W[i];
      }
    }
    if (replaced && lookupInLexicons(v, L)) return true;
  }
  if (L.Lang == 3084 && !IsAllLower(W)) {
    std::string v = W;
    if (capitalAccentVariants(v, 0, 0, L)) return true;
  }
  if (W.size() >= 5 && W[0] == 'M') {
    // "McDONALD" is mixed case and would fit no entry but its own spelling, so it is looked up as
    // "McDonald". The "Mac" branch does the same with "MacDONALD".
    if (startsWith(W, "Mc") && IsAllUpper(W.substr(2)) && lookupInLexicons("Mc" + W.substr(2, 1) + LowerCase8(W.substr(3)), L))
      return true;
    if (startsWith(W, "Mac") && IsAllUpper(W.substr(3)) &&
        lookupInLexicons("Mac" + W.substr(3, 1) + LowerCase8(W.substr(4)), L))
      return true;
  }
  return false;
}

// Tests a candidate without side effects on the list or its counters. Wildcard mode must be off,
// since the lookup then returns false for any word.
bool TSpellchecker::found(const std::string& W, TLookup& L) {
  const bool mode = L.SuggestionMode;
  L.SuggestionMode = false;
  TStringList* list = L.Suggestions;
  L.Suggestions = nullptr;  // a candidate's lookup adds nothing
  const bool hit = lookupInLexicons(W, L);
  L.Suggestions = list;
  L.SuggestionMode = mode;
  return hit;
}

// Refreshes the list of known misspellings for the language. When the hook is absent or returns
// false, the list of the last successful call stays in use.
void TSpellchecker::rebuildMisspellings(std::int32_t Lang) {
  auto take = SpellcheckHooks().TakeReplacementPairs;
  std::vector<std::pair<std::string, std::u16string>> pairs;
  if (!take || !take(Lang, pairs)) return;
  MisspellingPairs = std::move(pairs);
  TStringList& words = AutocorrectMisspellings->Words;
  words.Clear();
  // Sorting is off while the list is filled and switched on once at the end. The objects refer to
  // MisspellingPairs, not to list positions, so sorting does not disturb them.
  words.SetSorted(false);
  words.Lang = Lang;
  for (std::size_t i = 0; i < MisspellingPairs.size(); ++i) {
    const auto& [key, replacement] = MisspellingPairs[i];
    // Skipped pairs stay in MisspellingPairs, which keeps the index stored for the others right.
    if (replacement.empty() || replacement.find(u'^') != std::u16string::npos) continue;
    words.AddObject(key, reinterpret_cast<TStringObject>(static_cast<std::intptr_t>(i)));
  }
  words.SetSorted(true);
}

// Returns wcCorrect, wcMisspelt or wcChangeAll. The word is checked in a normalised form, and the
// typed apostrophe and the ligatures are put back into the suggestions at the end.
int TSpellchecker::CheckWord(const std::string& Word, const TTextSpan* Range, bool UseCache, TStringList* Suggestions,
                             std::int32_t Lang) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  std::string w = Word;
  char apostrophe = '\'';
  bool seen = false;
  for (char& ch : w) {
    if (ch == '\r') {
      ch = '-';
    } else if (IsApostropheChar(static_cast<std::uint8_t>(ch), Language)) {
      // The first apostrophe decides the form for all suggestions, even if the word mixes several.
      if (!seen) apostrophe = ch;
      seen = true;
      ch = '\'';
    }
  }
  // The cache is keyed by the word before its ligatures are expanded; the test here and the
  // insertion at the end must use the same form.
  const std::string typed = w;
  manager.Flags &= ~smLigaturesExpanded;
  if (ExpandLigatures(w, Language)) manager.Flags |= smLigaturesExpanded;
  if (w.empty()) return wcCorrect;
  if (UseCache && KnownWords.Contains(typed)) return wcCorrect;

  TCompareLocaleScope scope(Language);
  const std::uint16_t flags = manager.SpellcheckFlags();
  // Words accepted by these options return before the cache is filled, so they are judged anew
  // once the user turns an option off.
  if ((flags & soIgnoreCapitalised) && IsUpperChar8(static_cast<std::uint8_t>(w[0]))) return wcCorrect;
  if ((flags & soIgnoreAllCaps) && IsAllUpper(w)) return wcCorrect;
  if (isNumberLike(w, flags & soIgnoreNumbers)) return wcCorrect;
  if ((flags & soIgnoreMixedCase) && IsMixedCase(w)) return wcCorrect;

  std::int32_t lang = Lang;
  // French is reduced to two variants. With 3084, lookupVariants also tries accents on capitals,
  // so an unaccented capital can pass.
  if (PrimaryLanguage(Lang) == 12) lang = AutocorrectAcceptsUnaccentedUppercase(Lang) ? 3084 : 1036;
  int result = wcMisspelt;
  LookupWord(w, Range, result, Suggestions, lang);
  const bool real = Suggestions && Suggestions != &manager.ScratchSuggestions;

  const std::int32_t primary = PrimaryLanguage(Lang);
  if (result != wcCorrect && (primary == 9 || primary == 19) && !(primary == 9 && w == "O'")) {
    // For "Jhon's" the base "Jhon" is checked alone, and its suggestion "John" gets the ending
    // back as "John's". The first ending that matches settles the matter, whatever the result.
    static const char* const endings[] = {"'", "'d", "'ll", "'re", "'s", "'ve"};
    for (const char* e : endings) {
      const std::string_view ending(e);
      if (primary == 19 && ending != "'s") continue;
      if (ending.size() >= w.size() || !endsWithNoCase(w, ending)) continue;
      const std::string base = w.substr(0, w.size() - ending.size());
      const std::string typedEnding = w.substr(base.size());
      const std::string letters = typedEnding.substr(1);
      // This call goes through the options and the cache again for the base. It also refills the
      // suggestion list, which from here on holds forms without the ending.
      result = CheckWord(base, nullptr, UseCache, Suggestions, lang);
      if (result == wcCorrect) {
        // "John'S": a correct base with an upper-case ending is refused.
        if (ending.size() > 1 && !IsAllUpper(base) && IsAllUpper(letters) && !IsAllLower(letters)) {
          result = wcMisspelt;
          if (real) Suggestions->Insert(0, base + apostrophe + LowerCase8(letters));
        }
      } else if (real) {
        // An ending in capitals is kept only behind a suggestion in capitals: "TEH'S" can give
        // "THE'S", but a suggestion "The" gets "'s".
        const bool upperEnding = !letters.empty() && IsAllUpper(letters) && !IsAllLower(letters);
        for (std::int32_t i = 0; i < Suggestions->Count; ++i) {
          const std::string& s = Suggestions->Ref(i);
          Suggestions->Put(i, s + (upperEnding && !IsAllUpper(s) ? LowerCase8(typedEnding) : typedEnding));
        }
      }
      break;
    }
  }
  if (result != wcCorrect && real) {
    if ((primary == 12 || (manager.Flags & smLigaturesExpanded)) && SpellcheckHooks().RestoreLigatures)
      for (std::int32_t i = 0; i < Suggestions->Count; ++i) {
        std::string s = Suggestions->Get(i);
        SpellcheckHooks().RestoreLigatures(s, Lang);
        Suggestions->Put(i, s);
      }
    for (std::int32_t i = 0; i < Suggestions->Count; ++i)
      Suggestions->Put(i, ReplaceChar(Suggestions->Get(i), '\'', apostrophe));
  }
  // Only a correct result is cached. A Change All word must reach LookupWord each time to get its
  // replacement.
  if (result == wcCorrect && UseCache) KnownWords.Insert(typed);
  return result;
}

// The order gives precedence: a Change All pair wins over a forbidden word, and a forbidden word
// wins over all lexicons that contain it. With a null list the word is judged but no suggestions
// are made.
void TSpellchecker::LookupWord(const std::string& Word, const TTextSpan* Range, int& Result, TStringList* Suggestions,
                               std::int32_t Lang) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  if (Suggestions) Suggestions->Clear();
  TLookup L;
  L.Suggestions = Suggestions;
  L.Scratch = Suggestions == &manager.ScratchSuggestions;
  L.Lang = Lang;
  L.Range = Range;
  L.CaseMatching = (manager.SpellcheckFlags() & soCaseMatching) != 0;
  const bool caseSensitive = Suggestions ? Suggestions->CaseSensitive : false;
  if (Suggestions) Suggestions->CaseSensitive = true;
  // Puts the list's case sensitivity back on each way out, including the early return for Change
  // All.
  struct TRestore {
    TStringList* List;
    bool Value;
    ~TRestore() {
      if (List) List->CaseSensitive = Value;
    }
  } restore{Suggestions, caseSensitive};

  // A pair of the session's Change All.
  {
    std::int32_t at = 0;
    if (ChangeAllPairs->Words.Find(Word, at)) {
      Result = wcChangeAll;
      // The stored object is an index into the replacements, checked against their count before
      // use.
      const auto r = reinterpret_cast<std::intptr_t>(ChangeAllPairs->Words.GetObject(at));
      if (Suggestions && r >= 0 && r < ChangeAllPairs->Replacements.Count)
        Suggestions->Add(ChangeAllPairs->Replacements.Get(static_cast<std::int32_t>(r)));
      return;
    }
  }
  TCompareLocaleScope scope(Language);
  // Forbidden words: "-word" in a user dictionary.
  const std::string forbidden = !Word.empty() && Word[0] == '-' ? Word : "-" + Word;
  bool isForbidden = false;
  for (TSpellcheckLexicon* lex : LexiconsInUse) {
    std::int32_t first = 0, last = 0;
    // Only text lexicons with a file name can forbid a word.
    if (lex->IsText && !lex->FileName.empty() && lex->FindEntries(forbidden, first, last)) isForbidden = true;
  }
  if (isForbidden) {
    Result = wcMisspelt;
  } else {
    rebuildMisspellings(Lang);
    // The known misspellings join as the last lexicon for this one lookup and leave again before
    // any candidate is tested. The push and the pop must stay paired.
    LexiconsInUse.push_back(AutocorrectMisspellings.get());
    L.CollectTypedWord = PowerTypeCollectsWords && SpellcheckHooks().IsCollectingTypedWord &&
                         SpellcheckHooks().IsCollectingTypedWord(Range);
    Result = lookupVariants(Word, L) ? wcCorrect : wcMisspelt;
    L.CollectTypedWord = false;
    LexiconsInUse.pop_back();
    // Roman numerals up to 2500 and a lone "&" are accepted after the lexicons have failed. A
    // forbidden word does not get here, so a numeral can still be forbidden.
    if (Result == wcMisspelt && (isRomanNumeral(Word) || Word == "&")) Result = wcCorrect;
  }
  if (Result == wcMisspelt && Suggestions) {
    makeSuggestions(Word, L);
    // Neither the forbidden word nor its "-" entry is offered.
    if (isForbidden)
      for (std::int32_t i = Suggestions->Count - 1; i >= 0; --i) {
        const std::string& s = Suggestions->Ref(i);
        if (LocaleCompareText(s, Word) == 0 || LocaleCompareText(s, forbidden) == 0) Suggestions->Delete(i);
      }
  }
}

// Runs the passes from the likeliest correction to the least likely; the order matters, because
// suggestions of equal rank keep it. The word must not be empty, since its first character is read
// without a test.
void TSpellchecker::makeSuggestions(const std::string& Word, TLookup& L) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  TStringList& list = *L.Suggestions;
  std::size_t len = Word.size();
  // The passes change only the first len characters, so a closing full stop stays in place and the
  // work on very long words is bounded.
  if (len > 0 && Word.back() == '.') --len;
  len = std::min<std::size_t>(len, 63);
  const std::int32_t primary = PrimaryLanguage(L.Lang);
  auto tryWord = [&](const std::string& Candidate) {
    if (found(Candidate, L)) L.Add(Candidate);
  };
  // For candidates that put lower-case letters into a word of any case: "FONE" becomes "phONE",
  // which is found only without case matching. orderSuggestions then turns it into "PHONE".
  auto tryWithoutCase = [&](const std::string& Candidate) {
    const bool saved = L.CaseMatching;
    L.CaseMatching = false;
    tryWord(Candidate);
    L.CaseMatching = saved;
  };
  const std::string head = Word.substr(0, len), tail = Word.substr(len);

  // 1. The outside engine's own suggestions come first.
  if (UsesEngine)
    for (const std::string& s : EngineSuggest(Word)) L.Add(s);

  // 2. Case variants and known misspellings' replacements in the lexicons.
  {
    const std::int32_t before = list.Count;
    L.SuggestionMode = true;
    lookupInLexicons(Word, L);
    // The scratch list keeps the spelling of the lexicon, which GetPreferredSpelling wants to see.
    if (!L.Scratch && IsUpperChar8(static_cast<std::uint8_t>(Word[0])))
      for (std::int32_t i = before; i < list.Count; ++i)
        if (IsAllLower(list.Ref(i))) list.Put(i, capitalFirst(list.Get(i)));
    if (primary == 12) {
      const std::int32_t start = list.Count;
      const bool saved = L.CaseMatching;
      L.CaseMatching = false;
      std::string w = LowerCase8(Word);
      std::vector<std::size_t> vowels;
      // At most seven vowels vary, because the number of combinations multiplies with each. The
      // second test is needed because strchr also finds a zero character, at the end of the
      // string.
      for (std::size_t i = 0; i < w.size() && vowels.size() < 7; ++i)
        if (std::strchr("aeiou", w[i]) && w[i]) vowels.push_back(i);
      // Every combination of the vowels' forms, the plain vowel last.
      std::function<void(std::size_t)> walk = [&](std::size_t v) {
        if (v == vowels.size()) {
          lookupInLexicons(w, L);
          return;
        }
        const char plain = w[vowels[v]];
        const char* row = nullptr;
        for (const char* r : FrenchVowelTable)
          if (r[0] == plain) row = r;
        for (std::size_t k = std::strlen(row); k-- > 0;) {
          w[vowels[v]] = row[k];
          walk(v + 1);
        }
        w[vowels[v]] = plain;
      };
      walk(0);
      L.CaseMatching = saved;
      // The combinations were looked up in lower case, so the typed case is applied to the matches
      // afterwards.
      const bool upper = IsAllUpper(Word), capital = IsUpperChar8(static_cast<std::uint8_t>(Word[0]));
      for (std::int32_t i = start; i < list.Count; ++i) {
        if (upper) list.Put(i, UpperCase8(list.Ref(i)));
        else if (capital && IsAllLower(list.Ref(i))) list.Put(i, capitalFirst(list.Get(i)));
      }
    }
    L.SuggestionMode = false;
  }

  // 3. English negative prefixes and endings.
  if (primary == 9 && len >= 6) {
    // "unpossible" starts with "UN", which is exchanged for each other negative prefix in turn,
    // and "IM" gives "impossible". At least four letters must follow the prefix.
    const std::string upper = upperAscii(head);
    for (const char* p : NegativePrefixes) {
      const std::size_t n = std::strlen(p);
      if (!startsWith(upper, p) || n > len - 4) continue;
      for (const char* other : NegativePrefixes) {
        if (other == p) continue;
        std::string prefix = other;
        // The first letter of the new prefix takes the case of the word's first letter and the
        // rest that of its second, so "Unpossible" gives "Impossible" and capitals stay capitals.
        for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = inCaseOf(prefix[i], Word[i == 0 ? 0 : 1]);
        tryWord(prefix + head.substr(n));
      }
      break;
    }
    const bool allUpper = IsAllUpper(Word);
    // "basicly" is cut before "ly" and becomes "basically". The other two branches turn "statisty"
    // into "statistics" and "storys" into "stories".
    if (len >= 3 && upper.compare(len - 3, 3, "CLY") == 0) {
      tryWord(head.substr(0, len - 2) + (allUpper ? "AL" : "al") + head.substr(len - 2));
    } else if (upper[len - 1] == 'Y') {
      tryWord(head.substr(0, len - 1) + (allUpper ? "ICS" : "ics"));
    } else if (upper.compare(len - 2, 2, "YS") == 0) {
      tryWord(head.substr(0, len - 2) + (allUpper ? "IES" : "ies"));
    }
  }

  // 4. Transpositions.
  for (std::size_t i = 0; i + 1 < len; ++i) {
    std::string c = Word;
    // The case stays with the position and not with the letter: "Ehllo" gives "Hello", not
    // "hEllo".
    c[i] = inCaseOf(Word[i + 1], Word[i]);
    c[i + 1] = inCaseOf(Word[i], Word[i + 1]);
    tryWord(c);
  }
  // 5. Deletions.
  if (len > 2)
    for (std::size_t i = 0; i < len; ++i) {
      std::string c = Word.substr(0, i) + Word.substr(i + 1);
      if (found(c, L)) {
        L.Add(c);
        continue;
      }
      const char deleted = Word[i];
      if (i == 0 || i + 1 >= len || (deleted != '\'' && deleted != '-')) continue;
      const auto before = static_cast<std::uint8_t>(Word[i - 1]), after = static_cast<std::uint8_t>(Word[i + 1]);
      if (!isLetter(before) || !isLetter(after)) continue;
      const bool last = i + 2 == len;
      const bool nextSameCase = i + 2 < Word.size() && isLetter(static_cast<std::uint8_t>(Word[i + 2])) &&
                                IsUpperChar8(static_cast<std::uint8_t>(Word[i + 2])) == IsUpperChar8(before);
      // Dropping a hyphen or apostrophe can leave a capital inside the word: "foot-Ball" gives
      // "footBall". The letter that moved up then takes the case of the one before the gap, which
      // gives "football".
      if (last || nextSameCase) {
        c[i] = inCaseOf(Word[i + 1], Word[i - 1]);
        tryWord(c);
      }
    }
  // 6, 7. Insertions and replacements of one character, as wildcard matches.
  manager.Flags |= smWildcardMode;
  for (std::size_t i = 0; i <= len; ++i) lookupInLexicons(Word.substr(0, i) + LexiconPlaceholder + Word.substr(i), L);
  // A word of one character is left out, as its pattern would be the placeholder alone.
  if (len > 1)
    for (std::size_t i = 0; i < len; ++i) {
      std::string c = Word;
      c[i] = LexiconPlaceholder;
      lookupInLexicons(c, L);
    }
  // The flag belongs to the shared manager and must be off before the next pass, or found would
  // report every candidate as unknown.
  manager.Flags &= ~smWildcardMode;
  // 8. "f" for "ph".
  for (std::size_t i = 0; i < len; ++i)
    if (Word[i] == 'f' || Word[i] == 'F') tryWithoutCase(Word.substr(0, i) + "ph" + Word.substr(i + 1));
  // 9. English endings "y" and "ie".
  if (PrimaryLanguage(Language) == 9 && len >= 4) {
    const std::string lower = LowerCase8(head);
    // "cooky" gives "cookie" and, in the next branch, "cookie" gives "cooky". The length of at
    // least four, tested above, keeps the unsigned subtractions from wrapping.
    if (lower.back() == 'y' && 1 < len - 3) tryWithoutCase(head.substr(0, len - 1) + "ie" + tail);
    else if (lower.compare(len - 2, 2, "ie") == 0 && 2 < len - 3) tryWithoutCase(head.substr(0, len - 2) + "y" + tail);
  }
  // 10. Exchanges within three characters.
  if (len >= 3)
    for (std::size_t i = 0; i + 2 < len; ++i) {
      const char a = Word[i], b = Word[i + 1], c = Word[i + 2];
      auto make = [&](char x, char y, char z) {
        std::string s = Word;
        s[i] = inCaseOf(x, a);
        s[i + 1] = inCaseOf(y, b);
        s[i + 2] = inCaseOf(z, c);
        return s;
      };
      // Neighbours were already exchanged in pass 4, so three orders are left. "aminal" gives
      // "animal" by the first of them, with "min" turned into "nim".
      tryWord(make(c, b, a));
      tryWord(make(b, c, a));
      tryWord(make(c, a, b));
    }
  // 11. Two words.
  const bool joined = head.find_first_of("'-") != std::string::npos;
  // Splitting is skipped when a lexicon supplied replacements of its own, or when the word already
  // has a hyphen or apostrophe.
  if (L.Extras == 0 && !joined) {
    // The initial value equals no split position, so without an English prefix all positions are
    // tried.
    std::size_t skip = std::string::npos;
    if (PrimaryLanguage(Language) == 9) englishPrefixSplit(Word, len, L, skip);
    for (std::size_t k = 1; k < len; ++k) {
      if (k == skip) continue;
      const std::string a = Word.substr(0, k), b = Word.substr(k);
      std::int32_t at = 0;
      // "alot" gives "a lot". NonSecondWords holds words that may not follow the blank, compared
      // in lower case.
      if (found(a, L) && found(b, L) && !NonSecondWords.Find(LowerCase8(b), at)) L.Add(a + " " + b);
    }
  }
  // 12. Two sentences.
  if (len >= 5 && std::count(head.begin(), head.end(), '.') == 1) {
    const std::size_t p = head.find('.');
    // At least two characters must stand on each side of the full stop. "end.then" gives "end.
    // Then".
    if (p > 1 && p + 2 < len) {
      const std::string a = Word.substr(0, p + 1), b = Word.substr(p + 1);
      if (found(Word.substr(0, p), L) && found(b, L)) L.Add(a + " " + (IsAllLower(b) ? capitalFirst(b) : b));
    }
  }
  // 13. A blank at a punctuation mark.
  if (len >= 3) {
    std::size_t count = 0, p = 0;
    for (std::size_t i = 0; i < len; ++i)
      if (isJoiningPunctuation(static_cast<std::uint8_t>(Word[i]))) {
        ++count;
        p = i;
      }
    // With two or more marks it is not clear where the blank belongs, so nothing is offered.
    if (count == 1) {
      const std::string a = Word.substr(0, p), b = Word.substr(p + 1);
      const auto mark = static_cast<std::uint8_t>(Word[p]);
      if (found(a, L) && found(b, L)) {
        // These marks belong to the second word, so the blank goes before them; the others keep to
        // the first word.
        if (mark == '(' || mark == 132 || mark == 147 || mark == 171) {
          L.Add(a + " " + Word.substr(p));
        } else if (mark == '!' || mark == '?') {
          L.Add(Word.substr(0, p + 1) + " " + (IsAllLower(b) ? capitalFirst(b) : b));
        } else if (mark == '"') {
          // AutoCorrect's quotes, unless the text around the word has straight ones.
          std::uint8_t open = '"', close = '"';
          if (isStraightQuoteContext(L.Range) || !SpellcheckHooks().TypographicQuotes ||
              !SpellcheckHooks().TypographicQuotes(L.Lang, open, close))
            open = close = '"';
          // A straight quote does not tell whether it opens or closes, so both readings are
          // offered, with the blank before it and after it.
          L.Add(a + " " + static_cast<char>(open) + b);
          L.Add(a + static_cast<char>(close) + " " + b);
        } else {
          L.Add(Word.substr(0, p + 1) + " " + b);
        }
      }
    }
  }
  // 14. A Roman numeral in lower case.
  if (!IsAllUpper(Word) && isRomanNumeral(UpperCase8(Word))) L.Add(UpperCase8(Word));

  orderSuggestions(Word, L);
}

// Offers the hyphenated or spaced form of a word with a known prefix. It sets SkipAt even when it
// offers nothing, so that the caller does not split the word at the prefix by itself.
void TSpellchecker::englishPrefixSplit(const std::string& Word, std::size_t Len, TLookup& L, std::size_t& SkipAt) {
  const std::string upper = upperAscii(Word.substr(0, Len));
  for (const TPrefix& row : EnglishPrefixes) {
    // The table is sorted by first letter, so no later row can match.
    if (row.Prefix[0] > upper[0]) break;
    const std::size_t n = std::strlen(row.Prefix);
    // At least three characters must remain after the prefix.
    if (!startsWith(upper, row.Prefix) || Word.size() <= n + 2) continue;
    SkipAt = n;
    std::string rest = Word.substr(n);
    const std::string headTyped = Word.substr(0, n);
    // The rest in the spelling a lexicon has for it.
    TStringList matches;
    // A copy with its own list keeps the probe's matches and counts away from the caller's lookup.
    TLookup probe = L;
    probe.Suggestions = &matches;
    probe.Scratch = true;
    probe.SuggestionMode = true;
    probe.CaseMatching = false;
    lookupInLexicons(rest, probe);
    if (matches.Count == 0) return;
    // "antiamerican" leaves "american", which the lexicon spells "American". The capital then
    // calls for a hyphen, and the suggestion is "anti-American".
    if (!isCaseCompatible(rest, matches.Ref(0))) rest = matches.Get(0);
    bool hyphen;
    if (row.Kind == 2 || (row.Kind == 1 && Language != 1033) || (row.Kind == 1 && HasCapitalisedPart(rest)) ||
        (row.Kind == 1 && IsAllUpper(rest) && !found(LowerCase8(rest), L))) {
      hyphen = true;
    } else {
      static const char* const closed[] = {"CO", "DE", "PRE", "PRO", "RE"};
      const bool closedPrefix =
          std::any_of(std::begin(closed), std::end(closed), [&](const char* c) { return std::strcmp(c, row.Prefix) == 0; });
      const char first = static_cast<char>(UpperChar8(static_cast<std::uint8_t>(rest[0])));
      const char lastOfHead = static_cast<char>(UpperChar8(static_cast<std::uint8_t>(headTyped.back())));
      // A hyphen separates two equal vowels, as in "anti-inflammatory", except after the prefixes
      // listed above.
      hyphen = std::strchr("AEIOU", first) && first == lastOfHead && !closedPrefix;
    }
    if (hyphen) L.Add(headTyped + "-" + rest);
    if (row.SpaceForm) L.Add(headTyped + " " + rest);
    return;
  }
}

// Ranks, recases and trims the list. A scratch list is left raw, in the order of the passes.
void TSpellchecker::orderSuggestions(const std::string& Word, TLookup& L) {
  TStringList& list = *L.Suggestions;
  const std::int32_t plain = L.Plain, n = L.Plain + L.Extras;
  if (!L.Scratch) {
    if (list.Count > 0 && list.Ref(0).empty()) list.Delete(0);
    const bool wordLower = IsAllLower(Word), wordUpper = IsAllUpper(Word);
    // Sends names to the end when the word is in lower case, and capitals to the end unless the
    // word is in capitals. Going downwards keeps the positions still to be visited unchanged by
    // the moves.
    for (std::int32_t i = list.Count - 2; i >= n; --i) {
      const std::string s = list.Get(i);
      if (LocaleCompareText(s, Word) == 0) continue;
      if ((HasCapitalisedPart(s) && wordLower) || (IsAllUpper(s) && !wordUpper)) list.Move(i, list.Count - 1);
    }
    if (list.Count > plain + 1) {
      // The completion lists are read below, so their loading has to be finished first.
      WaitForPowerTypeCache();
      const TStringList& priority = PriorityWords();
      auto score = [&](const std::string& s) {
        std::int32_t at = 0, total = 0;
        // The number stored with a completion word or phrase is its weight; a priority word adds 5
        // more.
        if (CompletionWords.Find(s, at)) total += static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(CompletionWords.GetObject(at)));
        if (CompletionPhrases.Find(s, at)) total += static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(CompletionPhrases.GetObject(at)));
        if (priority.Find(s, at)) total += 5;
        return total;
      };
      auto sortRange = [&](std::int32_t from, std::int32_t to) {
        if (to - from < 2) return;
        std::vector<std::pair<std::int32_t, std::string>> items;
        for (std::int32_t i = from; i < to; ++i) items.emplace_back(score(list.Ref(i)), list.Get(i));
        // The sort is stable, so suggestions of equal score stay in the order of the passes and of
        // the moves above.
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::int32_t i = from; i < to; ++i) list.Put(i, items[static_cast<std::size_t>(i - from)].second);
      };
      // The two ranges are sorted apart, so a high score cannot lift a guess above the
      // replacements a lexicon supplied.
      sortRange(std::min(n, list.Count), list.Count);
      if (L.Extras > 1) sortRange(std::min(plain, list.Count), std::min(n, list.Count));
    }
    const bool capital = !Word.empty() && IsUpperChar8(static_cast<std::uint8_t>(Word[0]));
    // Entries before this position already got their case when they were added.
    for (std::int32_t i = plain; i < list.Count; ++i) {
      if (wordUpper) list.Put(i, UpperCase8(list.Ref(i)));
      else if (capital && IsAllLower(list.Ref(i))) list.Put(i, capitalFirst(list.Get(i)));
    }
    if (L.Lang == 3084)
      for (std::int32_t i = 0; i < list.Count; ++i) {
        // Only the capitals lose their accents: "Élève" is also offered as "Elève".
        std::string stripped = list.Get(i);
        for (char& c : stripped)
          if (IsUpperChar8(static_cast<std::uint8_t>(c))) StripAccents(&c, &c, 1);
        bool there = false;
        for (std::int32_t k = 0; k < list.Count && !there; ++k) there = list.Ref(k) == stripped;
        // The unaccented form goes right behind its source, and the extra step keeps the loop from
        // visiting it.
        if (!there) list.Insert(++i, stripped);
      }
    // Recasing can make two entries equal, such as "the" and "The" for a word in capitals. The
    // search from the end removes the later one, so the better rank survives.
    for (std::int32_t i = list.Count - 1; i > 0; --i)
      for (std::int32_t k = 0; k < i; ++k)
        if (list.Ref(k) == list.Ref(i)) {
          list.Delete(i);
          break;
        }
    while (list.Count > 6) list.Delete(list.Count - 1);
  }
}

// Finds one spelling for a word whatever case it is typed in, and remembers it. An entry with a
// null object is settled; an object of 1 marks an unknown word whose spelling may still improve.
void TSpellchecker::GetPreferredSpelling(const std::string& Word, std::string& Result) {
  TSpellcheckManager& manager = GetSpellcheckManager();
  // A new generation of the manager makes the remembered spellings stale.
  if (manager.Generation != PreferredGeneration) {
    PreferredSpellings.Clear();
    PreferredGeneration = manager.Generation;
  }
  PreferredSpellings.Lang = Language;
  PreferredSpellings.Sorted = true;
  TCompareLocaleScope scope(Language);
  std::int32_t at = 0;
  if (!PreferredSpellings.Find(Word, at)) {
    const std::string lower = LowerCase8(Word);
    // The lower-case form is tried first. For "PARIS" it fails, but if the first raw suggestion is
    // "Paris", the same word apart from case, that becomes the result.
    const int r = CheckWord(lower, nullptr, true, &manager.ScratchSuggestions, Language);
    if (r == wcCorrect) {
      Result = lower;
      PreferredSpellings.AddObject(lower, nullptr);
    } else if (manager.ScratchSuggestions.Count > 0 && LowerCase8(manager.ScratchSuggestions.Ref(0)) == lower) {
      Result = manager.ScratchSuggestions.Get(0);
      PreferredSpellings.AddObject(Result, nullptr);
    } else {
      Result = Word;
      PreferredSpellings.AddObject(Word, reinterpret_cast<TStringObject>(1));
    }
    return;
  }
  const std::string entry = PreferredSpellings.Get(at);
  if (!PreferredSpellings.GetObject(at)) {
    Result = entry;
    return;
  }
  // Of the spellings seen for an unknown word, the one with fewer capitals wins: after "ZORBLAT" a
  // typed "Zorblat" replaces the entry, and a later "ZORBLAT" is answered with "Zorblat".
  if (entry != Word && CountUpperChars(Word) <= CountUpperChars(entry)) {
    PreferredSpellings.Put(at, Word);
    Result = Word;
  } else {
    Result = entry == Word ? Word : entry;
  }
}

// Looks up phrases made of the word and its neighbours, so that a word known only within an
// expression such as "ad hoc" is accepted. The word alone is not tried again, since callers have
// checked it with CheckWord.
int TSpellchecker::CheckWordInContext(TDoc& Doc, const TTextSpan& Span, std::int32_t Lang, TStringList* Suggestions,
                                      const std::string& Word) {
  int result = wcMisspelt;
  std::string word = Word;
  for (char& ch : word) {
    if (ch == '\r') ch = '-';
    else if (IsApostropheChar(static_cast<std::uint8_t>(ch), Language)) ch = '\'';
  }
  TPar* par = Span.Pos.Par >= 0 && Span.Pos.Par < Doc.GetParCount() ? Doc.GetPar(Span.Pos.Par) : nullptr;
  if (!par) return result;
  TTextSpan whole;
  whole.Pos.Par = Span.Pos.Par;
  whole.Length = par->GetLength();
  std::string text;
  GetSpanText8(Doc, whole, text);
  // Span offsets are used directly as positions in this text, which relies on one byte for each
  // character of the paragraph.
  const auto n = static_cast<std::int32_t>(text.size());
  // Hyphens and CRs join words here.
  auto separator = [&](std::uint8_t c) { return c != '-' && c != '\r' && InClass(WordSeparators, c); };
  auto skippable = [](std::uint8_t c) { return c == ' ' || c == 12 || c == 19 || c == 20 || c == 21; };
  auto invisible = [](std::uint8_t c) { return c == 2 || c == 3 || c == 4 || c == 5 || c == 10 || c == 11 || c == 16 || c == 17; };
  std::vector<std::string> before, after;
  // Words before the span, nearest first.
  for (std::int32_t i = Span.Pos.Offset - 1; i >= 0 && static_cast<std::int32_t>(before.size()) < ContextWords;) {
    while (i >= 0 && skippable(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]))) --i;
    std::string w;
    while (i >= 0 && !separator(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]))) {
      const auto c = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
      // Characters are read backwards and therefore inserted at the front.
      if (!invisible(c)) w.insert(w.begin(), static_cast<char>(c));
      --i;
    }
    // An empty word means that a separator other than a blank was met, such as a comma. Phrases do
    // not reach across it.
    if (w.empty()) break;
    NormalizeSpellWord(w, Language, false);
    before.push_back(w);
  }
  for (std::int32_t i = Span.Pos.Offset + Span.Length; i < n && static_cast<std::int32_t>(after.size()) < ContextWords;) {
    while (i < n && skippable(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]))) ++i;
    std::string w;
    while (i < n && !separator(static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]))) {
      const auto c = static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
      if (!invisible(c)) w += static_cast<char>(c);
      ++i;
    }
    if (w.empty()) break;
    NormalizeSpellWord(w, Language, false);
    after.push_back(w);
  }
  auto isQuoteWord = [](const std::string& w) {
    if (w.size() != 1) return false;
    const auto c = static_cast<std::uint8_t>(w[0]);
    return c == 34 || c == 39 || c == 96 || c == 132 || (c >= 145 && c <= 148) || c == 171 || c == 187;
  };
  const bool english = PrimaryLanguage(Language) == 9;
  for (std::size_t b = 0; b <= before.size() && result != wcCorrect; ++b)
    for (std::size_t a = 0; a <= after.size() && result != wcCorrect; ++a) {
      if (a == 0 && b == 0) continue;
      // The nearest word comes first in before, so the last b elements in reverse order give the b
      // nearest words in reading order.
      std::vector<std::string> words(before.rend() - static_cast<std::ptrdiff_t>(b), before.rend());
      words.push_back(word);
      words.insert(words.end(), after.begin(), after.begin() + static_cast<std::ptrdiff_t>(a));
      std::string phrase;
      for (std::size_t k = 0; k < words.size(); ++k) {
        // A quotation mark standing as its own word is joined to its neighbours without a blank.
        if (k > 0 && !isQuoteWord(words[k]) && !isQuoteWord(words[k - 1])) phrase += ' ';
        phrase += words[k];
      }
      // Only the hyphens of the neighbours are counted, so trimming cannot cut into the word
      // itself.
      std::size_t hyphensBefore = 0, hyphensAfter = 0;
      for (std::size_t k = 0; k < b; ++k) hyphensBefore += std::count(words[k].begin(), words[k].end(), '-');
      for (std::size_t k = words.size() - a; k < words.size(); ++k)
        hyphensAfter += std::count(words[k].begin(), words[k].end(), '-');
      for (std::size_t h1 = 0; h1 <= hyphensBefore && result != wcCorrect; ++h1)
        for (std::size_t h2 = 0; h2 <= hyphensAfter && result != wcCorrect; ++h2) {
          std::string p = phrase;
          // Drops the outer parts of hyphenated neighbours. For "hoc" after "pre-ad", the phrase
          // "pre-ad hoc" is also tried as "ad hoc"; the next loop trims from the end in the same
          // way.
          for (std::size_t k = 0; k < h1; ++k) p.erase(0, p.find('-') + 1);
          for (std::size_t k = 0; k < h2; ++k) p.erase(p.rfind('-'));
          int r = wcMisspelt;
          // No list is passed, because a failed phrase should not produce suggestions or touch
          // those made for the word.
          LookupWord(p, nullptr, r, nullptr, Lang);
          if (r != wcCorrect && english && p.find('\'') != std::string::npos) {
            std::string stripped = p;
            NormalizeSpellWord(stripped, Language, true);
            LookupWord(stripped, nullptr, r, nullptr, Lang);
          }
          if (r == wcCorrect) result = wcCorrect;
        }
    }
  // "word(s)": the word with the ending in brackets.
  if (result != wcCorrect && english && Span.Pos.Offset > 1) {
    const std::string lower = LowerCase8(word);
    const bool s = lower == "s", es = lower == "es";
    const std::int32_t open = Span.Pos.Offset - 1, close = Span.Pos.Offset + Span.Length;
    if ((s || es) && close < n && text[static_cast<std::size_t>(open)] == '(' && text[static_cast<std::size_t>(close)] == ')') {
      // Walks back from the bracket to the start of the word that carries the ending, so "box(s)"
      // gives the stem "box".
      std::int32_t start = open;
      while (start > 0 && !separator(static_cast<std::uint8_t>(text[static_cast<std::size_t>(start - 1)]))) --start;
      const std::string stem = text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(open - start));
      int r = wcMisspelt;
      LookupWord(stem + word, nullptr, r, nullptr, Lang);
      if (r != wcCorrect && Suggestions) {
        // Tries the other plural ending in the typed case. For "box(s)" the form "boxs" fails and
        // "boxes" is found, so "es" replaces all earlier suggestions.
        const std::string other = s ? (word == "S" ? "ES" : "es") : word.substr(1);
        LookupWord(stem + other, nullptr, r, nullptr, Lang);
        if (r == wcCorrect) {
          Suggestions->Clear();
          Suggestions->Add(other);
        }
      }
    }
  }
  return result;
}
