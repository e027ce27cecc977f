// Pagination of documents built through the model, measured with fixed
// advances (PageDocFixture.h): pages of ten 240-twip lines, four words a line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

using TOpts = TPageDoc::TParOptions;

struct TCase {
  const char* Name;
  std::function<void(TPageDoc&)> Build;
  const char* Expected;
};

void runCases(const std::vector<TCase>& Cases) {
  for (const auto& c : Cases) {
    TPageDoc d;
    c.Build(d);
    d.PaginateAll();
    EXPECT_EQ(DescribeLines(d.doc), c.Expected) << c.Name;
    EXPECT_TRUE(d.doc.Flag(mfLayoutComplete)) << c.Name;
  }
}

TEST(Pagination, KeepWithNextChains) {
  runCases({
      {"a heading pair moves with the first line of the paragraph after it",
       [](TPageDoc& d) {
         d.AddLines(8);
         d.AddLines(1, TOpts{.KeepWithNext = 1});
         d.AddLines(1, TOpts{.KeepWithNext = 1});
         d.AddLines(3);
       },
       "0.0-7 / 1.0 2.0 3.0-2"},
      {"without keep with next the headings stay",
       [](TPageDoc& d) {
         d.AddLines(8);
         d.AddLines(1);
         d.AddLines(1);
         d.AddLines(3);
       },
       "0.0-7 1.0 2.0 / 3.0-2"},
      {"a chain at the top of the column stays where it is",
       [](TPageDoc& d) {
         d.AddLines(1, TOpts{.KeepWithNext = 1});
         d.AddLines(12, TOpts{.KeepTogether = 1});
       },
       "0.0 / 1.0-9 / 1.10-11"},
      {"keep with next needs a line of the next paragraph only",
       [](TPageDoc& d) {
         d.AddLines(8);
         d.AddLines(1, TOpts{.KeepWithNext = 1});
         d.AddLines(3);
       },
       "0.0-7 1.0 2.0 / 2.1-2"},
  });
}

TEST(Pagination, WidowsAndOrphans) {
  runCases({
      {"four lines, the last does not fit: the last two move",
       [](TPageDoc& d) {
         d.AddLines(7);
         d.AddLines(4, TOpts{.Widow = 1});
       },
       "0.0-6 1.0-1 / 1.2-3"},
      {"three lines, the last does not fit: only it moves",
       [](TPageDoc& d) {
         d.AddLines(8);
         d.AddLines(3, TOpts{.Widow = 1});
       },
       "0.0-7 1.0-1 / 1.2"},
      {"only the first line fits: the paragraph moves whole",
       [](TPageDoc& d) {
         d.AddLines(9);
         d.AddLines(3, TOpts{.Widow = 1});
       },
       "0.0-8 / 1.0-2"},
      {"without widow control a lone line stays and one moves",
       [](TPageDoc& d) {
         d.AddLines(9);
         d.AddLines(3);
       },
       "0.0-8 1.0 / 1.1-2"},
      {"keep lines together moves the whole paragraph",
       [](TPageDoc& d) {
         d.AddLines(8);
         d.AddLines(3, TOpts{.KeepTogether = 1});
       },
       "0.0-7 / 1.0-2"},
  });
}

TEST(Pagination, SpacingAndBreaks) {
  runCases({
      {"space before is dropped at the top of a page",
       [](TPageDoc& d) {
         d.AddLines(10);
         d.AddLines(10, TOpts{.SpaceBefore = 240});
       },
       "0.0-9 / 1.0-9"},
      {"space after may hang below the last line of a page",
       [](TPageDoc& d) {
         d.AddLines(9);
         d.AddLines(1, TOpts{.SpaceAfter = 480});
         d.AddLines(1);
       },
       "0.0-8 1.0 / 2.0"},
      {"page break before starts a new page",
       [](TPageDoc& d) {
         d.AddLines(2);
         d.AddLines(2, TOpts{.PageBreakBefore = 1});
       },
       "0.0-1 / 1.0-1"},
  });
}

