/*
 * Answers locale, case-mapping and character-class queries in the form of the Windows NLS calls,
 * using ICU data. A locale query resolves its identifier through the table, takes the LocaleData
 * that Build gathered once and cached, picks one value as text in InfoText, and copies it out as
 * wide text, ANSI text or a number. Case mapping and character classes work directly on ICU's
 * character properties; there the locale matters only for Turkic casing and for the code page of
 * the ANSI variants. The only shared mutable state is the cache, which a mutex guards.
 */
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/uchar.h>
#include <unicode/ulocdata.h>

#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/LocaleData.h"
#include "platform/nls/Nls.h"

namespace {

// The length is passed explicitly because ICU does not promise that this buffer ends in a null.
std::u16string U16(const icu::UnicodeString& u) {
  return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()), static_cast<size_t>(u.length()));
}

// Widens byte by byte, which is right only for plain ASCII such as digits and ISO codes. The
// display names are UTF-8 and go through Utf8ToWide instead.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// An ICU date pattern in the system's picture notation.
std::u16string ToPicture(const icu::UnicodeString& pattern, bool fourDigitYears) {
  // Walks the pattern once and handles three kinds of input: quoted text, other non-letters, and
  // runs of one repeated letter. For example "EEEE, MMMM d, y" becomes "dddd, MMMM d, yyyy", and
  // "h:mm:ss a" becomes "h:mm:ss tt".
  std::u16string p = U16(pattern), out;
  for (size_t i = 0; i < p.size();) {
    char16_t c = p[i];
    if (c == u'\'') {
      // Quoted text (or '' for a quote) is the same in both notations.
      size_t j = i + 1;
      if (j < p.size() && p[j] == u'\'') {
        out += u"''";
        i += 2;
        continue;
      }
      while (j < p.size()) {
        if (p[j] == u'\'') {
          // A doubled quote inside quoted text is a literal quote and does not close it, so
          // 'o''clock' is copied as a single run.
          if (j + 1 < p.size() && p[j + 1] == u'\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // The copy includes both quotes. If the closing quote is missing, j equals the size, append
      // stops at the end of the string, and the new i ends the loop.
      out.append(p, i, j + 1 - i);
      i = j + 1;
      continue;
    }
    // Only ASCII letters are pattern fields. Characters such as the CJK signs for year, month and
    // day count as literals and are copied.
    if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))) {
      // The system's pictures use plain blanks where ICU has no-break ones.
      out += (c == 0x202F || c == 0x00A0) ? u' ' : c;
      ++i;
      continue;
    }
    // The run length carries the meaning of a field, so the whole run is consumed before the
    // letter is mapped.
    size_t n = 1;
    while (i + n < p.size() && p[i + n] == c) ++n;
    i += n;
    switch (c) {
      case u'y': case u'Y': case u'u':
        // ICU's single "y" means the full year, so every count except two gives "yyyy". Two gives
        // "yy" only when the caller does not ask for four digits.
        out += (n == 2 && !fourDigitYears) ? u"yy" : u"yyyy";
        break;
      case u'M': case u'L':
        // Pictures know at most four M's, so ICU's narrow form "MMMMM" becomes the full name
        // "MMMM". Standalone "L" maps to the same letter.
        out += std::u16string(n > 4 ? 4 : n, u'M');
        break;
      case u'd':
        out += std::u16string(n > 2 ? 2 : n, u'd');
        break;
      case u'E': case u'c': case u'e':
        // One to three letters are the abbreviated weekday in ICU, four the full one. Pictures
        // write both with d, where "d" and "dd" are already the day of the month.
        out += n >= 4 ? u"dddd" : u"ddd";
        break;
      case u'h': case u'K':
        out += std::u16string(n > 2 ? 2 : n, u'h');
        break;
      case u'H': case u'k':
        out += std::u16string(n > 2 ? 2 : n, u'H');
        break;
      case u'm':
        out += std::u16string(n > 2 ? 2 : n, u'm');
        break;
      case u's':
        out += std::u16string(n > 2 ? 2 : n, u's');
        break;
      case u'a': case u'b': case u'B':
        out += u"tt";
        break;
      case u'G':
        out += u"gg";
        break;
      // The field itself is dropped, and so are the blanks before it: "HH:mm:ss z" gives
      // "HH:mm:ss" and not a picture with a trailing blank.
      default:
        // Time zones, fractions of seconds and the like have no picture letter.
        while (!out.empty() && out.back() == u' ') out.pop_back();
        break;
    }
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// createDateInstance and createTimeInstance return the base class, and only SimpleDateFormat can
// give its pattern. Any other class gives an empty string.
std::u16string PatternOf(icu::DateFormat* f) {
  icu::UnicodeString p;
  if (auto* s = dynamic_cast<icu::SimpleDateFormat*>(f)) s->toPattern(p);
  return U16(p);
}

// Returns the first character after a picture letter that is neither a picture letter nor a quote.
// "dd/MM/yyyy" gives "/", and "d. M. yyyy" gives ". " with its blank. Text before the first letter
// is skipped, and a picture without a separator gives the default.
std::u16string FirstSeparator(const std::u16string& picture, std::u16string_view letters, const char16_t* dflt) {
  bool seen = false;
  for (size_t i = 0; i < picture.size(); ++i) {
    char16_t c = picture[i];
    bool letter = letters.find(c) != std::u16string_view::npos;
    if (letter) {
      seen = true;
      continue;
    }
    if (seen && c != u'\'') {
      std::u16string sep(1, c);
      // "d. M." style separators keep their blank.
      if (i + 1 < picture.size() && picture[i + 1] == u' ' && c != u' ') sep += u' ';
      return sep;
    }
  }
  return dflt;
}

// Gathers everything for one locale. Each ICU step that can fail has a fallback or leaves the
// field at its default, so the result is never null and a failure in one part does not stop the
// others.
std::unique_ptr<nls::LocaleData> Build(LCID id, const std::string& icuName) {
  auto d = std::make_unique<nls::LocaleData>();
  d->id = id;
  d->icu = icuName;
  icu::Locale loc(icuName.c_str());
  UErrorCode st = U_ZERO_ERROR;
  icu::DecimalFormatSymbols sym(loc, st);
  if (U_SUCCESS(st)) {
    d->decimal = U16(sym.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    d->thousand = U16(sym.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
    d->currency = U16(sym.getSymbol(icu::DecimalFormatSymbols::kCurrencySymbol));
  } else {
    d->decimal = u".";
    d->thousand = u",";
    d->currency = u"\u00A4";
  }
  // The list separator must differ from the decimal separator, or a list of numbers such as
  // "1,5;2,5" could not be split again.
  d->list = d->decimal == u"," ? u";" : u",";

  std::unique_ptr<icu::DateFormat> sd(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, loc));
  std::unique_ptr<icu::DateFormat> ld(icu::DateFormat::createDateInstance(icu::DateFormat::kFull, loc));
  std::unique_ptr<icu::DateFormat> mt(icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, loc));
  std::unique_ptr<icu::DateFormat> stf(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, loc));
  icu::UnicodeString tmp;
  // All four pictures ask for four-digit years, so a short ICU pattern "dd.MM.yy" is stored as
  // "dd.MM.yyyy". The fixed pictures are used when ICU returns no formatter.
  d->shortDate = sd ? ToPicture(icu::UnicodeString(PatternOf(sd.get()).c_str()), true) : u"dd/MM/yyyy";
  d->longDate = ld ? ToPicture(icu::UnicodeString(PatternOf(ld.get()).c_str()), true) : u"dddd, d MMMM yyyy";
  d->timeFormat = mt ? ToPicture(icu::UnicodeString(PatternOf(mt.get()).c_str()), true) : u"HH:mm:ss";
  d->shortTime = stf ? ToPicture(icu::UnicodeString(PatternOf(stf.get()).c_str()), true) : u"HH:mm";
  d->yearMonth = u"MMMM yyyy";
  // The separators are derived from the finished pictures, so these lines must stay below the
  // assignments of shortDate and timeFormat.
  d->dateSep = FirstSeparator(d->shortDate, u"dMy", u"/");
  d->timeSep = FirstSeparator(d->timeFormat, u"hHms", u":");

  st = U_ZERO_ERROR;
  icu::DateFormatSymbols ds(loc, st);
  if (U_SUCCESS(st)) {
    int32_t n = 0;
    using DFS = icu::DateFormatSymbols;
    // STANDALONE is the name by itself, FORMAT the form used inside a date. They differ in
    // languages that put the month into the genitive beside a day number, which is why both sets
    // are kept.
    const icu::UnicodeString* m = ds.getMonths(n, DFS::STANDALONE, DFS::WIDE);
    for (int i = 0; i < 12 && i < n; ++i) d->months[static_cast<size_t>(i)] = U16(m[i]);
    m = ds.getMonths(n, DFS::FORMAT, DFS::WIDE);
    for (int i = 0; i < 12 && i < n; ++i) d->monthsGenitive[static_cast<size_t>(i)] = U16(m[i]);
    m = ds.getMonths(n, DFS::STANDALONE, DFS::ABBREVIATED);
    for (int i = 0; i < 12 && i < n; ++i) d->abbrevMonths[static_cast<size_t>(i)] = U16(m[i]);
    m = ds.getMonths(n, DFS::FORMAT, DFS::ABBREVIATED);
    for (int i = 0; i < 12 && i < n; ++i) d->abbrevMonthsGenitive[static_cast<size_t>(i)] = U16(m[i]);
    const icu::UnicodeString* w = ds.getWeekdays(n, DFS::FORMAT, DFS::WIDE);
    // ICU's weekday array starts at index 1 with Sunday and leaves index 0 unused. Subtracting one
    // gives the 0 = Sunday order of LocaleData.
    for (int i = 1; i <= 7 && i < n; ++i) d->days[static_cast<size_t>(i - 1)] = U16(w[i]);
    w = ds.getWeekdays(n, DFS::FORMAT, DFS::ABBREVIATED);
    for (int i = 1; i <= 7 && i < n; ++i) d->abbrevDays[static_cast<size_t>(i - 1)] = U16(w[i]);
    const icu::UnicodeString* ap = ds.getAmPmStrings(n);
    if (n >= 2) {
      d->am = U16(ap[0]);
      d->pm = U16(ap[1]);
    }
    const icu::UnicodeString* eras = ds.getEras(n);
    // Index 1 is the current era of the Gregorian calendar (AD); index 0 is the one before it.
    if (n >= 2) d->era = U16(eras[1]);
  }
  st = U_ZERO_ERROR;
  UMeasurementSystem ms = ulocdata_getMeasurementSystem(icuName.c_str(), &st);
  // Only the US system counts as 1. The separate UK system and a failed lookup both give 0,
  // metric.
  d->measure = U_SUCCESS(st) && ms == UMS_US ? 1 : 0;
  st = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> cal(icu::Calendar::createInstance(loc, st));
  // ICU counts Sunday as 1 to Saturday as 7, while the field counts Monday as 0. Sunday gives (1 +
  // 5) % 7 = 6 and Monday (2 + 5) % 7 = 0. On failure the default of 6 stays.
  if (U_SUCCESS(st) && cal) d->firstDayOfWeek = (static_cast<int>(cal->getFirstDayOfWeek(st)) + 5) % 7;
  return d;
}

// Follows the buffer convention of the API: a length of 0 asks for the needed size, and both that
// size and the returned count include the terminating null. A buffer that is too small gets
// nothing, not a shortened text.
int PutText(const std::u16string& text, WCHAR* data, int len) {
  const int need = static_cast<int>(text.size()) + 1;
  if (len == 0) return need;
  if (!data || len < need) return 0;
  std::memcpy(data, text.data(), text.size() * sizeof(WCHAR));
  data[text.size()] = 0;
  return need;
}

// Four lower-case hex digits with leading zeros: 1033 gives "0409". The mask keeps the result
// within the buffer.
std::u16string Hex4(LCID id) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(id & 0xFFFF));
  return Ascii(buf);
}

