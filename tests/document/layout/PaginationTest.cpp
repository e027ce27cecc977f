// Pagination of documents built through the model, measured with fixed
// advances (PageDocFixture.h): pages of ten 240-twip lines, four words a line.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>

#include "document/layout/Box.h"
#include "document/layout/BoxFormat.h"
#include "document/layout/DocLayout.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/PageSummary.h"
#include "core/settings/Options.h"
#include "platform/system/SystemTime.h"
#include "document/model/CompoundFragment.h"
#include "document/history/InsDel.h"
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
  TField* field = d.AddHeaderFooter("hhhh");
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
  EXPECT_EQ(balanced->Child(0)->AsColumn()->ColumnIndex, 0);
  EXPECT_EQ(balanced->Child(1)->AsColumn()->ColumnIndex, 1);
  EXPECT_EQ(page->Child(1)->Child(0)->AsColumn()->ColumnIndex, -1);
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
  EXPECT_EQ(l->Box->Line(l->BoxIndex()), l);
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

// Line slots of the page's boxes that lost their line (a line released while
// its page stayed).
std::int32_t emptyLineSlots(TBox* Box) {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < Box->LineCount(); ++i) n += Box->Line(i) == nullptr;
  for (std::int32_t i = 0; i < Box->ChildCount(); ++i) n += emptyLineSlots(Box->Child(i));
  return n;
}

// Typing into the paragraph at the end of the pages laid out so far (its
// first lines on the last page, the rest not placed yet) leaves its first
// lines on that page: in place while the line heights stay, else through a
// new pagination from the page before.
TEST(PaginationOnDemand, AnEditToAParagraphPlacedInPartKeepsItsPlace) {
  struct TEditCase {
    const char* Name;
    std::int32_t Words;  // the paragraph had 24 words (six lines)
    std::int32_t Lines;
  };
  for (const TEditCase& c : {TEditCase{"same lines", 23, 6}, TEditCase{"a line more", 25, 7}}) {
    TPageDoc d;
    for (int i = 0; i < 8; ++i) d.AddText(TPageDoc::Words(3));
    const std::int32_t par = d.AddText(TPageDoc::Words(24));
    for (int i = 0; i < 30; ++i) d.AddText(TPageDoc::Words(3));
    d.Ready();
    TTextPos at{par, 0, 0, 0};
    LocatePos(d.doc, at, false);
    ASSERT_EQ(d.PageCount(), 1) << c.Name;
    ASSERT_TRUE(d.doc.GetPar(par)->HasPlacedLines() && !d.doc.GetPar(par)->IsPaginated()) << c.Name;

    TPar* p = d.doc.GetPar(par);
    p->Content.Clear();
    p->Content.AppendString(TPageDoc::Words(c.Words));
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    TPostActions& pa = d.doc.PostActions[0];
    pa.Reset();
    ReformatPar(d.doc, par);
    pa.CaretPos = TTextPos{par, 2, 0, 0};
    d.doc.RefreshAfterOperation();

    EXPECT_EQ(emptyLineSlots(d.Page(0)), 0) << c.Name;
    ASSERT_EQ(p->GetLineCount(), c.Lines) << c.Name;
    const TLine* first = p->GetLine(0);
    ASSERT_NE(first->Box, nullptr) << c.Name;
    EXPECT_EQ(first->Box->Page, d.Page(0)) << c.Name;
    EXPECT_EQ(first->Box->Line(first->BoxIndex()), first) << c.Name;
    EXPECT_EQ(first->Top, 8 * FixtureLine) << c.Name;
    EXPECT_EQ(d.doc.Caret.Page, 0) << c.Name;
    PaginateIfNeeded(d.doc);
    EXPECT_EQ(PageOfParagraph(d.doc, par + 1), 1) << c.Name;
  }
}

}  // namespace

