#include <gtest/gtest.h>
#include <random>
#include <string>

#include "codecs/images/Gif.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace imagetest;

namespace {

const auto kDir = testsupport::SourceDir() / "tests/fixtures/formats/gif";

TGIFFile Load(const std::string& data, std::int64_t maxBytes = DefaultMaxRasterBytes) {
  TGIFFile gif;
  gif.LoadFromStream(Bytes(data), data.size(), maxBytes);
  return gif;
}

std::string Le16(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A raster of the given depth whose pixel (x, y) has index f(x, y).
template <typename F>
TRaster Indexed(int w, int h, int bits, F f) {
  TRaster r;
  r.Reset(w, h, bits, 1 << 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int v = f(x, y);
      std::uint8_t* row = r.Row(y);
      if (bits == 8) row[x] = static_cast<std::uint8_t>(v);
      if (bits == 4) row[x / 2] |= static_cast<std::uint8_t>(v << (x % 2 ? 0 : 4));
      if (bits == 1) row[x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8));
    }
  return r;
}

// A file of one frame: screen w x h with a global table of 2^bits entries (grey
// ramp), then the extensions and the frame's LZW data.
std::string OneFrameFile(const char* signature, const TRaster& pixels, int bits, const std::string& extensions,
                         int frameFlags = 0, bool globalTable = true) {
  std::string f = signature;
  f += Le16(pixels.Width) + Le16(pixels.Height);
  f += static_cast<char>(globalTable ? 0x80 | (bits - 1) : 0);
  f += std::string(2, '\0');
  if (globalTable)
    for (int i = 0; i < (1 << bits); ++i) f += std::string(3, static_cast<char>(i * 255 / ((1 << bits) - 1)));
  f += extensions;
  f += ',' + Le16(0) + Le16(0) + Le16(pixels.Width) + Le16(pixels.Height) + static_cast<char>(frameFlags);
  f += GifLzwEncode(pixels);
  f += ';';
  return f;
}

}  // namespace

