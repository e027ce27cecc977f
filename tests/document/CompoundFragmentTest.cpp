/*
 * Checks TCompoundFragment, a list of text ranges that keeps at least one fragment even when
 * emptied, and TPostActions, which collects what an operation changed. Ranges read as start
 * paragraph, start offset, end paragraph, end offset. Most list tests load fragments with setAll,
 * run one operation and compare the outcome with expectAll. That helper also checks the
 * LastFragment pointer, so an operation that changes the count without refreshing the pointer
 * fails too.
 */
#include "document/model/CompoundFragment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TFragment frag(int sp, int so, int ep, int eo) {
  TFragment f;
  MakeFragment(sp, so, ep, eo, f);
  return f;
}

// Stores the fragments just as given, unsorted or overlapping, so that a test decides itself
// whether Normalize runs. The count comes first because the items are written in place.
void setAll(TCompoundFragment& cf, const std::vector<TFragment>& fs) {
  cf.SetCount(static_cast<std::int32_t>(fs.size()));
  for (size_t i = 0; i < fs.size(); ++i) *cf.GetItem(static_cast<std::int32_t>(i)) = fs[i];
}

void expectAll(const TCompoundFragment& cf, const std::vector<TFragment>& fs) {
  // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop from reading
  // items that are not there.
  ASSERT_EQ(cf.GetCount(), static_cast<std::int32_t>(fs.size()));
  for (size_t i = 0; i < fs.size(); ++i) {
    const TFragment* f = cf.GetItem(static_cast<std::int32_t>(i));
    EXPECT_TRUE(FragmentsEqual(*f, fs[i])) << "fragment " << i << ": (" << f->StartPos.Par << ","
                                           << f->StartPos.Offset << ")-(" << f->EndPos.Par << "," << f->EndPos.Offset
                                           << ")";
  }
  EXPECT_EQ(cf.LastFragment, cf.GetItem(cf.GetCount() - 1));
}

// The text edits of one operation, in the order made, and the span they
// leave changed (offsets after the last edit): what is changed stays inside it
// however the later edits move or swallow it.
TEST(PostActions, TextEditsGrowOneSpanAndElseSpread) {
  // Only the two addresses matter, as identities of two paragraphs.
  const int par = 0, other = 0;
  struct TEdit {
    const void* Par;
    std::int32_t At, Removed, Inserted;
  };
  // Each new edit first shifts the span held so far, then widens it to take in the edit. For the
  // edit before the span, 10 to 11 moves by 5 to 15 to 16, and joining the insertion at 2 gives 2
  // to 16. For the swallowing deletion, 8 to 14 goes away with the span inside it, which leaves
  // the empty span 8 to 8.
  const struct {
    const char* What;
    std::vector<TEdit> Edits;
    bool Known;
    std::int32_t From, To;
  } cases[] = {
      {"one typed letter", {{&par, 10, 0, 1}}, true, 10, 11},
      {"a deleted letter", {{&par, 10, 1, 0}}, true, 10, 10},
      {"a word replaced after it was typed", {{&par, 10, 0, 3}, {&par, 10, 3, 4}}, true, 10, 14},
      {"an edit before the span moves it", {{&par, 10, 0, 1}, {&par, 2, 0, 5}}, true, 2, 16},
      {"an edit after the span leaves its start", {{&par, 10, 0, 1}, {&par, 20, 2, 0}}, true, 10, 20},
      {"a deletion that swallows the span", {{&par, 10, 0, 1}, {&par, 8, 6, 0}}, true, 8, 8},
      {"a deletion inside the span", {{&par, 10, 0, 6}, {&par, 12, 2, 0}}, true, 10, 14},
      {"edits of two paragraphs", {{&par, 10, 0, 1}, {&other, 1, 0, 1}}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TPostActions pa;
    for (const TEdit& e : c.Edits) pa.NoteTextEdit(e.Par, e.At, e.Removed, e.Inserted);
    std::int32_t from = -1, to = -1;
    ASSERT_EQ(pa.EditedSpan(&par, from, to), c.Known);
    if (!c.Known) continue;
    EXPECT_EQ(from, c.From);
    EXPECT_EQ(to, c.To);
    // Another paragraph's edits are not this one's; any other change spreads.
    EXPECT_FALSE(pa.EditedSpan(&other, from, to));
    pa.NoteOtherChange();
    EXPECT_FALSE(pa.EditedSpan(&par, from, to));
    // With no edits noted the answer is false as well, so false does not tell "nothing changed"
    // from "changed in more than one span".
    pa.ClearEdits();
    EXPECT_FALSE(pa.EditedSpan(&par, from, to));
  }
}

}  // namespace