namespace {

TEST(PaginationObjects, ARuleFillsItsLineAndAFittedObjectStandsOnAPageOfItsOwn) {
  TPageDoc d;
  d.AddLines(2);
  const std::int32_t rule = d.AddObject(0, 0, false, 500, "wwww");
  const std::int32_t fitted = d.AddObject(20000, 10000, true, 0, "");
  d.AddLines(1);
  d.PaginateAll();
  // The rule takes half the line and ends it; the text after it starts the next line.
  const TPar* r = d.doc.GetPar(rule);
  ASSERT_EQ(r->GetLineCount(), 2);
  EXPECT_TRUE(r->GetLine(0)->Flags & lnRule);
  EXPECT_EQ(r->GetLine(0)->CharCount(), 1);
  EXPECT_EQ(r->GetLine(0)->Positions()[1] - r->GetLine(0)->Positions()[0], 1200 * 8 * 96 / 1440);
  // 130 twips high: its 30-twip default height and 100 more.
  EXPECT_EQ(r->GetLine(0)->Height, d.doc.TwipsToLayoutPixels(130));
  // Scaled to the text width (2400 of 20000: 12 %), it breaks the page before and after it.
  const TPar* f = d.doc.GetPar(fitted);
  EXPECT_TRUE(f->GetLine(0)->Flags & lnFittedObject);
  EXPECT_EQ(DescribeLines(d.doc), "0.0-1 1.0-1 / 2.0 / 3.0");
}

// ---- Sections of pages -------------------------------------------------------------------

TEST(PaginationSections, PageSectionsAndPageRanges) {
  TPageDoc d;
  TSection* first = d.Section(0);
  first->SectFormat.BreakKind = bkContinuous;
  d.AddSectionEnd("aaaa", first);
  TSection* second = d.AddSection(bkNewPage);
  d.AddLines(12);
  d.AddSectionEnd("bbbb", second);
  TSection* third = d.AddSection(bkNewPage);
  d.AddLines(1);
  d.PaginateAll();
  // The first block keeps 48 twips below its last line (room for the caret),
  // so eight lines of the second fit below it.
  EXPECT_EQ(DescribeLines(d.doc), "0.0 1.0-7 / 1.8-11 2.0 / 3.0");
  // The second section follows a continuous break: its page settings are the first's.
  EXPECT_EQ(d.doc.GetPageSection(1), first);
  EXPECT_EQ(d.doc.GetSectionOfPar(1), second);
  EXPECT_EQ(d.doc.GetPageSection(3), third);
  EXPECT_EQ(d.doc.GetSectionOfPage(0), first);
  EXPECT_EQ(d.doc.GetSectionOfPage(2), third);
  EXPECT_EQ(d.doc.GetSectionOfPage(99), third);
  d.doc.ComputeSectionPageRanges(nullptr);
  EXPECT_EQ(first->FirstPage, 0);
  EXPECT_EQ(first->LastPage, 0);
  EXPECT_EQ(second->FirstPage, 1);  // pages whose first line lies in the section
  EXPECT_EQ(second->LastPage, 1);
  EXPECT_EQ(third->FirstPage, 2);
  // Section formats of a selection over two sections: what differs is mixed.
  second->SectFormat.ColumnCount = 2;
  d.doc.Selection->SetFragment(0, 0, 3, 0);
  TSectFormat merged;
  d.doc.GetSelectionSectionFormat(merged);
  EXPECT_EQ(merged.ColumnCount, FormatUnset);
  d.doc.Selection->Clear();
  d.doc.Caret = TTextPos{1, 0, 0, 0};
  d.doc.GetSelectionSectionFormat(merged);
  EXPECT_EQ(merged.ColumnCount, 2);
  TPageParams params;
  d.doc.GetCaretPageParams(params);
  EXPECT_EQ(params.PageWidth, first->PageParams.PageWidth);
  TList* sections = d.doc.GetSectionsOfFragments(*d.doc.Selection);
  EXPECT_EQ(sections->Count, 1);
  sections->Release();
  std::int32_t extent[8];
  third->PageParams.PageWidth = 5000;
  d.doc.UpdatePageMetrics();
  d.doc.GetPageExtent(extent);
  EXPECT_EQ(extent[peWidth], 5000);
  // A section after a continuous break shares its page and does not count.
  second->PageParams.PageHeight = 9000;
  d.doc.UpdatePageMetrics();
  d.doc.GetPageExtent(extent);
  EXPECT_EQ(extent[peHeight], first->PageParams.PageHeight);
}

TEST(PaginationSections, FirstPageAndEvenPageHeaders) {
  TPageDoc d;
  d.AddLines(25);
  TField* firstHeader = d.AddHeaderFooter("ffff");
  TField* odd = d.AddHeaderFooter("oooo");
  TField* even = d.AddHeaderFooter("eeee");
  TSection* s = d.Section(0);
  s->PageParams.TitlePage = 1;
  s->PageParams.FacingPages = 1;
  s->HeadersFooters[hfFirstHeader] = firstHeader;
  s->HeadersFooters[hfOddHeader] = odd;
  s->HeadersFooters[hfEvenHeader] = even;
  d.PaginateAll();
  ASSERT_EQ(d.PageCount(), 3);
  // The first paragraph runs over three pages: all of them are "first" pages
  // as long as it is not placed whole.
  EXPECT_EQ(d.Page(0)->HeaderField, firstHeader);
  EXPECT_EQ(d.Page(2)->HeaderField, firstHeader);
  (void)odd;
  (void)even;
  TPageDoc e;
  e.AddLines(5);
  e.AddLines(20);
  TSection* t = e.Section(0);
  TField* f1 = e.AddHeaderFooter("ffff");
  TField* o1 = e.AddHeaderFooter("oooo");
  TField* e1 = e.AddHeaderFooter("eeee");
  t->PageParams.TitlePage = 1;
  t->PageParams.FacingPages = 1;
  t->HeadersFooters[hfFirstHeader] = f1;
  t->HeadersFooters[hfOddHeader] = o1;
  t->HeadersFooters[hfEvenHeader] = e1;
  e.PaginateAll();
  ASSERT_EQ(e.PageCount(), 3);
  EXPECT_EQ(e.Page(0)->HeaderField, f1);
  EXPECT_EQ(e.Page(1)->HeaderField, e1);  // page 2: an even page
  EXPECT_EQ(e.Page(2)->HeaderField, o1);
}

// ---- Page arrangement ------------------------------------------------------------------

class Arrangement : public ::testing::Test {
 protected:
  TPageDoc d;
  TDocLayout* layout = nullptr;
  void SetUp() override {
    d.doc.SetFlag(mfHidden, false);  // arranged like a document in a window
    for (int i = 0; i < 5; ++i) d.AddLines(10);
    layout = &GetDocLayout(d.doc);
    layout->ClientWidth = 600;
    layout->ClientHeight = 400;
  }
};

TEST_F(Arrangement, PagesInRowsByWindowAndZoom) {
  d.PaginateAll();
  // A page is 3840 twips = 256 pixels wide at 100 %: two fit in 600 pixels.
  EXPECT_EQ(layout->PagesPerRow, 2);
  TPageRect r0, r1, r2;
  GetPageRect(d.doc, 0, r0);
  GetPageRect(d.doc, 1, r1);
  GetPageRect(d.doc, 2, r2);
  EXPECT_EQ(r0.Top, 10);
  EXPECT_EQ(r1.Top, 10);
  EXPECT_EQ(r1.Left, r0.Left + 256 + 10);
  EXPECT_EQ(r2.Top, 10 + 256 + 10);
  EXPECT_EQ(r0.Bottom - r0.Top, 256);
  EXPECT_EQ(d.doc.Extent.Y, 3 * (256 + 10) + 10);
  // Never more pages in a row than pages.
  layout->ClientWidth = 5000;
  ArrangePages(d.doc);
  EXPECT_EQ(layout->PagesPerRow, 5);
  // Two-page mode: the first page stands alone on the right.
  layout->ClientWidth = 600;
  d.doc.ZoomMode = zmTwoPages;
  ArrangePages(d.doc);
  GetPageRect(d.doc, 0, r0);
  GetPageRect(d.doc, 1, r1);
  GetPageRect(d.doc, 2, r2);
  EXPECT_EQ(r0.Top, 10);
  EXPECT_GT(r0.Left, 256);
  EXPECT_EQ(r1.Top, r2.Top);
  EXPECT_EQ(GetFirstVisiblePage(d.doc), 0);
}

TEST_F(Arrangement, VisiblePagesFollowTheViewOrigin) {
  layout->ClientWidth = 300;  // one page a row
  d.PaginateAll();
  EXPECT_EQ(layout->PagesPerRow, 1);
  EXPECT_EQ(GetFirstVisiblePage(d.doc), 0);
  EXPECT_EQ(GetLastVisiblePage(d.doc), 1);  // 400 pixels show rows 0 and 1
  d.doc.ViewOrigin.Y = 600;
  EXPECT_EQ(GetFirstVisiblePage(d.doc), 2);
  EXPECT_EQ(GetLastVisiblePage(d.doc), 3);
  EXPECT_EQ(GetMostVisiblePage(d.doc), 2);
}

TEST_F(Arrangement, UnlaidPagesGetEstimatesAndTheExtentNeverShrinks) {
  layout->ClientWidth = 300;
  d.Ready();
  d.doc.Extent.Y = 2000;
  PaginateRange(d.doc, 0, 1);
  EXPECT_FALSE(d.doc.Flag(mfLayoutComplete));
  EXPECT_EQ(d.PageCount(), 2);
  TPageRect est;
  GetPageRect(d.doc, 4, est);
  EXPECT_GT(est.Top, 0);
  EXPECT_EQ(est.Bottom - est.Top, 256);
  EXPECT_GE(d.doc.Extent.Y, 2000);
}

// A pagination from a late page arranges the pages from the one before it
// on and leaves the earlier ones where they were, unless the view's measures
// changed since the last arrangement; either way the pages end where a whole
// arrangement puts them.
TEST(PageArrangement, APaginationArrangesOnlyThePagesItLaidOutWhileTheViewStays) {
  struct TViewCase {
    const char* Name;
    std::function<void(TDoc&, TDocLayout&)> Change;
    bool Whole;
  };
  const std::vector<TViewCase> cases{
      {"same view", [](TDoc&, TDocLayout&) {}, false},
      {"wider window", [](TDoc&, TDocLayout& L) { L.ClientWidth = 900; }, true},
      {"zoomed", [](TDoc& D, TDocLayout&) { D.ZoomedPpiX = D.ZoomedPpiY = 144; }, true},
  };
  for (const TViewCase& c : cases) {
    TPageDoc d;
    d.doc.SetFlag(mfHidden, false);  // arranged like a document in a window
    TDocLayout& layout = GetDocLayout(d.doc);
    layout.ClientWidth = 600;
    layout.ClientHeight = 400;
    for (int i = 0; i < 40; ++i) d.AddLines(10);
    d.PaginateAll();
    ASSERT_EQ(d.PageCount(), 40) << c.Name;
    // Paragraph 30 (page 30) grows by two lines: the pages after it move down.
    TPar* p = d.doc.GetPar(30);
    p->Content.Clear();
    p->Content.AppendString(TPageDoc::Words(48));
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    p->RebuildLines(false, 0);
    c.Change(d.doc, layout);
    const std::int64_t arranged = layout.PagesArranged;
    PaginateRange(d.doc, 29, 2147483647);
    ASSERT_EQ(d.PageCount(), 41) << c.Name;
    EXPECT_EQ(layout.PagesArranged - arranged, c.Whole ? 41 : 41 - 28) << c.Name;
    std::vector<TPageRect> rects(41);
    for (std::int32_t i = 0; i < 41; ++i) GetPageRect(d.doc, i, rects[static_cast<std::size_t>(i)]);
    const TDocPoint extent = d.doc.Extent;
    ArrangePages(d.doc);
    for (std::int32_t i = 0; i < 41; ++i) {
      TPageRect r;
      GetPageRect(d.doc, i, r);
      const TPageRect& was = rects[static_cast<std::size_t>(i)];
      EXPECT_TRUE(r.Left == was.Left && r.Top == was.Top && r.Right == was.Right && r.Bottom == was.Bottom)
          << c.Name << ", page " << i;
    }
    EXPECT_EQ(d.doc.Extent.Y, extent.Y) << c.Name;
  }
}

TEST_F(Arrangement, HiddenWhiteSpaceDropsHeaderAreasAndMargins) {
  const std::uint16_t saved = Options.View.Flags;
  Options.View.Flags |= 0x0008;
  layout->ClientWidth = 300;
  d.PaginateAll();
  TPageRect r0;
  GetPageRect(d.doc, 0, r0);
  // Ten lines (160 pixels) and 100 twips above and below them.
  EXPECT_EQ(r0.Top, 5);
  EXPECT_EQ(r0.Bottom - r0.Top, d.doc.TwipsToPixelsX(2400 + 200));
  Options.View.Flags = saved;
}

}  // namespace

