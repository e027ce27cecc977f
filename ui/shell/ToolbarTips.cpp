// The extended tip's width and place, the banner's caption and place.
#include "ui/shell/ToolbarTips.h"

#include <algorithm>
#include <cstdio>

#include "core/texts/UITexts.h"
#include "ui/shell/Toolbars.h"

// Pure arithmetic and text for the shared tip and banner: the state comes in as arguments, and
// nothing is kept between calls. NarrowTipWidth trades width against line count through LinesAt;
// with 200 and a least width of 120, two lines throughout give 120. PlaceExtendedTip takes the
// pop-up's and banner's rectangles as input, so those must be settled first. BannerCaption makes
// text whose size PlaceBanner learns from Measure.
std::int32_t NarrowTipWidth(std::int32_t StartWidth, std::int32_t LeastWidth,
                            const std::function<std::int32_t(std::int32_t)>& LinesAt) {
  std::int32_t width = StartWidth;
  const std::int32_t lines = LinesAt(width);
  while (width >= LeastWidth + 5) {
    width -= 5;
    if (LinesAt(width) > lines) {
      width += 5;
      break;
    }
  }
  return width;
}

POINT PlaceExtendedTip(const TTipPlaceRequest& R) {
  const std::int32_t x0 = R.ToolbarOrigin.x, y0 = R.ToolbarOrigin.y;
  POINT p{};
  if (R.SideBandToolbar && R.HasOverflow && !R.Palette) {
    p.x = R.BandAtLeft ? x0 + R.ToolbarWidth + 3 : x0 - R.TipWidth - 3;
    // Below the banner or pop-up when one can be in the way, otherwise level with the mouse; both
    // keep 30 pixels free at the monitor's bottom.
    if ((R.Banners || !R.OverflowEmpty) && (!R.Customizing || R.BeingCustomized)) {
      p.y = (R.Banners ? R.Banner.bottom : R.Popup.bottom) + 3;
      if (p.y + R.TipHeight > R.Monitor.bottom - 30) p.y = R.Popup.top - R.TipHeight - 3;
    } else {
      p.y = std::min<std::int32_t>(R.Mouse.y, R.Monitor.bottom - R.TipHeight - 30);
    }
    return p;
  }
  const bool atMouse = R.ClassicSingleToolbar || (R.HasOverflow && !R.Banners && R.OverflowEmpty);
  if (atMouse) {
    p.x = R.Mouse.x;
  } else {
    std::int32_t width = R.ToolbarWidth;
    // A banner wider than the toolbar pushes the tip further right, so that the two do not
    // overlap.
    if (R.PopupOpen && R.BannerShown) width = std::max<std::int32_t>(width, R.Banner.right - R.Banner.left);
    p.x = x0 + 2 + width;
  }
  if (p.x + R.TipWidth > R.Monitor.right) p.x = x0 - R.TipWidth - 2;
  p.y = R.Palette ? y0 : y0 + R.ToolbarHeight + 3;
  if (R.ClassicSingleToolbar && R.PopupOpen) p.y += R.Popup.bottom - R.Popup.top;
  // This comes after the flip to the left side, which can give an x beyond the monitor's left
  // edge.
  p.x = std::max<std::int32_t>(p.x, R.Monitor.left);
  if (p.y + R.TipHeight > R.Monitor.bottom - 30) p.y = y0 - R.TipHeight - 3;
  return p;
}

namespace {
std::string format(const char* Format, std::int32_t A, std::int32_t B = 0) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, Format, A, B);
  return buffer;
}
}  // namespace

std::string BannerCaption(int Index, const TBannerCounts& C) {
  if (Index < 0 || Index >= ToolbarCount) return {};
  const std::string name(ToolbarNames[static_cast<std::size_t>(Index)]);
  if (C.Customizing || !C.DocumentActive) return name;
  switch (Index) {
    case 11:
      return C.Hyperlinks >= 2 ? format("Hyperlinks (%d)", C.Hyperlinks) : name;
    case 16:
      return C.MultiLevelList ? "Bulleted\rOutline List" : name;
    case 17:
      return C.MultiLevelList ? "Numbered\rOutline List" : name;
    case 20:
      return C.Pictures >= 2 ? format("Pictures (%d)", C.Pictures) : name;
    case 21:
      return C.HorizontalLines >= 2 ? format("Horizontal\rLines (%d)", C.HorizontalLines) : name;
    case 22:
      return C.Footnotes >= 2 ? format("Footnotes (%d)", C.Footnotes) : name;
    case 23:
      return C.Endnotes >= 2 ? format("Endnotes (%d)", C.Endnotes) : name;
    case 24:
      // Both counts are shown even at 0 or 1, unlike the captions above, which need at least 2.
      return format("Footnotes (%d) &\rEndnotes (%d)", C.Footnotes, C.Endnotes);
    default:
      return name;
  }
}

RECT PlaceBanner(const RECT& Popup, const RECT& Monitor, const std::function<SIZE(std::int32_t)>& Measure) {
  RECT r{Popup.left, Popup.bottom, Monitor.right, Popup.bottom};
  const SIZE size = Measure(std::max<std::int32_t>(0, r.right - r.left));
  r.right = r.left + size.cx + 12;
  r.bottom = r.top + size.cy + 8;
  // The banner is at least as wide as the pop-up: with a pop-up from 100 to 300 and a caption 180
  // wide, 292 becomes 300. The shift below must use this final width.
  r.right = std::max(r.right, Popup.right);
  if (r.right > Monitor.right) {
    const std::int32_t shift = r.right - Monitor.right;
    r.left -= shift;
    r.right -= shift;
  }
  r.left = std::max(r.left, Monitor.left);
  return r;
}
