/*
 * Checks the PNG reader and writer in both directions. Fixture files are decoded and compared with
 * golden PPM pictures, small files are put together in memory from a signature, chunks and
 * deflated rows to reach single rules and refusals, and rasters are written and read back. Raster
 * rows hold blue, green, red, so expected bytes appear in the reverse of the PNG sample order.
 * Literals with zero bytes carry an explicit length, because a plain C string would end at the
 * first one.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <zlib.h>

#include "codecs/images/Png.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
using imagetest::Ppm;
using imagetest::ReadPpm;
using imagetest::MaxDifference;

// Passes no byte limit, so the one ReadPng falls back on applies. A refusal leaves as an exception
// and no raster comes back.
TRaster DecodePng(const std::string& data) {
  TRaster r;
  ReadPng(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), r);
  return r;
}

// The length field is big-endian and counts just the data, so a chunk takes 12 bytes more than its
// data. A length of 300 is written as 00 00 01 2C.
std::string Chunk(const char* type, const std::string& data) {
  std::string out;
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((n >> s) & 0xFF);
  out += type;
  out += data;
  out += "CRC!";  // never checked
  return out;
}

// Two big-endian 32-bit values and five single bytes make 13 data bytes, so the whole chunk takes
// 25. With the 8-byte signature in front, the next chunk starts at byte 33.
std::string Ihdr(std::uint32_t w, std::uint32_t h, int depth, int type, int interlace) {
  std::string d;
  for (std::uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) d += static_cast<char>((v >> s) & 0xFF);
  d += static_cast<char>(depth);
  d += static_cast<char>(type);
  d += '\0';
  d += '\0';
  d += static_cast<char>(interlace);
  return Chunk("IHDR", d);
}

// Expects rows in PNG's raw form, each led by its filter byte. compressBound gives the worst-case
// size, compress overwrites n with the size used, and the resize cuts off the unused tail, which
// is no part of the stream.
std::string Deflate(const std::string& raw) {
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::string out(n, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()));
  out.resize(n);
  return out;
}

const std::string kSig = "\x89PNG\r\n\x1a\n";

}  // namespace

TEST(Png, FixturesDecodeLikeTheGoldens) {
  struct Case {
    const char* name;
    int bitsPerPixel;
    int tolerance;
    const char* why;
  };
  // A tolerance of 1 covers different rounding: the 16-bit sample 0x12FF has the high byte 18,
  // while 4863 / 257 = 18.9 rounds to 19.
  const Case cases[] = {
      {"rgb8", 24, 0, ""},
      {"rgb8-interlaced", 24, 0, "Adam7"},
      {"narrow-interlaced", 24, 0, "one column: passes without columns are skipped"},
      {"rgb16", 24, 1, "high byte; ImageMagick rounds v / 257"},
      {"rgba8", 24, 1, "blended over white with integer division"},
      {"rgba16", 24, 1, "blended over white, high bytes"},
      {"rgba8-interlaced", 24, 1, "blended over white"},
      {"gray1", 1, 0, ""},
      {"gray2", 4, 0, "four greys through a 16-entry palette"},
      {"gray2-interlaced", 4, 0, "packed samples placed by the pass masks"},
      {"gray4", 4, 0, ""},
      {"gray8", 8, 0, ""},
      {"gray16", 8, 1, "high byte"},
      {"graya8", 8, 1, "grey blended over white"},
      {"pal1", 1, 0, ""},
      {"pal2", 4, 0, "2-bit palette widened to 16 entries"},
      {"pal4", 4, 0, ""},
      {"pal4-interlaced", 4, 0, ""},
      {"pal4-trns", 4, 0, "transparent entry blended over white"},
      {"pal8", 8, 0, ""},
  };
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats/png";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRaster r = DecodePng(testsupport::ReadFile(dir / (std::string(c.name) + ".png")));
    const Ppm golden = ReadPpm(testsupport::ReadFile(dir / (std::string(c.name) + ".golden.ppm")));
    // The sizes must agree before pixels are compared by position. A mismatch here ends the whole
    // test, not just this fixture.
    ASSERT_EQ(r.Width, golden.width);
    ASSERT_EQ(r.Height, golden.height);
    EXPECT_EQ(r.BitsPerPixel, c.bitsPerPixel);
    EXPECT_LE(MaxDifference(r, golden), c.tolerance) << c.why;
  }
}

TEST(Png, ChunksAreJoinedSkippedAndRequired) {
  // A 2 x 1 RGB picture, red and blue, with its data split over three IDAT chunks
  // and unknown chunks in between; "idat" differs only in case and is skipped too.
  const std::string z = Deflate(std::string("\0\xFF\0\0\0\0\xFF", 7));
  // The cuts fall inside the zlib stream, after 3 and after 7 bytes, so no piece can be inflated
  // alone; the pixels come out right only if the IDAT data is joined in file order.
  const std::string file = kSig + Ihdr(2, 1, 8, 2, 0) + Chunk("IDAT", z.substr(0, 3)) + Chunk("teXt", "a") +
                           Chunk("IDAT", z.substr(3, 4)) + Chunk("idat", "junk") + Chunk("IDAT", z.substr(7)) +
                           Chunk("IEND", "");
  const TRaster r = DecodePng(file);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Row(0)), 6), std::string("\0\0\xFF\xFF\0\0", 6));

  struct Case {
    const char* name;
    std::string data;
  };
  // Most entries change one thing in an otherwise plausible file. In "truncated data" the header
  // asks for two rows, 14 bytes with their filter bytes, but z inflates to 7; in "chunk past the
  // end" the length field says 4096 and no data follows.
  const Case bad[] = {
      {"signature", "\x89PNX\r\n\x1a\n" + Ihdr(1, 1, 8, 2, 0)},
      {"no chunks", kSig},
      {"first not IHDR", kSig + Chunk("IDAT", z) + Ihdr(2, 1, 8, 2, 0)},
      {"no IDAT", kSig + Ihdr(2, 1, 8, 2, 0) + Chunk("IEND", "")},
      {"palette without PLTE", kSig + Ihdr(2, 1, 8, 3, 0) + Chunk("IDAT", Deflate(std::string(3, '\0')))},
      {"PLTE not a multiple of 3", kSig + Ihdr(2, 1, 8, 3, 0) + Chunk("PLTE", "abcd") + Chunk("IDAT", Deflate(std::string(3, '\0')))},
      {"colour type 5", kSig + Ihdr(2, 1, 8, 5, 0) + Chunk("IDAT", z)},
      {"filter type 9", kSig + Ihdr(2, 1, 8, 2, 0) + Chunk("IDAT", Deflate(std::string("\x09\0\0\0\0\0\0", 7)))},
      {"interlace 2", kSig + Ihdr(2, 1, 8, 2, 2) + Chunk("IDAT", z)},
      {"truncated data", kSig + Ihdr(2, 2, 8, 2, 0) + Chunk("IDAT", z)},
      {"chunk past the end", kSig + Ihdr(2, 1, 8, 2, 0) + std::string("\0\0\x10\0IDAT", 8)},
      {"huge size", kSig + Ihdr(100000, 100000, 8, 2, 0) + Chunk("IDAT", z)},
  };
  for (const auto& c : bad) {
    TRaster r;
    // The limit of 1 << 26 bytes (64 MiB) matters for "huge size": 100000 x 100000 pixels at 3
    // bytes would need 30 GB, so the refusal has to come before memory is taken.
    EXPECT_THROW(ReadPng(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(), r, 1 << 26), EAbort) << c.name;
  }
}

TEST(Png, GammaAndAlphaRules) {
  // Mid-grey 128 in an RGB picture with gamma 1.0 (gAMA 100000) becomes 186.
  std::string gama("\0\x01\x86\xA0", 4);
  const std::string file = kSig + Ihdr(1, 1, 8, 2, 0) + Chunk("gAMA", gama) +
                           Chunk("IDAT", Deflate(std::string("\0\x80\x80\x80", 4))) + Chunk("IEND", "");
  // 255 * (128 / 255)^(1 / 2.2) is about 186.4, which agrees with the expected 186.
  EXPECT_EQ(DecodePng(file).Row(0)[0], 186);
  // A gAMA after the image data does not apply.
  const std::string late = kSig + Ihdr(1, 1, 8, 2, 0) + Chunk("IDAT", Deflate(std::string("\0\x80\x80\x80", 4))) +
                           Chunk("gAMA", gama) + Chunk("IEND", "");
  EXPECT_EQ(DecodePng(late).Row(0)[0], 128);
  // RGBA: alpha 0 gives white, 255 keeps the colour.
  const std::string rgba = kSig + Ihdr(2, 1, 8, 6, 0) +
                           Chunk("IDAT", Deflate(std::string("\0\x10\x20\x30\x00\x10\x20\x30\xFF", 9))) + Chunk("IEND", "");
  const TRaster r = DecodePng(rgba);
  // Both pixels have the colour 10 20 30. The first vanishes into white through alpha 0, the
  // second comes back as 30 20 10 in the raster's byte order.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Row(0)), 6), std::string("\xFF\xFF\xFF\x30\x20\x10", 6));
  // A tRNS shorter than the palette blends only the entries it covers.
  const std::string pal = kSig + Ihdr(2, 1, 8, 3, 0) + Chunk("PLTE", std::string("\0\0\0\0\0\0", 6)) +
                          Chunk("tRNS", std::string("\0", 1)) + Chunk("IDAT", Deflate(std::string("\0\0\x01", 3))) +
                          Chunk("IEND", "");
  const TRaster p = DecodePng(pal);
  // The palette keeps the two entries of PLTE and is not filled up to 256. Both are black in the
  // file, so a white entry 0 can only come from the one tRNS byte.
  ASSERT_EQ(p.Palette.size(), 2u);
  EXPECT_EQ(p.Palette[0], 0xFFFFFFu);
  EXPECT_EQ(p.Palette[1], 0u);
}

TEST(Png, FiltersAndFilterChoice) {
  // The arguments act as left, above and upper left, and the result is the one nearest to left +
  // above - upper left. Here 10 + 20 - 15 = 15 picks the upper left; the next two give 20, the
  // value above, and 10, the value to the left.
  EXPECT_EQ(PaethPredictor(10, 20, 15), 15);
  EXPECT_EQ(PaethPredictor(10, 20, 10), 20);
  EXPECT_EQ(PaethPredictor(10, 20, 20), 10);
  std::vector<std::uint8_t> out;
  const std::vector<std::uint8_t> same(12, 7), zeros(12, 0);
  EXPECT_EQ(ChooseRowFilter(same.data(), zeros.data(), same.size(), 3, out), 0);  // None wins ties
  std::vector<std::uint8_t> ramp(30), rampPrior(30, 0);
  // The bytes rise by 3 up to 87, so nothing wraps. Differences to the left neighbour are 0, 3, 3,
  // ..., while the zero row above would leave the ramp unchanged under Up.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 3);
  EXPECT_EQ(ChooseRowFilter(ramp.data(), rampPrior.data(), ramp.size(), 1, out), 1);  // Sub makes it constant
  EXPECT_EQ(ChooseRowFilter(same.data(), zeros.data(), 4, 1, out), 0);            // short rows count nothing
}

TEST(Png, WrittenFilesReadBack) {
  std::mt19937 rng(4);
  for (int bits : {1, 4, 8, 24}) {
    SCOPED_TRACE(bits);
    TRaster r;
    // A width of 29 leaves the last byte partly filled at 1 and 4 bits, which brings the padding
    // rule further down into play.
    r.Reset(29, 11, bits, 1 << 20);
    // The first five rows are regular and the rest random, so the writer meets both kinds of data.
    // The generator has a fixed seed, and the loop fills the whole stride, padding included.
    for (int y = 0; y < r.Height; ++y)
      for (int i = 0; i < r.Stride; ++i) r.Row(y)[i] = static_cast<std::uint8_t>(y < 5 ? i * 7 : rng());
    // The entries are all different, because 3 * i modulo 256 does not repeat for i below 256; a
    // shifted or swapped palette would show.
    if (bits != 24)
      for (int i = 0; i < (1 << bits); ++i) r.Palette.push_back(static_cast<std::uint32_t>(i * 0x010203) & 0xFFFFFFu);
    const std::string file = WritePng(r);
    // Byte 37 is where the type of the second chunk starts: 8 for the signature, 25 for IHDR and 4
    // for the length.
    EXPECT_EQ(file.substr(37, 4), bits == 24 ? std::string("IDAT") : std::string("PLTE"));
    const TRaster back = DecodePng(file);
    ASSERT_EQ(back.BitsPerPixel, bits);
    const int used = (r.Width * bits + 7) / 8;
    for (int y = 0; y < r.Height; ++y) {
      std::string a(reinterpret_cast<const char*>(r.Row(y)), static_cast<size_t>(used));
      std::string b(reinterpret_cast<const char*>(back.Row(y)), static_cast<size_t>(used));
      if (bits == 1 || bits == 4) {  // padding bits of the last byte are not pixels
        // At 1 bit, 29 pixels use 4 bytes and keep is 5, so the mask retains the upper 5 bits. At
        // 4 bits, 116 bits use 15 bytes and keep is 4. A zero keep means the last byte is full and
        // must not be masked.
        const int keep = (r.Width * bits) % 8;
        if (keep) {
          a.back() = static_cast<char>(a.back() & (0xFF << (8 - keep)));
          b.back() = static_cast<char>(b.back() & (0xFF << (8 - keep)));
        }
      }
      EXPECT_EQ(a, b) << "row " << y;
    }
    if (bits != 24) {
      EXPECT_EQ(back.Palette, r.Palette);
    }
  }
  // A palette raster without a palette still gets its PLTE chunk.
  TRaster mono;
  mono.Reset(8, 1, 1, 100);
  const std::string file = WritePng(mono);
  EXPECT_EQ(file.substr(37, 4), "PLTE");
  EXPECT_EQ(DecodePng(file).Palette.size(), 2u);
}

TEST(Png, OtherPixelFormatsAreWrittenAsRgb) {
  // A 16-bit (5-5-5) raster: pure red, green and blue; written as 24-bit RGB.
  TRaster r;
  r.Reset(3, 1, 16, 1 << 10);
  const std::uint16_t pixels[3] = {0x7C00, 0x03E0, 0x001F};
  for (int x = 0; x < 3; ++x) {
    // Each pixel is stored low byte first, so 0x7C00 becomes 00 7C.
    r.Row(0)[2 * x] = static_cast<std::uint8_t>(pixels[x]);
    r.Row(0)[2 * x + 1] = static_cast<std::uint8_t>(pixels[x] >> 8);
  }
  const TRaster expected = ConvertRasterTo24(r);
  const TRaster back = DecodePng(WritePng(r));
  ASSERT_EQ(back.BitsPerPixel, 24);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Row(0)), 9),
            std::string(reinterpret_cast<const char*>(expected.Row(0)), 9));
  // A fixed value as well, because the comparison above would still hold if ConvertRasterTo24 and
  // WritePng shared a wrong conversion. Full red, 31 of 31, must reach 255 and not 31 * 8 = 248.
  EXPECT_EQ(back.Row(0)[2], 0xFF);  // red of the first pixel
}
