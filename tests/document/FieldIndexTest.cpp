// The field index: positions and nesting from the marks, the bookmark and
// locked-field lists, lookups at a position or in fragments, and the mark
// steps with their slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/history/StructSteps.h"
#include "tests/document/FieldMarkupFixture.h"

namespace {

std::string listed(TMarkupDoc& d, const TList& list, const std::string& names) {
  std::string out;
  for (std::int32_t i = 0; i < list.Count; ++i)
    for (char c : names)
      if (list.GetItem(i) == d.Get(c)) out += c;
  return out;
}

std::string fieldList(TMarkupDoc& d, const std::string& names) {
  d.doc.UpdateFieldIndex();
  return listed(d, *d.doc.Fields, names);
}

}  // namespace

TEST(FieldIndex, RebuildTakesPositionsNestingAndListsFromTheMarks) {
  TMarkupDoc d;
  d.Define('a', FieldKindCode, ftPage, u"PAGE");
  TField* b = d.Define('b', FieldKindBookmark, 0, u"Zeta");
  TField* c = d.Define('c', FieldKindBookmark, 0, u"alpha");
  TField* p = d.Define('p', FieldKindBookmark, 0, u"_Hidden");
  p->NoteFlags = nfPrivateBookmark;
  TField* l = d.Define('l', FieldKindLockedRange);
  // c crosses b: it starts inside b and ends after it.
  d.AddMarked("x[b[ay]az[c1]b2]c");
  d.AddMarked("[p[lfree]l]p");
  EXPECT_EQ(fieldList(d, "abcpl"), "bacpl");
  TField* a = d.Get('a');
  EXPECT_EQ(a->Range.StartPos.Offset, 1);
  EXPECT_EQ(a->Range.EndPos.Offset, 2);
  EXPECT_EQ(c->Range.StartPos.Offset, 3);
  EXPECT_EQ(c->Range.EndPos.Offset, 5);
  EXPECT_EQ(l->Range.StartPos.Par, 1);
  EXPECT_EQ(a->Parent, b);
  EXPECT_EQ(a->ParentAtEnd, b);
  EXPECT_EQ(c->Parent, b);
  EXPECT_EQ(b->ParentAtEnd, c);  // b closes while c is still open
  EXPECT_EQ(c->ParentAtEnd, nullptr);
  // Bookmarks in document order, sorted without case; private ones left out.
  ASSERT_EQ(d.doc.BookmarkNames.Count, 2);
  EXPECT_EQ(d.doc.BookmarkNames.Ref(0), "Zeta");
  EXPECT_EQ(d.doc.SortedBookmarkNames.Ref(0), "alpha");
  EXPECT_EQ(d.doc.SortedBookmarkNames.GetObject(1), b);
  EXPECT_TRUE(d.doc.BookmarkExists(u"ZETA", nullptr));
  EXPECT_FALSE(d.doc.BookmarkExists(u"_Hidden", nullptr));
  TStringList extra;
  extra.Add("Pending");
  EXPECT_TRUE(d.doc.BookmarkExists(u"pending", &extra));
  // The locked fields make the locked selection.
  ASSERT_EQ(d.doc.LockedRanges->Count, 1);
  EXPECT_EQ(Fragments(*d.doc.LockedSelection).size(), 1u);
  EXPECT_EQ(d.doc.LockedSelection->GetItem(0)->StartPos.Par, 1);
  EXPECT_EQ(d.doc.LockedSelection->GetItem(0)->EndPos.Offset, 4);
}

TEST(FieldIndex, ARebuildReadsMarksInTheOrderNormalisingGivesThem) {
  TMarkupDoc d;
  TField* h = d.Define('h', FieldKindCode, ftPage, u"PAGE");
  TField* n = d.Define('n', FieldKindNoteReference);
  // Not yet normalised: the note's start will move before the code field's.
  const std::int32_t par = d.AddMarked("ab[h[ncd]ne]h");
  EXPECT_EQ(fieldList(d, "hn"), "nh");
  EXPECT_EQ(h->Parent, n);
  EXPECT_EQ(n->Parent, nullptr);
  // Normalising tells the index nothing: what it holds is what a rebuild finds.
  EXPECT_EQ(d.Show(par), "ab[n[hcd]ne]h");
  d.doc.SetFlag(mfFieldIndexStale, true);
  EXPECT_EQ(fieldList(d, "hn"), "nh");
  EXPECT_EQ(h->Parent, n);
}

