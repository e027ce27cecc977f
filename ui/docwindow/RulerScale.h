#pragma once
// The measurement scale of the rulers: how far apart the numbered marks and
// the ticks between them lie for a unit and a zoom, and where they fall
// between a text area's start and the page's edges.
#include <cstdint>
#include <string>
#include <vector>

struct TRulerScale {
  std::uint8_t Unit = 1;
  // The labelled step in hundredths of the unit, in twips and in pixels.
  std::int32_t Step = 100;
  std::int32_t StepTwips = 1440;
  double StepPixels = 0;
  // Ticks per labelled step, and the pixel length of one subdivision of the unit's own step.
  std::int32_t Subdivisions = 0;
  double SubdivisionPixels = 0;
};

// The scale for a measurement unit (0 cm, 1 inch, 2 pt, 3 pica, 4 mm; above
// 4 as mm) at a number of screen pixels per inch of the page (the zoom is in it).
TRulerScale ComputeRulerScale(std::uint8_t Unit, double PixelsPerInch);

struct TRulerMark {
  std::int32_t Pos = 0;  // pixels
  bool Label = false;    // a number; else a tick
  bool Long = false;     // the longer middle tick of cm, inch and mm
  std::string Text;      // the number of a label
};

// The marks from Origin (the text area's start, no mark there) forward to
// End and, when Backward, back to Start; ticks where no label stands.
std::vector<TRulerMark> RulerMarks(const TRulerScale& Scale, std::int32_t Origin, std::int32_t Start,
                                   std::int32_t End, bool Backward);
