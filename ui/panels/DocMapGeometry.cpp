// The document map's geometry, scaled to the screen once.
#include "ui/panels/DocMapGeometry.h"

#include "core/graphics/Bitmap.h"

namespace {
TDocMapGeometry geometry;
}  // namespace

const TDocMapGeometry& DocMapGeometry() { return geometry; }

void RescaleDocMapGeometry() {
  const TDocMapGeometry at96;
  geometry.ExpandBox = ScaleOddByScreenDpi(at96.ExpandBox);
  geometry.LevelIndent = ScaleByScreenDpi(at96.LevelIndent);
  geometry.LeftMargin = ScaleByScreenDpi(at96.LeftMargin);
  geometry.TopMargin = ScaleByScreenDpi(at96.TopMargin);
}
