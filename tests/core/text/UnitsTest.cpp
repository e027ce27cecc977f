/*
 * Checks unit conversion, measurement text, paper size lookup, highlight colours and a few small
 * lookup tables. Lengths are in twips, 1440 to the inch and 20 to the point, and the "100"
 * functions count hundredths of a unit. The tests call free functions with fixed values and share
 * no state, but the text of a measurement depends on the locale.
 */
#include "core/text/Units.h"

#include <gtest/gtest.h>

// 15 * 100 / 200 is 7.5 and gives 8, the negative gives -8. A zero divisor or a result beyond 32
// bits gives -1. Only the result must fit: 0x40000000 * 4 overflows 32 bits, yet dividing by 4
// brings it back in range.
TEST(Units, MulDivRoundsHalvesAwayFromZero) {
  EXPECT_EQ(MulDiv(15, 100, 200), 8);
  EXPECT_EQ(MulDiv(-15, 100, 200), -8);
  EXPECT_EQ(MulDiv(14, 100, 200), 7);
  EXPECT_EQ(MulDiv(15, -100, 200), -8);
  EXPECT_EQ(MulDiv(5, 1, 0), -1);
  EXPECT_EQ(MulDiv(0x7FFFFFFF, 4, 2), -1);
  EXPECT_EQ(MulDiv(0x40000000, 4, 4), 0x40000000);
}

TEST(Units, Conversions) {
  // 15 twips are 0.75 pt, and 80 rather than 75 shows rounding to tenths of a point.
  EXPECT_EQ(TwipsToPt100(15), 80);
  EXPECT_EQ(Cm100ToTwips(254), 1440);
  EXPECT_EQ(TwipsToCm100(1440), 254);
  EXPECT_EQ(Mm100ToTwips(2540), 1440);
  EXPECT_EQ(TwipsToMm100(1440), 2540);
  EXPECT_EQ(TwipsToInch100(1440), 100);
  EXPECT_EQ(Inch100ToTwips(150), 2160);
  EXPECT_EQ(TwipsToPica100(1440), 600);
  EXPECT_EQ(Pica100ToTwips(600), 1440);
  EXPECT_EQ(Pt100ToTwips(7200), 1440);
  EXPECT_EQ(TwipsToPixels96(1440), 96);
  EXPECT_EQ(TwipsToUnits100(1440, 9), 2540);  // above 4 counts as millimetres
  EXPECT_EQ(Units100ToTwips(100, muInch), 1440);
  EXPECT_EQ(GetUnitSuffix(muInch), "\"");
  EXPECT_EQ(GetUnitSuffix(7), " mm");
}

TEST(Units, FormatTwipsTable) {
  struct Case {
    std::int32_t twips;
    std::uint8_t unit;
    const char* text;
  };
  // Points and millimetres come out whole. Halves go to the even number: 50 twips are 2.5 pt and
  // give 2, 70 are 3.5 pt and give 4. The rows with a fraction expect a locale whose separator is
  // a dot.
  const Case cases[] = {
      {1440, muCentimetre, "2.54 cm"}, {1440, muInch, "1\""}, {1440, muPoint, "72 pt"}, {1440, muPica, "6 pi"},
      {1440, muMillimetre, "25 mm"},   {2160, muInch, "1.5\""}, {15, muPoint, "1 pt"}, {50, muPoint, "2 pt"},
      {70, muPoint, "4 pt"},           {0, muCentimetre, "0 cm"}, {-720, muInch, "-0.5\""},
      {567, muCentimetre, "1 cm"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTwips(c.twips, c.unit), c.text) << c.twips;
}

TEST(Units, PaperSizes) {
  struct Case {
    std::int32_t w, h, paper, envelope;
  };
  // Either orientation matches, and each side may be off by 20 twips: 11925 still finds entry 9,
  // 11926 falls to 35, the result for no match.
  const Case cases[] = {
      {16838, 11905, 9, -1}, {11925, 16858, 9, -1}, {11926, 16838, 35, -1}, {9184, 12983, 22, 22},
      {11905, 16838, 9, -1}, {12240, 15840, 0, -1}, {12983, 9184, 22, 22},  {100, 100, 35, -1},
      {5580, 12780, 13, 13},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FindPaperSize(c.w, c.h), c.paper) << c.w << "x" << c.h;
    EXPECT_EQ(FindEnvelopeSize(c.w, c.h), c.envelope) << c.w << "x" << c.h;
  }
  EXPECT_EQ(GetPaperCode(11905, 16838), 9);
  // Here 0 means no match, while for FindPaperSize 0 is a real entry, the one for 12240 x 15840.
  EXPECT_EQ(GetPaperCode(100, 100), 0);
  EXPECT_EQ(PaperSizes[CustomPaperSize].Name, "custom");
}

