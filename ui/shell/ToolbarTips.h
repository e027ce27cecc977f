#pragma once
// The two pop-up windows every toolbar shares, as far as they are arithmetic:
// the extended tip's width and place, and the banner's caption and place.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/window/WinGeometry.h"

// The extended tip's width: from StartWidth, narrowed in steps of 5 while the
// text keeps the number of lines it needs at the start width, never below
// LeastWidth. LinesAt gives the lines the text needs at a width.
std::int32_t NarrowTipWidth(std::int32_t StartWidth, std::int32_t LeastWidth,
                            const std::function<std::int32_t(std::int32_t)>& LinesAt);

struct TTipPlaceRequest {
  RECT Monitor{};
  POINT ToolbarOrigin{};  // screen origin of the toolbar (X0, Y0)
  std::int32_t ToolbarWidth = 0;
  std::int32_t ToolbarHeight = 0;
  std::int32_t TipWidth = 0;
  std::int32_t TipHeight = 0;
  POINT Mouse{};
  // A band toolbar with an overflow while the band is at the left or right.
  bool SideBandToolbar = false;
  bool BandAtLeft = true;
  bool Banners = false;
  bool OverflowEmpty = true;  // its overflow bar is empty or missing
  bool HasOverflow = false;
  bool Customizing = false;
  bool BeingCustomized = false;
  bool PopupOpen = false;
  RECT Popup{};  // the pop-up's screen rectangle while open
  RECT Banner{};  // the banner's screen rectangle while shown
  bool BannerShown = false;
  bool ClassicSingleToolbar = false;
  bool Palette = false;  // the customize dialog's palette
};
POINT PlaceExtendedTip(const TTipPlaceRequest& R);

// What the banner needs of the active document's selection.
struct TBannerCounts {
  bool DocumentActive = false;
  bool Customizing = false;
  std::int32_t Hyperlinks = 0;
  bool MultiLevelList = false;
  std::int32_t Pictures = 0;
  std::int32_t HorizontalLines = 0;
  std::int32_t Footnotes = 0;
  std::int32_t Endnotes = 0;
};
// The banner's caption for toolbar Index ("\r" where it breaks).
std::string BannerCaption(int Index, const TBannerCounts& Counts);

// The banner's screen rectangle under the pop-up rectangle Popup: Measure
// gives the size of the caption word-wrapped within a width.
RECT PlaceBanner(const RECT& Popup, const RECT& Monitor, const std::function<SIZE(std::int32_t MaxWidth)>& Measure);
