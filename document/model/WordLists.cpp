/*
 * Splits a paragraph into sentences and words and numbers each word and each phrase as an entry.
 * CollectWords does the work: it walks the content records in step with the wide text, cuts the
 * characters into tokens, then gives out entry numbers sentence by sentence. Entry turns such a
 * number back into a span of tokens, and Record, Text and SortedIndex build on it. The lists stay
 * valid while ParWordsCurrent is set on the paragraph; once that flag is gone, the next
 * CollectWords clears them, the cached sort order included, and starts again.
 */
#include "document/model/WordLists.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "core/containers/StringList.h"
#include "core/text/CharClasses.h"
#include "core/text/FontManager.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"
#include "platform/nls/Nls.h"

// The one shared table of hooks, built on first call and handed out by reference so that a caller
// can set the pointers. Lists already collected do not notice a changed hook until ParWordsCurrent
// is cleared.
TWordListServices& WordListServices() {
  static TWordListServices services;
  return services;
}

namespace {

// A hook that is set replaces the four built-in characters altogether; it does not add to them.
bool isApostrophe(char16_t C, std::int32_t Language) {
  if (auto test = WordListServices().IsApostropheChar) return test(C, Language);
  return C == u'\'' || C == u'`' || C == u'\u2018' || C == u'\u2019';
}

// False without a hook, and then an apostrophe separates: "don't" gives the words "don" and "t".
bool joinsWithApostrophes(std::int32_t Language) {
  auto test = WordListServices().JoinsWithApostrophes;
  return test && test(Language);
}

// A letter or digit by the character classes (apostrophes aside).
bool isLetterChar(char16_t C) {
  if (C < 32) return false;
  const std::uint8_t b = CharClassByte(C);
  // Apostrophes are turned down here so that the language can decide about them. A class byte of 0
  // leaves the decision to the Unicode properties below.
  if (b) return !InClass(WordSeparators, b) && b != '\'' && b != '`' && b != 145 && b != 146;
  // Combining marks count as letters, so a base letter followed by a separate accent stays in one
  // word.
  return u_isalnum(C) || U_GET_GC_MASK(C) & U_GC_M_MASK;
}

// ASCII digits only. Other digits can still be part of a word, but they never make it a number or
// a date.
bool isDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// What each character position of a paragraph is for the word splitting.
struct TCharInfo {
  char16_t Char = u' ';
  std::int32_t Language = 1033;
  bool Symbol = false;  // in a font with the symbol character set
};

// Builds one entry per character of the wide text. Font and language records take up no position,
// they only change the state that later characters get, so each record that stands for a character
// must call put exactly once or the offsets after it shift.
std::vector<TCharInfo> describeChars(TPar& Par) {
  const std::u16string wide = Par.GetWideText();
  std::vector<TCharInfo> info(wide.size());
  std::int32_t font = DefaultCharFormat.Font, language = DefaultCharFormat.Language;
  auto symbolFont = [](std::int32_t f) {
    const TRegFont* r = GetFontManager()->GetFont(f);
    return r && r->Charset == SYMBOL_CHARSET;
  };
  bool symbol = symbolFont(font);
  std::size_t at = 0;
  auto put = [&](char16_t ch, bool sym) {
    if (at >= info.size()) return;
    info[at].Char = ch;
    info[at].Language = language;
    info[at].Symbol = sym;
    ++at;
  };
  for (TContentCursor k(Par.Content); !k.AtEnd(); k.Next()) {
    if (k.AtText()) {
      // The character comes from the wide text at the same position, not from the record's own
      // text; the record only says how many positions to fill.
      for (std::size_t i = 0, n = k.Text().size(); i < n; ++i) put(at < wide.size() ? wide[at] : u' ', symbol);
      continue;
    }
    switch (k.Code()) {
      case cfFont:
        font = k.Value();
        symbol = symbolFont(font);
        break;
      case cfLanguage: language = k.Value(); break;
      case ccSpecialChar: {
        // Dashes and hyphens separate like "-", other special characters like " ".
        const auto s = static_cast<std::uint8_t>(k.Value());
        // The '-' matters later: a separator that begins with it keeps phrases from ending before
        // it or starting after it.
        put(s >= 13 && s <= 16 ? u'-' : u' ', false);
        break;
      }
      case ccWideChar: put(WideCharOfRecord(ccWideChar, k.Value()), symbol); break;
      default:
        // Other character records still use up one position, as a space, to keep the offsets in
        // step.
        if (k.Code() > ccWideChar && k.IsCharRecord()) put(u' ', false);
        break;
    }
  }
  return info;
}

bool isQuoteOrBracket(char16_t C) {
  return C == u'"' || C == u'(' || C == u')' || C == u'[' || C == u']' || C == u'{' || C == u'}';
}

// Digits with at most one dot and any commas are a number, as in "1,000" or "3.5". A slash, a
// colon or a second dot makes a date, as in "12/5", "10:30" or "1.2.2024". Another character, or
// no digit at all, gives 0.
std::uint8_t classifyWord(const std::u16string& W) {
  bool digits = false;
  std::int32_t dots = 0, others = 0;
  for (char16_t c : W) {
    if (isDigit(c))
      digits = true;
    else if (c == u'.')
      ++dots;
    else if (c == u'/' || c == u':')
      ++others;
    else if (c != u',')
      return 0;
  }
  if (!digits) return 0;
  return others > 0 || dots > 1 ? wrDate : wrNumber;
}

}  // namespace

