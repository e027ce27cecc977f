/*
 * Checks the table of character format records and the index that finds records in it. Each test
 * interns formats through FindFormatRecord, which returns a byte offset, and then compares that
 * offset or reads the record back with GetFormatRecord. The table and its index are passed
 * together in every lookup, and the index has to keep up when the table changes without it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "document/layout/LayoutFonts.h"

namespace {

// The search from the end that the index stands in for.
std::int32_t linearFind(const TMemory& Table, const TCharFormat& F) {
  for (std::int32_t off = Table.Size - CharFormatRecordSize; off >= 0; off -= CharFormatRecordSize)
    if (std::memcmp(Table.Data + off, &F, CharFormatRecordSize) == 0) return off;
  return -1;
}

TEST(FormatRecords, EqualFormatsShareARecord) {
  TMemory table;
  TFormatRecordIndex index;
  TCharFormat a = DefaultCharFormat;
  TCharFormat b = DefaultCharFormat;
  b.Bold = 1;
  const std::int32_t oa = FindFormatRecord(table, index, a);
  const std::int32_t ob = FindFormatRecord(table, index, b);
  EXPECT_EQ(oa, 0);
  EXPECT_EQ(ob, CharFormatRecordSize);
  EXPECT_EQ(FindFormatRecord(table, index, a), oa);
  EXPECT_EQ(table.Size, 2 * CharFormatRecordSize);
}

TEST(FormatRecords, FetchingScalesSizeAndKerningBack) {
  TMemory table;
  TFormatRecordIndex index;
  TCharFormat f = DefaultCharFormat;
  // Size and kerning go in times eight and come out plain: 168 is read back as 21.
  f.Size = 8 * 21;
  f.Kerning = 8 * 16;
  TCharFormat out;
  ASSERT_TRUE(GetFormatRecord(table, out, FindFormatRecord(table, index, f)));
  EXPECT_EQ(out.Size, 21);
  EXPECT_EQ(out.Kerning, 16);
  // Refused offsets: 4 lies inside the only record, one record size is already the table's end,
  // and the last is before its start.
  EXPECT_FALSE(GetFormatRecord(table, out, 4));
  EXPECT_FALSE(GetFormatRecord(table, out, CharFormatRecordSize));
  EXPECT_FALSE(GetFormatRecord(table, out, -CharFormatRecordSize));
}

TEST(FormatRecords, IndexFindsWhatTheLinearSearchFinds) {
  TMemory table;
  TFormatRecordIndex index;
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    TCharFormat f = DefaultCharFormat;
    f.Bold = static_cast<std::int32_t>(rng() % 2);
    f.Size = static_cast<std::int32_t>(8 * (16 + rng() % 20));
    f.Color = static_cast<std::int32_t>(rng() % 5);
    if (i % 500 == 0) table.Append(&f, CharFormatRecordSize);  // duplicates written by someone else
    // Searched first, because FindFormatRecord appends a format it does not find and the linear
    // search would then see it.
    const std::int32_t expected = linearFind(table, f);
    const std::int32_t found = FindFormatRecord(table, index, f);
    if (expected >= 0)
      ASSERT_EQ(found, expected);
    else
      ASSERT_EQ(found, table.Size - CharFormatRecordSize);
  }
  // A new table of the same object starts the index again.
  table.Clear();
  TCharFormat f = DefaultCharFormat;
  EXPECT_EQ(FindFormatRecord(table, index, f), 0);
}

}  // namespace
