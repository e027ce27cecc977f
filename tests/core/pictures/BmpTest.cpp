/*
 * Checks reading and writing of BMP pictures against reference images, raw header bytes and
 * hand-built broken files. Input is either a fixture or a byte string that MakeBmp assembles from
 * a TBmpFields, and it is mostly decoded through Read into a raster whose pixels and palette are
 * then examined. Written files are checked at fixed byte offsets with Get32 and decoded again, so
 * reader and writer are tested against each other as well as against the format. Refused input
 * must throw EAbort and leave the caller's raster as it was.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/pictures/Bmp.h"
#include "tests/core/pictures/PictureTestSupport.h"

using namespace picturetest;

namespace {

// Starts from an empty raster, so nothing of an earlier picture can show in the result. An
// exception from ReadBmp passes through to the test.
TRaster Read(const std::string& file, std::int64_t maxBytes = DefaultMaxRasterBytes) {
  TRaster r;
  ReadBmp(Bytes(file), file.size(), r, maxBytes);
  return r;
}

// Writes the low byte first whatever the host's byte order, and drops anything above 16 bits.
void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
// The casts to an unsigned byte stop a char above 0x7F from being sign-extended over the other
// bytes. The top byte is widened to 32 unsigned bits before its shift, as shifting an int by 24
// could reach the sign bit. Four bytes must exist from the given position.
std::uint32_t Get32(const std::string& s, size_t at) {
  return static_cast<std::uint8_t>(s[at]) | static_cast<std::uint8_t>(s[at + 1]) << 8 |
         static_cast<std::uint8_t>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(s[at + 3])) << 24;
}

// A BMP file with a 40-byte info header; Extra (masks, colour table) and Bits follow it.
struct TBmpFields {
  // The defaults describe 2 by 2 pixels at 8 bits: each row is 2 bytes padded to 4, so a complete
  // picture needs 8 bytes of pixel data.
  std::int32_t width = 2, height = 2;
  std::uint32_t planes = 1, bits = 8, compression = 0, sizeImage = 0, colorsUsed = 0;
  std::string extra, bits_;
  // Goes into the size field as given. A value above 40 also lengthens the header with zeros,
  // while a smaller one does not shorten it.
  std::uint32_t headerSize = 40;
};

// Writes the fields without checking them, which lets a test state sizes and counts that
// contradict the data. Only the file size and the pixel offset are computed: with a 256-entry
// table the pixels start at 14 + 40 + 1024 = 1078.
std::string MakeBmp(const TBmpFields& s) {
  std::string info;
  Put32(info, s.headerSize);
  Put32(info, static_cast<std::uint32_t>(s.width));
  Put32(info, static_cast<std::uint32_t>(s.height));
  Put16(info, s.planes);
  Put16(info, s.bits);
  Put32(info, s.compression);
  Put32(info, s.sizeImage);
  Put32(info, 0);
  Put32(info, 0);
  Put32(info, s.colorsUsed);
  Put32(info, 0);
  info.resize(std::max<size_t>(info.size(), s.headerSize), '\0');
  std::string file = "BM";
  const std::uint32_t offset = static_cast<std::uint32_t>(14 + info.size() + s.extra.size());
  Put32(file, static_cast<std::uint32_t>(offset + s.bits_.size()));
  Put32(file, 0);
  Put32(file, offset);
  return file + info + s.extra + s.bits_;
}

// Entries are four bytes: blue, green, red and a zero. With 256 entries the grey equals the index,
// with 16 it climbs in steps of 17. The max keeps a one-entry table from dividing by zero.
std::string GreyTable(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) {
    const char v = static_cast<char>(i * 255 / std::max(1, n - 1));
    t += {v, v, v, '\0'};
  }
  return t;
}

}  // namespace

TEST(Bmp, FixturesDecodeLikeImageMagick) {
  struct Case {
    const char* name;
    int bits;
    const char* golden;  // when not the file's own
    int tolerance;
  };
  const Case cases[] = {
      {"pal1", 1, nullptr, 0},
      {"pal4", 4, nullptr, 0},
      {"pal8", 8, nullptr, 0},
      {"rle4", 4, nullptr, 0},
      {"rle8", 8, nullptr, 0},
      {"rle8-delta", 8, nullptr, 0},
      {"rgb555", 16, nullptr, 0},
      {"rgb555-v5", 16, nullptr, 0},
      {"rgb565", 16, nullptr, 0},
      {"rgb565-v5", 16, nullptr, 0},
      {"rgb24", 24, nullptr, 0},
      {"rgb24-v5", 24, nullptr, 0},
      {"rgb32", 32, nullptr, 0},
      {"rgba32-v5", 32, nullptr, 0},
      // 10-bit channels keep their top 8 bits (1023 is white); ImageMagick
      // truncates v * 64 / 257, so it reads 1023 as 254.
      {"rgb101010", 32, nullptr, 1},
      {"pal4-v5", 4, nullptr, 0},
      {"os2-pal1", 1, nullptr, 0},
      {"os2-pal4", 4, nullptr, 0},
      {"os2-pal8", 8, nullptr, 0},
      {"os2-rgb24", 24, nullptr, 0},
      // The OS/2 2.x file carries pal8's table and bits behind a 64-byte
      // header; ImageMagick 6.9 misplaces its colour table, so pal8's golden is used.
      {"os2v2-pal8", 8, "pal8", 0},
      {"topdown-rgb24", 24, nullptr, 0},
      {"topdown-pal8", 8, nullptr, 0},
      {"gap-pal8", 8, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRaster r = Read(Fixture(std::string(c.name) + ".bmp"));
    EXPECT_EQ(r.BitsPerPixel, c.bits);
    const int difference =
        MaxDifference(r, ParsePpm(Fixture(std::string(c.golden ? c.golden : c.name) + ".golden.ppm")));
    // Rejects a negative result, which the tolerance check alone would let through.
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, c.tolerance);
  }
}

TEST(Bmp, WrittenFilesReadBackUnchanged) {
  for (const char* name : {"pal1", "pal4", "rle8", "rgb555", "rgb565-v5", "rgb24", "rgb32", "rgb101010", "os2-pal8",
                           "topdown-rgb24"}) {
    SCOPED_TRACE(name);
    const TRaster original = Read(Fixture(std::string(name) + ".bmp"));
    const std::string file = WriteBmp(original);
    // File header, 40-byte info header with a positive (bottom-up) height.
    ASSERT_GE(file.size(), 54u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Get32(file, 2), file.size());
    EXPECT_EQ(Get32(file, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(Get32(file, 22)), original.Height);
    // Pixel offset (at 10) plus image size (at 34) must reach the end exactly, so neither field
    // can be wrong by itself and no stray bytes can follow the rows.
    EXPECT_EQ(Get32(file, 10) + Get32(file, 34), file.size());  // bits end the file
    const TRaster back = Read(file);
    EXPECT_EQ(back.BitsPerPixel, original.BitsPerPixel);
    // Compares stored bytes and not just colours, so a change of pixel format that happened to
    // look the same would still fail.
    EXPECT_EQ(back.Pixels, original.Pixels);
    EXPECT_EQ(back.Palette, original.Palette);
    EXPECT_EQ(back.BitFields, original.BitFields);
    EXPECT_EQ(back.Masks, original.Masks);
  }
}

TEST(Bmp, HeaderFieldsOfWrittenFiles) {
  TRaster r;
  r.Reset(3, 2, 24, DefaultMaxRasterBytes);
  std::string file = WriteBmp(r);
  EXPECT_EQ(file.size(), 14u + 40 + 12 * 2);  // rows of 9 bytes padded to 12
  EXPECT_EQ(Get32(file, 10), 54u);
  EXPECT_EQ(Get32(file, 30), 0u);   // BI_RGB
  EXPECT_EQ(Get32(file, 34), 24u);  // image size
  EXPECT_EQ(Get32(file, 46), 0u);   // no colour table

  // A 24-bit picture with a colour table writes the table and its count.
  r.Palette = {0x0000FF, 0x00FF00};
  file = WriteBmp(r);
  EXPECT_EQ(Get32(file, 10), 54u + 8);
  EXPECT_EQ(Get32(file, 46), 2u);
  EXPECT_EQ(Read(file).Palette, r.Palette);

  // 16-bit bit fields without masks get the 5-6-5 masks; 32 bits get 8-8-8.
  r.Reset(3, 2, 16, DefaultMaxRasterBytes);
  // With no colour table the pixels follow directly after the three 4-byte masks, which gives the
  // offset of 54 + 12 = 66 expected below.
  r.Palette.clear();
  r.BitFields = true;
  file = WriteBmp(r);
  EXPECT_EQ(Get32(file, 30), 3u);  // BI_BITFIELDS
  EXPECT_EQ(Get32(file, 54), 0xF800u);
  EXPECT_EQ(Get32(file, 58), 0x07E0u);
  EXPECT_EQ(Get32(file, 62), 0x001Fu);
  EXPECT_EQ(Get32(file, 10), 66u);
  // BitFields is not set again after this Reset, so the mask expected at 54 depends on the flag
  // carrying over.
  r.Reset(3, 2, 32, DefaultMaxRasterBytes);
  file = WriteBmp(r);
  EXPECT_EQ(Get32(file, 54), 0xFF0000u);

  // A file whose bit-field masks are zero reads as 5-6-5 and is saved with those masks.
  TBmpFields zeroMasks;
  zeroMasks.bits = 16;
  zeroMasks.compression = 3;
  zeroMasks.extra = std::string(12, '\0');
  // At 16 bits a row of two pixels fills 4 bytes and needs no padding. The first row in the file
  // is the bottom one, so 0x07E0 (green) lands at (0, 1) and 0x001F (blue) at (0, 0). Colours are
  // compared as 0x00BBGGRR, hence 0xFF0000 for blue.
  zeroMasks.bits_ = std::string("\xE0\x07\0\0\x1F\0\0\0", 8);  // green, blue
  const TRaster fromZero = Read(MakeBmp(zeroMasks));
  EXPECT_EQ(RasterPixelColor(fromZero, 0, 1), 0x00FF00u);
  EXPECT_EQ(RasterPixelColor(fromZero, 0, 0), 0xFF0000u);
  file = WriteBmp(fromZero);
  EXPECT_EQ(Get32(file, 54), 0xF800u);
  EXPECT_EQ(Get32(file, 58), 0x07E0u);

  // A palette picture without a palette writes the colours it is read with.
  r = TRaster();
  r.Reset(8, 1, 1, DefaultMaxRasterBytes);
  // 0x55 is 01010101 and the leftmost pixel is the highest bit, so pixel 0 is black and pixel 1
  // white.
  r.Row(0)[0] = 0x55;
  const TRaster back = Read(WriteBmp(r));
  EXPECT_EQ(back.Palette, (std::vector<std::uint32_t>{0, 0xFFFFFF}));
  EXPECT_EQ(RasterPixelColor(back, 1, 0), 0xFFFFFFu);
}

TEST(Bmp, EmptyStreamsAndFormData) {
  TRaster r;
  // Gives the raster a size first, so that the zero width below proves that reading no data clears
  // it.
  r.Reset(1, 1, 24, DefaultMaxRasterBytes);
  ReadBmp(nullptr, 0, r);
  EXPECT_EQ(r.Width, 0);
  EXPECT_TRUE(r.Pixels.empty());
  EXPECT_EQ(WriteBmp(r), "");
  // The second argument puts a 4-byte little-endian length before the file. For an empty picture
  // that is a length of zero with nothing behind it.
  EXPECT_EQ(WriteBmp(r, true), std::string(4, '\0'));

  r.Reset(1, 1, 8, DefaultMaxRasterBytes);
  const std::string plain = WriteBmp(r), sized = WriteBmp(r, true);
  EXPECT_EQ(sized.substr(4), plain);
  EXPECT_EQ(Get32(sized, 0), plain.size());
}

TEST(Bmp, BrokenFilesAreRefusedAndLeaveThePictureAlone) {
  const std::string table = GreyTable(256);
  const std::string bits8(8, '\x10');
  // Returns a fresh, readable 2 by 2 picture on each call. A case alters just the fields it is
  // about, so the refusal can be put down to them.
  auto plain = [&]() {
    TBmpFields s;
    s.extra = table;
    s.bits_ = bits8;
    return s;
  };
  struct Case {
    const char* why;
    std::string file;
  };
  std::vector<Case> cases;
  cases.push_back({"no BM signature", "XM" + MakeBmp(plain()).substr(2)});
  cases.push_back({"shorter than the file header", "BM\x10"});
  // Keeps the 14-byte file header and 26 of the 40 info header bytes.
  cases.push_back({"info header cut short", MakeBmp(plain()).substr(0, 40)});
  {
    auto s = plain();
    s.headerSize = 44;
    cases.push_back({"unknown header size", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.planes = 2;
    cases.push_back({"two planes", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.bits = 7;
    cases.push_back({"7 bits per pixel", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.bits = 24;
    s.compression = 1;
    cases.push_back({"RLE8 on 24 bits", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.compression = 4;
    cases.push_back({"embedded JPEG", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.compression = 3;
    cases.push_back({"bit fields on 8 bits", MakeBmp(s)});
  }
  {
    auto s = plain();
    // 8 bits can index 256 colours, so 257 is the first count that is too high.
    s.colorsUsed = 257;
    cases.push_back({"more colours than 8 bits index", MakeBmp(s)});
  }
  {
    auto s = plain();
    // With a used-colour count of 0 an 8-bit picture has the full 256 entries, 1024 bytes, but
    // only 100 are present. The pixels are removed too, as their bytes could otherwise count
    // towards the table.
    s.extra = table.substr(0, 100);
    s.bits_.clear();
    cases.push_back({"colour table past the end", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.bits = 24;
    // At 4 bytes an entry this makes 2^32 bytes, which wraps to 0 in 32-bit arithmetic and would
    // then pass a check against the file's size.
    s.colorsUsed = 0x40000000;
    cases.push_back({"huge colour count on 24 bits", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.width = 0;
    cases.push_back({"zero width", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.width = -5;
    cases.push_back({"negative width", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.height = 0;
    cases.push_back({"zero height", MakeBmp(s)});
  }
  {
    auto s = plain();
    // A negative height means top-down rows, but this value has no positive counterpart in 32
    // bits, so negating it would overflow.
    s.height = INT32_MIN;
    cases.push_back({"height without a magnitude", MakeBmp(s)});
  }
  {
    auto s = plain();
    s.height = -2;
    s.compression = 1;
    cases.push_back({"top-down RLE", MakeBmp(s)});
  }
  {
    TBmpFields s;
    s.bits = 16;
    s.compression = 3;
    // Two of the three masks, 8 bytes where 12 are needed, and the file ends there.
    s.extra = std::string("\xF8\x00\x00\x00\xE0\x07\x00\x00", 8);
    cases.push_back({"masks past the end", MakeBmp(s)});
  }
  {
    TBmpFields s;
    s.bits = 16;
    s.compression = 3;
    s.extra.clear();
    // Sets bits 4 to 7 and 12 to 15 with a gap between, so no single shift and width describes the
    // channel. The pixel data is complete, to keep a short file from being the cause.
    Put32(s.extra, 0xF0F0);
    Put32(s.extra, 0x0700);
    Put32(s.extra, 0x001F);
    s.bits_ = std::string(8, '\0');
    cases.push_back({"a mask in two pieces", MakeBmp(s)});
  }
  {
    auto s = plain();
    // About 2^31 bytes a row times 2^31 rows is near 2^62, so the size must be worked out in 64
    // bits to be compared with the cap.
    s.width = 0x7FFFFFFF;
    s.height = 0x7FFFFFFF;
    cases.push_back({"picture beyond the memory cap", MakeBmp(s)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TRaster r;
    r.Reset(1, 1, 24, DefaultMaxRasterBytes);
    // A marker byte: together with the width it shows that the throw came before the raster was
    // touched.
    r.Row(0)[0] = 42;
    EXPECT_THROW(ReadBmp(Bytes(c.file), c.file.size(), r), EAbort);
    EXPECT_EQ(r.Width, 1);
    EXPECT_EQ(r.Row(0)[0], 42);
  }
  // The cap is the caller's: a picture that fits the default is refused under a small one.
  const std::string rgb24 = Fixture("rgb24.bmp");
  EXPECT_THROW(Read(rgb24, 1000), EAbort);
}

TEST(Bmp, PixelDataShorterThanDeclaredLoadsWhatIsThere) {
  // Two rows of a 2-pixel 8-bit picture, bottom-up; only the first (bottom) row is in the file.
  TBmpFields s;
  s.extra = GreyTable(256);
  s.bits_ = std::string("\x05\x06\0\0", 4);
  s.sizeImage = 1000;  // more than the file holds: never read past the data
  TRaster r = Read(MakeBmp(s));
  ASSERT_EQ(r.Height, 2);
  EXPECT_EQ(r.Row(1)[0], 5);
  EXPECT_EQ(r.Row(1)[1], 6);
  EXPECT_EQ(r.Row(0)[0], 0);

  // A declared image size smaller than the rows cuts the read there.
  s.bits_ = std::string("\x05\x06\0\0\x07\x08\0\0", 8);
  // Covers the 4 bytes of the bottom row and one byte of the top row: the 7 is read, while the 8
  // is in the file but stays out.
  s.sizeImage = 5;
  r = Read(MakeBmp(s));
  EXPECT_EQ(r.Row(1)[1], 6);
  EXPECT_EQ(r.Row(0)[0], 7);
  EXPECT_EQ(r.Row(0)[1], 0);
}

TEST(Bmp, RunLengthEscapes) {
  struct Case {
    const char* why;
    bool rle4;
    std::string data;
    std::vector<std::uint8_t> bottomRow, topRow;  // pixel indices
  };
  // A pair is a count and a value; a zero count starts an escape: 0 ends the row, 1 ends the
  // picture, 2 moves by the next two bytes, and 3 or more copies that many pixels, padded to an
  // even number of bytes. In the move case one pixel leaves x at 1, the move goes 2 right and 1
  // up, and the 8 lands at x 3 of the top row.
  const Case cases[] = {
      {"runs and a literal", false, std::string("\x02\x07\x00\x03\x01\x02\x03\x00\x00\x00\x02\x09\x00\x01", 14),
       {7, 7, 1, 2, 3}, {9, 9, 0, 0, 0}},
      {"a run past the right edge is cut", false, std::string("\x09\x04\x00\x00\x01\x05\x00\x01", 8), {4, 4, 4, 4, 4},
       {5, 0, 0, 0, 0}},
      {"a move skips pixels, which stay 0", false, std::string("\x01\x03\x00\x02\x02\x01\x01\x08\x00\x01", 10),
       {3, 0, 0, 0, 0}, {0, 0, 0, 8, 0}},
      {"an early end leaves the rest 0", false, std::string("\x01\x03\x00\x01\x05\x05", 6), {3, 0, 0, 0, 0},
       {0, 0, 0, 0, 0}},
      {"data ending inside a literal", false, std::string("\x00\x05\x01\x02", 4), {1, 2, 0, 0, 0}, {0, 0, 0, 0, 0}},
      {"RLE4 alternates nibbles", true, std::string("\x05\x12\x00\x00\x00\x03\x34\x50\x00\x01", 10), {1, 2, 1, 2, 1},
       {3, 4, 5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TBmpFields s;
    s.width = 5;
    s.bits = c.rle4 ? 4 : 8;
    s.compression = c.rle4 ? 2 : 1;
    s.extra = GreyTable(c.rle4 ? 16 : 256);
    s.bits_ = c.data;
    const TRaster r = Read(MakeBmp(s));
    ASSERT_EQ(r.BitsPerPixel, static_cast<int>(s.bits));
    for (int x = 0; x < 5; ++x) {
      auto index = [&](int y) {
        // Two 4-bit pixels share a byte, the even x in the high half.
        return c.rle4 ? (r.Row(y)[x / 2] >> (x % 2 ? 0 : 4)) & 15 : r.Row(y)[x];
      };
      EXPECT_EQ(index(1), c.bottomRow[static_cast<size_t>(x)]) << "bottom row, x " << x;
      EXPECT_EQ(index(0), c.topRow[static_cast<size_t>(x)]) << "top row, x " << x;
    }
  }
}

TEST(Bmp, DeviceIndependentBitmapWithoutFileHeader) {
  const std::string file = Fixture("pal4.bmp");
  TRaster fromFile = Read(file), fromDib;
  // Skipping 14 bytes removes the stored pixel offset, so the position of the pixels has to follow
  // from the info header and the colour table.
  ReadDibData(Bytes(file) + 14, file.size() - 14, fromDib);
  EXPECT_EQ(fromDib.Pixels, fromFile.Pixels);
  EXPECT_EQ(fromDib.Palette, fromFile.Palette);
}
