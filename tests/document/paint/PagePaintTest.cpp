// What page and document painting decide, probed pixel by pixel: the
// selection blends, table borders and gridlines, note separators, column
// rules, margin guides, area labels, repeated header rows, the spotlight,
// fragment repaints and the visibility of ranges.
#include <algorithm>
#include <set>

#include "document/layout/DocLayout.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "document/paint/BoxPaint.h"
#include "tests/document/paint/PagePaintFixture.h"

namespace {

using PagePaint = PagePaintFixture;

// Colours are COLORREF values with red in the low byte, so 0x0000FF is red and 0xFF0000 is blue.
constexpr std::int32_t whiteRgb = 0xFFFFFF, black = 0x000000, redRgb = 0x0000FF, blue = 0xFF0000;

// Reads the palette at each call, so it follows a test that changes the entry; TearDown restores
// the saved colour.
std::int32_t selectionColor() { return GetColorManager()->ScreenPalette->Entries[scSelection].Color; }

TEST_F(PagePaint, SelectionOverWhiteIsTheSelectionColourAndDarkTurnsTextLight) {
  Make();
  const std::int32_t p = Par({"Selected words"});
  D->PaginateAll();
  Render();
  TLine* line = Doc().GetPar(p)->GetLine(0);
  const RECT band = LineBand(*line);
  // The line's band starts at the edge of the box, and the letters start after the box's left
  // margin.
  const std::int32_t textLeft = band.left + line->Box->PixelMargins().Left;
  // A blank pixel above the letters and a black pixel of a letter, before selecting.
  const POINT paper{textLeft + 2, band.top};
  ASSERT_EQ(Px(paper.x, paper.y), whiteRgb);
  // A negative x means that no ink has been found yet. The break leaves just the inner loop; the
  // outer one stops through its own test of ink.x.
  POINT ink{-1, -1};
  for (std::int32_t y = band.top; y < band.bottom && ink.x < 0; ++y)
    for (std::int32_t x = textLeft; x < textLeft + 40; ++x)
      if (Px(x, y) == black) {
        ink = {x, y};
        break;
      }
  ASSERT_GE(ink.x, 0);
  // The paragraph's length counts its closing mark, so one is taken off to select the words
  // without the mark.
  SetSelection(Doc(), p, 0, p, Doc().GetPar(p)->GetLength() - 1, 0);
  Render();
  EXPECT_EQ(Px(paper.x, paper.y), selectionColor());
  EXPECT_NE(Px(ink.x, ink.y), whiteRgb);  // a light colour keeps text dark
  // A dark selection colour: white becomes the colour, black text white.
  GetColorManager()->ScreenPalette->Entries[scSelection].SetColor(0x602000);
  Render();
  // Both probes were taken before selecting, so the same two pixels show both halves of the blend:
  // paper turns into the selection colour and ink turns white.
  EXPECT_EQ(Px(paper.x, paper.y), 0x602000);
  EXPECT_EQ(Px(ink.x, ink.y), whiteRgb);
  // Outside the selection nothing is blended.
  EXPECT_EQ(Px(band.right - 2, band.top), whiteRgb);
}

TEST_F(PagePaint, ALocationPreviewFramesTheWidenedSelection) {
  Make();
  const std::int32_t p = Par({"Shown place"});
  D->PaginateAll();
  SetSelection(Doc(), p, 0, p, 5, 0);
  const std::int32_t frame = GetColorManager()->ActivePalette->Entries[scRulerNewTabPosition].Color;
  Render();
  const RECT band = LineBand(*Doc().GetPar(p)->GetLine(0));
  const std::int32_t textLeft = band.left + Doc().GetPar(p)->GetLine(0)->Box->PixelMargins().Left;
  // Without the preview there is no frame colour in this column, so what is found there later
  // comes from the preview mode.
  EXPECT_TRUE(RowsOf(textLeft - 2, frame).empty());
  View().LocationPreviewMode = 3;
  Render();
  View().LocationPreviewMode = 0;
  // The selection reaches 2 pixels further left and is framed 2 pixels wide, from a pixel above the band.
  const std::vector<std::int32_t> rows = RowsOf(textLeft - 2, frame);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), band.top - 1);
  // band.bottom is exclusive, the last row of the line being bottom - 1, so the frame reaches two
  // rows past the line.
  EXPECT_EQ(rows.back(), band.bottom + 1);
  // The frame takes columns textLeft - 2 and textLeft - 1; the selection's own colour begins at
  // textLeft.
  EXPECT_EQ(Px(textLeft - 1, band.top + 4), frame);
  EXPECT_EQ(Px(textLeft, band.top + 4), selectionColor());
}

