// The language word helpers and the English and French affix tables.
#include "proofing/WordHelpers.h"

#include <algorithm>
#include <array>

#include "core/utils/Locale.h"
#include "document/model/TextAccess.h"
#include "document/model/TextPos.h"
#include "proofing/WordCase.h"

// Compares and normalises words by the rules of their language. GetWordForms strips prefixes and
// suffixes from a word to guess its base forms; CollectRelatedForms joins these guesses with the
// word groups that the hooks supply, and AreRelatedWords calls two words related when their
// collections share an entry. The hooks live in one shared TWordHelperServices, and where one is
// not set the code goes on without it. The remaining functions bring apostrophes, quotes,
// ligatures and endings to one form and classify a word's case. SkipPrefixStripping is a global
// switch that leaves prefixes alone in every later GetWordForms call.
bool SkipPrefixStripping = false;

// Created at the first call, so hooks can be set even while other globals are still being
// initialised. Callers get a reference and change the one shared object.
TWordHelperServices& WordHelperServices() {
  static TWordHelperServices services;
  return services;
}

namespace {

// ---- affix tables ------------------------------------------------------------
const char* const EnglishAffixPrefixes[] = {
    "anti", "counter", "de",    "dis",  "dys",  "extra", "fore",  "hyper", "im",    "in",   "inter", "ir",
    "mega", "micro",   "mid",   "mini", "mis",  "mono",  "multi", "non",   "out",   "over", "post",  "pre",
    "pro",  "re",      "semi",  "sub",  "super", "tele", "trans", "ultra", "un",    "under"};

// Sorted by their final character.
const char* const EnglishSuffixes[] = {
    "'", "ic", "istic", "'d", "ed", "anced", "enced", "ified", "ioned", "ered", "ised", "icised", "alised",
    "tionised", "erised", "atised", "itised", "ated", "icated", "erated", "ested", "ized", "icized", "alized",
    "tionized", "erized", "atized", "itized", "hood", "ee", "ance", "ence", "icide", "age", "like", "able",
    "ionable", "isable", "erisable", "izable", "erizable", "ible", "aire", "ure", "ture", "ature", "ise", "alise",
    "tionise", "erise", "atise", "itise", "ate", "icate", "erate", "ite", "ive", "ative", "ize", "alize",
    "tionize", "erize", "atize", "itize", "ing", "ancing", "encing", "ioning", "ering", "ising", "alising",
    "tionising", "erising", "atising", "itising", "ating", "icating", "erating", "esting", "ifying", "izing",
    "alizing", "tionizing", "erizing", "atizing", "itizing", "ish", "al", "ical", "istical", "ial", "atorial",
    "ential", "inal", "ional", "ational", "itional", "ental", "mental", "estal", "ual", "estual", "ival",
    "atival", "full", "ifull", "ful", "ism", "alism", "entialism", "inalism", "ationalism", "ionism", "tionism",
    "ationism", "atism", "ivism", "ativism", "ian", "ician", "arian", "itarian", "ion", "tion", "ation", "cation",
    "ification", "isation", "icisation", "alisation", "erisation", "atisation", "itisation", "ization",
    "alization", "atization", "itization", "ition", "ship", "anceship", "atorship", "antship", "er", "eer",
    "ancer", "ier", "ifier", "iser", "atiser", "izer", "atizer", "or", "ator", "icator", "s", "'s", "ics",
    "istics", "ereds", "hoods", "es", "ances", "ences", "icides", "ees", "ages", "cies", "acies", "eracies",
    "ancies", "encies", "ifies", "aries", "onaries", "ionaries", "eries", "ories", "atories", "ties", "ities",
    "icities", "alities", "entialities", "inalities", "abilities", "isabilities", "izabilities", "ibilities",
    "arities", "ivities", "alties", "ables", "isables", "izables", "ibles", "aires", "ures", "tures", "atures",
    "ises", "alises", "tionises", "erises", "atises", "itises", "enses", "nesses", "ednesses", "ienesses",
    "ablenesses", "iblenesses", "atenesses", "ivenesses", "ativenesses", "ingnesses", "alnesses", "ousnesses",
    "ates", "icates", "erates", "ites", "entes", "ives", "atives", "izes", "alizes", "tionizes", "erizes",
    "atizes", "itizes", "ings", "ancings", "erings", "isings", "alisings", "atings", "ifyings", "izings",
    "alizings", "als", "icals", "ials", "atorials", "entials", "inals", "ionals", "ationals", "itionals",
    "mentals", "uals", "estuals", "ivals", "ativals", "fulls", "ifulls", "fuls", "isms", "alisms", "inalisms",
    "ationalisms", "ionisms", "tionisms", "ationisms", "atisms", "ivisms", "ians", "icians", "arians", "itarians",
    "ions", "tions", "ations", "cations", "ifications", "isations", "icisations", "alisations", "erisations",
    "atisations", "itisations", "izations", "alizations", "erizations", "atizations", "itizations", "itions",
    "ships", "anceships", "atorships", "antships", "ers", "ancers", "eers", "iers", "ifiers", "isers", "atisers",
    "izers", "atizers", "ors", "ators", "icators", "less", "ateless", "iveless", "ionless", "tionless", "ness",
    "edness", "ieness", "ableness", "ibleness", "ateness", "iveness", "ativeness", "ingness", "ishness", "iness",
    "liness", "ariness", "itariness", "alness", "entialness", "fullness", "fulness", "tionness", "lessness",
    "ousness", "uousness", "ants", "ents", "ients", "ments", "isements", "izements", "ests", "iests", "ists",
    "alists", "entialists", "ationalists", "ionists", "tionists", "ationists", "erists", "atists", "us", "ous",
    "ious", "itious", "uous", "ivous", "ant", "ent", "ient", "ment", "isement", "izement", "est", "iest", "ist",
    "alist", "entialist", "ationalist", "ionist", "tionist", "ationist", "erist", "atist", "cy", "acy", "eracy",
    "ancy", "ency", "ify", "ly", "ably", "isably", "izably", "ibly", "edly", "atedly", "ately", "ively",
    "atively", "ingly", "atingly", "ishly", "ily", "arily", "orily", "ally", "ically", "istically", "ially",
    "atorially", "entially", "ionally", "ationally", "entally", "estally", "ually", "estually", "fully", "ifully",
    "arly", "lessly", "ionlessly", "ousnessly", "ously", "iously", "uously", "antly", "ently", "ary", "onary",
    "ionary", "tionary", "itary", "ery", "ory", "atory", "icatory", "ty", "ity", "icity", "ality", "entiality",
    "inality", "ability", "isability", "izability", "ibility", "arity", "ivity", "alty"
};

const char* const FrenchSuffixes[] = {"s"};

// Prefixes must be ordered by first character and Suffixes by last, because GetWordForms finds
// them by binary search; an entry out of order would be missed. Prefixes may be null if
// PrefixCount is 0.
struct TLangAffixes {
  std::int32_t Lang;
  const char* const* Prefixes;
  std::size_t PrefixCount;
  const char* const* Suffixes;
  std::size_t SuffixCount;
};

// Lang is the primary language, 9 for English and 12 for French, so regional variants share a row.
// A language without a row gets no affix stripping.
const TLangAffixes LangAffixes[] = {
    {9, EnglishAffixPrefixes, std::size(EnglishAffixPrefixes), EnglishSuffixes, std::size(EnglishSuffixes)},
    {12, nullptr, 0, FrenchSuffixes, std::size(FrenchSuffixes)}};

// Tried from the last to the first.
const std::pair<const char*, const char*> EnglishIrregularEndings[] = {
    {"men", "man"}, {"phobia", "phobe"}, {"phobiac", "phobe"}, {"phobiacs", "phobe"}};

// Only lower-case letters are recognised, so the word has to be lower-cased first. An accented
// letter is neither a vowel nor a consonant here.
bool isSuffixVowel(char C) { return C == 'a' || C == 'e' || C == 'i' || C == 'o' || C == 'u' || C == 'y'; }
bool isConsonant(char C) { return C >= 'a' && C <= 'z' && !isSuffixVowel(C) && C != 'y'; }

bool endsWith(std::string_view S, std::string_view End) {
  return S.size() >= End.size() && S.substr(S.size() - End.size()) == End;
}

bool endsWithIgnoringCase(std::string_view S, std::string_view End) {
  return S.size() >= End.size() && LowerCase8(S.substr(S.size() - End.size())) == LowerCase8(End);
}

// An empty text gives 0, so the searches can call it without a test of their own.
char lastChar(std::string_view S) { return S.empty() ? '\0' : S.back(); }

// At least three characters must stand before the ending: "firemen" gives "fireman", but "women"
// gives nothing. The results go straight to List, so no suffix is stripped from them afterwards.
void addIrregular(const std::string& Rest, TStrings& List) {
  for (std::size_t k = std::size(EnglishIrregularEndings); k-- > 0;) {
    const std::string_view ending = EnglishIrregularEndings[k].first;
    if (Rest.size() > ending.size() + 2 && endsWith(Rest, ending))
      List.Add(Rest.substr(0, Rest.size() - ending.size()) + EnglishIrregularEndings[k].second);
  }
}

// Adds the spellings the word may have had before the suffix; they are guesses, not known words.
// At least three characters must remain, which also keeps the reads at the end of stem within
// bounds. Outside English the bare stem is the only guess.
void deriveSuffixStems(const std::string& Word, std::string_view Suffix, bool English, std::vector<std::string>& W) {
  if (Word.size() <= Suffix.size() + 2 || !endsWith(Word, Suffix)) return;
  const std::string stem = Word.substr(0, Word.size() - Suffix.size());
  W.push_back(stem);
  if (!English) return;
  const char last = stem.back();
  const char before = stem.size() > 1 ? stem[stem.size() - 2] : '\0';
  const std::string cut = stem.substr(0, stem.size() - 1);
  if (isSuffixVowel(Suffix[0])) {
    // Undoes a doubled consonant and an added k: "stopped" gives "stopp" and then "stop",
    // "picnicked" gives "picnick" and then "picnic".
    if ((isConsonant(last) && last == before) || (last == 'k' && before == 'c')) W.push_back(cut);
    // "carried" leaves "carri", which becomes "carry".
    if (last == 'i') W.push_back(cut + "y");
    // A final e or y may have given way to the suffix: "baking" leaves "bak" and adds "bake",
    // along with "baky".
    if (isConsonant(last)) {
      W.push_back(stem + "e");
      W.push_back(stem + "y");
    }
    // "agreed" leaves "agre", which needs its second e back.
    if (Suffix == "ed" && last == 'e') W.push_back(stem + "e");
    // "wolves" leaves "wolv" and gives "wolf"; "knives" leaves "kniv" and gives "knife". Both
    // spellings are added each time.
    if (Suffix == "es" && last == 'v') {
      W.push_back(cut + "f");
      W.push_back(cut + "fe");
    }
  }
  // "demolition" leaves "demoli", which becomes "demolish".
  if (Suffix.substr(0, 4) == "tion" && last == 'i') W.push_back(stem + "sh");
}

bool collectGroup(bool Custom, const std::string& Word, std::int32_t Lang, TStrings& List) {
  auto f = WordHelperServices().CollectWordGroup;
  return f && f(Custom, Word, Lang, List);
}

// Gives -1 when no hook is set, so callers must test for >= 0 before they compare two lines.
std::int32_t groupLine(bool Custom, const std::string& Word, std::int32_t Lang) {
  auto f = WordHelperServices().GroupLine;
  return f ? f(Custom, Word, Lang) : -1;
}

// Gathers the user's groups first, then the built-in ones, and falls back on generated forms only
// if the built-in groups added nothing. The groups of words that came from the user's groups are
// followed in turn; other words are added but not followed.
void collectRelated(const std::string& Word, std::int32_t Lang, TStrings& List, std::int32_t Depth) {
  TStringList temp;
  collectGroup(true, Word, Lang, temp);
  const std::int32_t fromUser = temp.Count;
  const std::int32_t before = temp.Count;
  collectGroup(false, Word, Lang, temp);
  if (temp.Count == before) GetWordForms(Word, Lang, nullptr, temp);
  for (std::int32_t i = temp.Count - 1; i >= 0; --i) {
    const std::string& item = temp.Ref(i);
    // Words already in List are neither added nor followed again, which ends most chains early.
    if (item == Word || List.IndexOf(item) >= 0) continue;
    List.Add(item);
    // The user's groups may chain; a bound keeps a cycle of them finite.
    if (i < fromUser && Depth < 64) collectRelated(item, Lang, List, Depth + 1);
  }
  // The word goes in last, so it is missing from List while its groups are being followed. An item
  // that was followed is added by the loop and again here, so callers must not count on unique
  // entries.
  List.Add(Word);
}

}  // namespace