namespace {

TEST_F(Incremental, AParagraphWithABreakIsAlwaysPaginatedAgain) {
  TPar* p = d.doc.GetPar(395);
  p->Content.Clear();
  p->Content.AppendString("wwww");
  AppendContentRecord(p->Content, ccSpecialChar, scLineBreak);
  p->Content.AppendString("xxxx");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  d.doc.PostActions[0].Reset();
  ReformatPar(d.doc, 395);
  EXPECT_EQ(d.doc.PostActions[0].FirstChangedPage, 38);
  EXPECT_EQ(p->GetLineCount(), 0);  // pagination lays it out again
}

// A measurer that makes every font selection take 30 ms of the fake clock.
class TSlowMeasurer : public TFixedMeasurer {
 public:
  const TMeasureFont& SelectFont(const TCharFormat& F, std::int32_t Height) override {
    AdvanceFakeClock(30);
    return TFixedMeasurer::SelectFont(F, Height);
  }
};

TEST(DraftPagination, LongPagesShrinkWhenComposingIsSlow) {
  StartFakeClock(0);
  {
    TPageDoc d;
    for (int i = 0; i < 700; ++i) d.AddText(TPageDoc::Words(3));
    d.doc.ViewMode = vmDraft;
    d.PaginateAll();
    // One draft page holds eight letter heights: 15840 x 8 / 240 = 528 lines.
    EXPECT_EQ(d.PageCount(), 2);
    EXPECT_EQ(d.doc.DraftPageHeight, InitialDraftPageHeight);
    EXPECT_EQ(d.Page(0)->Width(), 2 * 420 + FixtureTextWidth);
    EXPECT_EQ(d.Page(0)->CountLines(StoriesBody), 528);
  }
  {
    TSlowMeasurer slow;
    TPageDoc d;
    SetLayoutMeasurer(d.doc, &slow);
    for (int i = 0; i < 700; ++i) d.AddText(TPageDoc::Words(3));
    d.doc.ViewMode = vmDraft;
    d.PaginateAll();
    // Each slow page takes a letter height off the next.
    EXPECT_EQ(d.Page(0)->CountLines(StoriesBody), 528);
    EXPECT_EQ(d.Page(1)->Height(), InitialDraftPageHeight - 15840);
    EXPECT_EQ(d.doc.DraftPageHeight, InitialDraftPageHeight - 2 * 15840);
  }
  StopFakeClock();
}

}  // namespace

