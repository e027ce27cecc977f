// Colour counting and reduction of bitmaps: the bitmap's transparency and the
// status-bar progress.
#include <gtest/gtest.h>

#include <vector>

#include "codecs/images/PictureColors.h"

namespace {

// A 24-bit bitmap of two colours (DIB order), the left half the first.
void TwoColours(TBitmap& bitmap, std::uint32_t left, std::uint32_t right, int width = 8, int height = 4) {
  TRaster r;
  r.Reset(width, height, 24, 1 << 20);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = x < width / 2 ? left : right;
      std::uint8_t* p = r.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  bitmap.AssignRaster(r);
}

std::vector<std::int32_t> Reported;
void Report(std::int32_t rows) { Reported.push_back(rows); }

}  // namespace

TEST(PictureColors, TransparencyComesFromTheBitmap) {
  TBitmap bitmap;
  TwoColours(bitmap, 0x102030, 0x405060);
  std::vector<std::uint32_t> colours;
  CountBitmapColors(bitmap, colours);
  EXPECT_EQ(colours.size(), 2u);
  bitmap.SetTransparent(true);  // the transparent colour: the bottom-left pixel
  CountBitmapColors(bitmap, colours);
  ASSERT_EQ(colours.size(), 3u);
  EXPECT_EQ(colours.back(), 0xFFFFFFu);

  // Reduced (three colours with white: 4 bits), the transparent colour's pixels become white.
  ReduceBitmapColors(bitmap);
  EXPECT_EQ(bitmap.ReadPixelFormat(), pf4bit);
  const TRaster r = bitmap.ToRaster();
  EXPECT_EQ(PixelColor(r, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(PixelColor(r, 7, 0), 0x405060u);
}

TEST(PictureColors, ReductionReportsRowsToTheStatusBar) {
  TBitmap bitmap;
  TwoColours(bitmap, 0x0000FF, 0xFF0000, 16, 12);
  Reported.clear();
  PictureProgress().SetProgress = Report;
  std::unique_ptr<TBitmap> reduced = ReduceBitmapToColors(bitmap, 1);
  PictureProgress().SetProgress = nullptr;
  EXPECT_EQ(reduced->ReadPixelFormat(), pf8bit);
  EXPECT_EQ(reduced->GetWidth(), 16);
  EXPECT_EQ(bitmap.ReadPixelFormat(), pf24bit);
  ASSERT_FALSE(Reported.empty());
  EXPECT_EQ(Reported.back(), 24);  // the rows of both passes
  // Without the hook nothing is reported and the reduction still runs.
  Reported.clear();
  EXPECT_EQ(ReduceBitmapToColors(bitmap, 1)->GetHeight(), 12);
  EXPECT_TRUE(Reported.empty());
}
