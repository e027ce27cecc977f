// The box tree: pools, height negotiation, snapshots, lookups and hit testing.
#include <gtest/gtest.h>

#include <vector>

#include "document/layout/Box.h"
#include "document/layout/Line.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableRow.h"

namespace {

class Boxes : public ::testing::Test {
 protected:
  TDoc doc{true};
  TPage* page = nullptr;
  void SetUp() override {
    page = AllocPage(&doc);
    page->Bounds = {0, 0, 3000, 3000};
    page->Margins = {0, 500, 0, 500};
  }
  void TearDown() override { page->Release(); }
  TBox* child(TBox* Parent, std::uint16_t Flags, std::int32_t Width = 3000) {
    TBox* b = AllocBox(Parent, bxPlain);
    b->Flags = Flags;
    b->Bounds = {0, 0, Width, 0};
    Parent->AddChild(b);
    return b;
  }
};

TEST_F(Boxes, ReusedBoxesAreResetButKeepWhatTheirCreatorSets) {
  auto* b = static_cast<TColumnBox*>(AllocBox(page, bxColumn));
  b->Flags = bfColumnSet;
  b->ColumnIndex = 3;
  b->RuleHeight = 77;
  b->EndAllowance = 48;
  b->MaxHeight = 5;
  page->AddChild(b);
  page->ReleaseChildren();
  TColumnBox* again = AllocBox(page, bxColumn)->AsColumn();
  ASSERT_EQ(again, b);  // the newest free box of its kind
  EXPECT_EQ(again->Flags, 0);
  EXPECT_EQ(again->StoryKind, StoryNone);
  EXPECT_EQ(again->MaxHeight, UnlimitedHeight);
  EXPECT_EQ(again->EndAllowance, 0);
  EXPECT_EQ(again->ColumnIndex, 3);
  EXPECT_EQ(again->RuleHeight, 77);
  EXPECT_EQ(again->Page, page);
  // Each kind has its own pool: a plain box is never a column box again.
  again->Release();
  TBox* plain = AllocBox(page, bxPlain);
  EXPECT_NE(plain, again);
  EXPECT_EQ(plain->AsColumn(), nullptr);
  plain->Release();
}

TEST_F(Boxes, GrowthStopsAtThePagesInnerHeight) {
  TBox* block = child(page, bfColumnSet);
  block->Bounds.Top = block->Bounds.Bottom = 500;
  TBox* column = child(block, bfColumn);
  TBox* area = child(column, bfStoryArea);
  TBox* text = child(area, bfText);
  std::int32_t granted = 0;
  EXPECT_TRUE(GrowBox(area, text, 1500, false, granted));
  EXPECT_EQ(granted, 1500);
  EXPECT_EQ(block->Height(), 1500);
  // 2000 is the page's inner height: 600 more do not fit ...
  EXPECT_FALSE(GrowBox(area, text, 600, false, granted));
  EXPECT_EQ(text->Height(), 1500);
  // ... partial growth grants what fits, and 0 at the limit, as success.
  EXPECT_TRUE(GrowBox(area, text, 600, true, granted));
  EXPECT_EQ(granted, 500);
  EXPECT_TRUE(GrowBox(area, text, 100, true, granted));
  EXPECT_EQ(granted, 0);
  EXPECT_EQ(block->Height(), 2000);
}

TEST_F(Boxes, AnExactRowHeightIsTakenOnceAndContentMayOverflow) {
  TTableRow row;
  row.Values[trCellCount] = 1;
  row.Values[trHeight] = -400;
  TBox* area = child(page, bfStoryArea);
  auto* table = static_cast<TTableBox*>(AllocBox(area, bxTable));
  table->Flags = bfTable;
  table->Bounds = {0, 0, 3000, 0};
  area->AddChild(table);
  auto* cell = static_cast<TCellBox*>(AllocBox(table, bxCell));
  cell->Flags = bfCell | bfStoryArea;
  cell->Row = &row;
  cell->CellDef = 0;
  cell->Bounds = {0, 0, 1000, 0};
  table->AddChild(cell);
  TBox* text = child(cell, bfText, 1000);
  std::int32_t granted = 0;
  EXPECT_TRUE(GrowBox(cell, text, 240, false, granted));
  EXPECT_EQ(cell->Height(), 400);
  EXPECT_TRUE(GrowBox(cell, text, 240, false, granted));
  EXPECT_EQ(granted, 240);
  EXPECT_EQ(text->Height(), 480);  // below the cell's bottom: clipped when painted
  EXPECT_EQ(cell->Height(), 400);
  EXPECT_EQ(table->Height(), 400);
}

TEST_F(Boxes, RestoringASnapshotTakesBackDeepBoxesAndLines) {
  TBox* area = child(page, bfStoryArea);
  TBox* text = child(area, bfText);
  TLine a, b;
  text->AddLine(&a);
  text->Bounds.Bottom = 240;
  text->ContentHeight = 240;
  page->NextFootnoteNumber = 4;
  page->TakeSnapshot();
  text->AddLine(&b);
  text->Bounds.Bottom = 480;
  text->ContentHeight = 480;
  auto* table = static_cast<TTableBox*>(AllocBox(area, bxTable));
  area->AddChild(table);
  TBox* cell = AllocBox(table, bxCell);
  table->AddChild(cell);
  TBox* inner = child(cell, bfText);
  TLine c;
  inner->AddLine(&c);
  page->NextFootnoteNumber = 9;
  page->RestoreSnapshot();
  EXPECT_EQ(area->ChildCount(), 1);
  EXPECT_EQ(text->LineCount(), 1);
  EXPECT_EQ(b.Box, nullptr);
  EXPECT_EQ(c.Box, nullptr);
  EXPECT_EQ(a.Box, text);
  EXPECT_EQ(text->Height(), 240);
  EXPECT_EQ(text->ContentHeight, 240);
  EXPECT_EQ(page->NextFootnoteNumber, 4);
  EXPECT_EQ(page->SnapshotCount(), 1);  // the snapshot stays until dropped
  page->DropLastSnapshot();
  EXPECT_FALSE(page->HasSnapshots());
  text->Lines.Count = 0;
  a.Box = nullptr;
}

// A savepoint committed below newer ones drops its snapshot from the middle:
// the others still roll back in order.
TEST_F(Boxes, ASnapshotDroppedFromTheMiddleLeavesTheOthersInOrder) {
  page->TakeSnapshot();
  TBox* first = child(page, bfColumnSet);
  TPageSnapshot* middle = page->TakeSnapshot();
  TBox* second = child(page, bfColumnSet);
  page->TakeSnapshot();
  child(page, bfColumnSet);
  page->DropSnapshot(middle);
  page->DropSnapshot(middle);  // no longer the page's: nothing
  EXPECT_EQ(page->SnapshotCount(), 2);
  page->RestoreSnapshot();
  page->DropLastSnapshot();
  ASSERT_EQ(page->ChildCount(), 2);
  EXPECT_EQ(page->Child(0), first);
  EXPECT_EQ(page->Child(1), second);
  page->RestoreSnapshot();
  page->DropLastSnapshot();
  EXPECT_EQ(page->ChildCount(), 0);
  EXPECT_FALSE(page->HasSnapshots());
}

// Stamps start again from 1 once half their range is used: boxes made
// before the restart, on this page or on another, still read as older than
// a snapshot taken after it, and nested snapshots keep their order.
TEST_F(Boxes, SnapshotsReleaseOnlyNewerBoxesAcrossARestartOfTheStamps) {
  SetNextBoxStamp(0x80000000u - 2);
  TBox* early = child(page, bfColumnSet);
  TPage* other = AllocPage(&doc);
  TBox* elsewhere = child(other, bfColumnSet);
  // The first snapshot with none alive restarts the stamps.
  page->TakeSnapshot();
  TBox* made = child(page, bfColumnSet);
  EXPECT_LT(made->Stamp, 0x80000000u - 2);  // restarted
  page->TakeSnapshot();
  child(page, bfColumnSet);
  page->RestoreSnapshot();
  page->DropLastSnapshot();
  ASSERT_EQ(page->ChildCount(), 2);
  EXPECT_EQ(page->Child(1), made);
  page->RestoreSnapshot();
  page->DropLastSnapshot();
  ASSERT_EQ(page->ChildCount(), 1);
  EXPECT_EQ(page->Child(0), early);
  // Another page's boxes, stamped before the restart, are older too.
  other->TakeSnapshot();
  child(other, bfColumnSet);
  other->RestoreSnapshot();
  other->DropLastSnapshot();
  ASSERT_EQ(other->ChildCount(), 1);
  EXPECT_EQ(other->Child(0), elsewhere);
  other->Release();
}

// Notes waiting for room go back and forth with snapshots and on to the next
// page; a page never handed any reads as having none.
TEST_F(Boxes, PendingNotesFollowSnapshotsAndCarryToTheNextPage) {
  EXPECT_FALSE(page->NotesPending());
  EXPECT_TRUE(page->PendingNotes(StoryFootnotes).IsEmpty());
  page->TakeSnapshot();  // before any note
  page->EditPendingNotes(StoryFootnotes).SetFragment(3, 0, 5, 2);
  page->TakeSnapshot();  // with the note
  page->EditPendingNotes(StoryFootnotes).GetItem(0)->StartPos = {4, 0, 0, 0};
  page->EditPendingNotes(StoryEndnotes).SetFragment(8, 0, 8, 1);
  page->RestoreSnapshot();
  page->DropLastSnapshot();
  EXPECT_EQ(page->PendingNotes(StoryFootnotes).GetItem(0)->StartPos.Par, 3);
  EXPECT_TRUE(page->PendingNotes(StoryEndnotes).IsEmpty());

  TPage* next = AllocPage(&doc);
  next->CopyPendingNotes(*page);
  EXPECT_TRUE(next->NotesPending());
  EXPECT_EQ(next->PendingNotes(StoryFootnotes).GetItem(0)->EndPos.Par, 5);
  page->EditPendingNotes(StoryFootnotes).GetItem(0)->StartPos.Par = 9;  // a copy, not shared
  EXPECT_EQ(next->PendingNotes(StoryFootnotes).GetItem(0)->StartPos.Par, 3);

  page->RestoreSnapshot();  // back to before the note
  page->DropLastSnapshot();
  EXPECT_FALSE(page->NotesPending());
  next->CopyPendingNotes(*page);
  EXPECT_FALSE(next->NotesPending());
  next->Release();
}

TEST_F(Boxes, LookupsAndLineQueries) {
  TBox* block = child(page, bfColumnSet);
  TBox* column = child(block, bfColumn);
  TBox* area = column->GetStoryArea(StoryMain);
  EXPECT_EQ(column->GetStoryArea(StoryMain), area);
  TBox* notes = column->GetStoryArea(StoryFootnotes);
  EXPECT_NE(notes, area);
  TBox* text = child(area, bfText);
  text->StoryKind = StoryMain;
  TBox* noteText = child(notes, bfText);
  noteText->StoryKind = StoryFootnotes;
  TLine l1, l2, l3;
  text->AddLine(&l1);
  text->AddLine(&l2);
  noteText->AddLine(&l3);
  EXPECT_EQ(text->FindColumnBox(), column);
  EXPECT_EQ(text->FindTextFrame(), column);
  EXPECT_TRUE(text->IsDescendantOf(page));
  EXPECT_EQ(page->FindFirstLine(0), &l1);
  EXPECT_EQ(page->FindLastLine(0), &l3);
  EXPECT_EQ(page->FindLastLine(1u << StoryMain), &l2);
  EXPECT_EQ(page->CountLines(0), 0);  // only boxes without a story kind
  EXPECT_EQ(page->CountLines(StoriesBody), 3);
  EXPECT_EQ(page->GetLineNumber(&l2), 1);
  EXPECT_EQ(page->GetLineNumber(&l3), 2);
  text->Lines.Count = 0;
  noteText->Lines.Count = 0;
  l1.Box = l2.Box = l3.Box = nullptr;
}

// A line holds its place in its box up to MaxHeldBoxIndex; lines past it are
// looked up in the box, so that each still finds itself and releasing one
// empties its own slot.
TEST_F(Boxes, LinesPastTheHeldPlaceFindThemselvesInTheirBox) {
  TBox* text = child(page, bfText);
  std::vector<TLine*> lines;
  for (std::int32_t i = 0; i < MaxHeldBoxIndex + 3; ++i) {
    lines.push_back(AllocLine(nullptr));
    text->AddLine(lines.back());
  }
  for (std::int32_t i : {0, MaxHeldBoxIndex - 1, MaxHeldBoxIndex, MaxHeldBoxIndex + 2}) {
    EXPECT_EQ(lines[static_cast<std::size_t>(i)]->BoxIndex(), i);
    EXPECT_EQ(text->Line(lines[static_cast<std::size_t>(i)]->BoxIndex()), lines[static_cast<std::size_t>(i)]);
  }
  ReleaseLine(lines[static_cast<std::size_t>(MaxHeldBoxIndex + 1)]);
  EXPECT_EQ(text->Line(MaxHeldBoxIndex + 1), nullptr);
  EXPECT_EQ(text->Line(MaxHeldBoxIndex), lines[static_cast<std::size_t>(MaxHeldBoxIndex)]);
  EXPECT_EQ(text->Line(MaxHeldBoxIndex + 2), lines[static_cast<std::size_t>(MaxHeldBoxIndex + 2)]);
  // A line placed in another box leaves this one, from past the held place too.
  TBox* other = child(page, bfText);
  other->AddLine(lines[static_cast<std::size_t>(MaxHeldBoxIndex + 2)]);
  EXPECT_EQ(text->Line(MaxHeldBoxIndex + 2), nullptr);
  EXPECT_EQ(lines[static_cast<std::size_t>(MaxHeldBoxIndex + 2)]->BoxIndex(), 0);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (i != static_cast<std::size_t>(MaxHeldBoxIndex + 1)) ReleaseLine(lines[i]);
}

TEST_F(Boxes, HitTestingPrefersTheDeepestBoxAndSkipsMergeContent) {
  TBox* a = child(page, bfStoryArea);
  a->PixelBounds = {0, 0, 100, 50};
  TBox* t = child(a, bfText);
  t->PixelBounds = {10, 10, 90, 40};
  TBox* merge = AllocBox(a, bxCell);
  merge->Flags = bfMergeContent | bfCell | bfStoryArea;
  merge->PixelBounds = {0, 0, 100, 50};
  a->AddChild(merge);
  TBox* b = child(page, bfStoryArea);
  b->PixelBounds = {0, 60, 100, 110};
  EXPECT_EQ(page->FindBoxAt(20, 20, true, 0), t);
  EXPECT_EQ(page->FindBoxAt(5, 5, true, 0), a);
  // Outside every box: the nearest by level, then by distance.
  EXPECT_EQ(page->FindBoxAt(50, 200, true, 0), b);
  EXPECT_NE(page->FindBoxAt(50, 20, true, 0), merge);
}

TEST(CellExtent, RowEndBoxesSpanEverything) {
  TTableRow row;
  row.Values[trCellCount] = 2;
  row.Values[trLeft] = 100;
  TableCellValue(row, 0, tcRight) = 1000;
  TableCellValue(row, 1, tcRight) = 2500;
  TCellBox cell;
  cell.Row = &row;
  cell.CellDef = 1;
  std::int32_t l = 0, r = 0;
  cell.GetCellExtent(l, r);
  EXPECT_EQ(l, 1000);
  EXPECT_EQ(r, 2500);
  cell.CellDef = 0;
  cell.GetCellExtent(l, r);
  EXPECT_EQ(l, 100);
  cell.Flags = bfRowEnd;
  cell.GetCellExtent(l, r);
  EXPECT_EQ(l, FarDistance);
  EXPECT_EQ(r, FarDistance);
}

}  // namespace