TEST_F(PagePaint, LockedHatchAndOccurrenceCheckerboardStayOnTheTextWhenScrolling) {
  Make();
  const std::int32_t p = Par({"Locked words and occurrences"});
  D->PaginateAll();
  TFragment f;
  // Characters 0 to 10 are "Locked wor"; the second fragment, 17 to 28, is exactly "occurrences".
  // The gap between them has to stay plain paper.
  MakeFragment(p, 0, p, 10, f);
  *Doc().LockedFieldRanges->GetItem(0) = f;
  *Doc().LockedSelection->GetItem(0) = f;
  TFragment o;
  MakeFragment(p, 17, p, 28, o);
  *Doc().OccurrenceSelection->GetItem(0) = o;
  // The hook is replaced for this test; TearDown puts a default TViewServices back.
  ViewServices().CanSwapOccurrenceSelection = [](const TDoc&) { return true; };
  const std::int32_t c = selectionColor();
  // Moves a colour channel a third of the way to 255 but not below 208: 240 becomes 245, while 0
  // would give 85 and is raised to 208.
  auto lighter = [](std::int32_t V) { return std::max(208, (255 - V) / 3 + V); };
  const std::int32_t hatch = lighter(c & 0xFF) | lighter((c >> 8) & 0xFF) << 8 | lighter((c >> 16) & 0xFF) << 16;
  Render();
  TLine* line = Doc().GetPar(p)->GetLine(0);
  // The expected pattern is computed in document coordinates. Shifts of 1 and 3 are odd, so a
  // checkerboard fixed to the window instead of the text would come out inverted and fail.
  for (std::int32_t shift : {0, 1, 3}) {
    SCOPED_TRACE(shift);
    Doc().ViewOrigin.Y = Doc().Pages->Get<TPage>(0)->PixelBounds.Top + shift;
    // Repaint draws the view at the origin just set, which is what scrolls the text under the
    // surface.
    Repaint();
    const RECT band = LineBand(*line);
    const std::int32_t y = band.top;  // blank paper above the letters
    const std::int32_t docY = y + Doc().ViewOrigin.Y;
    std::int32_t hatched = 0, checked = 0;
    for (std::int32_t x = band.left; x < band.right; ++x) {
      const std::int32_t docX = x + Doc().ViewOrigin.X;
      const std::int32_t px = Px(x, y);
      if (px == hatch) {
        // Locked: (x + y) mod 6 <= 1; occurrences: x + y odd.
        EXPECT_TRUE((docX + docY) % 6 <= 1 || (docX + docY) % 2 == 1) << x;
        // Take the sum modulo 6. A remainder of 0 or 1 fits the locked hatch, and 1, 3 or 5 fits
        // the checkerboard. A remainder of 1 fits both and is counted as hatched, so checked
        // counts just 3 and 5, which the hatch alone cannot produce.
        if ((docX + docY) % 2 == 1 && (docX + docY) % 6 > 1) ++checked;
        else ++hatched;
      } else {
        EXPECT_EQ(px, whiteRgb) << x;
      }
    }
    EXPECT_GT(hatched, 3);
    EXPECT_GT(checked, 3);
  }
}

TEST_F(PagePaint, TheStrongerOfTwoBordersIsDrawnOnceAlongTheCommonEdge) {
  Make();
  D->AddRow(2, 1440);
  TTableRow& row = LastRow();
  // Side 2 of cell 0 and side 0 of cell 1 are the same edge of the grid, so the two borders
  // compete for it. At zoom 100 a pixel is 15 twips, hence 30 for two pixels and 15 for one.
  SetBorder(row, 0, 2, 30, 1, redRgb);   // 2 pixels
  SetBorder(row, 1, 0, 15, 1, blue);  // 1 pixel
  D->PaginateAll();
  Render();
  TBox* cell = FindBox(Doc().Pages->Get<TPage>(0), [](TBox* B) { return B->IsPlainCell(); });
  ASSERT_NE(cell, nullptr);
  const RECT r = OnSurface(*cell);
  // The strip reaches 4 pixels to either side of the common edge and is cut short by 2 at both
  // ends, to keep clear of the corners.
  const RECT edge{r.right - 4, r.top + 2, r.right + 4, r.bottom - 2};
  EXPECT_EQ(CountOf(blue, edge), 0);
  // Exactly two red pixels per row, with no blue, shows that the winning border keeps its own
  // width and is not drawn a second time beside itself.
  EXPECT_EQ(CountOf(redRgb, edge), 2 * (edge.bottom - edge.top));
}

