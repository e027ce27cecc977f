/*
 * Checks the English wording that DescribeFormat gives for character and paragraph formats, and
 * the style descriptions that GetDescription builds. The format tests begin with records whose
 * fields are all unset, set one or a few, and compare the whole text, so a surplus item fails just
 * like a missing one. Flags change the wording: they add negative states, color samples,
 * non-breaking spaces or the default font and size. The fixture fixes the unit to points through a
 * global callback, on which each expected "pt" depends.
 */
#include "document/model/FormatWords.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/FontManager.h"
#include "core/text/Units.h"
#include "document/model/AutoList.h"
#include "document/model/RefTable.h"
#include "document/model/Styles.h"
#include "document/model/Tabs.h"

namespace {

// Starts from an empty string and separates items with "; ". A reference table is needed only when
// the paragraph format names a list, because the list id is resolved through it.
std::string describe(const TCharFormat& cf, const TParFormat& pf, std::uint32_t flags = 0,
                     const TDocRefTable* refs = nullptr) {
  std::string text;
  DescribeFormat(cf, pf, "; ", text, flags, refs);
  return text;
}

// The service callbacks are global, so TearDown clears them for the tests that follow. That
// includes HotKeyToText, which a test body may have set.
struct InPoints : ::testing::Test {
  void SetUp() override { StyleServices().Measurements = [] { return muPoint; }; }
  void TearDown() override {
    StyleServices().Measurements = nullptr;
    StyleServices().HotKeyToText = nullptr;
  }
};

// Units differ by field. Size and kerning are in half points (21 gives 10.5, while kerning 23 is
// cut down to 11), spacing is in twentieths of a point (30 gives 1.5), and raise is in whole
// points. Colors keep red in the low byte, so 0x0000FF is red and its sample carries the decimal
// 255. That literal is split after \x13 because the digits would otherwise extend the hex escape.
TEST_F(InPoints, CharacterItems) {
  struct Case {
    TCharFormatField field;
    std::int32_t value;
    std::uint32_t flags;
    const char* text;
  } cases[] = {
      {cfSize, 21, 0, "font size: 10.5 pt"},
      {cfBold, 0, 0, "not bold"},
      {cfItalic, 1, 0, "italic"},
      {cfStrike, 0, 0, ""},  // double strike unset: nothing without flag bit 1
      {cfStrike, 0, dfNegativeStates, "not strike"},
      {cfDoubleStrike, 0, 0, ""},
      {cfDoubleStrike, 0, dfNegativeStates, "not double strike"},
      {cfUnderline, 11, 0, "wave underline"},
      {cfUnderline, 5, 0, ""},  // no name for that kind
      {cfUnderlineColor, 0x0000FF, 0, "underline color: red"},
      {cfSmallCaps, 0, 0, "no small caps"},
      {cfEngrave, 1, 0, "engrave"},
      {cfColor, AutoColor, 0, "font color: auto"},
      {cfColor, 0x0000FF, dfColorSamples, "font color: \x13" "255\x13 red"},
      {cfHighlight, AnyHighlight, 0, "highlight color: (Any)"},
      {cfHighlight, AutoColor, dfColorSamples, "highlight color: (None)"},
      {cfScript, 2, 0, "subscript"},
      {cfScale, 100, 0, "no character scaling"},
      {cfScale, 150, 0, "character scale: 150%"},
      {cfSpacing, 0, 0, "normal character spacing"},
      {cfSpacing, 30, 0, "character spacing: 1.5 pt"},
      {cfSpacing, -30, dfNonBreaking, "character spacing: -1.5\xA0pt"},
      {cfRaise, -3, 0, "vertical offset down: 3 pt"},
      {cfRaise, 2, 0, "vertical offset up: 2 pt"},
      {cfKerning, 23, 0, "kerning: 11 pt and greater"},
      {cfKerning, 0, 0, "no kerning"},
      {cfCharStyle, 3, 0, ""},
      {cfLanguage, 1033, 0, ""},
  };
  for (const auto& c : cases) {
    // A fresh record for each row keeps the field of the previous row out of the text.
    TCharFormat cf = UnsetCharFormat;
    cf.Field(c.field) = c.value;
    EXPECT_EQ(describe(cf, UnsetParFormat, c.flags), c.text) << c.field << " " << c.value;
  }
}

// Bold is set before size but described after it: the order of the items is fixed by
// DescribeFormat, not by the caller.
TEST_F(InPoints, CharacterOrderDefaultsAndNonBreakingNames) {
  TCharFormat cf = UnsetCharFormat;
  cf.Bold = 1;
  cf.Size = 24;
  EXPECT_EQ(describe(cf, UnsetParFormat), "font size: 12 pt; bold");
  EXPECT_EQ(describe(UnsetCharFormat, UnsetParFormat), "");
  // Taking the face from the font table makes the check hold whichever font the default record
  // points to.
  const std::string arial = GetFontManager()->GetFont(DefaultCharFormat.Font)->Name;
  // Half points are halved in whole numbers here, 24 giving 12. An odd default size would need the
  // ".5" in the expected text.
  EXPECT_EQ(describe(UnsetCharFormat, UnsetParFormat, dfDefaultFontAndSize),
            "font: " + arial + "; font size: " + std::to_string(DefaultCharFormat.Size / 2) + " pt");
  cf = UnsetCharFormat;
  cf.Font = GetFontManager()->FindOrAddFont("Times New Roman", ANSI_CHARSET, false);
  // Only the spaces inside the name become \xA0; the one after "font:" stays a plain space.
  EXPECT_EQ(describe(cf, UnsetParFormat, dfNonBreaking), "font: Times\xA0New\xA0Roman");
  EXPECT_EQ(describe(cf, UnsetParFormat), "font: Times New Roman");
}

// Lengths are in twentieths of a point. With an outdent the left indent is given where the first
// line starts: 720 - 360 = 360, or 18 pt, whereas a positive first indent leaves it at 36 pt. Line
// spacing with multiple 1 is measured against 240, so 300 is 1.25 lines. With multiple 0 a
// negative value means exactly and a positive one at least.
TEST_F(InPoints, ParagraphItems) {
  TTabTable tabs;
  tabs.AddStop(MakeTabStop(720, taLeft, 0));
  tabs.AddStop(MakeTabStop(1440, taDecimal, 0));
  tabs.AddStop(MakeTabStop(2000, taBar, 0));
  // The format stores the index of a shared tab table, not the stops themselves; -1 stands for no
  // table. A left-aligned stop is named by its position alone, the other kinds add a word.
  const std::int32_t table = GetTabManager()->FindOrAddTable(tabs);
  struct Case {
    // A list of fields, because indents and line spacing get their wording from two fields
    // together.
    std::vector<std::pair<TParFormatField, std::int32_t>> fields;
    std::uint32_t flags;
    std::string text;
  } cases[] = {
      {{{pfFirstIndent, -360}, {pfLeftIndent, 720}}, 0, "first line outdent: 18 pt; left indent: 18 pt"},
      {{{pfFirstIndent, 0}}, 0, "no first line indent/outdent"},
      {{{pfFirstIndent, 200}, {pfLeftIndent, 720}}, 0, "first line indent: 10 pt; left indent: 36 pt"},
      {{{pfLineSpacing, 360}, {pfLineMultiple, 1}}, 0, "1.5 lines spacing"},
      {{{pfLineSpacing, 300}, {pfLineMultiple, 1}}, 0, "single line spacing multiple: 1.25"},
      {{{pfLineSpacing, -240}, {pfLineMultiple, 0}}, 0, "line spacing exactly: 12 pt"},
      {{{pfLineSpacing, 250}, {pfLineMultiple, 0}}, 0, "line spacing at least: 12.5 pt"},
      {{{pfLineSpacing, 250}}, 0, ""},  // spacing without its kind is not described
      {{{pfRightIndent, 1440}}, 0, "right indent: 72 pt"},
      {{{pfAlignment, 3}}, 0, "justified alignment"},
      {{{pfAlignment, 1}}, 0, "centered alignment"},
      {{{pfKeepWithNext, 0}, {pfWidowControl, 1}}, 0, "do not keep with next paragraph; widow/orphan control"},
      {{{pfNoHyphenation, 0}}, 0, "\"do not hyphenate\" turned off"},
      {{{pfSpaceBefore, -20}}, 0, "spacing before: Auto"},
      {{{pfSpaceAfter, 120}}, dfNonBreaking, "spacing after: 6\xA0pt"},
      {{{pfContextualSpacing, 1}}, 0, "don't add space between paragraphs of the same style"},
      {{{pfOutlineLevel, 9}}, 0, "outline level: body text"},
      {{{pfOutlineLevel, 0}}, 0, "outline level: 1"},
      {{{pfTabTable, -1}}, 0, ""},
      {{{pfTabTable, -1}}, dfNegativeStates, "no tab stops"},
      {{{pfTabTable, table}}, 0, "tab stops: 36 pt, 72 pt decimal, 100 pt bar"},
      {{{pfStyleIndex, 2}, {pfListLevel, 1}, {pfInTable, 1}}, 0, ""},
  };
  for (const auto& c : cases) {
    TParFormat pf = UnsetParFormat;
    for (const auto& [field, value] : c.fields) pf.Field(field) = value;
    EXPECT_EQ(describe(UnsetCharFormat, pf, c.flags), c.text);
  }
}

// The list field holds an id handed out by the reference table, so each list is registered before
// the format can name it.
TEST_F(InPoints, ListItems) {
  TDocRefTable refs;
  TAutoList bullets, outline;
  bullets.SingleLevel = 1;
  for (auto& level : bullets.LevelDefs) level.NumberStyle = nsFirstBullet;
  outline.LevelDefs[0].NumberStyle = nsDecimal;
  outline.LevelDefs[1].NumberStyle = nsLowerLetter;
  TParFormat pf = UnsetParFormat;
  pf.List = refs.Add(&bullets);
  EXPECT_EQ(describe(UnsetCharFormat, pf, 0, &refs), "simple bulleted list");
  pf.List = refs.Add(&outline);
  // Levels count from zero, so 1 reads as "level 2". The simple list above is described without a
  // level.
  pf.ListLevel = 1;
  EXPECT_EQ(describe(UnsetCharFormat, pf, 0, &refs), "outline list (level 2)");
}

TEST_F(InPoints, StyleDescriptions) {
  TStyleList l(nullptr);
  // Works on its own list filled from the built-in styles, so the styles added below go into this
  // list.
  l.Assign(*GetStyleManager()->BuiltInStyles);
  TStyle* s = new TStyle(&l);
  s->Name = s->DisplayName = "Quote";
  // An index into the list; the full description shows that style's name, "Normal", as the base.
  s->BasedOn = 0;
  s->CharFormat.Italic = 1;
  s->CharFormat.Size = 24;
  l.Add(s);
  std::string text;
  // False gives only the style's own formatting, true puts the base in front. The same string is
  // passed each time and the earlier text is replaced, not appended to. Measures get non-breaking
  // spaces without the caller asking.
  s->GetDescription(false, text);
  EXPECT_EQ(text, "font size: 12\xA0pt; italic");
  s->GetDescription(true, text);
  EXPECT_EQ(text, "Normal + font size: 12\xA0pt; italic");
  s->HotKey = 0x4051;
  // The callback ignores its argument, so the text does not depend on the key value.
  StyleServices().HotKeyToText = [](std::int32_t) { return std::string("Ctrl+Q"); };
  s->GetDescription(true, text);
  EXPECT_EQ(text, "Normal + font size: 12\xA0pt; italic\r\nHot key: Ctrl+Q");
  TStyle* bare = new TStyle(&l);
  bare->Name = bare->DisplayName = "Bare";
  bare->BasedOn = 0;
  l.Add(bare);
  bare->GetDescription(true, text);
  // With nothing of its own the style shows just the base name, with no dangling " + " and no hot
  // key line.
  EXPECT_EQ(text, "Normal");
  // A style of its own gets the default font and size in the full description.
  l.GetStyle(12)->GetDescription(true, text);  // TOC Title: size 24, bold
  // The name of the default font is left open, so only the start and the size and bold part are
  // compared.
  EXPECT_EQ(text.substr(0, 6), "font: ");
  EXPECT_NE(text.find("font size: 12\xA0pt; bold"), std::string::npos);
}

}  // namespace
