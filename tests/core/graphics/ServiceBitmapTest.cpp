// The off-screen surface's direct pixel writes and the caret bitmap.
#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "core/graphics/Palettes.h"
#include "core/graphics/ServiceBitmap.h"

namespace {

class ServiceSurface : public ::testing::Test {
 protected:
  TServiceBitmap B;
  void SetUp() override {
    B.Width = 40;
    B.Height = 30;
    B.AllocateBits();
    B.FillRect(RECT{0, 0, 40, 30}, 0xFFFFFF);
  }
  // The set pixels (not white) as (x, y) pairs.
  std::set<std::pair<int, int>> marked() const {
    std::set<std::pair<int, int>> r;
    for (int y = 0; y < B.Height; ++y)
      for (int x = 0; x < B.Width; ++x)
        if (B.GetPixel(x, y) != 0xFFFFFF) r.insert({x, y});
    return r;
  }
  std::vector<int> rowColumns(int Y) const {
    std::vector<int> r;
    for (int x = 0; x < B.Width; ++x)
      if (B.GetPixel(x, Y) != 0xFFFFFF) r.push_back(x);
    return r;
  }
};

TEST_F(ServiceSurface, AllocationMakesATopDown32BitSurfaceAndResetsTheClip) {
  EXPECT_NE(B.Bits, nullptr);
  EXPECT_EQ(B.ClipRect.right, 40);
  EXPECT_EQ(B.ClipRect.bottom, 30);
  // Pixels are stored red-high (0x00RRGGBB); colours are given 0x00BBGGRR.
  B.SetPixel(0, 0, 0x0000FF);
  EXPECT_EQ(B.Bits[0], 0x00FF0000u);
  EXPECT_EQ(B.GetPixel(0, 0), 0x0000FF);
  // GDI drawing shows in the same pixels (top row first).
  HBRUSH blue = CreateSolidBrush(0xFF0000);
  RECT r{3, 2, 4, 3};
  ::FillRect(B.DC, &r, blue);
  DeleteObject(blue);
  EXPECT_EQ(B.GetPixel(3, 2), 0xFF0000);
  EXPECT_EQ(B.Bits[2 * 40 + 3], 0x000000FFu);
}

TEST_F(ServiceSurface, FillsAreCutToTheClipRectangle) {
  B.ClipRect = RECT{10, 10, 20, 20};
  B.FillRect(RECT{0, 0, 5, 5}, 0);  // wholly outside
  EXPECT_TRUE(marked().empty());
  B.FillRect(RECT{15, 5, 30, 12}, 0);
  std::set<std::pair<int, int>> want;
  for (int y = 10; y < 12; ++y)
    for (int x = 15; x < 20; ++x) want.insert({x, y});
  EXPECT_EQ(marked(), want);
}

TEST_F(ServiceSurface, FrameIsOnePixelInsideTheRectangle) {
  B.FrameRect(RECT{10, 10, 20, 15}, 0);
  std::set<std::pair<int, int>> want;
  for (int x = 10; x <= 19; ++x) want.insert({x, 10}), want.insert({x, 14});
  for (int y = 10; y <= 14; ++y) want.insert({10, y}), want.insert({19, y});
  EXPECT_EQ(marked(), want);
}

TEST_F(ServiceSurface, SetPixelIgnoresTheClipButNotTheSurface) {
  B.ClipRect = RECT{10, 10, 20, 20};
  B.SetPixel(-1, 0, 0);
  B.SetPixel(40, 0, 0);
  B.SetPixel(0, 30, 0);
  EXPECT_TRUE(marked().empty());
  B.SetPixel(1, 1, 0);
  EXPECT_EQ(marked(), (std::set<std::pair<int, int>>{{1, 1}}));
}

TEST_F(ServiceSurface, PatternLinesKeepInStepWithTheOrigin) {
  struct Case {
    int Pattern, Origin, X1, X2;
    std::vector<int> Columns;
  };
  const Case cases[] = {
      {0, 0, 0, 9, {0, 2, 4, 6, 8}},
      {0, 1, 0, 9, {1, 3, 5, 7, 9}},
      {1, 0, 0, 9, {0, 3, 6, 9}},
      {2, 0, 0, 12, {0, 5, 10}},
      {3, 0, 0, 15, {0, 3, 8, 11}},
      {3, 0, 0, 9, {0, 3, 8}},     // the second pixel of a period beyond the end stays off
      {3, 5, 2, 20, {3, 6, 11, 14, 19}},
      {0, -3, 0, 6, {1, 3, 5}},    // a negative origin keeps the phase within the period
      {1, 0, -5, 7, {0, 3, 6}},    // the part left of the clip is cut
  };
  for (const Case& c : cases) {
    SetUp();
    B.PatternOriginX = c.Origin;
    B.DrawPatternHLine(c.X1, c.X2, c.Pattern, 0, 4);
    EXPECT_EQ(rowColumns(4), c.Columns) << "pattern " << c.Pattern << " origin " << c.Origin << " from " << c.X1;
  }
  // Drawn in two pieces, the same dots as in one.
  SetUp();
  B.DrawPatternHLine(0, 4, 0, 0, 4);
  B.DrawPatternHLine(5, 9, 0, 0, 4);
  EXPECT_EQ(rowColumns(4), (std::vector<int>{0, 2, 4, 6, 8}));
  // Nothing on a row outside the clip; the line is cut at the clip's right.
  SetUp();
  B.ClipRect = RECT{0, 5, 7, 30};
  B.DrawPatternHLine(0, 20, 0, 0, 4);
  EXPECT_TRUE(marked().empty());
  B.DrawPatternHLine(0, 20, 0, 0, 5);
  EXPECT_EQ(rowColumns(5), (std::vector<int>{0, 2, 4, 6}));
}

TEST_F(ServiceSurface, VerticalPatternLinesUseTheVerticalOrigin) {
  B.PatternOriginY = 1;
  B.DrawPatternVLine(3, 0, 0, 0, 9);
  std::set<std::pair<int, int>> want{{3, 1}, {3, 3}, {3, 5}, {3, 7}, {3, 9}};
  EXPECT_EQ(marked(), want);
}

TEST(CaretBitmap, ANewBitmapOnlyWhenTheSizeChanges) {
  TCaretBitmap c;
  EXPECT_EQ(c.Bitmap, nullptr);
  EXPECT_EQ(c.Info.bmiHeader.biBitCount, 1);
  c.SetSize(2, 18);
  HBITMAP first = c.Bitmap;
  ASSERT_NE(first, nullptr);
  BITMAP bm{};
  ASSERT_GT(GetObject(first, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 18);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  c.SetSize(2, 18);
  EXPECT_EQ(c.Bitmap, first);
  // The caret painter draws with the bitmap selected into the context: a new
  // size still frees the old bitmap.
  SelectObject(c.DC, first);
  c.SetSize(3, 18);
  ASSERT_NE(c.Bitmap, nullptr);
  EXPECT_EQ(c.Info.bmiHeader.biWidth, 3);
  if (c.Bitmap != first) { EXPECT_EQ(GetObject(first, sizeof bm, &bm), 0); }
  ASSERT_NE(c.DC, nullptr);
  EXPECT_NE(SelectObject(c.DC, c.Bitmap), nullptr);
}

TEST(ServiceBitmaps, GlobalInstancesAndRecreation) {
  CreateServiceBitmaps();
  ASSERT_NE(ServiceBitmap, nullptr);
  EXPECT_EQ(ServiceDC, ServiceBitmap->DC);
  EXPECT_GT(ServiceBitmap->Width, 32);
  ServiceBitmap->EnsureSize(ServiceBitmap->Width + 100, 10);
  const std::int32_t w = ServiceBitmap->Width;
  RecreateServiceBitmap();
  EXPECT_EQ(ServiceBitmap->Width, w);
  EXPECT_NE(ServiceBitmap->Bits, nullptr);
  EXPECT_EQ(ServiceDC, ServiceBitmap->DC);
  FreeServiceBitmaps();
  EXPECT_EQ(ServiceBitmap, nullptr);
  EXPECT_EQ(ServiceDC, nullptr);
}

}  // namespace
