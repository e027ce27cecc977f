// Toolbar geometry without windows: the row layout of a toolbar's items with
// its overflow, the band's arrangement and scrolling, and the overflow
// pop-up's timing on a fake clock.
#include <gtest/gtest.h>

#include "ui/shell/BandLayout.h"
#include "ui/shell/CommandBarLayout.h"
#include "ui/shell/OverflowTiming.h"

namespace {

TBarLayoutRequest Request(const std::vector<TCommandId>& Ids, std::int32_t Rows, std::int32_t Width) {
  TBarLayoutRequest r;
  r.Ids = &Ids;
  r.Rows = Rows;
  r.Width = Width;
  r.HasOverflow = true;
  r.ComboWidth = [](TCommandId) { return 100; };
  return r;
}

struct Placed {
  TCommandId Id;
  TBarItemKind Kind;
  std::int32_t Left, Top, Width;
  bool operator==(const Placed&) const = default;
};

std::vector<Placed> Items(const TBarLayout& L) {
  std::vector<Placed> out;
  for (const TBarItem& i : L.Items) out.push_back({i.Id, i.Kind, i.Left, i.Top, i.Width});
  return out;
}

void PrintTo(const Placed& P, std::ostream* Os) {
  *Os << "{" << P.Id << " kind " << int(P.Kind) << " at " << P.Left << "," << P.Top << " w " << P.Width << "}";
}

constexpr auto Btn = TBarItemKind::Button;

}  // namespace

// B = 30, S = 2, N = 11: a button advances 32, a split button 43, a
// separator 13; rows start at y = 3 and are 32 apart.
TEST(CommandBarLayoutTest, ItemsFillRowsAndTheRestGoesToTheOverflow) {
  const std::vector<TCommandId> ids = {3840, 150100, 100, 3860, 3340, 3420, 3360};
  TBarLayout l = LayoutBarItems(Request(ids, 2, 100));
  EXPECT_EQ(Items(l), (std::vector<Placed>{{3840, Btn, 3, 3, 30},
                                           {150100, TBarItemKind::Separator, 35, 3, 11},
                                           {100, Btn, 48, 3, 30},
                                           {100, TBarItemKind::Arrow, 78, 3, 11},
                                           {3860, Btn, 3, 35, 30},
                                           {3340, Btn, 35, 35, 30},
                                           {3420, Btn, 67, 35, 30}}));
  EXPECT_TRUE(l.Items[2].Split);
  EXPECT_EQ(l.OverflowStart, 6);
  EXPECT_EQ(l.RowCount, 2);
  EXPECT_EQ(l.Height, 3 + 2 * 32 + 1);

  // The overflow bar takes the rest at the same width in as many rows as it
  // needs, from y = 0 in a top band.
  TBarLayoutRequest rest = Request(ids, NoBarRowLimit, 100);
  rest.Start = l.OverflowStart;
  rest.IsOverflowBar = true;
  const TBarLayout o = LayoutBarItems(rest);
  EXPECT_EQ(Items(o), (std::vector<Placed>{{3360, Btn, 3, 0, 30}, {3360, TBarItemKind::Arrow, 33, 0, 11}}));
  EXPECT_EQ(o.OverflowStart, -1);
  EXPECT_EQ(o.Height, 32 + 1);

  // Everything fits in three rows: no overflow.
  EXPECT_EQ(LayoutBarItems(Request(ids, 3, 100)).OverflowStart, -1);
}

TEST(CommandBarLayoutTest, RowsAlwaysTakeOneItemAndSpecialIdsShapeThem) {
  // Combo boxes wider than the toolbar still get one a row.
  const std::vector<TCommandId> combos = {212100, 212200, 3840};
  TBarLayout l = LayoutBarItems(Request(combos, 2, 60));
  ASSERT_EQ(l.Items.size(), 2u);
  EXPECT_EQ(l.Items[0].Kind, TBarItemKind::ComboBox);
  EXPECT_EQ(l.Items[0].Width, 100);
  EXPECT_EQ(l.Items[1].Top, 35);
  EXPECT_EQ(l.OverflowStart, 2);

  // A single row without overflow never wraps, however narrow.
  TBarLayoutRequest single = Request(combos, 1, 10);
  single.HasOverflow = false;
  l = LayoutBarItems(single);
  EXPECT_EQ(l.Items.size(), 3u);
  EXPECT_EQ(l.Items[2].Left, 1 + 102 + 102 + 2) << "neighbours share their spacing";
  EXPECT_EQ(l.OverflowStart, -1);

  // -2 first gives an empty first row; -1 leaves the room of a button.
  const std::vector<TCommandId> gaps = {-2, 3840, -1, 3860};
  l = LayoutBarItems(Request(gaps, 3, 200));
  EXPECT_EQ(Items(l), (std::vector<Placed>{{3840, Btn, 3, 35, 30}, {3860, Btn, 67, 35, 30}}));
  EXPECT_EQ(l.RowCount, 2);
  EXPECT_EQ(l.Height, 3 + 3 * 32 + 1) << "a band toolbar keeps its row count";

  // A row break ends its row; the list ends at its first 0.
  const std::vector<TCommandId> breaks = {3840, 150101, 3860, 0, 3340};
  l = LayoutBarItems(Request(breaks, 5, 300));
  EXPECT_EQ(Items(l), (std::vector<Placed>{{3840, Btn, 3, 3, 30},
                                           {150101, TBarItemKind::RowBreak, 35, 3, 30},
                                           {3860, Btn, 3, 35, 30}}));

  // An empty list uses no rows.
  const std::vector<TCommandId> none;
  TBarLayoutRequest empty = Request(none, NoBarRowLimit, 100);
  empty.IsOverflowBar = true;
  l = LayoutBarItems(empty);
  EXPECT_EQ(l.RowCount, 0);
  EXPECT_EQ(l.Height, 0);
}

