// The toolbar image strip: the packed id list, the image lookup with its
// shared images, the strip rescaled to the glyph size (menus included), and
// the order in which a new layout reaches the other windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "ui/framework/controls/ImageList.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"

// Checks that commands find their picture in one long strip of equal cells and that the strip
// follows the chosen button size. The id list fixes the order of the cells: cell 0 matches no
// command, then come ascending command ids, then a tail of extra images. A lookup turns a command
// into a cell index, and the strip and the menu image list both have as many cells as the list has
// ids. Screen, settings and hooks are global, so the tests that change them save them and put them
// back at the end.
TEST(ToolbarImagesTest, ThePackedListIsAscendingWithEveryToolbarCommand) {
  const std::vector<std::int32_t>& ids = ToolbarImageIds();
  // Guards the iterator ranges below, which skip cell 0 and stop before the extras.
  ASSERT_GT(ids.size(), 1u + ExtraToolbarImageCount);
  EXPECT_EQ(ids[0], 0);
  const auto extras = ids.end() - ExtraToolbarImageCount;
  EXPECT_TRUE(std::is_sorted(ids.begin() + 1, extras));
  // Comparing neighbours finds all duplicates because the range is sorted.
  EXPECT_EQ(std::adjacent_find(ids.begin() + 1, extras), extras) << "no id twice";
  for (int k = 0; k < ExtraToolbarImageCount; ++k) EXPECT_EQ(extras[k], FirstExtraToolbarImage + k);

  // Every command a toolbar can hold by default, and the glyph-only ids.
  std::vector<TCommandId> wanted = ClassicToolbarCommands();
  for (int t = 0; t < ToolbarCount; ++t)
    wanted.insert(wanted.end(), DefaultToolbarCommands(t).begin(), DefaultToolbarCommands(t).end());
  for (TCommandId id : {150100, 150101, 150200, 150230, 150231, 150233, 150236, 150237, 150238, 150239, 151120,
                        151121, 151122, 151123, 151130})
    wanted.push_back(id);
  for (TCommandId id = 16120; id <= 16128; ++id) wanted.push_back(id);
  // Above 0 rules out both -1, the answer for no image, and the unused cell 0.
  for (TCommandId id : wanted) EXPECT_GT(GetCommandImageIndex(id), 0) << id;
}

TEST(ToolbarImagesTest, SharedImagesAndGapsAreLookedUp) {
  struct Case {
    TCommandId Id;
    TCommandId SameAs;
  };
  const Case shared[] = {
      {291, 7410},     {4548, 7410},   {8122, 7410},   {4230, 3640},   {4231, 150200}, {4232, 150230},
      {4233, 150233},  {4234, 100},    {4235, 3630},   {4236, 4540},   {4237, 4531},   {4238, 5051},
      {4239, 5052},    {4242, 15900},  {5315, 4534},   {9001, 9000},   {9002, 9000},   {9301, 9300},
      {9302, 9300},    {150234, 9300}, {9502, 9332},   {9503, 9334},   {9560, 9334},   {9504, 9335},
      {9535, 9335},    {9505, 6582},   {9506, 6583},   {9562, 9330},   {9609, 9310},   {12001, 12000},
      {12002, 12000},  {12441, 12440}, {12442, 12440}, {15641, 15662}, {15642, 15663}, {15825, 9508},
      {90402, 90020},  {90403, 90040}, {150232, 5295}, {150235, 9315},
  };
  for (const Case& c : shared) {
    // Checked first, since two commands without an image would both give -1 and compare as equal.
    EXPECT_GT(GetCommandImageIndex(c.SameAs), 0) << c.SameAs;
    EXPECT_EQ(GetCommandImageIndex(c.Id), GetCommandImageIndex(c.SameAs)) << c.Id;
  }
  const std::vector<std::int32_t>& ids = ToolbarImageIds();
  // Reads the list back at the returned index: 9503 lands on the cell of 9334, not on one of its
  // own.
  EXPECT_EQ(ids[static_cast<std::size_t>(GetCommandImageIndex(9503))], 9334);
  // Between two listed ids, and 0 (cell 0 is never a match).
  EXPECT_EQ(GetCommandImageIndex(101), -1);
  EXPECT_EQ(GetCommandImageIndex(0), -1);
  EXPECT_EQ(GetCommandImageIndex(-5), -1);
  EXPECT_EQ(GetCommandImageIndex(1000000034), -1);
  // Extras are found by position: number 22 lies 22 cells after the start of the tail.
  EXPECT_EQ(GetCommandImageIndex(1000000022), static_cast<std::int32_t>(ids.size()) - ExtraToolbarImageCount + 22);
}

