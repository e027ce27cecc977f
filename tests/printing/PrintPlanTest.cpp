// The order of a print job's pages: the print path, the passes of manual
// two-sided printing with the blank side, and booklets.
#include <gtest/gtest.h>

#include <string>

#include "printing/PrintPlan.h"

namespace {

// A plan as text: "[" and "]" a job, "P1:3" a prompt (step, sheets), page
// numbers from 1, "." an empty cell, "B" a blank side, "_" a skipped cell,
// "/" cut lines for the next side.
std::string show(const TPrintPlan& Plan, std::int32_t N) {
  std::string s;
  auto put = [&](const std::string& T) { s += (s.empty() || s.back() == '[' || T == "]" ? "" : " ") + T; };
  for (const TPlanItem& i : Plan.Items) switch (i.Step) {
      case TPlanStep::StartJob: put("["); break;
      case TPlanStep::FinishJob: put("]"); break;
      case TPlanStep::Prompt: put("P" + std::to_string(i.Value + 1) + ":" + std::to_string(i.Sheets)); break;
      case TPlanStep::Cell: put(i.Value >= N ? "." : std::to_string(i.Value + 1)); break;
      case TPlanStep::BlankSide: put("B"); break;
      case TPlanStep::SkipCell: put("_"); break;
      case TPlanStep::CutLines: put("/"); break;
    }
  return s;
}

TPlanRequest manual(std::int32_t N, std::uint8_t Tray, std::int32_t Copies = 1, bool Collated = true) {
  TPlanRequest r;
  r.PageCount = N;
  r.TwoSided = true;
  r.TrayFlags = Tray;
  r.Copies = r.TypedCopies = Copies;
  r.Collated = Collated;
  return r;
}

}  // namespace