// Toolbar lengths 100 each unless said otherwise; the band is 300 long.
TEST(CommandBarLayoutTest, TheBandScrollsWhenItsToolbarsDoNotFit) {
  TBandRequest r;
  r.Lengths.fill(100);
  r.VisibleSet = 0b111;  // toolbars 0, 1, 2
  r.BandLength = 250;
  r.ScrollButtonLength = 20;
  TBandLayout l = ArrangeBand(r);
  ASSERT_TRUE(l.Scrolling);
  EXPECT_FALSE(l.BackEnabled);
  EXPECT_TRUE(l.ForwardEnabled);
  EXPECT_EQ(l.Lead, 20);
  EXPECT_EQ(l.Available, 210);
  EXPECT_TRUE(l.Toolbars[0].Shown);
  EXPECT_EQ(l.Toolbars[1].Pos, 20 + 99);
  EXPECT_TRUE(l.Toolbars[1].Shown) << "20 + 99 + 100 ends at 219 <= 230";
  EXPECT_FALSE(l.Toolbars[2].Shown);

  // Forward scrolls one toolbar at a time, skipping switched-off ones.
  r.FirstShown = ScrollBandFirstShown(l.FirstShown, true, r.VisibleSet);
  EXPECT_EQ(r.FirstShown, 1);
  l = ArrangeBand(r);
  EXPECT_TRUE(l.BackEnabled);
  EXPECT_FALSE(l.ForwardEnabled);
  EXPECT_FALSE(l.Toolbars[0].Shown);
  EXPECT_EQ(l.Toolbars[1].Pos, 20);
  EXPECT_EQ(l.Toolbars[2].Pos, 119);
  EXPECT_EQ(ScrollBandFirstShown(0, true, 0b1001), 3);

  // Scrolled to the end, the band shows as many toolbars before the last as
  // still fit: with four toolbars in 220 pixels, the last two.
  r.VisibleSet = 0b1111;
  r.FirstShown = 3;
  r.BandLength = 260;
  l = ArrangeBand(r);
  ASSERT_TRUE(l.Scrolling);
  EXPECT_EQ(l.FirstShown, 2);
  EXPECT_TRUE(l.BackEnabled);
  EXPECT_FALSE(l.ForwardEnabled);
}

TEST(CommandBarLayoutTest, HelpStaysAtTheEndOfATopBandWithRoomToSpare) {
  TBandRequest r;
  r.Lengths.fill(100);
  r.Lengths[HelpToolbar] = 50;
  r.VisibleSet = 1u | 1u << HelpToolbar;
  r.BandLength = 400;
  TBandLayout l = ArrangeBand(r);
  ASSERT_FALSE(l.Scrolling);
  // Total = 1 + 99 + 49 = 149: Help takes the spare 251 and ends at the band's end.
  EXPECT_EQ(l.Toolbars[HelpToolbar].Pos, 99);
  EXPECT_EQ(l.HelpShift, 251);
  EXPECT_EQ(l.Toolbars[HelpToolbar].Pos + l.Toolbars[HelpToolbar].Length, 400);

  r.Side = true;
  l = ArrangeBand(r);
  EXPECT_EQ(l.HelpShift, 0);
  EXPECT_EQ(l.Toolbars[HelpToolbar].Length, 50);
}

TEST(CommandBarLayoutTest, ThePopupOpensAfterARestAndClosesAfterLeaving) {
  TOverflowTimer t;
  TOverflowView inside;
  inside.OverToolbar = inside.OverToolbarInside = true;
  struct Step {
    std::uint32_t Now;
    TOverflowView View;
    TOverflowAction Expected;
  };
  TOverflowView edge = inside;
  edge.OverToolbarInside = false;  // within the spacing of the edge
  TOverflowView popup;
  popup.OverPopup = true;
  TOverflowView banner;
  banner.OverBanner = true;
  const TOverflowView away;
  const Step steps[] = {
      {1000, edge, TOverflowAction::None},   {1600, edge, TOverflowAction::None},  // never at the edge
      {2000, inside, TOverflowAction::None},  // the rest starts
      {2500, inside, TOverflowAction::None},  {2501, inside, TOverflowAction::Open},
      {2600, popup, TOverflowAction::None},   {3000, banner, TOverflowAction::None},  // still inside
      {3050, away, TOverflowAction::None},    {3250, away, TOverflowAction::None},
      {3251, away, TOverflowAction::Close},
  };
  for (const Step& s : steps) EXPECT_EQ(t.Check(s.Now, s.View), s.Expected) << "at " << s.Now;

  // Another toolbar's menu closes it at once; while customizing only the
  // toolbar being customized opens, without any hover.
  TOverflowTimer u;
  u.Opened();
  TOverflowView other;
  other.OtherMenuActive = true;
  EXPECT_EQ(u.Check(10, other), TOverflowAction::Close);
  TOverflowView customizing;
  customizing.Customizing = true;
  EXPECT_EQ(u.Check(20, customizing), TOverflowAction::None);
  customizing.BeingCustomized = true;
  EXPECT_EQ(u.Check(30, customizing), TOverflowAction::Open);
  TOverflowView unusable;
  unusable.Usable = false;
  EXPECT_EQ(u.Check(40, unusable), TOverflowAction::Close);
}
