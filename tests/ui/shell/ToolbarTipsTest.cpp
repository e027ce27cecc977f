// The extended tip's width and place, banner captions and placement, and the
// contents of the toolbar combo boxes.
#include <gtest/gtest.h>

#include "ui/shell/ToolbarComboLists.h"
#include "ui/shell/ToolbarTips.h"

TEST(ToolbarTipsTest, ATipNarrowsWhileItKeepsItsLineCount) {
  // A text of 212 pixels on one line; two lines below that.
  auto oneLine = [](std::int32_t Width) { return Width >= 212 ? 1 : 2; };
  EXPECT_EQ(NarrowTipWidth(300, 100, oneLine), 215);
  // A short text narrows down to the least width and no further.
  EXPECT_EQ(NarrowTipWidth(300, 100, [](std::int32_t) { return 1; }), 100);
  // Three lines at 300 that need four below 260.
  EXPECT_EQ(NarrowTipWidth(300, 100, [](std::int32_t W) { return W >= 260 ? 3 : 4; }), 260);
}

TEST(ToolbarTipsTest, TheTipGoesBelowTheToolbarOrAboveItNearTheBottom) {
  TTipPlaceRequest r;
  r.Monitor = {0, 0, 1280, 1024};
  r.ToolbarOrigin = {100, 50};
  r.ToolbarWidth = 134;
  r.ToolbarHeight = 99;
  r.TipWidth = 215;
  r.TipHeight = 60;
  r.HasOverflow = true;
  r.Banners = true;
  r.OverflowEmpty = false;
  POINT p = PlaceExtendedTip(r);
  EXPECT_EQ(p.x, 100 + 2 + 134);
  EXPECT_EQ(p.y, 50 + 99 + 3);

  // At the screen's right edge it moves left of the toolbar; at the bottom, above.
  r.ToolbarOrigin = {1100, 900};
  p = PlaceExtendedTip(r);
  EXPECT_EQ(p.x, 1100 - 215 - 2);
  EXPECT_EQ(p.y, 900 - 60 - 3);

  // Banners off and nothing in the overflow: at the mouse.
  r.ToolbarOrigin = {100, 50};
  r.Banners = false;
  r.OverflowEmpty = true;
  r.Mouse = {150, 60};
  EXPECT_EQ(PlaceExtendedTip(r).x, 150);

  // A left band: beside the toolbar, under the banner.
  TTipPlaceRequest side = r;
  side.SideBandToolbar = true;
  side.Banners = true;
  side.Banner = {0, 0, 200, 300};
  EXPECT_EQ(PlaceExtendedTip(side).x, 100 + 134 + 3);
  EXPECT_EQ(PlaceExtendedTip(side).y, 303);
}

TEST(ToolbarTipsTest, BannerCaptionsCountTheSelection) {
  TBannerCounts c;
  c.DocumentActive = true;
  struct Case {
    int Index;
    TBannerCounts Counts;
    const char* Caption;
  };
  TBannerCounts onePicture = c, threePictures = c, links = c, multi = c, notes = c, custom = c;
  onePicture.Pictures = 1;
  threePictures.Pictures = 3;
  links.Hyperlinks = 2;
  multi.MultiLevelList = true;
  notes.Footnotes = 2;
  notes.Endnotes = 1;
  custom = threePictures;
  custom.Customizing = true;
  const Case cases[] = {
      {20, onePicture, "Picture"},
      {20, threePictures, "Pictures (3)"},
      {20, custom, "Picture"},
      {11, links, "Hyperlinks (2)"},
      {16, multi, "Bulleted\rOutline List"},
      {17, multi, "Numbered\rOutline List"},
      {22, notes, "Footnotes (2)"},
      {23, notes, "Endnote"},
      {24, notes, "Footnotes (2) &\rEndnotes (1)"},
      {2, threePictures, "Font"},
      {20, TBannerCounts{}, "Picture"},
  };
  for (const Case& k : cases) EXPECT_EQ(BannerCaption(k.Index, k.Counts), k.Caption) << k.Index;
}

TEST(ToolbarTipsTest, TheBannerSitsUnderThePopupAndStaysOnTheScreen) {
  const RECT monitor{0, 0, 1280, 1024};
  auto text = [](std::int32_t) { return SIZE{80, 16}; };
  RECT r = PlaceBanner({100, 40, 234, 140}, monitor, text);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 140);
  EXPECT_EQ(r.right, 234) << "at least as wide as the pop-up";
  EXPECT_EQ(r.bottom, 164);
  auto wide = [](std::int32_t) { return SIZE{300, 32}; };
  r = PlaceBanner({1200, 40, 1280, 140}, monitor, wide);
  EXPECT_EQ(r.right, 1280);
  EXPECT_EQ(r.left, 1280 - 312);
}

TEST(ToolbarTipsTest, ComboBoxListsFollowTheView) {
  EXPECT_EQ(ZoomListItems(TZoomView::Draft).size(), 10u);
  EXPECT_EQ(ZoomListItems(TZoomView::PrintLayout).size(), 13u);
  EXPECT_EQ(ZoomListItems(TZoomView::WrappedDraft).size(), 9u);
  const auto print = ZoomListItems(TZoomView::PrintLayout);
  EXPECT_EQ(print.front(), (TComboItem{"500%", 500}));
  EXPECT_EQ(print[9], (TComboItem{"Page Width", 1 << 16}));
  EXPECT_EQ(ZoomListItems(TZoomView::Draft).back(), (TComboItem{"Text Width", 2 << 16}));

  const auto levels = OutlineLevelItems();
  ASSERT_EQ(levels.size(), 10u);
  EXPECT_EQ(levels[0], (TComboItem{"Body text", 9}));
  EXPECT_EQ(levels[1], (TComboItem{"Level 1", 0}));
  EXPECT_EQ(levels[9], (TComboItem{"Level 9", 8}));

  EXPECT_EQ(FontSizeText(21), "10.5");
  EXPECT_EQ(FontSizeText(24), "12");
  EXPECT_EQ(FontSizeText(1), "0.5");

  // A renamed style refills the list although the count is unchanged.
  const std::vector<TComboItem> items = {{"Heading 1", 1}, {"Normal", 0}};
  EXPECT_FALSE(StyleListNeedsRefill(items, {"Normal", "Heading 1"}));
  EXPECT_TRUE(StyleListNeedsRefill(items, {"Normal", "Title"}));
  EXPECT_TRUE(StyleListNeedsRefill(items, {"normal", "Heading 1"})) << "names compare case-sensitively";
  EXPECT_TRUE(StyleListNeedsRefill(items, {"Normal"}));
  EXPECT_TRUE(StyleListNeedsRefill({{"Heading 1", 0}, {"Normal", 1}}, {"Normal", "Heading 1"}));
}
