/*
 * Checks how a selection is normalized and what is read from it. SetSelection clamps and orders
 * the two ends, widens them to cells or rows where a table is involved, and stores the result as
 * fragments in the document's Selection; the other calls query, invert, join or remember those
 * fragments, or merge the formats under them. Positions are a paragraph index and a character
 * offset, a fragment's end is exclusive, and the mark that ends a paragraph or cell counts as one
 * character. The documents are built in memory by the fixture, so paragraph numbers follow from
 * the order of the Add calls.
 */
#include <gtest/gtest.h>

#include "document/model/Field.h"
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "tests/document/TextDocFixture.h"

namespace {

TFragment Frag(std::int32_t SP, std::int32_t SO, std::int32_t EP, std::int32_t EO) {
  TFragment f;
  MakeFragment(SP, SO, EP, EO, f);
  return f;
}

::testing::AssertionResult Same(const std::vector<TFragment>& Got, const std::vector<TFragment>& Want) {
  // The sizes must agree before the loop, which indexes both vectors with one counter.
  if (Got.size() != Want.size())
    return ::testing::AssertionFailure() << Got.size() << " fragments, wanted " << Want.size();
  for (std::size_t i = 0; i < Got.size(); ++i)
    if (!FragmentsEqual(Got[i], Want[i]))
      return ::testing::AssertionFailure()
             << "fragment " << i << ": (" << Got[i].StartPos.Par << "," << Got[i].StartPos.Offset << ")-("
             << Got[i].EndPos.Par << "," << Got[i].EndPos.Offset << ")";
  return ::testing::AssertionSuccess();
}

// "Before", a 4 x 4 table (paragraphs 1-20: per row four cells and a row end), "After".
struct TTableDoc : TTextDoc {
  // The order of the calls fixes the numbering that Cell and RowEnd rely on: paragraph 0, then 1
  // to 20 for the table, then 21.
  TTableDoc() {
    Add("Before");
    AddTable(4, 4);
    Add("After");
  }
  // Rows and columns count from 0 and a row takes five paragraphs, so Cell(1, 2) is 1 + 5 + 2 = 8
  // and RowEnd(1) is 10.
  static std::int32_t Cell(int Row, int Col) { return 1 + Row * 5 + Col; }
  static std::int32_t RowEnd(int Row) { return 1 + Row * 5 + 4; }
};

}  // namespace

TEST(Selection, ClampsAndOrdersTheEnds) {
  TTextDoc t;
  for (int i = 0; i < 8; ++i) t.Add("abcde");
  // The ends arrive in reverse order, and offset 10 is cut to 6, the five letters and the
  // paragraph mark.
  SetSelection(t.doc, 2, 10, 2, 3, 0);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(2, 3, 2, 6)}));
  // An end that covers nothing of its paragraph moves to the neighbour: the start behind the mark
  // of paragraph 4 becomes the start of 5, and the end before the first character of 7 becomes the
  // end of 6.
  std::int32_t sp = 4, so = 6, ep = 7, eo = 0;
  ClipFragmentBounds(t.doc, sp, so, ep, eo);
  EXPECT_EQ(sp, 5);
  EXPECT_EQ(so, 0);
  EXPECT_EQ(ep, 6);
  EXPECT_EQ(eo, 6);
}

