// Pixel probes of painted lines: underline rows, dash phases, spelling
// zigzags, break rules, highlight bands and colours, selection rectangles.
#include <algorithm>
#include <set>

#include "core/graphics/Palettes.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Tabs.h"
#include "tests/document/paint/LinePaintFixture.h"

namespace {

constexpr std::int32_t red = 0x0000FF, white = 0xFFFFFF;

class LinePaint : public LinePaintFixture {
 protected:
  // The ascent of the paint font of the serif face at Size half-points.
  std::int32_t PaintAscent(std::int32_t Size) {
    TCharFormat f = DefaultCharFormat;
    f.Font = Serif;
    return GetFontManager()->SelectSharedFont(f, Doc.FontSizeToPixelHeight(Size), Surface.DC, true, true)->Ascent;
  }
  // Rows between the baseline and the line's bottom that hold red at column X.
  std::vector<std::int32_t> UnderlineRows(TLine* L, std::int32_t X) {
    const std::int32_t base = BaselineOf(L);
    std::vector<std::int32_t> rows;
    for (std::int32_t y : RowsOf(X, red, base - 2, Surface.Height)) rows.push_back(y - base);
    return rows;
  }
};

// The rows of the solid underline kinds below the baseline, from the font's
// ascent A: offset max(MinOffset, A x Offset / Per), thickness max(MinThick,
// A x Thick / Per); a double underline's second bar lies Gap lower.
TEST_F(LinePaint, SolidUnderlineRowsFollowTheAscent) {
  struct Case {
    std::int32_t Kind, Bold, Per, Offset, MinOffset, Thick, MinThick, Gap, MinGap;
  };
  const Case cases[] = {
      {1, 0, 100, 12, 1, 7, 1, 0, 0},    {1, 1, 100, 12, 1, 11, 1, 0, 0},  {6, 0, 100, 7, 1, 12, 2, 0, 0},
      {3, 0, 1000, 68, 1, 33, 1, 155, 2}, {3, 1, 1000, 68, 1, 53, 1, 163, 2},
      {4, 0, 100, 12, 1, 7, 1, 0, 0},    {20, 1, 100, 8, 1, 13, 2, 0, 0},  {39, 0, 100, 12, 1, 7, 1, 0, 0},
  };
  Resize(300, 80);
  for (std::int32_t size : {24, 72}) {
    const std::int32_t a = PaintAscent(size);
    for (const Case& c : cases) {
      Surface.FillRect(RECT{0, 0, 300, 80}, white);
      SetPar({Rec(cfSize, size), Rec(cfBold, c.Bold), Rec(cfUnderlineColor, red), Rec(cfUnderline, c.Kind), "xxxxxxxx"});
      TLine* l = Line();
      Paint(l);
      const std::int32_t offset = std::max(c.MinOffset, a * c.Offset / c.Per);
      const std::int32_t thick = std::max(c.MinThick, a * c.Thick / c.Per);
      std::vector<std::int32_t> want;
      for (std::int32_t t = 0; t < thick; ++t) want.push_back(offset + t);
      if (c.Gap) {
        const std::int32_t gap = std::max(c.MinGap, a * c.Gap / c.Per);
        for (std::int32_t t = 0; t < thick; ++t) want.push_back(offset + gap + t);
      }
      // The first underlined column (patterns start with a dot or a dash).
      std::int32_t x = XOf(l, 0);
      while (x < XOf(l, 8) && RowsOf(x, red).empty()) ++x;
      EXPECT_EQ(UnderlineRows(l, x), want) << "kind " << c.Kind << " bold " << c.Bold << " ascent " << a;
    }
  }
}

// Dots, dashes and dash-dots repeat from multiples of their period in
// document coordinates, so they stay in step when the view scrolls.
TEST_F(LinePaint, PatternUnderlinesKeepTheirPhase) {
  Resize(400, 60);
  const std::int32_t a = PaintAscent(48);
  auto pct = [a](std::int32_t p) { return a * p / 100; };
  const std::int32_t u = std::max(2, pct(4)), dash = std::max(7, pct(60)), gap = std::max(2, pct(15)),
                     v = std::max(2, pct(12));
  struct Case {
    std::int32_t Kind, Period;
    std::vector<std::pair<std::int32_t, std::int32_t>> On;  // pieces of the period that are drawn
  };
  const Case cases[] = {
      {4, 2 * u, {{0, u}}},
      {7, dash + gap, {{0, dash}}},
      {9, dash + 3 * v, {{0, dash}, {dash + v, v}}},
      {10, dash + 5 * v, {{0, dash}, {dash + v, v}, {dash + 3 * v, v}}},
  };
  for (const Case& c : cases) {
    for (std::int32_t origin : {0, 5, -3}) {
      Doc.ViewOrigin.X = origin;
      Surface.FillRect(RECT{0, 0, 400, 60}, white);
      SetPar({Rec(cfSize, 48), Rec(cfUnderlineColor, red), Rec(cfUnderline, c.Kind), "xxxxxxxxxxxxxxx"});
      TLine* l = Line();
      Paint(l);
      const std::int32_t row = BaselineOf(l) + std::max(1, pct(12));
      const std::int32_t x1 = XOf(l, 0), x2 = XOf(l, l->CharCount() - 1);
      for (std::int32_t x = x1; x < x2; ++x) {
        const std::int32_t phase = ((x + origin) % c.Period + c.Period) % c.Period;
        bool on = false;
        for (const auto& [from, length] : c.On) on = on || (phase >= from && phase < from + length);
        ASSERT_EQ(Px(x, row) == red, on) << "kind " << c.Kind << " origin " << origin << " x " << x;
      }
    }
  }
}

TEST_F(LinePaint, UnderlineGeometryAcrossRuns) {
  Resize(400, 80);
  // Words only: the spaces stay clear.
  SetPar({Rec(cfUnderlineColor, red), Rec(cfUnderline, 2), "aaa bbb"});
  TLine* l = Line();
  Paint(l);
  const std::int32_t row = BaselineOf(l) + std::max(1, PaintAscent(24) * 12 / 100);
  EXPECT_EQ(Px((XOf(l, 1) + XOf(l, 2)) / 2, row), red);
  EXPECT_EQ(ColumnsOf(row, red, XOf(l, 3), XOf(l, 4)), std::vector<std::int32_t>{});
  EXPECT_EQ(Px((XOf(l, 5) + XOf(l, 6)) / 2, row), red);

  // Two runs of one underline in different sizes: one underline at the
  // position of the larger font, continuous from the first character.
  Surface.FillRect(RECT{0, 0, 400, 80}, white);
  SetPar({Rec(cfUnderlineColor, red), Rec(cfUnderline, 1), "aaa", Rec(cfSize, 72), "BBB"});
  l = Line();
  Paint(l);
  const std::int32_t big = PaintAscent(72);
  const std::int32_t top = BaselineOf(l) + std::max(1, big * 12 / 100);
  const std::int32_t thick = std::max(1, big * 7 / 100);
  for (std::int32_t x : {XOf(l, 0), XOf(l, 2), XOf(l, 4)})
    EXPECT_EQ(RowsOf(x, red).front(), top) << x;
  EXPECT_EQ(static_cast<std::int32_t>(RowsOf(XOf(l, 1), red).size()), thick);
  EXPECT_EQ(static_cast<std::int32_t>(ColumnsOf(top, red, XOf(l, 0), XOf(l, 6)).size()), XOf(l, 6) - XOf(l, 0));

  // Underlining stops before the paragraph mark of the paragraph's last line.
  ShowSymbols();
  Surface.FillRect(RECT{0, 0, 400, 80}, white);
  SetPar({Rec(cfUnderlineColor, red), Rec(cfUnderline, 1), "aaa"});
  l = Line();
  Paint(l);
  const std::int32_t markRow = BaselineOf(l) + std::max(1, PaintAscent(24) * 12 / 100);
  EXPECT_EQ(Px(XOf(l, 2) + 1, markRow), red);
  EXPECT_EQ(ColumnsOf(markRow, red, XOf(l, 3), XOf(l, 4)), std::vector<std::int32_t>{});
}

// The zigzag of a spelling mark lies two pixels below the baseline, one
// pixel a column, with offsets -1, 0, +1, 0 by (x + view origin) mod 4.
TEST_F(LinePaint, SpellingZigzagKeepsItsPhase) {
  Options.Spellcheck.Flags2 |= 0x100 | 0x80;
  LinePaintServices().SpellingStatus = [](const TDoc*) { return 0; };
  LinePaintServices().SpellcheckGeneration = [] { return 7; };
  LinePaintServices().SpellcheckFlags = [] { return 4; };
  for (std::int32_t origin : {0, 1, 2, 7}) {
    Doc.ViewOrigin.X = origin;
    Surface.FillRect(RECT{0, 0, 400, 60}, white);
    TPar* par = SetPar({"teh wrod here"});
    par->ResetSpellState(7);
    par->AddSpellMark(4, 8, red, 7);
    TLine* l = Line();
    Paint(l);
    const std::int32_t base = 10 + l->SpaceBefore(Context) + l->Ascent + 2;
    const std::int32_t offsets[4] = {-1, 0, 1, 0};
    for (std::int32_t x = XOf(l, 4); x < XOf(l, 8); ++x)
      ASSERT_EQ(RowsOf(x, red), std::vector<std::int32_t>{base + offsets[(x + origin) % 4]}) << "origin " << origin << " x " << x;
    EXPECT_TRUE(RowsOf(XOf(l, 4) - 1, red).empty());
    EXPECT_TRUE(RowsOf(XOf(l, 8), red).empty());
  }
  // Status 1 (a new document), a stale generation or the option off draw nothing.
  auto marks = [&] { return CountOf(red, RECT{0, 0, 400, 60}); };
  LinePaintServices().SpellingStatus = [](const TDoc*) { return 1; };
  Surface.FillRect(RECT{0, 0, 400, 60}, white);
  Paint(Line());
  EXPECT_EQ(marks(), 0);
  LinePaintServices().SpellingStatus = [](const TDoc*) { return 0; };
  LinePaintServices().SpellcheckGeneration = [] { return 8; };
  Paint(Line());
  EXPECT_EQ(marks(), 0);
}

// Page, column and section breaks: the label between dotted rules at the
// middle of its height, one pixel in 2, one in 3, and two rules of one in 3
// two pixels apart.
TEST_F(LinePaint, BreakRulesAreDottedInStepWithThePatternOrigin) {
  ShowSymbols();
  Options.Colors.Scheme.Colors[scSpecialSymbol] = 0x00FF00;
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
  const std::int32_t section = Doc.Refs.IdOf(Doc.Sections->Get<TSection>(0));
  struct Case {
    TPiece Break;
    std::int32_t Period;
    std::vector<std::int32_t> RowGaps;  // rows of rules after the first
  };
  const Case cases[] = {{Special(scPageBreak), 2, {}}, {Special(scColumnBreak), 3, {}},
                        {Rec(ccSectionBreak, section), 3, {2}}};
  for (const Case& c : cases) {
    for (std::int32_t origin : {0, 1}) {
      Surface.PatternOriginX = origin;
      Surface.FillRect(RECT{0, 0, 400, 60}, white);
      SetPar({"Text", c.Break}, 380, 0, c.Break.Code != ccSectionBreak);
      TLine* l = Line();
      Paint(l);
      const std::int32_t x0 = XOf(l, 4) + 1;
      std::vector<std::int32_t> rows;
      for (std::int32_t y = 0; y < 60; ++y)
        if (!ColumnsOf(y, 0x00FF00, x0, x0 + 12).empty()) rows.push_back(y);
      ASSERT_EQ(rows.size(), c.RowGaps.size() + 1) << c.Period;
      for (size_t k = 1; k < rows.size(); ++k) EXPECT_EQ(rows[k] - rows[0], c.RowGaps[k - 1]);
      for (std::int32_t y : rows) {
        std::vector<std::int32_t> want;
        for (std::int32_t x = x0; x < x0 + 12; ++x)
          if ((x + origin) % c.Period == 0) want.push_back(x);
        EXPECT_EQ(ColumnsOf(y, 0x00FF00, x0, x0 + 12), want) << "period " << c.Period << " origin " << origin;
      }
      // The rule lies at the middle of the label, on both sides of it.
      const std::int32_t right = XOf(l, 5) - 2;
      EXPECT_FALSE(ColumnsOf(rows[0], 0x00FF00, right - 12, right + 1).empty());
    }
  }
  Options.Colors.Scheme.Colors[scSpecialSymbol] = DefaultSchemeColor;
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
}

// Highlight fills: the colour through the page-colour rule, lightened on a
// dimmed line, over the whole band of single-spaced lines (so consecutive
// lines join) and only over the text height with other spacing.
TEST_F(LinePaint, HighlightColoursAndBands) {
  const std::int32_t yellow = 0x00FFFF;
  struct Case {
    const char* Name;
    bool Dimmed;
    std::int32_t LineSpacing, Multiple;
    std::int32_t Color;
    bool FullBand;
  };
  const Case cases[] = {
      {"single", false, 240, 1, yellow, true},
      {"dimmed", true, 240, 1, static_cast<std::int32_t>(LightenColor(yellow)), true},
      {"double", false, 480, 1, yellow, false},
      {"at least", false, 600, 0, yellow, false},
  };
  const TFragment elsewhere{{1, 0}, {1, 1}};
  for (const Case& c : cases) {
    Surface.FillRect(RECT{0, 0, 400, 60}, white);
    Doc.GetPar(0)->EditParFormat().LineSpacing = c.LineSpacing;
    Doc.GetPar(0)->EditParFormat().LineMultiple = c.Multiple;
    SetPar({"ab", Rec(cfHighlight, yellow), "   ", Rec(cfHighlight, AutoColor), "cd"});
    Pass.Spotlight = c.Dimmed ? &elsewhere : nullptr;
    TLine* l = Line();
    Paint(l);
    const std::int32_t x = (XOf(l, 2) + XOf(l, 5)) / 2;
    const std::int32_t band = LinePaintHeight(Doc, *l, Box);
    const std::int32_t text = Doc.ZoomValue(l->TextAscent + l->Descent);
    std::vector<std::int32_t> want;
    for (std::int32_t y = 10; y < 10 + (c.FullBand ? band : std::min(band, text)); ++y) want.push_back(y);
    EXPECT_EQ(RowsOf(x, c.Color), want) << c.Name;
    // Only the highlighted characters.
    EXPECT_EQ(Px(XOf(l, 2) - 1, 11), white) << c.Name;
    EXPECT_EQ(Px(XOf(l, 5), 11), white) << c.Name;
  }
  Pass.Spotlight = nullptr;
}

// A dimmed line (outside the spotlight or the edited story) draws its text
// in silver, highlighted silver text in grey.
TEST_F(LinePaint, DimmedTextIsSilverOrGrey) {
  const TFragment elsewhere{{1, 0}, {1, 1}};
  Pass.Spotlight = &elsewhere;
  SetPar({Rec(cfSize, 48), "HH", Rec(cfHighlight, 0xC0C0C0), "HH"});
  TLine* l = Line();
  Paint(l);
  auto darkest = [&](std::int32_t From, std::int32_t To) {
    std::int32_t d = 255;
    for (std::int32_t y = 0; y < 60; ++y)
      for (std::int32_t x = XOf(l, From); x < XOf(l, To); ++x) d = std::min(d, Px(x, y) & 0xFF);
    return d;
  };
  EXPECT_EQ(darkest(0, 2), 0xC0);
  EXPECT_EQ(darkest(2, 4), 0x80);
  Pass.Spotlight = nullptr;
}

// Selected text is collected as rectangles over the band (the blend over the
// finished picture is the document painter's); an empty fragment inside a
// line still gives two pixels; the locked selection has its own region.
TEST_F(LinePaint, SelectionRectanglesAreCollected) {
  SetPar({"one two three four five six seven eight nine ten eleven twelve"}, 200);
  TLine* l0 = Line(0);
  TLine* l1 = Line(1);
  const std::int32_t end0 = l0->CharCount();
  HRGN regions[3];
  for (auto& r : regions) r = CreateRectRgn(0, 0, 0, 0);
  auto bounds = [&](int Pass) {
    RECT r{};
    return GetRgnBox(regions[Pass], &r) == NULLREGION ? RECT{} : r;
  };
  auto run = [&](TLine* L, std::int32_t Y, const TLineBox& B) {
    for (int i = 0; i < 3; ++i) SetRectRgn(regions[i], 0, 0, 0, 0), Pass.SelectionRegions[i] = regions[i];
    PaintLine(*L, Context, Pass, B, 10, Y);
  };
  const std::int32_t h0 = LinePaintHeight(Doc, *l0, Box);
  // A range from the middle of the first line into the second.
  Doc.Selection->SetFragment(0, 4, 0, end0 + 3);
  run(l0, 10, Box);
  RECT r = bounds(0);
  EXPECT_EQ(r.left, XOf(l0, 4));
  EXPECT_EQ(r.right, XOf(l0, end0));
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.bottom, 10 + h0);
  run(l1, 40, Box);
  r = bounds(0);
  EXPECT_EQ(r.left, XOf(l1, 0));
  EXPECT_EQ(r.right, XOf(l1, 3));
  // An empty fragment among others: two pixels wide.
  Doc.Selection->SetFragment(0, 0, 0, 1);
  Doc.Selection->Insert(1, TFragment{{0, 6}, {0, 6}});
  run(l0, 10, Box);
  HRGN probe = CreateRectRgn(XOf(l0, 6), 10, XOf(l0, 6) + 2, 11);
  HRGN outside = CreateRectRgn(XOf(l0, 6) + 2, 10, XOf(l0, 6) + 3, 11);
  HRGN both = CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(CombineRgn(both, regions[0], probe, RGN_AND), NULLREGION);
  EXPECT_EQ(CombineRgn(both, regions[0], outside, RGN_AND), NULLREGION);
  // The locked selection goes to its own region; a header box not being
  // edited and a wholly selected cell collect nothing.
  Doc.Selection->SetFragment(0, 0, 0, 0);
  Doc.LockedSelection->SetFragment(0, 0, 0, 3);
  run(l0, 10, Box);
  EXPECT_EQ(bounds(0).right, 0);
  EXPECT_EQ(bounds(1).left, XOf(l0, 0));
  EXPECT_EQ(bounds(1).right, XOf(l0, 3));
  TLineBox header = Box;
  header.HeaderFooter = true;
  run(l0, 10, header);
  EXPECT_EQ(bounds(1).right, 0);
  TLineBox cell = Box;
  cell.CellSelected = true;
  run(l0, 10, cell);
  EXPECT_EQ(bounds(1).right, 0);
  Doc.LockedSelection->SetFragment(0, 0, 0, 0);
  for (HRGN h : {probe, outside, both}) DeleteObject(h);
  for (auto& h : regions) DeleteObject(h);
  for (auto& h : Pass.SelectionRegions) h = nullptr;
}

