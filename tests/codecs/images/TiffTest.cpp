/*
 * Checks the TIFF reader, the writer and the LZW coder. Fixtures are compared with golden
 * pictures, or with a PBM for the fax-coded ones, while other files are built in memory, with the
 * directory placed behind the data and its offset patched into the header. Those builders write
 * little-endian fields and lay out strip data, arrays and directory entries by hand, so offsets
 * must be taken before the bytes are appended. Decoded 24-bit rows hold blue, green, red, while
 * TIFF samples run red, green, blue.
 */
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <zlib.h>

#include "core/Exceptions.h"
#include "codecs/images/Tiff.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
using imagetest::Ppm;
using imagetest::ReadPpm;

// EXPECT and not ASSERT, because an ASSERT can only be used in a function that returns void. After
// a failure the caller still gets a raster, whose size it then checks.
TRaster LoadTiff(const std::string& file) {
  const std::string data = testsupport::ReadFile(file);
  TRaster r;
  EXPECT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), r)) << file;
  return r;
}

// Largest channel difference between a 24-bit raster and a golden, after `adjust`.
int MaxDifference(const TRaster& r, const Ppm& golden, int (*adjust)(int)) {
  int worst = 0;
  for (int y = 0; y < golden.height; ++y)
    for (int x = 0; x < golden.width; ++x)
      for (int c = 0; c < 3; ++c) {
        // The cast keeps bytes from 128 up positive. The golden has red first and the raster blue
        // first, hence 2 - c on the raster's side. Size and 24-bit format must have been checked
        // by the caller, as nothing here tests them.
        const int want = adjust(static_cast<unsigned char>(golden.rgb[static_cast<size_t>((y * golden.width + x) * 3 + c)]));
        const int got = r.Row(y)[x * 3 + (2 - c)];
        worst = std::max(worst, std::abs(want - got));
      }
  return worst;
}

}  // namespace

TEST(Tiff, FixturesDecodeLikeTheGoldens) {
  struct Case {
    const char* name;
    int tolerance;
    int (*adjust)(int);
    const char* why;
  };
  auto same = [](int v) { return v; };
  // The adjust function is applied to the golden, not to the decoded value: a 4-bit grey of 15 is
  // 255 in the golden and becomes 255 / 17 * 16 = 240, which must then match exactly.
  const Case cases[] = {
      {"rgb-none", 0, same, ""},
      {"rgb-lzw", 0, same, ""},
      {"rgb-lzw-pred", 0, same, "horizontal predictor"},
      {"rgb-packbits", 0, same, ""},
      {"rgb-planar-lzw", 0, same, "planar RGB with predictor"},
      {"rgb-tiled", 0, same, "tiles past the right and bottom edges"},
      {"rgb-bigendian", 0, same, ""},
      {"rgb-strips", 0, same, "five rows a strip"},
      {"gray8", 0, same, ""},
      // Colour-map entries keep the high byte of their 16-bit values; ImageMagick rounds v / 257.
      {"palette", 1, same, "4-bit palette"},
      {"multipage", 0, same, "the last page is shown"},
      // 4-bit grey is scaled by 16 (0, 16, ... 240); ImageMagick scales by 17.
      {"gray4", 0, [](int v) { return v / 17 * 16; }, "4-bit grey"},
      // 16-bit samples keep their high byte; ImageMagick rounds v / 257.
      {"rgb16-be", 1, same, "16-bit high byte"},
      {"rgb16-le", 1, same, "16-bit high byte"},
      // (255 - C) * (255 - K) / 255 truncates; ImageMagick rounds.
      {"cmyk", 1, same, "CMYK"},
  };
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats/tiff";
  for (const auto& c : cases) {
    const TRaster r = LoadTiff((dir / (std::string(c.name) + ".tif")).string());
    const Ppm golden = ReadPpm(testsupport::ReadFile(dir / (std::string(c.name) + ".golden.ppm")));
    // These checks protect the pixel loop in MaxDifference, which walks the golden's size and
    // reads 3 bytes a pixel from the raster.
    ASSERT_EQ(r.Width, golden.width) << c.name;
    ASSERT_EQ(r.Height, golden.height) << c.name;
    ASSERT_EQ(r.BitsPerPixel, 24) << c.name;
    EXPECT_LE(MaxDifference(r, golden, c.adjust), c.tolerance) << c.name << " (" << c.why << ")";
  }
}

