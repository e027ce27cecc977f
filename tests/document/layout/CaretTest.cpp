// The caret: placement on located lines, its shape and point, scrolling it
// into view in each mode, and moving it while a selection is extended.
// Documents have a view (no window) and fixed advances: a 12-point font is
// 16 pixels high (ascent 12, descent 4) at 100 %.
#include <gtest/gtest.h>

#include "core/graphics/ServiceBitmap.h"
#include "core/settings/Options.h"
#include "document/layout/ViewServices.h"
#include "document/model/Selection.h"
#include "platform/gdi/Gdi.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

class Caret : public ::testing::Test {
 protected:
  TPageDoc D{10, false, true};
  TViewOptions SavedView = Options.View;
  std::int32_t SavedEdit = Options.Edit.Flags;

  void TearDown() override {
    Options.View = SavedView;
    Options.Edit.Flags = SavedEdit;
    ViewServices() = TViewServices{};
  }
  TDocLayout& View() { return GetDocLayout(D.doc); }
  void SetView(std::int32_t W, std::int32_t H) { SetDocView(D.doc, nullptr, W, H); }
  // A paragraph of Text (with a format record first when Code >= 0).
  std::int32_t Add(const std::string& Text, std::int32_t Code = -1, std::int32_t Value = 0) {
    return D.AddContent([&](TMemory& C) {
      if (Code >= 0) AppendContentRecord(C, static_cast<std::uint8_t>(Code), Value);
      C.AppendString(Text);
    });
  }
  void Place(std::int32_t Par, std::int32_t Offset, std::int32_t Flags = 0) {
    MoveCaretTo(D.doc, Par, Offset, Flags, 0);
  }
  // Where the caret's line has its text origin, in document pixels.
  void LineOrigin(std::int32_t& X, std::int32_t& Y) {
    const TLine* l = D.doc.GetPar(D.doc.Caret.Par)->GetLine(D.doc.Caret.Line);
    l->Box->GetAbsolutePos(l->Box->PixelMargins().Left, l->Box->PixelMargins().Top, X, Y);
    Y += D.doc.TwipsToPixelsX(l->Top);
  }
};

TEST_F(Caret, StandsBeforeTheParagraphMarkAndIsLocated) {
  Add("wwww");
  const std::int32_t second = Add("xxxx yyyy zzzz aaaa bbbb");  // two lines
  D.PaginateAll();
  Place(0, 5);  // after the paragraph mark
  EXPECT_EQ(D.doc.Caret.Par, 0);
  EXPECT_EQ(D.doc.Caret.Offset, 4);
  EXPECT_EQ(D.doc.Caret.Page, 0);
  Place(second, 22);
  EXPECT_EQ(D.doc.Caret.Line, 1);
  // Flag 2 leaves the caret after the mark.
  Place(0, 5, PlaceCaretOnMarks);
  EXPECT_EQ(D.doc.Caret.Offset, 5);
  // An offset beyond the text is clamped.
  Place(0, 99);
  EXPECT_EQ(D.doc.Caret.Offset, 4);
}

