/*
 * Pins down the locale layer with fixed tables of expected results: collation, case mapping,
 * character types, locale data, the LCID table, date and time pictures, and the fake clock. Most
 * tests loop over rows that pair an LCID with an input and its known answer, then add single calls
 * for buffer sizes and refused arguments. Text results are often turned into UTF-8 so that a row
 * can hold a plain literal. The clock test changes state shared by the process and has to stop the
 * fake clock at its end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"
#include "platform/system/SystemTime.h"

namespace {

// Sorts a copy, since words is passed by value. A failed comparison returns 0, which is not
// CSTR_LESS_THAN, so it would count as "not less" and show up as a wrong order.
std::vector<std::u16string> Sorted(LCID locale, DWORD flags, std::vector<std::u16string> words) {
  std::sort(words.begin(), words.end(), [&](const std::u16string& a, const std::u16string& b) {
    return CompareStringW(locale, flags, a, b) == CSTR_LESS_THAN;
  });
  return words;
}

// Gives the locale string as UTF-8, which is why names such as "ao\xC3\xBBt" are written as UTF-8
// bytes in the table below.
std::string Info(LCID locale, LCTYPE type) { return WideToUtf8(GetLocaleString(locale, type)); }

}  // namespace

TEST(Collation, WordOrderPerLanguage) {
  struct Case {
    LCID locale;
    std::vector<std::u16string> expected;  // already in order
  };
  const Case cases[] = {
      {1033, {u"apple", u"Apple", u"apples", u"banana", u"co-op", u"coop", u"Zebra"}},
      // German: umlauts with their base letters, ß as ss.
      {1031, {u"Arzt", u"\u00C4rzte", u"Masse", u"Ma\u00DFe", u"\u00D6l", u"Ozean", u"\u00FCber", u"Ufer"}},
      // French: accents weigh less than letters and count from the front.
      {1036, {u"cote", u"cot\u00E9", u"c\u00F4te", u"c\u00F4t\u00E9", u"coter", u"\u00E9l\u00E8ve", u"elles"}},
      // Russian: Cyrillic order, ё weighs as е.
      {1049, {u"\u0430\u0431\u0432", u"\u0431\u0435\u043B", u"\u0451\u043B\u043A\u0430", u"\u0435\u043B\u044C",
              u"\u0436\u0443\u043A", u"\u044F\u0431\u043B\u043E\u043A\u043E"}},
  };
  for (const auto& c : cases) {
    // Reversing and then rotating by two gives the sort a fixed, wrong starting order: 1 2 3 4
    // becomes 4 3 2 1 and then 2 1 4 3. The rotation needs at least two words in a row's list.
    std::vector<std::u16string> shuffled(c.expected.rbegin(), c.expected.rend());
    std::rotate(shuffled.begin(), shuffled.begin() + 2, shuffled.end());
    EXPECT_EQ(Sorted(c.locale, SORT_STRINGSORT, shuffled), c.expected) << "locale " << c.locale;
  }
}

TEST(CaseMapping, UpperAndLower) {
  EXPECT_EQ(LCMapStringW(1033, LCMAP_UPPERCASE, u"stra\u00DFe \u00E9t\u00E9"), u"STRA\u00DFE \u00C9T\u00C9");
  EXPECT_EQ(LCMapStringW(1049, LCMAP_LOWERCASE, u"\u041C\u041E\u0421\u041A\u0412\u0410"),
            u"\u043C\u043E\u0441\u043A\u0432\u0430");
  // Turkish dotted and dotless i only with linguistic casing.
  EXPECT_EQ(LCMapStringW(1055, LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING, u"i\u0131"), u"\u0130I");
  // Without the linguistic flag even the Turkish locale maps i to the plain I.
  EXPECT_EQ(LCMapStringW(1055, LCMAP_UPPERCASE, u"i"), u"I");
  // The letter takes two UTF-16 units, so mapping unit by unit would leave it unchanged.
  EXPECT_EQ(LCMapStringW(1033, LCMAP_UPPERCASE, u"\U00010428"), u"\U00010400");  // Deseret, a surrogate pair
  EXPECT_EQ(LCMapStringA(1033, LCMAP_UPPERCASE, "caf\xE9"), "CAF\xC9");
  EXPECT_EQ(LCMapStringA(1049, LCMAP_UPPERCASE, "\xE0\xE1"), "\xC0\xC1");  // code page 1251
  WCHAR buf[8];
  // A length of -1 includes the terminator, so two letters give 3.
  EXPECT_EQ(LCMapStringW(1033, LCMAP_UPPERCASE, u"ab", -1, buf, 8), 3);
  EXPECT_EQ(std::u16string(buf), u"AB");
  // Upper and lower case together contradict each other, and the call fails with 0.
  EXPECT_EQ(LCMapStringW(1033, LCMAP_UPPERCASE | LCMAP_LOWERCASE, u"ab", -1, buf, 8), 0);
  // Three units do not fit into two, and the result is 0 rather than a cut text.
  EXPECT_EQ(LCMapStringW(1033, LCMAP_UPPERCASE, u"abc", 3, buf, 2), 0);
}

TEST(CharacterClasses, Type1) {
  struct Case {
    char16_t c;
    // Bits that must all be present and bits that must all be absent; bits in neither mask are
    // left unchecked.
    WORD set, clear;
  };
  const Case cases[] = {
      {u'A', C1_UPPER | C1_ALPHA | C1_XDIGIT, C1_LOWER | C1_DIGIT},
      {u'z', C1_LOWER | C1_ALPHA, C1_UPPER | C1_XDIGIT},
      {u'7', C1_DIGIT | C1_XDIGIT, C1_ALPHA},
      {u' ', C1_SPACE | C1_BLANK, C1_PUNCT},
      {u'\t', C1_SPACE | C1_BLANK | C1_CNTRL, 0},
      {u'\n', C1_SPACE | C1_CNTRL, C1_BLANK},
      {u'.', C1_PUNCT, C1_ALPHA},
      {u'\u00E9', C1_LOWER | C1_ALPHA, C1_PUNCT},
      {u'\u0416', C1_UPPER | C1_ALPHA, 0},
      {u'\u4E2D', C1_ALPHA, C1_UPPER | C1_LOWER},
      {u'\u20AC', C1_PUNCT, C1_ALPHA},
      {u'\u00A0', C1_SPACE | C1_BLANK, 0},
  };
  for (const auto& c : cases) {
    WORD t = 0;
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, &c.c, 1, &t));
    EXPECT_EQ(t & c.set, c.set) << std::hex << static_cast<int>(c.c);
    EXPECT_EQ(t & c.clear, 0) << std::hex << static_cast<int>(c.c);
  }
  WORD t3[2];
  // One word comes back for each UTF-16 unit. Type 3 is a set of bits, hence the tests with &,
  // while type 2 below is a single value and is compared whole.
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE3, u"\u0301\u30A2", 2, t3));
  EXPECT_TRUE(t3[0] & C3_NONSPACING);
  EXPECT_TRUE(t3[1] & C3_KATAKANA);
  WORD t2[2];
  ASSERT_TRUE(GetStringTypeW(CT_CTYPE2, u"a\u05D0", 2, t2));
  EXPECT_EQ(t2[0], C2_LEFTTORIGHT);
  EXPECT_EQ(t2[1], C2_RIGHTTOLEFT);
  // The type must be one of CT_CTYPE1, CT_CTYPE2 and CT_CTYPE3, which are 1, 2 and 4; 8 is none of
  // them.
  EXPECT_FALSE(GetStringTypeW(8, u"a", 1, t2));
}

TEST(LocaleInfo, SeparatorsPicturesAndMeasure) {
  struct Case {
    LCID locale;
    LCTYPE type;
    const char* expected;
  };
  // Day and month constants are consecutive and weeks start on Monday, so LOCALE_SABBREVDAYNAME1 +
  // 6 is Sunday and LOCALE_SMONTHNAME1 + 7 is August.
  const Case cases[] = {
      {1033, LOCALE_SDECIMAL, "."},           {1033, LOCALE_STHOUSAND, ","},
      {1031, LOCALE_SDECIMAL, ","},           {1031, LOCALE_STHOUSAND, "."},
      {1033, LOCALE_IMEASURE, "1"},           {1031, LOCALE_IMEASURE, "0"},
      {2057, LOCALE_IMEASURE, "0"},           {1033, LOCALE_SSHORTDATE, "M/d/yyyy"},
      {1033, LOCALE_SLONGDATE, "dddd, MMMM d, yyyy"},
      {1031, LOCALE_SSHORTDATE, "dd.MM.yyyy"}, {1036, LOCALE_SSHORTDATE, "dd/MM/yyyy"},
      {1033, LOCALE_STIMEFORMAT, "h:mm:ss tt"}, {1031, LOCALE_STIMEFORMAT, "HH:mm:ss"},
      {1033, LOCALE_SDATE, "/"},              {1031, LOCALE_SDATE, "."},
      {1033, LOCALE_IDEFAULTANSICODEPAGE, "1252"}, {1049, LOCALE_IDEFAULTANSICODEPAGE, "1251"},
      {1041, LOCALE_IDEFAULTANSICODEPAGE, "932"},  {1081, LOCALE_IDEFAULTANSICODEPAGE, "0"},
      {1033, LOCALE_IDEFAULTCODEPAGE, "437"},  {1036, LOCALE_IDEFAULTCODEPAGE, "850"},
      {1033, LOCALE_SENGLANGUAGE, "English"},  {1031, LOCALE_SNATIVELANGNAME, "Deutsch"},
      {1031, LOCALE_SLANGUAGE, "German (Germany)"}, {1031, LOCALE_SISO639LANGNAME, "de"},
      {3082, LOCALE_SISO3166CTRYNAME, "ES"},   {1033, LOCALE_ILANGUAGE, "0409"},
      {1033, LOCALE_SMONTHNAME1, "January"},   {1033, LOCALE_SDAYNAME1, "Monday"},
      {1033, LOCALE_SABBREVDAYNAME1 + 6, "Sun"}, {1036, LOCALE_SMONTHNAME1 + 7, "ao\xC3\xBBt"},
      {1033, LOCALE_S1159, "AM"},
  };
  for (const auto& c : cases) EXPECT_EQ(Info(c.locale, c.type), c.expected) << c.locale << " type " << c.type;

  WCHAR buf[64];
  // With LOCALE_RETURN_NUMBER the buffer receives a binary DWORD instead of digits. Sizes still
  // count WCHARs, so its four bytes are 2.
  EXPECT_EQ(GetLocaleInfoW(1049, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, buf, 2), 2);
  DWORD v = 0;
  std::memcpy(&v, buf, sizeof v);
  EXPECT_EQ(v, 1251u);
  // A size of 0 asks for the room needed: the point and its terminator.
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SDECIMAL, nullptr, 0), 2);
  EXPECT_EQ(GetLocaleInfoW(1033, LOCALE_SLONGDATE, buf, 3), 0);  // too small
  EXPECT_EQ(GetLocaleInfoW(0x7C00, LOCALE_SDECIMAL, buf, 64), 0);  // unknown locale
  char a[64];
  EXPECT_GT(GetLocaleInfoA(1036, LOCALE_SMONTHNAME1 + 1, a, 64), 0);
  EXPECT_EQ(std::string(a), "f\xE9vrier");  // code page 1252
}

TEST(LocaleInfo, LcidTable) {
  EXPECT_EQ(GetUserDefaultLCID(), 1033u);  // the tests run under C.UTF-8
  EXPECT_EQ(IcuLocaleToLcid("de_DE"), 1031u);
  // A hyphen is accepted between language and region as well as an underscore.
  EXPECT_EQ(IcuLocaleToLcid("de-AT"), 3079u);
  EXPECT_EQ(IcuLocaleToLcid("fr"), 1036u);
  EXPECT_EQ(IcuLocaleToLcid("zh"), 2052u);     // the likely region: China
  EXPECT_EQ(IcuLocaleToLcid("pt"), 1046u);     // Brazil
  EXPECT_EQ(IcuLocaleToLcid("de_BE"), 1031u);  // a region the table lacks: the language's home
  EXPECT_EQ(IcuLocaleToLcid("xx_YY"), 0u);
  EXPECT_EQ(LcidToIcuLocale(0x0C0A), "es_ES");
  EXPECT_EQ(LcidAnsiCodePage(0x0404), 950u);
  EXPECT_EQ(LcidAnsiCodePage(0x0804), 936u);
  EXPECT_EQ(LcidAnsiCodePage(0x0419), 1251u);
  // The low ten bits hold the language: 0x0C19 has language 0x19, the same as 0x0419, with another
  // region.
  EXPECT_EQ(LcidAnsiCodePage(0x0C19), 1251u);  // unknown region: the language's entry
  EXPECT_EQ(LcidCharset(1049), 204);  // Russian
  EXPECT_EQ(LcidCharset(1081), 1);  // the default set
  EXPECT_EQ(LcidNativeName(1049), "\xD1\x80\xD1\x83\xD1\x81\xD1\x81\xD0\xBA\xD0\xB8\xD0\xB9 (\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F)");
  EXPECT_TRUE(IsValidLocale(1033, LCID_SUPPORTED));
  EXPECT_FALSE(IsValidLocale(0x7C00, LCID_SUPPORTED));
  // Every entry has an ICU locale and sane code pages, and the table is sorted.
  LCID last = 0;
  for (const auto& e : LcidTable()) {
    // Strictly greater, so a duplicate Id fails as well as one out of order, and so does an Id of
    // 0.
    EXPECT_GT(e.Id, last);
    last = e.Id;
    EXPECT_NE(std::string(e.IcuLocale), "");
    // A code page of 0 marks a locale without an ANSI code page, such as 1081 above.
    EXPECT_TRUE(e.AnsiCodePage == 0 || IsValidCodePage(e.AnsiCodePage)) << e.Id;
  }
  EXPECT_GE(LcidTable().size(), 170u);

  CHARSETINFO csi{};
  ASSERT_TRUE(TranslateCharsetInfo(1250, &csi, TCI_SRCCODEPAGE));
  EXPECT_EQ(csi.ciCharset, 238u);  // East Europe
  ASSERT_TRUE(TranslateCharsetInfo(128, &csi, TCI_SRCCHARSET));  // Shift JIS
  EXPECT_EQ(csi.ciACP, 932u);
  EXPECT_FALSE(TranslateCharsetInfo(1234, &csi, TCI_SRCCODEPAGE));
}

TEST(DateFormats, Pictures) {
  SYSTEMTIME t{};
  // wDayOfWeek stays 0, which means Sunday, yet the rows expect Thursday: the weekday has to be
  // worked out from the date.
  t.wYear = 2026;
  t.wMonth = 3;
  t.wDay = 5;
  t.wHour = 14;
  t.wMinute = 7;
  t.wSecond = 9;
  struct Case {
    LCID locale;
    const char16_t* picture;
    const char* expected;
  };
  // Doubled letters pad to two digits and h counts to twelve, so hour 14 is 02 for hh, 2 for h and
  // 14 for H. Quoted text is copied, '' inside it gives one quote, and a quote that is never
  // closed is dropped while the rest is copied, as in "2 oclock".
  const Case cases[] = {
      {1033, u"dddd, MMMM dd, yyyy, hh:mm tt", "Thursday, March 05, 2026, 02:07 PM"},
      {1033, u"M/d/yy H:m:s", "3/5/26 14:7:9"},
      {1033, u"ddd MMM. y", "Thu Mar. 26"},
      {1036, u"'le' d MMMM yyyy", "le 5 mars 2026"},
      {1036, u"hh 'h' mm", "02 h 07"},
      {1031, u"dddd, d. MMMM yyyy", "Donnerstag, 5. M\xC3\xA4rz 2026"},
      // Russian months: genitive with a day number, nominative without.
      {1049, u"d MMMM", "5 \xD0\xBC\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0"},
      {1049, u"MMMM yyyy", "\xD0\xBC\xD0\xB0\xD1\x80\xD1\x82 2026"},
      {1033, u"'It''s' h o'clock", "It's 2 oclock"},
      {1033, u"tt t", "PM P"},
  };
  for (const auto& c : cases) EXPECT_EQ(WideToUtf8(FormatDateTimePicture(c.locale, t, c.picture)), c.expected) << c.expected;

  WCHAR buf[64];
  ASSERT_GT(GetDateFormatW(1033, 0, &t, u"yyyy-MM-dd hh", buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"2026-03-05 hh");  // time letters stay in a date picture
  // Without a picture the locale's own long date format is used, here "dddd, MMMM d, yyyy".
  ASSERT_GT(GetDateFormatW(1033, DATE_LONGDATE, &t, nullptr, buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"Thursday, March 5, 2026");
  ASSERT_GT(GetTimeFormatW(1031, 0, &t, nullptr, buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"14:07:09");
  // Dropping the seconds also drops their separator: "h:mm:ss tt" gives "2:07 PM".
  ASSERT_GT(GetTimeFormatW(1033, TIME_NOSECONDS, &t, nullptr, buf, 64), 0);
  EXPECT_EQ(std::u16string(buf), u"2:07 PM");
  SYSTEMTIME bad = t;
  // Each field is in range by itself, but February has no day 30, so the whole date is refused.
  bad.wMonth = 2;
  bad.wDay = 30;
  EXPECT_EQ(GetDateFormatW(1033, 0, &bad, u"d", buf, 64), 0);
}

TEST(Clock, FakeClockDrivesTicksAndTime) {
  StartFakeClock(1767225600000LL, 1000);  // 2026-01-01 00:00:00 UTC
  EXPECT_EQ(SystemTickCount(), 1000u);
  // One day and 1.5 seconds: the ticks go from 1000 to 86402500 and the date moves on to 2
  // January.
  AdvanceFakeClock(86400000ULL + 1500);
  EXPECT_EQ(SystemTickCount(), 86401000u + 1500u);
  SYSTEMTIME t{};
  GetLocalTime(&t);
  EXPECT_EQ(t.wYear, 2026);
  EXPECT_EQ(t.wMonth, 1);
  EXPECT_EQ(t.wDay, 2);
  EXPECT_EQ(t.wDayOfWeek, 5);  // Friday
  EXPECT_EQ(t.wSecond, 1);
  EXPECT_EQ(t.wMilliseconds, 500);
  // The tick count wraps at 32 bits.
  StartFakeClock(0, 0xFFFFFFFFull);
  // 0xFFFFFFFF + 2 is 0x100000001, whose low 32 bits are 1.
  AdvanceFakeClock(2);
  EXPECT_EQ(SystemTickCount(), 1u);
  // Later tests in the same process would otherwise keep reading the fake time.
  StopFakeClock();
  EXPECT_FALSE(IsFakeClockRunning());
}