namespace {

// The file with the value of one SHORT entry of its (little- or big-endian)
// first directory changed.
std::string WithShortEntry(std::string file, std::uint16_t tag, std::uint16_t value) {
  // A TIFF starts with "MM" when its numbers are big-endian and with "II" when they are
  // little-endian; both helpers below follow this.
  const bool big = file[0] == 'M';
  auto u16 = [&](std::size_t at) {
    const auto a = static_cast<unsigned char>(file[at]), b = static_cast<unsigned char>(file[at + 1]);
    return static_cast<std::uint16_t>(big ? a << 8 | b : b << 8 | a);
  };
  auto u32 = [&](std::size_t at) {
    return big ? static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2) : static_cast<std::uint32_t>(u16(at + 2)) << 16 | u16(at);
  };
  // Bytes 4 to 7 hold the offset of the first directory. That starts with a 16-bit entry count,
  // followed by entries of 12 bytes: tag, type, count and value.
  const std::size_t ifd = u32(4);
  for (std::size_t i = 0; i < u16(ifd); ++i) {
    const std::size_t at = ifd + 2 + 12 * i;
    if (u16(at) != tag) continue;
    // A single SHORT stands in the first two bytes of the four-byte value field in either byte
    // order, so only these two are replaced. The entry's type and count are not looked at; the
    // caller has to name a tag that holds one SHORT.
    file[at + 8] = static_cast<char>(big ? value >> 8 : value & 0xFF);
    file[at + 9] = static_cast<char>(big ? value & 0xFF : value >> 8);
    return file;
  }
  ADD_FAILURE() << "no entry " << tag;
  return file;
}

}  // namespace

TEST(Tiff, FaxCodedFilesFollowTheirPhotometricValue) {
  // The fixtures were made from the PBM (1 = black) as black-is-zero files;
  // the bitmap's 1 is white. Marked white-is-zero, the same coded rows are
  // the opposite picture.
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats/ccitt";
  const std::string pbm = testsupport::ReadFile(dir / "pattern.pbm");
  // The PBM header is two lines, the magic number and the size, so the bits start after the second
  // newline. A comment line in the file would break this.
  const std::size_t header = pbm.find('\n', pbm.find('\n') + 1) + 1;
  for (const char* name : {"pattern-g4.tif", "pattern-g3-2d-fill.tif", "pattern-g3.tif", "pattern-g4-lsb.tif"}) {
    const std::string file = testsupport::ReadFile(dir / name);
    // Tag 262 is the photometric value: 1 means black is zero, 0 means white is zero. The coded
    // rows stay the same in both rounds.
    for (const std::uint16_t photometric : {1, 0}) {
      const std::string data = WithShortEntry(file, 262, photometric);
      TRaster r;
      ASSERT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), r)) << name;
      ASSERT_EQ(r.BitsPerPixel, 1) << name;
      ASSERT_EQ(r.Width, 203) << name;
      // PBM rows are padded to whole bytes: 203 pixels take 26 bytes.
      const int rowBytes = (r.Width + 7) / 8;
      int wrong = 0;
      for (int y = 0; y < r.Height; ++y)
        for (int x = 0; x < r.Width; ++x) {
          const bool black = (pbm[header + static_cast<std::size_t>(y * rowBytes + x / 8)] >> (7 - x % 8)) & 1;
          const bool white = (r.Row(y)[x / 8] >> (7 - x % 8)) & 1;
          // Counts the mismatches, so the comparison is against the wrong answer. With photometric
          // 1 a pixel is wrong if it is white where the PBM is black; with 0 the picture is
          // inverted, and it is wrong if it is white where the PBM is white. One total per file
          // replaces thousands of separate failures.
          wrong += white == (photometric == 1 ? black : !black);
        }
      EXPECT_EQ(wrong, 0) << name << " photometric " << photometric;
    }
  }
}