TEST_F(LinePaint, HyphensAndClipping) {
  auto ink = [&](std::int32_t X1, std::int32_t X2) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < 60; ++y)
      for (std::int32_t x = X1; x < X2; ++x)
        if ((Px(x, y) & 0xFF) < 0x80) ++n;
    return n;
  };
  // An optional hyphen inside a line draws nothing, even when the screen
  // measure gave it a pixel of the rounding error; at the line end a "-".
  SetPar({"aaaa", Special(scOptionalHyphen), "bbbb"});
  TLine* l = Line();
  l->MeasureForScreen(Context);
  ASSERT_EQ(l->Positions()[5], l->Positions()[4]);
  Paint(l);
  EXPECT_EQ(ink(XOf(l, 4), XOf(l, 5)), 0);
  Surface.FillRect(RECT{0, 0, 400, 60}, white);
  SetPar({"aaaa bbbb", Special(scOptionalHyphen), "cccc"}, 80);
  l = Line();
  l->MeasureForScreen(Context);
  ASSERT_EQ(l->CharAt(l->CharCount() - 1), scOptionalHyphen);
  ASSERT_GT(l->ScreenWidths()[static_cast<size_t>(l->CharCount()) - 1], 0);
  Paint(l);
  EXPECT_GT(ink(XOf(l, l->CharCount() - 1), XOf(l, l->CharCount())), 0);

  // A line ending at an automatic hyphenation point shows "-" after its last character.
  Surface.FillRect(RECT{0, 0, 400, 60}, white);
  SetPar({"aaaa bbbb"}, 50);
  l = Line();
  ASSERT_EQ(l->CharCount(), 5);
  l->MeasureForScreen(Context);
  const std::int32_t before = ink(XOf(l, 5), XOf(l, 5) + 10);
  l->Flags |= lnHyphenated;
  l->EditScreenWidths()[4] += 6;
  Paint(l);
  EXPECT_EQ(before, 0);
  EXPECT_GT(ink(XOf(l, 5) - 6, XOf(l, 5)), 0);

  // A line outside the clip region is skipped without any drawing.
  Surface.FillRect(RECT{0, 0, 400, 60}, white);
  Pass.Clip = CreateRectRgn(0, 100, 400, 200);
  Paint(l);
  EXPECT_EQ(ink(0, 400), 0);
  DeleteObject(Pass.Clip);
  Pass.Clip = nullptr;
}