// The value of a type as text; false for an unknown type.
bool InfoText(LCID locale, LCTYPE type, std::u16string& out) {
  // Both lookups resolve the identifier to the same table entry. Later code uses e->Id instead of
  // the argument, so the default identifiers 0x400 and 0x800 report the real locale. The caller
  // must already have removed the flag bits from the type, or no case matches.
  const nls::LocaleData* d = nls::GetLocaleData(locale);
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!d || !e) return false;
  const std::string icuName = d->icu;
  icu::Locale loc(icuName.c_str());
  icu::UnicodeString u;
  switch (type) {
    case LOCALE_ILANGUAGE: out = Hex4(e->Id); return true;
    case LOCALE_SLANGUAGE: out = Utf8ToWide(LcidEnglishName(e->Id)); return true;
    case LOCALE_SENGLANGUAGE: out = Utf8ToWide(LcidEnglishLanguageName(e->Id)); return true;
    case LOCALE_SNATIVELANGNAME: out = Utf8ToWide(LcidNativeLanguageName(e->Id)); return true;
    case LOCALE_SCOUNTRY:
    case LOCALE_SENGCOUNTRY: loc.getDisplayCountry(icu::Locale::getEnglish(), u); out = U16(u); return true;
    case LOCALE_SNATIVECTRYNAME: loc.getDisplayCountry(loc, u); out = U16(u); return true;
    case LOCALE_SISO639LANGNAME: out = Ascii(loc.getLanguage()); return true;
    case LOCALE_SISO3166CTRYNAME: out = Ascii(loc.getCountry()); return true;
    // Builds the hyphenated name from language, script and region, leaving out empty parts. ICU
    // keywords are not carried over: "es_ES@collation=traditional" gives "es-ES".
    case LOCALE_SNAME: {
      std::string s = loc.getLanguage();
      if (*loc.getScript()) s += std::string("-") + loc.getScript();
      if (*loc.getCountry()) s += std::string("-") + loc.getCountry();
      out = Ascii(s);
      return true;
    }
    case LOCALE_IDEFAULTCODEPAGE: out = Ascii(std::to_string(e->OemCodePage)); return true;
    case LOCALE_IDEFAULTANSICODEPAGE: out = Ascii(std::to_string(e->AnsiCodePage)); return true;
    case LOCALE_IDEFAULTMACCODEPAGE: out = e->AnsiCodePage == 1252 ? u"10000" : u"2"; return true;
    case LOCALE_SLIST: out = d->list; return true;
    case LOCALE_IMEASURE: out = d->measure ? u"1" : u"0"; return true;
    case LOCALE_SDECIMAL: out = d->decimal; return true;
    case LOCALE_STHOUSAND: out = d->thousand; return true;
    // Grouping and the number of decimal digits are the same for every locale here. "3;0" means
    // groups of three, repeated.
    case LOCALE_SGROUPING: out = u"3;0"; return true;
    case LOCALE_IDIGITS: out = u"2"; return true;
    case LOCALE_SCURRENCY: out = d->currency; return true;
    case LOCALE_SDATE: out = d->dateSep; return true;
    case LOCALE_STIME: out = d->timeSep; return true;
    case LOCALE_SSHORTDATE: out = d->shortDate; return true;
    case LOCALE_SLONGDATE: out = d->longDate; return true;
    case LOCALE_STIMEFORMAT: out = d->timeFormat; return true;
    case LOCALE_SSHORTTIME: out = d->shortTime; return true;
    case LOCALE_SYEARMONTH: out = d->yearMonth; return true;
    case LOCALE_S1159: out = d->am; return true;
    case LOCALE_S2359: out = d->pm; return true;
    case LOCALE_IFIRSTDAYOFWEEK: out = Ascii(std::to_string(d->firstDayOfWeek)); return true;
    default: break;
  }
  if (type >= LOCALE_SDAYNAME1 && type < LOCALE_SDAYNAME1 + 7) {
    // The day name types start with Monday, the array with Sunday, hence the shift by one. The
    // first type reads index 1, and the seventh reads (6 + 1) % 7 = 0, Sunday.
    out = d->days[(type - LOCALE_SDAYNAME1 + 1) % 7];
    return true;
  }
  if (type >= LOCALE_SABBREVDAYNAME1 && type < LOCALE_SABBREVDAYNAME1 + 7) {
    out = d->abbrevDays[(type - LOCALE_SABBREVDAYNAME1 + 1) % 7];
    return true;
  }
  if (type >= LOCALE_SMONTHNAME1 && type < LOCALE_SMONTHNAME1 + 12) {
    // Returns the standalone names; the genitive set is not reachable through a type. A thirteenth
    // month falls outside the range and is reported as unknown.
    out = d->months[type - LOCALE_SMONTHNAME1];
    return true;
  }
  if (type >= LOCALE_SABBREVMONTHNAME1 && type < LOCALE_SABBREVMONTHNAME1 + 12) {
    out = d->abbrevMonths[type - LOCALE_SABBREVMONTHNAME1];
    return true;
  }
  return false;
}

