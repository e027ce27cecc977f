// Photo CD packs cannot be made with the tools at hand, so the tests build the
// base image of a pack by its layout: luma rows 2i and 2i + 1, then a row of
// C1 and a row of C2 for each pair of columns.
#include <gtest/gtest.h>
#include <string>

#include "codecs/images/PhotoCd.h"
#include "tests/codecs/images/ImageTestSupport.h"

using namespace imagetest;

namespace {

// Y = column % 200 + 30 on even rows, 100 on odd ones; C1 = 156 + (i % 50), C2 = 137.
std::string BuildImage(bool landscape) {
  std::string pack(PhotoCdMinimumSize, '\0');
  pack[PhotoCdOrientationOffset] = static_cast<char>(landscape ? 0xC8 : 0x09);  // low six bits 8 or 9
  for (size_t i = 0; i < 256; ++i) {
    char* group = pack.data() + PhotoCdBaseOffset + i * PhotoCdGroupSize;
    for (int x = 0; x < 768; ++x) {
      group[x] = static_cast<char>(x % 200 + 30);
      group[768 + x] = static_cast<char>(100);
    }
    for (int x = 0; x < 384; ++x) {
      group[1536 + x] = static_cast<char>(156 + i % 50);
      group[1536 + 384 + x] = static_cast<char>(137);
    }
  }
  return pack;
}

std::uint32_t Expected(int y, int c1, int c2) {
  std::uint8_t r, g, b;
  PhotoYccToRgb(y, c1, c2, r, g, b);
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

}  // namespace

TEST(PhotoCd, Conversion) {
  // Neutral chroma: each channel 1.407488 Y, rounded and clamped.
  EXPECT_EQ(Expected(100, 156, 137), 0x8D8D8Du);  // 140.7488
  EXPECT_EQ(Expected(200, 156, 137), 0xFFFFFFu);
  std::uint8_t r, g, b;
  PhotoYccToRgb(50, 200, 100, r, g, b);
  EXPECT_EQ(r, 21);   // 70.3744 - 48.95...
  EXPECT_EQ(g, 78);   // 70.3744 - 17.398 + 24.935
  EXPECT_EQ(b, 160);  // 70.3744 + 89.586
  PhotoYccToRgb(0, 0, 255, r, g, b);
  EXPECT_EQ(r, 156);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
}

TEST(PhotoCd, LandscapeAndPortrait) {
  const std::string landscape = BuildImage(true);
  TRaster l;
  ReadPhotoCd(Bytes(landscape), landscape.size(), l);
  ASSERT_EQ(l.Width, 768);
  ASSERT_EQ(l.Height, 512);
  EXPECT_EQ(Rgb(l, 5, 0), Expected(35, 156, 137));
  EXPECT_EQ(Rgb(l, 5, 1), Expected(100, 156, 137));
  EXPECT_EQ(Rgb(l, 700, 2 * 7), Expected(130, 163, 137));

  // Portrait pictures are turned a quarter counter-clockwise: 512 wide, 768 high.
  const std::string portrait = BuildImage(false);
  TRaster p;
  ReadPhotoCd(Bytes(portrait), portrait.size(), p);
  ASSERT_EQ(p.Width, 512);
  ASSERT_EQ(p.Height, 768);
  for (int i : {0, 7, 255})
    for (int x : {0, 5, 700, 767}) {
      EXPECT_EQ(Rgb(p, 2 * i, 767 - x), Rgb(l, x, 2 * i));
      EXPECT_EQ(Rgb(p, 2 * i + 1, 767 - x), Rgb(l, x, 2 * i + 1));
    }
}

TEST(PhotoCd, ShortFilesAndTheMemoryCap) {
  const std::string pack = BuildImage(true);
  TRaster r;
  EXPECT_THROW(ReadPhotoCd(Bytes(pack), pack.size() - 1, r), EAbort);
  EXPECT_THROW(ReadPhotoCd(Bytes(pack), 100, r), EAbort);
  EXPECT_THROW(ReadPhotoCd(Bytes(pack), pack.size(), r, 1 << 20), EAbort);
  EXPECT_EQ(r.Width, 0);
}