TEST_F(LinePaint, TabsLeadersAndBarTabs) {
  TTabTable table;
  table.Stops.AddInt(MakeTabStop(2880, taRight, 1));
  table.Stops.AddInt(MakeTabStop(4320, taBar, 0));
  Doc.GetPar(0)->EditParFormat().TabTable = GetTabManager()->FindOrAddTable(table);
  SetPar({"a", Special(scTab), "b"});
  TLine* l = Line();
  Paint(l);
  // The dots of a right-aligned tab end flush with the tab's end: the last
  // dot's cell ends there.
  std::int32_t last = -1;
  for (std::int32_t x = XOf(l, 1); x < XOf(l, 2); ++x)
    for (std::int32_t y = 0; y < 60; ++y)
      if ((Px(x, y) & 0xFF) < 0x80) last = x;
  TCharFormat f = DefaultCharFormat;
  f.Font = Serif;
  const std::int32_t dot =
      GetFontManager()->SelectSharedFont(f, Doc.FontSizeToPixelHeight(24), Surface.DC, true, true)->Widths['.'];
  EXPECT_GT(last, XOf(l, 2) - dot);
  EXPECT_LT(last, XOf(l, 2));
  // A bar tab inverts the band at its position.
  const std::int32_t bar = 10 + Doc.TwipsToPixelsY(4320);
  EXPECT_EQ(Px(bar, 12), 0);
  EXPECT_EQ(Px(bar + 1, 12), white);
  EXPECT_EQ(Px(bar, 10 + LinePaintHeight(Doc, *l, Box)), white);
  Doc.GetPar(0)->EditParFormat().TabTable = -1;
}

