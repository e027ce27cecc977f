/*
 * Checks the page and column arithmetic, in twips, and the section code built on it.
 * InitPageParams fills a TPageParams, ValidatePageParams clamps it in place, and GetColumnExtent
 * and NormalizeColumnWidths divide its TextWidth among the columns of a TSectFormat. Sections are
 * then defaulted, assigned and looked up by paragraph, their formats are merged, and the choices
 * of an apply-to list are worked out from the state of the selection. Many expected values are
 * literal results, so a change in rounding or in the order of clamping shows as a different
 * number.
 */
#include "document/model/Section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// The defaults go in first, so fields that have no argument here still hold defined values.
// Nothing is clamped: sizes outside the limits have to reach ValidatePageParams as they were
// given.
TPageParams page(std::int32_t w, std::int32_t h, std::int32_t l, std::int32_t r, std::int32_t t, std::int32_t b,
                 std::int32_t hd = 720, std::int32_t fd = 720) {
  TPageParams p;
  InitPageParams(p);
  p.PageWidth = w;
  p.PageHeight = h;
  p.LeftMargin = l;
  p.RightMargin = r;
  p.TopMargin = t;
  p.BottomMargin = b;
  p.HeaderDistance = hd;
  p.FooterDistance = fd;
  return p;
}

TEST(PageParams, Defaults) {
  TPageParams p;
  // Filling the record with nonzero bytes first keeps a field that InitPageParams misses from
  // passing because the stack happened to hold zero.
  std::memset(&p, 0x55, sizeof p);
  InitPageParams(p);
  EXPECT_EQ(p.PageWidth, 12240);
  EXPECT_EQ(p.PageHeight, 15840);
  EXPECT_EQ(p.LeftMargin, 1800);
  EXPECT_EQ(p.RightMargin, 1800);
  EXPECT_EQ(p.TopMargin, 1440);
  EXPECT_EQ(p.BottomMargin, 1440);
  EXPECT_EQ(p.HeaderDistance, 720);
  EXPECT_EQ(p.FooterDistance, 720);
  // Derived from the page and its side margins: 12240 - 1800 - 1800.
  EXPECT_EQ(p.TextWidth, 8640);
  EXPECT_EQ(p.Landscape, 0);
  EXPECT_EQ(p.MirrorMargins + p.FacingPages + p.TitlePage, 0);
  EXPECT_EQ(p.PageWidthPx, 0);
}

TEST(PageParams, ValidateClampsToLimits) {
  // The first member is the raw input, the rest what must remain after clamping. The left margin
  // is served before the right and the top before the bottom, with 180 twips kept for text. A left
  // margin of 30000 on a 12240 page becomes 12060 and leaves 0 for the right; 6000 and 6200 become
  // 6000 and 12240 - 6000 - 180 = 6060.
  struct Case {
    TPageParams in;
    std::int32_t w, h, l, r, t, b, hd, fd, result;
  } cases[] = {
      // Sizes limited to 1440-31680 twips.
      {page(1000, 40000, 0, 0, 0, 0), 1440, 31680, 0, 0, 0, 0, 720, 720, 12672},
      {page(31680, 1440, 0, 0, 0, 0, 0, 0), 31680, 1440, 0, 0, 0, 0, 0, 0, 576},
      {page(31681, 1439, 0, 0, 0, 0, 0, 0), 31680, 1440, 0, 0, 0, 0, 0, 0, 576},
      // A left margin leaving less than 180 twips; the right margin then gets nothing.
      {page(12240, 15840, 30000, 1800, 1440, 1440), 12240, 15840, 12060, 0, 1440, 1440, 720, 720, 6336},
      {page(12240, 15840, 6000, 6200, 1440, 1440), 12240, 15840, 6000, 6060, 1440, 1440, 720, 720, 6336},
      {page(12240, 15840, -5, -1, 20000, 20000), 12240, 15840, 0, 0, 15660, 0, 720, 720, 6336},
      // Header and footer distances within 0..40 % of the page height.
      {page(12240, 15840, 1800, 1800, 1440, 1440, 9000, -20), 12240, 15840, 1800, 1800, 1440, 1440, 6336, 0, 6336},
      {page(12240, 10000, 1800, 1800, 1440, 1440, 4000, 4001), 12240, 10000, 1800, 1800, 1440, 1440, 4000, 4000, 4000},
  };
  for (auto& c : cases) {
    TPageParams p = c.in;
    // The call changes p in place and returns the greatest header or footer distance allowed, 40 %
    // of the height after clamping. A height of 40000 is cut to 31680 first and so gives 12672; a
    // height of 10000 gives 4000, which cuts a footer distance of 4001.
    const std::int32_t result = ValidatePageParams(p);
    EXPECT_EQ(p.PageWidth, c.w);
    EXPECT_EQ(p.PageHeight, c.h);
    EXPECT_EQ(p.LeftMargin, c.l);
    EXPECT_EQ(p.RightMargin, c.r);
    EXPECT_EQ(p.TopMargin, c.t);
    EXPECT_EQ(p.BottomMargin, c.b);
    EXPECT_EQ(p.HeaderDistance, c.hd);
    EXPECT_EQ(p.FooterDistance, c.fd);
    EXPECT_EQ(result, c.result);
  }
}

