#include <gtest/gtest.h>
#include <random>
#include <set>

#include "codecs/images/Quantizer.h"
#include "tests/codecs/images/ImageTestSupport.h"

using namespace imagetest;

namespace {

// A 24-bit raster from 0xRRGGBB values, row by row.
TRaster RgbRaster(int w, int h, const std::vector<std::uint32_t>& rgb) {
  TRaster r;
  r.Reset(w, h, 24, 1 << 26);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t c = rgb[static_cast<size_t>(y * w + x) % rgb.size()];
      std::uint8_t* p = r.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(c);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c >> 16);
    }
  return r;
}

struct ForceEightBit {
  ForceEightBit() { ForceEightBitPalette = true; }
  ~ForceEightBit() { ForceEightBitPalette = false; }
};

// A smooth picture with many colours.
TRaster Gradient(int w, int h) {
  std::vector<std::uint32_t> c;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      c.push_back(static_cast<std::uint32_t>((x * 255 / (w - 1)) << 16 | (y * 255 / (h - 1)) << 8 | ((x + y) * 255 / (w + h - 2))));
  return RgbRaster(w, h, c);
}

}  // namespace

TEST(Quantizer, ReduceBitmapColorsMakesCompactPalettes) {
  // Two colours: 1 bit, the palette in ascending DIB-order value.
  TRaster two = RgbRaster(5, 3, {0xFF0000, 0x00FF00});
  ReduceBitmapColors(two);
  ASSERT_EQ(two.BitsPerPixel, 1);
  EXPECT_EQ(two.Palette, (std::vector<std::uint32_t>{0x00FF00, 0x0000FF}));  // TColor: green, then red
  EXPECT_EQ(Rgb(two, 0, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(two, 1, 0), 0x00FF00u);

  // Three colours: 4 bits; with ForceEightBitPalette, 8 bits padded with the values 0, 1, ...
  const TRaster three = RgbRaster(7, 2, {0x000002, 0x808080, 0xFFFFFF});
  TRaster four = three;
  ReduceBitmapColors(four);
  EXPECT_EQ(four.BitsPerPixel, 4);
  EXPECT_EQ(four.Palette.size(), 16u);
  EXPECT_EQ(four.Palette[0], 0x020000u);
  EXPECT_EQ(four.Palette[3], 0u);
  {
    ForceEightBit force;
    TRaster eight = three;
    ReduceBitmapColors(eight);
    ASSERT_EQ(eight.BitsPerPixel, 8);
    ASSERT_EQ(eight.Palette.size(), 256u);
    // Sorted: 0, 1, 2 (the picture's), 3 ... 14, then grey and white: 17 colours.
    EXPECT_EQ(eight.Palette[0], 0x000000u);
    EXPECT_EQ(eight.Palette[1], 0x010000u);
    EXPECT_EQ(eight.Palette[2], 0x020000u);
    EXPECT_EQ(eight.Palette[14], 0x0E0000u);
    EXPECT_EQ(eight.Palette[15], 0x808080u);
    EXPECT_EQ(eight.Palette[16], 0xFFFFFFu);
    EXPECT_EQ(eight.Palette[17], 0u);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 7; ++x) EXPECT_EQ(Rgb(eight, x, y), Rgb(three, x, y));
  }

  // 256 distinct colours, none white, in a transparent picture: 257 with white; stays 24-bit.
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 0; i < 256; ++i) many.push_back(i << 8);
  TRaster transparent = RgbRaster(16, 16, many);
  std::vector<std::uint32_t> list;
  CountBitmapColors(transparent, list, {true, 0x0000FF});
  EXPECT_EQ(list.size(), 257u);
  ReduceBitmapColors(transparent, {true, 0x0000FF});
  EXPECT_EQ(transparent.BitsPerPixel, 24);
  // Without transparency the same picture fits 8 bits.
  TRaster opaque = RgbRaster(16, 16, many);
  ReduceBitmapColors(opaque);
  EXPECT_EQ(opaque.BitsPerPixel, 8);

  // The transparent colour becomes white.
  TRaster t = RgbRaster(2, 1, {0xFF0000, 0x123456});
  ReduceBitmapColors(t, {true, 0x0000FF});  // TColor red
  EXPECT_EQ(Rgb(t, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Rgb(t, 1, 0), 0x123456u);
}