TEST(Pagination, FootnotePullsItsLine) {
  runCases({
      {"a note that fits stays with its line",
       [](TPageDoc& d) {
         d.AddLines(5);
         d.AddWithFootnote("wwww", 2);
       },
       "0.0-4 1.0 f2.0-1"},
      {"a note that does not fit takes its line to the next page",
       [](TPageDoc& d) {
         d.AddLines(8);
         d.AddWithFootnote("wwww", 2);
       },
       "0.0-7 / 1.0 f2.0-1"},
      {"at the top of a column the line stays and the note continues",
       [](TPageDoc& d) { d.AddWithFootnote("wwww", 12); },
       "0.0 f1.0-6 / f1.7-11"},
  });
}

TEST(Pagination, EvenAndOddSectionStarts) {
  runCases({
      {"odd-page start after page 1 leaves page 2 blank",
       [](TPageDoc& d) {
         d.Section(0)->SectFormat.BreakKind = bkOddPage;
         d.AddSectionEnd("aaaa", d.Section(0));
         d.AddSection(bkNewPage);
         d.AddLines(1);
       },
       "0.0 / - / 1.0"},
      {"even-page start after page 1 needs no blank page",
       [](TPageDoc& d) {
         d.Section(0)->SectFormat.BreakKind = bkEvenPage;
         d.AddSectionEnd("aaaa", d.Section(0));
         d.AddSection(bkNewPage);
         d.AddLines(1);
       },
       "0.0 / 1.0"},
      {"even-page start after page 2 leaves page 3 blank",
       [](TPageDoc& d) {
         d.Section(0)->SectFormat.BreakKind = bkEvenPage;
         d.AddLines(12);
         d.AddSectionEnd("aaaa", d.Section(0));
         d.AddSection(bkNewPage);
         d.AddLines(1);
       },
       "0.0-9 / 0.10-11 1.0 / - / 2.0"},
      {"a new-page start never leaves a blank page",
       [](TPageDoc& d) {
         d.AddSectionEnd("aaaa", d.Section(0));
         d.AddSection(bkNewPage);
         d.AddLines(1);
       },
       "0.0 / 1.0"},
  });
}

TEST(Pagination, BlankPagesHaveNoHeaderOrFooter) {
  TPageDoc d;
  d.Section(0)->SectFormat.BreakKind = bkOddPage;
  d.AddSectionEnd("aaaa", d.Section(0));
  TSection* second = d.AddSection(bkNewPage);
  d.AddLines(1);
  const std::int32_t header = d.AddText("hhhh", {}, StoryHeadersFooters);
  auto* field = new TField(FieldKindHeaderFooter);
  field->Range = {{header, 0, 0, 0}, {header, d.doc.GetPar(header)->GetLength(), 0, 0}};
  d.doc.Refs.Add(field);
  d.doc.Fields->Add(field);
  d.Section(0)->HeadersFooters[hfOddHeader] = field;
  (void)second;
  d.PaginateAll();
  ASSERT_EQ(d.PageCount(), 3);
  EXPECT_EQ(d.Page(0)->HeaderField, field);
  EXPECT_EQ(d.Page(1)->HeaderField, nullptr);
  EXPECT_EQ(d.Page(1)->ChildCount(), 0);
  // The second section has no header of its own: it shows the first one's.
  EXPECT_EQ(d.Page(2)->HeaderField, field);
  // Areas keep their geometry only.
  ASSERT_NE(d.Page(0)->HeaderBox, nullptr);
  EXPECT_TRUE(d.Page(0)->HeaderBox->IsEmpty());
  EXPECT_EQ(d.Page(0)->HeaderBox->Bounds.Top, 360);
  EXPECT_EQ(d.Page(0)->HeaderBox->Height(), FixtureMargin - 360);
}