// A line is measured for the screen with its own paragraph's tabs, whichever
// paragraph was laid out last: its leader is still drawn.
TEST_F(LinePaint, ALeaderIsDrawnAfterAnotherParagraphWasLaidOut) {
  TTabTable table;
  table.Stops.AddInt(MakeTabStop(2880, taRight, 1));
  Doc.GetPar(0)->EditParFormat().TabTable = GetTabManager()->FindOrAddTable(table);
  SetPar({"a", Special(scTab), "b"}, 380, 0);
  SetPar({"no tabs here"}, 380, 1);
  TLine* l = Line(0, 0);
  Paint(l);
  std::int32_t dark = 0;
  for (std::int32_t x = XOf(l, 1) + 2; x < XOf(l, 2) - 2; ++x)
    for (std::int32_t y = 0; y < 60; ++y)
      if ((Px(x, y) & 0xFF) < 0x80) ++dark;
  EXPECT_GT(dark, 10);
  // The right tab still ends where its stop is.
  EXPECT_EQ(XOf(l, 3), 10 + Doc.TwipsToPixelsX(2880));
  Doc.GetPar(0)->EditParFormat().TabTable = -1;
}

// Field shading: silver over the highlight band from the field's start to
// its end on the line, except SYMBOL fields and hyperlinks; only with the
// option "Always" (or "When the "Special Symbols" mode is on" while it is).
TEST_F(LinePaint, FieldsAreShadedSilver) {
  TField page(FieldKindCode), symbol(FieldKindCode);
  page.FieldType = ftPage;
  page.Range = TFragment{{0, 2}, {0, 5}};
  symbol.FieldType = ftSymbol;
  symbol.Range = TFragment{{0, 6}, {0, 8}};
  Doc.Fields->Add(&page);
  Doc.Fields->Add(&symbol);
  Doc.SetFlag(mfFieldIndexStale, false);  // listed by hand, without marks: the index is current
  struct Case {
    std::uint8_t Option;
    bool Symbols;
    bool Shaded;
  };
  for (const Case& c : {Case{2, false, true}, Case{1, false, false}, Case{1, true, true}, Case{0, true, false}}) {
    Options.View.FldShading = c.Option;
    Options.View.Flags &= ~0x40;
    if (c.Symbols) ShowSymbols(0);
    Surface.FillRect(RECT{0, 0, 400, 60}, white);
    SetPar({"ab   c  d"});
    TLine* l = Line();
    Paint(l);
    const std::int32_t band = LinePaintHeight(Doc, *l, Box);
    EXPECT_EQ(static_cast<std::int32_t>(RowsOf((XOf(l, 3) + XOf(l, 4)) / 2, 0xC0C0C0).size()), c.Shaded ? band : 0)
        << int(c.Option);
    EXPECT_EQ(Px(XOf(l, 2) - 1, 11), white);
    EXPECT_EQ(Px(XOf(l, 5), 11), white);
    EXPECT_TRUE(RowsOf((XOf(l, 6) + XOf(l, 7)) / 2, 0xC0C0C0).empty());
    if (c.Shaded) { EXPECT_TRUE(l->Flags & lnFieldShading); }
  }
  // A shading pass that finds nothing to shade clears the line's mark.
  page.Range = TFragment{{1, 0}, {1, 1}};
  Options.View.FldShading = 2;
  SetPar({"ab   c  d"});
  Paint(Line());
  EXPECT_FALSE(Line()->Flags & lnFieldShading);
  Doc.Fields->Clear();
}