// Tells whether the dotted and dotless i are separate letters in the locale. The test is on the
// start of the ICU name, so script and region do not matter.
bool IsTurkic(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!e) return false;
  return std::strncmp(e->IcuLocale, "tr", 2) == 0 || std::strncmp(e->IcuLocale, "az", 2) == 0;
}

// Maps one UTF-16 unit to exactly one unit, which callers rely on to keep lengths unchanged. In
// Turkic casing i pairs with U+0130 and U+0131 with I; these cases must come before the general
// ICU mapping, which pairs i with I.
char16_t MapChar(char16_t c, bool upper, bool turkic) {
  if (turkic) {
    if (upper && c == u'i') return 0x0130;
    if (upper && c == 0x0131) return u'I';
    if (!upper && c == u'I') return 0x0131;
    if (!upper && c == 0x0130) return u'i';
  }
  // Half of a surrogate pair has no case of its own. A mapping that would need two units is also
  // dropped below, and the character stays as it is.
  if (c >= 0xD800 && c <= 0xDFFF) return c;
  UChar32 m = upper ? u_toupper(c) : u_tolower(c);
  return m <= 0xFFFF ? static_cast<char16_t>(m) : c;
}

}  // namespace

namespace nls {

// The cache is keyed by the resolved identifier, so 0x400 and the locale it stands for share one
// entry. Entries are never removed or replaced, so returned pointers stay valid after the lock is
// released. The lock is held during Build, so two threads cannot build the same locale; Build must
// therefore never call back into this function.
const LocaleData* GetLocaleData(LCID locale) {
  const TLcidInfo* e = FindLcidInfo(locale);
  if (!e) return nullptr;
  static std::mutex mutex;
  static std::map<LCID, std::unique_ptr<LocaleData>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(e->Id);
  if (it != cache.end()) return it->second.get();
  auto d = Build(e->Id, e->IcuLocale);
  auto* raw = d.get();
  cache.emplace(e->Id, std::move(d));
  return raw;
}

}  // namespace nls

