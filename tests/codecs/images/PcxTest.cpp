#include <gtest/gtest.h>
#include <string>

#include "codecs/images/Pcx.h"
#include "tests/codecs/images/ImageTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace imagetest;

namespace {

TRaster Decode(const std::string& data, std::int64_t maxBytes = DefaultMaxRasterBytes) {
  TRaster r;
  ReadPcx(Bytes(data), data.size(), r, maxBytes);
  return r;
}

std::string PcxWord(int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

// A header with the 16-colour palette entry i = (16 i, 8 i, 4 i).
std::string Header(int version, int bits, int planes, int w, int h, int bytesPerLine) {
  std::string hd(128, '\0');
  hd[0] = 10;
  hd[1] = static_cast<char>(version);
  hd[2] = 1;
  hd[3] = static_cast<char>(bits);
  hd.replace(4, 8, PcxWord(0) + PcxWord(0) + PcxWord(w - 1) + PcxWord(h - 1));
  for (int i = 0; i < 16; ++i) {
    hd[static_cast<size_t>(16 + 3 * i)] = static_cast<char>(16 * i);
    hd[static_cast<size_t>(17 + 3 * i)] = static_cast<char>(8 * i);
    hd[static_cast<size_t>(18 + 3 * i)] = static_cast<char>(4 * i);
  }
  hd[65] = static_cast<char>(planes);
  hd.replace(66, 2, PcxWord(bytesPerLine));
  return hd;
}

// Run-length codes raw bytes one by one (bytes of 192 and more as runs of one).
std::string Literal(const std::string& raw) {
  std::string out;
  for (char c : raw) {
    if (static_cast<std::uint8_t>(c) >= 192) out += '\xC1';
    out += c;
  }
  return out;
}

}  // namespace

TEST(Pcx, FixturesDecodeLikeTheGoldens) {
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats/pcx";
  const struct {
    const char* name;
    int bitsPerPixel;
  } cases[] = {
      {"rgb24", 24},  // three 8-bit planes: red, green, blue
      {"rgba", 24},   // the fourth plane (alpha) is dropped
      {"pal8", 8},    // one 8-bit plane with the palette at the end of the file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TRaster r = Decode(testsupport::ReadFile(dir / (std::string(c.name) + ".pcx")));
    EXPECT_EQ(r.BitsPerPixel, c.bitsPerPixel);
    EXPECT_EQ(MaxDifference(r, ReadPpm(testsupport::ReadFile(dir / (std::string(c.name) + ".golden.ppm")))), 0);
  }
}

TEST(Pcx, PlanesMakeTheHeaderPaletteIndex) {
  // 1 bit, 1 plane: a 4-bit picture over the header's colours. 10 pixels, 2 bytes a line.
  const TRaster mono = Decode(Header(5, 1, 1, 10, 1, 2) + Literal(std::string("\xA5\xC0", 2)));
  ASSERT_EQ(mono.BitsPerPixel, 4);
  const int bitsRow[10] = {1, 0, 1, 0, 0, 1, 0, 1, 1, 1};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(Rgb(mono, x, 0), bitsRow[x] ? 0x100804u : 0u) << x;

  // 1 bit in 4 planes (16 colours): plane j gives bit j of the index.
  // Pixel 0: planes 1,0,1,1 -> 13; pixel 1: 0,1,0,0 -> 2.
  const TRaster sixteen = Decode(Header(5, 1, 4, 2, 1, 2) + Literal(std::string("\x80\0\x40\0\x80\0\x80\0", 8)));
  ASSERT_EQ(sixteen.BitsPerPixel, 4);
  EXPECT_EQ(Rgb(sixteen, 0, 0), 0xD06834u);
  EXPECT_EQ(Rgb(sixteen, 1, 0), 0x201008u);

  // 1 bit in 3 planes (8 colours) indexes the header palette too, rather than
  // making a nearly black 24-bit picture of 0/1 channel values. Index 5 = planes 1,0,1.
  const TRaster eight = Decode(Header(5, 1, 3, 1, 1, 2) + Literal(std::string("\x80\0\0\0\x80\0", 6)));
  ASSERT_EQ(eight.BitsPerPixel, 4);
  EXPECT_EQ(Rgb(eight, 0, 0), 0x502814u);

  // 4 bits, 1 plane: high nibble first.
  const TRaster nibbles = Decode(Header(2, 4, 1, 3, 1, 2) + Literal(std::string("\x3F\x10", 2)));
  EXPECT_EQ(Rgb(nibbles, 0, 0), 0x30180Cu);
  EXPECT_EQ(Rgb(nibbles, 1, 0), 0xF0783Cu);
  EXPECT_EQ(Rgb(nibbles, 2, 0), 0x100804u);
}

TEST(Pcx, RunsAndBounds) {
  // 8 bits, 1 plane, 3 x 2 with 4 bytes a line: one run of 8 crosses the row end.
  std::string palette(768, '\0');
  palette[3 * 7] = '\x11';
  const std::string runs = Header(5, 8, 1, 3, 2, 4) + std::string("\xC8\x07", 2) + '\x0C' + palette;
  const TRaster r = Decode(runs);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(Rgb(r, x, y), 0x110000u);

  // A run longer than the image is cut; data that ends early leaves the rest black (index 0).
  const TRaster cut = Decode(Header(5, 8, 1, 3, 2, 4) + std::string("\xFF\x07", 2) + '\x0C' + palette);
  EXPECT_EQ(Rgb(cut, 2, 1), 0x110000u);
  const TRaster early = Decode(Header(5, 1, 1, 16, 4, 2) + std::string("\xC2\xFF", 2));
  EXPECT_EQ(Rgb(early, 0, 0), 0x100804u);
  EXPECT_EQ(Rgb(early, 0, 1), 0u);

  const struct {
    const char* name;
    std::string data;
  } refused[] = {
      {"short header", Header(5, 8, 3, 4, 4, 4).substr(0, 100)},
      {"manufacturer", std::string("\x0B") + Header(5, 8, 3, 4, 4, 4).substr(1)},
      {"version 3", Header(3, 8, 3, 4, 4, 4)},
      {"two planes", Header(5, 8, 2, 4, 4, 4)},
      {"2 bits a plane", Header(5, 2, 1, 4, 4, 4)},
      {"line shorter than the row", Header(5, 8, 3, 5, 4, 4)},
      {"Xmax before Xmin", [] {
         std::string h = Header(5, 8, 3, 4, 4, 4);
         h.replace(4, 2, PcxWord(9));
         return h;
       }()},
      {"8-bit without the palette at the end", Header(5, 8, 1, 4, 1, 4) + "abcd"},
  };
  for (const auto& c : refused) EXPECT_THROW(Decode(c.data), EAbort) << c.name;
  // The decoded data is capped as the picture is.
  EXPECT_THROW(Decode(Header(5, 8, 3, 60000, 60000, 60000), 1 << 26), EAbort);
}