TEST_F(Caret, ShapeFollowsTheFormatAtTheCaret) {
  struct TCase {
    const char* Name;
    std::int32_t Code, Value;
    std::int32_t Width, Height, Steps, XOffset;
  } cases[] = {
      {"upright", -1, 0, 2, 16, 0, 1},
      // ceil(16 / 4) = 4 steps: the caret is 3 pixels wider and leans by ceil(4 / 4) + 1.
      {"italic", cfItalic, 1, 5, 16, 4, 2},
      // The font at 80 % (13 pixels) and the height brought back to full size.
      {"small capitals", cfSmallCaps, 1, 2, 16, 0, 1},
      // The font at 65 %: 11 pixels.
      {"superscript", cfScript, 1, 2, 11, 0, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPageDoc d{10, false, true};
    d.AddContent([&](TMemory& M) {
      if (c.Code >= 0) AppendContentRecord(M, static_cast<std::uint8_t>(c.Code), c.Value);
      M.AppendString("wwww");
    });
    d.PaginateAll();
    MoveCaretTo(d.doc, 0, 2, 0, 0);
    const TDocLayout& s = GetDocLayout(d.doc);
    EXPECT_EQ(s.CaretWidth, c.Width);
    EXPECT_EQ(s.CaretHeight, c.Height);
    EXPECT_EQ(s.CaretSteps, c.Steps);
    EXPECT_EQ(s.CaretXOffset, c.XOffset);
  }
}

TEST_F(Caret, ASlantedCaretIsAStaircaseOfBars) {
  Add("wwww", cfItalic, 1);
  D.PaginateAll();
  Place(0, 1);
  ASSERT_NE(CaretBitmap, nullptr);
  HDC dc = CaretBitmap->DC;
  // Bars of the caret width (2) and 4 pixels, one pixel further right every 4 pixels up.
  for (std::int32_t step = 0; step < 4; ++step)
    for (std::int32_t y = 16 - 4 * (step + 1); y < 16 - 4 * step; ++y) {
      SCOPED_TRACE(y);
      EXPECT_EQ(GetPixel(dc, step, y) & 0xFFFFFF, 0xFFFFFFu);
      EXPECT_EQ(GetPixel(dc, step + 1, y) & 0xFFFFFF, 0xFFFFFFu);
      if (step > 0) {
        EXPECT_EQ(GetPixel(dc, step - 1, y) & 0xFFFFFF, 0u);
      }
      if (step + 2 < 5) {
        EXPECT_EQ(GetPixel(dc, step + 2, y) & 0xFFFFFF, 0u);
      }
    }
}

TEST_F(Caret, PointFollowsTheTextAndItsScript) {
  Add("ww", cfScript, 0);
  D.AddContent([](TMemory& M) {
    M.AppendString("aa");
    AppendContentRecord(M, cfScript, 1);
    M.AppendString("bb");
    AppendContentRecord(M, cfScript, 2);
    M.AppendString("cc");
  });
  D.PaginateAll();
  TDocLayout& s = View();
  Place(0, 1);
  std::int32_t x = 0, y = 0;
  LineOrigin(x, y);
  // One character of 8 pixels in, less the caret's offset; the top of a full-size font.
  EXPECT_EQ(s.CaretX, x + 8 - 1);
  EXPECT_EQ(s.CaretY, y);
  Place(1, 1);
  LineOrigin(x, y);
  const std::int32_t normalTop = s.CaretY, normalBottom = s.CaretY + s.CaretHeight;
  Place(1, 3);  // in the superscript
  EXPECT_LT(s.CaretY + s.CaretHeight, normalBottom);
  EXPECT_LE(s.CaretY, normalTop);
  Place(1, 5);  // in the subscript
  EXPECT_GT(s.CaretY, normalTop);
  EXPECT_EQ(s.CaretY + s.CaretHeight, normalBottom);
}

TEST_F(Caret, ScrollModesMoveTheViewSoTheCaretShows) {
  // A 400 x 300 view at (0, 1000) of a 2000 x 10000 document; the caret is 2 x 16.
  struct TCase {
    std::int32_t Mode;
    std::int32_t CaretX, CaretY;
    std::int32_t OriginX;
    std::int32_t ExpectX, ExpectY;
  } cases[] = {
      // Below the view: the caret rectangle (y 1398-1418) with 4 pixels more below.
      {ScrollOrdinary, 100, 1400, 0, 0, 1122},
      {ScrollHalfWay, 100, 1400, 0, 0, 1272},   // its bottom half-way down
      {ScrollNearTop, 100, 1400, 0, 0, 1398},   // its bottom its own height from the top
      {ScrollAfterTypingUndo, 100, 1400, 0, 0, 1122},
      {ScrollRequested, 100, 1400, 0, 0, 1158},  // twice its height above and below
      {ScrollRoomAbove, 100, 1400, 0, 0, 1118},  // six caret heights above
      {ScrollRoomBelow, 100, 1400, 0, 0, 1238},  // six caret heights below
      {ScrollWindowAbove, 100, 1400, 0, 0, 1118},  // a whole window above: its top
      // Above the view: its top at the view's top.
      {ScrollOrdinary, 100, 900, 0, 0, 898},
      {ScrollRoomAbove, 100, 900, 0, 0, 778},
      // Right of the view: just enough, or a fifth of the window more in mode 3.
      {ScrollOrdinary, 500, 1100, 0, 116, 1000},
      {ScrollAfterTypingUndo, 500, 1100, 0, 196, 1000},
      // Left of the view.
      {ScrollOrdinary, 100, 1100, 300, 86, 1000},
      {ScrollAfterTypingUndo, 100, 1100, 300, 6, 1000},
      // Modes 1 and 2 scroll even when the caret is in view.
      {ScrollHalfWay, 100, 1250, 0, 0, 1122},
      {ScrollOrdinary, 100, 1250, 0, 0, 1000},
  };
  D.AddLines(1);
  D.PaginateAll();
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.Mode << " at " << c.CaretX << "," << c.CaretY);
    SetView(400, 300);
    D.doc.Extent = {2000, 10000};
    D.doc.ViewOrigin = {c.OriginX, 1000};
    D.doc.Caret.Par = -1;  // no line: the caret's point alone counts
    TDocLayout& s = View();
    s.CaretX = c.CaretX;
    s.CaretY = c.CaretY;
    s.CaretWidth = 2;
    s.CaretHeight = 16;
    D.doc.PushFlag(mfStoreScrollOnly);
    ScrollCaretIntoView(D.doc, c.Mode);
    D.doc.PopFlag();
    EXPECT_EQ(D.doc.ViewOrigin.X, c.ExpectX);
    EXPECT_EQ(D.doc.ViewOrigin.Y, c.ExpectY);
  }
}

