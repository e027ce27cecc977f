// Line queries that need pages, sections and notes.
#include <gtest/gtest.h>

#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

TEST(LineQueries, ASectionBreakIsHardWhenTheNextSectionStartsAPage) {
  struct {
    std::uint8_t Kind;
    bool Hard;
  } cases[] = {{bkContinuous, false}, {bkNewPage, true}, {bkEvenPage, true}, {bkOddPage, true}};
  for (const auto& c : cases) {
    TPageDoc d;
    d.Section(0)->SectFormat.BreakKind = c.Kind;
    d.AddSectionEnd("aaaa", d.Section(0));
    d.AddSection(bkNewPage);
    d.AddLines(1);
    d.PaginateAll();
    const TLine* l = d.doc.GetPar(0)->GetLine(0);
    EXPECT_EQ(EndsWithHardBreak(l), c.Hard) << int(c.Kind);
    EXPECT_FALSE(IsLoneHardBreak(l));
  }
}

TEST(LineQueries, NoteRangesOfALineJoinWhenTheyFollowEachOther) {
  TPageDoc d;
  d.AddWithFootnote("wwww", 1);
  d.AddWithFootnote("xxxx", 1);
  d.AddWithFootnote("yyyy", 1, true);
  d.PaginateAll();
  TCompoundFragment* f = AllocCompoundFragment();
  CollectNoteRanges(d.doc.GetPar(0)->GetLine(0), false, *f);
  CollectNoteRanges(d.doc.GetPar(1)->GetLine(0), false, *f);
  CollectNoteRanges(d.doc.GetPar(2)->GetLine(0), false, *f);  // an endnote: not a footnote
  ASSERT_EQ(f->GetCount(), 1);
  EXPECT_EQ(f->GetItem(0)->StartPos.Par, 3);
  EXPECT_EQ(f->GetItem(0)->EndPos.Par, 4);
  f->Clear();
  CollectNoteRanges(d.doc.GetPar(2)->GetLine(0), true, *f);
  ASSERT_EQ(f->GetCount(), 1);
  EXPECT_EQ(f->GetItem(0)->StartPos.Par, 5);
  ReleaseCompoundFragment(f);
  // The lines know their last references, and the pages number on from them.
  EXPECT_NE(d.doc.GetPar(0)->GetLine(0)->LastFootnoteRef, nullptr);
  EXPECT_EQ(d.doc.GetPar(0)->GetLine(0)->LastEndnoteRef, nullptr);
  EXPECT_NE(d.doc.GetPar(2)->GetLine(0)->LastEndnoteRef, nullptr);
}

TEST(LineQueries, PaintHeightReachesTheNextLine) {
  TPageDoc d;
  d.AddLines(1, TFixtureParOptions{.SpaceAfter = 0});
  d.AddLines(1);
  d.PaginateAll();
  const TLine* a = d.doc.GetPar(0)->GetLine(0);
  const TLine* b = d.doc.GetPar(1)->GetLine(0);
  EXPECT_EQ(PaintHeight(a, d.doc), 16);
  // The last line of the box reaches no further than its own height.
  EXPECT_EQ(PaintHeight(b, d.doc), 16);
  d.doc.SetZoom(200);
  EXPECT_EQ(PaintHeight(a, d.doc), 32);
}

}  // namespace
