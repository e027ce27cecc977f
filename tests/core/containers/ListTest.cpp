/*
 * Checks TList, an untyped pointer list, by filling it with integers cast to pointers, counted
 * heap objects and raw blocks. Storage runs through the tests: a few items stay in slots inside
 * the list, more go to a separate block that grows in steps and shrinks by its own rule. Later
 * tests turn to ownership, from calls that free what the list points to, to the pool where
 * released lists wait to be acquired again. The pool outlives a test, so its counts are compared
 * with a value read earlier in the same test.
 */
#include <cstdint>
#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/containers/List.h"
#include "core/containers/PooledList.h"

namespace {
// The values are stored and compared but never followed, so they must not reach a call that frees
// items. P(0) is a null pointer.
void* P(std::intptr_t v) { return reinterpret_cast<void*>(v); }

struct Counted : TObject {
  // Shared by all instances, so a test that reads it has to set it to zero first.
  static int destroyed;
  ~Counted() override { ++destroyed; }
};
int Counted::destroyed = 0;
}  // namespace

TEST(TList, CapacityGrowthOneAddAtATime) {
  TList list;
  std::vector<std::int32_t> seen;
  for (int i = 0; i < 113; ++i) {
    std::int32_t before = list.Capacity;
    list.Add(P(i));
    if (list.Capacity != before) seen.push_back(list.Capacity);
  }
  // Steps of 1 up to 5, then 4, then 16 up to 73, then a quarter rounded down: 73 + 18 = 91 and 91
  // + 22 = 113.
  const std::vector<std::int32_t> expected = {1, 2, 3, 4, 5, 9, 25, 41, 57, 73, 91, 113};
  EXPECT_EQ(seen, expected);
  for (int i = 0; i < 113; ++i) EXPECT_EQ(list.GetInt(i), i);
}

TEST(TList, SmallListsLiveInTheObject) {
  TList list;
  for (int i = 0; i < 4; ++i) list.Add(P(i + 1));
  EXPECT_EQ(list.Items, list.Slots);
  // The fifth item no longer fits the inner slots, so the first four must be carried over to the
  // new block.
  list.Add(P(5));
  EXPECT_NE(list.Items, list.Slots);
  EXPECT_EQ(list.Capacity, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.GetInt(i), i + 1);
  list.DeleteAt(4);
  EXPECT_EQ(list.Capacity, 5);  // shrinking starts only above 32
  EXPECT_NE(list.Items, list.Slots);
  list.SetCapacity(3);
  EXPECT_EQ(list.Items, list.Slots);
  EXPECT_EQ(list.GetInt(2), 3);
}

TEST(TList, ShrinkRule) {
  struct Case {
    std::int32_t newCount;
    std::int32_t expectedCapacity;
  };
  // From capacity 41, a count of 32 leaves 9 free slots and the block stays; 31 leaves 10 and the
  // capacity drops to the count.
  const Case cases[] = {{30, 30}, {32, 41}, {31, 31}, {40, 41}, {0, 0}};
  for (const auto& c : cases) {
    TList list;
    list.SetCapacity(41);
    list.Resize(41);
    list.Resize(c.newCount);
    EXPECT_EQ(list.Capacity, c.expectedCapacity) << "Resize(" << c.newCount << ")";
  }
}

TEST(TList, ClearReleasesResizeZeroKeepsSmallStorage) {
  TList a;
  a.SetCapacity(9);
  a.Resize(9);
  a.Resize(0);
  EXPECT_EQ(a.Capacity, 9);
  a.Clear();
  EXPECT_EQ(a.Capacity, 0);
  EXPECT_EQ(a.Items, a.Slots);
}

TEST(TList, EditingOperations) {
  TList list;
  for (int i = 0; i < 10; ++i) list.Add(P(i));
  list.InsertItem(0, P(100));
  // Index 11 equals Count here, so this insert appends.
  list.InsertItem(11, P(200));
  EXPECT_EQ(list.GetInt(0), 100);
  EXPECT_EQ(list.GetInt(11), 200);
  list.DeleteRange(1, 5);
  std::vector<std::intptr_t> got;
  for (int i = 0; i < list.Count; ++i) got.push_back(list.GetInt(i));
  EXPECT_EQ(got, (std::vector<std::intptr_t>{100, 5, 6, 7, 8, 9, 200}));
  // The gap pushes 5 from index 1 to 3. Its two slots are then set to null, and Pack drops them
  // again, taking Count from 9 to 7.
  list.OpenGap(1, 2);
  EXPECT_EQ(list.Count, 9);
  EXPECT_EQ(list.GetInt(3), 5);
  list.PutInt(1, 0);
  list.PutInt(2, 0);
  list.Pack();
  EXPECT_EQ(list.Count, 7);
  // The target index is the final position: 100 ends up last and the six others move down by one.
  list.MoveItem(0, 6);
  EXPECT_EQ(list.GetInt(6), 100);
  EXPECT_EQ(list.GetInt(0), 5);
  list.SwapItems(0, 6);
  EXPECT_EQ(list.GetInt(0), 100);
}

TEST(TList, IndexOfGivesLastOccurrence) {
  TList list;
  for (int v : {3, 7, 3, 9}) list.Add(P(v));
  EXPECT_EQ(list.IndexOfItem(P(3)), 2);
  EXPECT_EQ(list.IndexOfItem(P(42)), -1);
  // Takes out one occurrence, the later one, as the 3 at index 0 is still found afterwards.
  list.RemoveItem(P(3));
  EXPECT_EQ(list.Count, 3);
  EXPECT_EQ(list.IndexOfItem(P(3)), 0);
  list.RemoveItem(P(42));  // absent: nothing
  EXPECT_EQ(list.Count, 3);
}

