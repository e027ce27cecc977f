/*
 * Checks numbers written as words, ordinals and ordinal suffixes against tables of expected text.
 * A test passes the number and language of a Case row to one function and compares the result with
 * the row's text. The rows sit at the irregular spots of a language and at the value where words
 * give way to digits. Accented letters are single bytes, not UTF-8, given as hex escapes.
 */
#include "core/text/NumberWords.h"

#include <gtest/gtest.h>

namespace {
struct Case {
  std::int32_t n, lang;
  const char* text;
};
}  // namespace

// 1031 is 0x407, whose low ten bits are 7, so it must give the same suffix as language 7. In
// English the last two digits decide: 112 takes "th" but 22 takes "nd".
TEST(NumberWords, OrdinalSuffix) {
  const Case cases[] = {
      {112, 9, "112th"}, {22, 9, "22nd"},  {1, 12, "1er"},   {2, 12, "2e"},       {2, 29, "2:a"},
      {12, 29, "12:e"},  {21, 29, "21:a"}, {21, 6, "21nde"}, {1, 6, "1ste"},      {30, 6, "30te"},
      {100, 6, "100ende"}, {7, 3, "7\xE8"}, {14, 3, "14\xE8h"}, {2, 3, "2n"},     {3, 40, "3rd"},
      {11, 9, "11th"},   {13, 9, "13th"},  {101, 9, "101st"}, {4, 7, "4."},       {4, 1031, "4."},
      {5, 10, "5\xBA"},  {5, 19, "5e"},    {0, 9, "0th"},
  };
  for (const auto& c : cases) EXPECT_EQ(OrdinalSuffix(c.n, c.lang), c.text) << c.n << "/" << c.lang;
}

// A group of three zeros adds no word: 2000021 goes from "million" straight to "twenty-one".
// 2147483647 is the largest 32-bit value, and language 40 gets English words.
TEST(NumberWords, English) {
  const Case cases[] = {
      {0, 9, "Zero"},
      {105, 9, "One hundred five"},
      {40, 9, "Forty"},
      {21, 9, "Twenty-one"},
      {2000021, 9, "Two million twenty-one"},
      {2147483647, 9, "Two billion one hundred forty-seven million four hundred eighty-three thousand six hundred "
                      "forty-seven"},
      {300, 40, "Three hundred"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToWords(c.n, c.lang), c.text) << c.n;
}

// A leading hundred has no "ein" (101), but one after the thousands does (1100). Words end at
// 99999; 100000 comes back as digits.
TEST(NumberWords, German) {
  const Case cases[] = {
      {0, 7, "Null"},          {17, 7, "Siebzehn"},  {21, 7, "Einundzwanzig"}, {30, 7, "Drei\xDFig"},
      {100, 7, "Hundert"},     {101, 7, "Hunderteins"}, {1000, 7, "Eintausend"},
      {1100, 7, "Eintausendeinhundert"}, {1001, 7, "Eintausendeins"}, {99999, 7, "Neunundneunzigtausendneunhundertneunundneunzig"},
      {21000, 7, "Einundzwanzigtausend"}, {100000, 7, "100000"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToWords(c.n, c.lang), c.text) << c.n;
}

// "uno" is shortened before "mil" but not at the end, so 31001 shows both forms.
TEST(NumberWords, Spanish) {
  const Case cases[] = {
      {0, 10, "Cero"},           {31, 10, "Treinta y uno"},  {100, 10, "Cien"},       {101, 10, "Ciento uno"},
      {200, 10, "Doscientos"},   {500, 10, "Quinientos"},    {700, 10, "Setecientos"}, {900, 10, "Novecientos"},
      {1000, 10, "Mil"},         {2500, 10, "Dos mil quinientos"}, {21000, 10, "Veinti\xFAn mil"},
      {31001, 10, "Treinta y un mil uno"}, {99999, 10, "Noventa y nueve mil novecientos noventa y nueve"},
      {120000, 10, "120000"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToWords(c.n, c.lang), c.text) << c.n;
}

// "vingts" and "cents" lose their s before another number word: 80 against 81 and 80000. French
// words go past 100000, unlike German and Spanish.
TEST(NumberWords, French) {
  const Case cases[] = {
      {0, 12, "Z\xE9ro"},          {21, 12, "Vingt et un"},   {71, 12, "Soixante et onze"}, {70, 12, "Soixante-dix"},
      {80, 12, "Quatre-vingts"},   {81, 12, "Quatre-vingt-un"}, {91, 12, "Quatre-vingt-onze"},
      {200, 12, "Deux cents"},     {201, 12, "Deux cent un"}, {1001, 12, "Mille un"}, {2000, 12, "Deux mille"},
      {999, 12, "Neuf cent quatre-vingt-dix-neuf"}, {80000, 12, "Quatre-vingt mille"},
      {200000, 12, "Deux cent mille"}, {1000000, 12, "1000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToWords(c.n, c.lang), c.text) << c.n;
}

// Spanish ordinals come out as the cardinal, and German ones too large for words as digits with a
// dot.
TEST(NumberWords, Ordinals) {
  const Case cases[] = {
      {1, 9, "First"},       {21, 9, "Twenty-first"}, {40, 9, "Fortieth"},   {100, 9, "One hundredth"},
      {11, 9, "Eleventh"},   {12, 9, "Twelfth"},      {3, 9, "Third"},       {1000000, 9, "One millionth"},
      {1, 7, "Erste"},       {2, 7, "Zweite"},        {3, 7, "Dritte"},      {8, 7, "Achte"},
      {20, 7, "Zwanzigste"}, {30, 7, "Drei\xDFigste"}, {1000, 7, "Eintausendste"}, {101, 7, "Hunderterste"},
      {5, 10, "Cinco"},      {0, 12, "Z\xE9ro"},      {1, 12, "Premier"},    {2, 12, "Deuxi\xE8me"},
      {5, 12, "Cinqui\xE8me"}, {9, 12, "Neuvi\xE8me"}, {21, 12, "Vingt et uni\xE8me"}, {1000, 12, "Milli\xE8me"},
      {200, 12, "Deux centi\xE8me"}, {80, 12, "Quatre-vingti\xE8me"}, {200000, 7, "200000."},
  };
  for (const auto& c : cases) EXPECT_EQ(OrdinalToWords(c.n, c.lang), c.text) << c.n << "/" << c.lang;
}

TEST(NumberWords, NegativeNumbersStayInDigits) {
  EXPECT_EQ(NumberToWords(-5, 9), "-5");
  EXPECT_EQ(NumberToWords(-5, 7), "-5");
}
