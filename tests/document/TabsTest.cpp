#include "document/model/Tabs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/model/Par.h"

namespace {

std::vector<std::int32_t> positions(const TTabTable& t) {
  std::vector<std::int32_t> v;
  for (std::int32_t i = 0; i < t.Count(); ++i) v.push_back(TabStopPosition(t.GetStop(i)));
  return v;
}

TEST(TabStops, PackAndUnpack) {
  struct Case {
    std::int32_t position, alignment, leader;
    std::int32_t outPosition;
  } cases[] = {{10, 2, 1, 15}, {15, 0, 0, 15}, {16, 4, 15, 16}, {31680, 3, 2, 31680}, {-100, 1, 0, 15}};
  for (const auto& c : cases) {
    std::int32_t p, a, l;
    UnpackTabStop(MakeTabStop(c.position, c.alignment, c.leader), p, a, l);
    EXPECT_EQ(p, c.outPosition);
    EXPECT_EQ(a, c.alignment);
    EXPECT_EQ(l, c.leader);
  }
}

TEST(TabStops, TableEditing) {
  TTabTable t;
  t.AddStop(MakeTabStop(2000, taRight, 0));
  t.AddStop(MakeTabStop(500, taLeft, 0));
  t.AddStop(MakeTabStop(2000, taRight, 0));  // the same packed stop: ignored
  t.AddStop(MakeTabStop(2000, taLeft, 1));   // another stop at the same place: kept
  t.AddStop(5 | (taBar << 24));              // position below 15 becomes 15
  EXPECT_EQ(positions(t), (std::vector<std::int32_t>{2000, 500, 2000, 15}));
  EXPECT_EQ(t.IndexOfPosition(2000), 2);  // searched from the last
  EXPECT_TRUE(t.HasStopAt(15));
  EXPECT_FALSE(t.HasStopAt(16));
  t.Sort();
  EXPECT_EQ(positions(t), (std::vector<std::int32_t>{15, 500, 2000, 2000}));
  // The bar tab at 15 never stops text.
  EXPECT_EQ(TabStopPosition(t.NextStop(0, false)), 500);
  EXPECT_EQ(TabStopPosition(t.NextStop(500, true)), 500);
  EXPECT_EQ(TabStopPosition(t.NextStop(500, false)), 2000);
  EXPECT_EQ(t.NextStop(2000, false), 0xFFFFFF);
  t.RemoveStopAt(2000);
  t.RemoveStopAt(777);
  EXPECT_EQ(positions(t), (std::vector<std::int32_t>{15, 500, 2000}));

  TTabTable full;
  for (std::int32_t i = 0; i < MaxTabStops + 5; ++i) full.AddStop(MakeTabStop(100 + i * 20, taLeft, 0));
  EXPECT_EQ(full.Count(), MaxTabStops);
}

TEST(TabManager, TablesAreShared) {
  TTabManager m;
  TTabTable a, b, c, empty;
  a.AddStop(MakeTabStop(720, taLeft, 0));
  a.AddStop(MakeTabStop(1440, taCenter, 0));
  b.AddStop(MakeTabStop(1440, taCenter, 0));
  b.AddStop(MakeTabStop(720, taLeft, 0));
  c.Assign(a);
  const std::int32_t ia = m.FindOrAddTable(a);
  const std::int32_t ib = m.FindOrAddTable(b);
  EXPECT_NE(ia, ib);  // same stops, other order
  EXPECT_EQ(m.FindOrAddTable(c), ia);
  EXPECT_EQ(m.FindOrAddTable(empty), -1);
  EXPECT_EQ(m.Tables.Count, 2);
  a.AddStop(MakeTabStop(3000, taLeft, 0));  // the manager keeps its own copy
  EXPECT_EQ(m.GetTable(ia)->Count(), 2);
  EXPECT_EQ(m.GetTable(-1), nullptr);
  EXPECT_EQ(m.GetTable(7), nullptr);
}

TEST(TabManager, ParagraphTabs) {
  TTabManager m;
  TTabTable one, beyond, bars;
  one.AddStop(MakeTabStop(1000, taLeft, 0));
  beyond.AddStop(MakeTabStop(30000, taLeft, 0));
  beyond.AddStop(MakeTabStop(31000, taRight, 0));
  bars.AddStop(MakeTabStop(800, taBar, 0));
  const std::int32_t iOne = m.FindOrAddTable(one), iBeyond = m.FindOrAddTable(beyond), iBars = m.FindOrAddTable(bars);

  m.BuildTabs(-1, 0, 720);
  auto p = positions(m.Working);
  ASSERT_EQ(p.size(), 44u);  // 720 ... 31680
  EXPECT_EQ(p.front(), 720);
  EXPECT_EQ(p.back(), 31680);

  m.CachedTable = NoCachedTable;  // the key holds no right indent: build afresh
  m.BuildTabs(-1, 1000, 720);     // up to 31680 less the right indent
  EXPECT_EQ(positions(m.Working).back(), 30240);

  m.BuildTabs(iOne, 0, 720);
  p = positions(m.Working);
  EXPECT_EQ(std::vector<std::int32_t>(p.begin(), p.begin() + 4), (std::vector<std::int32_t>{1000, 1440, 2160, 2880}));

  // A stop at the limit ends the explicit stops once one was taken.
  m.BuildTabs(iBeyond, 1000, 720);
  EXPECT_EQ(positions(m.Working), (std::vector<std::int32_t>{30000, 30240}));
  m.CachedTable = NoCachedTable;
  m.BuildTabs(iBeyond, 20000, 720);  // the first stop is taken even beyond the limit
  EXPECT_EQ(positions(m.Working), (std::vector<std::int32_t>{30000}));
  m.CachedTable = NoCachedTable;
  m.BuildTabs(-1, 31680, 720);  // no room: one default stop all the same
  EXPECT_EQ(positions(m.Working), (std::vector<std::int32_t>{720}));

  m.BuildTabs(iBars, 0, 5000);  // bar tabs are left out
  EXPECT_EQ(positions(m.Working).front(), 5000);
}

TEST(TabManager, SameKeyLeavesWorkingAlone) {
  TTabManager m;
  TPar* par = AllocPar(nullptr);
  par->EditParFormat().TabTable = -1;
  par->EditParFormat().RightIndent = 0;
  m.BuildParagraphTabs(*par, 720);
  EXPECT_EQ(m.CachedTable, -1);
  m.Working.Stops.Clear();  // anything left in Working shows that it was not built again
  par->EditParFormat().RightIndent = 5000;
  m.BuildParagraphTabs(*par, 720);
  EXPECT_EQ(m.Working.Count(), 0);
  m.BuildParagraphTabs(*par, 360);  // another interval builds again
  EXPECT_EQ(positions(m.Working).back(), 26640);
  ReleasePar(par);
}

}  // namespace