// ---- locales ---------------------------------------------------------------------

LCID GetUserDefaultLCID() { return UserDefaultLcid(); }
// There is no separate system locale: the system and user defaults are the same value.
LCID GetSystemDefaultLCID() { return UserDefaultLcid(); }
LANGID GetUserDefaultLangID() { return static_cast<LANGID>(UserDefaultLcid()); }
LANGID GetUserDefaultUILanguage() { return static_cast<LANGID>(UserDefaultLcid()); }

BOOL IsValidLocale(LCID locale, DWORD) {
  const TLcidInfo* e = FindLcidInfo(locale);
  // FindLcidInfo also returns an entry that matches only in primary language. Comparing the
  // identifiers rejects those, while the two default identifiers are accepted although their entry
  // has a different number.
  return e && (e->Id == (locale & 0xFFFF) || locale == 0x400 || locale == 0x800) ? TRUE : FALSE;
}

// An unknown locale or type gives an empty string, which cannot be told apart from a value that is
// itself empty. GetLocaleInfoW does make that distinction.
std::u16string GetLocaleString(LCID locale, LCTYPE type) {
  std::u16string s;
  if (!InfoText(locale, type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER), s)) return {};
  return s;
}

// Returns a count of characters, or 0 on failure. The two flag bits are removed before the lookup
// because InfoText compares the bare type.
int GetLocaleInfoW(LCID locale, LCTYPE type, WCHAR* data, int len) {
  if (len < 0) return 0;
  std::u16string s;
  if (!InfoText(locale, type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_RETURN_NUMBER), s)) return 0;
  if (type & LOCALE_RETURN_NUMBER) {
    // Only the numeric types have a number.
    std::string a(s.begin(), s.end());
    // Text such as "3;0" or a separator is refused. The language identifier is exempt because it
    // is hexadecimal and may hold letters, as in "040c"; it is parsed in base 16, so "0409" gives
    // 1033.
    if (a.empty() || a.find_first_not_of("0123456789") != std::string::npos) {
      if ((type & 0xFFFF) != LOCALE_ILANGUAGE) return 0;
    }
    DWORD v = static_cast<DWORD>(std::strtoul(a.c_str(), nullptr, (type & 0xFFFF) == LOCALE_ILANGUAGE ? 16 : 10));
    // The number is a DWORD stored across two WCHARs, so sizes are 2 and no terminating null is
    // written.
    if (len == 0) return 2;
    if (!data || len < 2) return 0;
    std::memcpy(data, &v, sizeof v);
    return 2;
  }
  return PutText(s, data, len);
}

