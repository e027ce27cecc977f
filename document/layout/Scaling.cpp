/*
 * Turns layout values into scaled ones and back through one multiplication or division with halves
 * rounded up, while the public functions only pick which zoom member takes part.
 */
#include "document/layout/Scaling.h"

namespace {

std::int32_t scaleBy(std::int32_t V, const TLayoutZoom* Zoom, bool Vertical) {
  if (V < 0) return 1 - scaleBy(1 - V, Zoom, Vertical);
  if (!Zoom || !Zoom->ScreenMeasure) return V * 8;
  const std::int64_t z = Vertical ? Zoom->Vertical : Zoom->Horizontal;
  return static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(V) * z, 100));
}

std::int32_t unscaleBy(std::int32_t V, const TLayoutZoom* Zoom, bool Vertical) {
  // The mirror passes on 1 - V, which is 2 or more, so DivRoundHalfUp gets the non-negative
  // numerator it needs.
  if (V < 0) return 1 - unscaleBy(1 - V, Zoom, Vertical);
  if (!Zoom || !Zoom->ScreenMeasure) return static_cast<std::int32_t>(DivRoundHalfUp(V, 8));
  std::int64_t z = Vertical ? Zoom->Vertical : Zoom->Horizontal;
  // A zoom of zero or less cannot be divided by and counts as 100.
  if (z <= 0) z = 100;
  return static_cast<std::int32_t>(DivRoundHalfUp(static_cast<std::int64_t>(V) * 100, z));
}

}  // namespace

std::int32_t ScaleLayoutX(std::int32_t V, const TLayoutZoom* Zoom) { return scaleBy(V, Zoom, true); }
std::int32_t ScaleLayoutY(std::int32_t V, const TLayoutZoom* Zoom) { return scaleBy(V, Zoom, false); }
std::int32_t UnscaleLayoutX(std::int32_t V, const TLayoutZoom* Zoom) { return unscaleBy(V, Zoom, true); }
std::int32_t UnscaleLayoutY(std::int32_t V, const TLayoutZoom* Zoom) { return unscaleBy(V, Zoom, false); }
std::int32_t UnscaleLayout8(std::int32_t V) { return unscaleBy(V, nullptr, true); }