// The list label is painted so that it ends where the line's text begins;
// with the labels marked as selected its rectangle joins the selection.
TEST_F(LinePaint, ListLabelEndsWhereTheTextBegins) {
  Doc.GetPar(0)->EditParFormat().LeftIndent = 1440;
  TPar* par = SetPar({"Item text"});
  TPar* label = AllocPar(&Doc, &Doc.Refs);
  AppendContentRecord(label->Content, cfFont, Serif);
  label->Content.AppendString("MM.");
  AppendContentRecord(label->Content, ccSpecialChar, scParagraphMark);
  label->RebuildCharText();
  LayoutDocPar(Context, Doc, *label, 200 * 8);
  par->LabelPar = label;
  TLine* l = Line();
  ASSERT_TRUE(l->ShowsListLabel());
  auto inkColumns = [&](std::int32_t X1, std::int32_t X2) {
    std::set<std::int32_t> columns;
    for (std::int32_t y = 0; y < 60; ++y)
      for (std::int32_t x = X1; x < X2; ++x)
        if ((Px(x, y) & 0xFF) < 0x80) columns.insert(x);
    return columns;
  };
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  Pass.SelectionRegions[spSelection] = region;
  Doc.SetFlag(mfLabelSelection, true);
  Doc.Selection->SetFragment(0, 0, 0, 4);
  Paint(l);
  const std::int32_t textX = XOf(l, 0);
  const std::int32_t labelWidth = Doc.ZoomValue(label->GetLine(0)->GetCharX(Context, label->GetLine(0)->CharCount()) -
                                                label->GetLine(0)->GetCharX(Context, 0));
  const auto left = inkColumns(0, textX);
  ASSERT_FALSE(left.empty());
  EXPECT_GE(*left.begin(), textX - labelWidth);
  // The label's own metrics and box are restored.
  EXPECT_EQ(label->GetLine(0)->Box, nullptr);
  RECT r{};
  GetRgnBox(region, &r);
  EXPECT_EQ(r.left, textX - labelWidth);
  EXPECT_EQ(r.right, textX);
  Doc.SetFlag(mfLabelSelection, false);
  Doc.Selection->SetFragment(0, 0, 0, 0);
  Pass.SelectionRegions[spSelection] = nullptr;
  DeleteObject(region);
  Doc.GetPar(0)->EditParFormat().LeftIndent = 0;
}

