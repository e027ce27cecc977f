/*
 * Checks small interface helpers, mostly with tables of inputs and expected results: scaling by
 * text height, ISO date texts, version numbers, paper names and key states. The text height and
 * the key state functions outlive a call, so the tests that set them put the defaults back at the
 * end.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ui/Dates.h"
#include "core/ui/Keys.h"
#include "core/ui/Scaling.h"

TEST(ScaleUI, FollowsTheInterfaceTextHeightFrom14) {
  struct Case {
    std::int32_t height, n, expected;
  };
  // From height 14 on, the result is n * height / 13, rounded: 100 * 16 / 13 = 123.08 gives 123,
  // and -10 * 20 / 13 = -15.38 gives -15. Smaller heights don't shrink anything: 100 stays 100 at
  // 12.
  const Case cases[] = {
      {13, 100, 100}, {13, 17, 17},  {16, 100, 123}, {16, 17, 21},   {16, 0, 0},
      {20, 100, 154}, {20, 17, 26},  {20, -10, -15}, {14, 13, 14},   {12, 100, 100},
  };
  for (const Case& c : cases) {
    SetInterfaceTextHeight(c.height);
    EXPECT_EQ(ScaleUI(c.n), c.expected) << "height " << c.height << ", " << c.n;
  }
  SetInterfaceTextHeight(16);
  EXPECT_EQ(GetCheckBoxHeight(), 21);
  SetInterfaceTextHeight(0);  // not measured: the design height
  EXPECT_EQ(GetInterfaceTextHeight(), 13);
  SetInterfaceTextHeight(DesignTextHeight);
}

TEST(ISODateTime, ParseAcceptsValidMomentsOnly) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {"2024-02-29T12:30:05Z", true},     {"2024-02-29T12:30:05.123Z", true}, {"20240229T123005", true},
      {"2023-02-29T12:30:05Z", false},    // no such day
      {"2024-02-29 12:30:05Z", false},    // no "T"
      {"2024-13-01T00:00:00Z", false},    {"2024-01-01T24:00:00Z", false}, {"2024-01-01T00:60:00Z", false},
      {"24-01-01T00:00:00Z", false},      {"2024-01-01T00:00Z", false},    {"2024-0a-01T00:00:00Z", false},
      {"", false},
  };
  for (const Case& c : cases) {
    TDateTime dt = -1;
    EXPECT_EQ(ParseISODateTime(c.text, dt), c.ok) << c.text;
  }
  TDateTime dt = 0;
  ASSERT_TRUE(ParseISODateTime("2024-02-29T12:30:05.999Z", dt));
  std::string s;
  FormatISODateTime(s, dt);
  // The fraction is dropped, not rounded: .999 does not turn 05 into 06.
  EXPECT_EQ(s, "2024-02-29T12:30:05Z");
  ASSERT_TRUE(ParseISODateTime("1899-12-30T00:00:00Z", dt));
  // 1899-12-30 is day zero of TDateTime.
  EXPECT_EQ(dt, 0.0);
  ASSERT_TRUE(ParseISODateTime("2000-01-02T03:04:05Z", dt));
  FormatISODateTime(s, dt);
  // The time is stored as 11045/86400 of a day, which has no exact binary form, so formatting must
  // still arrive at second 5 and not 4.
  EXPECT_EQ(s, "2000-01-02T03:04:05Z");
}

TEST(VersionToInt, WeighsTheParts) {
  struct Case {
    std::string text;
    std::int32_t expected;
  };
  // The parts weigh 10000000, 100000, 1000 and 1: 3.2.14 is 30000000 + 200000 + 14000. A fifth
  // part weighs 1 as well, "x" counts as 0, and a sum too large for 32 bits stops at the maximum.
  const Case cases[] = {{"3.2.14", 30214000}, {"3", 30000000}, {"3.2.14.7", 30214007}, {"3.2.14.7.1", 30214008},
                        {"3.x.1", 30001000},  {"", 0},          {"1.0.0", 10000000},    {"999.999", 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(VersionToInt(c.text), c.expected) << c.text;
  EXPECT_LT(VersionToInt("3.2.9"), VersionToInt("3.2.14"));
}

TEST(GetPaperSizeName, LandscapeSwapsTheMarkedDimensions) {
  std::string name;
  GetPaperSizeName(9, false, name);
  EXPECT_EQ(name, "A4 sheet, 210 x 297 mm");
  GetPaperSizeName(9, true, name);
  EXPECT_EQ(name, "A4 sheet, 297 x 210 mm");
  GetPaperSizeName(0, true, name);
  EXPECT_EQ(name, "US Letter, 11 x 8 1/2 in");
  GetPaperSizeName(35, true, name);
  EXPECT_EQ(name, "custom");
  // 36 and -1 lie just outside the table and must clear the name, which still holds "custom" here.
  GetPaperSizeName(36, false, name);
  EXPECT_EQ(name, "");
  GetPaperSizeName(-1, false, name);
  EXPECT_EQ(name, "");
}

TEST(Keys, StateComesFromTheKeyStateFunctions) {
  EXPECT_FALSE(IsKeyDown(0x10));
  EXPECT_EQ(GetAsyncShiftState(), 0);
  // The sign bit means down. 1 is the toggle bit alone, while -128 and -32767 are both negative
  // and count as pressed.
  SetKeyStateFunctions([](int vk) -> std::int16_t { return vk == 0x11 ? -128 : 1; },
                       [](int vk) -> std::int16_t { return vk == 0x10 || vk == 0x02 || vk == 0x12 ? -32767 : 0; });
  EXPECT_TRUE(IsKeyDown(0x11));
  EXPECT_FALSE(IsKeyDown(0x10));  // toggled, not down
  EXPECT_EQ(GetAsyncShiftState(), ssShift | ssRight);  // Alt is never reported
  SetKeyStateFunctions(nullptr, nullptr);
}
