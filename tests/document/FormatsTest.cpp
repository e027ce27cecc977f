/*
 * Checks the format records and the operations that combine them. FormatUnset marks a field that
 * has no single value: merging turns differing fields into it, filling replaces it from a second
 * record, and subtracting puts it where a format only repeats its base. Fonts get special
 * treatment, since two table entries may share a face and differ in charset. The predefined
 * records and the paragraph format clipboard are global, so a change made by one test is visible
 * to the next.
 */
#include "document/model/Formats.h"

#include <gtest/gtest.h>

#include "core/containers/Memory.h"
#include "core/text/FontManager.h"

// "None" is written differently by field: -1 for the character style and the tab table, 0 for the
// list, AutoColor for the highlight. None of these is FormatUnset, so filling does not replace
// them.
TEST(Formats, DefaultRecords) {
  EXPECT_EQ(DefaultCharFormat.Size, 24);
  EXPECT_EQ(DefaultCharFormat.Font, 0);
  EXPECT_EQ(DefaultCharFormat.CharStyle, -1);
  EXPECT_EQ(DefaultCharFormat.Highlight, AutoColor);
  EXPECT_EQ(DefaultCharFormat.Scale, 100);
  EXPECT_TRUE(IsCharFormatUnset(UnsetCharFormat));
  // Font and size stay open and can be filled in later, while language 0 and the automatic color
  // are real values that a fill leaves alone.
  EXPECT_EQ(PlainCharFormat.Font, FormatUnset);
  EXPECT_EQ(PlainCharFormat.Size, FormatUnset);
  EXPECT_EQ(PlainCharFormat.Language, 0);
  EXPECT_EQ(PlainCharFormat.Color, AutoColor);
  EXPECT_EQ(BoldCharFormat.Bold, 1);
  EXPECT_EQ(DefaultParFormat.LineSpacing, 240);
  EXPECT_EQ(DefaultParFormat.OutlineLevel, 9);
  EXPECT_EQ(DefaultParFormat.TabTable, -1);
  EXPECT_EQ(DefaultParFormat.List, 0);
  EXPECT_TRUE(IsParFormatUnset(UnsetParFormat));
  EXPECT_EQ(PardParFormat.LeftIndent, FormatUnset);
  EXPECT_EQ(PardParFormat.SpaceBefore, 0);
  EXPECT_EQ(WriterParFormat.WidowControl, 1);
  EXPECT_EQ(CellParFormat.InTable, 1);
}

// Initialization writes the language into the default, layout and bold records, but the plain
// record keeps 0.
TEST(Formats, InitTakesTheDefaultLanguage) {
  InitFormatRecords(1031);
  EXPECT_EQ(DefaultCharFormat.Language, 1031);
  EXPECT_EQ(LayoutCharFormat.Language, 1031);
  EXPECT_EQ(BoldCharFormat.Language, 1031);
  EXPECT_EQ(PlainCharFormat.Language, 0);
  // The records are global; without this call 1031 would stay in them for tests that run later.
  InitFormatRecords(1033);
}

// The two charsets give separate font indexes, so strict equality fails. Merging compares the
// faces instead and keeps the index already in the accumulator; only a different face makes the
// font mixed.
TEST(Formats, MergeKeepsFontOfTheSameFace) {
  TFontManager* fm = GetFontManager();
  const std::int32_t western = fm->FindOrAddFont("Liberation Sans", 0, false);
  const std::int32_t cyrillic = fm->FindOrAddFont("Liberation Sans", 204, false);
  const std::int32_t other = fm->FindOrAddFont("Liberation Serif", 0, false);
  TCharFormat a = DefaultCharFormat, b = DefaultCharFormat;
  a.Font = western;
  b.Font = cyrillic;
  EXPECT_FALSE(CharFormatsEqual(a, b));
  TCharFormat acc = a;
  MergeCharFormat(acc, b);
  EXPECT_EQ(acc.Font, western);
  EXPECT_TRUE(CharFormatsEqual(acc, a));
  b.Font = other;
  acc = a;
  MergeCharFormat(acc, b);
  EXPECT_EQ(acc.Font, FormatUnset);
}

