// Line queries that need pages, sections and notes.
#include <gtest/gtest.h>

#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "document/layout/Line.h"
#include "document/layout/DocLayout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Selection.h"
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
  EXPECT_NE(d.doc.GetPar(0)->GetLine(0)->LastFootnoteRef(), nullptr);
  EXPECT_EQ(d.doc.GetPar(0)->GetLine(0)->LastEndnoteRef(), nullptr);
  EXPECT_NE(d.doc.GetPar(2)->GetLine(0)->LastEndnoteRef(), nullptr);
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

// A note reference is as wide as its note's mark text: the reference field
// opened just before it, or in a note's own text the reference of that note;
// "?" when there is none.
TEST(LineQueries, NoteReferencesAreAsWideAsTheirMarkText) {
  TPageDoc d;
  d.measurer.Units['?'] = 4;  // 32 layout units; digits are 64
  auto* ref = new TField(FieldKindNoteReference);
  auto* note = new TField(FieldKindNoteText);
  ref->NoteText = note;
  note->Reference = ref;
  ref->MarkText = "12";
  const std::int32_t refId = d.doc.Refs.Add(ref);
  const std::int32_t noteId = d.doc.Refs.Add(note);
  d.doc.Fields->Add(ref);
  d.doc.Fields->Add(note);
  auto* bare = new TField(FieldKindNoteReference);
  const std::int32_t bareId = d.doc.Refs.Add(bare);
  d.doc.Fields->Add(bare);
  auto withRef = [](std::int32_t Id) {
    return [Id](TMemory& c) {
      c.AppendString("a");
      AppendContentRecord(c, ccFieldStart, Id);
      AppendContentRecord(c, ccSpecialChar, scNoteReference);
      AppendContentRecord(c, ccFieldEnd, Id);
    };
  };
  const std::int32_t main = d.AddContent(withRef(refId));
  const std::int32_t unknown = d.AddContent(withRef(bareId));
  const std::int32_t inNote = d.AddContent(
      [&](TMemory& c) {
        AppendContentRecord(c, ccFieldStart, noteId);
        AppendContentRecord(c, ccSpecialChar, scNoteReference);
        c.AppendString("a");
      },
      {}, StoryFootnotes);
  d.Ready();
  struct {
    std::int32_t Par, Char, Width;
  } cases[] = {{main, 1, 128}, {unknown, 1, 32}, {inNote, 0, 128}};
  for (const auto& c : cases) {
    TPar* p = d.doc.GetPar(c.Par);
    LayoutParOfDoc(d.doc, *p, 5000);
    const TLine* l = p->GetLine(0);
    EXPECT_EQ(l->Positions()[c.Char + 1] - l->Positions()[c.Char], c.Width) << c.Par;
  }
  EXPECT_EQ(d.doc.GetPar(main)->GetLine(0)->LastFootnoteRef(), ref);
}

// Objects on lines: the line that holds the one selected object, and the
// object scaled to fit the page of a single-column main text.
TEST(LineQueries, SelectedAndPageFittedObjects) {
  TPageDoc d;
  const std::int32_t plain = d.AddObject(300, 200, false, 0, " " + TPageDoc::Words(8));
  const std::int32_t fitted = d.AddObject(20000, 10000, true);
  d.PaginateAll();
  TPar* p = d.doc.GetPar(plain);
  ASSERT_GE(p->GetLineCount(), 2);
  const TLine* first = p->GetLine(0);
  const TLine* second = p->GetLine(1);
  d.doc.Selection->SetFragment(plain, 0, plain, 1);
  EXPECT_TRUE(HoldsSelectedObject(first, d.doc));
  EXPECT_FALSE(HoldsSelectedObject(second, d.doc));
  d.doc.Selection->SetFragment(plain, 2, plain, 3);  // text, not an object
  EXPECT_FALSE(HoldsSelectedObject(first, d.doc));

  TLine* f = d.doc.GetPar(fitted)->GetLine(0);
  ASSERT_NE(f->Box, nullptr);
  EXPECT_TRUE(IsPageFittedObject(f, f->Box));
  EXPECT_FALSE(IsPageFittedObject(f, nullptr));
  EXPECT_FALSE(IsPageFittedObject(first, first->Box));
  d.doc.GetPar(fitted)->EditParFormat().InTable = 1;
  EXPECT_FALSE(IsPageFittedObject(f, f->Box));
  d.doc.GetPar(fitted)->EditParFormat().InTable = 0;
}

// A column selection between two x positions: the boundary nearest the left
// one (ties to the right), then from there the boundary nearest the right one
// (ties to the left), never past the paragraph mark.
TEST(LineQueries, ColumnRangeTable) {
  TPageDoc d;
  d.AddLines(2);
  d.PaginateAll();
  TLayoutContext& context = GetDocLayoutContext(d.doc);
  TLine* l = d.doc.GetPar(0)->GetLine(0);
  TLine* last = d.doc.GetPar(0)->GetLine(1);
  // "wwww xxxx ...": letters 8 pixels wide, spaces 4.
  ASSERT_EQ(l->GetCharX(context, 1), 8);
  ASSERT_EQ(l->GetCharX(context, 5), 36);
  struct {
    const char* Name;
    TLine* Line;
    std::int32_t X1, X2, First, Last;
  } cases[] = {
      {"equal positions", l, 10, 10, 0, 0},
      {"nearest boundaries", l, 10, 30, 1, 4},
      {"either order", l, 30, 10, 1, 4},
      {"a tie on the left goes right", l, 12, 50, 2, 7},
      {"a tie on the right goes left", l, 0, 34, 0, 4},
      {"past the end of a line", l, 0, 5000, 0, l->CharCount()},
      {"never past the paragraph mark", last, 0, 5000, 0, last->CharCount() - 1},
  };
  for (const auto& c : cases) {
    std::int32_t first = -1, lastBoundary = -1;
    GetColumnRange(c.Line, context, d.doc, c.X1, c.X2, first, lastBoundary);
    EXPECT_EQ(first, c.First) << c.Name;
    EXPECT_EQ(lastBoundary, c.Last) << c.Name;
  }
}

// A horizontal rule stands where its own alignment puts it, whatever the
// paragraph's alignment; values out of range leave it on the left.
TEST(LineQueries, AHorizontalRuleTakesItsOwnAlignment) {
  struct {
    std::int32_t Property, ParAlignment, Left;
  } cases[] = {{0, 2, 0}, {1, 0, 320}, {2, 0, 640}, {7, 1, 0}, {ShapePropUnset, 2, 0}};
  for (const auto& c : cases) {
    TPageDoc d;
    const std::int32_t rule = d.AddObject(0, 0, false, 500);  // half of 1280 layout units
    TDocObject* object = GetObjectAt(d.doc, TTextPos{rule, 0});
    ASSERT_NE(object, nullptr);
    if (c.Property != ShapePropUnset) object->Params->SetProp(spAlignHR, c.Property);
    d.doc.GetPar(rule)->EditParFormat().Alignment = c.ParAlignment;
    d.PaginateAll();
    const TLine* l = d.doc.GetPar(rule)->GetLine(0);
    ASSERT_TRUE(l->Flags & lnRule);
    EXPECT_EQ(l->Positions()[0], c.Left) << c.Property;
    EXPECT_EQ(l->Positions()[1] - l->Positions()[0], 640) << c.Property;
  }
}

}  // namespace
