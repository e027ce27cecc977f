#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "core/pictures/Resample.h"

namespace {

// A 24-bit raster of one row (or one column) of grey values.
TRaster GreyLine(const std::vector<int>& values, bool vertical = false) {
  TRaster r;
  const auto n = static_cast<std::int32_t>(values.size());
  r.Reset(vertical ? 1 : n, vertical ? n : 1, 24, DefaultMaxRasterBytes);
  for (std::int32_t i = 0; i < n; ++i) {
    std::uint8_t* p = vertical ? r.Row(i) : r.Row(0) + 3 * i;
    p[0] = p[1] = p[2] = static_cast<std::uint8_t>(values[static_cast<size_t>(i)]);
  }
  return r;
}

std::vector<int> Greys(const TRaster& r, bool vertical = false) {
  std::vector<int> out;
  const std::int32_t n = vertical ? r.Height : r.Width;
  for (std::int32_t i = 0; i < n; ++i) {
    const std::uint8_t* p = vertical ? r.Row(i) : r.Row(0) + 3 * i;
    EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]);
    out.push_back(p[0]);
  }
  return out;
}

TRaster Grid(int w, int h, const std::vector<int>& values) {
  TRaster r;
  r.Reset(w, h, 24, DefaultMaxRasterBytes);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) r.Row(y)[3 * x + c] = static_cast<std::uint8_t>(values[static_cast<size_t>(y * w + x)]);
  return r;
}

}  // namespace

TEST(Resample, MitchellFilterValues) {
  // B = C = 1/3: k(0) = 8/9, k(1) = 1/18, k(2) = 0; k(0.5) = 77/144, k(1.5) = -5/144.
  const struct {
    float x, expected;
  } cases[] = {{0.0f, 8.0f / 9}, {0.5f, 77.0f / 144}, {-0.5f, 77.0f / 144}, {1.0f, 1.0f / 18},
               {1.5f, -5.0f / 144}, {-1.5f, -5.0f / 144}, {2.0f, 0.0f}, {3.7f, 0.0f}};
  for (const auto& c : cases) EXPECT_NEAR(MitchellFilter(c.x), c.expected, 1e-6f) << c.x;
}

TEST(Resample, ReferenceValues) {
  struct Case {
    const char* why;
    std::vector<int> source;
    int size;
    std::vector<int> expected;
  };
  const Case cases[] = {
      // Scale (4 - 1) / (2 - 1) = 3; worked by hand from the filter values.
      {"two pixels to four", {0, 255}, 4, {28, 74, 167, 241}},
      // Scale 2. Left of pixel 0 the source is mirrored: column 0 is
      // 90 / 18 + 90 / 18 = 10 (index -1 reads index 1; clamping would give 5).
      // Right of the last pixel it repeats: column 4 is 90 / 18 + 255 * 8 / 9 +
      // 255 / 18 = 245.8 (mirroring would give 236.7). Column 1:
      // -5/144 * 90 + 77/144 * 90 - 5/144 * 255 = 36.15.
      {"edges: mirrored left, repeated right", {0, 90, 255}, 5, {10, 36, 94, 176, 246}},
      // The cubic overshoots a step: column 1 is -5/144 * 255 = -8.85, clamped
      // to 0; column 5 is (77 + 77 - 5) / 144 * 255 = 263.85, clamped to 255;
      // column 3 is 127.5 (the single-precision sum rounds to 128).
      {"overshoot clamps", {0, 0, 255, 255}, 7, {0, 0, 14, 128, 241, 255, 255}},
      // A one-pixel source scales by 10 (not by 9 / 0).
      {"one pixel to ten", {200}, 10, std::vector<int>(10, 200)},
      // A one-pixel destination scales by 1 / 10 (not by 0 / 9).
      {"ten pixels to one", std::vector<int>(10, 100), 1, {100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (bool vertical : {false, true}) {
      const TRaster source = GreyLine(c.source, vertical);
      const TRaster out = CreateResampled(source, vertical ? 1 : c.size, vertical ? c.size : 1, false);
      EXPECT_EQ(out.BitsPerPixel, 24);
      EXPECT_EQ(Greys(out, vertical), c.expected) << (vertical ? "vertical" : "horizontal");
    }
  }
}

TEST(Resample, ShrinkingKeepsAFlatColourAndChannelsApart) {
  TRaster source;
  source.Reset(40, 30, 24, DefaultMaxRasterBytes);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      std::uint8_t* p = source.Row(y) + 3 * x;
      p[0] = 10;
      p[1] = 128;
      p[2] = 250;
    }
  const TRaster out = CreateResampled(source, 13, 7, false);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      const std::uint8_t* p = out.Row(y) + 3 * x;
      EXPECT_NEAR(p[0], 10, 1);
      EXPECT_NEAR(p[1], 128, 1);
      EXPECT_NEAR(p[2], 250, 1);
    }
}