TEST(Gif, FixturesDecodeLikeTheGoldens) {
  struct Case {
    const char* file;
    int frame;
    const char* golden;
    int bitsPerPixel;
  };
  const Case cases[] = {
      {"rgb", 0, "rgb", 8},
      {"interlaced", 0, "interlaced", 8},
      {"two", 0, "two", 1},
      {"sixteen", 0, "sixteen", 4},
      // The transparent colour shows white, as the golden flattened over white does.
      {"trns", 0, "trns", 4},
      // The first frame is shown by itself, and the second at its own size (10 x 8), not on the screen.
      {"anim", 0, "anim", 8},
      {"anim", 1, "anim-1", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    TGIFFile gif = Load(testsupport::ReadFile(kDir / (std::string(c.file) + ".gif")));
    const TRaster& r = gif.FrameBitmap(c.frame);
    EXPECT_EQ(r.BitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(MaxDifference(r, ReadPpm(testsupport::ReadFile(kDir / (std::string(c.golden) + ".golden.ppm")))), 0);
  }
  TGIFFile anim = Load(testsupport::ReadFile(kDir / "anim.gif"));
  ASSERT_EQ(anim.Frames.size(), 2u);
  EXPECT_EQ(anim.CurrentFrame, 0);
  EXPECT_EQ(anim.GetWidth(), 37);
  EXPECT_EQ(anim.Frames[1].Left, 3);
  EXPECT_EQ(anim.Frames[1].Top, 4);
  EXPECT_TRUE(anim.Frames[1].HasOwnColorTable);
  ASSERT_EQ(anim.Frames[0].Extensions.size(), 2u);  // graphic control, looping application block
  EXPECT_EQ(anim.Frames[0].Extensions[0].Kind, TExtension::GraphicControl);
  EXPECT_EQ(anim.Frames[0].Extensions[1].Kind, TExtension::Application);
}

TEST(Gif, SignatureExtensionsAndTruncation) {
  const TRaster pixels = Indexed(5, 3, 8, [](int x, int y) { return (x + y) % 4; });
  // Lower-case signature, a comment and a plain-text extension before the frame.
  const std::string comment = std::string("!\xFE\x03" "abc\x02" "de", 9) + '\0';
  const std::string plain = std::string("!\x01\x0C", 3) + std::string(12, 'p') + std::string("\x01x\0", 3);
  TGIFFile gif = Load(OneFrameFile("gif89a", pixels, 2, comment + plain));
  ASSERT_EQ(gif.Frames.size(), 1u);
  ASSERT_EQ(gif.Frames[0].Extensions.size(), 2u);
  EXPECT_EQ(gif.Frames[0].Extensions[0].SubBlocks, (std::vector<std::string>{"abc", "de"}));
  EXPECT_EQ(gif.Frames[0].Extensions[1].Fixed.size(), 13u);
  EXPECT_EQ(Rgb(gif.GetCurrentBitmap(), 4, 2), 0x555555u * 2);  // index 2 of the grey ramp

  // The streamed form: a 32-bit length, then the file.
  const std::string file = OneFrameFile("GIF87a", pixels, 2, "");
  const auto n = static_cast<std::uint32_t>(file.size());
  const std::string streamed = std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)} + file + "trailing";
  TGIFFile fromData;
  fromData.ReadData(Bytes(streamed), streamed.size());
  EXPECT_EQ(fromData.GetWidth(), 5);
  EXPECT_THROW(fromData.ReadData(Bytes(streamed), file.size()), EAbort);  // the length passes the end

  // An empty file is an empty picture.
  TGIFFile empty = Load("");
  EXPECT_TRUE(empty.GetEmpty());
  EXPECT_EQ(empty.GetWidth(), 0);

  const std::string good = OneFrameFile("GIF89a", pixels, 2, "");
  const struct {
    const char* name;
    std::string data;
  } refused[] = {
      {"signature", "GIX89a" + good.substr(6)},
      {"short header", good.substr(0, 10)},
      {"global table cut", good.substr(0, 15)},
      {"unknown extension label", OneFrameFile("GIF89a", pixels, 2, std::string("!\x42\0", 3))},
      // No global and no local colour table: the frame has no colours to show.
      {"no colour table", OneFrameFile("GIF89a", pixels, 2, "", 0, false)},
  };
  for (const auto& c : refused) EXPECT_THROW(Load(c.data), EAbort) << c.name;

  // A cut file keeps what it has: the frame's data ends early and the missing pixels stay index 0.
  for (size_t cut = good.size() - 8; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    TGIFFile part = Load(good.substr(0, cut));
    ASSERT_EQ(part.Frames.size(), 1u);
    EXPECT_EQ(part.GetCurrentBitmap().Width, 5);
  }
  // A second frame cut inside its descriptor is dropped; the first stays.
  TGIFFile two = Load(good.substr(0, good.size() - 1) + ",\x01");
  EXPECT_EQ(two.Frames.size(), 1u);
  // A frame larger than the memory cap is refused.
  EXPECT_THROW(Load(good, 8), EAbort);
}

TEST(Gif, TransparentIndexShowsWhiteOnlyWithinTheTable) {
  const TRaster pixels = Indexed(4, 1, 8, [](int x, int) { return x; });
  auto withGce = [&](int flags, int index) {
    std::string gce = std::string("!\xF9\x04", 3) + static_cast<char>(flags) + std::string(2, '\0') + static_cast<char>(index) + '\0';
    return Load(OneFrameFile("GIF89a", pixels, 2, gce));
  };
  TGIFFile on = withGce(1, 1);
  EXPECT_EQ(Rgb(on.GetCurrentBitmap(), 1, 0), 0xFFFFFFu);
  EXPECT_EQ(Rgb(on.GetCurrentBitmap(), 0, 0), 0x000000u);
  TGIFFile off = withGce(0, 1);
  EXPECT_EQ(Rgb(off.GetCurrentBitmap(), 1, 0), 0x555555u);
  TGIFFile beyond = withGce(1, 9);  // the table has 4 entries
  for (int x = 0; x < 3; ++x) EXPECT_NE(Rgb(beyond.GetCurrentBitmap(), x, 0), 0xFFFFFFu);
}