TEST_F(PagePaint, AThickerPerpendicularBorderStartsTheSegmentHalfItsWidthEarlier) {
  // Each pass calls Make, which replaces the previous document, so the two cases share no layout.
  for (bool thickTop : {false, true}) {
    SCOPED_TRACE(thickTop);
    Make();
    D->AddRow(1, 1440);
    TTableRow& row = LastRow();
    SetBorder(row, 0, 0, 60, 1, redRgb);  // 4 pixels, single: drawn over the top border
    // The top border is either 60 twips, which is 4 pixels, or has zero width for the case without
    // one.
    SetBorder(row, 0, 1, thickTop ? 60 : 0, thickTop ? 3 : 255, blue);
    D->PaginateAll();
    Render();
    TBox* cell = FindBox(Doc().Pages->Get<TPage>(0), [](TBox* B) { return B->IsPlainCell(); });
    ASSERT_NE(cell, nullptr);
    const RECT r = OnSurface(*cell);
    const std::vector<std::int32_t> rows = RowsOf(r.left, redRgb);
    ASSERT_FALSE(rows.empty());
    // Half of the 4-pixel top border is 2, so the left border begins 2 pixels above the cell;
    // without a top border it begins level with the cell.
    EXPECT_EQ(rows.front(), r.top - (thickTop ? 2 : 0));
  }
}

TEST_F(PagePaint, ABorderlessTableShowsGridlinesOnlyWithTheOptionAndNeverOnPaper) {
  Make();
  D->AddRow(3, 1440);
  D->AddRow(3, 1440);
  D->PaginateAll();
  const std::int32_t gridColor = 0x808080;
  auto table = [&] {
    TBox* t = FindBox(Doc().Pages->Get<TPage>(0), [](TBox* B) { return B->Kind == bxTable; });
    return OnSurface(*t);
  };
  Render();
  // SetUp clears bit 0x0004, so this first paint shows the table without gridlines.
  EXPECT_EQ(CountOf(gridColor, table()), 0);
  Options.View.Flags |= 0x0004;
  Render();
  const RECT t = table();
  EXPECT_GT(CountOf(gridColor, t), 0);
  // A dotted line: one pixel in five along the boundary between the first two cells.
  TBox* cell = FindBox(Doc().Pages->Get<TPage>(0), [](TBox* B) { return B->IsPlainCell(); });
  const std::int32_t x = OnSurface(*cell).right;
  const std::vector<std::int32_t> dots = RowsOf(x, gridColor);
  ASSERT_GE(dots.size(), 3u);
  for (size_t i = 1; i < dots.size(); ++i) EXPECT_EQ(dots[i] - dots[i - 1], 5);
  // The last row's bottom lies on the table box's edge: its gridline is drawn
  // on the box's last pixel row, inside the box's clip.
  EXPECT_GE(ColumnsOf(t.bottom - 1, gridColor).size(), static_cast<std::size_t>(t.right - t.left) / 10);
  // Painted for paper (directly into the context): no gridlines.
  Doc().PushFlag(mfRenderingPreview);
  // The flag is pushed and popped around this one paint, while the gridline option is still on, so
  // it is the flag that takes the lines away.
  Render();
  Doc().PopFlag();
  EXPECT_EQ(CountOf(gridColor, table()), 0);
  // The document's own gridline switch shows them without the option, and
  // also when painted directly.
  Options.View.Flags &= ~0x0004;
  GetDocLayout(Doc()).Gridlines = true;
  Doc().PushFlag(mfRenderingPreview);
  Render();
  Doc().PopFlag();
  EXPECT_GT(CountOf(gridColor, table()), 0);
  // Dots 5 pixels apart would fill a fifth of the row, and half of that is asked for: a table of 3
  // x 1440 twips is about 288 pixels wide and needs 28 dots.
  EXPECT_GE(ColumnsOf(table().bottom - 1, gridColor).size(), static_cast<std::size_t>(t.right - t.left) / 10)
      << "the last row's bottom, inside the box";
  GetDocLayout(Doc()).Gridlines = false;
}

