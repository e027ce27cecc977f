#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <unicode/coll.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"

namespace {

// One collator per locale and strength, made on first use.
icu::Collator* CollatorFor(LCID locale, DWORD flags) {
  static std::mutex mutex;
  static std::map<std::tuple<std::string, bool, bool>, std::unique_ptr<icu::Collator>> cache;
  const bool ignoreCase = (flags & NORM_IGNORECASE) != 0;
  const bool ignoreAccents = (flags & NORM_IGNORENONSPACE) != 0;
  std::string name = LcidToIcuLocale(locale);
  std::lock_guard<std::mutex> lock(mutex);
  auto key = std::make_tuple(name, ignoreCase, ignoreAccents);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale(name.c_str()), status));
  if (U_FAILURE(status) || !coll) {
    status = U_ZERO_ERROR;
    coll.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !coll) return nullptr;
  }
  // String sort: punctuation and symbols sort as characters, never ignored.
  coll->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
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

std::u16string Decode(UINT codePage, const char* s, int len) {
  if (len < 0) len = static_cast<int>(std::char_traits<char>::length(s));
  std::string name = "windows-" + std::to_string(codePage);
  UErrorCode status = U_ZERO_ERROR;
  std::u16string out(static_cast<size_t>(len) * 2 + 1, u'\0');
  int32_t n = ucnv_convert("UTF-16LE", name.c_str(), reinterpret_cast<char*>(out.data()),
                           static_cast<int32_t>(out.size() * 2), s, len, &status);
  if (U_FAILURE(status)) {
    // Fall back to Latin-1: every byte one character.
    out.assign(s, s + len);
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
  }
  out.resize(static_cast<size_t>(n) / 2);
  return out;
}

}  // namespace

int CompareStringW(LCID locale, DWORD flags, const WCHAR* s1, int len1, const WCHAR* s2, int len2) {
  if (!s1 || !s2 || len1 < -1 || len2 < -1) return 0;
  icu::Collator* coll = CollatorFor(locale, flags);
  if (!coll) return 0;
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r = coll->compare(s1, Length16(s1, len1), s2, Length16(s2, len2), status);
  if (U_FAILURE(status)) return 0;
  return r == UCOL_LESS ? CSTR_LESS_THAN : r == UCOL_EQUAL ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

int CompareStringA(LCID locale, DWORD flags, const char* s1, int len1, const char* s2, int len2) {
  if (!s1 || !s2 || len1 < -1 || len2 < -1) return 0;
  UINT cp = LcidAnsiCodePage(locale);
  std::u16string w1 = Decode(cp, s1, len1), w2 = Decode(cp, s2, len2);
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