// Letters are settled first, so the format at Offset is looked up only for the rest. A paragraph
// without a document uses the default language.
bool TPar::IsWordChar(char16_t Char, std::int32_t Offset) const {
  if (isLetterChar(Char)) return true;
  std::int32_t language = DefaultCharFormat.Language;
  if (Doc) {
    TCharFormat f;
    Doc->GetRawCharFormatAt(Index, Offset, f);
    language = f.Language;
  }
  return isApostrophe(Char, language) && joinsWithApostrophes(language);
}

TWordEntry TParWordLists::Entry(std::int32_t I) const {
  auto sentence = std::upper_bound(Sentences.begin(), Sentences.end(), I,
                                   [](std::int32_t e, const TSentence& s) { return e < s.FirstEntry; });
  --sentence;
  const std::int32_t word = I - sentence->FirstEntry;
  if (word < sentence->Tokens) {
    const std::int32_t t = sentence->FirstToken + word;
    return {t, t, Tokens[static_cast<std::size_t>(t)].Sentence};
  }
  // The phrase's start word: the last with its first phrase at or before I
  // (a word that starts none shares its number with the next that does).
  const auto begin = Tokens.begin() + sentence->FirstToken;
  const auto start = std::upper_bound(begin, begin + sentence->Tokens, I,
                                      [](std::int32_t e, const TWordToken& t) { return e < t.FirstPhrase; }) -
                     1;
  const auto first = static_cast<std::int32_t>(start - Tokens.begin());
  std::int32_t k = I - start->FirstPhrase;
  std::int32_t last = first + 1;
  // Needs no upper bound: k is below the start word's Phrases, and CollectWords counted those with
  // the same EndsPhrases test. The two must change together.
  for (;; ++last)
    if (Tokens[static_cast<std::size_t>(last)].EndsPhrases && k-- == 0) break;
  return {first, last, start->Sentence};
}

TWordRecord TParWordLists::Record(std::int32_t I) const {
  const TWordEntry e = Entry(I);
  const TWordToken& first = Tokens[static_cast<std::size_t>(e.First)];
  const TWordToken& last = Tokens[static_cast<std::size_t>(e.Last)];
  // Length is measured in the paragraph, so it can differ from the size of Text(), where spaces
  // are merged and words may be respelled. Phrases carry no flags.
  return {Value, first.Start, last.End - first.Start, e.First == e.Last ? first.Flags : std::uint8_t{0}};
}

std::u16string TParWordLists::Text(std::int32_t Entry) const {
  const TWordEntry e = this->Entry(Entry);
  return SpanText(e.First, e.Last);
}

std::u16string TParWordLists::SpanText(std::int32_t First, std::int32_t Last) const {
  const TWordEntry e{First, Last, 0};
  std::u16string text = Tokens[static_cast<std::size_t>(e.First)].Text;
  for (std::int32_t t = e.First + 1; t <= e.Last; ++t) {
    // The separator belongs to the word before it, so what follows the last word is left out.
    text += Tokens[static_cast<std::size_t>(t - 1)].SeparatorAfter;
    text += Tokens[static_cast<std::size_t>(t)].Text;
  }
  return text;
}

