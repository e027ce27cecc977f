#include <gtest/gtest.h>

#include "platform/nls/Nls.h"

TEST(CompareString, WordSortAndIgnoredSymbols) {
  struct Case {
    DWORD flags;
    std::u16string a, b;
    int expected;
  };
  const Case cases[] = {
      // Word sort: the hyphen weighs nothing, so "co-op" sorts among the "coo" words.
      {0, u"co-op", u"cooper", CSTR_LESS_THAN},
      {0, u"co-op", u"coin", CSTR_GREATER_THAN},
      {0, u"can't", u"cans", CSTR_GREATER_THAN},  // "cant" after "cans"
      {0, u"can't", u"cant", CSTR_LESS_THAN},
      // String sort: the hyphen is a character that sorts before letters.
      {SORT_STRINGSORT, u"co-op", u"coin", CSTR_LESS_THAN},
      // Texts that differ only in a hyphen are still not equal.
      {0, u"co-op", u"coop", CSTR_LESS_THAN},
      {NORM_IGNORESYMBOLS, u"a.b,c", u"abc", CSTR_EQUAL},
      {NORM_IGNORESYMBOLS | NORM_IGNORECASE, u"(Note)", u"note", CSTR_EQUAL},
      {0, u"a.b,c", u"abc", CSTR_LESS_THAN},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareStringW(1033, c.flags, c.a, c.b), c.expected) << c.flags << " " << c.a.size() << " " << c.b.size();
  // 8-bit text in the locale's code page, unassigned bytes included.
  EXPECT_EQ(CompareStringA(1033, SORT_STRINGSORT, "\x81", 1, "\x81", 1), CSTR_EQUAL);
}

TEST(CompareString, SortKeysOrderAsTheComparison) {
  const std::u16string texts[] = {u"co-op", u"coop", u"Coop", u"cop", u"co\u2019op", u"\u00e9mile", u"Emile",
                                  u"zebra", u"Zebra", u"", u"a-", u"a", u"\u0416uk", u"x\u00ADy", u"xy"};
  for (DWORD flags : {DWORD{0}, NORM_IGNORECASE, DWORD{SORT_STRINGSORT | NORM_IGNORECASE}}) {
    SCOPED_TRACE(flags);
    for (const auto& a : texts)
      for (const auto& b : texts) {
        const int byCompare = CompareStringW(LOCALE_USER_DEFAULT, flags, a, b) - CSTR_EQUAL;
        const int byKey = CollationSortKey(LOCALE_USER_DEFAULT, flags, a).compare(
            CollationSortKey(LOCALE_USER_DEFAULT, flags, b));
        EXPECT_EQ(byCompare, (byKey > 0) - (byKey < 0));
      }
  }
}