int GetLocaleInfoA(LCID locale, LCTYPE type, char* data, int len) {
  if (len < 0) return 0;
  if (type & LOCALE_RETURN_NUMBER) {
    WCHAR w[2];
    // The wide version checks and parses the number into a local buffer. The same four bytes are
    // then handed on, with the size counted in bytes instead of characters.
    if (GetLocaleInfoW(locale, type, w, 2) == 0) return 0;
    if (len == 0) return 4;
    if (!data || len < 4) return 0;
    std::memcpy(data, w, 4);
    return 4;
  }
  std::u16string s;
  if (!InfoText(locale, type & ~LOCALE_NOUSEROVERRIDE, s)) return 0;
  std::string a = WideToAnsi(s, LcidAnsiCodePage(locale));
  // The size is taken after conversion, since in a multi-byte code page a character can need more
  // than one byte.
  const int need = static_cast<int>(a.size()) + 1;
  if (len == 0) return need;
  if (!data || len < need) return 0;
  std::memcpy(data, a.c_str(), a.size() + 1);
  return need;
}

// The flag decides what src is: a character set number, a code page number, or a pointer to the
// code-page bits of a font signature. The output is written only at the end, so a failed call
// leaves it untouched.
BOOL TranslateCharsetInfo(std::uintptr_t src, CHARSETINFO* info, DWORD flags) {
  if (!info) return FALSE;
  BYTE charset = 0;
  UINT cp = 0;
  switch (flags) {
    case TCI_SRCCHARSET:
      charset = static_cast<BYTE>(src);
      // The range check uses the full value, because the cast to a byte would turn 256 into 0 and
      // accept it.
      if (src > 255 || !CharsetToCodePageInfo(charset, cp)) return FALSE;
      break;
    case TCI_SRCCODEPAGE:
      cp = static_cast<UINT>(src);
      if (!CodePageToCharsetInfo(cp, charset)) return FALSE;
      break;
    case TCI_SRCFONTSIG: {
      if (!src) return FALSE;
      // Bits of the code-page field of a font signature, lowest first.
      static const UINT bitPages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258};
      DWORD bits = *reinterpret_cast<const DWORD*>(src);
      int bit = -1;
      for (int i = 0; i < 32; ++i)
        if (bits & (1u << i)) {
          // The lowest set bit wins. With bits 1 and 2 set the result is bit 1, code page 1250;
          // the higher bits are ignored.
          bit = i;
          break;
        }
      if (bit < 0) return FALSE;
      if (bit < 9) cp = bitPages[bit];
      else if (bit == 16) cp = 874;
      else if (bit == 17) cp = 932;
      else if (bit == 18) cp = 936;
      else if (bit == 19) cp = 949;
      else if (bit == 20) cp = 950;
      else return FALSE;
      CodePageToCharsetInfo(cp, charset);
      break;
    }
    default:
      return FALSE;
  }
  *info = CHARSETINFO{};
  info->ciCharset = charset;
  info->ciACP = cp;
  return TRUE;
}

