// The default printer's minimum margins are asked once per paper and
// forgotten when another printer becomes the default; the smallest paper of a
// printer that holds a page.
#include <gtest/gtest.h>

#include "printing/MinMargins.h"
#include "printing/TwoSideWizard.h"

TEST(MinMarginsTest, OneQuestionPerPrinterAndPaper) {
  TMinMarginCache cache;
  int queries = 0;
  auto query = [&](const std::string&, std::int32_t, std::int32_t, bool, RECT& M) {
    ++queries;
    M = RECT{360, 360, 360, 360};
    return true;
  };
  EXPECT_EQ(cache.Get("Laser", 11906, 16838, false, query).left, 360);
  EXPECT_EQ(cache.Get("Laser", 11906, 16838, false, query).left, 360);
  EXPECT_EQ(queries, 1);
  cache.Get("Laser", 11906, 16838, true, query);
  EXPECT_EQ(queries, 2);
  // A new default printer empties the cache.
  cache.Get("Inkjet", 11906, 16838, false, query);
  cache.Get("Laser", 11906, 16838, false, query);
  EXPECT_EQ(queries, 4);
  // A printer that cannot say gives empty margins, cached all the same.
  auto silent = [&](const std::string&, std::int32_t, std::int32_t, bool, RECT&) {
    ++queries;
    return false;
  };
  EXPECT_EQ(cache.Get("Laser", 100, 200, false, silent).right, 0);
  EXPECT_EQ(cache.Get("Laser", 100, 200, false, silent).right, 0);
  EXPECT_EQ(queries, 5);
}

TEST(MinMarginsTest, SmallestPaperThatHoldsThePage) {
  const std::vector<POINT> papers{{2970, 4200}, {2100, 2970}, {2159, 2794}, {1480, 2100}};
  bool notFound = true;
  POINT p = FindSmallestPrinterPaper(papers, 2100, 2970, notFound);
  EXPECT_FALSE(notFound);
  EXPECT_EQ(p.x, 2100);
  EXPECT_EQ(p.y, 2970);
  // A tenth of a millimetre too much still fits.
  p = FindSmallestPrinterPaper(papers, 2101, 2971, notFound);
  EXPECT_EQ(p.x, 2100);
  p = FindSmallestPrinterPaper(papers, 1000, 1000, notFound);
  EXPECT_EQ(p.x, 1480);
  p = FindSmallestPrinterPaper(papers, 3000, 5000, notFound);
  EXPECT_TRUE(notFound);
  EXPECT_EQ(p.x, 3000);
  EXPECT_EQ(p.y, 5000);
}

TEST(MinMarginsTest, ASingleSidedJobTakesNoPrinterOptions) {
  // After a two-sided print on a duplex printer, a single-sided job must not
  // print as duplex: its options are zero.
  TDuplexInfo info;
  info.Load("Laser||100");
  TTwoSideOptions job{1, 0, 0};
  EXPECT_TRUE(CheckPrinterTwoSideOptions("Laser", true, info, job));
  EXPECT_EQ(job, (TTwoSideOptions{1, 0, 0}));
  EXPECT_TRUE(CheckPrinterTwoSideOptions("Laser", false, info, job));
  EXPECT_EQ(job, TTwoSideOptions{});
}