TEST(Tiff, WrittenFileReadsBackWithFifteenEntries) {
  TRaster r;
  r.Reset(53, 17, 24, 1 << 20);
  std::mt19937 rng(5);
  for (int y = 0; y < r.Height; ++y)
    for (int x = 0; x < r.Width * 3; ++x) r.Row(y)[x] = static_cast<std::uint8_t>(x < 60 ? x * 3 : rng() % 4 * 80);
  const std::string file = WriteTiff(r, 96);
  EXPECT_EQ(file.substr(0, 4), std::string("II\x2A\0", 4));
  const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
  // The offset is read low byte first. The top byte is widened to unsigned before the shift, since
  // shifting it as an int could run into the sign bit.
  const std::uint32_t ifd = p[4] | p[5] << 8 | p[6] << 16 | static_cast<std::uint32_t>(p[7]) << 24;
  // Stops the test before an offset outside the file is used as an index.
  ASSERT_LT(ifd + 2, file.size());
  // TIFF wants directories to begin on an even offset.
  EXPECT_EQ(ifd % 2, 0u);
  EXPECT_EQ(p[ifd] | p[ifd + 1] << 8, 15);
  int lastTag = 0;
  for (int i = 0; i < 15; ++i) {
    const int tag = p[ifd + 2 + 12 * i] | p[ifd + 3 + 12 * i] << 8;
    // Tags must stand in ascending order, and the strict comparison also catches a tag written
    // twice.
    EXPECT_GT(tag, lastTag);
    lastTag = tag;
  }
  TRaster back;
  ASSERT_TRUE(ReadTiff(p, file.size(), back));
  EXPECT_EQ(back.Width, 53);
  EXPECT_EQ(back.Height, 17);
  for (int y = 0; y < r.Height; ++y)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Row(y)), 53 * 3),
              std::string(reinterpret_cast<const char*>(r.Row(y)), 53 * 3))
        << "row " << y;
}

TEST(Tiff, LzwRoundTripsAcrossTableResets) {
  std::mt19937 rng(11);
  // The sizes include empty input and single bytes. The largest uses all 256 byte values, so it
  // brings far more new sequences than a table of 12-bit codes can hold and forces resets; the
  // smaller ones use 7 values, so repeated sequences are common.
  for (size_t size : {0u, 1u, 2u, 300u, 5000u, 200000u}) {
    std::string data(size, '\0');
    for (auto& ch : data) ch = static_cast<char>(rng() % (size > 10000 ? 256 : 7));
    const auto coded = TiffLzwEncode(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    // The size passed is 100 more than the data, so an exact result shows that decoding ends with
    // the coded stream and is not merely cut at the requested size.
    const auto back = TiffLzwDecode(coded.data(), coded.size(), size + 100);
    EXPECT_EQ(std::string(back.begin(), back.end()), data) << size;
  }
}

TEST(Tiff, BrokenFilesAreRefused) {
  const std::string good = testsupport::ReadFile(testsupport::SourceDir() / "tests/fixtures/formats/tiff/rgb-lzw.tif");
  struct Case {
    const char* name;
    std::string data;
  };
  std::string badOrder = good;
  badOrder[0] = 'X';
  // The directory case reads the offset from bytes 4 and 5, which is enough for a little-endian
  // file with its directory below 65536. The 30 bytes kept there are the count, two full entries
  // and 4 bytes of a third.
  const Case cases[] = {
      {"empty", ""},
      {"bad byte order", badOrder},
      {"header only", good.substr(0, 8)},
      {"truncated directory", good.substr(0, static_cast<unsigned char>(good[4]) + 256u * static_cast<unsigned char>(good[5]) + 30)},
      {"truncated strip", good.substr(0, 100)},
  };
  for (const auto& c : cases) {
    TRaster r;
    EXPECT_THROW(ReadTiff(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size(), r), EAbort) << c.name;
  }
  // No image: the first directory offset is 0.
  const std::string none("II\x2A\0\0\0\0\0", 8);
  TRaster r;
  // The raster is given a size first, so that the check below can tell that a file without an
  // image leaves it alone.
  r.Reset(2, 2, 24, 100);
  // A file without a picture is reported by false, not by an exception as the broken files are.
  EXPECT_FALSE(ReadTiff(reinterpret_cast<const std::uint8_t*>(none.data()), none.size(), r));
  EXPECT_EQ(r.Width, 2);
  // A picture over the memory cap is refused.
  EXPECT_THROW(ReadTiff(reinterpret_cast<const std::uint8_t*>(good.data()), good.size(), r, 100), EAbort);
}

TEST(Tiff, OtherPixelFormatsAreWrittenAs24Bit) {
  TRaster r;
  r.Reset(5, 2, 4, 1 << 10);
  r.Palette = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  // The high nibble is the left pixel, so row 0 starts with entries 0, 1, 2, 3.
  r.Row(0)[0] = 0x01;  // pixels 0 and 1: entries 0 and 1
  r.Row(0)[1] = 0x23;
  // Five 4-bit pixels take two and a half bytes: the high nibble of the third byte is the last
  // pixel, and the low nibble is padding.
  r.Row(1)[2] = 0x30;
  const std::string file = WriteTiff(r, 96);
  TRaster back;
  ASSERT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), back));
  // ConvertRasterTo24 gives the reference, and the 15 bytes compared are the 5 pixels without row
  // padding.
  const TRaster expected = ConvertRasterTo24(r);
  for (int y = 0; y < 2; ++y)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(back.Row(y)), 15),
              std::string(reinterpret_cast<const char*>(expected.Row(y)), 15));
}