TEST(Pagination, ColumnsBalanceAtAContinuousBreak) {
  TPageDoc d;
  TSection* first = d.Section(0);
  first->SectFormat.BreakKind = bkContinuous;
  first->SectFormat.ColumnCount = 2;
  for (int i = 0; i < 5; ++i) d.AddText("wwww");
  d.AddSectionEnd("wwww", first);
  d.AddSection(bkNewPage);
  d.AddLines(2);
  d.PaginateAll();
  EXPECT_EQ(DescribeLines(d.doc), "0.0 1.0 2.0 | 3.0 4.0 5.0 6.0-1");
  ASSERT_EQ(d.PageCount(), 1);
  TPage* page = d.Page(0);
  ASSERT_EQ(page->ChildCount(), 2);
  TBox* balanced = page->Child(0);
  EXPECT_EQ(balanced->ChildCount(), 2);
  EXPECT_EQ(balanced->Height(), 3 * FixtureLine);  // the smallest height that still ends at the break
  EXPECT_EQ(page->Child(1)->Bounds.Top, balanced->Bounds.Bottom);
  EXPECT_EQ(balanced->Child(0)->ColumnIndex, 0);
  EXPECT_EQ(balanced->Child(1)->ColumnIndex, 1);
  EXPECT_EQ(page->Child(1)->Child(0)->ColumnIndex, -1);
}