// Objects are drawn through the object painter in their zoomed size, standing
// on the line's layout ascent; the selected object and a dimmed line are flagged.
TEST_F(LinePaint, ObjectsPaintThroughTheObjectPainter) {
  static RECT painted;
  static std::int32_t paintedFlags;
  static std::int32_t calls;
  calls = 0;
  LinePaintServices().PaintObject = [](TDocObject*, HDC, const RECT& R, std::int32_t, std::int32_t Flags) {
    painted = R;
    paintedFlags = Flags;
    ++calls;
  };
  auto* picture = new TDocPicture(&Doc);
  picture->Params->Width = 1440;
  picture->Params->Height = 720;
  picture->Params->ScaleX = picture->Params->ScaleY = 50;
  const std::int32_t id = AttachObject(Doc, picture);
  SetPar({"a", Rec(ccPicture, id), "b"});
  TLine* l = Line();
  Paint(l);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(painted.left, XOf(l, 1));
  EXPECT_EQ(painted.right - painted.left, 48);  // 1 inch at 96 dpi, half size
  EXPECT_EQ(painted.bottom - painted.top, 24);
  EXPECT_EQ(painted.top, 10 + l->SpaceBefore(Context) + l->Ascent - 24);
  EXPECT_EQ(paintedFlags, 0);
  Doc.Selection->SetFragment(0, 1, 0, 2);
  Paint(l);
  EXPECT_EQ(paintedFlags, 1);
  Doc.Selection->SetFragment(0, 0, 0, 0);
  const TFragment elsewhere{{1, 0}, {1, 1}};
  Pass.Spotlight = &elsewhere;
  Paint(l);
  EXPECT_EQ(paintedFlags, 2);
  Pass.Spotlight = nullptr;
}

