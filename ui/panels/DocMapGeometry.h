#pragma once
// The document map's geometry in pixels: the expand box, the indent of a
// level and the margins of the rows. The values are given for 96 pixels per
// inch; RescaleDocMapGeometry scales them to the screen once at start-up
// (the expand box stays odd, so its "+" and "-" have a middle pixel).
#include <cstdint>

struct TDocMapGeometry {
  std::int32_t ExpandBox = 9;
  std::int32_t LevelIndent = 22;
  std::int32_t LeftMargin = 7;
  std::int32_t TopMargin = 5;
};

const TDocMapGeometry& DocMapGeometry();
void RescaleDocMapGeometry();
