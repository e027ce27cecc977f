/*
 * Checks the narrow and wide string lists, the language-dependent comparison under them and a
 * prefix search over both. Text is split into items and joined again, and items are then sorted,
 * found and moved together with their attached objects. Comparison depends on a global locale kept
 * as a stack: a push selects the language and the matching pop restores the one before. Tests must
 * balance the two, or later comparisons run under the wrong language.
 */
#include <gtest/gtest.h>

#include "core/containers/StringList.h"
#include "tests/support/TestSupport.h"

namespace {
std::vector<std::string> Items(const TStrings& s) {
  std::vector<std::string> out;
  for (int i = 0; i < s.GetCount(); ++i) out.push_back(s.Get(i));
  return out;
}
std::vector<std::u16string> Items(const TWideStringList& s) {
  std::vector<std::u16string> out;
  for (int i = 0; i < s.Count; ++i) out.push_back(s.GetString(i));
  return out;
}
}  // namespace

TEST(TStrings, TextJoinAndSplit) {
  struct Case {
    std::string text;
    std::vector<std::string> items;
  };
  // CR LF counts as one break, while LF CR counts as two and leaves an empty item between. A break
  // at the end of the text starts no further item, so "\r\n" alone yields one empty string.
  const Case cases[] = {
      {"", {}},
      {"x\r\ny\r\n", {"x", "y"}},
      {"x\n\ry", {"x", "", "y"}},
      {"x\ry\nz", {"x", "y", "z"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetTextStr(c.text);
    EXPECT_EQ(Items(list), c.items) << "text " << testing::PrintToString(c.text);

    TWideStringList wide;
    // Widening character by character is enough because the texts are plain ASCII.
    wide.SetText(std::u16string(c.text.begin(), c.text.end()));
    EXPECT_EQ(wide.Count, static_cast<int>(c.items.size()));
  }
  TStringList list;
  EXPECT_EQ(list.GetTextStr(), "");
  list.Add("a");
  EXPECT_EQ(list.GetTextStr(), "a");
  list.Add("");
  list.Add("b");
  // Breaks go between items and not after the last one; the empty middle item shows as two breaks
  // in a row.
  EXPECT_EQ(list.GetTextStr(), "a\r\n\r\nb");
}

TEST(TStringList, SortedCaseInsensitiveFindAndAdd) {
  TStringList list;
  list.Add("cherry");
  list.Add("apple");
  list.Add("Banana");
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"apple", "Banana", "cherry"}));
  std::int32_t index = -1;
  EXPECT_TRUE(list.Find("banana", index));
  EXPECT_EQ(index, 1);
  // A failed search still sets index: "blueberry" belongs after "Banana" at 1 and before "cherry",
  // hence 2.
  EXPECT_FALSE(list.Find("blueberry", index));
  EXPECT_EQ(index, 2);  // the insertion point
  EXPECT_EQ(list.IndexOf("BANANA"), 1);
  EXPECT_EQ(list.IndexOf("kiwi"), -1);
  list.Add("Banana");  // no duplicate check
  EXPECT_EQ(list.Count, 4);
  EXPECT_EQ(list.Get(1), "Banana");
  EXPECT_EQ(list.Get(2), "Banana");
  // Ignores case and takes out one of the two equal items.
  list.RemoveString("banana");
  EXPECT_EQ(list.Count, 3);
}

TEST(TStringList, SortRunsOnceAndNotWhenMarkedSorted) {
  TStringList list;
  list.Add("b");
  list.Add("a");
  // Writing the field skips the sorting that SetSorted(true) performs, and Sort then trusts the
  // flag and leaves the items alone.
  list.Sorted = true;  // marked sorted without sorting
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<std::string>{"b", "a"}));
  list.Sorted = false;
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (std::vector<std::string>{"a", "b"}));
  // The list stays marked as sorted although "z" now precedes "b", so keeping the order is up to
  // the caller.
  list.Put(0, "z");  // replaced in place, not re-sorted
  EXPECT_EQ(Items(list), (std::vector<std::string>{"z", "b"}));
}

TEST(TStringList, OrdinalFindIsByteWise) {
  TStringList list;
  // The comparison flags are set before anything is added, since they decide where a sorted list
  // places its items. Byte order puts capitals first: A, B, a, b.
  list.OrdinalCompare = true;
  list.CaseSensitive = true;
  list.SetSorted(true);
  for (const char* s : {"b", "B", "a", "A"}) list.Add(s);
  std::int32_t index = -1;
  EXPECT_TRUE(list.Find("B", index));
  EXPECT_EQ(list.Get(index), "B");
  EXPECT_FALSE(list.Find("C", index));
}