// Primary languages 12 (French) and 16 (Italian), in all their regional variants.
bool IsElisionLang(std::int32_t Lang) {
  const std::int32_t primary = PrimaryLanguage(Lang);
  return primary == 12 || primary == 16;
}

bool IsApostropheChar(std::uint8_t Ch, std::int32_t Lang) {
  if (Ch == 39 || Ch == 96 || Ch == 145 || Ch == 146) return true;
  if (Ch != 180) return false;
  // Byte 180 counts when the language's code page and the program's give it
  // the same character. The last answer is kept (words are checked a
  // language at a time); the default locales follow the environment.
  thread_local std::int32_t lastLang = -1;
  thread_local UINT lastCodePage = 0;
  thread_local bool lastAnswer = false;
  // The default code page belongs to the key, because the answer depends on it as much as on the
  // language.
  if (Lang == lastLang && DefaultCodePage == lastCodePage) return lastAnswer;
  std::u16string wide;
  // The byte goes to UTF-16 by the language's code page and back by the program's; it comes back
  // as 180 only if both give it the same character.
  AnsiToWideCP(std::string_view("\xB4", 1), GetLocaleCodePage(static_cast<LCID>(Lang)), wide);
  std::string back;
  WideToAnsiCP(wide, DefaultCodePage, back);
  const bool answer = back == "\xB4";
  // These two values stand for the user and system default locales, whose meaning can change, so
  // their answer is worked out anew each time.
  if (Lang != 0x0400 && Lang != 0x0800) {
    lastLang = Lang;
    lastCodePage = DefaultCodePage;
    lastAnswer = answer;
  }
  return answer;
}

