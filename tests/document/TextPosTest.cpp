/*
 * Checks the arithmetic on positions, fragments and spans: comparing, testing whether a position
 * is inside, intersecting, and taking the parts that two fragments do not share. A position orders
 * by paragraph and then by offset, and a fragment runs from its start up to but not including its
 * end, unless an Inclusive function is asked. No document is needed, as these functions work on
 * the numbers alone.
 */
#include "document/model/TextPos.h"

#include <gtest/gtest.h>

#include "document/model/CompoundFragment.h"

namespace {

TFragment frag(int sp, int so, int ep, int eo) {
  TFragment f;
  MakeFragment(sp, so, ep, eo, f);
  return f;
}

// Compares paragraphs and offsets only; page and line need checks of their own.
void expectFrag(const TFragment& f, int sp, int so, int ep, int eo) {
  EXPECT_EQ(f.StartPos.Par, sp);
  EXPECT_EQ(f.StartPos.Offset, so);
  EXPECT_EQ(f.EndPos.Par, ep);
  EXPECT_EQ(f.EndPos.Offset, eo);
}

}  // namespace

TEST(TextPos, ComparisonIgnoresPageAndLine) {
  TTextPos a{1, 5, 3, 7}, b{1, 5, 9, 0};
  EXPECT_EQ(CompareTextPos(a, b), 0);
  // The paragraph decides first, so offset 9 in paragraph 1 still comes before offset 0 in
  // paragraph 2.
  EXPECT_EQ(CompareTextPos(TTextPos{1, 9}, TTextPos{2, 0}), -1);
  EXPECT_EQ(CompareTextPos(TTextPos{2, 1}, TTextPos{2, 0}), 1);
}

// Only the paragraph and the offset are written, so page and line must already hold sensible
// values in the caller's position.
TEST(TextPos, MakeTextPosKeepsPageAndLine) {
  TTextPos p{0, 0, 4, 6};
  MakeTextPos(2, 3, p);
  EXPECT_EQ(p.Page, 4);
  EXPECT_EQ(p.Line, 6);
  EXPECT_EQ(p.Par, 2);
}

TEST(TextPos, PositionsInFragments) {
  TFragment empty = frag(1, 4, 1, 4);
  TFragment f = frag(1, 2, 1, 6);
  // An empty fragment holds no position, not even its own start; the inclusive test accepts that
  // single place.
  EXPECT_FALSE(PosInFragment(TTextPos{1, 4}, empty));
  EXPECT_TRUE(PosInFragmentInclusive(TTextPos{1, 4}, empty));
  EXPECT_FALSE(PosInFragmentInclusive(TTextPos{1, 5}, empty));
  EXPECT_TRUE(PosInFragment(TTextPos{1, 2}, f));
  EXPECT_FALSE(PosInFragment(TTextPos{1, 6}, f));
  EXPECT_TRUE(PosInFragmentInclusive(TTextPos{1, 6}, f));
  EXPECT_TRUE(IsFragmentEmpty(empty));
  EXPECT_TRUE(FragmentsEqual(f, frag(1, 2, 1, 6)));
}

TEST(TextPos, Intersections) {
  TFragment r;
  // Fragments that merely touch, here at offset 5, have nothing in common.
  EXPECT_FALSE(IntersectFragments(&r, frag(1, 0, 1, 5), frag(1, 5, 2, 0)));
  EXPECT_TRUE(IntersectFragments(&r, frag(1, 0, 1, 5), frag(1, 3, 3, 0)));
  expectFrag(r, 1, 3, 1, 5);
  EXPECT_TRUE(IntersectFragments(nullptr, frag(1, 0, 1, 5), frag(1, 3, 3, 0)));
  // The result is written even when the answer is false.
  EXPECT_FALSE(IntersectFragments(&r, frag(1, 0, 1, 2), frag(1, 4, 1, 6)));
  // The result is the later start with the earlier end, so for separate fragments it is reversed,
  // here 4 to 2. Use it only when the answer is true.
  expectFrag(r, 1, 4, 1, 2);
}

