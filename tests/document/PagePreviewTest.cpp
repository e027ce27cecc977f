// The page thumbnail, read back pixel by pixel from a 200 x 200 bitmap.
#include <gtest/gtest.h>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/Colors.h"
#include "document/model/Section.h"

namespace {

constexpr TColor background = 0xC0C0C0, gray = 0x808080, black = 0x000000;

TPageParams letterPage() {
  TPageParams p{};
  p.PageWidth = 12240;
  p.PageHeight = 15840;
  p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 1440;
  return p;
}

class PagePreview : public ::testing::Test {
 protected:
  void SetUp() override {
    bitmap.SetPixelFormat(pf24bit);
    bitmap.SetSize(200, 200);
    bitmap.GetCanvas()->Brush->WriteColor(background);
    TColorManager* colors = GetColorManager();
    page = static_cast<TColor>(colors->ActivePalette->Entries[scPageBackground].Color);
  }
  void paint(const TPageParams& Params, const TSectFormat* Columns = nullptr, const TPageNumberOptions* Numbers = nullptr,
             std::int32_t Target = atWholeDocument, std::uint32_t Flags = 0) {
    PaintPagePreview(*bitmap.GetCanvas(), RECT{0, 0, 200, 200}, Params, Columns, Numbers, Target, Flags);
  }
  TColor at(int X, int Y) { return bitmap.GetCanvas()->ReadPixel(X, Y) & 0xFFFFFF; }

  TBitmap bitmap;
  TColor page = 0xFFFFFF;
};

// A letter page in 200 x 200 pixels: 88 twips a pixel, the page at (30, 10)
// to (169, 190), the text from (46, 26) to (153, 174).
TEST_F(PagePreview, OnePageWithTextLinesInItsMargins) {
  paint(letterPage());
  EXPECT_EQ(at(10, 10), background);
  EXPECT_EQ(at(35, 15), page);   // top margin
  EXPECT_EQ(at(50, 26), gray);   // first line
  EXPECT_EQ(at(50, 27), page);   // between lines
  EXPECT_EQ(at(150, 28), gray);  // a full line reaches the right margin
  EXPECT_EQ(at(150, 30), page);  // every third line ends short
  EXPECT_EQ(at(160, 26), page);  // right margin
  EXPECT_EQ(at(50, 58), gray);   // one block over the whole height
}

TEST_F(PagePreview, ColumnsWithALineBetweenAndMixedColumns) {
  TSectFormat columns;
  columns.ColumnCount = 2;
  columns.ColumnSpacing = 720;
  columns.LineBetween = 1;
  paint(letterPage(), &columns);
  // Columns of 4320 twips with a gap of 720: bars end at x 95, start again at 103.
  EXPECT_EQ(at(90, 26), gray);
  EXPECT_EQ(at(97, 26), page);
  EXPECT_EQ(at(99, 27), gray);  // the line between, through every row
  EXPECT_EQ(at(105, 26), gray);

  columns.ColumnCount = static_cast<std::int32_t>(0x80000000u);  // mixed: no text suggested
  paint(letterPage(), &columns);
  EXPECT_EQ(at(50, 26), page);
}

TEST_F(PagePreview, ApplyToTargetsSplitTheText) {
  // A one-column block of H / 5 + 2 rows, then the columns' block from H / 5 + 4.
  struct TCase {
    std::int32_t Target;
    TColor RowBelow32;
  };
  for (const TCase& c : {TCase{atWholeDocument, gray}, TCase{atSelectedText, page}, TCase{atThisSection, page}}) {
    paint(letterPage(), nullptr, nullptr, c.Target);
    EXPECT_EQ(at(50, 26 + 32), c.RowBelow32) << "target " << c.Target;
    EXPECT_EQ(at(50, 26), gray) << "target " << c.Target;
  }
}

TEST_F(PagePreview, MirrorMarginsShowTwoFacingPages) {
  TPageParams p = letterPage();
  p.MirrorMargins = 1;
  p.LeftMargin = 2880;
  p.RightMargin = 720;
  paint(p);
  // Two pages 5 pixels apart around the middle; the first has its margins exchanged.
  EXPECT_EQ(at(100, 100), background);
  EXPECT_EQ(at(16, 53), gray);   // first page: text from the narrow margin
  EXPECT_EQ(at(118, 53), page);  // second page: still in its wide left margin
  EXPECT_EQ(at(130, 53), gray);
}

TEST_F(PagePreview, PageNumberMarkFrameAndEnvelope) {
  struct TCase {
    std::int32_t Position, Alignment;
    int X, Y;
  };
  for (const TCase& c : {TCase{0, pnaCentre, 98, 18}, TCase{1, pnaCentre, 98, 182}, TCase{0, pnaLeft, 46, 18},
                         TCase{0, pnaRight, 151, 18}, TCase{0, pnaInside, 151, 18}, TCase{0, pnaOutside, 46, 18}}) {
    TPageNumberOptions numbers;
    numbers.Position = c.Position;
    numbers.Alignment = c.Alignment;
    paint(letterPage(), nullptr, &numbers);
    EXPECT_EQ(at(c.X, c.Y), black) << c.Position << "/" << c.Alignment;
    bitmap.GetCanvas()->FillRect(RECT{0, 0, 200, 200});
  }

  paint(letterPage(), nullptr, nullptr, atWholeDocument, ppFrame);
  EXPECT_EQ(at(29, 50), black);
  EXPECT_EQ(at(170, 50), static_cast<TColor>(0x404040));  // the shadow on the right

  TPageParams envelope = letterPage();
  envelope.PageWidth = 13680;
  envelope.PageHeight = 5940;
  bitmap.GetCanvas()->FillRect(RECT{0, 0, 200, 200});
  paint(envelope, nullptr, nullptr, atWholeDocument, ppEnvelope);
  EXPECT_EQ(at(170, 70), gray);  // the stamp
  EXPECT_EQ(at(40, 80), page);   // no text lines where the margins would put them
}

}  // namespace
