// The document's view for the pattern matcher.
#include <gtest/gtest.h>

#include "core/text/FontManager.h"
#include "document/model/Field.h"
#include "operations/Formatting.h"
#include "tests/operations/EditTestSupport.h"
#include "tests/document/TextDocFixture.h"
#include "ui/panels/find/DocSearchText.h"

TEST(DocSearchText, ParagraphTextKeepsSpecialCodes) {
  TTextDoc t;
  t.Add("a\tb \xE9\x0E");
  t.AddRow({"c"}, 0);
  t.Add("note", TParEnd::Mark, StoryFootnotes);
  TDocSearchText view(t.doc);
  EXPECT_EQ(view.GetParCount(), 4);
  EXPECT_EQ(view.GetParText(0), u"a\tb \u00E9\x0E\x02");
  EXPECT_EQ(view.GetParText(1), u"c\x04");
  EXPECT_EQ(view.GetParText(2), u"\x05");
  EXPECT_TRUE(view.IsWordSeparatorAt(0, 1));
  EXPECT_TRUE(view.IsWordSeparatorAt(0, 3));
  EXPECT_FALSE(view.IsWordSeparatorAt(0, 4));
  EXPECT_EQ(view.GetStoryOfPar(3), StoryFootnotes);
  EXPECT_EQ(view.GetMainAndNotesLastPar(), 3);
  t.doc.GetPar(1)->EditParFormat().Alignment = 2;
  EXPECT_EQ(view.GetParFormat(1).Alignment, 2);
  TCharFormat f{};
  view.GetCharFormatInPar(0, 0, f);
  EXPECT_EQ(f.Bold, DefaultCharFormat.Bold);
  EXPECT_EQ(view.GetNoteKindAt(0, 0), 0);
}

TEST(DocSearchText, CharacterFormatsAsTheStreamHasThem) {
  TDoc doc(false);
  edittest::Fill(doc, {"plain bold both italic", "next"});
  auto format = [&](std::int32_t from, std::int32_t to, int field) {
    TFragment range;
    MakeFragment(0, from, 0, to, range);
    TCharFormat f = UnsetCharFormat;
    f.Field(field) = 1;
    auto* op = new TOperation(&doc, unOperation);
    doc.BeginOperation(op);
    ApplyCharFormat(doc, nullptr, &range, f, 0);
    doc.EndOperation();
    doc.CommitOperation(op);
  };
  format(6, 15, cfBold);
  format(11, 22, cfItalic);
  TDocSearchText view(doc);
  for (std::int32_t par : {0, 1, 0})
    for (std::int32_t offset = 0; offset <= doc.GetPar(par)->GetLength(); ++offset) {
      TCharFormat seen, raw;
      view.GetCharFormatInPar(par, offset, seen);
      doc.GetRawCharFormatAt(par, offset, raw);
      EXPECT_TRUE(CharFormatsEqual(seen, raw)) << par << ":" << offset;
    }
}

// Each run of text is read in the code page of its font; characters in a
// symbol font separate words.
TEST(DocSearchText, TextIsReadInItsFontsCodePage) {
  TDoc doc(false);
  edittest::Fill(doc, {"a\xC0\xE9 b\xC0" "c"});
  const std::int32_t cyrillic = GetFontManager()->FindOrAddFont("Search Test Cyrillic", 204, false);
  const std::int32_t symbol = GetFontManager()->FindOrAddFont("Search Test Symbol", SYMBOL_CHARSET, false);
  // The runs are given the fonts' own character sets (a font change keeps
  // the text's character set unless told otherwise).
  doc.SetFlag(mfSymbolCharsetFont, true);
  auto font = [&](std::int32_t from, std::int32_t to, std::int32_t number) {
    TFragment range;
    MakeFragment(0, from, 0, to, range);
    TCharFormat f = UnsetCharFormat;
    f.Font = number;
    auto* op = new TOperation(&doc, unOperation);
    doc.BeginOperation(op);
    ApplyCharFormat(doc, nullptr, &range, f, 0);
    doc.EndOperation();
    doc.CommitOperation(op);
  };
  font(1, 3, cyrillic);
  font(5, 6, symbol);
  TDocSearchText view(doc);
  // Windows-1251 0xC0 and 0xE9 are the Cyrillic A and short i; 0xC0 is A
  // with grave in Windows-1252, which symbol fonts are read in.
  EXPECT_EQ(view.GetParText(0), u"a\u0410\u0439 b\u00C0c\x02");
  EXPECT_FALSE(view.IsWordSeparatorAt(0, 1));
  EXPECT_FALSE(view.IsWordSeparatorAt(0, 4));
  EXPECT_TRUE(view.IsWordSeparatorAt(0, 5));
  EXPECT_FALSE(view.IsWordSeparatorAt(0, 6));
}