TEST(PrintPlanTest, PathByTwoSidedSettings) {
  struct TCase {
    std::uint8_t Duplex;
    bool TwoSided, Booklets;
    std::int32_t Pps;
    TPrintPath Path;
  } const cases[] = {
      {0, false, false, 1, TPrintPath::Plain},
      {1, false, false, 1, TPrintPath::DuplexCopies},
      {1, true, false, 4, TPrintPath::DuplexCopies},
      {1, true, true, 2, TPrintPath::Booklets},
      {0, true, true, 2, TPrintPath::Booklets},
      {0, true, false, 1, TPrintPath::ManualOnePerSide},
      {0, true, false, 2, TPrintPath::ManualSeveral},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(ChoosePrintPath(c.Duplex, c.TwoSided, c.Booklets, c.Pps), c.Path)
        << int(c.Duplex) << c.TwoSided << c.Booklets << c.Pps;
}

TEST(PrintPlanTest, PlainAndDuplexCopies) {
  TPlanRequest r;
  r.PageCount = 3;
  r.Copies = 2;
  EXPECT_EQ(show(BuildPrintPlan(r), 3), "[1 2 3 1 2 3]");
  r.Collated = false;
  EXPECT_EQ(show(BuildPrintPlan(r), 3), "[1 1 2 2 3 3]");
  // Collated copies on a duplex printer: one job a copy.
  r.Duplex = 1;
  r.Collated = true;
  EXPECT_EQ(show(BuildPrintPlan(r), 3), "[1 2 3] [1 2 3]");
  r.Collated = false;
  EXPECT_EQ(show(BuildPrintPlan(r), 3), "[1 1 2 2 3 3]");
}

TEST(PrintPlanTest, ManualPassesOfFivePages) {
  struct TCase {
    std::uint8_t Tray;
    std::int32_t Copies;
    bool Collated;
    const char* Plan;
  } const cases[] = {
      {0, 1, true, "P1:3 [5 3 1] P2:3 [B 4 2]"},
      {1, 1, true, "P1:3 [1 3 5] P2:3 [B 4 2]"},
      {2, 1, true, "P1:3 [2 4 B] P2:3 [5 3 1]"},
      {3, 1, true, "P1:3 [B 4 2] P2:3 [5 3 1]"},
      {2, 2, true, "P1:6 [2 4 B 2 4 B] P2:6 [5 3 1 5 3 1]"},
      {2, 2, false, "P1:6 [2 2 4 4 B B] P2:6 [5 5 3 3 1 1]"},
      {1, 2, false, "P1:6 [1 1 3 3 5 5] P2:6 [B B 4 4 2 2]"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(show(BuildPrintPlan(manual(5, c.Tray, c.Copies, c.Collated)), 5), c.Plan) << int(c.Tray);
  // An even number of sides has no blank one; a single page needs no turning.
  EXPECT_EQ(show(BuildPrintPlan(manual(4, 0)), 4), "P1:2 [3 1] P2:2 [4 2]");
  EXPECT_EQ(show(BuildPrintPlan(manual(1, 0, 2)), 1), "[1 1]");
}

TEST(PrintPlanTest, ManualPassesOfSeveralPagesASide) {
  TPlanRequest r = manual(5, 2);
  r.PagesPerSheet = 2;
  // Sides (1 2) (3 4) (5 .): three sides, so the backs pass has a blank one.
  EXPECT_EQ(show(BuildPrintPlan(r), 5), "P1:2 [3 4 B] P2:2 [5 . 1 2]");
  r.TrayFlags = 0;
  EXPECT_EQ(show(BuildPrintPlan(r), 5), "P1:2 [5 . 1 2] P2:2 [B 3 4]");
  r.PageCount = 8;
  EXPECT_EQ(show(BuildPrintPlan(r), 8), "P1:2 [5 6 1 2] P2:2 [7 8 3 4]");
  r.PageCount = 2;
  r.Copies = 2;
  EXPECT_EQ(show(BuildPrintPlan(r), 2), "[1 2 1 2]");
}

TEST(PrintPlanTest, Booklets) {
  // Six pages, two a side: one booklet of eight, positions 6 and 7 blank.
  EXPECT_EQ(ImposeBooklets(6, WholeDocumentBooklet, 2, 2), (std::vector<std::int32_t>{7, 0, 1, 6, 5, 2, 3, 4}));
  TPlanRequest r = manual(6, 1);
  r.Booklets = true;
  r.PagesPerSheet = 2;
  r.Columns = 2;
  EXPECT_EQ(show(BuildPrintPlan(r), 6), "P1:2 [. 1 6 3] P2:2 [/ 4 5 / 2 .]");
  // A duplex printer: one job, cut lines on the fronts.
  r.Duplex = 1;
  r.PagesPerSheet = 4;
  r.Columns = 2;
  EXPECT_EQ(show(BuildPrintPlan(r), 6), "[/ . 1 6 3 2 . 4 5]");
  // One page lands in the right-hand cell.
  r.Duplex = 0;
  r.PageCount = 1;
  r.PagesPerSheet = 2;
  EXPECT_EQ(show(BuildPrintPlan(r), 1), "[_ 1]");
  // Pages standing one above the other cannot be folded.
  r.Columns = 1;
  const TPrintPlan refused = BuildPrintPlan(r);
  EXPECT_TRUE(refused.RefusedLandscapeBooklet);
  EXPECT_TRUE(refused.Items.empty());
}

TEST(PrintPlanTest, BookletsOfAGivenSize) {
  // Ten pages in booklets of 4: 4, 4 and the last 2 rounded up to 4.
  EXPECT_EQ(GetBookletPageCount(0, 10, 4), 4);
  EXPECT_EQ(GetBookletPageCount(2, 10, 4), 4);
  EXPECT_EQ(GetBookletPageCount(0, 6, WholeDocumentBooklet), 8);
  const std::vector<std::int32_t> e = ImposeBooklets(10, 4, 2, 2);
  EXPECT_EQ(e, (std::vector<std::int32_t>{3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10}));
}