// A new selection drops what was worked out for the old one: the lists of
// fields at it (unless held) and the occurrence state.
TEST(Selection, NewSelectionForgetsFieldListsAndOccurrences) {
  TTextDoc t;
  for (int i = 0; i < 3; ++i) t.Add("abcde");
  for (bool hold : {false, true}) {
    t.doc.HoldFieldCaches = hold;
    t.doc.SetFlag(mfFieldCachesValid, true);
    t.doc.OccurrenceState = 3;
    SetSelection(t.doc, 1, 1, 1, 3, ssKeepFormat);  // the format is not recomputed
    EXPECT_EQ(t.doc.Flag(mfFieldCachesValid), hold);
    // Holding the field caches has no influence on the occurrence state, which is reset in both
    // rounds.
    EXPECT_EQ(t.doc.OccurrenceState, -1);
  }
  t.doc.HoldFieldCaches = false;
  // Recomputing the format drops the formatting revealed for the old selection.
  TFragment revealed;
  MakeFragment(0, 0, 0, 3, revealed);
  t.doc.RevealSelection->Insert(0, revealed);
  // With 0 instead of ssKeepFormat the format is recomputed, which is what empties
  // RevealSelection.
  SetSelection(t.doc, 2, 0, 2, 2, 0);
  EXPECT_TRUE(t.doc.RevealSelection->IsEmpty());
}

TEST(Selection, TheSearchStartStaysWhileFindRunsAndGoesWhenTheCaretMoves) {
  TTextDoc t;
  for (int i = 0; i < 3; ++i) t.Add("abcde");
  t.doc.ResetSearchStart();
  EXPECT_FALSE(t.doc.IsSearchStartSet());
  t.doc.Caret = TTextPos{1, 2, 0, 0};
  t.doc.SetSearchStartIfUnset();
  ASSERT_TRUE(t.doc.IsSearchStartSet());
  // The search start is kept as an empty fragment, with both ends at the caret.
  EXPECT_TRUE(FragmentsEqual(*t.doc.SearchStart->GetItem(0), Frag(1, 2, 1, 2)));
  // Later searches of the run keep where it began.
  t.doc.Caret = TTextPos{2, 4, 0, 0};
  t.doc.SetSearchStartIfUnset();
  EXPECT_TRUE(FragmentsEqual(*t.doc.SearchStart->GetItem(0), Frag(1, 2, 1, 2)));
  // A selection made by the search keeps it; one made by the user ends the run.
  t.doc.PushFlag(mfFindRunning);
  SetSelection(t.doc, 2, 0, 2, 3, 0);
  // The flag has to be popped before the next selection, which stands for the user's and would
  // otherwise keep the search start as well.
  t.doc.PopFlag();
  EXPECT_TRUE(t.doc.IsSearchStartSet());
  SetSelection(t.doc, 0, 0, 0, 1, 0);
  EXPECT_FALSE(t.doc.IsSearchStartSet());
}

TEST(Selection, TableStructureLookups) {
  TTableDoc t;
  TFragment r;
  // A cell's range runs through its end mark, here five characters. The row range below ends
  // behind the single character of the row end paragraph, hence (10, 1).
  GetCellRange(t.doc, TTableDoc::Cell(1, 2), r);
  EXPECT_TRUE(FragmentsEqual(r, Frag(8, 0, 8, 5)));
  GetRowRange(t.doc, TTableDoc::Cell(1, 2), r);
  EXPECT_TRUE(FragmentsEqual(r, Frag(6, 0, 10, 1)));
  GetTableRange(t.doc, 12, r);
  EXPECT_TRUE(FragmentsEqual(r, Frag(1, 0, 20, 1)));
  EXPECT_EQ(GetRowNumber(t.doc, TTableDoc::Cell(3, 1)), 3);
  EXPECT_EQ(GetCellNumber(t.doc, TTableDoc::Cell(3, 1)), 1);
  std::int32_t l = 0, rt = 0;
  ASSERT_TRUE(GetCellBounds(t.doc, TTableDoc::Cell(2, 2), l, rt));
  EXPECT_EQ(l, 2000);
  EXPECT_EQ(rt, 3000);
}