TEST(CompoundFragment, NewAndClearedHoldOneZeroFragment) {
  TCompoundFragment cf;
  expectAll(cf, {frag(0, 0, 0, 0)});
  EXPECT_TRUE(cf.IsEmpty());
  setAll(cf, {frag(1, 0, 1, 1), frag(2, 0, 2, 1)});
  cf.ColumnBlock = 1;
  cf.Clear();
  expectAll(cf, {frag(0, 0, 0, 0)});
  EXPECT_EQ(cf.ColumnBlock, 0);
}

TEST(CompoundFragment, IsEmpty) {
  TCompoundFragment cf;
  cf.SetFragment(1, 0, 1, 2);
  EXPECT_FALSE(cf.IsEmpty());
  // Two empty fragments do not count as empty; Normalize would first have to reduce them to one.
  setAll(cf, {frag(1, 0, 1, 0), frag(2, 0, 2, 0)});
  EXPECT_FALSE(cf.IsEmpty());
}

TEST(CompoundFragment, NormalizeTable) {
  struct Case {
    std::vector<TFragment> in, out;
  };
  // Fragments are sorted by start, then joined where they overlap or touch; a gap of one
  // character, as from 4 to 5, keeps them apart. Empty ones are dropped, but if all are empty the
  // first in text order stays, here (0,5), since the list may not run out of fragments.
  const Case cases[] = {
      {{frag(2, 0, 2, 5), frag(1, 0, 1, 3), frag(1, 3, 1, 8), frag(4, 1, 4, 1)}, {frag(1, 0, 1, 8), frag(2, 0, 2, 5)}},
      {{frag(1, 1, 1, 1), frag(2, 2, 2, 2), frag(0, 5, 0, 5)}, {frag(0, 5, 0, 5)}},
      {{frag(1, 0, 3, 0), frag(1, 5, 2, 0)}, {frag(1, 0, 3, 0)}},
      {{frag(1, 0, 1, 4), frag(1, 5, 1, 6)}, {frag(1, 0, 1, 4), frag(1, 5, 1, 6)}},
      {{frag(1, 0, 1, 4), frag(1, 2, 1, 9), frag(1, 8, 2, 1)}, {frag(1, 0, 2, 1)}},
      // Touching fragments join; an empty one inside another goes; duplicates are one.
      {{frag(3, 0, 3, 2), frag(1, 4, 1, 4), frag(1, 0, 1, 4), frag(3, 2, 3, 6), frag(1, 0, 1, 4), frag(5, 1, 5, 1)},
       {frag(1, 0, 1, 4), frag(3, 0, 3, 6)}},
  };
  for (const auto& c : cases) {
    TCompoundFragment cf;
    setAll(cf, c.in);
    cf.Normalize();
    expectAll(cf, c.out);
  }
}

TEST(CompoundFragment, SubtractTable) {
  struct Case {
    std::vector<TFragment> self, other, out;
  };
  // A cut in the middle splits a fragment in two. One that is wholly covered disappears if others
  // remain; if it was the last, an empty fragment at its end is left, (1,10) in the second case.
  // Ranges that merely touch take nothing away.
  const Case cases[] = {
      {{frag(1, 0, 1, 10)}, {frag(1, 2, 1, 4)}, {frag(1, 0, 1, 2), frag(1, 4, 1, 10)}},
      {{frag(1, 0, 1, 10)}, {frag(0, 0, 2, 0)}, {frag(1, 10, 1, 10)}},
      {{frag(1, 0, 1, 3), frag(2, 0, 2, 3)}, {frag(0, 0, 1, 5)}, {frag(2, 0, 2, 3)}},
      {{frag(1, 0, 1, 10)}, {frag(1, 0, 1, 4)}, {frag(1, 4, 1, 10)}},
      {{frag(1, 0, 1, 10)}, {frag(1, 6, 1, 12)}, {frag(1, 0, 1, 6)}},
      {{frag(1, 0, 1, 10)}, {frag(1, 1, 1, 2), frag(1, 5, 1, 6)},
       {frag(1, 0, 1, 1), frag(1, 2, 1, 5), frag(1, 6, 1, 10)}},
      {{frag(1, 0, 1, 10)}, {frag(1, 10, 1, 12)}, {frag(1, 0, 1, 10)}},
  };
  for (const auto& c : cases) {
    TCompoundFragment self, other;
    setAll(self, c.self);
    setAll(other, c.other);
    self.Subtract(other);
    expectAll(self, c.out);
  }
}

