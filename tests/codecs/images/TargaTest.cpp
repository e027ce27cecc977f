/*
 * Checks the Targa reader against fixture files with golden PPM pictures and against files put
 * together in memory from a header, an optional colour map and pixel bytes. Pixels are mostly
 * compared through Rgb, which gives 0xRRGGBB, while the file bytes run blue, green, red. The
 * in-memory files are only as large as the rule under test needs, down to a single pixel.
 */
#include <gtest/gtest.h>
#include <string>

#include "codecs/images/Targa.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace imagetest;

namespace {

const auto kTgaDir = testsupport::SourceDir() / "tests/fixtures/formats/tga";

// A refused file leaves as an exception; maxBytes lets a test lower the memory limit.
TRaster DecodeTarga(const std::string& data, std::int64_t maxBytes = DefaultMaxRasterBytes) {
  TRaster r;
  ReadTarga(Bytes(data), data.size(), r, maxBytes);
  return r;
}

// Targa words are little-endian: 250 is written as FA 00. Zero bytes survive because the string is
// made from a list of characters and not from a C string.
std::string TargaWord(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// Gives the 18 header bytes followed by the image ID, whose length goes into the first byte. The
// default descriptor 0x20 puts the top row first, so pixel data in the tests reads in display
// order. A colour map must be appended by the caller, after the ID.
std::string TargaHeader(int type, int depth, int w, int h, int descriptor = 0x20, int mapType = 0, int mapFirst = 0,
                   int mapLength = 0, int mapBits = 0, const std::string& id = "") {
  std::string hd;
  hd += static_cast<char>(id.size());
  hd += static_cast<char>(mapType);
  hd += static_cast<char>(type);
  hd += TargaWord(mapFirst) + TargaWord(mapLength) + static_cast<char>(mapBits);
  hd += TargaWord(0) + TargaWord(0) + TargaWord(w) + TargaWord(h);
  hd += static_cast<char>(depth);
  hd += static_cast<char>(descriptor);
  return hd + id;
}

}  // namespace

TEST(Targa, FixturesDecodeLikeTheGoldens) {
  const struct {
    const char* name;
    int bitsPerPixel;
    int (*adjust)(int);
    int tolerance;
    // The golden pictures hold the full values, so adjust applies the reader's loss of precision
    // to them first. A map value of 255 becomes 252; a grey of 128 becomes 4 * (63 * 128 / 255) =
    // 4 * 31 = 124. After that the match must be exact.
    const char* why;
  } cases[] = {
      {"rgb24", 24, nullptr, 0, "bottom row first"},
      {"top", 24, nullptr, 0, "top row first (descriptor bit 5)"},
      {"rgb24-rle", 24, nullptr, 0, "run-length packets"},
      {"rgb32", 24, nullptr, 0, "the fourth byte of each pixel is dropped"},
      // Colour maps keep 6 bits a channel: entries come back as multiples of 4.
      {"pal8", 8, [](int v) { return v / 4 * 4; }, 0, "colour map"},
      {"pal8-rle", 8, [](int v) { return v / 4 * 4; }, 0, "colour map, run-length packets"},
      // Grey pictures show a 64-level ramp: value v becomes 4 x (63 v div 255).
      {"gray8", 8, [](int v) { return 4 * (63 * v / 255); }, 0, "grey ramp"},
      {"gray8-rle", 8, [](int v) { return 4 * (63 * v / 255); }, 0, "grey ramp, run-length packets"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRaster r = DecodeTarga(testsupport::ReadFile(kTgaDir / (std::string(c.name) + ".tga")));
    EXPECT_EQ(r.BitsPerPixel, c.bitsPerPixel);
    Ppm golden = ReadPpm(testsupport::ReadFile(kTgaDir / (std::string(c.name) + ".golden.ppm")));
    // The cast to unsigned char comes first, since a plain char may be signed and bytes from 128
    // up would reach adjust as negative numbers.
    if (c.adjust)
      for (auto& ch : golden.rgb) ch = static_cast<char>(c.adjust(static_cast<unsigned char>(ch)));
    EXPECT_LE(MaxDifference(r, golden), c.tolerance) << c.why;
  }
  // The grey palette is 0, 4, ..., 252.
  const TRaster grey = DecodeTarga(testsupport::ReadFile(kTgaDir / "gray8.tga"));
  EXPECT_EQ(grey.Palette[0], 0u);
  // 63 * 1 / 255 is 0 in integer division, so the first two entries are equal; entry 255 gives 4 *
  // 63 = 252.
  EXPECT_EQ(grey.Palette[1], 0u);
  EXPECT_EQ(grey.Palette[255], 0xFCFCFCu);
}

TEST(Targa, MirroredRowsAndPixelFormats) {
  // Descriptor bit 4 mirrors each row.
  std::string file = testsupport::ReadFile(kTgaDir / "rgb24.tga");
  // Byte 17 is the descriptor, the last byte of the fixed header. Only the bit is added, so the
  // row order of the fixture stays as it was.
  file[17] = static_cast<char>(file[17] | 0x10);
  const TRaster mirrored = DecodeTarga(file);
  const TRaster plain = DecodeTarga(testsupport::ReadFile(kTgaDir / "rgb24.tga"));
  for (int y = 0; y < plain.Height; ++y)
    for (int x = 0; x < plain.Width; ++x) ASSERT_EQ(Rgb(mirrored, x, y), Rgb(plain, plain.Width - 1 - x, y));

  // 16-bit pixels: 5 bits a channel times 8, bit 15 ignored; an image ID is skipped.
  const TRaster sixteen = DecodeTarga(TargaHeader(2, 16, 2, 1, 0x20, 0, 0, 0, 0, "id!") + TargaWord(0x8000 | 31 << 10 | 1 << 5 | 2) + TargaWord(0x7FFF));
  EXPECT_EQ(Rgb(sixteen, 0, 0), 0xF80810u);
  EXPECT_EQ(Rgb(sixteen, 1, 0), 0xF8F8F8u);

  // A 0x85 packet repeats the next pixel six times, across the end of a row.
  const TRaster run = DecodeTarga(TargaHeader(10, 24, 4, 2) + "\x85\x01\x02\x03" + "\x01" + "\x10\x20\x30\x40\x50\x60");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Rgb(run, i % 4, i / 4), 0x030201u) << i;
  EXPECT_EQ(Rgb(run, 2, 1), 0x302010u);
  EXPECT_EQ(Rgb(run, 3, 1), 0x605040u);

  // 1-bit rows: black and white.
  const TRaster mono = DecodeTarga(TargaHeader(3, 1, 10, 1) + std::string("\xA0\x40", 2));
  ASSERT_EQ(mono.BitsPerPixel, 1);
  EXPECT_EQ(Rgb(mono, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(Rgb(mono, 1, 0), 0u);
  EXPECT_EQ(Rgb(mono, 9, 0), 0xFFFFFFu);
}

TEST(Targa, ColourMaps) {
  // A map from index 250 with 10 entries: 250-255 are kept, the rest read past;
  // entries the map does not set are black.
  std::string map;
  for (int i = 0; i < 10; ++i) map += std::string{static_cast<char>(4 * i), static_cast<char>(8), static_cast<char>(200)};
  // Index 0xFA is the first map entry, and 0xFF is the sixth, with blue 4 * 5 = 0x14. Index 5 lies
  // below the map's start. All channel values are multiples of 4, so the 6-bit storage does not
  // change them.
  const TRaster high = DecodeTarga(TargaHeader(1, 8, 3, 1, 0x20, 1, 250, 10, 24) + map + std::string("\xFA\xFF\x05", 3));
  EXPECT_EQ(Rgb(high, 0, 0), 0xC80800u);
  EXPECT_EQ(Rgb(high, 1, 0), 0xC80814u);
  EXPECT_EQ(Rgb(high, 2, 0), 0u);

  // 32-bit entries (blue, green, red, alpha) and 15-bit entries (5 bits a channel times 2, then times 4).
  const TRaster wide = DecodeTarga(TargaHeader(1, 8, 1, 1, 0x20, 1, 0, 2, 32) + std::string("\x10\x20\x30\xFF\x40\x50\x60\x00", 8) + '\x01');
  EXPECT_EQ(Rgb(wide, 0, 0), 0x605040u);
  // Red 31 gives 31 * 2 * 4 = 248 (F8), green 16 gives 128 (80) and blue 1 gives 8.
  const TRaster fifteen = DecodeTarga(TargaHeader(1, 8, 1, 1, 0x20, 1, 0, 1, 15) + TargaWord(31 << 10 | 16 << 5 | 1) + '\0');
  EXPECT_EQ(Rgb(fifteen, 0, 0), 0xF88008u);
}

TEST(Targa, RefusedFiles) {
  // Exactly one 24-bit pixel, enough for a valid 1 x 1 picture. The header cases are thus refused
  // for their header, and the "cut" cases because they call for more than these bytes.
  const std::string pixel3 = "\x01\x02\x03";
  const struct {
    const char* name;
    std::string data;
  } refused[] = {
      {"short header", TargaHeader(2, 24, 1, 1).substr(0, 17)},
      {"image type 4", TargaHeader(4, 24, 1, 1) + pixel3},
      {"depth 12", TargaHeader(2, 12, 1, 1) + pixel3},
      {"depth 4 (no row format)", TargaHeader(1, 4, 1, 1) + pixel3},
      {"run-length 1-bit", TargaHeader(11, 1, 1, 1) + pixel3},
      {"zero width", TargaHeader(2, 24, 0, 1) + pixel3},
      {"pixels cut", TargaHeader(2, 24, 2, 1) + pixel3},
      {"run cut", TargaHeader(10, 24, 2, 1) + "\x81\x01"},
      {"colour map cut", TargaHeader(1, 8, 1, 1, 0x20, 1, 0, 4, 24) + pixel3},
      {"image ID past the end", TargaHeader(2, 24, 1, 1).replace(0, 1, "\x40") + pixel3},
  };
  for (const auto& c : refused) EXPECT_THROW(DecodeTarga(c.data), EAbort) << c.name;
  // 60000 still fits a 16-bit size field, but the raster would take 10.8 GB against a limit of 64
  // MiB.
  EXPECT_THROW(DecodeTarga(TargaHeader(2, 24, 60000, 60000) + pixel3, 1 << 26), EAbort);
}