TEST(Units, HighlightColours) {
  constexpr std::int32_t none = static_cast<std::int32_t>(0x80000000u);
  constexpr std::int32_t autoColor = static_cast<std::int32_t>(0xFF000000u);
  const std::int32_t grey10 = 0x0A0A0A;
  EXPECT_EQ(NearestHighlightColorIndex(grey10, none), 1);
  // The second colour's own entry is passed over unless both colours are equal: near-black against
  // black gives 9 instead of 1, but black against black stays 1.
  EXPECT_EQ(NearestHighlightColorIndex(grey10, 0), 9);
  EXPECT_EQ(NearestHighlightColorIndex(0, 0), 1);
  EXPECT_EQ(NearestHighlightColorIndex(autoColor, none), 0);
  EXPECT_EQ(NearestHighlightColorIndex(0xFFFFFF, 0xFFFFFF), 8);
  EXPECT_EQ(NearestHighlightColorIndex(0xF0F0F0, 0xFFFFFF), 16);
  EXPECT_EQ(NearestHighlightColorIndex(0x00FFFF, none), 7);  // yellow
  EXPECT_FALSE(IsNotHighlightColor(0x00FFFF));
  EXPECT_TRUE(IsNotHighlightColor(0x00FEFF));
  EXPECT_FALSE(IsNotHighlightColor(autoColor));
}

TEST(Units, SmallLookups) {
  // The dashes are listed under their code page 1252 numbers (150, 151) and their Unicode ones
  // (8211, 8212), with the same kind for both. 255 means not special.
  const std::pair<char16_t, int> specials[] = {{9, 9},     {150, 15},  {8211, 15}, {151, 14}, {8212, 14},
                                               {160, 12},  {173, 16},  {8209, 13}, {8194, 19}, {8195, 20},
                                               {8197, 21}, {u'a', 255}, {8196, 255}};
  for (auto [c, kind] : specials) EXPECT_EQ(GetSpecialCharKind(c), kind) << int(c);
  EXPECT_EQ(GetDateLanguageGroup(1036), 2);
  EXPECT_EQ(GetDateLanguageGroup(3084), 2);
  // 1033 and 2057 share the primary language 9 but differ in group, so masking off the sublanguage
  // would be wrong here.
  EXPECT_EQ(GetDateLanguageGroup(1033), 1);
  EXPECT_EQ(GetDateLanguageGroup(2057), 0);
  EXPECT_EQ(GetShapePropertyDefault(120), 1);
  EXPECT_EQ(GetShapePropertyDefault(385), 0xFFFFFF);
  EXPECT_EQ(GetShapePropertyDefault(916), 0);
  EXPECT_EQ(GetShapePropertyDefault(1), static_cast<std::int32_t>(0x80000000u));
}

TEST(Units, FormatTwipsWritesTheLocaleDecimalSeparator) {
  const std::string sep = LocaleDecimalSeparator();
  ASSERT_FALSE(sep.empty());
  EXPECT_EQ(FormatTwips(2160, muInch), "1" + sep + "5\"");
  EXPECT_EQ(FormatTwips(1440, muPoint), "72 pt");  // whole numbers have none
}