// Replaces byte for byte, so the length stays and offsets into the text remain valid in the
// result.
std::string NormalizeQuotes(std::string_view Text, std::int32_t Lang) {
  std::string out(Text);
  for (char& ch : out) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (c == 132 || c == 147 || c == 148 || c == 171 || c == 187) ch = '"';
    else if (IsApostropheChar(c, Lang)) ch = '\'';
  }
  return out;
}

// Returns true only if Word was changed. Each ligature turns into two letters, so offsets taken
// before the call no longer fit. Languages other than English and French are left alone.
bool ExpandLigatures(std::string& Word, std::int32_t Lang) {
  const std::int32_t primary = PrimaryLanguage(Lang);
  if (primary != 9 && primary != 12) return false;
  if (Word.find_first_of("\x8C\x9C\xC6\xE6") == std::string::npos) return false;
  TCompareLocaleScope scope(Lang);
  std::string out;
  for (std::size_t i = 0; i < Word.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(Word[i]);
    // A capital ligature gets a small second letter only at the start of a word whose rest is
    // lower case. "\x8Cuvre" becomes "Oeuvre", while "\x8CUVRE" becomes "OEUVRE".
    const bool titleForm = i == 0 && IsAllLower(std::string_view(Word).substr(1));
    switch (c) {
      case 140: out += titleForm ? "Oe" : "OE"; break;
      case 156: out += "oe"; break;
      case 198: out += titleForm ? "Ae" : "AE"; break;
      case 230: out += "ae"; break;
      default: out += Word[i];
    }
  }
  Word = out;
  return true;
}