// ---- case mapping ------------------------------------------------------------------

std::u16string LCMapStringW(LCID locale, DWORD flags, std::u16string_view text) {
  // Upper case wins if both case flags are given; the buffer versions refuse that combination
  // before they get here. Turkic rules need the linguistic flag as well as a Turkic locale.
  const bool upper = (flags & LCMAP_UPPERCASE) != 0;
  const bool turkic = (flags & LCMAP_LINGUISTIC_CASING) && IsTurkic(locale);
  std::u16string out(text);
  if (!(flags & (LCMAP_UPPERCASE | LCMAP_LOWERCASE))) return out;
  for (size_t i = 0; i < out.size(); ++i) {
    char16_t c = out[i];
    // A valid pair is joined into one code point, mapped and split again. D801 DC28 is U+10428,
    // its upper case U+10400 splits into D801 DC00. A lone surrogate falls through to MapChar,
    // which returns it unchanged.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
      UChar32 cp = 0x10000 + ((c - 0xD800) << 10) + (out[i + 1] - 0xDC00);
      UChar32 m = upper ? u_toupper(cp) : u_tolower(cp);
      if (m >= 0x10000) {
        m -= 0x10000;
        out[i] = static_cast<char16_t>(0xD800 + (m >> 10));
        out[i + 1] = static_cast<char16_t>(0xDC00 + (m & 0x3FF));
      }
      // Steps over the low half, which has already been handled with its partner.
      ++i;
      continue;
    }
    out[i] = MapChar(c, upper, turkic);
  }
  return out;
}

// With a length of -1 the terminating null is mapped and counted too; with an explicit length none
// is added. The result is complete before anything is written, so src and dst may be the same
// buffer.
int LCMapStringW(LCID locale, DWORD flags, const WCHAR* src, int srcLen, WCHAR* dst, int dstLen) {
  if (!src || srcLen < -1 || srcLen == 0 || dstLen < 0) return 0;
  if ((flags & LCMAP_UPPERCASE) && (flags & LCMAP_LOWERCASE)) return 0;
  size_t n = 0;
  if (srcLen == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(srcLen);
  }
  std::u16string out = LCMapStringW(locale, flags, std::u16string_view(src, n));
  if (dstLen == 0) return static_cast<int>(out.size());
  if (!dst || static_cast<int>(out.size()) > dstLen) return 0;
  std::memcpy(dst, out.data(), out.size() * sizeof(WCHAR));
  return static_cast<int>(out.size());
}

