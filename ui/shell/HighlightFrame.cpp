// The personalization highlight frame (see HighlightFrame.h).
#include "ui/shell/HighlightFrame.h"

#include "core/graphics/Graphics.h"
#include "core/ui/Scaling.h"
#include "ui/framework/controls/Control.h"

// Keeps the bits that say which parts are framed, and draws the frame as nested one-pixel
// rectangles, moved from screen to canvas coordinates.
std::uint8_t& PersonalizeHighlight() {
  static std::uint8_t bits = 0;
  return bits;
}

std::int32_t HighlightFrameRings() { return ScaleUI(3) + 1; }

void DrawHighlightFrame(TControl& Control, POINT Origin, TCanvas& Canvas) {
  const POINT at = Control.ClientToScreenPoint(POINT{0, 0});
  const std::int32_t left = at.x - Origin.x, top = at.y - Origin.y;
  Canvas.Brush->WriteColor(0x0000FF);
  // Ring k shrinks by k on all four sides: a control 100 wide at 10 spans 13 to 107 for k = 3.
  for (std::int32_t k = 0; k < HighlightFrameRings(); ++k)
    Canvas.FrameRect(RECT{left + k, top + k, left + Control.Width - k, top + Control.Height - k});
}