TEST_F(PagePaint, TheFootnoteSeparatorIsTwoInchesLongUnlessTheColumnIsNarrower) {
  // With 720-twip margins the first width leaves 4320 twips, or 288 pixels, for the column; the
  // second leaves 2400, or 160. Two inches are 192 pixels, so the bar is cut short in the second
  // case alone.
  for (std::int32_t width : {5760, 3840}) {
    SCOPED_TRACE(width);
    Make(width, 4320, true);
    D->AddWithFootnote("wwww", 1);
    D->PaginateAll();
    Render();
    TBox* notes = FindBox(Doc().Pages->Get<TPage>(0), [](TBox* B) { return B->StoryKind == StoryFootnotes; });
    ASSERT_NE(notes, nullptr);
    const RECT r = OnSurface(*notes);
    // The separator lies in the middle of the notes box's top margin. One is subtracted for its
    // own row: a margin of 11 pixels puts it at offset 5, with five rows on either side.
    const std::int32_t y = r.top + (notes->PixelMargins().Top - 1) / 2;
    const std::vector<std::int32_t> bar = ColumnsOf(y, 0xC0C0C0);
    const std::int32_t inner = notes->PixelBounds.Width() - notes->PixelMargins().Left - notes->PixelMargins().Right;
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.front(), r.left + notes->PixelMargins().Left);
    EXPECT_EQ(static_cast<std::int32_t>(bar.size()), std::min(192, inner));
    // One pixel thick (16 twips).
    EXPECT_TRUE(ColumnsOf(y - 1, 0xC0C0C0).empty());
    // With the row above also empty, the bar is exactly one pixel thick.
    EXPECT_TRUE(ColumnsOf(y + 1, 0xC0C0C0).empty());
  }
}

TEST_F(PagePaint, AColumnRuleIsALineLeftOfTheNextColumnGreyWhileAHeaderIsEdited) {
  Make(5760, 4320, true);
  TSection& s = *D->Section(0);
  s.SectFormat.ColumnCount = 2;
  s.SectFormat.LineBetween = 1;
  D->AddLines(12);
  TField* header = HeaderFooter(s, hfOddHeader, {"hhhh"});
  D->PaginateAll();
  TPage* page = Doc().Pages->Get<TPage>(0);
  TBox* set = FindBox(page, [](TBox* B) { return (B->Flags & bfColumnSet) != 0; });
  ASSERT_NE(set, nullptr);
  ASSERT_NE(set->AsColumn(), nullptr);
  // A rule with no height would make the row counts below compare zero with zero.
  ASSERT_GT(set->AsColumn()->RuleHeight, 0);
  for (bool editing : {false, true}) {
    SCOPED_TRACE(editing);
    // Setting the edited header is enough to change the colour here; the header is not laid out
    // again.
    Doc().EditedHeaderFooter = editing ? header : nullptr;
    Render();
    // OnSurface subtracts the current view origin, so the column's place is worked out after
    // Render.
    const RECT second = OnSurface(*set->Child(1));
    const std::int32_t color = editing ? 0xC0C0C0 : black;
    const std::vector<std::int32_t> rows = RowsOf(second.left - 1, color);
    // The count matches the full height of the rule in pixels, so the line is solid and not dotted
    // like the margin guides.
    EXPECT_EQ(static_cast<std::int32_t>(rows.size()), Doc().TwipsToPixelsX(set->AsColumn()->RuleHeight));
    // This check bears on the black rule; with editing on, it passes whatever the column holds.
    EXPECT_TRUE(RowsOf(second.left, color).empty() || editing);
  }
  Doc().EditedHeaderFooter = nullptr;
}

TEST_F(PagePaint, MarginGuidesAreDottedLinesJustOutsideTheText) {
  Make(5760, 4320, true);
  D->AddLines(2);
  D->PaginateAll();
  Options.View.Flags |= 0x0020;
  Render();
  const std::int32_t guide = GetColorManager()->ActivePalette->Entries[scPageMarginBorder].Color;
  // 720 twips are 48 pixels, so the text begins at 48 and the top and left guides lie at 47.
  const std::int32_t margin = Doc().TwipsToPixelsY(720);
  // Two pixels 3 apart in every 8, down the left guide and across the top one.
  const std::vector<std::int32_t> rows = RowsOf(margin - 1, guide);
  ASSERT_GE(rows.size(), 6u);
  // Dots two apart in the list hold the same place in the pattern, so they differ by its full
  // length of 8.
  for (size_t i = 2; i < rows.size(); ++i) EXPECT_EQ(rows[i] - rows[i - 2], 8);
  // The gaps alternate between 3 and 5, and the first dot may belong to either gap. Taking the
  // smaller of two neighbouring gaps gives 3 both ways.
  EXPECT_EQ(std::min(rows[1] - rows[0], rows[2] - rows[1]), 3);
  EXPECT_FALSE(ColumnsOf(margin - 1, guide).empty());
  // The bottom and right guides lie on the first pixel past the text: on a page 288 pixels high
  // that is row 240.
  EXPECT_FALSE(ColumnsOf(Surface.Height - margin, guide).empty());
  EXPECT_FALSE(RowsOf(Surface.Width - margin, guide).empty());
  // Nothing inside the text area.
  EXPECT_TRUE(RowsOf(margin, guide).empty() || RowsOf(margin, guide).size() <= 4);
}

