/*
 * Checks JPEG header reading, decoding and encoding against reference images and the marker
 * structure of the encoded file. Fixtures pass through Decode into a raster that is compared with
 * a golden PPM, while FromPpm supplies a raster for the encoder and Segments splits its output for
 * inspection. Two kinds of failure are kept apart: a bad header or a picture over the memory cap
 * throws and leaves the old raster, whereas damage after a good header makes DecodeJpeg return
 * false.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/pictures/Bmp.h"
#include "core/pictures/Jpeg.h"
#include "tests/core/pictures/PictureTestSupport.h"

using namespace picturetest;

namespace {

// Passes the completeness result on only if the caller asks for it; without the pointer, a damaged
// file looks like a whole one here.
TRaster Decode(const std::string& file, bool* complete = nullptr, std::int64_t maxBytes = DefaultMaxRasterBytes) {
  TRaster r;
  const bool done = DecodeJpeg(Bytes(file), file.size(), r, maxBytes);
  if (complete) *complete = done;
  return r;
}

// The PPM holds red, green, blue and the raster blue, green, red, so channel k goes to byte 2 - k
// of the pixel: red (0) to byte 2, blue (2) to byte 0.
TRaster FromPpm(const TPpm& p) {
  TRaster r;
  r.Reset(p.Width, p.Height, 24, DefaultMaxRasterBytes);
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x)
      for (int k = 0; k < 3; ++k)
        r.Row(y)[3 * x + 2 - k] = static_cast<std::uint8_t>(p.Rgb[static_cast<size_t>((y * p.Width + x) * 3 + k)]);
  return r;
}

// The segments of a JPEG file up to the first scan: marker and payload.
std::vector<std::pair<int, std::string>> Segments(const std::string& f) {
  std::vector<std::pair<int, std::string>> out;
  // Steps over the two-byte start-of-image marker, which has no length field.
  size_t pos = 2;
  while (pos + 4 <= f.size() && static_cast<std::uint8_t>(f[pos]) == 0xFF) {
    const int marker = static_cast<std::uint8_t>(f[pos + 1]);
    // The length is big-endian and counts its own two bytes but not the marker. The payload is
    // therefore length - 2 bytes, and the next marker lies 2 + length further on.
    const size_t length = static_cast<std::uint8_t>(f[pos + 2]) << 8 | static_cast<std::uint8_t>(f[pos + 3]);
    out.emplace_back(marker, f.substr(pos + 4, length - 2));
    // Compressed data follows the scan header without a length, so the walk cannot go on past it.
    // The scan header itself is in the result.
    if (marker == 0xDA) break;
    pos += 2 + length;
  }
  return out;
}

}  // namespace

TEST(Jpeg, HeaderGivesTheSizeWithoutDecoding) {
  // The temporary string behind the pointer lives until the end of the full expression, so it
  // outlasts the call.
  const TJpegHeader h = ReadJpegHeader(Bytes(Fixture("rgb.jpg")), Fixture("rgb.jpg").size());
  EXPECT_EQ(h.Width, 37);
  EXPECT_EQ(h.Height, 23);
  EXPECT_EQ(h.Components, 3);
  EXPECT_EQ(ReadJpegHeader(Bytes(Fixture("gray.jpg")), Fixture("gray.jpg").size()).Components, 1);

  // No data is not an error: it gives a size of zero instead of an exception.
  const TJpegHeader empty = ReadJpegHeader(nullptr, 0);
  EXPECT_EQ(empty.Width, 0);
  EXPECT_EQ(empty.Height, 0);

  // Not a JPEG: libjpeg's own message.
  const std::string bmp = Fixture("rgb24.bmp");
  try {
    ReadJpegHeader(Bytes(bmp), bmp.size());
    FAIL() << "a BMP file read as a JPEG header";
  } catch (const EFormatError& e) {
    // 0x42 0x4d are the letters BM that open a BMP file.
    EXPECT_EQ(std::string(e.what()), "Not a JPEG file: starts with 0x42 0x4d");
  }
  // A header cut short.
  const std::string cut = Fixture("rgb.jpg").substr(0, 100);
  EXPECT_THROW(ReadJpegHeader(Bytes(cut), cut.size()), EFormatError);
}

TEST(Jpeg, FixturesDecodeLikeImageMagick) {
  struct Case {
    const char* name;
    int bits;
    int tolerance;
    const char* why;
  };
  const Case cases[] = {
      {"rgb.jpg", 24, 0, "same library, same settings"},
      {"progressive.jpg", 24, 0, ""},
      {"gray.jpg", 8, 2, "quantised to 236 greys with Floyd-Steinberg dithering"},
      {"cmyk.jpg", 24, 1, "Adobe inverted CMYK converted with rounding"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool complete = false;
    const TRaster r = Decode(Fixture(c.name), &complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(r.BitsPerPixel, c.bits);
    const int difference = MaxDifference(r, ParsePpm(Fixture(std::string(c.name) + ".golden.ppm")));
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance) << c.why;
  }
}

TEST(Jpeg, GreyscaleGivesAnEightBitPictureWithAGreyPalette) {
  const TRaster r = Decode(Fixture("gray.jpg"));
  ASSERT_EQ(r.BitsPerPixel, 8);
  EXPECT_LE(r.Palette.size(), 236u);
  EXPECT_GT(r.Palette.size(), 200u);
  for (std::uint32_t c : r.Palette) {
    // Equal red, green and blue bytes make the entry a grey.
    EXPECT_EQ(c & 0xFF, (c >> 8) & 0xFF);
    EXPECT_EQ(c & 0xFF, (c >> 16) & 0xFF);
  }
  // The ends of the palette must be pure black and white, so the reduction to fewer greys does not
  // narrow the range.
  EXPECT_EQ(r.Palette.front(), 0u);
  EXPECT_EQ(r.Palette.back(), 0xFFFFFFu);
}

TEST(Jpeg, EncodingIsBaselineQuality90WithTheStandardTables) {
  const TRaster source = FromPpm(ParsePpm(Fixture("rgb.ppm")));
  const std::string file = EncodeJpeg(source);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(file.substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(file.substr(file.size() - 2), "\xFF\xD9");

  // The standard tables (ITU T.81, K.1 and K.2), in zigzag order, scaled for
  // quality 90: (v * 20 + 50) / 100.
  const int luminance[64] = {16, 11, 12, 14, 12, 10, 16, 14, 13, 14, 18, 17, 16, 19, 24, 40,
                             26, 24, 22, 22, 24, 49, 35, 37, 29, 40, 58, 51, 61, 60, 57, 51,
                             56, 55, 64, 72, 92, 78, 64, 68, 87, 69, 55, 56, 80, 109, 81, 87,
                             95, 98, 103, 104, 103, 62, 77, 113, 121, 112, 100, 120, 92, 101, 103, 99};
  // Scaling rounds to the nearest whole number: the first entry, 17, becomes (340 + 50) / 100 = 3,
  // and 99 becomes (1980 + 50) / 100 = 20.
  const int chrominance[64] = {17, 18, 18, 24, 21, 24, 47, 26, 26, 47, 99, 66, 56, 66, 99, 99,
                               99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                               99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                               99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
  int tables = 0;
  bool baselineFrame = false, jfif = false;
  for (const auto& [marker, data] : Segments(file)) {
    // The explicit length of 5 keeps the terminating zero, which is part of the identifier.
    if (marker == 0xE0) jfif = data.substr(0, 5) == std::string("JFIF\0", 5);
    // One segment may carry several tables, so tables are counted and not segments. Each takes 65
    // bytes: one with the precision in its high half and the table number in its low half, then 64
    // values.
    if (marker == 0xDB)
      for (size_t pos = 0; pos + 65 <= data.size(); pos += 65) {
        const int id = data[pos] & 15;
        // Must hold before the values are read, since 16-bit entries would make a table 129 bytes
        // long and the step of 65 wrong.
        ASSERT_EQ(data[pos] >> 4, 0) << "8-bit table";
        for (int i = 0; i < 64; ++i)
          EXPECT_EQ(static_cast<std::uint8_t>(data[pos + 1 + static_cast<size_t>(i)]),
                    ((id == 0 ? luminance : chrominance)[i] * 20 + 50) / 100)
              << "table " << id << " entry " << i;
        ++tables;
      }
    if (marker == 0xC0) {
      baselineFrame = true;
      // One byte of precision, two each of height and width and one component count make 6. Three
      // bytes per component follow: identifier, sampling factors and table number, so the sampling
      // bytes are at 7, 10 and 13.
      ASSERT_EQ(data.size(), 6u + 3 * 3);
      EXPECT_EQ(data[5], 3);                                     // components
      EXPECT_EQ(static_cast<std::uint8_t>(data[7]), 0x22);       // Y 2 by 2
      EXPECT_EQ(static_cast<std::uint8_t>(data[8]), 0);          // luminance table
      EXPECT_EQ(static_cast<std::uint8_t>(data[10]), 0x11);      // Cb 1 by 1
      EXPECT_EQ(static_cast<std::uint8_t>(data[11]), 1);
      EXPECT_EQ(static_cast<std::uint8_t>(data[13]), 0x11);      // Cr 1 by 1
    }
    EXPECT_NE(marker, 0xC2) << "progressive";
    EXPECT_NE(marker, 0xC1) << "extended";
  }
  EXPECT_TRUE(jfif);
  EXPECT_TRUE(baselineFrame);
  EXPECT_EQ(tables, 2);

  // ImageMagick driving the same libjpeg with the same settings writes the same file.
  EXPECT_EQ(file, Fixture("rgb-q90.jpg"));
}

TEST(Jpeg, RoundTrips) {
  // A smooth picture comes back close; a noisy one would not (chroma is
  // sampled 2 by 2).
  TRaster source;
  source.Reset(64, 48, 24, DefaultMaxRasterBytes);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      std::uint8_t* p = source.Row(y) + 3 * x;
      // The largest values are 4 * 63 = 252, 5 * 47 = 235 and 2 * 110 = 220. None wraps at 256,
      // which would put a hard edge into the smooth picture.
      p[0] = static_cast<std::uint8_t>(4 * x);
      p[1] = static_cast<std::uint8_t>(5 * y);
      p[2] = static_cast<std::uint8_t>(2 * (x + y));
    }
  const TRaster back = Decode(EncodeJpeg(source));
  ASSERT_EQ(back.Width, 64);
  ASSERT_EQ(back.Height, 48);
  ASSERT_EQ(back.BitsPerPixel, 24);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64 * 3; ++x) {
      const int d = std::abs(back.Row(y)[x] - source.Row(y)[x]);
      worst = std::max(worst, d);
      total += d;
    }
  // Two limits: this one catches a single bad spot, the mean below a slight shift of the whole
  // picture.
  EXPECT_LE(worst, 6);
  EXPECT_LT(total / (64 * 48 * 3), 1.5);

  // Palette pictures are converted to 24 bits first; a black and white one stays black and white.
  TRaster bilevel;
  bilevel.Reset(16, 16, 1, DefaultMaxRasterBytes);
  for (int y = 0; y < 16; ++y) bilevel.Row(y)[0] = 0xFF;  // left half white
  // The edge at x 8 falls on the border between two 8 by 8 blocks, so each brightness block is
  // flat and survives compression almost exactly. The two samples lie well inside their halves.
  const TRaster decoded = Decode(EncodeJpeg(bilevel));
  EXPECT_GT(RasterPixelColor(decoded, 2, 8) & 0xFF, 245u);
  EXPECT_LT(RasterPixelColor(decoded, 13, 8) & 0xFF, 10u);

  // A greyscale JPEG decoded to 8 bits encodes again.
  const TRaster grey = Decode(Fixture("gray.jpg"));
  const TRaster greyBack = Decode(EncodeJpeg(grey));
  // The encoder works from 24-bit colour, so the grey picture does not come back with 8 bits and a
  // palette.
  EXPECT_EQ(greyBack.BitsPerPixel, 24);
  EXPECT_EQ(greyBack.Width, grey.Width);

  // An empty raster is refused here, unlike in WriteBmp, which returns an empty string for one.
  EXPECT_THROW(EncodeJpeg(TRaster()), EAbort);
}

TEST(Jpeg, DamagedFilesKeepWhatWasDecoded) {
  const std::string whole = Fixture("rgb.jpg");
  const TRaster full = Decode(whole);

  // Cut in the middle of the scan: libjpeg warns and pads; the top rows are intact.
  bool complete = true;
  const TRaster cut = Decode(whole.substr(0, whole.size() * 2 / 3), &complete);
  EXPECT_FALSE(complete);
  ASSERT_EQ(cut.Width, full.Width);
  ASSERT_EQ(cut.Height, full.Height);
  // Only the top row is compared, as the rows after the cut hold padding.
  EXPECT_TRUE(std::equal(cut.Row(0), cut.Row(0) + cut.Stride, full.Row(0)));

  // A later scan of a progressive file that names a component the frame does
  // not have: an error once decompression starts, after a good header.
  // Nothing is decoded.
  std::string broken = Fixture("progressive.jpg");
  // Looks for the second scan header by starting behind the first. Compressed data cannot produce
  // a false match, because a 0xFF byte in it is followed by a zero or a restart marker.
  const size_t sos = broken.find("\xFF\xDA", broken.find("\xFF\xDA") + 2);
  ASSERT_NE(sos, std::string::npos);
  // Marker, length and component count take 2 + 2 + 1 bytes, which puts the first selector at
  // offset 5.
  broken[sos + 5] = 9;  // first component selector
  TRaster r;
  r.Reset(1, 1, 24, DefaultMaxRasterBytes);
  EXPECT_FALSE(DecodeJpeg(Bytes(broken), broken.size(), r));
  // The header was good, so the former 1 by 1 picture is already gone, in contrast to the header
  // failure below.
  EXPECT_EQ(r.Width, 0);

  // Headers that fail keep the old picture.
  r.Reset(1, 1, 24, DefaultMaxRasterBytes);
  const std::string bmp = Fixture("rgb24.bmp");
  EXPECT_THROW(DecodeJpeg(Bytes(bmp), bmp.size(), r), EFormatError);
  EXPECT_EQ(r.Width, 1);
}

TEST(Jpeg, MemoryCapAndEmptyData) {
  TRaster r;
  r.Reset(1, 1, 24, DefaultMaxRasterBytes);
  const std::string file = Fixture("rgb.jpg");
  // 37 by 23 pixels at 3 bytes each come to at least 2553 bytes, above the cap of 1000.
  EXPECT_THROW(DecodeJpeg(Bytes(file), file.size(), r, 1000), EAbort);
  EXPECT_EQ(r.Width, 1);

  // A header that claims 60000 by 60000 pixels is refused before anything is allocated.
  std::string huge = file;
  const size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  // Height is at offsets 5 and 6 and width at 7 and 8, high byte first, behind the marker, length
  // and precision. 0xEA60 is 60000, so the picture would take 10.8 billion bytes against a cap of
  // 64 MiB.
  huge[sof + 5] = huge[sof + 7] = static_cast<char>(0xEA);
  huge[sof + 6] = huge[sof + 8] = 0x60;
  EXPECT_THROW(DecodeJpeg(Bytes(huge), huge.size(), r, 64 << 20), EAbort);

  // Empty data counts as complete and clears the raster, so true does not mean that there is a
  // picture.
  EXPECT_TRUE(DecodeJpeg(nullptr, 0, r));
  EXPECT_EQ(r.Width, 0);
}