// The first argument accumulates the result in place, as when a selection is reduced to its common
// format. Fields that agree, such as size 24, keep their value.
TEST(Formats, MergeToMixed) {
  TCharFormat acc = DefaultCharFormat, b = DefaultCharFormat;
  b.Bold = 1;
  b.Color = 0x0000FF;
  MergeCharFormat(acc, b);
  EXPECT_EQ(acc.Bold, FormatUnset);
  EXPECT_EQ(acc.Color, FormatUnset);
  EXPECT_EQ(acc.Size, 24);
  // Once mixed stays mixed, and an unset side makes the field unset.
  MergeCharFormat(acc, DefaultCharFormat);
  EXPECT_EQ(acc.Bold, FormatUnset);
  TCharFormat unsetSize = DefaultCharFormat;
  unsetSize.Size = FormatUnset;
  MergeCharFormat(acc, unsetSize);
  EXPECT_EQ(acc.Size, FormatUnset);
  // Font agreement goes by face, so the unset index, which names no font, is a case of its own.
  TCharFormat fontUnset = DefaultCharFormat;
  fontUnset.Font = FormatUnset;
  TCharFormat acc2 = DefaultCharFormat;
  MergeCharFormat(acc2, fontUnset);
  EXPECT_EQ(acc2.Font, FormatUnset);

  TParFormat pacc = DefaultParFormat, pb = DefaultParFormat;
  pb.Alignment = 3;
  pb.List = 7;
  MergeParFormat(pacc, pb);
  EXPECT_EQ(pacc.Alignment, FormatUnset);
  EXPECT_EQ(pacc.List, FormatUnset);
  EXPECT_EQ(pacc.LineSpacing, 240);
}

// A field that is unset on both sides stays unset, which leaves it open for a later fill from
// another source.
TEST(Formats, FillNeverOverwritesAndNeverCopiesUnset) {
  TCharFormat fmt = UnsetCharFormat;
  fmt.Bold = 1;
  TCharFormat source = DefaultCharFormat;
  source.Italic = FormatUnset;
  FillUnsetCharFormat(fmt, source);
  EXPECT_EQ(fmt.Bold, 1);
  EXPECT_EQ(fmt.Italic, FormatUnset);
  EXPECT_EQ(fmt.Size, 24);

  TParFormat pf = UnsetParFormat;
  pf.LeftIndent = 360;
  FillUnsetParFormat(pf, DefaultParFormat);
  EXPECT_EQ(pf.LeftIndent, 360);
  // Comparing with the default record plus the one changed indent checks all the other fields at
  // once.
  EXPECT_TRUE(ParFormatsEqual(pf, [] {
    TParFormat p = DefaultParFormat;
    p.LeftIndent = 360;
    return p;
  }()));
}

// The fonts differ in charset only, so the font counts as inherited and is dropped. Bold differs
// from the base and stays; the equal size goes.
TEST(Formats, SubtractCharFormatLeavesDirectFormatting) {
  TFontManager* fm = GetFontManager();
  TCharFormat fmt = DefaultCharFormat, base = DefaultCharFormat;
  fmt.Font = fm->FindOrAddFont("Liberation Sans", 204, false);
  base.Font = fm->FindOrAddFont("Liberation Sans", 0, false);
  fmt.Bold = 1;
  SubtractCharFormat(fmt, base);
  EXPECT_EQ(fmt.Font, FormatUnset);
  EXPECT_EQ(fmt.Bold, 1);
  EXPECT_EQ(fmt.Size, FormatUnset);
}

// First and left indent depend on each other. An outdent of -360 keeps its left indent of 720
// although the base has the same, and a first indent of 360 stays when only the left one changed.
// A first indent of zero that equals the base is still dropped, as the first row shows.
TEST(Formats, SubtractParFormatTreatsPairsAsUnits) {
  struct Case {
    std::int32_t first, left, baseFirst, baseLeft, wantFirst, wantLeft;
  };
  const Case cases[] = {
      {0, 720, 0, 0, FormatUnset, 720},
      {0, 0, 0, 0, FormatUnset, FormatUnset},
      {-360, 720, 0, 720, -360, 720},
      {360, 0, 360, 720, 360, 0},
  };
  for (const auto& c : cases) {
    TParFormat fmt = DefaultParFormat, base = DefaultParFormat;
    fmt.FirstIndent = c.first;
    fmt.LeftIndent = c.left;
    base.FirstIndent = c.baseFirst;
    base.LeftIndent = c.baseLeft;
    SubtractParFormat(fmt, base);
    EXPECT_EQ(fmt.FirstIndent, c.wantFirst);
    EXPECT_EQ(fmt.LeftIndent, c.wantLeft);
  }
  TParFormat fmt = DefaultParFormat, base = DefaultParFormat;
  fmt.LineSpacing = 360;
  SubtractParFormat(fmt, base);
  EXPECT_EQ(fmt.LineSpacing, 360);
  // The multiple equals the base yet is kept, because 360 means 1.5 lines only together with it.
  EXPECT_EQ(fmt.LineMultiple, 1);
  EXPECT_EQ(fmt.Alignment, FormatUnset);
  // Without any difference both pairs vanish too, so the result is entirely unset.
  fmt = DefaultParFormat;
  SubtractParFormat(fmt, base);
  EXPECT_TRUE(IsParFormatUnset(fmt));
}

