// The two-sided options of printers in their text form and the per-printer list.
#include <gtest/gtest.h>

#include "printing/TwoSideOptions.h"

TEST(TwoSideOptionsTest, TextForm) {
  const TTwoSideOptions o = DecodeTwoSideOptions("013");
  EXPECT_EQ(o, (TTwoSideOptions{0, 1, 3}));
  EXPECT_EQ(EncodeTwoSideOptions(o), "013");
  // A text without all three digits is dropped whole: "01" gives the default options, not a partly
  // filled {0, 1, 0}.
  EXPECT_EQ(DecodeTwoSideOptions("01"), TTwoSideOptions{});
  EXPECT_EQ(EncodeTwoSideOptions(DecodeTwoSideOptions("")), "000");
}

TEST(TwoSideOptionsTest, AnEditedPrinterMovesUpOnce) {
  TDuplexInfo info;
  info.Load("Laser||100||Inkjet||013");
  std::string text;
  ASSERT_TRUE(info.Find("Inkjet", text));
  EXPECT_EQ(text, "013");
  EXPECT_FALSE(info.Find("Plotter", text));
  // Inkjet was loaded second; setting it replaces its 013 and moves it ahead of Laser, so the name
  // stays listed once.
  info.Set("Inkjet", {0, 0, 2});
  EXPECT_EQ(info.Save(), "Inkjet||002||Laser||100");
  info.Set("Plotter", {1, 1, 0});
  EXPECT_EQ(info.Save(), "Plotter||110||Inkjet||002||Laser||100");
  info.Load("");
  EXPECT_TRUE(info.Lines().empty());
}
