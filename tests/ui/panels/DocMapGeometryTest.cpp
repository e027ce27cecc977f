// The document map's geometry scaled to the screen: truncated, the expand
// box kept odd, and the sizes as given on a screen of 96 pixels per inch.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gdi/Gdi.h"
#include "ui/panels/DocMapGeometry.h"

TEST(DocMapGeometryTest, TheSizesFollowTheScreen) {
  struct TCase {
    int Dpi;
    std::int32_t ExpandBox, LevelIndent, LeftMargin, TopMargin;
  };
  const TCase cases[] = {{120, 11, 27, 8, 6}, {144, 13, 33, 10, 7}, {96, 9, 22, 7, 5}};
  for (const TCase& c : cases) {
    SetDisplayMetrics(0, 0, c.Dpi, c.Dpi);
    RescaleDocMapGeometry();
    const TDocMapGeometry& g = DocMapGeometry();
    EXPECT_EQ(g.ExpandBox, c.ExpandBox) << c.Dpi;
    EXPECT_EQ(g.LevelIndent, c.LevelIndent) << c.Dpi;
    EXPECT_EQ(g.LeftMargin, c.LeftMargin) << c.Dpi;
    EXPECT_EQ(g.TopMargin, c.TopMargin) << c.Dpi;
  }
  SetDisplayMetrics(0, 0, 96, 96);
}
