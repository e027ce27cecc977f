#pragma once
// Where the band puts its toolbars: one after the other along its length,
// neighbours sharing their edge line, scrolled by two arrow buttons when the
// switched-on toolbars do not fit, and Help held at the end of a top band.
// The band control (CommandBar.h) applies the result to its windows.
#include <array>
#include <cstdint>

#include "ui/shell/Toolbars.h"

struct TBandRequest {
  // Each toolbar's length along the band: its width at the top, its height
  // at the side.
  std::array<std::int32_t, ToolbarCount> Lengths{};
  std::uint32_t VisibleSet = 0;  // bit i: toolbar i is switched on
  std::int32_t BandLength = 0;  // width at the top, height at the side
  bool Side = false;
  std::int32_t FrameWidth = 0;  // F: the window frame in full screen
  std::int32_t ScrollButtonLength = 24;
  std::int32_t FirstShown = 0;
};

struct TBandPlacement {
  bool Shown = false;
  std::int32_t Pos = 0;
  std::int32_t Length = 0;
};

struct TBandLayout {
  std::array<TBandPlacement, ToolbarCount> Toolbars{};
  bool Scrolling = false;
  std::int32_t FirstShown = 0;
  bool BackEnabled = false;
  bool ForwardEnabled = false;
  // How far Help's controls move right from their home positions.
  std::int32_t HelpShift = 0;
  std::int32_t Lead = 0;
  std::int32_t Available = 0;
};

TBandLayout ArrangeBand(const TBandRequest& Request);
// FirstShown after a click on the back (Forward false) or forward button.
std::int32_t ScrollBandFirstShown(std::int32_t FirstShown, bool Forward, std::uint32_t VisibleSet);
