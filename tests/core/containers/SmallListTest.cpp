// The in-place pointer list of paragraphs and boxes: its items survive the
// move between a run and a block, fitting, and moves of the list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/SmallList.h"

namespace {

// The items are addresses within one array, so neighbours lie a constant distance apart and can
// form a run.
int slots[64];
void* item(int I) { return &slots[I]; }

// The items as places in slots; -1 for nil.
std::vector<int> contents(const TSmallList& L) {
  // Subtracting the array start turns a pointer back into its index, which keeps the expected
  // values readable.
  std::vector<int> out;
  for (std::int32_t i = 0; i < L.Count; ++i)
    out.push_back(L.GetItem(i) ? static_cast<int>(L.Get<int>(i) - slots) : -1);
  return out;
}

// Negative numbers stand for nil. Returning the list lets a case go on with one more edit or set
// Count directly.
TSmallList& addAll(TSmallList& L, std::vector<int> Items) {
  for (int i : Items) L.Add(i < 0 ? nullptr : item(i));
  return L;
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
  // The list went from {2} to {1, 2}, {1, 2, 3} and {2, 3} before its last place was overwritten
  // with 9.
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
    // Count is written directly, which leaves the storage as it was until Fit adjusts it.
    l.Count = c.Kept;
    l.Fit();
    // Capacity does not fall below 1, because one slot lies inside the list object.
    EXPECT_EQ(l.Capacity(), std::max(c.Kept, 1)) << c.Name;
    std::vector<int> expected;
    for (int i = 0; i < c.Kept; ++i) expected.push_back(i);
    EXPECT_EQ(contents(l), expected) << c.Name;
    // After 7 kept items a run would go on with item 7, so item 50 also forces a change to a
    // block.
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
  // The target already holds an item, which the assignment must replace and not join to the new
  // ones.
  c = std::move(b);
  EXPECT_EQ(contents(c), (std::vector<int>{0, 1, 2, 3, 4}));
  a.Add(item(8));  // a moved-from list is an empty one
  EXPECT_EQ(contents(a), (std::vector<int>{8}));
  // A single item sits inside the object, so a move has to carry over the slot's content and not
  // just a block.
  TSmallList one;
  one.Add(item(3));
  a = std::move(one);
  EXPECT_EQ(contents(a), (std::vector<int>{3}));
}

// Items that stand one after another need no block; any change that breaks
// the step turns the list into a block with the same items.
TEST(TSmallList, RunsHoldTheirItemsUntilOneIsOutOfStep) {
  // Do builds and edits the list, Items is the content expected after it, and Run tells whether
  // the list must end up without a block.
  struct TCase {
    std::string Name;
    std::function<void(TSmallList&)> Do;
    std::vector<int> Items;
    bool Run;
  };
  // A run needs the same forward step between neighbours. {1, 4, 7, 10} has step 3 and qualifies;
  // {3, 3} has step 0 and {3, 1, 2} goes backwards, so both need a block.
  const std::vector<TCase> cases = {
      {"one after another", [](TSmallList& L) { addAll(L, {0, 1, 2, 3, 4, 5}); }, {0, 1, 2, 3, 4, 5}, true},
      {"at a wider step", [](TSmallList& L) { addAll(L, {1, 4, 7, 10}); }, {1, 4, 7, 10}, true},
      {"one out of step", [](TSmallList& L) { addAll(L, {0, 1, 2, 7, 8}); }, {0, 1, 2, 7, 8}, false},
      {"the second before the first", [](TSmallList& L) { addAll(L, {3, 1, 2}); }, {3, 1, 2}, false},
      {"the same item twice", [](TSmallList& L) { addAll(L, {3, 3}); }, {3, 3}, false},
      {"nil, then an item", [](TSmallList& L) { addAll(L, {-1, 0}); }, {-1, 0}, false},
      {"an item put over one", [](TSmallList& L) { addAll(L, {0, 1, 2, 3}).PutItem(2, nullptr); }, {0, 1, -1, 3},
       false},
      {"the same item put again", [](TSmallList& L) { addAll(L, {0, 1, 2, 3}).PutItem(2, item(2)); }, {0, 1, 2, 3},
       true},
      {"the ends taken away",
       [](TSmallList& L) {
         // Removing an end leaves the step intact; dropping the first item merely moves the start
         // to 1.
         addAll(L, {0, 1, 2, 3, 4});
         L.DeleteAt(4);
         L.DeleteAt(0);
       },
       {1, 2, 3}, true},
      {"a middle item taken away", [](TSmallList& L) { addAll(L, {0, 1, 2, 3}).DeleteAt(1); }, {0, 2, 3}, false},
      {"an item inserted inside", [](TSmallList& L) { addAll(L, {0, 1, 2}).InsertItem(1, item(9)); }, {0, 9, 1, 2},
       false},
      {"an item inserted at the end", [](TSmallList& L) { addAll(L, {0, 1, 2}).InsertItem(3, item(3)); },
       {0, 1, 2, 3}, true},
      {"cut short and continued",
       [](TSmallList& L) {
         // Two items still fix the step at 1, so item 2 is the next in line.
         addAll(L, {0, 1, 2, 3, 4}).Count = 2;
         L.Add(item(2));
       },
       {0, 1, 2}, true},
      {"cut short and added to out of step",
       [](TSmallList& L) {
         // The step is still 1 and item 2 would be due, so item 7 ends the run.
         addAll(L, {0, 1, 2, 3, 4}).Count = 2;
         L.Add(item(7));
       },
       {0, 1, 7}, false},
      {"cut to one and given a new step",
       [](TSmallList& L) {
         // A single item has no step. Item 2 sets a new one of 2 and item 4 keeps to it.
         addAll(L, {0, 1, 2}).Count = 1;
         addAll(L, {2, 4});
       },
       {0, 2, 4}, true},
      {"a block fitted back into step",
       [](TSmallList& L) {
         // The 9 forced a block; once it is replaced, Fit can return to a run.
         addAll(L, {0, 1, 2, 9}).PutItem(3, item(3));
         L.Fit();
       },
       {0, 1, 2, 3}, true},
      {"a block fitted out of step",
       [](TSmallList& L) {
         // Item 9 is among the four that stay, so Fit has to keep a block.
         addAll(L, {0, 1, 2, 9, 4, 5}).Count = 4;
         L.Fit();
       },
       {0, 1, 2, 9}, false},
  };
  for (const TCase& c : cases) {
    TSmallList l;
    c.Do(l);
    EXPECT_EQ(contents(l), c.Items) << c.Name;
    EXPECT_EQ(l.IsRun(), c.Run) << c.Name;
    // Each item is found at its last place.
    for (std::int32_t i = 0; i < l.Count; ++i) {
      // Nil places are left out of the lookup check.
      if (!l.GetItem(i)) continue;
      // Worked out by a plain scan, independent of the list's own search. For {3, 3} both places
      // must report index 1.
      std::int32_t last = i;
      for (std::int32_t j = i + 1; j < l.Count; ++j)
        if (l.GetItem(j) == l.GetItem(i)) last = j;
      EXPECT_EQ(l.IndexOfItem(l.GetItem(i)), last) << c.Name << " " << i;
    }
  }
}

TEST(TSmallList, ARunFindsOnlyItsOwnItems) {
  TSmallList l;
  // The run starts at 2 with step 2, so a hit must lie a whole number of steps from the start and
  // before Count: item 6 gives (6 - 2) / 2 = 2, while item 10 gives 4, which equals Count.
  addAll(l, {2, 4, 6, 8});
  ASSERT_TRUE(l.IsRun());
  EXPECT_EQ(l.IndexOfItem(item(6)), 2);
  EXPECT_EQ(l.IndexOfItem(item(0)), -1);   // before the first
  EXPECT_EQ(l.IndexOfItem(item(5)), -1);   // between two
  EXPECT_EQ(l.IndexOfItem(item(10)), -1);  // where the run would go on
  // One byte past a real item is no item, so a distance rounded down to whole steps would be
  // wrong.
  EXPECT_EQ(l.IndexOfItem(reinterpret_cast<char*>(item(4)) + 1), -1);
  EXPECT_EQ(l.IndexOfItem(nullptr), -1);
  TSmallList one;
  one.Add(item(3));
  EXPECT_EQ(one.IndexOfItem(item(3)), 0);
  EXPECT_EQ(one.IndexOfItem(item(4)), -1);
  // An empty list must not find nil, whatever its unused inner slot contains.
  TSmallList none;
  EXPECT_EQ(none.IndexOfItem(nullptr), -1);
}

}  // namespace
