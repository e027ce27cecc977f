/*
 * Checks the character class tables by single members, by full listings and through a small word
 * splitter, then the lookup maps beside them. The separator tables are shared and changed in place
 * by the apostrophe switches and by InitCharClasses. A test that changes them therefore switches
 * back before it ends, since the others count on the usual state.
 */
#include "core/text/CharClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Splits 8-bit text into words at WordSeparators.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : text) {
    // char may be signed; without the cast a code such as 146 would arrive as a negative number.
    if (InClass(WordSeparators, static_cast<std::uint8_t>(ch))) {
      // Separators in a row, or at the start, give no empty words.
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += ch;
    }
  }
  // The last word has no separator after it. With the apostrophe as separator, "l'homme" stores
  // "l" in the loop and "homme" here.
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// Lists the codes in a class in ascending order, so expected lists must be sorted too.
std::vector<int> members(const TCharClass& c) {
  std::vector<int> out;
  for (int i = 0; i < 256; ++i)
    if (c[static_cast<size_t>(i)]) out.push_back(i);
  return out;
}

}  // namespace

TEST(CharClasses, ApostrophesSwitch) {
  // Nothing has been switched yet: apostrophes join words from the start.
  EXPECT_EQ(words("l'homme"), std::vector<std::string>({"l'homme"}));
  DisableApostropheWordChars();
  EXPECT_EQ(words("l'homme"), std::vector<std::string>({"l", "homme"}));
  EXPECT_TRUE(InClass(WordSeparatorsNoSpace, 146));
  EnableApostropheWordChars();
  EXPECT_EQ(words("l'homme"), std::vector<std::string>({"l'homme"}));
  EXPECT_FALSE(InClass(WordSeparatorsNoSpace, 96));
}

TEST(CharClasses, Membership) {
  EXPECT_TRUE(InClass(WordSeparators, 2));
  EXPECT_FALSE(InClass(WordSeparators, 16));  // optional hyphen joins words
  EXPECT_FALSE(InClass(WordSeparators, 18));
  EXPECT_FALSE(InClass(WordSeparators, 161));
  EXPECT_TRUE(InClass(WordSeparators, 32));
  EXPECT_FALSE(InClass(WordSeparatorsNoSpace, 32));
  EXPECT_EQ(members(HardBreakChars), std::vector<int>({2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(members(LineBreakChars), std::vector<int>({9, 14, 15, 16, 19, 20, 21, 32, 45}));
  EXPECT_EQ(members(SentenceEndChars), std::vector<int>({33, 46, 63}));
  EXPECT_EQ(members(LabelEndChars), std::vector<int>({41, 46}));
  // The total, 210, catches a character added or dropped without listing the whole class.
  EXPECT_EQ(members(UrlChars).size(), 223u - 13u);
  EXPECT_FALSE(InClass(UrlChars, 32));
  EXPECT_FALSE(InClass(PlainTextChars, '{'));
  EXPECT_FALSE(InClass(PlainTextChars, 160));
  EXPECT_TRUE(InClass(PlainTextChars, 'a'));
  EXPECT_EQ(members(PlainTextChars).size(), 224u - 6u);
  // The left and right sets are not mirror images: 17 is in the right one only.
  EXPECT_TRUE(InClass(DefaultSepR, 17));
  EXPECT_FALSE(InClass(DefaultSepL, 17));
  EXPECT_FALSE(InClass(DefaultSepLFrench, '$'));
}

TEST(CharClasses, Maps) {
  EXPECT_EQ(LetterMap['Q'], 'q');
  EXPECT_EQ(LetterMap['q'], 'q');
  // Zero means that the code has no letter in the map, which holds for digits and for 0xC4 alike.
  EXPECT_EQ(LetterMap['1'], 0);
  EXPECT_EQ(LetterMap[0xC4], 0);
  EXPECT_EQ(SpecialCharCodes[11], 7);
  EXPECT_EQ(SpecialCharCodes[31], 16);
  EXPECT_EQ(SpecialCharCodes[160], 12);
  EXPECT_EQ(SpecialCharCodes['a'], 0);
  EXPECT_EQ(FormattingMarkChars[2], 182);
  EXPECT_EQ(FormattingMarkChars[16], '-');
  EXPECT_EQ(FormattingMarkChars[32], 0);
}

TEST(CharClasses, SpanishAddsInvertedMarks) {
  InitCharClasses(3082);
  EXPECT_TRUE(InClass(WordSeparators, 161));
  EXPECT_TRUE(InClass(WordSeparatorsNoSpace, 191));
  EXPECT_TRUE(InClass(DefaultSepL, 191));
  EXPECT_FALSE(InClass(DefaultSepR, 191));
  // Another language has to take out what the Spanish call added, not just add its own marks.
  InitCharClasses(1033);
  EXPECT_FALSE(InClass(WordSeparators, 161));
}

TEST(CharClasses, DefaultSeparatorPairs) {
  const TCharClass *l = nullptr, *r = nullptr;
  GetDefaultSeparators(1036, 1033, l, r);
  // Addresses are compared, so the function must hand out the shared tables themselves and not
  // copies.
  EXPECT_EQ(l, &DefaultSepLFrench);
  EXPECT_EQ(r, &DefaultSepRFrench);
  // The second language counts too: 1036 gets the French pair beside 1033 but the plain left set
  // beside 3084.
  GetDefaultSeparators(1036, 3084, l, r);
  EXPECT_EQ(l, &DefaultSepL);
  GetDefaultSeparators(1031, 1033, l, r);
  EXPECT_EQ(r, &DefaultSepR);
}

TEST(CharClasses, HexDigitValues) {
  const struct {
    char C;
    std::uint8_t Value;
  } cases[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', 255}, {'G', 255}, {' ', 255}, {'\0', 255}};
  // 255 marks a character that is no hex digit. The terminating zero gives it too, so it cannot
  // pass for the digit 0.
  for (const auto& c : cases) EXPECT_EQ(HexDigitValues[static_cast<std::uint8_t>(c.C)], c.Value) << c.C;
  EXPECT_EQ(HexDigitValues[0xE0], 255);
}