TEST(Pagination, TableRowsAcrossPagesRepeatTheHeader) {
  TPageDoc d;
  d.AddRow(2, 1200, true);
  for (int r = 0; r < 12; ++r) d.AddRow(2, 1200);
  d.AddLines(1);
  d.PaginateAll();
  ASSERT_EQ(d.PageCount(), 2);
  auto tableOf = [](TPage* P) -> TTableBox* {
    TBox* area = P->Child(0)->Child(0)->Child(0);
    return static_cast<TTableBox*>(area->Child(0));
  };
  TTableBox* t1 = tableOf(d.Page(0));
  TTableBox* t2 = tableOf(d.Page(1));
  ASSERT_TRUE(t1->Flags & bfTable);
  ASSERT_TRUE(t2->Flags & bfTable);
  EXPECT_TRUE(t1->Flags & bfTableStarts);
  EXPECT_FALSE(t1->Flags & bfTableEnds);
  EXPECT_TRUE(t2->Flags & bfTableEnds);
  EXPECT_EQ(t1->HeaderRowCount, 1);
  EXPECT_EQ(t1->HeaderHeight, FixtureLine);
  EXPECT_EQ(t2->HeaderHeight, FixtureLine);
  // Page 1: the header and nine rows; page 2: room for the header, three rows.
  auto rowsOf = [](TTableBox* T) {
    std::vector<std::int32_t> rows;
    for (std::int32_t i = 0; i < T->ChildCount(); ++i) {
      auto* c = static_cast<TCellBox*>(T->Child(i));
      if (c->IsPlainCell() && c->CellIndex == 0) rows.push_back(c->Row->RowIndex);
    }
    return rows;
  };
  EXPECT_EQ(rowsOf(t1), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(rowsOf(t2), (std::vector<std::int32_t>{10, 11, 12}));
  auto* firstCell = static_cast<TCellBox*>(t2->Child(0));
  EXPECT_EQ(firstCell->Bounds.Top, FixtureLine);
  EXPECT_TRUE(firstCell->Flags & bfFirstRowOnPage);
  EXPECT_EQ(t1->CellsRect.Right - t1->CellsRect.Left, 2400);
  // Each row has its row-end box right of its last cell.
  std::int32_t rowEnds = 0;
  for (std::int32_t i = 0; i < t1->ChildCount(); ++i)
    if (t1->Child(i)->Flags & bfRowEnd) {
      ++rowEnds;
      EXPECT_EQ(t1->Child(i)->Bounds.Left, 2400 + FixtureMargin);
    }
  EXPECT_EQ(rowEnds, 10);
}

TEST(Pagination, ARowThatMayNotBreakMovesWhole) {
  TPageDoc d;
  d.AddLines(8);
  d.AddRow(2, 1200, false, true, 3);
  d.PaginateAll();
  // The row of three-line cells does not fit in the two lines left: it moves.
  EXPECT_EQ(DescribeLines(d.doc), "0.0-7 / 1.0-2 2.0-2 3.0");
  TPageDoc e;
  e.AddLines(8);
  e.AddRow(2, 1200, false, false, 3);
  e.PaginateAll();
  // A row that may break is split between the pages.
  EXPECT_EQ(DescribeLines(e.doc), "0.0-7 1.0-1 2.0-1 3.0 / 1.2 2.2");
}

// ---- Incremental re-layout ------------------------------------------------------------

class Incremental : public ::testing::Test {
 protected:
  TPageDoc d;
  void SetUp() override {
    for (int i = 0; i < 1000; ++i) d.AddText(TPageDoc::Words(3));
    d.PaginateAll();
    ASSERT_EQ(d.PageCount(), 100);
  }
  // Replaces paragraph Par's text, as an insert step does, and brings the
  // layout up to date as the refresh after an operation does.
  void edit(std::int32_t Par, const std::string& Text) {
    TPar* p = d.doc.GetPar(Par);
    p->Content.Clear();
    p->Content.AppendString(Text);
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    d.doc.PostActions[0].Reset();
    ReformatPar(d.doc, Par);
    const std::int32_t from = d.doc.PostActions[0].FirstChangedPage;
    if (from != NoPage) PaginateRange(d.doc, from, d.doc.Pages->Count + 5);
  }
};

TEST_F(Incremental, AnEditThatKeepsTheLineHeightsRebuildsNoPage) {
  const std::int64_t composed = GetDocLayout(d.doc).PagesComposed;
  const std::int64_t runs = GetDocLayout(d.doc).PaginationRuns;
  edit(395, TPageDoc::Words(3, 'x'));  // page 40
  EXPECT_EQ(GetDocLayout(d.doc).PagesComposed, composed);
  EXPECT_EQ(GetDocLayout(d.doc).PaginationRuns, runs);
  const TLine* l = d.doc.GetPar(395)->GetLine(0);
  ASSERT_NE(l->Box, nullptr);
  EXPECT_EQ(l->Box->Page->PageIndex, 39);
  EXPECT_EQ(l->Box->Line(l->BoxIndex), l);
  EXPECT_EQ(d.doc.PostActions[0].RepaintRange.StartPos.Par, 395);
}

TEST_F(Incremental, AnEditOnPage40RebuildsNoPageBeforeIt) {
  std::vector<TPage*> before;
  for (std::int32_t i = 0; i < 100; ++i) before.push_back(d.Page(i));
  const TLine* kept = d.doc.GetPar(375)->GetLine(0);  // page 38
  edit(395, TPageDoc::Words(6));                    // page 40 gets a second line
  // The refresh starts one page before the edited one (text may move back
  // onto it); the pages before that keep their trees.
  EXPECT_EQ(GetDocLayout(d.doc).LastRunFromPage, 38);
  for (std::int32_t i = 0; i < 38; ++i) EXPECT_EQ(d.Page(i), before[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(d.doc.GetPar(375)->GetLine(0), kept);
  EXPECT_EQ(kept->Box->Page->PageIndex, 37);
  EXPECT_EQ(d.doc.GetPar(395)->GetLineCount(), 2);
  EXPECT_EQ(d.PageCount(), 101);
}

TEST(PaginationOnDemand, LocatePosLaysOutOnlyUpToThePosition) {
  TPageDoc d;
  for (int i = 0; i < 300; ++i) d.AddText(TPageDoc::Words(3));
  d.Ready();
  TTextPos pos{125, 2, 0, 0};
  LocatePos(d.doc, pos, false);
  EXPECT_EQ(pos.Page, 12);
  EXPECT_EQ(pos.Line, 0);
  EXPECT_EQ(d.PageCount(), 13);
  EXPECT_FALSE(d.doc.Flag(mfLayoutComplete));
  PaginateIfNeeded(d.doc);
  EXPECT_EQ(d.PageCount(), 30);
  EXPECT_TRUE(d.doc.Flag(mfLayoutComplete));
  EXPECT_EQ(PageOfParagraph(d.doc, 299), 29);
}

}  // namespace