namespace {

TEST(PaginationTables, AVerticalMergeContinuesOnTheNextPage) {
  TPageDoc d;
  d.AddLines(8);
  d.AddMergedRow({cmMergedFirst, cmNone}, {1, 3});
  d.AddMergedRow({cmMergedContinue, cmNone}, {0, 1});
  d.AddMergedRow({cmMergedContinue, cmNone}, {0, 1});
  d.AddLines(1);
  d.PaginateAll();
  // The first row breaks in its second cell; the merged cell's continuation
  // cells keep their (empty) content in merge-content boxes on page 2.
  EXPECT_EQ(DescribeLines(d.doc), "0.0-7 1.0 2.0-1 3.0 / 2.2 4.0 5.0 6.0 7.0 8.0 9.0 10.0");
  ASSERT_EQ(d.PageCount(), 2);
  TBox* area = d.Page(1)->Child(0)->Child(0)->Child(0);
  auto* table = static_cast<TTableBox*>(area->Child(0));
  auto* merged = static_cast<TCellBox*>(table->Child(0));
  EXPECT_EQ(merged->CellIndex, 0);
  EXPECT_EQ(merged->CellRange.StartPos.Par, 1);  // copied from page 1's box
  EXPECT_EQ(merged->MergeEndRow, 2);
  std::int32_t holders = 0;
  for (std::int32_t i = 0; i < table->ChildCount(); ++i)
    if (table->Child(i)->Flags & bfMergeContent) {
      ++holders;
      EXPECT_EQ(table->Child(i)->Height(), 0);
    }
  EXPECT_EQ(holders, 2);
  // The merged cell spans the three rows on page 2 (its bottom is the last row's).
  EXPECT_EQ(merged->Bounds.Bottom, table->CellsRect.Bottom);
  EXPECT_EQ(d.doc.GetPar(4)->MergedCellValue(), 1);
  EXPECT_EQ(d.doc.GetPar(7)->MergedCellValue(), 1);
}

}  // namespace