namespace {

// A little-endian RGBA file of LZW strips with horizontal differencing, each
// strip encoded from the bytes given for it.
std::string RgbaLzwFile(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip,
                        const std::vector<std::vector<std::uint8_t>>& strips) {
  // The last four header bytes are the directory offset, which is unknown until everything else
  // has been written; it is filled in further down.
  std::string f = std::string("II\x2A\0", 4) + std::string(4, '\0');
  auto put16 = [&](std::uint32_t v) {
    f += static_cast<char>(v & 0xFF);
    f += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  std::vector<std::uint32_t> offsets, counts;
  for (const auto& s : strips) {
    const std::vector<std::uint8_t> lzw = TiffLzwEncode(s.data(), s.size());
    // The offset is the file size before the strip is appended, and the count is the size of the
    // coded bytes, not of the decoded rows.
    offsets.push_back(static_cast<std::uint32_t>(f.size()));
    counts.push_back(static_cast<std::uint32_t>(lzw.size()));
    f.append(reinterpret_cast<const char*>(lzw.data()), lzw.size());
  }
  // Appends the values and returns where they start, for a directory entry that points to them.
  // That form fits two strips or more: a single LONG belongs in the entry itself, where this
  // position would be taken as the value.
  auto putArray = [&](const std::vector<std::uint32_t>& values) {
    const auto at = static_cast<std::uint32_t>(f.size());
    for (std::uint32_t v : values) put32(v);
    return at;
  };
  const std::uint32_t offsetsAt = putArray(offsets), countsAt = putArray(counts);
  const auto bitsAt = static_cast<std::uint32_t>(f.size());
  // Four SHORTs need 8 bytes and do not fit an entry's 4-byte value field, so they stand outside
  // and the entry holds their offset.
  for (int i = 0; i < 4; ++i) put16(8);
  const auto ifd = static_cast<std::uint32_t>(f.size());
  // Writes the directory's offset into bytes 4 to 7, lowest byte first.
  for (int i = 0; i < 4; ++i) f[static_cast<size_t>(4 + i)] = static_cast<char>((ifd >> (8 * i)) & 0xFF);
  const std::uint32_t n = static_cast<std::uint32_t>(strips.size());
  // Each row is tag, type, count and value; type 3 is SHORT and 4 is LONG. The rows are in
  // ascending tag order. Compression 5 is LZW, predictor 2 is horizontal differencing, and the
  // extra sample of kind 2 is alpha that the colours have not been multiplied by.
  const std::uint32_t entries[][4] = {{256, 4, 1, width},  {257, 4, 1, height},     {258, 3, 4, bitsAt},
                                      {259, 3, 1, 5},      {262, 3, 1, 2},          {273, 4, n, offsetsAt},
                                      {277, 3, 1, 4},      {278, 4, 1, rowsPerStrip}, {279, 4, n, countsAt},
                                      {317, 3, 1, 2},      {338, 3, 1, 2}};
  put16(static_cast<std::uint32_t>(std::size(entries)));
  for (const auto& e : entries) {
    put16(e[0]);
    put16(e[1]);
    put32(e[2]);
    // A lone SHORT fills the first half of the value field, and the zero after it completes the 12
    // bytes of the entry.
    if (e[1] == 3 && e[2] == 1) {
      put16(e[3]);
      put16(0);
    } else {
      put32(e[3]);
    }
  }
  // A next-directory offset of 0 marks this as the last page.
  put32(0);
  return f;
}

}  // namespace

TEST(Tiff, RgbaStripsWithDifferencingAndShortData) {
  // 3 x 4 pixels in two strips of two rows; pixel (x, y) is red 10x + y,
  // green 100 + x, blue 200 - y, alpha 255; stored as differences along each row.
  auto row = [](std::uint32_t y) {
    std::vector<std::uint8_t> bytes;
    // Starts at zero in each call, because the predictor begins afresh on each row: the first
    // pixel is stored as it is.
    std::uint8_t before[4] = {0, 0, 0, 0};
    for (std::uint32_t x = 0; x < 3; ++x) {
      const std::uint8_t px[4] = {static_cast<std::uint8_t>(10 * x + y), static_cast<std::uint8_t>(100 + x),
                                  static_cast<std::uint8_t>(200 - y), 255};
      for (int c = 0; c < 4; ++c) {
        // The difference wraps modulo 256 and the reader's addition wraps back. For red in row 0
        // the stored bytes are 0, 10, 10 for the values 0, 10, 20.
        bytes.push_back(static_cast<std::uint8_t>(px[c] - before[c]));
        before[c] = px[c];
      }
    }
    return bytes;
  };
  // The first strip gets rows 0 and 1, the second only row 2, although the file declares two rows
  // for each strip.
  std::vector<std::uint8_t> first = row(0), second = row(2);
  const std::vector<std::uint8_t> r1 = row(1);
  first.insert(first.end(), r1.begin(), r1.end());
  // The second strip's data stops after its first row: the last row stays black.
  const std::string file = RgbaLzwFile(3, 4, 2, {first, second});
  TRaster r;
  ASSERT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r));
  ASSERT_EQ(r.BitsPerPixel, 24);
  for (std::uint32_t y = 0; y < 3; ++y)
    for (std::uint32_t x = 0; x < 3; ++x) {
      const std::uint8_t* p = r.Row(static_cast<std::int32_t>(y)) + 3 * x;
      // Alpha 255 lets the colours through unchanged when they are blended, so the values can be
      // compared exactly.
      EXPECT_EQ(p[2], 10 * x + y) << x << "," << y;
      EXPECT_EQ(p[1], 100 + x);
      EXPECT_EQ(p[0], 200 - y);
    }
  // Nine bytes are the three pixels of the last row. Rows without data are black and not white,
  // although pixels with alpha are blended over white.
  for (std::uint32_t x = 0; x < 9; ++x) EXPECT_EQ(r.Row(3)[x], 0) << x;
}

