// The page box of the print dialog read into ranges, and the ranges expanded
// with the page filter and reverse order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/PageRanges.h"

namespace {

// One-based pages of a text against a document of PageCount pages, or "invalid".
std::string pagesOf(const std::string& Text, std::int32_t PageCount, std::uint8_t Filter = pfAllPages,
                    bool Reverse = false) {
  std::vector<TPageRange> ranges;
  if (!ParsePageRangeText(Text, PageCount, ranges)) return "invalid";
  std::string s;
  for (std::int32_t p : ExpandPageList(ranges, Filter, Reverse)) s += (s.empty() ? "" : " ") + std::to_string(p + 1);
  return s;
}

}  // namespace

TEST(PageRangesTest, TextsOfTheDialog) {
  struct TCase {
    const char* Text;
    const char* Pages;
  } const cases[] = {
      {"3-5,4", "3 4 5 4"}, {"2-2", "2"},   {"1;3", "1 3"},           {" 1 , 2 - 3 ", "1 2 3"},
      {"3-2", "invalid"},   {"0", "invalid"}, {"5-", "invalid"},       {"-5", "invalid"},
      {"4294967297", "invalid"}, {"x", "invalid"}, {"1,11", "invalid"}, {"10", "10"},
      {"1,,2", "invalid"},  {"2-3-4", "invalid"},
  };
  for (const TCase& c : cases) EXPECT_EQ(pagesOf(c.Text, 10), c.Pages) << c.Text;
}

TEST(PageRangesTest, AnEmptyTextIsEveryPage) {
  std::vector<TPageRange> ranges;
  EXPECT_TRUE(ParsePageRangeText("  ", 10, ranges));
  EXPECT_TRUE(ranges.empty());
}

TEST(PageRangesTest, FilterAndReverse) {
  EXPECT_EQ(pagesOf("3-5,4", 10, pfAllPages, true), "4 5 4 3");
  EXPECT_EQ(pagesOf("2-6", 10, pfOddPages), "3 5");
  EXPECT_EQ(pagesOf("2-6", 10, pfEvenPages), "2 4 6");
  EXPECT_EQ(pagesOf("2-6", 10, pfEvenPages, true), "6 4 2");
}
