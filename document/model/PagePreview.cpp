// The page thumbnail of the page, column, page-number and envelope dialogs.
#include <algorithm>
#include <cmath>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/text/Colors.h"
#include "document/model/Section.h"

namespace {

constexpr TColor previewGray = 0x808080;
constexpr TColor shadowGray = 0x404040;
// The value a format field holds when the sections differ; with it as the column count, no body
// text is drawn.
constexpr std::int32_t mixed = static_cast<std::int32_t>(0x80000000u);

// Envelope layout: the address blocks, in hundredths of a percent of the page.
struct TAddressBlock {
  std::int32_t Left, Top, Width, Lines;
};
// Left and Width are shares of the page width, Top of its height: on a page 200 pixels wide this
// block starts at pixel 10 and is 60 wide.
constexpr TAddressBlock returnAddress{500, 800, 3000, 3};
constexpr TAddressBlock deliveryAddress{4000, 5000, 3500, 4};

// Draws in pixels on a canvas it only refers to, so the canvas must outlive it. The scale is in
// twips per pixel and must be above zero.
class TPreviewPainter {
 public:
  TPreviewPainter(TCanvas& Canvas, double Scale) : canvas_(Canvas), scale_(Scale) {}

  // Each length is rounded on its own: at 60 twips a pixel, 1440 gives 24. Rounded parts may
  // therefore differ by a pixel from their rounded sum.
  std::int32_t px(std::int32_t Twips) const { return static_cast<std::int32_t>(std::lround(Twips / scale_)); }

  void fill(std::int32_t L, std::int32_t T, std::int32_t R, std::int32_t B, TColor Color) {
    // Empty and inverted rectangles draw nothing, so margins that leave no room for text need no
    // check in the callers.
    if (R <= L || B <= T) return;
    canvas_.Brush->WriteColor(Color);
    canvas_.FillRect(RECT{L, T, R, B});
  }
  // One bar a text line: 1 pixel high, every 2 pixels; every third one
  // (4, 10, 16, ... below the top) is 6 pixels shorter.
  void bars(std::int32_t L, std::int32_t R, std::int32_t Top, std::int32_t Height, bool ParagraphEnds) {
    for (std::int32_t y = 0; y < Height; y += 2) {
      const std::int32_t right = ParagraphEnds && y % 6 == 4 ? R - 6 : R;
      fill(L, Top + y, right, Top + y + 1, previewGray);
    }
  }

 private:
  TCanvas& canvas_;
  double scale_;
};

// Page is the paper in pixels, while Params is in twips. The paper is filled first because it
// would cover the rest, then come the text, the page number and the frame.
void drawPage(TPreviewPainter& P, const RECT& Page, const TPageParams& Params, const TSectFormat* SectFormat,
              const TPageNumberOptions* PageNumbers, std::int32_t Target, std::uint32_t Flags, bool SecondOfPair) {
  TColorManager* colors = GetColorManager();
  const TColor pageColor = colors && colors->ActivePalette
                               ? static_cast<TColor>(colors->ActivePalette->Entries[scPageBackground].Color)
                               : clWhite;
  P.fill(Page.left, Page.top, Page.right, Page.bottom, pageColor);
  const std::int32_t textLeft = Page.left + P.px(Params.LeftMargin);
  const std::int32_t textRight = Page.right - P.px(Params.RightMargin);
  const std::int32_t textTop = Page.top + P.px(Params.TopMargin);
  const std::int32_t textBottom = Page.bottom - P.px(Params.BottomMargin);
  // May be zero or negative when the margins exceed the page; the bars then have no rows to draw.
  const std::int32_t h = textBottom - textTop;

  // An envelope shows its address blocks instead of body text, so Target and the columns play no
  // part here.
  if (Flags & ppEnvelope) {
    const std::int32_t w = Page.right - Page.left, ph = Page.bottom - Page.top;
    for (const TAddressBlock& b : {returnAddress, deliveryAddress}) {
      const std::int32_t left = Page.left + w * b.Left / 10000;
      // Three lines give a height of 5, with bars at 0, 2 and 4 and no blank row counted after the
      // last.
      P.bars(left, left + w * b.Width / 10000, Page.top + ph * b.Top / 10000, b.Lines * 2 - 1, false);
    }
    // A square in the top right corner: on a page of 200 by 100 pixels its side is 18, and it
    // stands 10 from the right edge and 5 from the top.
    const std::int32_t side = (w + ph) / 16;
    const std::int32_t right = Page.right - w / 20, top = Page.top + ph / 20;
    P.fill(right - side, top, right, top + side, previewGray);
  } else if (!SectFormat || SectFormat->ColumnCount != mixed) {
    const bool columns = SectFormat && SectFormat->ColumnCount >= 2;
    TPageParams params = Params;
    // The text width is worked out afresh from the page and margins being shown, in a copy, and
    // not below 0; the column extents are computed with it.
    params.TextWidth = std::max(0, Params.PageWidth - Params.LeftMargin - Params.RightMargin);
    auto wholeWidth = [&](std::int32_t top, std::int32_t height) { P.bars(textLeft, textRight, textTop + top, height, true); };
    auto inColumns = [&](std::int32_t top, std::int32_t height) {
      if (!columns) {
        wholeWidth(top, height);
        return;
      }
      const std::int32_t n = std::min(SectFormat->ColumnCount, MaxColumnCount);
      std::int32_t previousEnd = 0;
      for (std::int32_t i = 0; i < n; ++i) {
        TColumnExtent c;
        GetColumnExtent(*SectFormat, params, i, c);
        P.bars(textLeft + P.px(c.X), textLeft + P.px(c.X + c.Width), textTop + top, height, false);
        if (SectFormat->LineBetween == 1 && i > 0) {
          // The line stands midway in the gap: a column ending at 4000 twips and the next starting
          // at 4720 put it at 4360.
          const std::int32_t x = textLeft + P.px((previousEnd + c.X) / 2);
          P.fill(x, textTop + top, x + 1, textTop + top + height, previewGray);
        }
        previousEnd = c.X + c.Width;
      }
    };
    switch (Target) {
      case atThisPointForward:
        wholeWidth(0, h / 5 + 2);
        // With h = 100 the full-width part fills 0 to 22 and the columns 24 to 100, leaving a gap
        // of 2 pixels.
        inColumns(h / 5 + 4, 4 * h / 5 - 4);
        break;
      case atSelectedText:
      case atThisSection:
      case atSelectedSections:
        wholeWidth(0, h / 5 + 2);
        // With h = 100 the columns run from 24 to 76, between full-width text at 0 to 22 and 78 to
        // 100.
        inColumns(h / 5 + 4, 3 * h / 5 - 8);
        wholeWidth(4 * h / 5 - 2, h / 5 + 2);
        break;
      default: inColumns(0, h); break;
    }
  }

  if (PageNumbers) {
    std::int32_t alignment = PageNumbers->Alignment;
    // Inside numbers stand at the right of the first (or only) page, outside ones at its left.
    if (alignment == pnaInside) alignment = SecondOfPair ? pnaLeft : pnaRight;
    if (alignment == pnaOutside) alignment = SecondOfPair ? pnaRight : pnaLeft;
    const std::int32_t x = alignment == pnaLeft     ? textLeft
                           : alignment == pnaRight ? textRight - 2
                                                   : (textLeft + textRight) / 2 - 1;
    // The mark is 3 pixels high and centred in the top margin for position 0, else in the bottom
    // one. A page top of 10 and text top of 34 give y = 21.
    const std::int32_t y = PageNumbers->Position == 0 ? (Page.top + textTop) / 2 - 1 : (textBottom + Page.bottom) / 2 - 1;
    P.fill(x, y, x + 2, y + 3, clBlack);
  }

  // Shadow and outline lie outside the page rectangle. The outline comes second because its right
  // and bottom edges overlap the first pixel of the shadow.
  if (Flags & ppFrame) {
    P.fill(Page.right, Page.top + 2, Page.right + 2, Page.bottom + 2, shadowGray);
    P.fill(Page.left + 2, Page.bottom, Page.right + 2, Page.bottom + 2, shadowGray);
    P.fill(Page.left - 1, Page.top - 1, Page.right + 1, Page.top, clBlack);
    P.fill(Page.left - 1, Page.bottom, Page.right + 1, Page.bottom + 1, clBlack);
    P.fill(Page.left - 1, Page.top, Page.left, Page.bottom, clBlack);
    P.fill(Page.right, Page.top, Page.right + 1, Page.bottom, clBlack);
  }
}

}  // namespace

