#include "document/model/WordLists.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <vector>

#include "core/text/CharClasses.h"
#include "core/text/FontManager.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/Par.h"
#include "document/model/TextAccess.h"

TWordListServices& WordListServices() {
  static TWordListServices services;
  return services;
}

namespace {

bool isApostrophe(char16_t C, std::int32_t Language) {
  if (auto test = WordListServices().IsApostropheChar) return test(C, Language);
  return C == u'\'' || C == u'`' || C == u'\u2018' || C == u'\u2019';
}

bool joinsWithApostrophes(std::int32_t Language) {
  auto test = WordListServices().JoinsWithApostrophes;
  return test && test(Language);
}

// A letter or digit by the character classes (apostrophes aside).
bool isLetterChar(char16_t C) {
  if (C < 32) return false;
  const std::uint8_t b = CharClassByte(C);
  if (b) return !InClass(WordSeparators, b) && b != '\'' && b != '`' && b != 145 && b != 146;
  return u_isalnum(C) || U_GET_GC_MASK(C) & U_GC_M_MASK;
}

bool isDigit(char16_t C) { return C >= u'0' && C <= u'9'; }

// What each character position of a paragraph is for the word splitting.
struct TCharInfo {
  char16_t Char = u' ';
  std::int32_t Language = 1033;
  bool Symbol = false;  // in a font with the symbol character set
};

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
        put(s >= 13 && s <= 16 ? u'-' : u' ', false);
        break;
      }
      case ccWideChar: put(WideCharOfRecord(ccWideChar, k.Value()), symbol); break;
      default:
        if (k.Code() > ccWideChar && k.IsCharRecord()) put(u' ', false);
        break;
    }
  }
  return info;
}

struct TToken {
  std::int32_t Start = 0;
  std::int32_t End = 0;
  std::u16string Text;
  std::u16string SeparatorAfter;
  std::uint8_t Flags = 0;
};

bool isQuoteOrBracket(char16_t C) {
  return C == u'"' || C == u'(' || C == u')' || C == u'[' || C == u']' || C == u'{' || C == u'}';
}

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