TEST(Selection, SpanOverCellsBecomesARectangularBlock) {
  TTableDoc t;
  SetSelection(t.doc, TTableDoc::Cell(0, 0), 1, TTableDoc::Cell(2, 2), 2, 0);
  // The nine cells; the cells of one row that meet are joined into one fragment,
  // and the fourth column stays out.
  std::vector<TFragment> want;
  // Each row gives one fragment from its first to its third cell: paragraphs 1-3, 6-8 and 11-13.
  // The offsets 1 and 2 passed in are lost, since a block takes whole cells.
  for (int r = 0; r < 3; ++r) want.push_back(Frag(TTableDoc::Cell(r, 0), 0, TTableDoc::Cell(r, 2), 5));
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), want));
  // Paragraph 9 lies between the first and the last selected paragraph but in the unselected
  // fourth column, so a test against the outer ends alone would be wrong.
  EXPECT_FALSE(IsPosInSelection(t.doc, {TTableDoc::Cell(1, 3), 1, 0, 0}));
  EXPECT_TRUE(IsPosInSelection(t.doc, {TTableDoc::Cell(1, 1), 1, 0, 0}));
  // Whole rows instead with the row-selection setting.
  t.doc.RowSelection = 1;
  SetSelection(t.doc, TTableDoc::Cell(0, 0), 1, TTableDoc::Cell(2, 2), 2, 0);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(1, 0, TTableDoc::RowEnd(2), 1)}));
}

TEST(Selection, BlockLeavesOutCellsCoveredByAVerticalMerge) {
  TTextDoc t;
  // Without text before the table its cells are paragraphs 0-2 with the row end at 3, then 4-6
  // with the row end at 7. Paragraph 5 continues the merge that paragraph 1 begins.
  t.AddRow({"a", "b", "c"}, 0, {cmNone, cmMergedFirst, cmNone});
  t.AddRow({"d", "", "f"}, 1, {cmNone, cmMergedContinue, cmNone});
  EXPECT_TRUE(IsInMergedCell(t.doc, 5));
  EXPECT_FALSE(IsInMergedCell(t.doc, 1));
  // In the second row the skipped paragraph 5 parts the cells around it, so 4 and 6 stay separate
  // fragments while 0-2 are joined.
  SetSelection(t.doc, 0, 0, 6, 1, 0);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection),
                   {Frag(0, 0, 2, 2), Frag(4, 0, 4, 2), Frag(6, 0, 6, 2)}));
}

TEST(Selection, FragmentEnteringOrLeavingATableCoversWholeRows) {
  TTableDoc t;
  // The end inside the table moves on to the end of its row, while the start in the text before
  // the table stays at offset 2.
  SetSelection(t.doc, 0, 2, TTableDoc::Cell(1, 1), 1, 0);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(0, 2, TTableDoc::RowEnd(1), 1)}));
  // Here the start moves back, from the third cell of the last row to the first, paragraph 16.
  SetSelection(t.doc, TTableDoc::Cell(3, 2), 1, 21, 3, 0);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(TTableDoc::Cell(3, 0), 0, 21, 3)}));
}

TEST(Selection, AddedFragmentsAndJoining) {
  TTextDoc t;
  for (int i = 0; i < 6; ++i) t.Add("abcde");
  SetSelection(t.doc, 0, 1, 0, 3, 0);
  // The selection is remembered before the next call, whose ssAddFragment puts the new fragment
  // after it. A call without that flag, as the one for paragraph 4, replaces them all.
  RememberSelection(t.doc);
  SetSelection(t.doc, 3, 0, 3, 2, ssAddFragment);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(0, 1, 0, 3), Frag(3, 0, 3, 2)}));
  SetSelection(t.doc, 4, 0, 4, 2, 0);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(4, 0, 4, 2)}));

  TCompoundFragment* f = AllocCompoundFragment();
  // Offset 6 is behind the paragraph mark, so this fragment touches one that starts at (2, 0)
  // although the paragraph numbers differ.
  f->SetFragment(1, 2, 1, 6);
  f->Insert(1, Frag(2, 0, 2, 3));
  JoinTouchingFragments(t.doc, *f);
  EXPECT_TRUE(Same(Fragments(*f), {Frag(1, 2, 2, 3)}));
  ReleaseCompoundFragment(f);

  TTableDoc tt;
  TCompoundFragment* cells = AllocCompoundFragment();
  // Paragraphs 4 and 6 have the row end, paragraph 5, between them, so these cells of different
  // rows don't touch.
  cells->SetFragment(TTableDoc::Cell(0, 3), 0, TTableDoc::Cell(0, 3), 5);
  cells->Insert(1, Frag(TTableDoc::Cell(1, 0), 0, TTableDoc::Cell(1, 0), 5));
  JoinTouchingFragments(tt.doc, *cells);
  EXPECT_EQ(cells->GetCount(), 2);
  ReleaseCompoundFragment(cells);
}

