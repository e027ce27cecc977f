#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <unicode/coll.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"

namespace {

icu::Collator* SharedCollator(LCID locale, DWORD flags);

// The collator of a locale and strength.
icu::Collator* CollatorFor(LCID locale, DWORD flags) {
  // Collators live as long as the process: the last one a thread asked for
  // is kept without the lock (a sorted search asks for one many times). The
  // default locales follow the environment and are looked up each time.
  const DWORD strength = flags & (NORM_IGNORECASE | NORM_IGNORENONSPACE | NORM_IGNORESYMBOLS);
  thread_local LCID lastLocale = 0;
  thread_local DWORD lastStrength = 0;
  thread_local icu::Collator* last = nullptr;
  const bool fixed = locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT;
  if (fixed && last && locale == lastLocale && strength == lastStrength) return last;
  icu::Collator* found = SharedCollator(locale, flags);
  if (fixed && found) {
    lastLocale = locale;
    lastStrength = strength;
    last = found;
  }
  return found;
}

// One collator per locale and strength, made on first use.
icu::Collator* SharedCollator(LCID locale, DWORD flags) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, bool, bool, bool>, std::unique_ptr<icu::Collator>> cache;
  const bool ignoreCase = (flags & NORM_IGNORECASE) != 0;
  const bool ignoreAccents = (flags & NORM_IGNORENONSPACE) != 0;
  const bool ignoreSymbols = (flags & NORM_IGNORESYMBOLS) != 0;
  std::string name = LcidToIcuLocale(locale);
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_tuple(name, ignoreCase, ignoreAccents, ignoreSymbols);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale(name.c_str()), status));
  if (U_FAILURE(status) || !coll) {
    status = U_ZERO_ERROR;
    coll.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !coll) return nullptr;
  }
  // Punctuation and symbols sort as characters unless they are to be ignored.
  coll->setAttribute(UCOL_ALTERNATE_HANDLING, ignoreSymbols ? UCOL_SHIFTED : UCOL_NON_IGNORABLE, status);
  if (ignoreSymbols) coll->setMaxVariable(UCOL_REORDER_CODE_SYMBOL, status);
  if (ignoreAccents)
    coll->setStrength(icu::Collator::PRIMARY);
  else if (ignoreCase)
    coll->setStrength(icu::Collator::SECONDARY);
  else
    coll->setStrength(icu::Collator::TERTIARY);
  auto* raw = coll.get();
  cache.emplace(key, std::move(coll));
  return raw;
}

int Length16(const WCHAR* s, int len) {
  if (len >= 0) return len;
  int n = 0;
  while (s[n]) ++n;
  return n;
}

// Word sort: hyphens and apostrophes weigh nothing; two texts that differ
// only in them are ordered as string sort orders them.
std::u16string WithoutWordMarks(const WCHAR* s, int len) {
  std::u16string out;
  out.reserve(static_cast<size_t>(len));
  for (int i = 0; i < len; ++i)
    if (s[i] != u'-' && s[i] != u'\'' && s[i] != 0x2019 && s[i] != 0x00AD) out += s[i];
  return out;
}

}  // namespace

