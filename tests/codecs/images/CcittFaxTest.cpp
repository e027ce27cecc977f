#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "codecs/images/CcittFax.h"
#include "tests/support/TestSupport.h"

namespace {

// Bits written as text ("1000 11 ...") packed most significant bit first.
std::vector<std::uint8_t> Pack(const std::string& text) {
  std::vector<std::uint8_t> out;
  int n = 0;
  for (char c : text) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

std::string RowText(const std::vector<std::uint8_t>& row, int w) {
  std::string s;
  for (int x = 0; x < w; ++x) s += ((row[static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) ? 'w' : 'b';
  return s;
}

struct Tiff {
  int width = 0, height = 0, compression = 0, fillOrder = 1;
  std::uint32_t t4Options = 0;
  std::string strip;
};

// Just enough of a little-endian TIFF reader for the single-strip fixtures.
Tiff ReadFixtureTiff(const std::string& data) {
  auto u16 = [&](size_t at) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(data.at(at)) |
                                                               static_cast<std::uint8_t>(data.at(at + 1)) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(data.substr(0, 2), "II");
  Tiff t;
  size_t ifd = u32(4);
  const std::uint32_t count = u16(ifd);
  std::uint32_t offset = 0, bytes = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    const size_t e = ifd + 2 + 12 * i;
    const std::uint32_t tag = u16(e), type = u16(e + 2);
    const std::uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
    switch (tag) {
      case 256: t.width = static_cast<int>(value); break;
      case 257: t.height = static_cast<int>(value); break;
      case 259: t.compression = static_cast<int>(value); break;
      case 266: t.fillOrder = static_cast<int>(value); break;
      case 273: offset = value; break;
      case 279: bytes = value; break;
      case 292: t.t4Options = value; break;
    }
  }
  t.strip = data.substr(offset, bytes);
  return t;
}

}  // namespace

TEST(CcittFax, OneDimensionalRows) {
  struct Case {
    const char* name;
    std::string bits;
    int w;
    std::string expected;
  };
  const Case cases[] = {
      // white 3, black 2, white 5
      {"runs", "1000 11 1100", 10, "wwwbbwwwww"},
      // a leading end of line (with 4 fill zeros) is skipped
      {"leading eol", "0000 000000000001 1000 11 1100", 10, "wwwbbwwwww"},
      // an end of line later paints the rest in the current colour
      {"eol ends row", "1000 11 000000000001", 10, "wwwbbwwwww"},
      // black run 0 after a white run of 10 (white 10 = 00111)
      {"zero run", "00111 0000110111", 10, "wwwwwwwwww"},
      // a run longer than the row is cut
      {"cut", "0111 0000111", 6, "wwbbbb"},
  };
  for (const auto& c : cases) {
    auto data = Pack(c.bits);
    std::vector<std::uint8_t> row(static_cast<size_t>(FaxRowBytes(c.w)), 0x5A);
    DecodeRow1D(row.data(), data.data(), static_cast<std::int64_t>(data.size()), c.w, 1, 0);
    EXPECT_EQ(RowText(row, c.w), c.expected) << c.name;
  }
}

TEST(CcittFax, MakeUpCodesWaitForTheirTerminatingCode) {
  // White 1800 = make-up 1792 (00000001000) + white 8 (10011); then black 2 (11).
  auto data = Pack("00000001000 10011 11");
  const int w = 1802;
  std::vector<std::uint8_t> row(static_cast<size_t>(FaxRowBytes(w)));
  const std::int64_t end = DecodeRow1D(row.data(), data.data(), static_cast<std::int64_t>(data.size()), w, 1, 0);
  EXPECT_EQ(end, 11 + 5 + 2);
  const std::string text = RowText(row, w);
  EXPECT_EQ(text.find('b'), 1800u);
  EXPECT_EQ(text.substr(1800), "bb");
}

TEST(CcittFax, TwoDimensionalRowEqualToReferenceIsAllV0) {
  const int w = 16;
  // Reference: 4 white, 4 black, 8 white.
  std::vector<std::uint8_t> reference = {0xF0, 0xFF};
  // Changes at 4 and 8: V0 (a1 = 4), V0 (a1 = 8), then V0 finds b1 at the end of the row.
  auto data = Pack("1 1 1");
  std::vector<std::uint8_t> row(2);
  DecodeRow2D(row.data(), data.data(), static_cast<std::int64_t>(data.size()), 1, 0, reference.data(), w);
  EXPECT_EQ(RowText(row, w), "wwwwbbbbwwwwwwww");
  EXPECT_EQ(reference, row);
}

TEST(CcittFax, HostileDataNeverReadsOrWritesOutside) {
  // Every decoder on every short prefix of noise: no read past the data (checked by the
  // sanitizers in the asan build), rows stay within their bytes.
  std::vector<std::uint8_t> noise(64);
  std::uint32_t x = 12345;
  for (auto& b : noise) {
    x = x * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  for (size_t len = 0; len <= noise.size(); ++len) {
    std::vector<std::uint8_t> data(noise.begin(), noise.begin() + static_cast<long>(len));
    for (int w : {1, 7, 64, 300}) {
      std::vector<std::uint8_t> row(static_cast<size_t>(FaxRowBytes(w)) + 1, 0xCC);
      std::vector<std::uint8_t> ref(static_cast<size_t>(FaxRowBytes(w)), 0xFF);
      DecodeRow1D(row.data(), data.data(), static_cast<std::int64_t>(data.size()), w, 1, 0);
      DecodeRowMH(row.data(), data.data(), static_cast<std::int64_t>(data.size()), w, 2);
      std::int64_t pos = 0;
      for (int r = 0; r < 4; ++r)
        pos = DecodeRow2D(row.data(), data.data(), static_cast<std::int64_t>(data.size()), 1, pos, ref.data(), w);
      EXPECT_EQ(row.back(), 0xCC) << "wrote past the row";
    }
  }
}

TEST(CcittFax, TiffStripsDecodeToTheirImage) {
  const auto dir = testsupport::SourceDir() / "tests/fixtures/formats/ccitt";
  const char* files[] = {"pattern-g3.tif",     "pattern-g3-fill.tif", "pattern-g3-2d.tif", "pattern-g3-2d-fill.tif",
                         "pattern-g4.tif",     "pattern-g4-lsb.tif",  "wide-g3.tif",       "wide-g3-2d.tif",
                         "wide-g3-2d-fill.tif", "wide-g4.tif",        "wide-g4-lsb.tif"};
  for (const char* name : files) {
    const Tiff t = ReadFixtureTiff(testsupport::ReadFile(dir / name));
    const std::string stem = std::string(name).substr(0, std::string(name).find('-'));
    const std::string pbm = testsupport::ReadFile(dir / (stem + ".pbm"));
    const size_t header = pbm.find('\n', pbm.find('\n') + 1) + 1;
    const int rowBytes = FaxRowBytes(t.width);
    ASSERT_EQ(pbm.size() - header, static_cast<size_t>(rowBytes * t.height)) << name;
    const auto* data = reinterpret_cast<const std::uint8_t*>(t.strip.data());
    const auto size = static_cast<std::int64_t>(t.strip.size());
    const bool twoD = t.compression == 4 || (t.t4Options & 1);
    std::vector<std::uint8_t> row(static_cast<size_t>(rowBytes)), reference(static_cast<size_t>(rowBytes), 0xFF);
    std::int64_t pos = 0;
    for (int y = 0; y < t.height; ++y) {
      if (twoD)
        pos = DecodeRow2D(row.data(), data, size, t.fillOrder, pos, reference.data(), t.width);
      else
        pos = DecodeRow1D(row.data(), data, size, t.width, t.fillOrder, pos);
      // The coder's white runs are the TIFF's 0 bits; these fixtures are min-is-black, so a
      // white run is a black pixel and the decoded row equals the PBM row (1 = black).
      std::vector<std::uint8_t> expected(row.size());
      for (int i = 0; i < rowBytes; ++i)
        expected[static_cast<size_t>(i)] = static_cast<std::uint8_t>(pbm[header + static_cast<size_t>(y * rowBytes + i)]);
      if (t.width % 8) {
        const auto keep = static_cast<std::uint8_t>(0xFF << (8 - t.width % 8));
        expected.back() &= keep;
        row.back() &= keep;
      }
      ASSERT_EQ(RowText(row, t.width), RowText(expected, t.width)) << name << " row " << y;
    }
  }
}