TEST_F(Caret, AnticipatoryScrollingAndTheToolbarBand) {
  SetView(400, 300);
  D.doc.Extent = {2000, 10000};
  TDocLayout& s = View();
  s.CaretWidth = 2;
  s.CaretHeight = 16;
  D.doc.Caret.Par = -1;
  auto scroll = [&](std::int32_t CaretY) {
    D.doc.ViewOrigin = {0, 1000};
    s.CaretX = 100;
    s.CaretY = CaretY;
    D.doc.PushFlag(mfStoreScrollOnly);
    ScrollCaretIntoView(D.doc, ScrollOrdinary);
    D.doc.PopFlag();
    return D.doc.ViewOrigin.Y;
  };
  // A third of the free height (300 - 24) further than needed, both ways.
  D.doc.PushFlag(mfAnticipatoryScroll);
  EXPECT_EQ(scroll(1400), 1122 + 92);
  EXPECT_EQ(scroll(900), 898 - 92);
  D.doc.PopFlag();
  // An auto-hiding toolbar band 40 pixels high over a text area 10 pixels from the top covers 30 pixels.
  Options.View.Toolbars = 2;
  Options.View.ToolbarAlign = 0;
  ViewServices().AutoHideToolbarBand = [](TDoc&, std::int32_t& Band, std::int32_t& Top) {
    Band = 40;
    Top = 10;
    return true;
  };
  EXPECT_EQ(scroll(900), 898 - 30);
  D.doc.PushFlag(mfIgnoreToolbarBand);
  EXPECT_EQ(scroll(900), 898);
  D.doc.PopFlag();
}

TEST_F(Caret, TheWholeAscentOfATallLineComesIntoView) {
  // A 72-point letter before small text: the line's ascent is 72 pixels.
  D.AddContent([](TMemory& M) {
    AppendContentRecord(M, cfSize, 144);
    M.AppendString("W");
    AppendContentRecord(M, cfSize, 24);
    M.AppendString("aa");
  });
  D.AddLines(30);
  D.PaginateAll();
  for (std::int32_t height : {300, 50}) {
    SCOPED_TRACE(height);
    SetView(400, height);
    D.doc.Extent = {2000, 10000};
    D.doc.ViewOrigin = {0, 5000};
    D.doc.PushFlag(mfStoreScrollOnly);
    Place(0, 2);
    D.doc.PopFlag();
    const TLine* l = D.doc.GetPar(0)->GetLine(0);
    const RECT r = GetCaretRect(D.doc);
    // 110 % of the ascent above the caret rectangle's bottom, at most 90 % of the window.
    EXPECT_EQ(D.doc.ViewOrigin.Y, r.bottom - std::min(l->Ascent * 110 / 100, height * 90 / 100));
  }
}

