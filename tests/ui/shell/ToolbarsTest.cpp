// Toolbar layouts: the stored record read back with its bounds, the layout
// queries and the colours derived from the toolbar background.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ui/shell/Toolbars.h"

namespace {

// A 96-dpi screen of 1280 pixels with 17-pixel scroll bars, and the metrics
// of the normal, compact button size.
class ToolbarLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedScreen_ = ToolbarScreen();
    savedMetrics_ = ToolbarMetrics();
    ToolbarScreen() = {1280, 17, 96};
    ToolbarMetrics() = ComputeToolbarMetrics(1, true);
  }
  void TearDown() override {
    ToolbarScreen() = savedScreen_;
    ToolbarMetrics() = savedMetrics_;
  }

 private:
  TToolbarScreen savedScreen_;
  TToolbarMetrics savedMetrics_;
};

struct Record {
  std::uint16_t Tag;
  std::vector<std::int32_t> Values;
};

std::vector<std::uint8_t> Pack(const std::vector<Record>& Records) {
  std::vector<std::uint8_t> out;
  for (const Record& r : Records) {
    const std::size_t length = r.Values.size() * 4;
    out.insert(out.end(), {static_cast<std::uint8_t>(r.Tag), static_cast<std::uint8_t>(r.Tag >> 8),
                           static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)});
    for (std::int32_t v : r.Values)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
  }
  return out;
}

TToolbarSettings Read(std::uint8_t Style, const std::vector<Record>& Records) {
  TToolbarSettings s(Style);
  const std::vector<std::uint8_t> bytes = Pack(Records);
  s.LoadFromBytes(bytes.data(), bytes.size());
  return s;
}

}  // namespace

TEST_F(ToolbarLayoutTest, ANeverCustomizedLayoutIsStoredEmptyAndReadsAsTheDefaults) {
  TToolbarSettings s(0);
  s.BackgroundColor = 0x123456;  // changed without marking the layout customized
  EXPECT_TRUE(s.SaveToBytes().empty());

  TToolbarSettings back(0);
  back.LoadFromBytes(nullptr, 0);
  EXPECT_FALSE(back.Customized);
  EXPECT_EQ(back.BackgroundColor, 0xFFFFFF);
  EXPECT_EQ(back.DisabledToolbars, (std::vector<std::int32_t>{7, 8, 9}));

  // The default button size follows the screen: 1280 pixels at 96 dpi is small.
  EXPECT_EQ(back.ButtonSize, 0);
  ToolbarScreen().Width = 1600;
  EXPECT_EQ(TToolbarSettings(0).ButtonSize, 1);
  EXPECT_EQ(TToolbarSettings(1).ButtonSize, 0) << "the classic style is always small";
}

TEST_F(ToolbarLayoutTest, StoredOptionsOutsideTheirBoundsReadAsTheStyleDefaults) {
  struct Case {
    std::uint8_t Style;
    std::uint16_t Tag;
    std::int32_t Stored;
    std::int32_t Expected;
  };
  const Case cases[] = {
      {0, 10, 7, 1},  {1, 10, 7, 4},  {0, 10, 4, 4},  {0, 10, 0x0103, 3},  // brightness: low byte, above 4 default
      {0, 20, 0, 3},  {0, 20, 6, 3},  {1, 20, 0, 2},  {1, 20, 6, 2},  {0, 20, 5, 5},  // rows 1..5
      {0, 35, 5, 2},  {0, 35, 1, 1},  // button size at most 2
  };
  for (const Case& c : cases) {
    const TToolbarSettings s = Read(c.Style, {{c.Tag, {c.Stored}}});
    const std::int32_t got = c.Tag == 10 ? s.IconBrightness : c.Tag == 20 ? s.CommandRows : s.ButtonSize;
    EXPECT_EQ(got, c.Expected) << "style " << int(c.Style) << " tag " << c.Tag << " stored " << c.Stored;
    EXPECT_TRUE(s.Customized);
  }
}

TEST_F(ToolbarLayoutTest, StoredWidthsAndRowsKeepOnlyWhatTheLayoutCanUse) {
  // Toolbar numbers: 1 "File" (index 0), 26 "Help" (index 28), 99 none.
  const TToolbarSettings s = Read(0, {{70, {1, 30, 2, 36, 26, 200, 99, 400, 3, 1000000}},
                                      {75, {1, 0, 2, 4, 26, 3, 4, 1000000}},
                                      {100, {20}}});
  EXPECT_EQ(s.ToolbarWidths[0], 0) << "30 is below the least toolbar width";
  EXPECT_EQ(s.ToolbarWidths[1], 36);
  EXPECT_EQ(s.ToolbarWidths[28], 0) << "Help has no stored width";
  EXPECT_EQ(s.ToolbarWidths[2], 1280) << "no wider than the screen";
  EXPECT_EQ(s.SideRows[0], 0);
  EXPECT_EQ(s.SideRows[1], 4);
  EXPECT_EQ(s.SideRows[28], 0);
  EXPECT_EQ(s.SideRows[3], 100) << "side rows are limited to 100";
  EXPECT_EQ(s.SideBandWidth, 36);
  EXPECT_EQ(Read(0, {{100, {5000}}}).SideBandWidth, 1280);

  // A width of 30 falls back to the default width of the toolbar's column.
  EXPECT_EQ(s.GetToolbarWidth(0), 134);
}

