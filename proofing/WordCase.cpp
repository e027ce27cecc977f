// Case tables of the comparison locales, made once per locale.
#include "proofing/WordCase.h"

#include <map>
#include <mutex>

#include "core/containers/StringList.h"
#include "platform/nls/Nls.h"

namespace {

// Gives the upper- and lower-case forms of 8-bit characters and words, and tests their case, under
// the comparison locale in force at the call. The tests rest on UpperChar8 and LowerChar8, which
// read a pair of 256-entry tables that currentTable builds when a locale is first used and then
// keeps. HasCapitalisedPart and IsMixedCase share one splitter and judge a word part by part, so a
// hyphenated word passes as soon as one part does.
struct TCaseTable {
  std::uint8_t Upper[256];
  std::uint8_t Lower[256];
};

const TCaseTable& currentTable() {
  static std::mutex lock;
  static std::map<std::int32_t, TCaseTable> tables;
  // Each thread remembers the table it used last, so a run of characters under one locale takes no
  // lock. The pointer stays valid while other threads add locales, because std::map does not move
  // its nodes and nothing here erases one.
  static thread_local std::int32_t lastLocale = -1;
  static thread_local const TCaseTable* last = nullptr;
  const std::int32_t locale = CompareLocale;
  if (last && lastLocale == locale) return *last;
  std::lock_guard<std::mutex> guard(lock);
  auto it = tables.find(locale);
  if (it == tables.end()) {
    TCaseTable t;
    std::string all(255, '\0');
    // Position c - 1 holds character c. Zero stays out of the mapped string and is set to map to
    // itself.
    for (int c = 1; c < 256; ++c) all[static_cast<std::size_t>(c - 1)] = static_cast<char>(c);
    const std::string up = LCMapStringA(static_cast<LCID>(locale), LCMAP_UPPERCASE, all);
    const std::string low = LCMapStringA(static_cast<LCID>(locale), LCMAP_LOWERCASE, all);
    t.Upper[0] = t.Lower[0] = 0;
    for (int c = 1; c < 256; ++c) {
      const std::size_t i = static_cast<std::size_t>(c - 1);
      // A form the code page cannot hold (the upper case of the micro sign)
      // leaves the character as it is.
      const auto u = i < up.size() ? static_cast<std::uint8_t>(up[i]) : static_cast<std::uint8_t>(c);
      const auto l = i < low.size() ? static_cast<std::uint8_t>(low[i]) : static_cast<std::uint8_t>(c);
      // A result of another length no longer lines up with the characters sent, so then every
      // character maps to itself.
      t.Upper[c] = (u == '?' && c != '?') || up.size() != all.size() ? static_cast<std::uint8_t>(c) : u;
      t.Lower[c] = (l == '?' && c != '?') || low.size() != all.size() ? static_cast<std::uint8_t>(c) : l;
    }
    it = tables.emplace(locale, t).first;
  }
  lastLocale = locale;
  last = &it->second;
  return *last;
}

bool isPartBreak(char C) { return C == ' ' || C == '\'' || C == '-'; }

template <typename F>
bool anyPart(std::string_view S, F Test) {
  std::size_t start = 0;
  // The index runs one past the end so that the last part is tested too. Two breaks in a row
  // enclose an empty part, which is skipped.
  for (std::size_t i = 0; i <= S.size(); ++i) {
    if (i == S.size() || isPartBreak(S[i])) {
      if (i > start && Test(S.substr(start, i - start))) return true;
      start = i + 1;
    }
  }
  return false;
}

bool isMixedCasePart(std::string_view Part) {
  std::int32_t uppers = 0, lowers = 0;
  int first = 0;  // 1 upper, 2 lower
  for (const char ch : Part) {
    const auto c = static_cast<std::uint8_t>(ch);
    if (IsUpperChar8(c)) {
      ++uppers;
      if (!first) first = 1;
    } else if (IsLowerChar8(c)) {
      ++lowers;
      if (!first) first = 2;
    }
  }
  // "McDonald" has two upper-case letters and "iPhone" starts with a lower-case one, so both are
  // mixed. "Paris" has a single upper-case letter, in front, and is not.
  if (!uppers || !lowers) return false;
  return first == 2 || uppers > 1;
}

}  // namespace

std::uint8_t UpperChar8(std::uint8_t C) { return currentTable().Upper[C]; }
std::uint8_t LowerChar8(std::uint8_t C) { return currentTable().Lower[C]; }

std::string UpperCase8(std::string_view S) {
  const TCaseTable& t = currentTable();
  std::string out(S);
  for (char& c : out) c = static_cast<char>(t.Upper[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string LowerCase8(std::string_view S) {
  const TCaseTable& t = currentTable();
  std::string out(S);
  for (char& c : out) c = static_cast<char>(t.Lower[static_cast<std::uint8_t>(c)]);
  return out;
}

bool IsAllLower(std::string_view S) {
  for (const char c : S)
    if (IsUpperChar8(static_cast<std::uint8_t>(c))) return false;
  return true;
}

bool IsAllUpper(std::string_view S) {
  for (const char c : S)
    if (IsLowerChar8(static_cast<std::uint8_t>(c))) return false;
  return true;
}

bool IsCapitalised(std::string_view Part) {
  return !Part.empty() && IsUpperChar8(static_cast<std::uint8_t>(Part[0])) && IsAllLower(Part.substr(1));
}

bool HasCapitalisedPart(std::string_view S) { return anyPart(S, IsCapitalised); }

bool IsMixedCase(std::string_view S) { return anyPart(S, isMixedCasePart); }

std::int32_t CountUpperChars(std::string_view S) {
  std::int32_t n = 0;
  for (const char c : S) n += IsUpperChar8(static_cast<std::uint8_t>(c)) ? 1 : 0;
  return n;
}