namespace {

// The comparison of two UTF-16 texts of known lengths under a collator.
int compareWide(const icu::Collator* coll, DWORD flags, const WCHAR* s1, int n1, const WCHAR* s2, int n2) {
  if (!coll) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = UCOL_EQUAL;
  if (!(flags & SORT_STRINGSORT)) {
    const std::u16string w1 = WithoutWordMarks(s1, n1), w2 = WithoutWordMarks(s2, n2);
    r = coll->compare(w1.data(), static_cast<int32_t>(w1.size()), w2.data(), static_cast<int32_t>(w2.size()), status);
  }
  if (r == UCOL_EQUAL) r = coll->compare(s1, n1, s2, n2, status);
  if (U_FAILURE(status)) return 0;
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

}  // namespace

int CompareStringW(LCID locale, DWORD flags, const WCHAR* s1, int len1, const WCHAR* s2, int len2) {
  if (!s1 || !s2 || len1 < -1 || len2 < -1) return 0;
  return compareWide(CollatorFor(locale, flags), flags, s1, Length16(s1, len1), s2, Length16(s2, len2));
}

TAnsiComparison::TAnsiComparison(LCID Locale, DWORD Flags, std::string_view Text)
    : flags(Flags), codePage(LcidAnsiCodePage(Locale)), collator(CollatorFor(Locale, Flags)) {
  AnsiToWideInto(Text, codePage, text);
}

int TAnsiComparison::Compare(std::string_view Other) const {
  thread_local std::u16string other;
  AnsiToWideInto(Other, codePage, other);
  return compareWide(static_cast<const icu::Collator*>(collator), flags, other.data(), static_cast<int>(other.size()),
                     text.data(), static_cast<int>(text.size()));
}

namespace {
void appendKey(const icu::Collator& coll, const char16_t* s, int n, std::string& out) {
  const icu::UnicodeString text(false, s, n);
  uint8_t small[256];
  int32_t size = coll.getSortKey(text, small, sizeof small);
  if (size <= static_cast<int32_t>(sizeof small)) {
    out.append(reinterpret_cast<const char*>(small), static_cast<size_t>(size));
    return;
  }
  std::string big(static_cast<size_t>(size), '\0');
  coll.getSortKey(text, reinterpret_cast<uint8_t*>(big.data()), size);
  out += big;
}
}  // namespace

std::string CollationSortKey(LCID locale, DWORD flags, std::u16string_view text) {
  return TCollationKeys(locale, flags).Key(text);
}

TCollationKeys::TCollationKeys(LCID locale, DWORD flags) : Collator(CollatorFor(locale, flags)), Flags(flags) {}

std::string TCollationKeys::Key(std::u16string_view text) const {
  std::string key;
  const auto* coll = static_cast<const icu::Collator*>(Collator);
  if (!coll) return key;
  // Each part ends in the key's terminating zero, so the word-sort part
  // decides first and the whole text only between equal ones.
  if (!(Flags & SORT_STRINGSORT)) {
    const std::u16string w = WithoutWordMarks(text.data(), static_cast<int>(text.size()));
    appendKey(*coll, w.data(), static_cast<int>(w.size()), key);
  }
  appendKey(*coll, text.data(), static_cast<int>(text.size()), key);
  return key;
}

int CompareStringA(LCID locale, DWORD flags, const char* s1, int len1, const char* s2, int len2) {
  if (!s1 || !s2 || len1 < -1 || len2 < -1) return 0;
  UINT cp = LcidAnsiCodePage(locale);
  // Buffers kept per thread: a sorted search compares many short texts.
  thread_local std::u16string w1, w2;
  AnsiToWideInto(std::string_view(s1, len1 < 0 ? std::strlen(s1) : static_cast<size_t>(len1)), cp, w1);
  AnsiToWideInto(std::string_view(s2, len2 < 0 ? std::strlen(s2) : static_cast<size_t>(len2)), cp, w2);
  return CompareStringW(locale, flags, w1.data(), static_cast<int>(w1.size()), w2.data(),
                        static_cast<int>(w2.size()));
}

int CompareStringW(LCID locale, DWORD flags, std::u16string_view s1, std::u16string_view s2) {
  return CompareStringW(locale, flags, s1.data() ? s1.data() : u"", static_cast<int>(s1.size()),
                        s2.data() ? s2.data() : u"", static_cast<int>(s2.size()));
}

int CompareStringA(LCID locale, DWORD flags, std::string_view s1, std::string_view s2) {
  return CompareStringA(locale, flags, s1.data() ? s1.data() : "", static_cast<int>(s1.size()),
                        s2.data() ? s2.data() : "", static_cast<int>(s2.size()));
}
