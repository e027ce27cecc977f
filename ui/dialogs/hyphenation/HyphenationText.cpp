// The text rules of the hyphenation dialogs.
#include "ui/dialogs/hyphenation/HyphenationText.h"

#include "core/utils/Locale.h"
#include "platform/nls/CodePages.h"

namespace {
// Converts hyphenation text between UTF-8 and a language's 8-bit code page, and reduces typed
// patterns to a normal form and to a key without hyphens. Both conversions and the charset lookup
// share one choice of code page, which falls back to 1252 when the locale gives none.
UINT codePage(std::int32_t Language) {
  const UINT cp = GetLocaleCodePage(static_cast<LCID>(Language));
  return cp != 0 ? cp : 1252;
}
}  // namespace

std::string NormalizeHyphPattern(const std::string& Text) {
  std::string s;
  for (char c : Text)
    if (c != ' ' && c != '\t') s += c;
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // A pair is consumed at once, so "a---b" gives "a--b": the third hyphen starts afresh.
    if (s[i] == '-' && i + 1 < s.size() && s[i + 1] == '-') ++i;
  }
  const std::size_t first = out.find_first_not_of('-');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of('-') - first + 1);
}

std::string HyphPatternKey(const std::string& Pattern) {
  std::string key;
  for (char c : Pattern)
    if (c != '-') key += c;
  return key;
}

std::string HyphToAnsi(const std::string& Utf8, std::int32_t Language) {
  return WideToAnsi(Utf8ToWide(Utf8), codePage(Language));
}

std::string HyphToUtf8(const std::string& Ansi, std::int32_t Language) {
  return WideToUtf8(AnsiToWide(Ansi, codePage(Language)));
}

std::uint8_t HyphCharset(std::int32_t Language) { return CodePageToCharset(codePage(Language)); }