TEST(CompoundFragment, SubtractItself) {
  TCompoundFragment cf;
  setAll(cf, {frag(1, 0, 1, 3), frag(2, 0, 2, 3)});
  // The list is both source and target, so Subtract must not lose fragments it still has to read.
  cf.Subtract(cf);
  EXPECT_EQ(cf.GetCount(), 1);
  EXPECT_TRUE(IsFragmentEmpty(*cf.GetItem(0)));
}

TEST(CompoundFragment, AdjustForReplaceTextMovesOffsetsInOneParagraph) {
  TCompoundFragment cf;
  setAll(cf, {frag(0, 6, 1, 3), frag(1, 6, 1, 9), frag(2, 6, 2, 9)});
  // Three characters at offset 4 become one, so later offsets in paragraph 1 move by 1 - 3 = -2: 6
  // to 4 and 9 to 7. Offset 3 lies before the change, and other paragraphs are not touched.
  cf.AdjustForReplaceText(TTextPos{1, 4}, 3, 1);
  expectAll(cf, {frag(0, 6, 1, 3), frag(1, 4, 1, 7), frag(2, 6, 2, 9)});

  // Lengths equal: nothing moves, not even normalisation.
  setAll(cf, {frag(2, 0, 2, 1), frag(1, 0, 1, 1)});
  cf.AdjustForReplaceText(TTextPos{1, 0}, 2, 2);
  expectAll(cf, {frag(2, 0, 2, 1), frag(1, 0, 1, 1)});

  // Growing text moves what follows the old text; what lay inside stays.
  setAll(cf, {frag(1, 5, 1, 8)});
  // The old text covers 4 to 6. The start at 5 stays, while the end moves by 5 - 2 = 3, from 8 to
  // 11.
  cf.AdjustForReplaceText(TTextPos{1, 4}, 2, 5);
  expectAll(cf, {frag(1, 5, 1, 11)});
}

TEST(CompoundFragment, AdjustForReplaceInsertion) {
  TCompoundFragment cf;
  setAll(cf, {frag(1, 0, 3, 5), frag(3, 5, 3, 9), frag(7, 1, 7, 2)});
  // An empty old range makes this a pure insertion. (3,9) lies 4 past the insertion point and ends
  // 4 past the inserted text, at (4,6); paragraph 7 only changes its number.
  cf.AdjustForReplace(ZeroFragment, frag(3, 5, 4, 2));
  // The end at (3,5) follows the insertion, the start at (3,5) stays.
  expectAll(cf, {frag(1, 0, 4, 2), frag(3, 5, 4, 6), frag(8, 1, 8, 2)});
}

TEST(CompoundFragment, AdjustForReplaceDeletion) {
  TCompoundFragment cf;
  setAll(cf, {frag(1, 2, 1, 4), frag(2, 3, 4, 6), frag(4, 8, 5, 1)});
  // Positions inside the deleted range fall to its start, (1,3). Those behind it in paragraph 4
  // join paragraph 1: offset 6 becomes 3 + 6 - 5 = 4, and 8 becomes 6. Paragraph 5 becomes 2 and
  // keeps its offset.
  cf.AdjustForReplace(frag(1, 3, 4, 5), ZeroFragment);
  expectAll(cf, {frag(1, 2, 1, 3), frag(1, 3, 1, 4), frag(1, 6, 2, 1)});
}

TEST(CompoundFragment, AdjustForReplaceOfEqualRangesDoesNothing) {
  TCompoundFragment cf;
  setAll(cf, {frag(1, 2, 1, 4)});
  cf.AdjustForReplace(frag(1, 0, 1, 3), frag(1, 0, 1, 3));
  expectAll(cf, {frag(1, 2, 1, 4)});
}