// Changes Word in place. Apostrophes are unified before the endings are compared, since the
// endings are written with byte 39 only.
void NormalizeSpellWord(std::string& Word, std::int32_t Lang, bool StripEndings) {
  for (char& ch : Word) {
    // A soft return inside a word is read as a hyphen.
    if (ch == '\r') ch = '-';
    else if (IsApostropheChar(static_cast<std::uint8_t>(ch), Lang)) ch = '\'';
  }
  const std::int32_t primary = PrimaryLanguage(Lang);
  if (StripEndings && (primary == 9 || primary == 19) && Word.size() > 2) {
    // None of these ends with another, so at most one can match and their order doesn't matter.
    // "dog's" becomes "dog".
    static const char* const endings[] = {"'", "'d", "'ll", "'re", "'s", "'ve"};
    TCompareLocaleScope scope(Lang);
    for (const char* e : endings) {
      const std::string_view ending(e);
      // Dutch, primary language 19, loses only "'s".
      if (primary == 19 && ending != "'s") continue;
      if (ending.size() < Word.size() && endsWithIgnoringCase(Word, ending)) {
        Word.resize(Word.size() - ending.size());
        break;
      }
    }
  }
  ExpandLigatures(Word, Lang);
}

// Recognises the bracketed ending in "book(s)", "box(es)" or French "grand(e)". Text has to be the
// text of Span, without the brackets; these are read from the document on either side of it.
bool IsParenthesisedPlural(TDoc& Doc, const TTextSpan& Span, std::string_view Text, std::int32_t Lang) {
  // "(s)" at the very start of a paragraph follows no word.
  if (Span.Pos.Offset < 2) return false;
  const std::int32_t primary = PrimaryLanguage(Lang);
  if (primary == 9) {
    const bool s = Text == "s" || Text == "S";
    const bool es = Text.size() == 2 && (Text[0] == 'e' || Text[0] == 'E') && (Text[1] == 's' || Text[1] == 'S');
    if (!s && !es) return false;
  } else if (primary == 12) {
    if (Text != "e" && Text != "E" && Text != "s" && Text != "S") return false;
  } else {
    return false;
  }
  return GetCharAt(Doc, Span.Pos.Par, Span.Pos.Offset - 1) == u'(' &&
         GetCharAt(Doc, Span.Pos.Par, Span.Pos.Offset + Span.Length) == u')';
}