TEST_F(ToolbarLayoutTest, ListsDisabledToolbarsAndTruncatedOrUnknownRecords) {
  // Two command lists for "Edit": the first wins; unknown tags are skipped.
  TToolbarSettings s = Read(0, {{80, {2, 3840, 3860}}, {999, {1, 2, 3}}, {80, {2, 100}}, {40, {3, 27, 99, 5}}});
  EXPECT_TRUE(s.HasOwnCommands[1]);
  EXPECT_EQ(s.CommandsOf(1), (std::vector<TCommandId>{3840, 3860}));
  EXPECT_EQ(s.DisabledToolbars, (std::vector<std::int32_t>{2, 4})) << "the document bar (27) is never disabled";

  // A record that runs past the end stops the reading with what was read.
  std::vector<std::uint8_t> bytes = Pack({{50, {0}}, {90, {0x112233}}});
  bytes.resize(bytes.size() - 1);
  TToolbarSettings t(0);
  t.LoadFromBytes(bytes.data(), bytes.size());
  EXPECT_FALSE(t.Banners);
  EXPECT_EQ(t.BackgroundColor, 0xFFFFFF);

  // A combo-box block whose length is no multiple of 12 is ignored.
  std::vector<std::uint8_t> combo = Pack({{110, {3, 212100, 90}}});
  combo.push_back(0);
  combo[2] = 13;
  TToolbarSettings u(0);
  u.LoadFromBytes(combo.data(), combo.size());
  EXPECT_TRUE(u.ComboWidths.empty());
}

TEST_F(ToolbarLayoutTest, ACustomizedLayoutRoundTripsInTagOrder) {
  TToolbarSettings s(0);
  s.Customized = true;
  s.CustomizeContextToolbars = true;
  s.IconBrightness = 3;
  s.CommandRows = 2;
  s.CompactSpacing = false;
  s.ButtonSize = 2;
  s.DisabledToolbars = {13, 8, 1};
  s.Banners = false;
  s.ToolbarWidths[4] = 300;
  s.SideRows[2] = 5;
  s.CommandLists[0] = {100, 150100, 120};
  s.HasOwnCommands[0] = true;
  s.BackgroundColor = 0x202020;
  s.SideBandWidth = 200;
  s.SetComboBoxWidth(2, 212100, 150);

  const std::vector<std::uint8_t> bytes = s.SaveToBytes();
  std::vector<std::uint16_t> tags;
  for (std::size_t p = 0; p + 4 <= bytes.size(); p += 4 + (bytes[p + 2] | bytes[p + 3] << 8))
    tags.push_back(static_cast<std::uint16_t>(bytes[p] | bytes[p + 1] << 8));
  EXPECT_EQ(tags, (std::vector<std::uint16_t>{5, 10, 20, 30, 35, 40, 50, 60, 70, 75, 80, 90, 100, 110}));

  TToolbarSettings back(0);
  back.LoadFromBytes(bytes.data(), bytes.size());
  EXPECT_TRUE(back.Customized);
  EXPECT_TRUE(back.CustomizeContextToolbars);
  EXPECT_EQ(back.IconBrightness, 3);
  EXPECT_EQ(back.CommandRows, 2);
  EXPECT_FALSE(back.CompactSpacing);
  EXPECT_EQ(back.ButtonSize, 2);
  EXPECT_EQ(back.DisabledToolbars, (std::vector<std::int32_t>{1, 8, 13})) << "written in index order";
  EXPECT_FALSE(back.Banners);
  EXPECT_EQ(back.ToolbarWidths, s.ToolbarWidths);
  EXPECT_EQ(back.SideRows, s.SideRows);
  EXPECT_EQ(back.CommandsOf(0), s.CommandLists[0]);
  EXPECT_EQ(back.BackgroundColor, 0x202020);
  EXPECT_EQ(back.SideBandWidth, 200);
  EXPECT_EQ(back.GetComboBoxWidth(2, 212100), 150);

  // Toolbar 13 "Index" is stored under number 28.
  TToolbarSettings only13(0);
  only13.Customized = true;
  only13.DisabledToolbars = {13};
  const std::vector<std::uint8_t> b13 = only13.SaveToBytes();
  const std::vector<std::uint8_t> expected40 = Pack({{40, {28}}});
  EXPECT_NE(std::search(b13.begin(), b13.end(), expected40.begin(), expected40.end()), b13.end());
}