// Black is the color value 0, so no highlight needs a value other than zero.
TEST(Formats, HighlightNoneIsNotBlack) {
  TCharFormat none = DefaultCharFormat, black = DefaultCharFormat;
  black.Highlight = 0;
  EXPECT_NE(none.Highlight, black.Highlight);
  EXPECT_FALSE(CharFormatsEqual(none, black));
}

// Access by index and by name must reach the same member, so the field constants and the record
// layout have to change together.
TEST(Formats, FieldIndexMatchesNames) {
  TCharFormat f = UnsetCharFormat;
  f.Field(cfLanguage) = 1036;
  f.Field(cfRaise) = 3;
  EXPECT_EQ(f.Language, 1036);
  EXPECT_EQ(f.Raise, 3);
  TParFormat p = UnsetParFormat;
  p.Field(pfInTable) = 1;
  EXPECT_EQ(p.InTable, 1);
  std::int32_t fields[3] = {1, 2, 3};
  // The count is in fields, not bytes: with 2 the third element keeps its value.
  FillUnset(fields, 2);
  EXPECT_EQ(fields[1], FormatUnset);
  EXPECT_EQ(fields[2], 3);
}

// One test asks whether all fields are unset, the other whether at least one is. A record with
// only bold set answers no to the first and yes to the second.
TEST(Formats, UnsetFieldsAndTheParagraphFormatClipboard) {
  TCharFormat c = UnsetCharFormat;
  EXPECT_TRUE(IsCharFormatUnset(c));
  EXPECT_TRUE(CharFormatHasUnset(c));
  c.Bold = 1;
  EXPECT_FALSE(IsCharFormatUnset(c));
  EXPECT_TRUE(CharFormatHasUnset(c));
  EXPECT_FALSE(CharFormatHasUnset(DefaultCharFormat));

  // The copied paragraph format keeps neither style nor list nor table.
  TParFormat p = DefaultParFormat;
  p.Alignment = 2;
  p.StyleIndex = 3;
  p.OutlineLevel = 1;
  p.TabTable = 5;
  p.List = 7;
  p.ListLevel = 2;
  p.InTable = 1;
  // Cleared first, so that the 1 below can only come from the copy.
  ParFormatClipboard.Valid = 0;
  SetParFormatClipboard(p, "Heading 2");
  EXPECT_EQ(ParFormatClipboard.Valid, 1);
  EXPECT_EQ(ParFormatClipboard.StyleName, "Heading 2");
  EXPECT_EQ(ParFormatClipboard.ParFormat.Alignment, 2);
  // Tab stops do travel with the copy; of the table data it is the InTable field that is dropped.
  EXPECT_EQ(ParFormatClipboard.ParFormat.TabTable, 5);
  for (int f : {pfStyleIndex, pfOutlineLevel, pfList, pfListLevel, pfInTable})
    EXPECT_EQ(ParFormatClipboard.ParFormat.Field(f), FormatUnset) << f;
  // Stops the test here if there is no buffer, since the next line writes through the pointer.
  ASSERT_TRUE(ParFormatClipboard.CellFormats);
  ParFormatClipboard.CellFormats->AppendInteger(42);
  // A new copy has to empty the cell formats, or those of an earlier copy would be kept beside the
  // new paragraph format.
  SetParFormatClipboard(p, "");
  EXPECT_EQ(ParFormatClipboard.CellFormats->Size, 0);
}