TEST_F(PagePaint, AreaLabelsNameTheSectionAndThePageKind) {
  Make(3840, 3840, true);
  TSection& first = *D->Section(0);
  first.PageParams.FacingPages = 1;
  HeaderFooter(first, hfOddHeader, {"odd"});
  HeaderFooter(first, hfEvenHeader, {"even"});
  HeaderFooter(first, hfOddFooter, {"foot"});
  // The headers and the footer above are given to the first section alone. The second gets none of
  // its own, so its header cases expect "same as previous" to be true.
  D->AddSectionEnd("aaaa", &first);
  TSection* second = D->AddSection(bkNewPage);
  SetPage(*second, 3840, 3840);
  second->PageParams.FacingPages = 1;
  D->AddLines(12);
  D->PaginateAll();
  // Page indexes start at 0, so index 1 is an even page and index 2 an odd one; the cases below
  // need both from the second section.
  ASSERT_GE(D->PageCount(), 3);
  struct TCase {
    std::int32_t Page;
    bool Footer;
    const char* Label;
    bool SameAsPrevious;
  } cases[] = {
      {0, false, "Section 1 Odd Page Header", false},
      {0, true, "Section 1 Odd Page Footer", false},
      {1, false, "Section 2 Even Page Header", true},
      {2, false, "Section 2 Odd Page Header", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    TPage& page = *D->Page(c.Page);
    EXPECT_EQ(GetAreaLabel(page, c.Footer), c.Label);
    EXPECT_EQ(AreaSameAsPrevious(page, c.Footer), c.SameAsPrevious);
  }
  // One section with a different first page.
  Make(3840, 3840, true);
  // Make has replaced the document, so first and second, which belong to the earlier one, must not
  // be used from here on.
  D->Section(0)->PageParams.TitlePage = 1;
  HeaderFooter(*D->Section(0), hfFirstHeader, {"first"});
  HeaderFooter(*D->Section(0), hfOddHeader, {"rest"});
  D->AddLines(12);
  D->PaginateAll();
  EXPECT_EQ(GetAreaLabel(*D->Page(0), false), "First Page Header");
  // With one section and no facing pages the label carries neither a section number nor "Odd" or
  // "Even".
  EXPECT_EQ(GetAreaLabel(*D->Page(1), false), "Header");
  // No footer was added to this section, yet its area still gets a label.
  EXPECT_EQ(GetAreaLabel(*D->Page(1), true), "Footer");
}

TEST_F(PagePaint, LabelsAndFramesShowOnlyWhileAHeaderIsEdited) {
  Make(5760, 4320);
  Par({"Body"});
  TField* header = HeaderFooter(*D->Section(0), hfOddHeader, {"Header text"});
  D->PaginateAll();
  TPage* page = Doc().Pages->Get<TPage>(0);
  // A strip from the top of the page to 2 pixels above the header box, inset by 10 at the sides.
  // The label is expected inside it, while the header's own text lies below.
  const RECT above{10, 0, Doc().TwipsToPixelsY(5760) - 10, page->HeaderBox->PixelBounds.Top - 2};
  Render();
  EXPECT_EQ(CountOf(whiteRgb, above), (above.right - above.left) * (above.bottom - above.top));
  Doc().EditedHeaderFooter = header;
  Doc().EditedPage = 0;
  Render();
  // Subtracting the white pixels from the area leaves those that the label has drawn.
  EXPECT_GT((above.right - above.left) * (above.bottom - above.top) - CountOf(whiteRgb, above), 20);  // "Header"
  const std::int32_t frame = GetColorManager()->ActivePalette->Entries[scSpecialSymbol].Color;
  EXPECT_FALSE(ColumnsOf(page->HeaderBox->PixelBounds.Top - 1, frame).empty());
  Doc().EditedHeaderFooter = nullptr;
}

TEST_F(PagePaint, HeaderRowsRepeatAtTheTopOfAContinuationPage) {
  Make(3840, 3840, true);
  D->AddRow(2, 1200, true);
  for (int r = 0; r < 12; ++r) D->AddRow(2, 1200);
  D->PaginateAll();
  ASSERT_GE(D->PageCount(), 2);
  auto tableOn = [&](std::int32_t P) {
    return static_cast<TTableBox*>(FindBox(D->Page(P), [](TBox* B) { return B->Kind == bxTable; }));
  };
  TTableBox* second = tableOn(1);
  ASSERT_NE(second, nullptr);
  ASSERT_GT(second->HeaderHeight, 0);
  // The header row as painted on the first page and at the reserved top of the second.
  Render(0);
  // OnSurface depends on the view origin, so the first table's place must be taken before
  // Render(1) moves the view to the other page.
  const RECT a = OnSurface(*tableOn(0));
  const std::int32_t h = Doc().TwipsToPixelsX(second->HeaderHeight);
  std::vector<std::int32_t> first;
  for (std::int32_t y = a.top; y < a.top + h; ++y)
    for (std::int32_t x = a.left; x < a.right; ++x) first.push_back(Px(x, y));
  Render(1);
  const RECT b = OnSurface(*second);
  std::vector<std::int32_t> repeated;
  // The width comes from the first table in both scans, so the two lists have equal length and
  // compare pixel by pixel.
  for (std::int32_t y = b.top; y < b.top + h; ++y)
    for (std::int32_t x = b.left; x < b.left + (a.right - a.left); ++x) repeated.push_back(Px(x, y));
  EXPECT_EQ(first, repeated);
  // Two blank areas would also be equal, so some black text is required.
  EXPECT_GT(std::count(repeated.begin(), repeated.end(), black), 10);
  // The borrowed boxes went back to the first page's table.
  EXPECT_EQ(tableOn(0)->Page, D->Page(0));
  // The second table's own rows must still name it as their parent after the header rows were lent
  // to it for painting.
  for (std::int32_t i = 0; i < second->ChildCount(); ++i) EXPECT_EQ(second->Child(i)->Parent, second);
}

TEST_F(PagePaint, TheSpotlightDimsAndBlursOutsideItsBand) {
  Make(5760, 4320, true);
  D->AddLines(1);
  D->AddLines(1);
  D->AddLines(1);
  D->PaginateAll();
  Options.View.SpotlightH = 0;
  Doc().SpotlightOn = 1;
  // Puts the caret in the middle one of the three paragraphs, so there is dimmed text above the
  // band and below it.
  MoveCaretTo(Doc(), 1, 2, 0, 0);
  TLine* line = Doc().GetPar(1)->GetLine(0);
  for (std::uint16_t bits : {0x0008, 0x0009}) {
    SCOPED_TRACE(bits);
    Options.View.Spotlight = bits;
    Render();
    const RECT band = LineBand(*line);
    // Blank paper far from text: (6 - 3) x 765 / 18 either way.
    EXPECT_EQ(Px(5, 5), 0x7F7F7F);
    // 765 is three times 255. The sum gives 2295 / 18 = 127.5, cut to 127, which is 0x7F in each
    // channel.
    EXPECT_EQ(Px(5, Surface.Height - 5), 0x7F7F7F);
    // The band (from a pixel above the line to a pixel below, across its column) keeps its picture.
    EXPECT_EQ(Px(2, band.top - 1), whiteRgb);
    // band.bottom is exclusive and so already names the row one pixel below the line; the first
    // dimmed row is bottom + 1.
    EXPECT_EQ(Px(Surface.Width - 3, band.bottom), whiteRgb);
    EXPECT_EQ(Px(2, band.top - 2), 0x7F7F7F);
    EXPECT_EQ(Px(2, band.bottom + 1), 0x7F7F7F);
  }
  // Without blur a pixel next to dark text is dimmed white; with blur it is darker.
  const TLine* above = Doc().GetPar(0)->GetLine(0);
  const RECT a = LineBand(*above);
  // Looks for a pixel of plain dimmed paper whose left neighbour is not plain paper. It is
  // searched for with the blur off, since blurring would change the value being matched.
  std::int32_t x = -1, y = -1;
  Options.View.Spotlight = 0x0008;
  Render();
  for (std::int32_t yy = a.top; yy < a.bottom && x < 0; ++yy)
    for (std::int32_t xx = a.left; xx + 1 < a.right; ++xx)
      if (Px(xx, yy) != 0x7F7F7F && Px(xx + 1, yy) == 0x7F7F7F) {
        x = xx + 1;
        y = yy;
        break;
      }
  ASSERT_GE(x, 0);
  Options.View.Spotlight = 0x0009;
  Render();
  // With the blur on, the dark neighbour is mixed into this pixel, so its low byte falls below the
  // plain 0x7F.
  EXPECT_LT(Px(x, y) & 0xFF, 0x7F);
  Doc().SpotlightOn = 0;
}

TEST_F(PagePaint, TheSpotlightCentresItsBandAndPaintsTheViewAgain) {
  Make(3840, 3840, true);
  for (int i = 0; i < 8; ++i) D->AddLines(1);
  D->PaginateAll();
  Options.View.SpotlightH = 0;
  Options.View.Spotlight = 0x0048;
  Doc().SpotlightOn = 1;
  SetDocView(Doc(), nullptr, 300, 100);
  // Repaint draws into the surface as it stands, so the size is matched to the 300 x 100 view by
  // hand and the bits are allocated after both dimensions are set.
  Surface.Width = 300;
  Surface.Height = 100;
  Surface.AllocateBits();
  Doc().PushFlag(mfStoreScrollOnly);
  MoveCaretTo(Doc(), 7, 1, 0, 0);
  Doc().PopFlag();
  // The view goes back to the top after the caret has moved, so any centring seen below was done
  // by the paint.
  Doc().ViewOrigin = {0, 0};
  Doc().SetFlag(mfSpotlightRepaint, true);
  Repaint();
  EXPECT_FALSE(Doc().Flag(mfSpotlightRepaint));
  TLine* line = Doc().GetPar(7)->GetLine(0);
  const RECT band = LineBand(*line);
  // The band runs from a pixel above the line to a pixel below. Its middle should be at 50, half
  // the view's height, give or take one for rounding. LineBand is taken after Repaint and so uses
  // the new origin.
  const std::int32_t middle = (band.top - 1 + band.bottom + 1) / 2;
  EXPECT_NEAR(middle, 50, 1);
  // The picture is the second paint's: bright in the middle, dim above.
  const RECT box = OnSurface(*line->Box);
  EXPECT_EQ(Px(box.left + 1, band.top + 1), whiteRgb);
  EXPECT_EQ(Px(box.left + 1, band.top - 10), 0x7F7F7F);
  Doc().SpotlightOn = 0;
}

TEST_F(PagePaint, AFragmentRepaintCopiesOnlyTheBandsOfItsLines) {
  Make(5760, 4320, true);
  for (int i = 0; i < 9; ++i) D->AddLines(1);
  D->PaginateAll();
  Render();
  // Green occurs in neither the text nor the paper, so a pixel that is still green was not copied
  // by the fragment repaint.
  Surface.FillRect(RECT{0, 0, Surface.Width, Surface.Height}, 0x00FF00);
  TCompoundFragment* f = AllocCompoundFragment();
  MakeFragment(5, 0, 5, 3, *f->GetItem(0));
  Repaint(f);
  ReleaseCompoundFragment(f);
  const RECT band = LineBand(*Doc().GetPar(5)->GetLine(0));
  const RECT before = LineBand(*Doc().GetPar(4)->GetLine(0));
  EXPECT_NE(Px(band.left + 2, band.top + 2), 0x00FF00);
  EXPECT_NE(Px(band.left + 2, before.top + 1), 0x00FF00);  // from the line above's top
  EXPECT_NE(Px(band.left + 2, LineBand(*Doc().GetPar(6)->GetLine(0)).bottom - 1), 0x00FF00);  // to the next line's bottom
  EXPECT_EQ(Px(band.left + 2, LineBand(*Doc().GetPar(1)->GetLine(0)).top + 2), 0x00FF00);
  // Together with the check on paragraph 1, this bounds the repaint on both sides: the rows
  // changed belong to paragraphs 4 to 6, around the fragment in paragraph 5.
  EXPECT_EQ(Px(band.left + 2, LineBand(*Doc().GetPar(7)->GetLine(0)).bottom + 1), 0x00FF00);
}

TEST_F(PagePaint, ARangeShowingOnlyASliverAtTheEdgeIsNotVisible) {
  Make(3840, 3840, true);
  for (int i = 0; i < 8; ++i) D->AddLines(1);
  D->PaginateAll();
  SetDocView(Doc(), nullptr, 300, 100);
  TLine* line = Doc().GetPar(3)->GetLine(0);
  std::int32_t x = 0, y = 0;
  line->Box->GetAbsolutePos(0, line->Box->PixelMargins().Top, x, y);
  // The top of the line in document pixels, the same coordinates as ViewOrigin, so the cases can
  // place the window against it.
  const std::int32_t top = y + Doc().TwipsToPixelsX(line->Top), h = PaintHeight(line, Doc());
  TFragment f;
  MakeFragment(3, 0, 3, 4, f);
  // The window shows 100 rows from OriginY on. With OriginY at top - 98 its last two rows are top
  // and top + 1, a sliver; with top + h - 2 just the last two rows of the line are left.
  struct TCase {
    std::int32_t OriginY;
    bool Visible;
  } cases[] = {
      {top + h - 2, false},      // 2 pixels at the window's top
      {top + h - h / 2, true},   // half the line
      {top - 100 + 2, false},    // 2 pixels at the window's bottom
      {top - 100 + h / 2, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.OriginY);
    Doc().ViewOrigin = {0, c.OriginY};
    EXPECT_EQ(IsRangeVisible(Doc(), f), c.Visible);
  }
}

// Counts calls from a hook that captures nothing, so it lives outside the test and is set to zero
// before use.
int rulerUpdates = 0;

TEST_F(PagePaint, RelayoutLaysOutAnewAsFarAsTheCaretAndRepaints) {
  Make(3840, 3840, true);
  for (int i = 0; i < 30; ++i) D->AddLines(1);
  D->PaginateAll();
  const std::int32_t pages = D->PageCount();
  SetDocView(Doc(), nullptr, 300, 300);
  Surface.Width = Surface.Height = 300;
  Surface.AllocateBits();
  MoveCaretTo(Doc(), 12, 1, 0, 0);
  rulerUpdates = 0;
  ViewServices().UpdateRulers = [](TDoc&) { ++rulerUpdates; };
  // Cleared first so that finding it true afterwards shows that the relayout has painted.
  View().Painted = false;
  RelayoutDocument(Doc());
  EXPECT_TRUE(View().Painted);
  EXPECT_EQ(rulerUpdates, 1);
  EXPECT_GE(D->PageCount(), 2);
  EXPECT_LT(D->PageCount(), pages);  // only as far as the caret (and the visible pages)
  EXPECT_EQ(Doc().Caret.Par, 12);
  // Pages count from 0, so the caret is on the second page, which the partial layout must
  // therefore have reached.
  EXPECT_EQ(Doc().Caret.Page, 1);
  // While painting is suspended the rulers are left alone.
  Doc().PushFlag(mfPaintingSuspended);
  // Repaints with the flag set; the count staying at 1 shows that the ruler hook was not called
  // again.
  RepaintDocument(Doc());
  Doc().PopFlag();
  EXPECT_EQ(rulerUpdates, 1);
}

int interfaceMarks = 0;

TEST_F(PagePaint, APageThatScrollsIntoViewIsPaginatedDuringThePaint) {
  Make(3840, 3840, true);
  for (int i = 0; i < 30; ++i) D->AddLines(1);
  D->Ready();
  // No page exists before the paint, so the pages found below were made by Repaint itself.
  ASSERT_EQ(D->PageCount(), 0);
  interfaceMarks = 0;
  DocServices().InvalidateUI = [] { ++interfaceMarks; };
  SetDocView(Doc(), nullptr, 300, 300);
  Surface.Width = 300;
  Surface.Height = 300;
  Surface.AllocateBits();
  Repaint();
  // TearDown resets the view services but not this hook, so it is cleared here, ahead of the
  // checks.
  DocServices().InvalidateUI = nullptr;
  EXPECT_GE(D->PageCount(), 1);
  EXPECT_GT(interfaceMarks, 0);
  EXPECT_TRUE(View().Painted);
}

}  // namespace