TEST(Quantizer, CountStopsAfterTheRowOfThe257thColour) {
  std::vector<std::uint32_t> colours;
  for (std::uint32_t i = 0; i < 600; ++i) colours.push_back(i * 7919);
  // 100 a row, counted from the last row: after three rows 300 colours, then it stops.
  const TRaster r = RgbRaster(100, 6, colours);
  std::vector<std::uint32_t> list;
  CountBitmapColors(r, list);
  EXPECT_EQ(list.size(), 300u);
  // Palette pictures are counted by their colours.
  TRaster mono;
  mono.Reset(9, 2, 1, 1 << 20);
  mono.Row(0)[0] = 0x80;
  CountBitmapColors(mono, list);
  EXPECT_EQ(std::set<std::uint32_t>(list.begin(), list.end()), (std::set<std::uint32_t>{0x000000, 0xFFFFFF}));
}

TEST(Quantizer, ReduceBitmapToColorsExactPath) {
  // n = 0 gives black and white, whatever the picture holds.
  TRaster greens = RgbRaster(4, 1, {0xF0F0F0, 0x004000, 0x00FF00, 0x001000});
  const TRaster bw = ReduceBitmapToColors(greens, 0);
  ASSERT_EQ(bw.Palette.size(), 2u);
  EXPECT_EQ(bw.Palette[0], 0x000000u);
  EXPECT_EQ(bw.Palette[1], 0xFFFFFFu);
  EXPECT_EQ(bw.Row(0)[0], 1);
  EXPECT_EQ(bw.Row(0)[2], 0);  // pure green: 255 from black, 510 from white

  // n = 1 (4 entries): the most frequent colours win; others take the nearest.
  TRaster r = RgbRaster(10, 1, {0x0000FF, 0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00, 0x00FF00, 0x000000, 0x0000F0});
  int calls = 0, last = 0;
  const TRaster q = ReduceBitmapToColors(r, 1, [&](std::int32_t rows) {
    ++calls;
    last = rows;
  });
  ASSERT_EQ(q.BitsPerPixel, 8);
  ASSERT_EQ(q.Palette.size(), 4u);
  const std::set<std::uint32_t> kept(q.Palette.begin(), q.Palette.end());
  EXPECT_TRUE(kept.count(0xFF0000u));  // TColor blue
  EXPECT_TRUE(kept.count(0x00FF00u));
  EXPECT_TRUE(kept.count(0x0000FFu));
  EXPECT_EQ(Rgb(q, 9, 0), 0x0000FFu);  // 0x0000F0 maps to blue
  EXPECT_EQ(calls, 2);                 // one source row, then one output row
  EXPECT_EQ(last, 2);

  // Fewer colours than entries: the rest are black and unused.
  TRaster one = RgbRaster(3, 1, {0x336699});
  TRaster few = ReduceBitmapToColors(one, 3);
  EXPECT_EQ(few.Palette.size(), 16u);
  EXPECT_EQ(Rgb(few, 2, 0), 0x336699u);
  EXPECT_THROW(ReduceBitmapToColors(few, 8), EAbort);
  // The source itself becomes 24-bit.
  ReduceBitmapToColors(few, 1);
  EXPECT_EQ(few.BitsPerPixel, 24);
  EXPECT_EQ(Rgb(few, 1, 0), 0x336699u);
}

