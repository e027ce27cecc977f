// The converter from word lists to compressed lexicons.
#include "proofing/LexiconConverter.h"

#include <algorithm>
#include <set>

#include "core/utils/Locale.h"
#include "platform/nls/Nls.h"
#include "proofing/Lexicon.h"
#include "proofing/WordHelpers.h"

namespace {

// Decodes the converted bytes again and compares them with the UTF-16 text, so a word in which the
// code page changed or replaced a character is refused. Empty results fail too, as do bytes the
// lexicon format needs for itself: 0x7F ends an entry and TAB starts a replacement.
bool toCodePage(const std::string& Utf8, UINT CodePage, std::string& Out) {
  std::u16string wide;
  Utf8ToWide(Utf8, wide);
  Out.clear();
  WideToAnsiCP(wide, CodePage, Out);
  std::u16string back;
  AnsiToWideCP(Out, CodePage, back);
  return back == wide && !Out.empty() && Out.find_first_of(std::string("\x7F\0\t\r\n", 5)) == std::string::npos;
}

}  // namespace

void SortLexiconEntries(std::vector<std::string>& Entries, std::uint32_t Lcid) {
  const UINT codePage = GetLocaleCodePage(Lcid) ? GetLocaleCodePage(Lcid) : 1252;
  std::vector<std::pair<std::string, std::string>> keyed;
  keyed.reserve(Entries.size());
  for (std::string& e : Entries) {
    std::u16string wide;
    const auto tab = e.find('\t');
    // The key covers only the word before the TAB, so a replacement cannot move an entry away from
    // where a lookup of its word expects it. Without a TAB, substr takes the whole entry.
    AnsiToWideCP(std::string_view(e).substr(0, tab), codePage, wide);
    keyed.emplace_back(CollationSortKey(Lcid, NORM_IGNORECASE | SORT_STRINGSORT, wide), std::move(e));
  }
  // Entries with equal keys, such as two that differ only in case, fall back to the order of their
  // bytes, so the result does not depend on the input order.
  std::sort(keyed.begin(), keyed.end());
  for (std::size_t i = 0; i < keyed.size(); ++i) Entries[i] = std::move(keyed[i].second);
}

std::vector<std::string> PrepareLexiconEntries(const TLexiconSource& Source, const std::vector<std::string>& Listed,
                                               std::uint32_t Lcid, TLexiconReport& Report) {
  const UINT codePage = GetLocaleCodePage(Lcid) ? GetLocaleCodePage(Lcid) : 1252;
  const bool english = (Lcid & 0x3FF) == 9;
  const std::set<std::string> listed(Listed.begin(), Listed.end());
  std::set<std::string> seen;
  std::vector<std::string> entries;
  std::string converted, replacement;
  for (const std::string& w : Source.Words) {
    // With "dog" in Listed, "dog's" is left out. The test runs before the conversion because
    // Listed is UTF-8 too.
    if (english && w.size() > 2 && w.compare(w.size() - 2, 2, "'s") == 0 && listed.count(w.substr(0, w.size() - 2))) {
      ++Report.Possessives;
      continue;
    }
    if (!toCodePage(w, codePage, converted)) {
      ++Report.Unconvertible;
      continue;
    }
    // Entries are in the form the word check looks words up in.
    ExpandLigatures(converted, static_cast<std::int32_t>(Lcid));
    if (!seen.insert(converted).second) {
      ++Report.Duplicates;
      continue;
    }
    entries.push_back(converted);
  }
  for (const auto& [wrong, right] : Source.Replacements) {
    if (!toCodePage(wrong, codePage, converted) || !toCodePage(right, codePage, replacement)) {
      ++Report.Unconvertible;
      continue;
    }
    // The plain words went into the set first, so a misspelling that is also a word is dropped
    // here along with its replacement.
    if (!seen.insert(converted).second) {
      ++Report.Duplicates;
      continue;
    }
    entries.push_back(converted + '\t' + replacement);
  }
  SortLexiconEntries(entries, Lcid);
  return entries;
}

std::int32_t CountUnreachableWords(const std::string& Bytes, const std::vector<std::string>& Entries) {
  TSpellcheckLexicon lexicon;
  if (lexicon.LoadCompressed(Bytes) != TSpellcheckLexicon::TLoad::Loaded) return -1;
  std::int32_t missing = 0;
  for (const std::string& e : Entries) {
    const std::string word = e.substr(0, e.find('\t'));
    std::int32_t first = 0, last = -1;
    bool found = false;
    // The range ignores case and may hold both "Polish" and "polish"; only an entry with the
    // word's exact case counts as reached.
    if (lexicon.FindEntries(word, first, last))
      for (std::int32_t i = first; i <= last && !found; ++i) found = lexicon.Entry(i) == word;
    missing += found ? 0 : 1;
  }
  return missing;
}