namespace {

TEST_F(Boxes, LinesWithinARangeAndSelectedCells) {
  TBox* area = child(page, bfStoryArea);
  area->StoryKind = StoryMain;
  TBox* text = child(area, bfText);
  text->StoryKind = StoryMain;
  TPar* a = AllocPar(&doc, &doc.Refs);
  a->Index = 4;
  TLine l;
  l.Par = a;
  text->AddLine(&l);
  TFragment range{{3, 0, 0, 0}, {5, 0, 0, 0}};
  EXPECT_TRUE(page->LinesWithinRange(1u << StoryMain, range));
  range.EndPos.Par = 3;
  EXPECT_FALSE(page->LinesWithinRange(1u << StoryMain, range));
  EXPECT_TRUE(page->LinesWithinRange(1u << StoryFootnotes, range));  // other stories are not asked
  // A cell is selected when its end lies in a selected fragment, ends included.
  auto* cell = static_cast<TCellBox*>(AllocBox(area, bxCell));
  cell->Flags = bfCell | bfStoryArea;
  cell->CellRange = {{4, 0, 0, 0}, {4, 5, 0, 0}};
  area->AddChild(cell);
  TBox* inner = child(cell, bfText);
  EXPECT_FALSE(inner->IsInSelectedCell());
  doc.Selection->SetFragment(2, 0, 4, 5);
  EXPECT_TRUE(inner->IsInSelectedCell());
  doc.Selection->SetFragment(2, 0, 4, 4);
  EXPECT_FALSE(inner->IsInSelectedCell());
  doc.Selection->Clear();
  text->Lines.Count = 0;
  l.Box = nullptr;
  l.Par = nullptr;
  ReleasePar(a);
}

}  // namespace

namespace {

TEST_F(Boxes, AnOverfullParentGrantsNothingAndTakesNothingBack) {
  TBox* area = child(page, bfStoryArea);
  area->MaxHeight = 300;
  TBox* a = child(area, bfText);
  TBox* b = child(area, bfText);
  std::int32_t granted = 0;
  EXPECT_TRUE(GrowBox(area, a, 300, false, granted));
  a->Bounds.Bottom += 200;  // a line placed all the same beyond the area's height
  EXPECT_TRUE(GrowBox(area, b, 100, true, granted));
  EXPECT_EQ(granted, 0);
  EXPECT_EQ(b->Height(), 0);
}

}  // namespace