void TPar::CollectWords(std::int32_t Value) {
  if (!WordLists) WordLists = std::make_unique<TParWordLists>();
  TParWordLists& lists = *WordLists;
  NormalizeContent();
  if (!(Flags & ParWordsCurrent)) {
    lists.Words.Clear();
    lists.SortedWords.Clear();
    lists.WordRecords.SetSize(0);
    lists.SentenceCounter = 0;
    const std::int32_t length = GetLength();
    if (length > 1) {
      const std::vector<TCharInfo> info = describeChars(*this);
      const auto& services = WordListServices();
      // Sentence by sentence.
      std::int32_t from = 0;
      while (from < length - 1) {
        std::int32_t to = length - 1;
        if (Doc && Doc->GetPar(Index) == this) {
          TFragment sentence;
          GetSentenceAt(*Doc, TTextPos{Index, from, 0, 0}, sentence);
          if (sentence.EndPos.Par == Index && sentence.EndPos.Offset > from) to = std::min(sentence.EndPos.Offset, to);
        }
        // The words of the sentence and the separators between them.
        std::vector<TToken> tokens;
        std::u16string separator;
        std::int32_t i = from;
        auto letterAt = [&](std::int32_t k) {
          if (k < from || k >= to || info[static_cast<std::size_t>(k)].Symbol) return false;
          char16_t ch = info[static_cast<std::size_t>(k)].Char;
          const std::int32_t lang = info[static_cast<std::size_t>(k)].Language;
          if (ch != u'\'' && isApostrophe(ch, lang)) ch = u'\'';
          if (ch == u'\'') return joinsWithApostrophes(lang);
          return isLetterChar(ch);
        };
        auto charAt = [&](std::int32_t k) {
          char16_t ch = info[static_cast<std::size_t>(k)].Char;
          const std::int32_t lang = info[static_cast<std::size_t>(k)].Language;
          if (ch != u'\'' && isApostrophe(ch, lang)) return u'\'';
          if (ch == u'\u201E' || ch == u'\u201C' || ch == u'\u201D' || ch == u'\u00AB' || ch == u'\u00BB') return u'"';
          return ch;
        };
        while (i < to) {
          if (!letterAt(i)) {
            const char16_t ch = charAt(i);
            // Runs of spaces become one.
            if (!(ch == u' ' && !separator.empty() && separator.back() == u' ')) separator += ch;
            ++i;
            continue;
          }
          if (!tokens.empty()) tokens.back().SeparatorAfter = separator;
          separator.clear();
          TToken t;
          t.Start = i;
          while (i < to) {
            if (letterAt(i)) {
              t.Text += charAt(i++);
              continue;
            }
            // A "," "." "/" or ":" between two digits stays inside the number.
            const char16_t ch = charAt(i);
            if ((ch == u',' || ch == u'.' || ch == u'/' || ch == u':') && i + 1 < to && !t.Text.empty() &&
                isDigit(t.Text.back()) && isDigit(charAt(i + 1)) && letterAt(i + 1)) {
              t.Text += ch;
              ++i;
              continue;
            }
            break;
          }
          t.End = i;
          const std::int32_t lang = info[static_cast<std::size_t>(t.Start)].Language;
          // Leading apostrophes go while the checker accepts the rest.
          while (t.Text.size() > 1 && t.Text.front() == u'\'') {
            const std::u16string rest = t.Text.substr(1);
            if (services.CheckerAccepts && !services.CheckerAccepts(Doc, rest, lang)) break;
            t.Text = rest;
            ++t.Start;
          }
          t.Flags = classifyWord(t.Text);
          if (services.PreferredSpelling && t.Flags == 0) {
            std::u16string preferred;
            services.PreferredSpelling(Doc, t.Text, lang, preferred);
            if (!preferred.empty()) t.Text = preferred;
          }
          tokens.push_back(std::move(t));
        }
        if (!tokens.empty()) tokens.back().SeparatorAfter = separator;
        // The sentence's words and phrases.
        const std::int32_t sentence = lists.SentenceCounter++;
        auto add = [&](const std::u16string& text, std::int32_t start, std::int32_t end, std::uint8_t flags) {
          lists.Words.AddObject(text, reinterpret_cast<void*>(static_cast<std::intptr_t>(sentence)));
          const TWordRecord r{Value, start, end - start, flags};
          lists.WordRecords.Append(&r, static_cast<std::int32_t>(sizeof r));
        };
        for (const TToken& t : tokens) add(t.Text, t.Start, t.End, t.Flags);
        for (std::size_t a = 0; a < tokens.size(); ++a) {
          if (a > 0 && !tokens[a - 1].SeparatorAfter.empty() && tokens[a - 1].SeparatorAfter.front() == u'-') continue;
          std::u16string phrase = tokens[a].Text;
          for (std::size_t b = a + 1; b < tokens.size() && b <= a + 32; ++b) {
            const std::u16string& sep = tokens[b - 1].SeparatorAfter;
            if (std::any_of(sep.begin(), sep.end(), isQuoteOrBracket)) break;
            phrase += sep;
            phrase += tokens[b].Text;
            const std::u16string& after = tokens[b].SeparatorAfter;
            if (!after.empty() && after.front() == u'-') continue;
            add(phrase, tokens[a].Start, tokens[b].End, 0);
          }
        }
        if (to <= from) break;
        from = to;
      }
    }
    // The sorted copy, each entry numbered with its index in Words.
    for (std::int32_t k = 0; k < lists.Words.Count; ++k)
      lists.SortedWords.AddObject(lists.Words.GetString(k), reinterpret_cast<void*>(static_cast<std::intptr_t>(k)));
    lists.SortedWords.Sort();
    Flags |= ParWordsCurrent;
  }
  for (std::int32_t k = 0; k < lists.RecordCount(); ++k) lists.Record(k).Value = Value;
}
