/*
 * Checks the constant text tables of the interface: their encoding, the positions other code
 * indexes them by, and the rules their entries keep. Some tests probe single entries, often near
 * the end of a table, so that an inserted or removed line shifts them and fails. Others walk a
 * whole table and check order, sizes or markers. Two helpers serve them, one converting code page
 * 1252 bytes to UTF-16, the other counting a marker in a text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/texts/UITexts.h"
#include "platform/nls/CodePages.h"

namespace {

// One byte of code page 1252 becomes one UTF-16 unit, so the size of the input is enough room. The
// extra unit keeps the output size above zero, since MultiByteToWideChar takes a size of zero as a
// question for the length needed. The explicit input length matters because a string_view need not
// end in a null. A failed conversion returns 0 and yields an empty string.
std::u16string fromCp1252(std::string_view s) {
  std::u16string out(s.size() + 1, u'\0');
  int n = MultiByteToWideChar(1252, 0, s.data(), static_cast<int>(s.size()), out.data(), static_cast<int>(out.size()));
  out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return out;
}

// Counts matches that do not overlap, as the search resumes behind each one. The marker must not
// be empty, or the position would never advance.
int countOf(std::string_view s, std::string_view what) {
  int n = 0;
  for (std::size_t pos = s.find(what); pos != std::string_view::npos; pos = s.find(what, pos + what.size())) ++n;
  return n;
}

}  // namespace

// The texts are 8-bit in code page 1252: the few non-ASCII characters must
// come out right when the interface converts them.
TEST(UITexts, NonAsciiTextsAreCodePage1252) {
  struct Case {
    std::string_view text;
    std::u16string expected;
  };
  // The curly quotes and the oe ligature are what tell code page 1252 from Latin-1, which has
  // control characters at 0x80 to 0x9F. The fractions and angle quotes have the same bytes in
  // both.
  const Case cases[] = {
      {BorderWidthNames[0], u"\u00BC pt"},
      {BorderWidthNames[4], u"1 \u00BD pt"},
      {QuoteStyleNames[0], u"\u201Ccurly\u201D"},
      {QuoteStyleNames[1], u"\u00ABFrench\u00BB"},
      {QuoteStyleNames[2], u"\u201EGerman\u201C"},
      {QuoteStyleNames[3], u"\u00BBGerman guillemets\u00AB"},
      {AutoCorrectActionTexts[9], u"Fraction - Format with super/sub script (\u00BD)"},
      {LangAutoCorrectOptions[0].Description, u"Replace \"ae\" with \"\u00E6\", \"oe\" with \"\u0153\""},
      {LangAutoCorrectOptions[1].Description,
       u"Replace \"a\" and \"o\" in ordinals with \"\u00AA\" and \"\u00BA\" (\"1o\" >> \"1\u00BA\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(fromCp1252(c.text), c.expected) << c.text;
}

TEST(UITexts, MessageDialogTextsByKindAndButton) {
  EXPECT_EQ(MsgDlgCaptions[0], "Warning");
  EXPECT_EQ(MsgDlgCaptions[3], "Confirm");
  EXPECT_EQ(MsgDlgButtonCaptions[0], "&Yes");
  EXPECT_EQ(MsgDlgButtonCaptions[8], "N&o to All");
  EXPECT_EQ(MsgDlgButtonCaptions[10], "&Help");
}

TEST(UITexts, OrListFormatsHoldTwoToSixItems) {
  for (std::size_t i = 0; i < BoldOrListFormats.size(); ++i) {
    // Entry i is for i + 2 items, so entry 0 needs two "%s" marks and entry 4 needs six.
    EXPECT_EQ(countOf(BoldOrListFormats[i], "^b%s^d"), static_cast<int>(i + 2)) << BoldOrListFormats[i];
    EXPECT_EQ(countOf(BoldOrListFormats[i], " or "), 1);
  }
}

TEST(UITexts, TablesIndexedByTheirEnumerations) {
  EXPECT_EQ(DocFormatNames[6], "Plain Text");
  EXPECT_EQ(DocFormatFilters[4], "Encrypted Documents (*.cod)|*.cod");
  EXPECT_EQ(BuiltInStyleNames[0], "Normal");
  EXPECT_EQ(BuiltInStyleNames[91], "TOC Title");
  EXPECT_EQ(UnderlineStyleNames[17], "thick long dash underline");
  EXPECT_EQ(DisabledReasons[104], "there is no open document associated with this number");
  EXPECT_EQ(StatusPanelNames[18], "Zoom");
  EXPECT_EQ(AutoCorrectActionTexts[12], "");  // four actions have no description
  EXPECT_EQ(AutoCorrectActionTexts[16], "Replace hyphens with horizontal line");
  // The control bytes 1, 2 and 3 are part of the text, and the arguments must be passed in the
  // order number, string, string.
  EXPECT_EQ(RevealFormattedWithTexts[0], "\rThe document is formatted with \x01\x02%d\x03%s\x01%s.");
  // A name and its prompt are neighbours in one flat table, so they have to be added or removed
  // together.
  EXPECT_EQ(GoToTargets[14], "Table");
  EXPECT_EQ(GoToTargets[15], "&Enter table number:");
  EXPECT_EQ(FindLangTexts[0], "Search for text marked with the \"%s\" language");
  for (std::string_view reason : DisabledReasons) EXPECT_FALSE(reason.empty());
}

TEST(UITexts, FieldKindNamesCoverEveryUnnamedInsertableField) {
  int named = static_cast<int>(std::count_if(FieldKindNames.begin(), FieldKindNames.end(),
                                             [](std::string_view s) { return !s.empty(); }));
  // This count has to be raised when another field kind gets a name.
  EXPECT_EQ(named, 26);
  EXPECT_EQ(FieldKindNames[88], "Hyperlink");
  for (const TInsertableField& f : InsertableFields) {
    EXPECT_FALSE(f.Description.empty());
    // A field without a name of its own needs one under its kind, so FieldKind must also be a
    // valid index into that table.
    if (f.Name.empty()) {
      EXPECT_FALSE(FieldKindNames[f.FieldKind].empty()) << f.Description;
    }
  }
  EXPECT_EQ(InsertableFields[7].Switch, "\\p");
  EXPECT_EQ(InsertableFields[7].Name, "Document Filename (including path)");
  EXPECT_EQ(InsertableFields[23].Switch, "\\n");
}

TEST(UITexts, NamedColorsAreSortedByValue) {
  for (std::size_t i = 1; i < NamedColors.size(); ++i) {
    // Strictly less also rules out two names for one value. Blue is the highest byte, so it weighs
    // most in the order and red least.
    EXPECT_LT(NamedColors[i - 1].Color, NamedColors[i].Color) << NamedColors[i].Name;
  }
  EXPECT_EQ(NamedColors.front().Name, "Black");
  EXPECT_EQ(NamedColors[3].Color, 0x0000FFu);  // red is 0x00BBGGRR 0000FF
  EXPECT_EQ(NamedColors[3].Name, "Red");
  EXPECT_EQ(NamedColors.back().Color, 0xFFFFFFu);
}

TEST(UITexts, UnicodeBlocksAreOrderedAndDisjoint) {
  for (std::size_t i = 0; i < UnicodeBlocks.size(); ++i) {
    EXPECT_LE(UnicodeBlocks[i].First(), UnicodeBlocks[i].Last()) << UnicodeBlocks[i].Name;
    if (i > 0) {
      // Gaps between blocks are allowed, a shared code is not: the first block ends at 0x7F, so
      // the second may start at 0x80 at the earliest.
      EXPECT_LT(UnicodeBlocks[i - 1].Last(), UnicodeBlocks[i].First()) << UnicodeBlocks[i].Name;
    }
  }
  EXPECT_EQ(UnicodeBlocks[0].First(), 0x0020);
  EXPECT_EQ(UnicodeBlocks[0].Last(), 0x007F);
  EXPECT_EQ(UnicodeBlocks.back().Name, "Halfwidth and Fullwidth Forms");
  EXPECT_EQ(UnicodeBlocks.back().Last(), 0xFFEF);
}

TEST(UITexts, PageFormatsArePortraitWithTwoMarkedDimensions) {
  // Stops before the last entry, "custom", whose width is -1 and which has no size to compare.
  for (std::size_t i = 0; i + 1 < PageFormats.size(); ++i) {
    const TPageFormat& f = PageFormats[i];
    EXPECT_LE(f.Width, f.Height) << f.Name;
    EXPECT_EQ(countOf(f.Name, "^"), 4) << f.Name;
  }
  // In twips this is 8.5 by 11 inches: 12240 / 1440 = 8.5 and 15840 / 1440 = 11.
  EXPECT_EQ(PageFormats[0].Width, 12240);
  EXPECT_EQ(PageFormats[0].Height, 15840);
  EXPECT_EQ(PageFormats[9].PaperCode, 9);  // A4
  EXPECT_EQ(PageFormats.back().Name, "custom");
  EXPECT_EQ(PageFormats.back().Width, -1);
}

TEST(UITexts, BuiltInColorSchemesAreWholeColours) {
  EXPECT_EQ(BuiltInColorSchemes[0].Name, "Standard");
  EXPECT_TRUE(BuiltInColorSchemes[0].Colors.empty());
  for (std::size_t i = 1; i < BuiltInColorSchemes.size(); ++i) {
    std::string_view c = BuiltInColorSchemes[i].Colors;
    // A colour takes eight digits and a scheme holds at most 14 of them. Lower-case hex digits
    // fail the check below.
    EXPECT_EQ(c.size() % 8, 0u) << BuiltInColorSchemes[i].Name;
    EXPECT_LE(c.size(), 14u * 8);
    EXPECT_EQ(c.find_first_not_of("0123456789ABCDEF"), std::string_view::npos);
  }
  EXPECT_EQ(BuiltInColorSchemes[1].Colors.substr(0, 16), "00FFFF0000FFCC99");
}
