/*
 * Sorts single characters into numbered space, hyphen and quote classes, compares two under the
 * current locale, and converts code-page bytes to UTF-16. The comparison settles cheap cases first
 * and leaves the rest to the system collation.
 */
#include "ui/panels/find/FindChars.h"

#include <mutex>
#include <vector>

#include "core/containers/StringList.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Nls.h"

int FindCharClass(char16_t c) {
  switch (c) {
    case 12: case 19: case 20: case 21: case 32: case 160: case 8194: case 8195: case 8197:
      return 1;
    case 13: case 14: case 15: case 45: case 173: case 8208: case 8209: case 8211: case 8212: case 8213:
      return 2;
    case 34: case 171: case 187: case 8220: case 8221: case 8222:
      return 3;
    case 39: case 96: case 8216: case 8217:
      return 4;
    default:
      return 0;
  }
}

namespace {

constexpr DWORD kLooseCompare = NORM_IGNORECASE | NORM_IGNORENONSPACE | SORT_STRINGSORT;

// Characters the collation of a locale ignores altogether, by locale (0 not
// known yet, 1 ignored, 2 not).
bool IsIgnorable(char16_t c) {
  static std::mutex mutex;
  static std::int32_t locale = -1;
  static std::vector<std::uint8_t> known;
  std::lock_guard<std::mutex> lock(mutex);
  // The cached answers hold for one locale only, so a change discards them all. The lock covers
  // this shared table.
  if (locale != CompareLocale) {
    locale = CompareLocale;
    known.assign(65536, 0);
  }
  std::uint8_t& k = known[c];
  if (k == 0) {
    const char16_t one[1] = {c};
    // Equality with a zero-length string means the character has no weight; a failed call is
    // stored as not ignored.
    k = CompareStringW(static_cast<LCID>(CompareLocale), kLooseCompare, one, 1, u"", 0) == CSTR_EQUAL ? 1 : 2;
  }
  return k == 1;
}

}  // namespace

bool LocaleCharsEqual(char16_t a, char16_t b) {
  if (a == b) return true;
  if (a < 32 || b < 32) return false;
  // ASCII folds case without the locale: 'A' (65) becomes 97.
  if (a < 128 && b < 128) {
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return lower(a) == lower(b);
  }
  // Half a surrogate pair matches only itself.
  if ((a >= 0xD800 && a <= 0xDFFF) || (b >= 0xD800 && b <= 0xDFFF)) return false;
  // Otherwise two different ignorable characters would compare equal.
  if (IsIgnorable(a) || IsIgnorable(b)) return false;
  const char16_t sa[1] = {a}, sb[1] = {b};
  return CompareStringW(static_cast<LCID>(CompareLocale), kLooseCompare, sa, 1, sb, 1) == CSTR_EQUAL;
}

char16_t ByteToChar(std::uint8_t b, bool ansi) {
  const char byte[1] = {static_cast<char>(b)};
  WCHAR out[4] = {};
  // A failed conversion gives 0.
  int n = MultiByteToWideChar(ansi ? CP_ACP : CP_OEMCP, 0, byte, 1, out, 4);
  return n >= 1 ? out[0] : 0;
}