TEST(Resample, SharpeningKernel) {
  // Centre 100 among 50s: (28 * 100 - 12 * 50) / 16 = 137.5, toward zero 137.
  // The corner 50: its five outside neighbours count as 50, so
  // (28 * 50 - 2 * 50 - 2 * 50 - 100 - 7 * 50) / 16 = 46.875 gives 46.
  TRaster r = Grid(3, 3, {50, 50, 50, 50, 100, 50, 50, 50, 50});
  SharpenRaster(r);
  EXPECT_EQ(r.Row(1)[3], 137);
  EXPECT_EQ(r.Row(0)[0], 46);

  // Sums below 0 and above 255 clamp.
  r = Grid(3, 3, {255, 255, 255, 255, 0, 255, 255, 255, 255});
  SharpenRaster(r);
  EXPECT_EQ(r.Row(1)[3], 0);
  r = Grid(3, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0});
  SharpenRaster(r);
  EXPECT_EQ(r.Row(1)[3], 255);

  // Near-white (all channels above 250) snaps to white first, so a white
  // background stays exactly white; 250 itself is not near-white.
  r = Grid(3, 3, {251, 255, 252, 253, 254, 255, 251, 251, 255});
  SharpenRaster(r);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(r.Row(y)[x], 255);
  r = Grid(1, 1, {250});
  SharpenRaster(r);
  EXPECT_EQ(r.Row(0)[0], 250);
}

TEST(Resample, SharpeningKeepsChannelsApartEverywhere) {
  // Each channel of a 6 x 4 picture carries its own pattern, so a neighbour
  // taken from the wrong channel or the wrong row shows at some pixel; every
  // pixel, edges included, must match the kernel worked out on that channel.
  const int w = 6, h = 4;
  TRaster r;
  r.Reset(w, h, 24, DefaultMaxRasterBytes);
  auto value = [](int x, int y, int c) { return (x * 37 + y * 91 + c * 53 + x * y * 11) % 240; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) r.Row(y)[3 * x + c] = static_cast<std::uint8_t>(value(x, y, c));
  SharpenRaster(r);
  const int kernel[3][3] = {{-1, -2, -1}, {-2, 28, -2}, {-1, -2, -1}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            const bool inside = nx >= 0 && ny >= 0 && nx < w && ny < h;
            sum += kernel[dy + 1][dx + 1] * (inside ? value(nx, ny, c) : value(x, y, c));
          }
        EXPECT_EQ(r.Row(y)[3 * x + c], std::clamp(sum / 16, 0, 255)) << x << "," << y << "," << c;
      }
}

TEST(Resample, SameSizeIsAPlainCopyAndOtherFormatsAreRefused) {
  TRaster source = Grid(3, 3, {50, 50, 50, 50, 100, 50, 50, 50, 50});
  const TRaster same = CreateResampled(source, 3, 3, true);
  EXPECT_EQ(same.Pixels, source.Pixels);  // not sharpened

  // Resampling with sharpening: a white picture stays white.
  TRaster white;
  white.Reset(16, 16, 24, DefaultMaxRasterBytes);
  std::fill(white.Pixels.begin(), white.Pixels.end(), 255);
  const TRaster bigger = CreateResampled(white, 24, 24, true);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 72; ++x) ASSERT_EQ(bigger.Row(y)[x], 255);

  TRaster palette;
  palette.Reset(4, 4, 8, DefaultMaxRasterBytes);
  EXPECT_THROW(CreateResampled(palette, 8, 8, false), std::invalid_argument);
  EXPECT_EQ(CreateResampled(palette, 4, 4, false).BitsPerPixel, 8);
  EXPECT_THROW(CreateResampled(source, 100000, 100000, false, 1 << 20), EAbort);
}