namespace {

TEST_F(Incremental, TheRefreshAfterAnOperationPaginatesFromTheChangedPage) {
  TPar* p = d.doc.GetPar(395);
  p->Content.Clear();
  p->Content.AppendString(TPageDoc::Words(6));
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  TPostActions& pa = d.doc.PostActions[0];
  pa.Reset();
  ReformatPar(d.doc, 395);
  ASSERT_EQ(pa.FirstChangedPage, 38);
  pa.CaretPos = TTextPos{395, 3, 0, 0};
  d.doc.RefreshAfterOperation();
  EXPECT_EQ(GetDocLayout(d.doc).LastRunFromPage, 38);
  EXPECT_EQ(d.doc.Caret.Page, 39);
  ASSERT_TRUE(d.doc.GetPar(395)->IsPaginated());
  EXPECT_EQ(d.doc.GetPar(396)->GetLine(0)->Box->Page->PageIndex, 39);
  EXPECT_EQ(d.doc.GetPar(396)->GetLine(0)->Top, 7 * FixtureLine);
}

}  // namespace

namespace {

TEST(PaginationNotes, EndnotesOfSectionsArePlacedOnceEach) {
  TPageDoc d;
  TSection* first = d.Section(0);
  first->EndnoteSettings.Position = npEndOfSection;
  d.AddWithFootnote("wwww", 1, true);
  d.AddSectionEnd("aaaa", first);
  TSection* second = d.AddSection(bkNewPage);
  second->EndnoteSettings.Position = npEndOfDocument;
  d.AddWithFootnote("xxxx", 1, true);
  d.PaginateAll();
  // The first section's note at its end, only the second's at the end of the text.
  EXPECT_EQ(DescribeLines(d.doc), "0.0 1.0 e3.0 / 2.0 e4.0");
}

// A section that suppresses its endnotes places none: they follow at the end
// of the next section that places them, or of the last section in any case.
TEST(PaginationNotes, SuppressedEndnotesMoveToTheNextPlacingSection) {
  struct Case {
    const char* Name;
    std::uint8_t FirstSuppresses, SecondSuppresses;
    const char* Lines;
  };
  const Case cases[] = {
      {"none suppressed", 0, 0, "0.0 1.0 e3.0 / 2.0 e4.0"},
      {"the first suppressed", 1, 0, "0.0 1.0 / 2.0 e3.0 e4.0"},
      {"the last suppressed as well", 1, 1, "0.0 1.0 / 2.0 e3.0 e4.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPageDoc d;
    TSection* first = d.Section(0);
    first->EndnoteSettings.Position = npEndOfSection;
    first->NoEndnotesHere = c.FirstSuppresses;
    d.AddWithFootnote("wwww", 1, true);
    d.AddSectionEnd("aaaa", first);
    TSection* second = d.AddSection(bkNewPage);
    second->EndnoteSettings.Position = npEndOfSection;
    second->NoEndnotesHere = c.SecondSuppresses;
    d.AddWithFootnote("xxxx", 1, true);
    d.PaginateAll();
    EXPECT_EQ(DescribeLines(d.doc), c.Lines);
  }
}

TEST(PaginationNotes, TheNextSectionStartsAfterTheEndedSectionsNotes) {
  TPageDoc d;
  TSection* first = d.Section(0);
  first->EndnoteSettings.Position = npEndOfSection;
  first->SectFormat.BreakKind = bkContinuous;
  d.AddLines(7);
  d.AddWithFootnote("wwww", 12, true);
  d.AddSectionEnd("aaaa", first);
  d.AddSection(bkNewPage);
  d.AddLines(2);
  d.PaginateAll();
  // No room for the note below the text: it fills page 2 and the text of the
  // next section (a continuous break) follows it on page 3.
  EXPECT_EQ(DescribeLines(d.doc), "0.0-6 1.0 2.0 / e4.0-7 / e4.8-11 3.0-1");
}

}  // namespace

namespace {

TEST(PaginationHeaders, TheEditedHeaderGetsRealLinesOnItsPage) {
  TPageDoc d;
  d.AddLines(15);
  TField* field = d.AddHeaderFooter("hhhh");
  const std::int32_t h = field->Range.StartPos.Par;
  d.Section(0)->HeadersFooters[hfOddHeader] = field;
  d.PaginateAll();
  ASSERT_EQ(d.PageCount(), 2);
  TPage* page = d.Page(1);
  EXPECT_TRUE(page->HeaderBox->IsEmpty());
  d.doc.EditedHeaderFooter = field;
  d.doc.EditedPage = 1;
  ReformatHeaderFooter(*page, field);
  EXPECT_EQ(page->HeaderBox->CountLines(0) + page->HeaderBox->CountLines(1u << StoryHeadersFooters), 1);
  const TLine* line = d.doc.GetPar(h)->GetLine(0);
  EXPECT_EQ(line->Box->Page, page);
  // A pagination run leaves the edited header's layout as it was.
  PaginateRange(d.doc, 2, 2147483647);
  EXPECT_EQ(d.doc.GetPar(h)->GetLine(0), line);
  EXPECT_EQ(d.doc.EditedHeaderFooter, field);
  ClearEditedHeaderFooter(*page);
  EXPECT_TRUE(page->HeaderBox->IsEmpty());
  d.doc.EditedHeaderFooter = nullptr;
}

}  // namespace

namespace {

TEST(PageSummaries, SectionLinesAndFirstWordsOfEachPage) {
  TPageDoc d;
  d.Section(0)->SectFormat.BreakKind = bkOddPage;
  d.AddText("alpha beta gamma delta epsilon zeta eta");
  d.AddSectionEnd("aaaa", d.Section(0));
  d.AddSection(bkNewPage);
  d.AddWithFootnote("omega", 2);
  d.Ready();
  EXPECT_EQ(FormatPageSummaries(SummarizePages(d.doc)),
            "pages 3\n"
            "page 1: section 1, 3 lines, \"alpha beta gamma\"\n"
            "page 2: section 2, 0 lines, \"\"\n"
            "page 3: section 2, 3 lines, \"omega\"\n");
  // Summing up leaves no wide copy of the text behind; one already made stays.
  TPar* first = d.doc.GetPar(0);
  EXPECT_EQ(first->WideTextBytes(), 0);
  EXPECT_FALSE(first->Flags & ParWideCurrent);
  first->GetWideText();
  SummarizePages(d.doc);
  EXPECT_TRUE(first->Flags & ParWideCurrent);
  EXPECT_GT(first->WideTextBytes(), 0);
}

}  // namespace

namespace {

// A row end whose cells lost their table flag (the row end kept it): the
// cells are ordinary paragraphs and the row end is placed as one too, so
// every paragraph is on a page and pagination completes.
TEST(PaginationTables, ARowEndWhoseCellsLostTheirTableIsPlacedAsAParagraph) {
  for (const int before : {0, 1, 2}) {
    TPageDoc d;
    if (before == 1) d.AddLines(2);
    if (before == 2) d.AddRow(2, 1200);  // a sound row above
    d.AddRow(2, 1200);
    const std::int32_t rowEnd = d.doc.GetParCount() - 1;
    d.doc.GetPar(rowEnd - 1)->EditParFormat().InTable = 0;
    d.doc.GetPar(rowEnd - 2)->EditParFormat().InTable = 0;
    d.AddLines(1);
    d.PaginateAll();
    EXPECT_TRUE(d.doc.Flag(mfLayoutComplete)) << before;
    for (std::int32_t i = 0; i < d.doc.GetParCount(); ++i)
      EXPECT_TRUE(d.doc.GetPar(i)->IsPaginated()) << "paragraph " << i << " case " << before;
    EXPECT_EQ(d.PageCount(), 1) << DescribeLines(d.doc);
  }
}

}  // namespace

// The lines of pages composed far from the view's and the caret's pages give
// up their character positions (the caret's paragraph keeps its own);
// reading them lays the line out again to the same positions.
TEST(Pagination, LinesFarFromTheViewAndTheCaretGiveUpTheirPositions) {
  TPageDoc d;
  for (int i = 0; i < 12; ++i) d.AddLines(10);  // paragraph i fills page i
  d.AddLines(1);
  d.doc.Caret = TTextPos{8, 0, 8, 0};
  d.PaginateAll();
  ASSERT_GE(d.PageCount(), 12);
  std::string kept;
  for (std::int32_t p = 0; p < 12; ++p) {
    const TPar* par = d.doc.GetPar(p);
    ASSERT_EQ(par->GetLineCount(), 10);
    bool all = true, none = true;
    for (std::int32_t i = 0; i < par->GetLineCount(); ++i) {
      const bool givenUp = par->GetLine(i)->Flags & lnPositionsGivenUp;
      all = all && !givenUp;
      none = none && givenUp;
      EXPECT_EQ(par->GetLine(i)->HeldPositions().empty(), givenUp) << p << "." << i;
      // A kept line holds its positions in their smallest form, as fitting
      // the same values gives.
      const TLinePositions& held = par->GetLine(i)->HeldPositions();
      TLinePositions fitted;
      fitted.resize(std::max<std::size_t>(64, held.size()));
      for (std::size_t k = 0; k < held.size(); ++k) fitted[k] = held[k];
      fitted.Fit(held.size());
      if (!givenUp) {
        EXPECT_EQ(held.RoomBytes(), fitted.RoomBytes()) << p << "." << i;
      }
    }
    ASSERT_TRUE(all || none) << p;
    kept += all ? 'k' : '-';
  }
  // The view at the first page and the caret on page 8 (its paragraph) keep
  // two pages either side.
  EXPECT_EQ(kept, "kkk---kkkkk-");
  TPar* far = d.doc.GetPar(4);
  std::vector<std::vector<std::int32_t>> remade;
  for (std::int32_t i = 0; i < far->GetLineCount(); ++i) {
    const TLinePositions& p = far->GetLine(i)->Positions();
    remade.emplace_back(p.begin(), p.end());
    EXPECT_EQ(remade.back().size(), static_cast<std::size_t>(far->GetLine(i)->CharCount()) + 1) << i;
    EXPECT_FALSE(far->GetLine(i)->Flags & lnPositionsGivenUp) << i;
  }
  LayoutParOfDoc(d.doc, *far, far->GetLine(0)->Width());
  for (std::int32_t i = 0; i < far->GetLineCount(); ++i) {
    const TLinePositions& p = far->GetLine(i)->HeldPositions();
    EXPECT_EQ(std::vector<std::int32_t>(p.begin(), p.end()), remade[static_cast<std::size_t>(i)]) << i;
  }
}

// Paragraphs whose every line is on a page composed far from the view and the
// caret give up their character text (the caret's paragraph keeps it).
// Reading, summing up and editing them (and undoing the edit) give what they
// held, and summing up the pages leaves them without it.
TEST(Pagination, ParagraphsFarFromTheViewAndTheCaretGiveUpTheirText) {
  TPageDoc d;
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) {
    // Paragraph i fills page i (no narrow 'i' among its letters).
    texts.push_back(TPageDoc::Words(40, static_cast<char>('j' + i)));
    d.AddText(texts.back());
    texts.back() += static_cast<char>(scParagraphMark);
  }
  d.AddLines(1);
  d.doc.Caret = TTextPos{8, 0, 8, 0};
  d.PaginateAll();
  ASSERT_GE(d.PageCount(), 12);
  std::string held;
  for (std::int32_t p = 0; p < 12; ++p) held += d.doc.GetPar(p)->HoldsCharText() ? 'k' : '-';
  EXPECT_EQ(held, "kkk---kkkkk-") << DescribeLines(d.doc);
  const auto text = [&](std::int32_t p) { return std::string(d.doc.GetPar(p)->CharText().View()); };
  const auto giveUp = [&](std::initializer_list<std::int32_t> pars) {
    for (const std::int32_t p : pars) d.doc.GetPar(p)->DropCharText();
  };

