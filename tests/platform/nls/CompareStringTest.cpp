#include <gtest/gtest.h>

#include "platform/nls/Nls.h"

TEST(CompareString, ResultsAndFlags) {
  struct Case {
    LCID locale;
    DWORD flags;
    std::u16string a, b;
    int expected;
  };
  const Case cases[] = {
      {1033, 0, u"apple", u"banana", CSTR_LESS_THAN},
      {1033, 0, u"apple", u"apple", CSTR_EQUAL},
      {1033, 0, u"Apple", u"apple", CSTR_GREATER_THAN},
      {1033, NORM_IGNORECASE, u"Apple", u"apple", CSTR_EQUAL},
      {1033, NORM_IGNORECASE, u"r\u00E9sum\u00E9", u"resume", CSTR_GREATER_THAN},
      {1033, NORM_IGNORECASE | NORM_IGNORENONSPACE, u"r\u00E9sum\u00E9", u"RESUME", CSTR_EQUAL},
      {1033, SORT_STRINGSORT, u"co-op", u"coop", CSTR_LESS_THAN},
      {1031, 0, u"\u00D6l", u"Ozean", CSTR_LESS_THAN},   // German: Ö with O
      {1053, 0, u"\u00D6l", u"Zebra", CSTR_GREATER_THAN},  // Swedish: Ö after Z
      {1049, 0, u"\u0430\u0431", u"\u0431\u0430", CSTR_LESS_THAN},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareStringW(c.locale, c.flags, c.a, c.b), c.expected)
        << "locale " << c.locale << " flags " << c.flags;
  }
}

TEST(CompareString, LengthsAndBadArguments) {
  EXPECT_EQ(CompareStringW(1033, 0, u"abcdef", 3, u"abc", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringW(1033, 0, nullptr, 0, u"abc", -1), 0);
  EXPECT_EQ(CompareStringW(1033, 0, u"a", -2, u"abc", -1), 0);
  EXPECT_EQ(CompareStringA(1033, NORM_IGNORECASE, "\xC9T\xC9", -1, "\xE9t\xE9", -1), CSTR_EQUAL);
  // Code page 1251 under a Russian locale.
  EXPECT_EQ(CompareStringA(1049, 0, "\xE0", 1, "\xE1", 1), CSTR_LESS_THAN);
}

// 8-bit texts are read in the code page of each call's locale and ordered by
// its collation, whichever locale the call before used.
TEST(CompareString, EightBitTextsFollowEachCallsLocale) {
  struct Case {
    LCID locale;
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {1033, "\xF0", "\xE8", CSTR_LESS_THAN},     // code page 1252: eth before e grave
      {1049, "\xF0", "\xE8", CSTR_GREATER_THAN},  // code page 1251: Cyrillic er after i
      {1053, "\xD6l", "Zebra", CSTR_GREATER_THAN},
      {1031, "\xD6l", "Ozean", CSTR_LESS_THAN},
      {1033, "\xF0", "\xE8", CSTR_LESS_THAN},
  };
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases)
      EXPECT_EQ(CompareStringA(c.locale, 0, c.a, -1, c.b, -1), c.expected) << "locale " << c.locale;
  EXPECT_EQ(CompareStringA(1033, NORM_IGNORECASE, "Apple", -1, "apple", -1), CSTR_EQUAL);
  EXPECT_EQ(CompareStringA(1033, 0, "Apple", -1, "apple", -1), CSTR_GREATER_THAN);
}

// A prepared comparison orders every text as CompareStringA does.
TEST(CompareString, PreparedComparisonAgreesWithCompareStringA) {
  const char* const texts[] = {"co-op", "coop", "Coop", "r\xE9sum\xE9", "resume", "don't", "dont", "", "zebra", "\xD6l"};
  for (const LCID locale : {1033u, 1031u, 1053u})
    for (const DWORD flags : {DWORD{0}, NORM_IGNORECASE, NORM_IGNORECASE | SORT_STRINGSORT, SORT_STRINGSORT})
      for (const char* fixed : texts) {
        const TAnsiComparison prepared(locale, flags, fixed);
        for (const char* other : texts)
          EXPECT_EQ(prepared.Compare(other), CompareStringA(locale, flags, other, -1, fixed, -1))
              << locale << " " << flags << " '" << other << "' '" << fixed << "'";
      }
}
