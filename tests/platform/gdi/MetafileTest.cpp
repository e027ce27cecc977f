#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/Metafile.h"

namespace {

void PutU32(std::vector<BYTE>& b, size_t at, DWORD v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

// A header of 88 bytes, one 12-byte record of type 70 (a comment) and the
// 20-byte end record.
std::vector<BYTE> SmallEmf() {
  std::vector<BYTE> b(88 + 12 + 20, 0);
  ENHMETAHEADER h{};
  h.iType = EMR_HEADER;
  h.nSize = 88;
  h.rclFrame = RECTL{0, 0, 2540, 1270};
  h.dSignature = ENHMETA_SIGNATURE;
  h.nVersion = 0x10000;
  h.nBytes = static_cast<DWORD>(b.size());
  h.nRecords = 3;
  h.szlDevice = SIZEL{1024, 768};
  h.szlMillimeters = SIZEL{320, 240};
  std::memcpy(b.data(), &h, sizeof h);
  PutU32(b, 88, 70);
  PutU32(b, 92, 12);
  PutU32(b, 100, EMR_EOF);
  PutU32(b, 104, 20);
  return b;
}

TEST(EnhMetaFile, BitsAndHeaderRoundTrip) {
  const std::vector<BYTE> emf = SmallEmf();
  HENHMETAFILE m = SetEnhMetaFileBits(static_cast<UINT>(emf.size()), emf.data());
  ASSERT_NE(m, nullptr);
  ENHMETAHEADER h{};
  EXPECT_EQ(GetEnhMetaFileHeader(m, sizeof h, &h), sizeof h);
  EXPECT_EQ(h.rclFrame.right, 2540);
  EXPECT_EQ(h.szlDevice.cx, 1024);
  EXPECT_EQ(GetEnhMetaFileBits(m, 0, nullptr), emf.size());
  std::vector<BYTE> out(emf.size());
  EXPECT_EQ(GetEnhMetaFileBits(m, static_cast<UINT>(out.size()), out.data()), emf.size());
  EXPECT_EQ(out, emf);
  EXPECT_EQ(GetEnhMetaFileBits(m, 4, out.data()), 0u);
  HENHMETAFILE copy = CopyEnhMetaFile(m, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(DeleteEnhMetaFile(m));
  EXPECT_EQ(GetEnhMetaFileBits(copy, 0, nullptr), emf.size());
  EXPECT_TRUE(DeleteEnhMetaFile(copy));
}

// Every size read from the data is checked: a broken file gives no handle.
TEST(EnhMetaFile, BrokenDataIsRefused) {
  const struct {
    const char* What;
    size_t At;
    DWORD Value;
  } cases[] = {
      {"signature", 40, 0x12345678},       {"header type", 0, 2},
      {"header size below 88", 4, 40},     {"header size past the data", 4, 4000},
      {"total past the data", 48, 4000},   {"record size 0", 92, 0},
      {"record size not a multiple of 4", 92, 13},
      {"record past the end", 92, 1000},   {"no end record", 100, 70},
      {"description past the header", 60, 10},
  };
  for (const auto& c : cases) {
    std::vector<BYTE> b = SmallEmf();
    PutU32(b, c.At, c.Value);
    if (c.At == 60) PutU32(b, 64, 80);
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(b.size()), b.data()), nullptr) << c.What;
  }
  std::vector<BYTE> cut = SmallEmf();
  cut.resize(100);
  EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(cut.size()), cut.data()), nullptr);
  EXPECT_EQ(SetEnhMetaFileBits(0, nullptr), nullptr);
}

}  // namespace
