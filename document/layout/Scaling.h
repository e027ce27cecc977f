#pragma once
// Conversions between the zoom-independent layout grid and the zoomed screen.
//
// Lines are built in layout units, one eighth of a layout pixel: measuring
// fonts are made eight times as large as shown. Without a zoom, or while no
// screen measurement runs, the functions work on the factor 8; while a line is
// measured for the screen they work on the zoom pair instead.
//
// Mind the names: ScaleLayoutX and UnscaleLayoutX (like TDoc::TwipsToPixelsX)
// serve VERTICAL quantities (font sizes, kerning thresholds, ascents, object
// heights) and follow the vertical zoom; the Y forms serve horizontal ones
// (indents, tab stops, letter spacing, object widths) and follow the
// horizontal zoom. The names are kept as the rest of the program knows them.
//
// Halves round up; negative values mirror around one half: f(V) for V < 0 is
// 1 - f(1 - V), so ScaleLayoutX(-1) is -15 and UnscaleLayoutX(-15) is -1.
#include <cstdint>

struct TLayoutZoom {
  std::int32_t Vertical = 100;    // the zoom the user sets
  std::int32_t Horizontal = 100;  // equal on screen; differs for unequal printer resolutions
  bool ScreenMeasure = false;     // set only while a line is measured for the screen
};

std::int32_t ScaleLayoutX(std::int32_t V, const TLayoutZoom* Zoom = nullptr);
std::int32_t ScaleLayoutY(std::int32_t V, const TLayoutZoom* Zoom = nullptr);
std::int32_t UnscaleLayoutX(std::int32_t V, const TLayoutZoom* Zoom = nullptr);
std::int32_t UnscaleLayoutY(std::int32_t V, const TLayoutZoom* Zoom = nullptr);
std::int32_t UnscaleLayout8(std::int32_t V);

// Integer division of a non-negative numerator, halves rounded up.
inline std::int64_t DivRoundHalfUp(std::int64_t N, std::int64_t D) { return (N + D / 2) / D; }