  const std::vector<TPageSummary> pages = SummarizePages(d.doc);
  EXPECT_EQ(pages[4].FirstWords, "nnnn oooo pppp nnnn");  // its first line
  for (const std::int32_t p : {3, 4, 5, 11}) {
    EXPECT_FALSE(d.doc.GetPar(p)->HoldsCharText()) << p;
    EXPECT_EQ(d.doc.GetPar(p)->GetLength(), static_cast<std::int32_t>(texts[static_cast<std::size_t>(p)].size())) << p;
  }
  EXPECT_EQ(text(4), texts[4]);

  // Within one paragraph: the first word goes, and comes back with Undo.
  giveUp({4});
  TInsDelOperation within(&d.doc, 1);
  within.StartPar = within.EndPar = 4;
  within.StartOffset = 0;
  within.EndOffset = 5;
  within.Story = StoryMain;
  within.Redo();
  EXPECT_EQ(text(4), texts[4].substr(5));
  giveUp({4});
  within.Undo();
  EXPECT_EQ(text(4), texts[4]);

  // Over three paragraphs that gave their text up.
  giveUp({3, 4, 5});
  TInsDelOperation across(&d.doc, 1);
  across.StartPar = 3;
  across.StartOffset = 5;
  across.EndPar = 5;
  across.EndOffset = 10;
  across.ParCount = 2;
  across.Story = StoryMain;
  across.Redo();
  EXPECT_EQ(text(3), texts[3].substr(0, 5) + texts[5].substr(10));
  giveUp({3});
  across.Undo();
  for (const std::int32_t p : {3, 4, 5}) EXPECT_EQ(text(p), texts[static_cast<std::size_t>(p)]) << p;
  // What the edits left matches the content (the check runs in debug builds).
  for (std::int32_t p = 0; p < d.doc.GetParCount(); ++p) d.doc.GetPar(p)->DropCharText();
}