// Whatever the object painter selects into the context, the text after the
// object keeps the line's font, colour and alignment.
TEST_F(LinePaint, TextAfterAnObjectKeepsTheLineFormat) {
  auto* picture = new TDocPicture(&Doc);
  picture->Params->Width = picture->Params->Height = 240;
  picture->Params->ScaleX = picture->Params->ScaleY = 100;
  const std::int32_t id = AttachObject(Doc, picture);
  SetPar({"ab", Rec(ccPicture, id), "cdefg hijk"});
  TLine* l = Line();
  const RECT after{XOf(l, 3), 0, Surface.Width, Surface.Height};
  auto snapshot = [&] {
    std::vector<std::int32_t> px;
    for (std::int32_t y = after.top; y < after.bottom; ++y)
      for (std::int32_t x = after.left; x < after.right; ++x) px.push_back(Px(x, y));
    return px;
  };
  LinePaintServices().PaintObject = [](TDocObject*, HDC, const RECT&, std::int32_t, std::int32_t) {};
  Paint(l);
  const std::vector<std::int32_t> plain = snapshot();
  ASSERT_GT(CountOf(0, after), 0);  // the text after the object is drawn
  Surface.FillRect(RECT{0, 0, Surface.Width, Surface.Height}, 0xFFFFFF);
  LinePaintServices().PaintObject = [](TDocObject*, HDC DC, const RECT&, std::int32_t, std::int32_t) {
    SelectObject(DC, GetStockObject(SYSTEM_FONT));
    SetTextColor(DC, 0x0000FF);
    SetTextAlign(DC, TA_BASELINE);
    SetBkMode(DC, OPAQUE);
  };
  Paint(l);
  EXPECT_EQ(snapshot(), plain);
}

// Bookmark brackets while bookmark delimiters are shown, and the red bar of
// a marker bookmark while typing goes to several places.
TEST_F(LinePaint, BookmarkMarks) {
  TField bookmark(FieldKindBookmark), marker(FieldKindBookmark);
  marker.NoteFlags = nfPrivateBookmark | 0x04;
  const std::int32_t b = Doc.Refs.Add(&bookmark), m = Doc.Refs.Add(&marker);
  Options.Colors.Scheme.Colors[scSpecialSymbol] = 0x00FF00;
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
  ShowSymbols(0x10);
  // Text drawn after a mark covers it: spaces around the marks keep them clear.
  SetPar({"a ", Rec(ccFieldStart, b), "  ", Rec(ccFieldEnd, b), "  ", Rec(ccFieldStart, m), Rec(ccFieldEnd, m), " h"});
  TLine* l = Line();
  Paint(l);
  const std::int32_t top = 10 + l->SpaceBefore(Context), bottom = top + l->Ascent + l->Descent;
  const std::int32_t green = 0x00FF00;
  // "[" from one pixel left of the start, "]" ending one pixel right of the end.
  const std::int32_t s = XOf(l, 2) - 1, e = XOf(l, 4) - 4;
  ASSERT_GE(e, s + 5);
  EXPECT_EQ(ColumnsOf(top, green, s - 2, s + 5), (std::vector<std::int32_t>{s, s + 1, s + 2, s + 3, s + 4}));
  EXPECT_EQ(ColumnsOf((top + bottom) / 2, green, s - 2, e), (std::vector<std::int32_t>{s, s + 1}));
  EXPECT_EQ(ColumnsOf(bottom - 1, green, s - 2, s + 5), (std::vector<std::int32_t>{s, s + 1, s + 2, s + 3, s + 4}));
  EXPECT_EQ(ColumnsOf(top, green, e, e + 7), (std::vector<std::int32_t>{e, e + 1, e + 2, e + 3, e + 4}));
  EXPECT_EQ(ColumnsOf((top + bottom) / 2, green, s + 2, e + 7), (std::vector<std::int32_t>{e + 3, e + 4}));
  // The hidden marker shows only in multi-place typing, as a red bar.
  EXPECT_TRUE(RowsOf(XOf(l, 6), red).empty());
  Doc.SetFlag(mfMultiOvertype, true);
  Paint(l);
  EXPECT_EQ(ColumnsOf((top + bottom) / 2, red, XOf(l, 6) - 3, XOf(l, 6) + 4),
            (std::vector<std::int32_t>{XOf(l, 6), XOf(l, 6) + 1}));
  Doc.SetFlag(mfMultiOvertype, false);
  Doc.Refs.Remove(b);
  Doc.Refs.Remove(m);
  Options.Colors.Scheme.Colors[scSpecialSymbol] = DefaultSchemeColor;
  GetColorManager()->ApplyColorScheme(Options.Colors.Scheme);
}