TEST(TStringList, CaseSensitiveUnsortedIndexOf) {
  TStringList list;
  list.CaseSensitive = true;
  list.Add("Word");
  list.Add("word");
  EXPECT_EQ(list.IndexOf("word"), 1);
  // Changing the flag needs no new sort because this list is unsorted. Ignoring case, "Word" at
  // index 0 now matches first.
  list.CaseSensitive = false;
  EXPECT_EQ(list.IndexOf("word"), 0);
}

TEST(TStringList, ObjectsMoveExchangeAssign) {
  int a = 1, b = 2;
  TStringList list;
  list.AddObject("one", &a);
  list.AddObject("two", &b);
  // Strings and objects travel as pairs: Exchange gives two/b, one/a, and Move(0, 1) turns that
  // back into one/a, two/b.
  list.Exchange(0, 1);
  EXPECT_EQ(list.Get(0), "two");
  EXPECT_EQ(list.GetObject(0), &b);
  list.Move(0, 1);
  EXPECT_EQ(list.Get(1), "two");
  EXPECT_EQ(list.GetObject(1), &b);
  EXPECT_EQ(list.IndexOfObject(&b), 1);
  TStringList copy;
  copy.Add("gone");
  copy.Assign(list);
  EXPECT_EQ(Items(copy), Items(list));
  EXPECT_EQ(copy.GetObject(0), &a);
  EXPECT_EQ(copy.UpdateCount, 0);
}

TEST(TStringList, GrowthSteps) {
  TStringList list;
  std::vector<int> caps;
  for (int i = 0; i < 120; ++i) {
    int before = list.Capacity;
    list.Add("x");
    if (list.Capacity != before) caps.push_back(list.Capacity);
  }
  // +4 up to 8, +16 from 9 to 64, a quarter above 64.
  EXPECT_EQ(caps, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118, 147}));
  // Asking for a count beyond the capacity allocates exactly that many places.
  list.SetCount(200);
  EXPECT_EQ(list.Capacity, 200);
  list.SetCount(10);
  EXPECT_EQ(list.Count, 10);
}

TEST(TStringList, FileRoundTrip) {
  auto dir = testsupport::TempDir("stringlist");
  TStringList list;
  list.Add("first");
  list.Add("");
  list.Add("third");
  list.SaveToFile((dir / "list.txt").string());
  EXPECT_EQ(testsupport::ReadFile(dir / "list.txt"), "first\r\n\r\nthird");
  TStringList back;
  back.LoadFromFile((dir / "list.txt").string());
  EXPECT_EQ(Items(back), Items(list));
}

TEST(CompareLocale, PushAndPop) {
  struct Case {
    std::int32_t lang;
    std::int32_t expected;
  };
  // 7 and 0 fall back to 1024, 1031 and 2057 pass through unchanged, and 0x76 and 0x476, which
  // share their low byte, both become 1033.
  const Case cases[] = {{7, 1024}, {1031, 1031}, {0x76, 1033}, {0x476, 1033}, {0, 1024}, {2057, 2057}};
  for (const auto& c : cases) {
    // Read afresh for each row, so a pop that fails to restore the locale or the depth is tied to
    // its row.
    const std::int32_t before = CompareLocale;
    const std::int32_t depth = CompareLocaleDepth();
    PushCompareLocale(c.lang);
    EXPECT_EQ(CompareLocale, c.expected) << "lang " << c.lang;
    PopCompareLocale();
    EXPECT_EQ(CompareLocale, before);
    EXPECT_EQ(CompareLocaleDepth(), depth);
  }
}

TEST(CompareLocale, CollationFollowsTheLanguage) {
  // Swedish puts "ö" after "z"; German sorts it with "o".
  const std::string oUmlaut = "\xF6";  // in code page 1252
  PushCompareLocale(1031);
  EXPECT_LT(LocaleCompareStr(oUmlaut, "z"), 0);
  PopCompareLocale();
  PushCompareLocale(1053);
  EXPECT_GT(LocaleCompareStr(oUmlaut, "z"), 0);
  PopCompareLocale();

  PushCompareLocale(1033);
  // The Text comparison ignores case; the Str comparison does not.
  EXPECT_EQ(LocaleCompareText("ABC", "abc"), 0);
  EXPECT_NE(LocaleCompareStr("ABC", "abc"), 0);
  EXPECT_LT(LocaleCompareStr("a-b", "ab"), 0);  // string sort: the hyphen counts as a symbol
  // Even with case ignored, the sharp s must not compare equal to SS here.
  EXPECT_EQ(LocaleCompareTextW(u"Stra\u00DFe", u"STRASSE") == 0, false);
  PopCompareLocale();
}