namespace {

// A little-endian file of one strip: the samples as given, with the
// compression, photometric value and predictor named (the data is stored as
// it is given, already compressed).
std::string OneStripFile(std::uint32_t width, std::uint32_t height, std::uint32_t samples, std::uint32_t bits,
                         std::uint32_t photometric, std::uint32_t compression, std::uint32_t predictor,
                         const std::string& data) {
  // The data follows the 8-byte header directly, which is why the strip offset in the directory
  // below is the constant 8.
  std::string f = std::string("II\x2A\0", 4) + std::string(4, '\0') + data;
  // Keeps what follows on an even offset. The added byte is not part of the strip, so the byte
  // count in the directory uses data.size().
  if (f.size() % 2) f += '\0';
  auto put16 = [&](std::uint32_t v) {
    f += static_cast<char>(v & 0xFF);
    f += static_cast<char>((v >> 8) & 0xFF);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  // The position matters for three samples or more. One or two SHORTs fit into the entry itself,
  // and then these copies are not referred to.
  const auto bitsAt = static_cast<std::uint32_t>(f.size());
  for (std::uint32_t i = 0; i < samples; ++i) put16(bits);
  const auto ifd = static_cast<std::uint32_t>(f.size());
  for (int i = 0; i < 4; ++i) f[static_cast<size_t>(4 + i)] = static_cast<char>((ifd >> (8 * i)) & 0xFF);
  // Rows per strip equals the height, so one strip holds the whole picture. There is no entry that
  // describes extra samples: in a grey file with two samples, only the sample count shows that
  // there is a second one.
  const std::uint32_t entries[][4] = {
      {256, 4, 1, width},       {257, 4, 1, height},      {258, 3, samples, samples == 1 ? bits : bitsAt},
      {259, 3, 1, compression}, {262, 3, 1, photometric}, {273, 4, 1, 8},
      {277, 3, 1, samples},     {278, 4, 1, height},      {279, 4, 1, static_cast<std::uint32_t>(data.size())},
      {317, 3, 1, predictor}};
  put16(static_cast<std::uint32_t>(std::size(entries)));
  for (const auto& e : entries) {
    put16(e[0]);
    put16(e[1]);
    put32(e[2]);
    if (e[1] == 3 && e[2] == 1) {
      put16(e[3]);
      put16(0);
    } else if (e[1] == 3 && e[2] == 2) {  // two SHORTs stand in the entry
      put16(bits);
      put16(bits);
    } else {
      put32(e[3]);
    }
  }
  put32(0);
  return f;
}

// Makes a zlib stream. compress replaces the worst-case size with the size it used, and the string
// is cut to that.
std::string Deflated(const std::vector<std::uint8_t>& bytes) {
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, bytes.data(), static_cast<uLong>(bytes.size()));
  out.resize(size);
  return out;
}

}  // namespace