TEST(Gif, LzwDecodingRules) {
  // Three interlaced rows come in the order 0, 2, 1.
  const TRaster stored = Indexed(2, 3, 8, [](int, int y) { return y + 1; });
  TRaster r;
  r.Reset(2, 3, 8, 1 << 20);
  GifLzwDecode(GifLzwEncode(stored), true, r);
  EXPECT_EQ(r.Row(0)[0], 1);
  EXPECT_EQ(r.Row(2)[0], 2);
  EXPECT_EQ(r.Row(1)[0], 3);

  // Interlaced passes of a taller frame: row y comes from stored position k.
  const TRaster tall = Indexed(1, 11, 8, [](int, int y) { return y; });
  TRaster t;
  t.Reset(1, 11, 8, 1 << 20);
  GifLzwDecode(GifLzwEncode(tall), true, t);
  const int order[11] = {0, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9};  // passes: 0,8 | 4 | 2,6,10 | 1,3,5,7,9
  for (int k = 0; k < 11; ++k) EXPECT_EQ(t.Row(order[k])[0], k) << k;

  // A minimum code size outside 2-9 stops at the first code that is not a clear code.
  std::string bad = GifLzwEncode(stored);
  bad[0] = 1;
  TRaster z;
  z.Reset(2, 3, 8, 1 << 20);
  GifLzwDecode(bad, false, z);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(z.Row(y)[0], 0);

  // A code beyond the next free one ends the frame; earlier pixels stay, the rest is cleared.
  // Codes (3 bits, min size 2): clear 4, 1, 7 (invalid: next free is 6).
  const std::string codes = std::string("\x02\x02", 2) + static_cast<char>(4 | 1 << 3 | 7 << 6) + static_cast<char>(1) + '\0';
  TRaster w;
  w.Reset(3, 1, 8, 1 << 20);
  GifLzwDecode(codes, false, w);
  EXPECT_EQ(w.Row(0)[0], 1);
  EXPECT_EQ(w.Row(0)[1], 0);
  EXPECT_EQ(w.Row(0)[2], 0);
}

TEST(Gif, EncoderRoundTripsAcrossTableResets) {
  // Noise fills the 12-bit table many times; each restart writes the pending
  // pixel and a clear code and goes back to 9-bit codes.
  std::mt19937 rng(7);
  for (int bits : {1, 4, 8}) {
    SCOPED_TRACE(bits);
    const TRaster src = Indexed(173, 61, bits, [&](int x, int) { return x < 20 ? 0 : static_cast<int>(rng() % (1u << bits)); });
    const std::string encoded = GifLzwEncode(src);
    EXPECT_EQ(encoded[0], bits == 1 ? 2 : bits);
    TRaster back;
    back.Reset(src.Width, src.Height, bits, 1 << 24);
    GifLzwDecode(encoded, false, back);
    EXPECT_EQ(back.Pixels, src.Pixels);
    // Sub-blocks of 255 bytes, then the rest, then the terminator.
    size_t pos = 1;
    while (static_cast<std::uint8_t>(encoded[pos]) == 255) pos += 256;
    pos += 1 + static_cast<std::uint8_t>(encoded[pos]);
    EXPECT_EQ(encoded[pos], '\0');
    EXPECT_EQ(pos + 1, encoded.size());
  }
}