TEST(CompoundFragment, QueriesAndEditing) {
  TCompoundFragment cf, other;
  setAll(cf, {frag(1, 0, 1, 5), frag(2, 0, 3, 0)});
  TFragment bounds;
  cf.GetBounds(bounds);
  EXPECT_TRUE(FragmentsEqual(bounds, frag(1, 0, 3, 0)));
  EXPECT_EQ(cf.IndexOfContaining(frag(2, 1, 2, 9)), 1);
  // The range lies partly in each fragment, but one fragment alone has to contain it.
  EXPECT_EQ(cf.IndexOfContaining(frag(1, 4, 2, 1)), -1);
  setAll(other, {frag(1, 1, 1, 2), frag(2, 5, 2, 6)});
  EXPECT_TRUE(cf.ContainsAll(other));
  other.Insert(0, frag(0, 0, 0, 1));
  EXPECT_FALSE(cf.ContainsAll(other));
  other.Delete(0);
  EXPECT_FALSE(cf.Equals(other));
  other.Assign(cf);
  EXPECT_TRUE(cf.Equals(other));
  // Appending the list to itself must copy the two old fragments only, and does not merge the
  // duplicates.
  cf.AddFragments(cf);
  EXPECT_EQ(cf.GetCount(), 4);
  EXPECT_EQ(cf.LastFragment, cf.GetItem(3));
}

TEST(CompoundFragment, AssignTakesColumnBlock) {
  TCompoundFragment a, b;
  a.SetFragment(1, 0, 1, 3);
  a.ColumnBlock = 1;
  b.Assign(a);
  EXPECT_EQ(b.ColumnBlock, 1);
  EXPECT_EQ(b.LastFragment, b.GetItem(0));
  // Fragments given as plain bytes carry no mark: the one held stays, and
  // the last fragment is that of the new bytes.
  a.Insert(1, frag(2, 0, 2, 4));
  // The static type of this reference selects the Assign overload for plain bytes, even though the
  // object behind it has ColumnBlock set.
  const TMemory& bytes = a;
  TCompoundFragment c;
  c.Assign(bytes);
  EXPECT_EQ(c.ColumnBlock, 0);
  EXPECT_TRUE(c.Equals(a));
  EXPECT_EQ(c.LastFragment, c.GetItem(1));
  b.ColumnBlock = 1;
  b.Assign(bytes);
  EXPECT_EQ(b.ColumnBlock, 1);
  EXPECT_EQ(b.LastFragment, b.GetItem(1));
}

TEST(CompoundFragment, PoolReusesTheLastReleased) {
  TCompoundFragment* a = AllocCompoundFragment();
  a->SetFragment(1, 2, 3, 4);
  a->ColumnBlock = 1;
  a->Insert(1, frag(5, 0, 5, 1));
  ReleaseCompoundFragment(a);
  // Counted after the release and compared relatively, so fragments pooled by other tests do not
  // matter.
  const std::int32_t pooled = CompoundFragmentPoolCount();
  TCompoundFragment* b = AllocCompoundFragment();
  EXPECT_EQ(b, a);
  EXPECT_EQ(CompoundFragmentPoolCount(), pooled - 1);
  EXPECT_EQ(b->GetCount(), 1);
  EXPECT_TRUE(FragmentsEqual(*b->GetItem(0), ZeroFragment));
  EXPECT_EQ(b->ColumnBlock, 0);
  ReleaseCompoundFragment(b);
  EXPECT_GE(CompoundFragmentPoolSlots(), 0x4000);
}

TEST(PostActions, ResetKeepsTheCaret) {
  TPostActions pa;
  pa.FirstChangedPage = 3;
  pa.RepaintRange = frag(1, 0, 1, 2);
  pa.CaretPos = TTextPos{4, 5};
  pa.Selection->SetFragment(1, 0, 2, 0);
  pa.AnchorX = 10;
  // Everything set above goes back to its empty value except CaretPos, which outlives the reset.
  pa.Reset();
  EXPECT_EQ(pa.FirstChangedPage, NoPage);
  EXPECT_TRUE(FragmentsEqual(pa.RepaintRange, ZeroFragment));
  EXPECT_TRUE(pa.Selection->IsEmpty());
  EXPECT_EQ(pa.AnchorX, NoPage);
  EXPECT_EQ(pa.CaretPos.Par, 4);
}