// Builds the picture in a bitmap and copies it over in one go, so the target never shows a
// half-drawn page.
void PaintPagePreview(TCanvas& Canvas, const RECT& Rect, const TPageParams& PageParams, const TSectFormat* SectFormat,
                      const TPageNumberOptions* PageNumbers, std::int32_t Target, std::uint32_t Flags) {
  const std::int32_t width = Rect.right - Rect.left, height = Rect.bottom - Rect.top;
  if (width <= 0 || height <= 0) return;
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(width, height);
  TCanvas& c = *bitmap.GetCanvas();
  // The surround takes the target's current brush. It must be filled before any page, since the
  // painter recolours this canvas's brush.
  c.Brush->Assign(Canvas.Brush.get());
  c.FillRect(RECT{0, 0, width, height});

  // Facing pages appear only when no section format is given.
  const bool twoPages = !SectFormat && PageParams.MirrorMargins;
  const std::int32_t pageW = std::max(1, PageParams.PageWidth), pageH = std::max(1, PageParams.PageHeight);
  // Twips a pixel; a rectangle too small for margins still gets a page.
  const double across = std::max(1, width - 20 - (twoPages ? 5 : 0));
  // The 20 pixels leave about 10 on each side for outline and shadow; the 5 above is the gap
  // between two pages.
  const double down = std::max(1, height - 20);
  // The larger ratio wins so that both directions fit: 12240 by 15840 twips in 180 by 220 pixels
  // gives 76.5 and 79.2, so 79.2 is used and the page becomes 155 by 200.
  const double scale = std::max({(twoPages ? 2.0 * pageW : 1.0 * pageW) / across, pageH / down, 1e-9});
  TPreviewPainter painter(c, scale);
  const std::int32_t w = painter.px(pageW), h = painter.px(pageH);
  const std::int32_t total = twoPages ? 2 * w + 5 : w;
  RECT page{(width - total) / 2, (height - h) / 2, 0, 0};
  page.right = page.left + w;
  page.bottom = page.top + h;
  if (twoPages) {
    TPageParams left = PageParams;
    // The margins as given fit the right-hand page; the left one mirrors them, so the inner
    // margins meet in the middle.
    std::swap(left.LeftMargin, left.RightMargin);
    drawPage(painter, page, left, SectFormat, PageNumbers, Target, Flags, false);
    page.left += w + 5;
    page.right += w + 5;
    drawPage(painter, page, PageParams, SectFormat, PageNumbers, Target, Flags, true);
  } else {
    drawPage(painter, page, PageParams, SectFormat, PageNumbers, Target, Flags, false);
  }
  Canvas.CopyRect(Rect, &c, RECT{0, 0, width, height});
}