TEST_F(PagePaint, HiddenBodyTextLeavesThePageAndTheEditedHeader) {
  Make(5760, 4320, true);
  D->AddLines(6);
  TField* header = HeaderFooter(*D->Section(0), hfOddHeader, {"hhhh"});
  D->PaginateAll();
  TPage* page = Doc().Pages->Get<TPage>(0);
  TBox* body = FindBox(page, [](TBox* B) { return (B->Flags & bfStoryArea) && B->StoryKind == StoryMain; });
  ASSERT_NE(body, nullptr);
  ASSERT_NE(page->HeaderBox, nullptr);
  Doc().EditedHeaderFooter = header;
  Doc().EditedPage = 0;
  ReformatHeaderFooter(*page, header);
  // Inside the area, clear of the frames the page draws around it.
  auto ink = [this](RECT R) {
    // Negative amounts shrink the rectangle by 3 pixels on each side: 100 x 50 becomes 94 x 44,
    // and the result is how many of those 4136 pixels are not white. R is a copy, so the caller's
    // rectangle is unchanged.
    InflateRect(&R, -3, -3);
    return (R.right - R.left) * (R.bottom - R.top) - CountOf(whiteRgb, R);
  };
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    Doc().BodyTextHidden = hidden;
    Render();
    // Works in both directions: no ink at all when hidden, and some when not, since dimmed text
    // still differs from white.
    EXPECT_EQ(ink(OnSurface(*body)) == 0, hidden);
    EXPECT_GT(ink(OnSurface(*page->HeaderBox)), 0);
  }
  // Not editing a header, the flag hides nothing.
  ClearEditedHeaderFooter(*page);
  Doc().EditedHeaderFooter = nullptr;
  // BodyTextHidden is still true from the last pass, so the body showing again comes from ending
  // the header edit.
  Render();
  EXPECT_GT(ink(OnSurface(*body)), 0);
  Doc().BodyTextHidden = false;
}