// Goes through UTF-16 and back with the locale's ANSI code page, so casing follows the characters
// and not single bytes.
std::string LCMapStringA(LCID locale, DWORD flags, std::string_view text) {
  const UINT cp = LcidAnsiCodePage(locale);
  return WideToAnsi(LCMapStringW(locale, flags, AnsiToWide(text, cp)), cp);
}

// Same conventions as the wide buffer version, but all lengths are in bytes, and the needed size
// is that of the text after conversion back.
int LCMapStringA(LCID locale, DWORD flags, const char* src, int srcLen, char* dst, int dstLen) {
  if (!src || srcLen < -1 || srcLen == 0 || dstLen < 0) return 0;
  if ((flags & LCMAP_UPPERCASE) && (flags & LCMAP_LOWERCASE)) return 0;
  const size_t n = srcLen == -1 ? std::strlen(src) + 1 : static_cast<size_t>(srcLen);
  std::string out = LCMapStringA(locale, flags, std::string_view(src, n));
  if (dstLen == 0) return static_cast<int>(out.size());
  if (!dst || static_cast<int>(out.size()) > dstLen) return 0;
  std::memcpy(dst, out.data(), out.size());
  return static_cast<int>(out.size());
}

// Changes the text in place, one unit at a time and without Turkic rules. Surrogate pairs are
// therefore left alone, unlike in LCMapStringW. Exactly len units are processed; a null does not
// stop the loop.
DWORD CharUpperBuffW(WCHAR* text, DWORD len) {
  if (!text) return 0;
  for (DWORD i = 0; i < len; ++i) text[i] = MapChar(text[i], true, false);
  return len;
}

DWORD CharLowerBuffW(WCHAR* text, DWORD len) {
  if (!text) return 0;
  for (DWORD i = 0; i < len; ++i) text[i] = MapChar(text[i], false, false);
  return len;
}

WCHAR CharUpperW(WCHAR c) { return MapChar(c, true, false); }
WCHAR CharLowerW(WCHAR c) { return MapChar(c, false, false); }

// ---- character classes ---------------------------------------------------------------

WORD GetCharType1(WCHAR c) {
  WORD t = 0;
  // A surrogate half cannot be classified alone, so it is only marked as defined. Unassigned
  // characters get no bits at all.
  if (c >= 0xD800 && c <= 0xDFFF) return C1_DEFINED;
  const int8_t cat = u_charType(c);
  if (cat == U_UNASSIGNED) return 0;
  // From here the bits add up. "A" gets defined, upper, hex digit and alpha; a tab gets defined,
  // space, control and blank.
  t |= C1_DEFINED;
  if (u_isupper(c)) t |= C1_UPPER;
  if (u_islower(c)) t |= C1_LOWER;
  if (cat == U_DECIMAL_DIGIT_NUMBER) t |= C1_DIGIT;
  if (u_isspace(c) || c == 0x0B || c == 0x0C) t |= C1_SPACE;
  // u_ispunct covers only the Unicode punctuation categories. The symbol categories are added so
  // that characters such as "+", "$" and "^" count as punctuation too.
  if (u_ispunct(c) || cat == U_MATH_SYMBOL || cat == U_CURRENCY_SYMBOL || cat == U_MODIFIER_SYMBOL ||
      cat == U_OTHER_SYMBOL)
    t |= C1_PUNCT;
  if (cat == U_CONTROL_CHAR) t |= C1_CNTRL;
  if (c == u' ' || c == u'\t' || c == 0x00A0 || cat == U_SPACE_SEPARATOR) t |= C1_BLANK;
  if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')) t |= C1_XDIGIT;
  // Combining marks count as alphabetic, so a letter written with a separate accent is alphabetic
  // throughout.
  if (u_isalpha(c) || cat == U_NON_SPACING_MARK || cat == U_COMBINING_SPACING_MARK) t |= C1_ALPHA;
  return t;
}