TEST(Columns, EqualColumnGeometry) {
  TPageParams p;
  InitPageParams(p);  // text width 8640
  TSectFormat f;
  // With three columns, 70 % of 8640 is 6048, or 3024 for each of two gaps, and the remaining 2592
  // makes columns 864 wide. Left and Right reach half a gap beyond the column, except at the outer
  // edges of the first and last one. With 64 columns the gap is 6048 / 63 = 96 and the width 2592
  // / 64 is cut to 40, so the last column ends at 8608, short of the text width.
  struct Case {
    std::int32_t count, spacing, index;
    TColumnExtent expected;
  } cases[] = {
      // The spacing is cut to 70 % of the text width shared by the gaps.
      {3, 20000, 0, {0, 864, 3024, 0, 864 + 1512}},
      {3, 20000, 1, {3888, 864, 3024, 3888 - 1512, 3888 + 864 + 1512}},
      {3, 20000, 2, {7776, 864, 3024, 7776 - 1512, 7776 + 864}},
      {2, 720, 1, {4680, 3960, 720, 4320, 8640}},
      {64, 720, 63, {63 * 136, 40, 96, 63 * 136 - 48, 63 * 136 + 40}},
      {1, 720, 0, {0, 8640, 0, 0, 8640}},
  };
  for (const auto& c : cases) {
    f.ColumnCount = c.count;
    f.ColumnSpacing = c.spacing;
    TColumnExtent col;
    GetColumnExtent(f, p, c.index, col);
    EXPECT_EQ(col.X, c.expected.X) << c.count << "/" << c.index;
    EXPECT_EQ(col.Width, c.expected.Width) << c.count << "/" << c.index;
    EXPECT_EQ(col.Gap, c.expected.Gap) << c.count << "/" << c.index;
    EXPECT_EQ(col.Left, c.expected.Left) << c.count << "/" << c.index;
    EXPECT_EQ(col.Right, c.expected.Right) << c.count << "/" << c.index;
  }
}

TEST(Columns, CountsOutsideLimitsDoNotBreakGeometry) {
  TPageParams p;
  InitPageParams(p);
  TSectFormat f;
  // The last value is the one MergeSectFormat leaves in a field whose values differ, so a merged
  // format can carry it as its column count.
  for (std::int32_t count : {0, -3, 65, 1000, static_cast<std::int32_t>(0x80000000u)}) {
    f.ColumnCount = count;
    TColumnExtent col;
    // Index 70 is beyond the column count in all but one case, so the index has to be limited as
    // well as the count.
    GetColumnExtent(f, p, 70, col);
    EXPECT_GE(col.Width, 0) << count;
    EXPECT_LE(col.X + col.Width, p.TextWidth) << count;
  }
}