TEST(FieldIndex, RemovedMarksLeaveTheListsAndAPartialRescanOnlyMovesPositions) {
  TMarkupDoc d;
  d.Define('a', FieldKindBookmark, 0, u"One");
  d.Define('b', FieldKindBookmark, 0, u"Two");
  d.Define('l', FieldKindLockedRange);
  d.AddMarked("[aone]a [btwo]b");
  d.AddMarked("[lx]l");
  ASSERT_EQ(fieldList(d, "abl"), "abl");
  // Take the second paragraph's and the first bookmark's marks out of the text.
  TOperation* op = d.Run([&] {
    d.doc.RemoveField(d.Get('a'));
    d.doc.RemoveField(d.Get('l'));
  });
  EXPECT_EQ(fieldList(d, "abl"), "b");
  ASSERT_EQ(d.doc.BookmarkNames.Count, 1);
  EXPECT_EQ(d.doc.BookmarkNames.Ref(0), "Two");
  EXPECT_FALSE(d.doc.BookmarkExists(u"one", nullptr));
  EXPECT_TRUE(d.doc.LockedSelection->IsEmpty());
  op->Undo();
  EXPECT_EQ(d.ShowAll(), "[aone]a [btwo]b/[lx]l");
  EXPECT_EQ(fieldList(d, "abl"), "abl");
  EXPECT_TRUE(d.doc.BookmarkExists(u"one", nullptr));
  // Text typed into the first paragraph: a bounded rescan moves positions.
  TPar* p = d.doc.GetPar(0);
  p->Content.Insert("zz", 0, 2);
  p->RebuildCharText();
  p->Flags &= static_cast<std::uint16_t>(~ParNormalized);
  d.doc.FieldIndexSpans.emplace_back(0, 0);
  d.doc.UpdateFieldIndex();
  EXPECT_EQ(d.Get('b')->Range.StartPos.Offset, 6);
  EXPECT_FALSE(d.doc.Flag(mfFieldIndexStale));
}

TEST(FieldIndex, LookupsFindTheInnermostFieldAndEveryFieldInARange) {
  TMarkupDoc d;
  d.Define('o', FieldKindCode, ftHyperlink, u"HYPERLINK \"x\"");
  d.Define('i', FieldKindCode, ftPage, u"PAGE");
  d.Define('b', FieldKindBookmark, 0, u"B");
  d.Define('x', FieldKindCode, ftIndexEntry, u"XE \"e\"");
  d.Define('n', FieldKindNoteReference);
  d.Define('q', FieldKindCode, ftDate, u"DATE");
  d.AddMarked("ab[o[bcd[ief]i]bg]oh[x]x[n1]n");  // offsets: a0 b1 c2 d3 e4 f5 g6 h7, x and n at 8
  d.AddMarked("more[q t]q");
  d.AddMarked("end");
  struct Case {
    std::int32_t Par, Offset;
    std::uint8_t Code, Kind;
    bool EndInside;
    char Want;  // 0: none
  } cases[] = {
      {0, 0, 255, 255, false, 0},
      {0, 2, 255, 255, false, 'o'},
      {0, 4, 255, 255, false, 'i'},                            // inside the hyperlink: the innermost
      {0, 4, ftHyperlink, 255, false, 'o'},                    // asked by code
      {0, 3, 255, FieldKindBookmark, false, 'b'},              // bookmarks only when asked for
      {0, 6, 255, 255, false, 'o'},                            // i ended at 6
      {0, 6, 255, 255, true, 'i'},                             // ...unless the end counts
      {0, 7, 255, 255, false, 0},
      {0, 8, ftIndexEntry, 255, false, 0},                     // the empty index entry holds nothing
      {0, 8, 255, 255, false, 'n'},                            // note references are found
      {1, 5, 255, 255, false, 'q'},
      {1, 7, 255, 255, false, 0},
      {2, 1, 255, 255, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Par) + ":" + std::to_string(c.Offset));
    if (c.EndInside) d.doc.PushFlag(mfFieldEndInclusive);
    TFragment range{};
    TField* f = d.doc.FindFieldAt(At(c.Par, c.Offset), &range, nullptr, c.Code, c.Kind);
    if (c.EndInside) d.doc.PopFlag();
    EXPECT_EQ(f, c.Want ? d.Get(c.Want) : nullptr);
    if (f) { EXPECT_TRUE(FragmentsEqual(range, f->Range)); }
  }
  TFieldTypeSet skip;
  skip.set(ftPage);
  EXPECT_EQ(d.doc.FindFieldAt(At(0, 4), nullptr, &skip), d.Get('o'));

  // Every field meeting a range comes back, with the fields around it.
  struct RangeCase {
    TFragment Range;
    std::string Must;
  } ranges[] = {
      {{At(0, 4), At(0, 4)}, "obi"},
      {{At(0, 8), At(0, 8)}, "xn"},
      {{At(0, 5), At(1, 1)}, "obixn"},
      {{At(1, 0), At(2, 2)}, "q"},
  };
  for (const RangeCase& r : ranges) {
    TList* found = AcquireList();
    d.doc.GetFieldsInRange(r.Range, *found);
    for (char c : r.Must) EXPECT_TRUE(found->ContainsItem(d.Get(c))) << c;
    found->Release();
  }
  // Fields in fragments: only those that meet one, each once, by kind and code.
  TCompoundFragment* frags = AllocCompoundFragment();
  frags->SetFragment(0, 0, 0, 3);
  frags->Insert(1, TFragment{At(0, 2), At(0, 9)});
  TList* in = AcquireList();
  d.doc.CollectFieldsInFragments(*frags, 255, *in, -1);
  EXPECT_EQ(listed(d, *in, "obixnq"), "obixn");
  // Collected again into the same list: the fields it holds are not added twice.
  d.doc.CollectFieldsInFragments(*frags, 255, *in, -1);
  EXPECT_EQ(in->Count, 5);
  in->Count = 0;
  d.doc.CollectFieldsInFragments(*frags, FieldKindCode, *in, ftIndexEntry);
  EXPECT_EQ(listed(d, *in, "obixnq"), "x");
  in->Release();
  ReleaseCompoundFragment(frags);
}