TEST_F(Caret, ExtendingToTheStartOfTheNextParagraphEndsThePrevious) {
  Add("wwww xxxx");
  Add("yyyy");
  D.PaginateAll();
  Place(0, 2);
  MoveCaretExtending(D.doc, TTextPos{1, 0, 0, 0}, 0, 0);
  ASSERT_TRUE(HasSelection(D.doc));
  const TFragment& f = *D.doc.Selection->GetItem(0);
  EXPECT_EQ(f.StartPos.Par, 0);
  EXPECT_EQ(f.StartPos.Offset, 2);
  EXPECT_EQ(f.EndPos.Par, 0);
  EXPECT_EQ(f.EndPos.Offset, D.doc.GetPar(0)->GetLength());
  EXPECT_EQ(D.doc.Caret.Par, 1);
  EXPECT_EQ(D.doc.SelectionAnchor.Offset, 2);
  // Back to the anchor collapses the selection and the caret returns there.
  MoveCaretExtending(D.doc, TTextPos{0, 2, 0, 0}, 0, 0);
  EXPECT_FALSE(HasSelection(D.doc));
  EXPECT_EQ(D.doc.Caret.Offset, 2);
  // Mode 1 moves the caret and collapses.
  MoveCaretExtending(D.doc, TTextPos{0, 7, 0, 0}, 0, 0);
  MoveCaretExtending(D.doc, TTextPos{1, 1, 0, 0}, 1, 0);
  EXPECT_FALSE(HasSelection(D.doc));
  EXPECT_EQ(D.doc.Caret.Par, 1);
  EXPECT_EQ(D.doc.Caret.Offset, 1);
}

TEST_F(Caret, StepBackCrossesParagraphs) {
  Add("ab");
  Add("cd");
  TTextPos p{1, 1, 0, 0};
  ASSERT_TRUE(StepBack(D.doc, p));
  EXPECT_EQ(p.Offset, 0);
  ASSERT_TRUE(StepBack(D.doc, p));
  EXPECT_EQ(p.Par, 0);
  EXPECT_EQ(p.Offset, D.doc.GetPar(0)->GetLength() - 1);
  p = {0, 0, 0, 0};
  EXPECT_FALSE(StepBack(D.doc, p));
}

TEST_F(Caret, WithoutAViewNothingScrolls) {
  D.AddLines(40);
  D.PaginateAll();
  SetView(0, 0);
  Place(0, 150);
  EXPECT_EQ(D.doc.ViewOrigin.Y, 0);
  TFragment f;
  MakeFragment(0, 150, 0, 155, f);
  EXPECT_TRUE(IsRangeVisible(D.doc, f));
}

}  // namespace

namespace {

TEST_F(Caret, TheListLabelStaysInViewAtTheStartOfANumberedParagraph) {
  const std::int32_t p = Add("wwww");
  D.doc.GetPar(p)->EditParFormat().LeftIndent = 1440;
  D.PaginateAll();
  TPar* label = AllocPar(&D.doc, &D.doc.Refs);
  label->Content.AppendString("MM.");
  AppendContentRecord(label->Content, ccSpecialChar, scParagraphMark);
  label->RebuildCharText();
  LayoutParOfDoc(D.doc, *label, 200 * 8);
  D.doc.GetPar(p)->LabelPar = label;
  ASSERT_TRUE(D.doc.GetPar(p)->GetLine(0)->ShowsListLabel());
  SetView(400, 300);
  D.doc.Extent = {2000, 10000};
  Place(p, 1);
  TDocLayout& s = View();
  const std::int32_t width = 8 * label->GetLine(0)->CharCount();  // with its mark, as painted
  // The view starts right of the text; the caret goes to offset 0.
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start);
    D.doc.ViewOrigin = {s.CaretX + 60, D.doc.ViewOrigin.Y};
    D.doc.PushFlag(mfStoreScrollOnly);
    Place(p, start ? 0 : 1);
    D.doc.PopFlag();
    EXPECT_EQ(D.doc.ViewOrigin.X, s.CaretX - 14 - (start ? width : 0));
  }
}

}  // namespace