TEST(Columns, UnequalColumnsAndNormalizing) {
  TPageParams p;
  InitPageParams(p);
  TSectFormat f;
  f.EqualColumns = 0;
  f.ColumnCount = 3;
  f.Columns[0].Width = 1000;
  f.Columns[0].Gap = 400;
  f.Columns[1].Width = 2000;
  f.Columns[1].Gap = 600;
  f.Columns[2].Width = 1000;
  f.Columns[2].Gap = 9999;  // the last gap counts for nothing
  TColumnExtent col;
  // The second column starts at 1000 + 400. Its left bound lies half of the 400 gap before that,
  // its right bound half of its own 600 gap after its end: 1400 + 2000 + 300.
  GetColumnExtent(f, p, 1, col);
  EXPECT_EQ(col.X, 1400);
  EXPECT_EQ(col.Left, 1200);
  EXPECT_EQ(col.Right, 3700);
  // Widths keep their proportions: together they are 4000 and must fill 7640, so 1000 becomes 1000
  // * 7640 / 4000 = 1910.
  NormalizeColumnWidths(f, p);  // widths fill 8640 - 1000 of spaces
  EXPECT_EQ(f.Columns[0].Width, 1910);
  EXPECT_EQ(f.Columns[1].Width, 3820);
  EXPECT_EQ(f.Columns[2].Width, 1910);
  const TSectFormat before = f;
  NormalizeColumnWidths(f, p);  // already filling: unchanged
  EXPECT_EQ(f.Columns[1].Width, before.Columns[1].Width);
  // Columns without width stay as they are instead of dividing by zero.
  for (auto& c : f.Columns) c.Width = 0;
  NormalizeColumnWidths(f, p);
  EXPECT_EQ(f.Columns[0].Width, 0);
}

TEST(Sections, DefaultsAndAssign) {
  TSection s(nullptr);
  EXPECT_EQ(s.SectFormat.BreakKind, bkNewPage);
  EXPECT_EQ(s.SectFormat.ColumnCount, 1);
  EXPECT_EQ(s.SectFormat.EqualColumns, 1);
  EXPECT_EQ(s.SectFormat.ColumnSpacing, 720);
  EXPECT_EQ(s.PageParams.PageWidth, 12240);
  EXPECT_EQ(s.PageNumberFormat, pnDecimal);
  EXPECT_EQ(s.PageNumberStart, -1);
  EXPECT_EQ(s.FootnoteSettings.Position, npBottomOfPage);
  EXPECT_EQ(s.FootnoteSettings.NumberingStyle, nnArabic);
  EXPECT_EQ(s.FootnoteSettings.StartNumber, 1);
  EXPECT_EQ(s.EndnoteSettings.Position, npEndOfDocument);
  EXPECT_EQ(s.EndnoteSettings.NumberingStyle, nnLowerRoman);
  EXPECT_EQ(s.PageCount, 1);
  EXPECT_EQ(s.RefFieldKind(), -1);

  TSection t(nullptr);
  // Set before Assign, so that an Assign which copied these two fields would overwrite them and
  // fail the checks at the end.
  t.Number = 4;
  t.FirstPar = 10;
  s.SectFormat.ColumnCount = 3;
  s.PageParams.Landscape = 1;
  s.PageNumberStart = 5;
  s.EndnoteSettings.Restart = nrEachSection;
  t.Assign(s);
  EXPECT_EQ(t.SectFormat.ColumnCount, 3);
  EXPECT_EQ(t.PageParams.Landscape, 1);
  EXPECT_EQ(t.PageNumberStart, 5);
  EXPECT_EQ(t.EndnoteSettings.Restart, nrEachSection);
  EXPECT_EQ(t.Number, 4);  // number and paragraph range are the section's own
  EXPECT_EQ(t.FirstPar, 10);
}

TEST(Sections, LookupOfParagraphSection) {
  std::vector<std::unique_ptr<TSection>> owned;
  // The list holds plain pointers while the vector owns the sections. They are added in ascending
  // paragraph order, with no paragraph left between one range and the next.
  TList byStart;
  const std::int32_t bounds[][2] = {{0, 4}, {5, 5}, {6, 20}};
  for (const auto& b : bounds) {
    owned.push_back(std::make_unique<TSection>(nullptr));
    owned.back()->FirstPar = b[0];
    owned.back()->LastPar = b[1];
    byStart.Add(owned.back().get());
  }
  // Both bounds belong to the section: paragraphs 0 and 4 give the first one, and paragraph 5
  // alone makes up the second.
  EXPECT_EQ(FindSectionOfPar(byStart, 0), owned[0].get());
  EXPECT_EQ(FindSectionOfPar(byStart, 4), owned[0].get());
  EXPECT_EQ(FindSectionOfPar(byStart, 5), owned[1].get());
  EXPECT_EQ(FindSectionOfPar(byStart, 20), owned[2].get());
  EXPECT_EQ(FindSectionOfPar(byStart, 21), owned[2].get());  // past the main text: the last section
  TList none;
  EXPECT_EQ(FindSectionOfPar(none, 3), nullptr);

  TFragment range;
  // The range stops at offset 3 of paragraph 5. The first section ends in paragraph 4 and is
  // within it whatever the last argument is. The second ends in paragraph 5 itself, so there the
  // range must reach the offset passed last: 3 is reached, 10 is not.
  MakeFragment(0, 0, 5, 3, range);
  EXPECT_TRUE(SectionEndsWithin(*owned[0], range, 10));
  EXPECT_FALSE(SectionEndsWithin(*owned[1], range, 10));
  EXPECT_TRUE(SectionEndsWithin(*owned[1], range, 3));
  EXPECT_FALSE(SectionEndsWithin(*owned[2], range, 3));
}

