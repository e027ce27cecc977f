#include "document/model/RefTable.h"

#include <gtest/gtest.h>

#include "document/model/AutoList.h"

TEST(RefTable, IdsAndGuardedLookups) {
  TDocRefTable table;
  TAutoList list;
  TDocRefObject other;
  EXPECT_EQ(table.Get(0), nullptr);
  EXPECT_EQ(table.Get(1), nullptr);
  const std::int32_t a = table.Add(&list);
  const std::int32_t b = table.Add(&other);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(table.Get(a), &list);
  EXPECT_EQ(table.GetAs<TAutoList>(a), &list);
  EXPECT_EQ(table.GetAs<TAutoList>(b), nullptr);  // wrong kind of object
  EXPECT_EQ(table.Get(static_cast<std::int32_t>(0x80000000u)), nullptr);
  EXPECT_EQ(table.Get(-3), nullptr);
  EXPECT_EQ(table.Get(3), nullptr);
  EXPECT_EQ(table.IdOf(&other), b);
  table.Remove(a);
  EXPECT_EQ(table.Get(a), nullptr);
  EXPECT_EQ(table.IdOf(&list), 0);
  EXPECT_EQ(table.Add(&list), 3);  // ids are not given twice
  table.Remove(99);
  EXPECT_EQ(table.Count(), 3);
}

// An object added twice answers with its latest id, and with the earlier one
// once the latest is removed.
TEST(RefTable, ObjectAddedTwice) {
  TDocRefTable table;
  TDocRefObject object;
  const std::int32_t first = table.Add(&object);
  const std::int32_t second = table.Add(&object);
  EXPECT_EQ(table.IdOf(&object), second);
  table.Remove(first);
  EXPECT_EQ(table.IdOf(&object), second);
  const std::int32_t third = table.Add(&object);
  table.Remove(third);
  EXPECT_EQ(table.IdOf(&object), second);
  table.Remove(second);
  EXPECT_EQ(table.IdOf(&object), 0);
  EXPECT_EQ(table.IdOf(nullptr), 0);
}