TEST(TStringList, ListLanguageIsUsedForSorting) {
  TStringList list;
  list.Lang = 1053;  // Swedish
  for (const char* s : {"\xF6l", "zebra", "apa"}) list.Add(s);
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<std::string>{"apa", "zebra", "\xF6l"}));
  // Sorted was never set, so Sort does its work again and picks up the new language.
  list.Lang = 1031;  // German
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<std::string>{"apa", "\xF6l", "zebra"}));
  // Sorting leaves no locale behind on the stack. The check against plain 0 also relies on earlier
  // tests having popped theirs.
  EXPECT_EQ(CompareLocaleDepth(), 0);
}

TEST(TWideStringList, AddInsertDeleteIndexOfSort) {
  TWideStringList list;
  EXPECT_EQ(list.Add(u"delta"), 1);  // the new count, not the index
  // The list's own address merely serves as a recognisable pointer, used below to see that the
  // object follows "Alpha" through Sort and Move.
  EXPECT_EQ(list.AddObject(u"Alpha", &list), 2);
  EXPECT_EQ(list.GetObject(1), &list);
  list.Insert(0, u"charlie");
  // Index 3 equals Count at this point, so the item is appended.
  list.Insert(3, u"bravo");
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"charlie", u"delta", u"Alpha", u"bravo"}));
  list.Locale = 1033;
  EXPECT_EQ(list.IndexOf(u"alpha"), 2);
  list.CaseSensitive = true;
  EXPECT_EQ(list.IndexOf(u"alpha"), -1);
  list.CaseSensitive = false;
  list.Sort();
  EXPECT_EQ(Items(list), (std::vector<std::u16string>{u"Alpha", u"bravo", u"charlie", u"delta"}));
  EXPECT_EQ(list.GetObject(0), &list);
  list.Move(0, 3);
  EXPECT_EQ(list.GetString(3), u"Alpha");
  EXPECT_EQ(list.GetObject(3), &list);
  list.Delete(0);
  EXPECT_EQ(list.Count, 3);
  list.Clear();
  EXPECT_EQ(list.Capacity, 0);
}

TEST(FindBestPrefixMatch, SortedAndUnsorted) {
  struct Case {
    std::vector<std::string> items;
    bool caseSensitive;
    bool sorted;
    std::string text;
    std::int32_t expected;
  };
  // Without a match the unsorted search gives -1 but the sorted one gives 0, even for an empty
  // list, so a result of 0 does not prove a match. In sorted mode "abx" settles for the shorter
  // "ab", and "TIMES NEW" finds "Times", which is a prefix of the text.
  const Case cases[] = {
      {{"Arial", "Arial Black"}, false, false, "arial b", 1},
      {{"Arial", "Arial Black"}, true, false, "arial b", -1},
      {{"Arial", "Arial Black"}, false, false, "", -1},
      {{"ab", "abd"}, false, true, "abx", 0},
      {{"ab", "abd"}, false, true, "abd", 1},
      {{"ab", "abd"}, false, true, "ab", 0},
      {{"apple", "banana"}, false, true, "x", 0},
      {{}, false, true, "x", 0},
      {{"Courier", "Times", "Verdana"}, false, true, "ti", 1},
      {{"Courier", "Times", "Verdana"}, false, true, "TIMES NEW", 1},
  };
  // Fixes the language so that the results do not depend on the machine's settings.
  PushCompareLocale(1033);
  for (const auto& c : cases) {
    TStringList list;
    list.CaseSensitive = c.caseSensitive;
    // The rows list their items in order already; sorted is passed to the search and not set on
    // the list.
    for (const auto& s : c.items) list.Add(s);
    EXPECT_EQ(FindBestPrefixMatch(list, c.text, c.sorted), c.expected) << "text " << c.text;

    TWideStringList wide;
    wide.CaseSensitive = c.caseSensitive;
    for (const auto& s : c.items) wide.Add(std::u16string(s.begin(), s.end()));
    EXPECT_EQ(FindBestPrefixMatchW(wide, std::u16string(c.text.begin(), c.text.end()), c.sorted), c.expected)
        << "wide text " << c.text;
  }
  PopCompareLocale();
}