TEST(Selection, RememberSplitsAtCells) {
  TTableDoc t;
  t.doc.RowSelection = 1;
  SetSelection(t.doc, TTableDoc::Cell(0, 0), 0, TTableDoc::RowEnd(0), 1, 0);
  RememberSelection(t.doc);
  EXPECT_EQ(t.doc.RememberedSelection->GetCount(), 5);  // four cells and the row end
}

TEST(Selection, AnchorSnapsToTheNearerEnd) {
  TTextDoc t;
  t.Add("0123456789");
  SetSelection(t.doc, 0, 2, 0, 8, 0);
  struct TCase {
    std::int32_t Anchor, Want;
  };
  // The selection runs from 2 to 8. Offset 5 is equally far from both and goes to the start; 6 is
  // nearer to 8; 0 lies outside and still snaps to the nearer end.
  for (const TCase& c : {TCase{5, 2}, TCase{6, 8}, TCase{4, 2}, TCase{0, 2}}) {
    t.doc.SelectionAnchor = {0, c.Anchor, 0, 0};
    SnapAnchorToSelection(t.doc);
    EXPECT_EQ(t.doc.SelectionAnchor.Offset, c.Want) << c.Anchor;
  }
}

TEST(Selection, InvertAndSelectAll) {
  TTextDoc t;
  t.Add("abc");
  t.Add("def");
  SelectAll(t.doc);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(0, 0, 1, 4)}));
  InvertSelection(t.doc);
  EXPECT_TRUE(t.doc.Selection->IsEmpty());
  SetSelection(t.doc, 0, 1, 0, 2, 0);
  // The complement of one character in the middle is two fragments, the second running on across
  // the paragraph mark to the end of the text.
  InvertSelection(t.doc);
  EXPECT_TRUE(Same(Fragments(*t.doc.Selection), {Frag(0, 0, 0, 1), Frag(0, 2, 1, 4)}));
  CollapseSelection(t.doc, 0);
  EXPECT_FALSE(HasSelection(t.doc));
}

TEST(Selection, QueriesAndStories) {
  TTextDoc t;
  t.Add("main one two");
  t.Add("foot", TParEnd::Mark, StoryFootnotes);
  t.Add("end", TParEnd::Mark, StoryEndnotes);
  t.doc.Caret = {1, 1, 0, 0};
  // Nothing is selected yet, so the story comes from the caret, which stands in the footnote
  // paragraph.
  EXPECT_EQ(GetSelectionStory(t.doc), StoryFootnotes);
  EXPECT_TRUE(IsInNoteStory(t.doc));
  SetSelection(t.doc, 0, 0, 0, 2, 0);
  // Inserted directly, so the selection covers both the main text and the endnotes, and no single
  // story can be named.
  t.doc.Selection->Insert(1, Frag(2, 0, 2, 2));
  EXPECT_EQ(GetSelectionStory(t.doc), SeveralStories);
  TFragment r;
  GetMainAndNotesRange(t.doc, r);
  EXPECT_TRUE(FragmentsEqual(r, Frag(0, 0, 2, 4)));
  // Offsets 5 to 8 are the word "one"; stopping at 7 cuts it. Offsets 10 to 13 further down take
  // in the paragraph mark at 12, the control character asked about.
  EXPECT_TRUE(IsWholeWordsFragment(t.doc, Frag(0, 5, 0, 8)));
  EXPECT_FALSE(IsWholeWordsFragment(t.doc, Frag(0, 5, 0, 7)));
  EXPECT_TRUE(FragmentHasControlChars(t.doc, Frag(0, 10, 0, 13)));
}

