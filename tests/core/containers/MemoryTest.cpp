/*
 * Checks two containers: TMemory, a growable byte buffer, and TFrequencyMemList, which adds up
 * weights for fixed-size records and tracks the heaviest. The buffer tests follow Size and
 * Capacity separately, because a smaller size keeps the block while an empty buffer gives it up.
 * Appending, inserting, deleting and file loading are then checked against the exact bytes left
 * behind.
 */
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

#include "core/Exceptions.h"
#include "core/containers/Memory.h"
#include "tests/support/TestSupport.h"

TEST(TMemory, CapacityFollowsPowersOfTwoFrom128) {
  struct Step {
    std::int32_t size;
    std::int32_t capacity;
  };
  // Sizes applied one after the other to the same buffer.
  const Step steps[] = {{1, 128}, {128, 128}, {129, 256}, {100, 256}, {1000, 1024},
                        {1025, 2048}, {0, 0}, {3, 128}};
  TMemory m;
  for (const auto& s : steps) {
    m.SetSize(s.size);
    EXPECT_EQ(m.Size, s.size);
    EXPECT_EQ(m.Capacity, s.capacity) << "after SetSize(" << s.size << ")";
  }
}

TEST(TMemory, ClearReleasesAndNextAppendAllocates128) {
  TMemory m;
  m.AppendString("hello");
  m.Clear();
  EXPECT_EQ(m.Capacity, 0);
  EXPECT_EQ(m.Data, nullptr);
  m.AppendByte(7);
  EXPECT_EQ(m.Capacity, 128);
  EXPECT_EQ(m.Data[0], 7);
}

TEST(TMemory, AttachKeepsLengthUntilNextGrowth) {
  TMemory m;
  void* block = std::malloc(300);
  std::memset(block, 'x', 300);
  // The buffer takes the block over, so the test does not free it. Capacity is the given 300, not
  // a power of two, until the 301st byte moves it to 512.
  m.Attach(block, 300);
  EXPECT_EQ(m.Capacity, 300);
  EXPECT_EQ(m.Size, 300);
  m.AppendByte('y');
  EXPECT_EQ(m.Capacity, 512);
  EXPECT_EQ(m.Size, 301);
  EXPECT_EQ(m.Data[299], 'x');
  EXPECT_EQ(m.Data[300], 'y');
}

TEST(TMemory, LittleEndianAppends) {
  TMemory m;
  m.AppendWord(0x1234);
  m.AppendInteger(-2);
  m.AppendWideString(u"ab");
  m.AppendString("Z");
  // Low byte first: 0x1234 becomes 34 12, and -2 becomes FE FF FF FF. Neither string writes a
  // terminator, so the total is 2 + 4 + 4 + 1 = 11 bytes.
  const std::uint8_t expected[] = {0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0x61, 0x00, 0x62, 0x00, 'Z'};
  ASSERT_EQ(m.Size, static_cast<std::int32_t>(sizeof expected));
  EXPECT_EQ(std::memcmp(m.Data, expected, sizeof expected), 0);
}

TEST(TMemory, InsertAndDelete) {
  struct Case {
    const char* start;
    std::int32_t pos;
    const char* insert;
    const char* expected;
  };
  const Case cases[] = {
      {"abcdef", 0, "XY", "XYabcdef"},
      {"abcdef", 3, "XY", "abcXYdef"},
      {"abcdef", 6, "XY", "abcdefXY"},  // insert at Size appends
      {"", 0, "XY", "XY"},
  };
  for (const auto& c : cases) {
    TMemory m;
    m.AppendString(c.start);
    m.Insert(c.insert, c.pos, static_cast<std::int32_t>(std::strlen(c.insert)));
    EXPECT_EQ(m.View(), c.expected);
  }
  TMemory m;
  m.AppendString("abcdef");
  m.Delete(1, 2);
  EXPECT_EQ(m.View(), "adef");
  EXPECT_EQ(m.Capacity, 128);  // deleting never reallocates
  m.Delete(0, m.Size);
  EXPECT_EQ(m.Size, 0);
  EXPECT_EQ(m.Capacity, 0);  // emptied buffer holds no block
}

TEST(TMemory, InsertOverlappingOwnContent) {
  TMemory m;
  m.AppendString("abcdef");
  // Insert a copy of part of itself: the source is read before it moves.
  std::string part(reinterpret_cast<char*>(m.Data), 3);
  m.Insert(part.data(), 1, 3);
  EXPECT_EQ(m.View(), "aabcbcdef");
}

TEST(TMemory, AssignAndSetData) {
  TMemory a, b;
  a.AppendString("content");
  // Longer than what replaces it, so a tail left over from the old content would show up in
  // View().
  b.AppendString("old old old");
  b.Assign(a);
  EXPECT_EQ(b.View(), "content");
  b.SetData("xy", 2);
  EXPECT_EQ(b.View(), "xy");
  // A null source is accepted together with length 0.
  b.SetData(nullptr, 0);
  EXPECT_EQ(b.Size, 0);
}

TEST(TMemory, FileRoundTripAndMissingFileLeavesBufferUnchanged) {
  auto dir = testsupport::TempDir("memory-files");
  TMemory m;
  // The cast wraps after 255, so the file holds every byte value, zeros included, and would expose
  // text handling.
  for (int i = 0; i < 1000; ++i) m.AppendByte(static_cast<std::uint8_t>(i));
  m.SaveToFile((dir / "data.bin").string());
  TMemory back;
  back.AppendString("previous");
  back.LoadFromFile((dir / "data.bin").string());
  // Stops here on a wrong size, as the memcmp below reads 1000 bytes.
  ASSERT_EQ(back.Size, 1000);
  EXPECT_EQ(back.Capacity, 1024);
  EXPECT_EQ(std::memcmp(back.Data, m.Data, 1000), 0);

  TMemory kept;
  kept.AppendString("keep me");
  EXPECT_THROW(kept.LoadFromFile((dir / "missing.bin").string()), EFileError);
  EXPECT_EQ(kept.View(), "keep me");
  // Saving does not create the missing folder; it throws.
  EXPECT_THROW(m.SaveToFile((dir / "no-such-folder" / "x.bin").string()), EFileError);
}

TEST(TFrequencyMemList, MostFrequentRecordAndTies) {
  const std::int32_t A = 0x41414141, B = 0x42424242;
  {
    // The argument is the record size in bytes. Equal records share one entry: A is added twice
    // with weight 1, so entry 0 weighs 2 while B leads with 5.
    TFrequencyMemList list(4);
    list.Add(&A, 1);
    list.Add(&B, 5);
    list.Add(&A, 1);
    EXPECT_EQ(list.MaxIndex, 1);
    EXPECT_EQ(list.MaxWeight, 5);
    EXPECT_EQ(list.WeightAt(0), 2);
    EXPECT_EQ(list.IndexOf(&B), 1);
  }
  {
    TFrequencyMemList list(4);
    list.Add(&A, 2);
    list.Add(&B, 2);
    EXPECT_EQ(list.MaxIndex, 0);  // a tie keeps the first record that reached it
    EXPECT_EQ(list.MaxWeight, 2);
    // B now weighs 3, strictly more than A's 2, and takes the lead.
    list.Add(&B, 1);
    EXPECT_EQ(list.MaxIndex, 1);
    EXPECT_EQ(std::memcmp(list.RecordAt(1), &B, 4), 0);
  }
}
