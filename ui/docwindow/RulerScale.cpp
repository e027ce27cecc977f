// The rulers' measurement scale and the places of its numbers and ticks.
#include "ui/docwindow/RulerScale.h"

#include <cmath>
#include <cstdio>

#include "core/text/Units.h"

namespace {

// Turns a measurement unit and a zoom into ruler marks. ComputeRulerScale picks a row of the table
// and widens the labelled step until numbers have room, then thins the ticks. RulerMarks takes
// that scale and walks outwards from the origin, placing rounded pixel positions.
struct TUnitScale {
  std::int32_t Step, LabelMinimum, Subdivisions, TickMinimum;
};
constexpr TUnitScale UnitScales[5] = {
    {100, 16, 4, 6},    // cm
    {100, 16, 8, 6},    // inch
    {3600, 20, 6, 6},   // pt
    {600, 16, 6, 6},    // pica
    {2000, 16, 10, 6},  // mm
};

// Repeated calls thin the ticks: 8, 4, 2, 1 or 10, 5, 2, 1. The caller reads 1 as no ticks.
std::int32_t fewer(std::int32_t Count) {
  if (Count == 4 || Count == 6) return 2;
  if (Count == 8) return 4;
  return Count / 2;
}

std::string number(std::int64_t Hundredths) {
  if (Hundredths % 100 == 0) return std::to_string(Hundredths / 100);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(Hundredths) / 100.0);
  return buf;
}

}  // namespace

TRulerScale ComputeRulerScale(std::uint8_t Unit, double PixelsPerInch) {
  if (Unit > 4) Unit = 4;
  const TUnitScale& u = UnitScales[Unit];
  TRulerScale s;
  s.Unit = Unit;
  auto pixels = [&](std::int32_t Twips) { return Twips * PixelsPerInch / 1440.0; };
  s.Step = u.Step;
  s.StepTwips = Units100ToTwips(s.Step, Unit);
  s.StepPixels = pixels(s.StepTwips);
  // At 12 pixels per inch an inch step of 12 pixels is below 16, so it doubles to 200 (24 pixels).
  // A zero scale would never grow, hence the second test; the third keeps Step from overflowing.
  while (s.StepPixels < u.LabelMinimum && s.StepPixels > 0 && s.Step < (1 << 28)) {
    s.Step *= 2;
    s.StepTwips = Units100ToTwips(s.Step, Unit);
    s.StepPixels = pixels(s.StepTwips);
  }
  // The count follows the unit's own step, whatever the doubling above.
  const double unitStepPixels = pixels(Units100ToTwips(u.Step, Unit));
  std::int32_t count = u.Subdivisions;
  while (count >= 2 && unitStepPixels / count < u.TickMinimum) count = fewer(count);
  s.Subdivisions = count >= 2 ? count : 0;
  s.SubdivisionPixels = s.Subdivisions ? unitStepPixels / s.Subdivisions : 0;
  return s;
}

std::vector<TRulerMark> RulerMarks(const TRulerScale& Scale, std::int32_t Origin, std::int32_t Start,
                                   std::int32_t End, bool Backward) {
  std::vector<TRulerMark> marks;
  // Without a positive step the walk would never pass its limit.
  if (Scale.StepPixels <= 0) return marks;
  const bool longTicks = Scale.Unit == 0 || Scale.Unit == 1 || Scale.Unit == 4;
  const std::int32_t count = Scale.Subdivisions;
  auto walk = [&](int Direction, std::int32_t Limit) {
    for (std::int64_t k = 0;; ++k) {
      // Multiplying from the origin keeps rounding errors from adding up.
      const double base = Origin + Direction * k * Scale.StepPixels;
      if (k > 0) {
        const std::int32_t p = static_cast<std::int32_t>(std::lround(base));
        if (Direction > 0 ? p > Limit : p < Limit) break;
        // The number has no sign, so labels count up on both sides of the origin.
        marks.push_back({p, true, false, number(k * Scale.Step)});
      }
      bool beyond = false;
      for (std::int32_t t = 1; t < count; ++t) {
        const std::int32_t p = static_cast<std::int32_t>(std::lround(base + Direction * t * Scale.StepPixels / count));
        if (Direction > 0 ? p > Limit : p < Limit) {
          beyond = true;
          break;
        }
        marks.push_back({p, false, longTicks && t == count / 2, {}});
      }
      if (beyond) break;
    }
  };
  walk(1, End);
  if (Backward) walk(-1, Start);
  return marks;
}