TEST_F(ToolbarLayoutTest, WidthQueriesFollowTheCommandsAndTheScreen) {
  TToolbarSettings s(0);
  const TToolbarMetrics& m = ToolbarMetrics();
  ASSERT_EQ(m.Button, 30);
  ASSERT_EQ(m.Spacing, 2);
  ASSERT_EQ(m.Narrow, 11);

  // A stored width below the widest item (the style box, 128 in this column)
  // is raised to it plus the spacing.
  s.ToolbarWidths[3] = 40;
  EXPECT_EQ(s.GetToolbarMinWidth(3), 128 + 2 * 2 + 2);
  EXPECT_EQ(s.GetToolbarWidth(3), 134);
  // The widest item of "Help" is a split button.
  EXPECT_EQ(s.GetToolbarMinWidth(28), 30 + 11 + 2 * 2 + 2);
  EXPECT_EQ(s.GetToolbarWidth(29), 270);

  // The classic style's single toolbar is sized from the metrics.
  TToolbarSettings classic(1);
  EXPECT_EQ(classic.GetToolbarWidth(7), 20 * 30 + 15 * 11 + 26 * 2 + 2);
  EXPECT_EQ(s.GetToolbarWidth(7), 150);

  // Combo-box widths: the last record, at least two scroll bars, at most a
  // quarter of the screen; an id that is no combo box has none.
  s.SetComboBoxWidth(2, 212100, 1000);
  EXPECT_EQ(s.GetComboBoxWidth(2, 212100), 320);
  s.SetComboBoxWidth(2, 212100, 10);
  EXPECT_EQ(s.GetComboBoxWidth(2, 212100), 34);
  EXPECT_EQ(s.ComboWidths.size(), 1u);
  s.SetComboBoxWidth(2, 212100, 0);
  EXPECT_EQ(s.GetComboBoxWidth(2, 212100), 93);
  EXPECT_EQ(s.GetComboBoxWidth(2, 3840), 0);

  EXPECT_EQ(s.GetSideBandWidth(), 143);
  EXPECT_EQ(s.GetSideToolbarRows(5), 2);
  s.SideRows[5] = 4;
  EXPECT_EQ(s.GetSideToolbarRows(5), 4);
}

TEST_F(ToolbarLayoutTest, DarkBackgroundsSwitchTheInterfaceColours) {
  EXPECT_TRUE(IsDarkColor(RGB(80, 80, 80)));
  EXPECT_FALSE(IsDarkColor(RGB(81, 80, 80)));
  EXPECT_FALSE(IsDarkColor(RGB(80, 80, 81)));

  // Light: a white toolbar keeps white; its menu shade is 90 %.
  const TToolbarColors light = ComputeToolbarColors(0xFFFFFF, 0xFFFFFF);
  EXPECT_FALSE(light.Dark);
  EXPECT_EQ(light.Interface[0], 0x000000);
  EXPECT_EQ(light.Interface[9], 0xFF8080);
  EXPECT_EQ(light.MenuShade, TColor(RGB(229, 229, 229)));
  // Black moved away from the shade: t = -687 -> -78, d = -2, limited at 0.
  EXPECT_EQ(light.MenuText, 0x000000);

  // Dark: the base colour of RGB(40, 40, 40) and the lifted menu shade.
  const TToolbarBackground base = ComputeToolbarBackground(RGB(40, 40, 40));
  EXPECT_EQ(base.Color, RGB(73, 73, 73)) << "40 x 0.843 + 0.157 x 255 truncated";
  EXPECT_EQ(GetToolbarBaseColorFor(RGB(40, 40, 40)), base.Color);
  EXPECT_EQ(GetToolbarBaseColorFor(RGB(200, 10, 10)), TColor(RGB(200, 10, 10)));
  const TToolbarColors dark = ComputeToolbarColors(RGB(40, 40, 40), base.Color);
  EXPECT_TRUE(dark.Dark);
  EXPECT_EQ(dark.Interface[0], 0xF0F0F0);
  EXPECT_EQ(dark.MenuShade, TColor(RGB(121, 121, 121)));
  // 0xF0F0F0 against 121: t = 357 -> 408, d = 13.
  EXPECT_EQ(dark.MenuText, TColor(RGB(253, 253, 253)));
  EXPECT_EQ(MoveColorAwayFrom(RGB(100, 100, 100), RGB(100, 100, 100)), TColor(RGB(125, 125, 125)));
}

TEST(ToolbarConstantsTest, AScreenNotAt96DpiScalesEveryLayoutConstant) {
  const TToolbarScreen savedScreen = ToolbarScreen();
  const TToolbarLayoutConstants saved = ToolbarLayoutConstants();
  ToolbarScreen().PixelsPerInch = 144;
  RescaleToolbarLayoutConstants();
  const TToolbarLayoutConstants& c = ToolbarLayoutConstants();
  EXPECT_EQ(c.LeastToolbarWidth, 54);
  EXPECT_EQ(c.TipStartWidth, 450);
  EXPECT_EQ(c.TipLeastWidth, 150);
  EXPECT_EQ(c.ComboPreviewHeights[1], 45);  // the style list's preview
  EXPECT_EQ(c.ComboPreviewHeights[3], 75);  // the font list's
  EXPECT_EQ(c.ComboWidths[0][0], 90);
  EXPECT_EQ(c.SideBandWidths[0], 219);
  ToolbarLayoutConstants() = saved;
  ToolbarScreen() = savedScreen;
}