TEST(Gif, WriterTablesAndFrames) {
  // A 24-bit picture of 10 colours: a 256-entry quantiser palette, a 16-entry table in the file.
  TRaster rgb;
  rgb.Reset(10, 4, 24, 1 << 20);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) {
      std::uint8_t* p = rgb.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(x * 20);
      p[1] = static_cast<std::uint8_t>(255 - x * 20);
      p[2] = static_cast<std::uint8_t>(x * 7);
    }
  EXPECT_EQ(GifFrequencyQuantize(rgb).Palette.size(), 256u);
  TGIFFile gif;
  gif.AddFrame(rgb);
  const std::string file = gif.SaveToStream();
  EXPECT_EQ(file.substr(0, 6), "GIF87a");
  EXPECT_EQ(static_cast<std::uint8_t>(file[10]), 0x80 + 16 * 3 + 3);  // 16 entries
  EXPECT_EQ(file[13 + 16 * 3], ',');
  EXPECT_EQ(file.back(), ';');
  TGIFFile back = Load(file);
  ASSERT_EQ(back.Frames.size(), 1u);
  EXPECT_TRUE(back.Frames[0].Extensions.empty());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Rgb(back.GetCurrentBitmap(), x, y), Rgb(rgb, x, y));

  // Two frames: the first one's table is global, the second has its own.
  TRaster mono = Indexed(9, 5, 1, [](int x, int y) { return (x + y) & 1; });
  mono.Palette = {0x0000FF, 0x00FF00};
  TGIFFile two;
  EXPECT_EQ(two.AddFrame(mono), 0);
  EXPECT_EQ(two.AddFrame(rgb), 1);
  const std::string twoFile = two.SaveToStream();
  EXPECT_EQ(static_cast<std::uint8_t>(twoFile[10]), 0x80);  // 2 entries
  EXPECT_EQ(twoFile[13 + 6], ',');
  EXPECT_EQ(twoFile[13 + 6 + 10], 2);  // minimum code size of a 1-bit picture
  TGIFFile twoBack = Load(twoFile);
  ASSERT_EQ(twoBack.Frames.size(), 2u);
  EXPECT_EQ(twoBack.ScreenWidth, 10);
  EXPECT_EQ(twoBack.ScreenHeight, 5);
  EXPECT_FALSE(twoBack.Frames[0].HasOwnColorTable);
  EXPECT_TRUE(twoBack.Frames[1].HasOwnColorTable);
  EXPECT_EQ(twoBack.Frames[1].ColorTable.Count, 16);
  EXPECT_EQ(Rgb(twoBack.FrameBitmap(0), 0, 0), 0xFF0000u);
  EXPECT_EQ(Rgb(twoBack.FrameBitmap(0), 1, 0), 0x00FF00u);
  EXPECT_EQ(Rgb(twoBack.FrameBitmap(1), 3, 2), Rgb(rgb, 3, 2));

  // A palette picture whose colours lie beyond its first entries keeps them all.
  TRaster high = Indexed(4, 1, 8, [](int x, int) { return 200 + x; });
  high.Palette.assign(256, 0);
  for (int i = 0; i < 4; ++i) high.Palette[200 + i] = 0x102030u * static_cast<std::uint32_t>(i + 1);
  TGIFFile h;
  h.AddFrame(high);
  TGIFFile hBack = Load(h.SaveToStream());
  for (int x = 0; x < 4; ++x) EXPECT_EQ(hBack.GetCurrentBitmap().Palette[static_cast<size_t>(200 + x)], high.Palette[static_cast<size_t>(200 + x)]);
}

TEST(Gif, ResavedFilesKeepTheirPixels) {
  // Loaded frames are written with their data as read; interlaced ones keep the flag.
  for (const char* name : {"rgb", "interlaced", "anim", "two"}) {
    SCOPED_TRACE(name);
    TGIFFile gif = Load(testsupport::ReadFile(kDir / (std::string(name) + ".gif")));
    TGIFFile back = Load(gif.SaveToStream());
    ASSERT_EQ(back.Frames.size(), gif.Frames.size());
    for (size_t i = 0; i < gif.Frames.size(); ++i) {
      EXPECT_EQ(back.FrameBitmap(static_cast<std::int32_t>(i)).Pixels, gif.FrameBitmap(static_cast<std::int32_t>(i)).Pixels);
      EXPECT_EQ(back.FrameBitmap(static_cast<std::int32_t>(i)).Palette, gif.FrameBitmap(static_cast<std::int32_t>(i)).Palette);
    }
  }
}

TEST(Gif, FrequencyQuantizer) {
  // Counts decide the order; unused entries are grey.
  TRaster r;
  r.Reset(6, 1, 24, 1 << 20);
  const std::uint32_t colours[6] = {0x0000FF, 0x00FF00, 0x00FF00, 0xFF0000, 0xFF0000, 0xFF0000};  // 0xBBGGRR
  for (int x = 0; x < 6; ++x)
    for (int c = 0; c < 3; ++c) r.Row(0)[3 * x + c] = static_cast<std::uint8_t>(colours[x] >> (16 - 8 * c));
  const TRaster q = GifFrequencyQuantize(r);
  ASSERT_EQ(q.Palette.size(), 256u);
  EXPECT_EQ(q.Palette[0], 0xFF0000u);
  EXPECT_EQ(q.Palette[1], 0x00FF00u);
  EXPECT_EQ(q.Palette[2], 0x0000FFu);
  EXPECT_EQ(q.Palette[3], 0x808080u);
  EXPECT_EQ(q.Row(0)[0], 2);
  EXPECT_EQ(q.Row(0)[5], 0);

  // More than 2049 colours: channels lose low bits until they fit; every pixel maps near its colour.
  TRaster many;
  many.Reset(64, 64, 24, 1 << 20);
  std::mt19937 rng(3);
  for (auto& b : many.Pixels) b = static_cast<std::uint8_t>(rng());
  const TRaster m = GifFrequencyQuantize(many);
  EXPECT_EQ(m.BitsPerPixel, 8);
  EXPECT_THROW(GifFrequencyQuantize(Indexed(2, 2, 8, [](int, int) { return 0; })), EAbort);
}