// The keys are made once per entry because each comparison would otherwise have to build two texts
// and their keys again. They are dropped afterwards; only the order is kept, until Clear.
const std::vector<std::int32_t>& TParWordLists::SortedIndex() {
  if (SortedCurrent) return Sorted;
  const std::int32_t n = Count;
  std::vector<std::string> keys(static_cast<std::size_t>(n));
  const TCollationKeys collation(static_cast<LCID>(CompareLocale), NORM_IGNORECASE | SORT_STRINGSORT);
  for (std::int32_t e = 0; e < n; ++e) keys[static_cast<std::size_t>(e)] = collation.Key(Text(e));
  Sorted.resize(static_cast<std::size_t>(n));
  for (std::int32_t e = 0; e < n; ++e) Sorted[static_cast<std::size_t>(e)] = e;
  // Stable, so entries with equal keys stay in ascending entry number.
  std::stable_sort(Sorted.begin(), Sorted.end(), [&](std::int32_t a, std::int32_t b) {
    return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)];
  });
  SortedCurrent = true;
  return Sorted;
}

void TParWordLists::Clear() {
  Tokens.clear();
  Sentences.clear();
  Count = 0;
  SentenceCounter = 0;
  Sorted.clear();
  SortedCurrent = false;
}

void TPar::CollectWords(std::int32_t Value) {
  TRareState& rare = EditRare();
  if (!rare.WordLists) rare.WordLists = std::make_unique<TParWordLists>();
  TParWordLists& lists = *rare.WordLists;
  NormalizeContent();
  if (!(Flags & ParWordsCurrent)) {
    lists.Clear();
    const std::int32_t length = GetLength();
    if (length > 1) {
      // The sentence lookups below read the paragraph's separators from one hold.
      const bool inDoc = Doc && Index >= 0 && Index < Doc->GetParCount() && Doc->GetPar(Index) == this;
      // Optional, so that the hold outlives the if and lasts for the whole split.
      std::optional<TParScanHold> hold;
      if (inDoc) hold.emplace(*Doc, Index);
      const std::vector<TCharInfo> info = describeChars(*this);
      // Each character as the words take it (apostrophes and quotes made
      // one) and whether it belongs in a word, worked out once.
      std::vector<char16_t> chars(info.size());
      std::vector<std::uint8_t> inWord(info.size());
      for (std::size_t k = 0; k < info.size(); ++k) {
        char16_t ch = info[k].Char;
        const std::int32_t lang = info[k].Language;
        if (ch != u'\'' && isApostrophe(ch, lang)) ch = u'\'';
        // Characters in a symbol font never belong to a word, whatever their code. This runs after
        // apostrophes are unified and before quotes are, since only the apostrophe needs the
        // language.
        inWord[k] = !info[k].Symbol && (ch == u'\'' ? joinsWithApostrophes(lang) : isLetterChar(ch));
        if (ch == u'\u201E' || ch == u'\u201C' || ch == u'\u201D' || ch == u'\u00AB' || ch == u'\u00BB') ch = u'"';
        chars[k] = ch;
      }
      const auto& services = WordListServices();
      lists.Tokens.reserve(static_cast<std::size_t>(length / 5 + 1));  // about a word in five characters
      // Sentence by sentence.
      std::int32_t from = 0;
      while (from < length - 1) {
        std::int32_t to = length - 1;
        if (inDoc) {
          TFragment sentence;
          GetSentenceAt(*Doc, TTextPos{Index, from, 0, 0}, sentence);
          // An end in another paragraph or not beyond from is ignored and the sentence runs to the
          // paragraph's end, so each round moves forward.
          if (sentence.EndPos.Par == Index && sentence.EndPos.Offset > from) to = std::min(sentence.EndPos.Offset, to);
        }
        // The words of the sentence and the separators between them.
        const auto firstToken = static_cast<std::int32_t>(lists.Tokens.size());
        std::u16string separator;
        std::int32_t i = from;
        auto letterAt = [&](std::int32_t k) { return k >= from && k < to && inWord[static_cast<std::size_t>(k)]; };
        auto charAt = [&](std::int32_t k) { return chars[static_cast<std::size_t>(k)]; };
        while (i < to) {
          if (!letterAt(i)) {
            const char16_t ch = charAt(i);
            // Runs of spaces become one.
            if (!(ch == u' ' && !separator.empty() && separator.back() == u' ')) separator += ch;
            ++i;
            continue;
          }
          // Separators ahead of a sentence's first word are dropped, not hung on the last word of
          // the sentence before.
          if (static_cast<std::int32_t>(lists.Tokens.size()) > firstToken) lists.Tokens.back().SeparatorAfter = separator;
          separator.clear();
          TWordToken t;
          std::int32_t start = i;
          while (i < to) {
            if (letterAt(i)) {
              t.Text += charAt(i++);
              continue;
            }
            // A "," "." "/" or ":" between two digits stays inside the number.
            const char16_t ch = charAt(i);
            // "1,000" stays one word, while the last dot of "3.5." ends it because no digit
            // follows. letterAt also refuses a digit in a symbol font.
            if ((ch == u',' || ch == u'.' || ch == u'/' || ch == u':') && i + 1 < to && !t.Text.empty() &&
                isDigit(t.Text.back()) && isDigit(charAt(i + 1)) && letterAt(i + 1)) {
              t.Text += ch;
              ++i;
              continue;
            }
            break;
          }
          const std::int32_t lang = info[static_cast<std::size_t>(start)].Language;
          // Leading apostrophes go while the checker accepts the rest.
          while (t.Text.size() > 1 && t.Text.front() == u'\'') {
            const std::u16string rest = t.Text.substr(1);
            if (services.CheckerAccepts && !services.CheckerAccepts(Doc, rest, lang)) break;
            t.Text = rest;
            ++start;
          }
          const std::uint8_t kind = classifyWord(t.Text);
          // Numbers and dates are not respelled. Start and End keep pointing at the original
          // characters even when Text changes its length.
          if (services.PreferredSpelling && kind == 0) {
            std::u16string preferred;
            services.PreferredSpelling(Doc, t.Text, lang, preferred);
            if (!preferred.empty()) t.Text = preferred;
          }
          t.Start = start;
          t.End = i;
          t.Flags = kind;
          lists.Tokens.push_back(std::move(t));
        }
        const auto lastToken = static_cast<std::int32_t>(lists.Tokens.size()) - 1;
        if (lastToken >= firstToken) lists.Tokens.back().SeparatorAfter = separator;
        // The sentence's words, then the phrases of each start word.
        const std::int32_t sentence = lists.SentenceCounter++;
        if (lastToken >= firstToken) {
          lists.Sentences.push_back({lists.Count, firstToken, lastToken - firstToken + 1});
          auto separatorAfter = [&](std::int32_t t) -> const std::u16string& {
            return lists.Tokens[static_cast<std::size_t>(t)].SeparatorAfter;
          };
          std::vector<char> quoteAfter(static_cast<std::size_t>(lastToken - firstToken + 1));
          // This pass has to finish first: the words take consecutive entry numbers before any
          // phrase, and the phrase pass looks ahead at EndsPhrases of later words.
          for (std::int32_t t = firstToken; t <= lastToken; ++t) {
            TWordToken& token = lists.Tokens[static_cast<std::size_t>(t)];
            quoteAfter[static_cast<std::size_t>(t - firstToken)] =
                std::any_of(token.SeparatorAfter.begin(), token.SeparatorAfter.end(), isQuoteOrBracket);
            token.Sentence = sentence;
            token.WordEntry = lists.Count++;
            token.EndsPhrases = separatorAfter(t).empty() || separatorAfter(t).front() != u'-';
          }
          // For "a well-known fact" the words take 4 entries. "a" starts 2 phrases, ending at
          // "known" and "fact", as "well" cannot end one; "well" starts 2, "known" none after its
          // hyphen, "fact" none. FirstPhrase becomes 4, 6, 8 and 8.
          for (std::int32_t a = firstToken; a <= lastToken; ++a) {
            TWordToken& token = lists.Tokens[static_cast<std::size_t>(a)];
            token.FirstPhrase = lists.Count;
            // No phrase starts after a hyphen; none runs over a quote or bracket.
            if (a > firstToken && !separatorAfter(a - 1).empty() && separatorAfter(a - 1).front() == u'-') continue;
            std::uint8_t phrases = 0;
            // At most 32 further words, which makes 33 in the longest phrase and keeps the count
            // within its byte.
            for (std::int32_t b = a + 1; b <= lastToken && b <= a + 32; ++b) {
              if (quoteAfter[static_cast<std::size_t>(b - 1 - firstToken)]) break;
              if (lists.Tokens[static_cast<std::size_t>(b)].EndsPhrases) ++phrases;
            }
            token.Phrases = phrases;
            lists.Count += phrases;
          }
        }
        if (to <= from) break;
        from = to;
      }
    }
    Flags |= ParWordsCurrent;
  }
  // Set even when the lists were current, as the caller's number can change without the text
  // changing.
  lists.Value = Value;
}