// Placing the caret lets Find and Replace return to the whole document, unless
// it moves the caret itself, and keeps the remembered anchor cell of a cell
// selection only while the caret stays in that cell.
TEST_F(Caret, PlacingResetsTheFindScopeAndForgetsAnAnchorCellLeft) {
  const std::int32_t before = Add("text before");
  // A cell of two paragraphs, then a second cell.
  const std::int32_t cell = Add("cell");
  D.doc.GetPar(cell)->EditParFormat().InTable = 1;
  D.AddRow(2, 2400);
  const std::int32_t cellEnd = cell + 1, secondCell = cell + 2;
  D.PaginateAll();
  struct TCase {
    const char* Name;
    bool FindMoves;
    std::int32_t AnchorCell, Par, Offset;
    std::uint8_t Scope;
    std::int32_t Anchor;
  } cases[] = {
      {"caret moved", false, NoIndex, before, 2, 0, NoIndex},
      {"Find and Replace moves it", true, NoIndex, before, 2, 2, NoIndex},
      {"within the anchor cell", false, cell, cell, 2, 0, cell},
      {"to the anchor cell's last paragraph", false, cell, cellEnd, 1, 0, cell},
      {"to another cell", false, cell, secondCell, 0, 0, NoIndex},
      {"out of the table", false, cell, before, 0, 0, NoIndex},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D.doc.SearchScopeMode = 2;
    D.doc.MergeNavCell = c.AnchorCell;
    if (c.FindMoves) D.doc.PushFlag(mfFindRunning);
    Place(c.Par, c.Offset);
    if (c.FindMoves) D.doc.PopFlag();
    EXPECT_EQ(D.doc.Caret.Par, c.Par);
    EXPECT_EQ(D.doc.SearchScopeMode, c.Scope);
    EXPECT_EQ(D.doc.MergeNavCell, c.Anchor);
  }
}

namespace {

// Pages dropped after the text was laid out leave lines without a box: the
// caret, the spotlight, the page lookups, painting and page fields take such a
// line as not laid out (they lay it out again or answer "no page").
TEST_F(Caret, LinesWhosePagesWereDroppedCountAsNotLaidOut) {
  SetView(400, 300);
  for (int i = 0; i < 30; ++i) Add("wwww xxxx yyyy zzzz aaaa");
  D.PaginateAll();
  ASSERT_GT(D.PageCount(), 2);
  Place(25, 3);
  const std::int32_t page = D.doc.Caret.Page;
  ASSERT_GT(page, 1);
  ClearPages(D.doc);
  for (std::int32_t i = 0; i < D.doc.GetParCount(); ++i) ASSERT_FALSE(D.doc.GetPar(i)->HasPlacedLines());
  EXPECT_EQ(PageOfParagraph(D.doc, 25), NoPage);
  // Reading the caret's place or painting does not read through a page that is gone.
  UpdateCaretPoint(D.doc);
  GetCaretRect(D.doc);
  IsCaretVisible(D.doc);
  TFragment spot;
  GetSpotlightRange(D.doc, spot);
  IsRangeVisible(D.doc, TFragment{{25, 0, 0, 0}, {25, 3, 0, 0}});
  PaintDocument(D.doc, nullptr);
  // Placing and moving the caret lays the text out again.
  Place(25, 4);
  EXPECT_EQ(D.doc.Caret.Page, page);
  EXPECT_TRUE(D.doc.GetPar(25)->HasPlacedLines());
  ClearPages(D.doc);
  MoveCaretExtending(D.doc, TTextPos{27, 2, 0, 0}, 0, 0);
  EXPECT_EQ(D.doc.Caret.Par, 27);
  ClearPages(D.doc);
  ScrollCaretIntoView(D.doc, 0);
  RepaintDocument(D.doc);
}

}  // namespace