TEST(Sections, MergedSectionFormats) {
  TSectFormat a, b;
  a.Columns[0].Width = 100;
  b.Columns[0].Width = 100;
  b.Columns[1].Width = 50;
  TSectFormat m = a;
  // The first argument gathers the result: equal fields keep their value and differing ones become
  // 0x80000000. The second column's width is compared too, although the column count is 1.
  MergeSectFormat(m, b);
  EXPECT_EQ(m.ColumnCount, 1);
  EXPECT_EQ(m.Columns[0].Width, 100);
  EXPECT_EQ(m.Columns[1].Width, static_cast<std::int32_t>(0x80000000u));
  b.ColumnCount = 2;
  b.LineBetween = 1;
  MergeSectFormat(m, b);
  EXPECT_EQ(m.ColumnCount, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(m.LineBetween, static_cast<std::int32_t>(0x80000000u));
  EXPECT_EQ(m.EqualColumns, 1);
}

TEST(Sections, ApplyToChoices) {
  // The codes are listed in the order the choices must appear, and each is an index into
  // ApplyToNames. The same selection can give different lists for different kinds: three fragments
  // over two sections offer 4, 2 and 0 for akColumns but only 0 for akPageSetup.
  struct Case {
    const char* what;
    std::int32_t kind;
    TApplyToState state;
    std::uint8_t defaultIn;
    std::vector<std::int32_t> codes;
    std::uint8_t defaultOut;
  } cases[] = {
      {"caret, one section", akPageSetup, {false, false, 0, 1, false, false, false, false}, 0, {0, 1}, 0},
      {"caret at the end", akPageSetup, {false, false, 0, 1, false, false, false, true}, 255, {0}, 0},
      {"caret, sections", akColumns, {false, false, 0, 3, false, false, false, false}, 0, {3, 0, 1}, 3},
      {"selection, one section", akColumns, {true, false, 1, 1, true, false, false, false}, 0, {2, 0}, 2},
      {"selection in a section", akColumns, {true, false, 1, 2, true, false, false, false}, 0, {2, 3, 0}, 2},
      {"whole text in a section", akColumns, {true, false, 1, 2, true, true, false, false}, 0, {3, 0}, 3},
      {"selection over sections", akNotes, {true, false, 1, 2, false, false, false, false}, 1, {4, 2, 0}, 1},
      {"fragments", akColumns, {true, false, 3, 2, false, false, false, false}, 0, {4, 2, 0}, 4},
      {"fragments, one section", akColumns, {true, false, 3, 1, false, false, false, false}, 0, {2, 0}, 2},
      {"fragments, page setup", akPageSetup, {true, false, 3, 2, false, false, false, false}, 0, {0}, 0},
      {"in a note", akColumns, {true, false, 1, 2, false, false, true, false}, 0, {0}, 0},
      {"header or footer", akPageSetup, {true, true, 1, 1, true, false, false, false}, 0, {3, 0}, 3},
  };
  for (const auto& c : cases) {
    TStringList strings;
    // The default goes in and out through the same variable, so each case works on its own copy.
    std::uint8_t def = c.defaultIn;
    FillApplyToChoices(c.kind, c.state, strings, def);
    std::vector<std::int32_t> codes;
    for (std::int32_t i = 0; i < strings.GetCount(); ++i) {
      // The object slot of an entry carries its code as an integer cast to a pointer; it must not
      // be dereferenced.
      codes.push_back(static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(strings.GetObject(i))));
      EXPECT_EQ(strings.Get(i), ApplyToNames[codes.back()]);
    }
    EXPECT_EQ(codes, c.codes) << c.what;
    EXPECT_EQ(def, c.defaultOut) << c.what;
  }
}

}  // namespace