TEST(TList, SortAndBinarySearch) {
  std::mt19937 rng(1234);
  for (int n : {0, 1, 2, 3, 17, 500}) {
    TList list;
    std::vector<std::intptr_t> values(static_cast<size_t>(n));
    // The cast comes before the subtraction because rng() is unsigned and would wrap below zero.
    // Values run from -50 to 49, so 500 of them must contain duplicates.
    for (auto& v : values) v = static_cast<std::intptr_t>(rng() % 100) - 50;
    for (auto v : values) list.AddInt(v);
    list.SortDefault();
    std::sort(values.begin(), values.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(list.GetInt(i), values[static_cast<size_t>(i)]);
    for (auto v : values) {
      std::int32_t at = list.FindSortedValue(v);
      ASSERT_GE(at, 0);
      // With duplicates the search may land on any equal item, so the value is compared and not
      // the index.
      EXPECT_EQ(list.GetInt(at), v);
    }
    EXPECT_EQ(list.FindSortedValue(1000), -1);
  }
}

TEST(TList, CopyAppendLoad) {
  TList a, b;
  for (int i = 0; i < 6; ++i) a.AddInt(i);
  b.CopyFrom(a);
  b.AppendList(a);
  EXPECT_EQ(b.Count, 12);
  EXPECT_EQ(b.GetInt(11), 5);
  TList empty;
  b.AppendList(empty);
  EXPECT_EQ(b.Count, 12);
  const std::int32_t arr[] = {-1, 2, -3};
  // The second argument is a size in bytes: 12 bytes give 3 items, which replace the 12 held
  // before.
  b.LoadFromArray(arr, sizeof arr);
  EXPECT_EQ(b.Count, 3);
  EXPECT_EQ(b.GetInt(2), -3);
}

TEST(TList, FreeingOperations) {
  Counted::destroyed = 0;
  auto* list = new TList();
  for (int i = 0; i < 5; ++i) list->Add(new Counted());
  list->FreeItemAt(0);
  EXPECT_EQ(Counted::destroyed, 1);
  list->FreeRange(1, 2);
  EXPECT_EQ(Counted::destroyed, 3);
  EXPECT_EQ(list->Count, 2);
  list->FreeRange(0, 0);
  TList::FreeWithEachItem(list);
  EXPECT_EQ(Counted::destroyed, 5);

  TList::FreeWithItems(nullptr);
  TList::FreeWithBlocks(nullptr);
  TList::FreeWithEachItem(nullptr);

  auto* blocks = new TList();
  // These blocks come from malloc because the block calls release raw memory; objects with
  // destructors belong to the item calls.
  for (int i = 0; i < 3; ++i) blocks->Add(std::malloc(16));
  blocks->FreeBlockAt(1);
  EXPECT_EQ(blocks->Count, 2);
  TList::FreeWithBlocks(blocks);  // leak checkers see the rest released
}

TEST(TList, SparePool) {
  // Counted once the list is taken: earlier tests may have left spare lists.
  TList* small = AcquireList();
  const std::int32_t before = SpareListCount();
  for (int i = 0; i < 8; ++i) small->AddInt(i);
  // Eight single adds leave a capacity of 9, so it is trimmed to 8, the largest that survives a
  // release.
  small->SetCapacity(8);
  small->Release();
  EXPECT_EQ(SpareListCount(), before + 1);
  TList* again = AcquireList();
  EXPECT_EQ(again, small);
  EXPECT_EQ(again->Count, 0);
  EXPECT_EQ(again->Capacity, 8);  // storage of at most 8 slots is kept

  again->SetCapacity(9);
  again->Resize(9);
  again->Release();
  TList* cleared = AcquireList();
  EXPECT_EQ(cleared, again);
  EXPECT_EQ(cleared->Capacity, 0);  // a list above 8 slots is cleared on release
  cleared->Release();
}

TEST(TList, APooledListsOwnerGivesItBackEvenWhenAnExceptionPasses) {
  TList* taken = nullptr;
  try {
    TPooledList list(AcquireList());
    taken = list.get();
    list->AddInt(1);
    throw std::runtime_error("while the list is in use");
  } catch (const std::runtime_error&) {
  }
  // Back in the pool: the next list taken is the same one.
  TList* again = AcquireList();
  EXPECT_EQ(again, taken);
  again->Release();
  // Handed on to a caller, it stays out of the pool.
  const std::int32_t pooled = SpareListCount();
  // The earlier Release left at least one spare list, so this acquire takes from the pool and
  // lowers the count by one.
  TList* handed = TPooledList(AcquireList()).release();
  EXPECT_EQ(SpareListCount(), pooled - 1);
  handed->Release();
}

TEST(TList, SparePoolDoublesWhenFull) {
  const std::int32_t slots = SpareListSlots();
  EXPECT_GE(slots, 32768);
  std::vector<TList*> lists;
  // Fills the free slots and adds one more. With 32768 slots and 1 spare list, 32768 releases
  // bring the total to 32769 and force the doubling.
  const std::int32_t need = slots - SpareListCount() + 1;
  // Built with new, since AcquireList would drain the pool that is to be filled.
  for (std::int32_t i = 0; i < need; ++i) lists.push_back(new TList());
  for (TList* l : lists) l->Release();
  EXPECT_EQ(SpareListSlots(), slots * 2);
}