TEST(Selection, CellQueries) {
  TTableDoc t;
  // A row is cut when the fragment crosses the table's edge and stops inside the row. Staying
  // within one cell or covering the row through its end mark cuts nothing.
  EXPECT_TRUE(FragmentCutsTableRow(t.doc, Frag(0, 0, TTableDoc::Cell(0, 2), 2)));
  EXPECT_FALSE(FragmentCutsTableRow(t.doc, Frag(TTableDoc::Cell(0, 1), 0, TTableDoc::Cell(0, 1), 2)));
  EXPECT_FALSE(FragmentCutsTableRow(t.doc, Frag(1, 0, TTableDoc::RowEnd(0), 1)));
  TCompoundFragment* f = AllocCompoundFragment();
  f->SetFragment(TTableDoc::Cell(0, 1), 0, TTableDoc::Cell(0, 1), 5);
  EXPECT_TRUE(IsWholeCellsFragment(t.doc, *f));
  f->SetFragment(TTableDoc::Cell(0, 1), 0, TTableDoc::Cell(0, 1), 2);
  EXPECT_FALSE(IsWholeCellsFragment(t.doc, *f));
  ReleaseCompoundFragment(f);
}

TEST(Selection, FormatsMergedOverTheSelection) {
  TTextDoc t;
  t.Add("ab");
  t.Add("cd");
  // Bold first character of paragraph 0.
  TPar* p = t.doc.GetPar(0);
  // The content is rebuilt by hand: a format record applies to the text after it, and the
  // paragraph mark must be put back at the end. RebuildCharText follows because the content was
  // changed directly.
  p->Content.SetSize(0);
  AppendContentRecord(p->Content, cfBold, 1);
  p->Content.AppendString("a");
  AppendContentRecord(p->Content, cfBold, 0);
  p->Content.AppendString("b");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  TCharFormat f;
  GetCharFormatInPar(t.doc, 0, 0, f);
  EXPECT_EQ(f.Bold, 1);
  // An offset takes the format of the character before it, so 1 is still bold and 2 is not. Offset
  // 0 has none before it and takes that of the first character.
  GetCharFormatInPar(t.doc, 0, 1, f);
  EXPECT_EQ(f.Bold, 1);
  GetCharFormatInPar(t.doc, 0, 2, f);
  EXPECT_EQ(f.Bold, 0);
  // Both characters are covered and differ in bold, so the merged value is FormatUnset; the
  // shorter fragment after it holds only the bold one.
  GetCharFormatOfFragments(t.doc, nullptr, Frag(0, 0, 0, 2), f);
  EXPECT_EQ(f.Bold, FormatUnset);
  GetCharFormatOfFragments(t.doc, nullptr, Frag(0, 0, 0, 1), f);
  EXPECT_EQ(f.Bold, 1);
  t.doc.GetPar(1)->EditParFormat().Alignment = 2;
  TParFormat pf;
  // Only the alignment of paragraph 1 was changed, so it comes out unset while the indent, equal
  // in both paragraphs, keeps its value.
  GetParFormatOfFragments(t.doc, nullptr, Frag(0, 0, 1, 1), pf);
  EXPECT_EQ(pf.Alignment, FormatUnset);
  EXPECT_EQ(pf.LeftIndent, DefaultParFormat.LeftIndent);
}

