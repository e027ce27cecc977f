// Random documents (fixed seed) of every feature the paginator knows:
// whatever the mix, pagination ends, places every line of the main text and
// the notes once, leaves no snapshot behind, and a second run from an inner
// page gives the same pages.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/model/TableStructure.h"
#include "document/layout/Layout.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

void buildRandom(TPageDoc& D, std::mt19937& R) {
  auto pick = [&](int N) { return static_cast<std::int32_t>(R() % static_cast<unsigned>(N)); };
  const int blocks = 20 + pick(30);
  for (int b = 0; b < blocks; ++b) {
    switch (pick(10)) {
      case 0: {
        const std::int32_t cells = 1 + pick(3);
        const bool header = pick(3) == 0;
        for (int r = 0, n = 1 + pick(8); r < n; ++r)
          D.AddRow(cells, 2400 / cells, header && r == 0, pick(4) == 0, 1 + pick(4));
        break;
      }
      case 1:
        D.AddWithFootnote(TPageDoc::Words(1 + pick(12)), 1 + pick(14), pick(3) == 0);
        break;
      case 2: {
        TSection* s = D.Section(D.doc.Sections->Count - 1);
        s->SectFormat.BreakKind = static_cast<std::uint8_t>(pick(4));
        s->SectFormat.ColumnCount = 1 + pick(3);
        s->FootnoteSettings.Restart = static_cast<std::uint8_t>(pick(3));
        s->EndnoteSettings.Position = pick(2) ? npEndOfSection : npEndOfDocument;
        D.AddSectionEnd("ssss", s);
        D.AddSection(bkNewPage);
        break;
      }
      case 3:
        D.AddText(TPageDoc::Words(1 + pick(6)) + std::string(1, '\x07'), {});
        break;
      case 4:
        for (int r = 0, n = 2 + pick(6); r < n; ++r)
          D.AddMergedRow({r == 0 ? cmMergedFirst : cmMergedContinue, cmNone}, {r == 0 ? 1 + pick(5) : 0, 1 + pick(6)});
        break;
      default: {
        TFixtureParOptions o;
        o.KeepWithNext = pick(4) == 0;
        o.KeepTogether = pick(6) == 0;
        o.Widow = pick(2);
        o.PageBreakBefore = pick(15) == 0;
        o.SpaceBefore = pick(3) == 0 ? AutoSpacingValue : 120 * pick(3);
        o.SpaceAfter = pick(3) == 0 ? AutoSpacingValue : 120 * pick(3);
        D.AddLines(1 + pick(14), o);
        break;
      }
    }
  }
  D.AddLines(1);
}

// Every line of the body stories is placed once, in a box that lists it.
void checkPlacement(TPageDoc& D, int Seed) {
  std::set<const TLine*> seen;
  for (std::int32_t p = 0; p < D.PageCount(); ++p) {
    TPage* page = D.Page(p);
    EXPECT_FALSE(page->HasSnapshots()) << Seed;
    EXPECT_EQ(page->PageIndex, p) << Seed;
    TList* lines = page->CollectLines(StoriesBody);
    for (std::int32_t i = 0; i < lines->Count; ++i) {
      const TLine* l = lines->Get<TLine>(i);
      EXPECT_TRUE(seen.insert(l).second) << Seed << " page " << p;
      ASSERT_NE(l->Box, nullptr);
      EXPECT_EQ(l->Box->Line(l->BoxIndex()), l) << Seed;
    }
    lines->Release();
  }
  const std::int32_t last = D.doc.GetStoryLastPar(StoryEndnotes);
  for (std::int32_t p = 0; p <= last; ++p) {
    const TPar* par = D.doc.GetPar(p);
    if (D.doc.GetStoryOfPar(p) == StoryMain && IsInMergedCell(D.doc, p)) continue;
    ASSERT_GT(par->GetLineCount(), 0) << Seed << " par " << p;
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i)
      EXPECT_TRUE(seen.count(par->GetLine(i))) << Seed << " par " << p << " line " << i;
  }
}

TEST(PaginationProperties, RandomDocumentsAreLaidOutWhole) {
  for (int seed = 1; seed <= 400; ++seed) {
    std::mt19937 r(static_cast<unsigned>(seed));
    TPageDoc d;
    buildRandom(d, r);
    d.PaginateAll();
    ASSERT_TRUE(d.doc.Flag(mfLayoutComplete)) << seed << " " << DescribeLines(d.doc);
    checkPlacement(d, seed);
    // Paginating again from an inner page gives the same pages.
    const std::string all = DescribeLines(d.doc);
    PaginateRange(d.doc, d.PageCount() / 2, 2147483647);
    EXPECT_EQ(DescribeLines(d.doc), all) << seed;
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace

namespace {

// An edit laid out incrementally (the paragraph again, pages from the one
// before its page) gives the pages of a layout from scratch.
TEST(PaginationProperties, IncrementalLayoutAgreesWithLayoutFromScratch) {
  for (int seed = 1; seed <= 400; ++seed) {
    std::mt19937 r(static_cast<unsigned>(seed));
    TPageDoc d;
    buildRandom(d, r);
    d.PaginateAll();
    // A paragraph of the main text outside tables, without notes or breaks.
    std::vector<std::int32_t> plain;
    for (std::int32_t p = 0; p < d.doc.StoryParCounts[StoryMain]; ++p) {
      const TPar* par = d.doc.GetPar(p);
      if (par->ParFormat().InTable) continue;
      bool special = false;
      for (std::int32_t i = 0; i < par->GetLength(); ++i) special |= par->CharText().Data[i] < 32 && i + 1 < par->GetLength();
      if (par->CharText().Data[par->GetLength() - 1] != scParagraphMark) special = true;
      if (!special) plain.push_back(p);
    }
    if (plain.empty()) continue;
    const std::int32_t target = plain[r() % plain.size()];
    TPar* p = d.doc.GetPar(target);
    p->Content.Clear();
    p->Content.AppendString(TPageDoc::Words(1 + static_cast<std::int32_t>(r() % 30)));
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    d.doc.PostActions[0].Reset();
    ReformatPar(d.doc, target);
    const std::int32_t from = d.doc.PostActions[0].FirstChangedPage;
    if (from != NoPage) PaginateRange(d.doc, from, 2147483647);
    const std::string incremental = DescribeLines(d.doc);
    InvalidateAllLines(d.doc);
    ResetPages(d.doc);
    PaginateRange(d.doc, 0, 2147483647);
    EXPECT_EQ(incremental, DescribeLines(d.doc)) << seed << " edited " << target << " from " << from;
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
