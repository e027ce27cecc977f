/*
 * Checks that colors become the expected HTML names or hex text, and that entity lookups and fixed
 * table positions give the expected strings.
 */
#include <gtest/gtest.h>

#include "formats/html/HtmlNames.h"

TEST(HtmlNames, ColorToHtml) {
  struct Case {
    std::uint32_t color;
    const char* text;
  };
  // Red is the low byte, so 0x123456 gives #563412; a nonzero top byte adds no digits but prevents
  // a name, so 0x01000000 gives #000000, not black.
  const Case cases[] = {
      {0x008000, "green"},   {0x00FF00, "lime"},    {0x0000FF, "red"},     {0xFF0000, "blue"},
      {0xFFFF00, "aqua"},    {0x000000, "black"},   {0x123456, "#563412"}, {0x01000000, "#000000"},
      {0xFF000000, "#000000"}, {0x80000000, "#000000"}, {0x00ABCDEF, "#efcdab"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColorToHtml(static_cast<std::int32_t>(c.color)), c.text) << std::hex << c.color;
}

TEST(HtmlNames, Tables) {
  // Strictly ascending codes also rule out duplicates.
  for (int i = 1; i < HtmlReservedCharCount; ++i)
    EXPECT_LT(HtmlReservedChars[i - 1].Code, HtmlReservedChars[i].Code);
  EXPECT_STREQ(FindHtmlEntity(0x00A0), "&nbsp;");
  EXPECT_STREQ(FindHtmlEntity(u'"'), "&quot;");
  // The ellipsis is keyed by 0x85, not by its Unicode value 0x2026, which finds nothing.
  EXPECT_STREQ(FindHtmlEntity(0x0085), "&hellip;");
  EXPECT_STREQ(FindHtmlEntity(0x201E), "&bdquo;");
  EXPECT_EQ(FindHtmlEntity(0x2026), nullptr);
  EXPECT_EQ(FindHtmlEntity(u'\''), nullptr);
  EXPECT_EQ(FindHtmlEntity(0xFFFF), nullptr);
  EXPECT_STREQ(HtmlAlignNames[3], "justify");
  EXPECT_STREQ(CssBreakValues[1], "avoid");
}