TEST(Selection, RowEndsAndTypingFormat) {
  TTableDoc t;
  // Set by hand, because ssKeepFormat leaves the current formats as they are.
  t.doc.CurrentParFormat.InTable = 1;
  SetSelection(t.doc, TTableDoc::RowEnd(0), 0, TTableDoc::RowEnd(0), 1, ssKeepFormat);
  EXPECT_TRUE(SelectionIsRowEndsOnly(t.doc));
  EXPECT_TRUE(IsAtRowEnd(t.doc));
  SetSelection(t.doc, TTableDoc::Cell(0, 1), 0, TTableDoc::Cell(0, 1), 2, ssKeepFormat);
  EXPECT_FALSE(SelectionIsRowEndsOnly(t.doc));

  // Typing at the end of a highlighted run does not extend the highlight.
  TTextDoc h;
  h.Add("ab");
  TPar* p = h.doc.GetPar(0);
  p->Content.SetSize(0);
  AppendContentRecord(p->Content, cfHighlight, 5);
  p->Content.AppendString("ab");
  AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
  p->RebuildCharText();
  h.doc.Caret = {0, 2, 0, 0};
  UpdateCurrentFormat(h.doc);
  EXPECT_EQ(h.doc.CurrentCharFormat.Highlight, 5);
  // The two formats part here: the current one describes the text before the caret, while the
  // typing format drops a highlight that ends at the caret. At offset 1 the run goes on after the
  // caret, so the highlight stays.
  UpdateCaretFormats(h.doc, h.doc.Caret, false);
  EXPECT_EQ(h.doc.TypingFormat.Highlight, AutoColor);
  h.doc.Caret = {0, 1, 0, 0};
  UpdateCaretFormats(h.doc, h.doc.Caret, false);
  EXPECT_EQ(h.doc.TypingFormat.Highlight, 5);
}

TEST(Selection, FormatAtTheEndOfAHyperlink) {
  // A link after text takes the format of the text before it, a link at the
  // paragraph's start that of the text after it.
  struct TCase {
    const char* Before;
  };
  for (const TCase& c : {TCase{"pre "}, TCase{""}}) {
    TTextDoc t;
    t.Add("x");
    TPar* p = t.doc.GetPar(0);
    p->Content.SetSize(0);
    const std::string before = c.Before;
    if (!before.empty()) {
      AppendContentRecord(p->Content, cfBold, 1);
      p->Content.AppendString(before);
      AppendContentRecord(p->Content, cfBold, 0);
    }
    AppendContentRecord(p->Content, cfUnderline, 1);
    AppendContentRecord(p->Content, cfColor, 0xFF);
    p->Content.AppendString("link");
    AppendContentRecord(p->Content, cfUnderline, 0);
    AppendContentRecord(p->Content, cfColor, AutoColor);
    p->Content.AppendString(" rest");
    AppendContentRecord(p->Content, ccSpecialChar, scParagraphMark);
    p->RebuildCharText();
    TField link;
    link.FieldType = ftHyperlink;
    const auto start = static_cast<std::int32_t>(before.size());
    MakeFragment(0, start, 0, start + 4, link.Range);
    t.doc.Fields->Add(&link);
    TCharFormat f;
    // The character before this offset is the link's last one, so its own records would give
    // underline and color 0xFF. Two characters earlier, inside the link, the underline is
    // reported.
    GetCharFormatInPar(t.doc, 0, start + 4, f);
    EXPECT_EQ(f.Underline, 0) << c.Before;
    EXPECT_EQ(f.Color, AutoColor) << c.Before;
    GetCharFormatInPar(t.doc, 0, start + 2, f);
    EXPECT_EQ(f.Underline, 1);
    // With this flag the substitution at the link's end is skipped and the format comes straight
    // from the records.
    t.doc.PushFlag(mfRawCharFormat);
    GetCharFormatInPar(t.doc, 0, start + 4, f);
    t.doc.PopFlag();
    EXPECT_EQ(f.Underline, 1);
    EXPECT_EQ(f.Color, 0xFF);
    // The field is a local declared after the document and is destroyed before it, so its pointer
    // has to leave the list first.
    t.doc.Fields->Clear();
  }
}