TEST(ToolbarImagesTest, TheStripIsRescaledToTheGlyphSize) {
  const TToolbarScreen saved = ToolbarScreen();
  // Fixed, so the expected glyph sizes do not depend on the resolution of the screen.
  ToolbarScreen().PixelsPerInch = 96;
  const auto cells = static_cast<std::int32_t>(ToolbarImageIds().size());
  struct Case {
    std::int32_t Size;
    std::int32_t Glyph;
  };
  for (const Case c : {Case{1, 24}, Case{0, 20}, Case{2, 28}}) {
    LoadToolbarImages(true, c.Size);
    EXPECT_EQ(ToolbarMetrics().Glyph, c.Glyph);
    EXPECT_EQ(ToolbarStrip().Width, c.Glyph * cells);
    // The strip stays 24 high even for glyphs of 20, while the single glyph drawn below measures
    // 20 by 20.
    EXPECT_EQ(ToolbarStrip().Height, std::max(24, c.Glyph));
    TBitmap glyph;
    DrawCommandGlyph(12120, glyph);
    EXPECT_EQ(glyph.GetWidth(), c.Glyph);
    EXPECT_EQ(glyph.GetHeight(), c.Glyph);
    // Menus draw the same cells at the same size.
    TImageList& menus = ToolbarGlyphs();
    EXPECT_EQ(menus.Width, c.Glyph);
    EXPECT_EQ(menus.Count(), cells);
  }
  // The screen goes back before the reload, so the strip is built for the real resolution again.
  ToolbarScreen() = saved;
  LoadToolbarImages(true, 1);
}

TEST(ToolbarImagesTest, ANewLayoutReachesTheOtherWindowsAfterTheGlyphs) {
  TToolbarSettings& s = CurrentToolbarSettings();
  const std::uint8_t size = s.ButtonSize;
  const TToolbarLayoutHooks saved = ToolbarLayoutHooks();
  // Without the Control Board (or any other owner) the steps are skipped.
  ToolbarLayoutHooks() = {};
  s.ButtonSize = 2;
  ApplyToolbarLayout();
  EXPECT_EQ(ToolbarMetrics().Glyph, 28);

  std::vector<std::string> calls;
  ToolbarLayoutHooks().RefreshControlBoard = [&] {
    // The glyph size is read while the hook runs, so "board at 20" shows that the new size was
    // already in place; a call made too early would still report 28.
    calls.push_back("board at " + std::to_string(ToolbarMetrics().Glyph));
  };
  ToolbarLayoutHooks().FreeOtherToolbars = [&] { calls.push_back("free toolbars"); };
  ToolbarLayoutHooks().RelayoutDocBar = [&] { calls.push_back("document bar"); };
  s.ButtonSize = 0;
  ApplyToolbarLayout();
  EXPECT_EQ(calls, (std::vector<std::string>{"board at 20", "free toolbars", "document bar"}));

  // The hooks go back before the last layout, which then runs with the former hooks and size and
  // no longer writes into calls.
  ToolbarLayoutHooks() = saved;
  s.ButtonSize = size;
  ApplyToolbarLayout();
}
