// The in-place pointer list of paragraphs and boxes: its items survive the
// move between the inside slot and a block, fitting, and moves of the list.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/containers/SmallList.h"

namespace {

int slots[64];
void* item(int I) { return &slots[I]; }

std::vector<int> contents(const TSmallList& L) {
  std::vector<int> out;
  for (std::int32_t i = 0; i < L.Count; ++i) out.push_back(static_cast<int>(L.Get<int>(i) - slots));
  return out;
}

TEST(TSmallList, ItemsSurviveGrowingAndEditing) {
  TSmallList l;
  l.Add(item(0));
  EXPECT_EQ(l.Capacity(), 1);  // inside, no block
  for (int i = 1; i < 40; ++i) l.Add(item(i));
  ASSERT_EQ(l.Count, 40);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(l.GetItem(i), item(i));
  EXPECT_EQ(l.LastItem(), item(39));

  TSmallList m;
  m.InsertItem(0, item(2));  // into the inside slot
  m.InsertItem(0, item(1));  // moves to a block
  m.InsertItem(2, item(3));
  m.DeleteAt(0);
  m.PutItem(1, item(9));
  EXPECT_EQ(contents(m), (std::vector<int>{2, 9}));
  EXPECT_EQ(m.IndexOfItem(item(9)), 1);
  EXPECT_EQ(m.IndexOfItem(item(5)), -1);
}

TEST(TSmallList, FittingKeepsTheItems) {
  struct TCase {
    std::string Name;
    int Added, Kept;
  };
  for (const TCase& c : std::vector<TCase>{{"none left", 6, 0},
                                           {"one back inside", 6, 1},
                                           {"several in a smaller block", 20, 7},
                                           {"already full", 4, 4}}) {
    TSmallList l;
    for (int i = 0; i < c.Added; ++i) l.Add(item(i));
    l.Count = c.Kept;
    l.Fit();
    EXPECT_EQ(l.Capacity(), std::max(c.Kept, 1)) << c.Name;
    std::vector<int> expected;
    for (int i = 0; i < c.Kept; ++i) expected.push_back(i);
    EXPECT_EQ(contents(l), expected) << c.Name;
    l.Add(item(50));  // grows again from the fitted size
    EXPECT_EQ(l.LastItem(), item(50)) << c.Name;
  }
}

// Under the address checker: a moved block is freed once, by its new owner.
TEST(TSmallList, MovingHandsTheItemsOver) {
  TSmallList a;
  for (int i = 0; i < 5; ++i) a.Add(item(i));
  TSmallList b(std::move(a));
  EXPECT_EQ(a.Count, 0);
  EXPECT_EQ(contents(b), (std::vector<int>{0, 1, 2, 3, 4}));
  TSmallList c;
  c.Add(item(7));
  c = std::move(b);
  EXPECT_EQ(contents(c), (std::vector<int>{0, 1, 2, 3, 4}));
  a.Add(item(8));  // a moved-from list is an empty one
  EXPECT_EQ(contents(a), (std::vector<int>{8}));
  TSmallList one;
  one.Add(item(3));
  a = std::move(one);
  EXPECT_EQ(contents(a), (std::vector<int>{3}));
}

}  // namespace
