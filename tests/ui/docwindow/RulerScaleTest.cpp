// The rulers' scale: the labelled step per unit, its doubling at small zoom,
// the subdivisions, and where numbers and ticks fall.
#include <gtest/gtest.h>

#include "ui/docwindow/RulerScale.h"

TEST(RulerScaleTest, StepsAndSubdivisionsPerUnitAndZoom) {
  struct Case {
    std::uint8_t Unit;
    double Ppi;  // screen pixels per inch of the page
    std::int32_t Step, Subdivisions;
  } cases[] = {
      {0, 96, 100, 4},     // 1 cm = 37.8 px, quarters of 9.4 px
      {1, 96, 100, 8},     // 1 inch, eighths of 12 px
      {1, 48, 100, 8},     // eighths of 6 px stay
      {1, 40, 100, 4},     // eighths of 5 px are too close: quarters
      {2, 96, 3600, 6},    // 36 pt = 48 px
      {2, 38, 7200, 2},    // 36 pt = 19 px: 72 pt; sixths of 3 px become halves
      {2, 19, 14400, 0},   // 36 pt = 9.5 px: 144 pt; halves of 4.75 px become none
      {3, 96, 600, 6},     // 6 pica = 1 inch
      {4, 96, 2000, 10},   // 20 mm = 75.6 px, tenths of 7.6 px
      {7, 96, 2000, 10},   // beyond mm counts as mm
      {0, 24, 200, 0},     // 1 cm = 9.4 px: 2 cm; no ticks closer than 6 px
  };
  for (const Case& c : cases) {
    const TRulerScale s = ComputeRulerScale(c.Unit, c.Ppi);
    EXPECT_EQ(s.Step, c.Step) << int(c.Unit) << " at " << c.Ppi;
    EXPECT_EQ(s.Subdivisions, c.Subdivisions) << int(c.Unit) << " at " << c.Ppi;
  }
}

TEST(RulerScaleTest, PointsAreLabelled36_72_108) {
  const TRulerScale s = ComputeRulerScale(2, 96);
  const std::vector<TRulerMark> marks = RulerMarks(s, 100, 0, 260, false);
  std::vector<std::string> labels;
  std::vector<std::int32_t> places;
  for (const TRulerMark& m : marks)
    if (m.Label) {
      labels.push_back(m.Text);
      places.push_back(m.Pos);
    }
  EXPECT_EQ(labels, (std::vector<std::string>{"36", "72", "108"}));
  EXPECT_EQ(places, (std::vector<std::int32_t>{148, 196, 244}));
  // Five ticks between two numbers, all short for points.
  int ticks = 0;
  for (const TRulerMark& m : marks) {
    ticks += !m.Label && m.Pos > 148 && m.Pos < 196;
    EXPECT_FALSE(m.Long);
  }
  EXPECT_EQ(ticks, 5);

  // At a small zoom the step doubles.
  const TRulerScale small = ComputeRulerScale(2, 38);
  std::vector<std::string> doubled;
  for (const TRulerMark& m : RulerMarks(small, 0, 0, 80, false))
    if (m.Label) doubled.push_back(m.Text);
  EXPECT_EQ(doubled, (std::vector<std::string>{"72", "144"}));
}

TEST(RulerScaleTest, InchesRunBothWaysWithALongMiddleTick) {
  const TRulerScale s = ComputeRulerScale(1, 96);
  const std::vector<TRulerMark> marks = RulerMarks(s, 200, 100, 400, true);
  std::vector<std::pair<std::int32_t, std::string>> labels;
  int longTicks = 0;
  for (const TRulerMark& m : marks) {
    if (m.Label) labels.emplace_back(m.Pos, m.Text);
    if (m.Long) {
      ++longTicks;
      EXPECT_EQ((m.Pos - 200) % 48, 0) << "half an inch from a number";
    }
    EXPECT_NE(m.Pos, 200) << "no mark at the text area's start";
    EXPECT_GE(m.Pos, 100);
    EXPECT_LE(m.Pos, 400);
  }
  EXPECT_EQ(labels, (std::vector<std::pair<std::int32_t, std::string>>{{296, "1"}, {392, "2"}, {104, "1"}}));
  EXPECT_EQ(longTicks, 3);  // 248 and 344 forward, 152 back
}