TEST(Tiff, DeflateStripsDecode) {
  // 3 x 2 RGB pixels, red 40x + y, green 100 + x, blue 200 - 50y; once as
  // they are, once as differences along each row (predictor 2).
  std::vector<std::uint8_t> plain, differences;
  for (std::uint32_t y = 0; y < 2; ++y) {
    std::uint8_t before[3] = {0, 0, 0};
    for (std::uint32_t x = 0; x < 3; ++x) {
      const std::uint8_t px[3] = {static_cast<std::uint8_t>(40 * x + y), static_cast<std::uint8_t>(100 + x),
                                  static_cast<std::uint8_t>(200 - 50 * y)};
      for (int c = 0; c < 3; ++c) {
        plain.push_back(px[c]);
        differences.push_back(static_cast<std::uint8_t>(px[c] - before[c]));
        before[c] = px[c];
      }
    }
  }
  // Both numbers mean Deflate, 8 being the Adobe one and 32946 the older one, and both must decode
  // alike with and without the predictor.
  for (const std::uint32_t compression : {8u, 32946u})
    for (const std::uint32_t predictor : {1u, 2u}) {
      const std::string file =
          OneStripFile(3, 2, 3, 8, 2, compression, predictor, Deflated(predictor == 2 ? differences : plain));
      TRaster r;
      ASSERT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r)) << compression;
      ASSERT_EQ(r.BitsPerPixel, 24);
      for (std::uint32_t y = 0; y < 2; ++y)
        for (std::uint32_t x = 0; x < 3; ++x) {
          const std::uint8_t* p = r.Row(static_cast<std::int32_t>(y)) + 3 * x;
          const std::string where = std::to_string(compression) + "/" + std::to_string(predictor) + " at " +
                                    std::to_string(x) + "," + std::to_string(y);
          // Red is the third byte in the raster although it was the first sample in the file. The
          // largest value is 40 * 2 + 1 = 81, so no sample wraps.
          EXPECT_EQ(p[2], 40 * x + y) << where;
          EXPECT_EQ(p[1], 100 + x) << where;
          EXPECT_EQ(p[0], 200 - 50 * y) << where;
        }
    }
  // A cut-off stream gives the rows it holds; the rest stay black.
  const std::string whole = Deflated(plain);
  // Half of the coded bytes leaves the stream without its end. How much picture that yields
  // depends on zlib's coding, and the check below asks only that the file still reads.
  const std::string file = OneStripFile(3, 2, 3, 8, 2, 8, 1, whole.substr(0, whole.size() / 2));
  TRaster r;
  EXPECT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r));
}