// The pieces come out in document order whichever fragment is passed first: 0 to 10 against 4 to 6
// leaves 0 to 4 and 6 to 10 both ways. Touching fragments stay two pieces and are not joined, and
// an empty fragment adds none.
TEST(TextPos, XorFragmentsTable) {
  struct Case {
    TFragment a, b;
    int count;
    TFragment r1, r2;
  };
  const Case cases[] = {
      {frag(1, 0, 1, 10), frag(1, 0, 1, 10), 0, {}, {}},
      {frag(1, 0, 1, 10), frag(1, 4, 1, 10), 1, frag(1, 0, 1, 4), {}},
      {frag(1, 0, 1, 6), frag(1, 4, 1, 10), 2, frag(1, 0, 1, 4), frag(1, 6, 1, 10)},
      {frag(1, 0, 1, 10), frag(1, 4, 1, 6), 2, frag(1, 0, 1, 4), frag(1, 6, 1, 10)},
      {frag(1, 4, 1, 6), frag(1, 0, 1, 10), 2, frag(1, 0, 1, 4), frag(1, 6, 1, 10)},
      {frag(1, 0, 1, 4), frag(1, 0, 1, 9), 1, frag(1, 4, 1, 9), {}},
      {frag(1, 0, 1, 9), frag(1, 0, 1, 4), 1, frag(1, 4, 1, 9), {}},
      {frag(2, 0, 2, 3), frag(1, 0, 1, 2), 2, frag(1, 0, 1, 2), frag(2, 0, 2, 3)},
      {frag(1, 0, 1, 5), frag(1, 5, 1, 8), 2, frag(1, 0, 1, 5), frag(1, 5, 1, 8)},
      {frag(1, 3, 1, 3), frag(1, 5, 1, 8), 1, frag(1, 5, 1, 8), {}},
      {frag(1, 5, 1, 8), frag(1, 3, 1, 3), 1, frag(1, 5, 1, 8), {}},
      {frag(1, 3, 1, 3), frag(2, 3, 2, 3), 0, {}, {}},
  };
  for (const auto& c : cases) {
    TFragment r1{}, r2{};
    int n = XorFragments(r1, r2, c.a, c.b);
    EXPECT_EQ(n, c.count);
    // Only as many results as the count reports are compared; the table leaves the others blank.
    if (n >= 1) {
      EXPECT_TRUE(FragmentsEqual(r1, c.r1));
    }
    if (n == 2) {
      EXPECT_TRUE(FragmentsEqual(r2, c.r2));
    }
  }
}

TEST(TextPos, SpanToFragmentKeepsPageAndLine) {
  TTextSpan span{{3, 4, 2, 5}, 6};
  TFragment f;
  SpanToFragment(span, f);
  EXPECT_EQ(f.StartPos.Page, 2);
  EXPECT_EQ(f.EndPos.Page, 2);
  EXPECT_EQ(f.EndPos.Line, 5);
  // The end is the start offset plus the length, 4 + 6, in the same paragraph.
  EXPECT_EQ(f.EndPos.Offset, 10);
}

TEST(TextPos, PositionInCompoundFragment) {
  TCompoundFragment cf;
  cf.SetFragment(1, 0, 1, 3);
  cf.Insert(1, frag(2, 0, 2, 4));
  EXPECT_TRUE(PosInCompoundFragment(TTextPos{2, 1}, cf));
  EXPECT_FALSE(PosInCompoundFragment(TTextPos{2, 4}, cf));
  EXPECT_TRUE(PosInCompoundFragmentInclusive(TTextPos{2, 4}, cf));
  // Offset 5 lies in the gap between the two pieces, and a gap is outside even for the inclusive
  // test.
  EXPECT_FALSE(PosInCompoundFragmentInclusive(TTextPos{1, 5}, cf));
}