// Without background checking, a line not yet checked is checked as it is
// painted (flags 122 and 123 raised meanwhile) and its new marks drawn.
TEST_F(LinePaint, UncheckedLinesAreCheckedWhenPainted) {
  Options.Spellcheck.Flags2 |= 0x100 | 0x80;
  static bool raised;
  static std::int32_t checks;
  static bool invalidated;
  raised = invalidated = false;
  checks = 0;
  LinePaintServices().SpellingStatus = [](const TDoc*) { return 0; };
  LinePaintServices().SpellcheckGeneration = [] { return 3; };
  LinePaintServices().SpellcheckFlags = [] { return 0; };
  LinePaintServices().SpellcheckRange = [](TDoc* D, const TFragment& Range) {
    raised = D->Flag(mfOperationRunning) && D->Flag(mfSpellcheckInPaint);
    ++checks;
    TPar* par = D->GetPar(Range.StartPos.Par);
    par->ResetSpellState(3);
    par->MarkSpellChecked(Range.StartPos.Offset, Range.EndPos.Offset, 3);
    par->AddSpellMark(0, 3, 0x0000FF, 3);
    return true;
  };
  auto savedInvalidate = DocServices().InvalidateUI;
  DocServices().InvalidateUI = [] { invalidated = true; };
  SetPar({"teh cat"});
  Paint(Line());
  EXPECT_EQ(checks, 1);
  EXPECT_TRUE(raised);
  EXPECT_TRUE(invalidated);
  EXPECT_FALSE(Doc.Flag(mfSpellcheckInPaint));
  EXPECT_GT(CountOf(red, RECT{0, 0, 400, 60}), 0);
  Paint(Line());
  EXPECT_EQ(checks, 1);  // checked once
  DocServices().InvalidateUI = savedInvalidate;
}

// A direct-painting document (a preview or a printed page) draws through
// GDI into the caller's context and collects no selection.
TEST_F(LinePaint, DirectPaintingDrawsThroughGdi) {
  Doc.SetFlag(mfRenderingPreview, true);
  Pass.Bitmap = nullptr;
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  Pass.SelectionRegions[spSelection] = region;
  Doc.Selection->SetFragment(0, 0, 0, 3);
  SetPar({"ab", Rec(cfHighlight, 0x00FFFF), "   ", Rec(cfHighlight, AutoColor), "cd"});
  TLine* l = Line();
  Paint(l);
  EXPECT_EQ(Px((XOf(l, 2) + XOf(l, 5)) / 2, 12), 0x00FFFF);
  RECT r{};
  EXPECT_EQ(GetRgnBox(region, &r), NULLREGION);
  Doc.Selection->SetFragment(0, 0, 0, 0);
  Pass.SelectionRegions[spSelection] = nullptr;
  DeleteObject(region);
  Doc.SetFlag(mfRenderingPreview, false);
}

// U+1F600, which the serif face lacks, between "a" and "b": one glyph from
// the face that has it, drawn inside the pair's own room, "b" right after it.
TEST_F(LinePaint, CharacterOutside16BitsIsOneGlyph) {
  Resize(200, 60);
  SetPar({Rec(cfSize, 48), "a", Rec(ccWideChar, 0xD83D), Rec(ccWideChar, 0xDE00), "b"});
  TLine* l = Line();
  ASSERT_EQ(l->CharCount(), 5);
  EXPECT_EQ(XOf(l, 2), XOf(l, 3));
  Paint(l);
  auto inked = [&](std::int32_t X0, std::int32_t X1) {
    std::int32_t n = 0;
    for (std::int32_t y = 0; y < Surface.Height; ++y)
      for (std::int32_t x = X0; x < X1; ++x)
        if (Px(x, y) != white) ++n;
    return n;
  };
  const std::int32_t pairFrom = XOf(l, 1), pairTo = XOf(l, 3);
  EXPECT_GT(pairTo - pairFrom, 20);
  // The face's glyph is a ring with eyes and a mouth: much ink in its room.
  EXPECT_GT(inked(pairFrom, pairTo), 100);
  // "b" starts after the glyph, with no second glyph or gap between.
  std::int32_t firstB = pairTo;
  while (firstB < XOf(l, 4) && inked(firstB, firstB + 1) == 0) ++firstB;
  EXPECT_LT(firstB - pairTo, 4);
}

}  // namespace
