// Scrolling the view: small and large scrolls keep the origin within the
// extent and repaint; the text-width zoom shows the caret page's text area
// from 20 pixels before its left edge.
#include <gtest/gtest.h>

#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

// Thirty one-line paragraphs: three pages of ten lines, shown in a view.
struct TViewPages {
  TPageDoc d{10, false};
  TViewPages(std::int32_t Width, std::int32_t Height) {
    for (int i = 0; i < 30; ++i) d.AddLines(1);
    d.PaginateAll();
    d.doc.SetFlag(mfPaintingSuspended, true);
    SetDocView(d.doc, nullptr, Width, Height);
    ArrangePages(d.doc);
  }
  ~TViewPages() { d.doc.SetFlag(mfPaintingSuspended, false); }
};

}  // namespace

TEST(ViewScroll, SmallAndLargeScrollsStayInTheExtentAndRepaint) {
  TViewPages v(100, 80);
  TDoc& doc = v.d.doc;
  const std::int32_t maxX = doc.Extent.X - 100, maxY = doc.Extent.Y - 80;
  ASSERT_GT(maxX, 40);
  ASSERT_GT(maxY, 40);
  struct TCase {
    const char* Name;
    bool Horizontal;
    std::int32_t To, Expected;
  };
  for (const TCase& c : {TCase{"small right", true, 10, 10}, TCase{"small left past the edge", true, -30, 0},
                         TCase{"large right past the extent", true, 100000, maxX},
                         TCase{"small right past the extent", true, maxX + 20, maxX},
                         TCase{"small down", false, 20, 20}, TCase{"large down past the extent", false, 100000, maxY},
                         TCase{"small up past the top", false, -5, 0}}) {
    SCOPED_TRACE(c.Name);
    doc.ViewOrigin = {c.Horizontal ? (c.To < 0 ? 20 : 0) : 0, c.Horizontal ? 0 : (c.To < 0 ? 20 : 0)};
    if (c.To == maxX + 20) doc.ViewOrigin.X = maxX - 10;
    const std::int32_t runs = GetDocLayout(doc).PaintRuns;
    if (c.Horizontal) {
      ScrollViewX(doc, c.To);
      EXPECT_EQ(doc.ViewOrigin.X, c.Expected);
    } else {
      ScrollViewY(doc, c.To);
      EXPECT_EQ(doc.ViewOrigin.Y, c.Expected);
    }
    EXPECT_GT(GetDocLayout(doc).PaintRuns, runs);
  }
}

TEST(ViewScroll, TextWidthShowsTheTextAreaFromTwentyPixelsBeforeIt) {
  TViewPages v(1000, 500);
  TDoc& doc = v.d.doc;
  doc.Caret = TTextPos{15, 0, 1, 0};
  SetZoomMode(doc, zmTextWidth);
  ArrangePages(doc);
  doc.ScrollTo({0, doc.ViewOrigin.Y});
  const TPage* page = v.d.Page(1);
  EXPECT_EQ(doc.ViewOrigin.X, page->PixelBounds.Left + doc.TwipsToPixelsX(FixtureMargin) - 20);
  // Other zoom modes keep the origin within the extent.
  SetZoomMode(doc, zmFixed);
  doc.ScrollTo({-40, doc.ViewOrigin.Y});
  EXPECT_EQ(doc.ViewOrigin.X, 0);
}