// Appends to List and leaves the entries already there untouched. This relies on new entries
// landing at the end, so List must not be sorted. Each form added carries Obj. The result can be
// empty, because the filter at the end applies to the word itself too.
void GetWordForms(std::string_view Word, std::int32_t Lang, TStringObject Obj, TStrings& List) {
  const std::string word = LowerCase8(Word);
  const std::int32_t primary = PrimaryLanguage(Lang);
  const bool english = primary == 9;
  const std::int32_t first = List.GetCount();
  List.AddObject(word, Obj);
  const TLangAffixes* affixes = nullptr;
  for (const TLangAffixes& a : LangAffixes)
    if (a.Lang == primary) affixes = &a;
  if (affixes) {
    std::vector<std::string> w{word};
    // Words of seven letters or more that end in e are also tried without it, so suffixes are
    // matched against both spellings.
    if (english && word.size() > 6 && word.back() == 'e') w.push_back(word.substr(0, word.size() - 1));
    if (!SkipPrefixStripping && affixes->PrefixCount && !word.empty()) {
      const char* const* begin = affixes->Prefixes;
      const char* const* end = begin + affixes->PrefixCount;
      const auto c = static_cast<std::uint8_t>(word[0]);
      // Two binary searches bound the block of prefixes that share the word's first letter; only
      // that block is compared in full.
      const auto* lo = std::partition_point(begin, end, [&](const char* x) { return static_cast<std::uint8_t>(x[0]) < c; });
      const auto* hi = std::partition_point(lo, end, [&](const char* x) { return static_cast<std::uint8_t>(x[0]) == c; });
      for (auto p = lo; p != hi; ++p) {
        const std::string_view prefix(*p);
        // At least four characters must be left after the prefix: "unhappy" gives "happy", but
        // "undo" stays as it is.
        if (word.size() <= prefix.size() + 3 || word.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = word.substr(prefix.size());
        w.push_back(rest);
        if (english) {
          if (rest.size() > 6 && rest.back() == 'e') w.push_back(rest.substr(0, rest.size() - 1));
          addIrregular(rest, List);
        }
      }
    }
    const char* const* sBegin = affixes->Suffixes;
    const char* const* sEnd = sBegin + affixes->SuffixCount;
    // Starts from the size w has now, so forms appended during the loop are not stripped again:
    // each candidate loses one suffix, though every matching suffix is tried.
    for (std::size_t k = w.size(); k-- > 0;) {
      // A copy, not a reference, because the push_back calls below may move the contents of w.
      const std::string s = w[k];
      if (s.empty()) continue;
      const auto last = static_cast<std::uint8_t>(s.back());
      // Finds the first suffix with the same last character; the loop below runs to the end of
      // that block.
      const auto lo = std::partition_point(sBegin, sEnd, [&](const char* x) {
        return static_cast<std::uint8_t>(lastChar(x)) < last;
      });
      for (auto p = lo; p != sEnd && static_cast<std::uint8_t>(lastChar(*p)) == last; ++p)
        deriveSuffixStems(s, *p, english, w);
      if (!english) continue;
      const std::size_t len = s.size();
      // Counts from the end, where 0 is the last character, and is false when the word is too
      // short.
      auto consonantAt = [&](std::size_t fromEnd) { return len > fromEnd && isConsonant(s[len - 1 - fromEnd]); };
      // "noisy" gives "nois" and "noise".
      if (len > 4 && s.back() == 'y' && consonantAt(1)) {
        w.push_back(s.substr(0, len - 1));
        w.push_back(s.substr(0, len - 1) + "e");
      }
      // "birdie" gives "bird", "birde" and "birdy".
      if (len > 5 && endsWith(s, "ie") && consonantAt(2)) {
        const std::string base = s.substr(0, len - 2);
        w.push_back(base);
        w.push_back(base + "e");
        w.push_back(base + "y");
      }
      if (len > 6) {
        // "parties" gives "part", "parte" and "party".
        if (endsWith(s, "ies") && consonantAt(3)) {
          const std::string base = s.substr(0, len - 3);
          w.push_back(base);
          w.push_back(base + "e");
          w.push_back(base + "y");
        }
        // "chemistry" gives "chemist"; the t stays.
        if (endsWith(s, "try")) w.push_back(s.substr(0, len - 2));
        // Adds the spelling with every ph written as f, so "sulphur" gives "sulfur".
        if (s.find("ph") != std::string::npos) {
          std::string f;
          for (std::size_t i = 0; i < len; ++i) {
            if (s[i] == 'p' && i + 1 < len && s[i + 1] == 'h') {
              f += 'f';
              ++i;
            } else {
              f += s[i];
            }
          }
          w.push_back(f);
        }
      }
      // "chemistries" drops its last four letters and gives "chemist".
      if (len > 8 && endsWith(s, "tries")) w.push_back(s.substr(0, len - 4));
    }
    for (const std::string& form : w) List.Add(form);
  }
  if (english) addIrregular(word, List);
  // Removes forms under four characters and forms that belong to a built-in group, which has its
  // own list of relatives. It runs backwards so that Delete doesn't shift entries still to be
  // visited, and stops at first to spare the caller's own.
  for (std::int32_t i = List.GetCount() - 1; i >= first; --i) {
    const std::string item = List.Get(i);
    if (item.size() < 4 || groupLine(false, item, Lang) >= 0) List.Delete(i);
    else List.PutObject(i, Obj);
  }
}

// List is added to, not cleared. Words already in it count as visited, so their groups are not
// followed.
void CollectRelatedForms(const std::string& Word, std::int32_t Lang, TStrings& List) {
  collectRelated(Word, Lang, List, 0);
}

bool AreRelatedWords(const std::string& A, const std::string& B, std::int32_t Lang) {
  // The order of the words is part of the key, so A with B and B with A are cached separately.
  const std::string key = A + "/" + B;
  TStringList* cache = WordHelperServices().FormsTestCache ? WordHelperServices().FormsTestCache(Lang) : nullptr;
  if (cache) {
    const std::int32_t at = cache->IndexOf(key);
    // The answer is held in the object pointer itself: null for unrelated, anything else for
    // related. It is never to be dereferenced.
    if (at >= 0) return cache->GetObject(at) != nullptr;
  }
  bool result = false;
  // Stays true when the spelling hook is not set or doesn't know one of the words; the forms then
  // decide alone.
  bool compare = true;
  if (auto preferred = WordHelperServices().PreferredSpelling) {
    std::string pa, pb;
    if (preferred(A, Lang, pa) && preferred(B, Lang, pb)) {
      const std::int32_t ua = groupLine(false, A, Lang), ub = groupLine(false, B, Lang);
      const std::int32_t ca = groupLine(true, A, Lang), cb = groupLine(true, B, Lang);
      // Words whose preferred spellings differ in case class are compared only if they share a
      // group. The tests for >= 0 keep two words without a group, both -1, from passing as members
      // of the same one.
      compare = GetCaseClass(pa, Lang) == GetCaseClass(pb, Lang) || (ua >= 0 && ua == ub) || (ca >= 0 && ca == cb);
    }
  }
  if (compare) {
    TStringList fa, fb;
    fa.CaseSensitive = fb.CaseSensitive = true;
    // Each collection includes its own word, so one word being a form of the other is enough. With
    // no groups set, "walked" yields "walk", which is in the collection of "walk" itself.
    CollectRelatedForms(A, Lang, fa);
    CollectRelatedForms(B, Lang, fb);
    // Only fa is searched with Find and needs the order; fb is walked from start to end.
    fa.SetSorted(true);
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < fb.Count && !result; ++i)
      result = !fb.Ref(i).empty() && fa.Find(fb.Ref(i), at);
  }
  if (cache) cache->AddObject(key, result ? reinterpret_cast<TStringObject>(1) : nullptr);
  return result;
}

// The first test that holds decides, so a single capital letter counts as ccUpper and not as
// ccCapitalised. The scope makes the tests use the letters of the word's own language.
TCaseClass GetCaseClass(std::string_view Word, std::int32_t Lang) {
  TCompareLocaleScope scope(Lang);
  if (IsAllLower(Word)) return ccLower;
  if (IsAllUpper(Word)) return ccUpper;
  if (HasCapitalisedPart(Word)) return ccCapitalised;
  return ccOther;
}