TEST(Quantizer, OctreeAndDithering) {
  TRaster g = Gradient(64, 48);
  // n = 4: 32 colours, octree, no dithering: equal source colours get equal indices.
  const TRaster plain = ReduceBitmapToColors(g, 4);
  EXPECT_EQ(plain.Palette.size(), 32u);
  TRaster flat = RgbRaster(20, 6, {0x406080});
  const TRaster flat4 = ReduceBitmapToColors(flat, 4);
  EXPECT_EQ(Rgb(flat4, 0, 0), 0x406080u);
  // n = 5: 64 colours, dithered; colours the palette holds exactly carry no error.
  std::vector<std::uint32_t> pixels(20 * 20, 0x808080);
  for (int i = 0; i < 20; ++i) pixels[static_cast<size_t>(i)] = i % 2 ? 0x000000 : 0xFFFFFF;
  TRaster greyish = RgbRaster(20, 20, pixels);
  const TRaster dithered = ReduceBitmapToColors(greyish, 5);
  std::set<std::uint32_t> seen;
  for (int y = 1; y < 20; ++y)
    for (int x = 0; x < 20; ++x) seen.insert(Rgb(dithered, x, y));
  EXPECT_EQ(seen.size(), 1u);  // three leaves: white, black, grey; grey is exact
  // Octree palettes stay within k leaves and reproduce pictures of few colours.
  TColorQuantizer quantizer(8);
  std::mt19937 rng(5);
  for (int i = 0; i < 5000; ++i) {
    quantizer.AddColor(static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
    ASSERT_LE(quantizer.LeafCount(), 8);
  }
  EXPECT_LE(quantizer.GetPalette().size(), 8u);
  TColorQuantizer exact(32);
  exact.AddColor(10, 20, 30);
  exact.AddColor(10, 20, 30);
  exact.AddColor(200, 100, 0);
  EXPECT_EQ(exact.GetPalette(), (std::vector<std::uint32_t>{0x1E140A, 0x0064C8}));  // child order 0-7
}

TEST(Quantizer, DithererScansSerpentine) {
  const std::vector<std::uint32_t> palette = {0x000000, 0xFFFFFF};
  TColorLookup lookup(palette);
  TDitherer d(5, false, lookup);
  EXPECT_EQ(d.Column(), 0);
  EXPECT_EQ(d.Direction(), 1);
  // Mid grey on black and white alternates as the error carries over.
  std::vector<int> first;
  while (d.Column() >= 0 && d.Column() < 5) first.push_back(d.Pixel(128, 128, 128));
  EXPECT_EQ(first, (std::vector<int>{1, 0, 1, 0, 1}));
  d.NextRow();
  EXPECT_EQ(d.Direction(), -1);  // the second row goes right to left
  EXPECT_EQ(d.Column(), 4);
  d.Pixel(0, 0, 0);
  EXPECT_EQ(d.Column(), 3);
  // Without dithering the colour is only looked up.
  TDitherer n(3, true, lookup);
  EXPECT_EQ(n.Pixel(128, 128, 128), 1);
  EXPECT_EQ(n.Pixel(128, 128, 128), 1);
  // The lookup caches by 5-bit cell: every colour of a cell gets the cell's first answer.
  TColorLookup cached(std::vector<std::uint32_t>{0x000000, 0x070707});
  int r, g, b;
  EXPECT_EQ(cached.Lookup(7, 7, 7, r, g, b), 0);  // cell 0 was set by entry 0
  EXPECT_EQ(r, 0);
}

TEST(Quantizer, LightenRotateSwap) {
  EXPECT_EQ(SwapRedBlue(0x00123456), 0x00563412u);
  EXPECT_EQ(LightenColor(0x000000), 0xB2B2B2u);  // 178
  EXPECT_EQ(LightenColor(0xFFFFFF), 0xFFFFFFu);
  TRaster b = RgbRaster(2, 1, {0x000000, 0x64C8FF});
  LightenBitmap(b, 5);
  EXPECT_EQ(Rgb(b, 0, 0), 0x7F7F7Fu);
  EXPECT_EQ(Rgb(b, 1, 0), 0xB1E3FFu);  // 100 + 5 * 155 / 10 = 177, 200 + 27 = 227
  EXPECT_EQ(LightenLevel, 7);

  // A 3 x 2 picture turns into 2 x 3: top-left from the top-right, bottom-left from the top-left.
  for (int bits : {24, 8, 4, 1}) {
    SCOPED_TRACE(bits);
    TRaster r = RgbRaster(3, 2, {0x000001, 0x000002, 0x000003, 0x000004, 0x000005, 0x000006});
    if (bits == 8) r = ReduceBitmapToColors(r, 7);
    if (bits == 4) ReduceBitmapColors(r);
    if (bits == 1) {
      r = RgbRaster(3, 2, {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF});
      ReduceBitmapColors(r);
    }
    ASSERT_EQ(r.BitsPerPixel, bits);
    const TRaster before = r;
    RotateBitmapLeft(r);
    ASSERT_EQ(r.Width, 2);
    ASSERT_EQ(r.Height, 3);
    EXPECT_EQ(Rgb(r, 0, 0), Rgb(before, 2, 0));
    EXPECT_EQ(Rgb(r, 0, 2), Rgb(before, 0, 0));
    EXPECT_EQ(Rgb(r, 1, 1), Rgb(before, 1, 1));
    EXPECT_EQ(Rgb(r, 1, 2), Rgb(before, 0, 1));
  }
}