namespace {

// Unlike types 1 and 3 this is a single value, not a set of bits. Directions without a
// counterpart, such as non-spacing marks and embedding controls, give "not applicable".
WORD CharType2(WCHAR c) {
  switch (u_charDirection(c)) {
    case U_LEFT_TO_RIGHT: return C2_LEFTTORIGHT;
    case U_RIGHT_TO_LEFT:
    case U_RIGHT_TO_LEFT_ARABIC: return C2_RIGHTTOLEFT;
    case U_EUROPEAN_NUMBER: return C2_EUROPENUMBER;
    case U_EUROPEAN_NUMBER_SEPARATOR: return C2_EUROPESEPARATOR;
    case U_EUROPEAN_NUMBER_TERMINATOR: return C2_EUROPETERMINATOR;
    case U_ARABIC_NUMBER: return C2_ARABICNUMBER;
    case U_COMMON_NUMBER_SEPARATOR: return C2_COMMONSEPARATOR;
    case U_BLOCK_SEPARATOR: return C2_BLOCKSEPARATOR;
    case U_SEGMENT_SEPARATOR: return C2_SEGMENTSEPARATOR;
    case U_WHITE_SPACE_NEUTRAL: return C2_WHITESPACE;
    case U_OTHER_NEUTRAL: return C2_OTHERNEUTRAL;
    default: return C2_NOTAPPLICABLE;
  }
}

// The bits are independent: U+30A2 gets katakana, full width and alpha, while its half-width form
// U+FF71 gets katakana, half width and alpha.
WORD CharType3(WCHAR c) {
  WORD t = 0;
  const int8_t cat = u_charType(c);
  if (cat == U_NON_SPACING_MARK || cat == U_ENCLOSING_MARK) t |= C3_NONSPACING;
  if (u_hasBinaryProperty(c, UCHAR_DIACRITIC)) t |= C3_DIACRITIC;
  if (cat == U_MATH_SYMBOL || cat == U_CURRENCY_SYMBOL || cat == U_MODIFIER_SYMBOL || cat == U_OTHER_SYMBOL)
    t |= C3_SYMBOL;
  const UBlockCode block = ublock_getCode(c);
  // Half-width katakana lie outside the two katakana blocks, so their range is tested by number.
  if (block == UBLOCK_KATAKANA || block == UBLOCK_KATAKANA_PHONETIC_EXTENSIONS || (c >= 0xFF66 && c <= 0xFF9D))
    t |= C3_KATAKANA;
  if (block == UBLOCK_HIRAGANA) t |= C3_HIRAGANA;
  const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  // Narrow covers ASCII, so "A" counts as half width. Characters whose width is ambiguous or
  // neutral get neither width bit.
  if (width == U_EA_HALFWIDTH || width == U_EA_NARROW) t |= C3_HALFWIDTH;
  if (width == U_EA_FULLWIDTH || width == U_EA_WIDE) t |= C3_FULLWIDTH;
  if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC)) t |= C3_IDEOGRAPH;
  if (c == 0x0640) t |= C3_KASHIDA;
  if (u_isalpha(c)) t |= C3_ALPHA;
  return t;
}

}  // namespace

// Writes one WORD per input character, so types must have room for len entries, or for the text
// plus its null when len is -1. The information type is checked first, which lets the last branch
// of the loop stand for type 3 alone.
BOOL GetStringTypeW(DWORD infoType, const WCHAR* src, int len, WORD* types) {
  if (!src || !types || len < -1 || len == 0) return FALSE;
  if (infoType != CT_CTYPE1 && infoType != CT_CTYPE2 && infoType != CT_CTYPE3) return FALSE;
  size_t n = 0;
  if (len == -1) {
    while (src[n]) ++n;
    ++n;
  } else {
    n = static_cast<size_t>(len);
  }
  for (size_t i = 0; i < n; ++i)
    types[i] = infoType == CT_CTYPE1 ? GetCharType1(src[i]) : infoType == CT_CTYPE2 ? CharType2(src[i]) : CharType3(src[i]);
  return TRUE;
}

BOOL IsCharAlphaW(WCHAR c) { return (GetCharType1(c) & C1_ALPHA) ? TRUE : FALSE; }
// Decimal digits of every script count here, since C1_DIGIT follows the Unicode category and not
// the range 0 to 9.
BOOL IsCharAlphaNumericW(WCHAR c) { return (GetCharType1(c) & (C1_ALPHA | C1_DIGIT)) ? TRUE : FALSE; }
BOOL IsCharUpperW(WCHAR c) { return (GetCharType1(c) & C1_UPPER) ? TRUE : FALSE; }
BOOL IsCharLowerW(WCHAR c) { return (GetCharType1(c) & C1_LOWER) ? TRUE : FALSE; }