TEST(FieldIndex, FieldAtCaretFollowsTheSelectionWhenTheCaretIsOutsideIt) {
  TMarkupDoc d;
  d.Define('t', FieldKindCode, ftToc, u"TOC");
  d.AddMarked("[ttoc]t body");
  d.doc.Caret = At(0, 1);
  EXPECT_EQ(d.doc.FindFieldAtCaret(nullptr, ftToc), d.Get('t'));
  d.doc.Caret = At(0, 6);
  EXPECT_EQ(d.doc.FindFieldAtCaret(nullptr, ftToc), nullptr);
  d.doc.Selection->SetFragment(0, 1, 0, 2);
  EXPECT_EQ(d.doc.FindFieldAtCaret(nullptr, ftToc), d.Get('t'));
}

TEST(FieldMarks, SlotsPlaceNewMarksAmongThoseAtTheSameOffset) {
  TMarkupDoc d;
  d.Define('a', FieldKindBookmark, 0, u"A");
  d.Define('b', FieldKindBookmark, 0, u"B");
  d.Define('c', FieldKindCode, ftPage, u"PAGE");
  d.Define('n', FieldKindBookmark, 0, u"New");
  d.Define('f', FieldKindCode, ftDate, u"DATE");
  d.AddMarked("x[a[b[cy]c]b]az");
  // A bookmark around the same text encloses the marks at both ends.
  TOperation* around = d.Run([&] { d.doc.InsertFieldAround(d.Get('n'), 0, 1, 0, 2); });
  EXPECT_EQ(d.Show(0), "x[n[a[b[cy]c]b]a]nz");
  // A field of code at the caret sits inside them: start after, end before.
  TOperation* code = d.Run([&] {
    d.doc.InsertOrRemoveFieldMark(d.Get('f'), 0, 1, false, false, TDoc::FieldSlotLast);
    d.doc.InsertOrRemoveFieldMark(d.Get('f'), 0, 2, true, false, 0);
  });
  EXPECT_EQ(d.Show(0), "x[n[a[b[c[fy]f]c]b]a]nz");
  EXPECT_EQ(fieldList(d, "nabcf"), "nabcf");
  EXPECT_EQ(d.Get('f')->Parent, d.Get('c'));
  code->Undo();
  around->Undo();
  EXPECT_EQ(d.Show(0), "x[a[b[cy]c]b]az");
  around->Redo();
  code->Redo();
  EXPECT_EQ(d.Show(0), "x[n[a[b[c[fy]f]c]b]a]nz");
}