TEST(Tiff, WhatItCannotDecodeIsRefusedWithItsReason) {
  // The 32 bytes would be enough for any of the 2 x 2 pictures below if stored uncompressed; the
  // largest needs 2 * 2 * 2 * 2 = 16.
  const std::string bytes(32, '\x55');
  const struct {
    const char* what;
    std::uint32_t samples, bits, photometric, compression;
  } cases[] = {
      {"JPEG", 3, 8, 2, 7},
      {"old-style JPEG", 3, 8, 2, 6},
      {"an unknown number", 1, 8, 1, 12345},
      {"LZW 16-bit grey", 1, 16, 1, 5},
      {"PackBits 16-bit white-is-zero grey", 1, 16, 0, 32773},
      {"Deflate 16-bit grey and alpha", 2, 16, 1, 8},
  };
  for (const auto& c : cases) {
    const std::string file = OneStripFile(2, 2, c.samples, c.bits, c.photometric, c.compression, 1, bytes);
    TRaster r;
    try {
      ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r);
      // Reached only when ReadTiff returns, whether with true or false; a refusal has to arrive as
      // an exception.
      ADD_FAILURE() << c.what << " read";
    } catch (const EFormatError& e) {
      // The message has to name the format. An exception that is not an EFormatError is not caught
      // here and fails the test as well.
      EXPECT_NE(std::string(e.what()).find("TIFF"), std::string::npos) << c.what << ": " << e.what();
    }
  }
  // Uncompressed 16-bit grey reads.
  const std::string file = OneStripFile(2, 2, 1, 16, 1, 1, 1, bytes.substr(0, 8));
  TRaster r;
  EXPECT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r));
}

// Grey with alpha: the grey (16-bit samples by their high byte) blended over
// white by its alpha, for both photometric values.
TEST(Tiff, GreyWithAlphaIsBlendedOverWhite) {
  // Four pixels: opaque white, opaque black, transparent black, half-covered mid grey.
  const std::uint32_t samples[4][2] = {{0xFFFF, 0xFFFF}, {0, 0xFFFF}, {0, 0}, {0x8000, 0x8000}};
  // Half-covered grey 128 gives (128 * 128 + 255 * 127) / 255 = 191. White-is-zero turns the grey
  // into 127 before blending, which gives 190.7, cut to 190. Alpha itself is not inverted, so the
  // transparent pixel is white in each case.
  const struct {
    const char* what;
    std::uint32_t bits, photometric;
    std::uint8_t expected[4];
  } cases[] = {
      {"16-bit black is zero", 16, 1, {255, 0, 255, 191}},
      {"16-bit white is zero", 16, 0, {0, 255, 255, 190}},  // 127 half covered
      {"8-bit black is zero", 8, 1, {255, 0, 255, 191}},
  };
  for (const auto& c : cases) {
    std::string data;
    for (const auto& px : samples)
      for (const std::uint32_t sample : px) {
        // The low byte comes first, as the file is little-endian. At 8 bits only the high byte is
        // stored, so 0x8000 becomes 0x80 and the same table serves both depths.
        if (c.bits == 16) data += static_cast<char>(sample & 0xFF);
        data += static_cast<char>(sample >> 8);
      }
    const std::string file = OneStripFile(4, 1, 2, c.bits, c.photometric, 1, 1, data);
    TRaster r;
    ASSERT_TRUE(ReadTiff(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), r)) << c.what;
    ASSERT_EQ(r.BitsPerPixel, 24) << c.what;
    // Each of the three channels must hold the same grey.
    for (int x = 0; x < 4; ++x)
      for (int k = 0; k < 3; ++k) EXPECT_EQ(r.Row(0)[3 * x + k], c.expected[x]) << c.what << " pixel " << x;
  }
}
