// The refresh after an operation: the caret that leaves or stays in the
// edited header, the header taken again after the pages changed, the caret
// out of a merged cell, the selection widened to cells, scrolling to an
// anchor, and the state that every refresh drops.
#include <gtest/gtest.h>

#include "document/layout/DocLayout.h"
#include "document/model/DocServices.h"
#include "document/model/Selection.h"
#include "tests/document/layout/PageDocFixture.h"

namespace {

// Thirty one-line paragraphs (three pages of ten lines) under a header.
struct THeaderPages {
  TPageDoc d;
  TField* header = nullptr;
  std::int32_t headerPar = 0;
  explicit THeaderPages(bool hidden = true) : d(10, hidden) {
    for (int i = 0; i < 30; ++i) d.AddLines(1);
    header = d.AddHeaderFooter("hhhh");
    headerPar = header->Range.StartPos.Par;
    d.Section(0)->HeadersFooters[hfOddHeader] = header;
    d.PaginateAll();
  }
  void Edit(std::int32_t page) {
    d.doc.EditedHeaderFooter = header;
    d.doc.EditedPage = page;
    ReformatHeaderFooter(*d.Page(page), header);
  }
  void Refresh(TTextPos caret, std::int32_t firstChangedPage = NoPage) {
    TPostActions& pa = d.doc.PostActions[0];
    pa.CaretPos = caret;
    pa.FirstChangedPage = firstChangedPage;
    d.doc.RefreshAfterOperation();
  }
  bool HeaderHasLines(std::int32_t page) {
    TBox* box = d.Page(page)->HeaderBox;
    return box && box->CountLines(1u << StoryHeadersFooters) > 0;
  }
};

class Refresh : public ::testing::Test {
 protected:
  void TearDown() override { DocServices() = TDocServices{}; }
};

}  // namespace

TEST_F(Refresh, TheCaretInAndOutOfHeaders) {
  struct Case {
    const char* Name;
    bool Editing;
    bool CaretInHeader;  // the operation's caret; else main-text paragraph 25 offset 2
    bool StillEditing;
    TTextPos Caret;  // paragraph and offset afterwards
  };
  const Case cases[] = {
      // Not editing, a caret in the header story: the first body line of its page.
      {"not editing, caret in a header", false, true, false, {20, 0, 0, 0}},
      {"editing, caret stays in the header", true, true, true, {30, 1, 0, 0}},
      {"editing, caret goes to the text", true, false, false, {25, 2, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    THeaderPages h;
    h.d.doc.Caret = TTextPos{h.headerPar, 1, 2, 0};  // on page 3
    if (c.Editing) h.Edit(2);
    h.d.doc.PostActions[0].Selection->SetFragment(h.headerPar, 0, h.headerPar, 1);
    h.Refresh(c.CaretInHeader ? TTextPos{h.headerPar, 1, 0, 0} : TTextPos{25, 2, 0, 0});
    EXPECT_EQ(h.d.doc.EditedHeaderFooter != nullptr, c.StillEditing);
    EXPECT_EQ(h.d.doc.Caret.Par, c.Caret.Par);
    EXPECT_EQ(h.d.doc.Caret.Offset, c.Caret.Offset);
    // The edited page's area keeps real lines only while it is edited.
    EXPECT_EQ(h.HeaderHasLines(2), c.StillEditing);
    if (!c.StillEditing) { EXPECT_TRUE(h.d.doc.Selection->IsEmpty()); }
  }
}

// After the pages changed, the edited page is clamped to the last page, its
// header is taken again and laid out with real lines, and the caret is
// brought inside it.
TEST_F(Refresh, TheEditedHeaderIsTakenAgainAfterThePagesChanged) {
  THeaderPages h;
  h.Edit(2);
  h.d.doc.EditedPage = 7;  // a page that no longer exists
  h.d.doc.Caret = TTextPos{h.headerPar, 3, 2, 0};
  h.Refresh(TTextPos{h.headerPar, 3, 0, 0}, 2);
  EXPECT_EQ(h.d.doc.EditedPage, 2);
  EXPECT_EQ(h.d.doc.EditedHeaderFooter, h.header);
  EXPECT_TRUE(h.HeaderHasLines(2));
  EXPECT_EQ(h.d.doc.Caret.Par, h.headerPar);
  EXPECT_EQ(h.d.doc.Caret.Offset, 3);
}

TEST_F(Refresh, TheCaretLeavesAMergedContinuationCellAndTheSelectionTakesWholeCells) {
  TPageDoc d;
  d.AddLines(1);
  d.AddMergedRow({cmMergedFirst, cmNone}, {1, 1});    // pars 1, 2, row end 3
  d.AddMergedRow({cmMergedContinue, cmNone}, {1, 1});  // pars 4, 5, row end 6
  d.AddLines(1);                                       // par 7
  d.doc.GetPar(1)->EditParFormat().Alignment = 2;
  d.PaginateAll();
  TPostActions& pa = d.doc.PostActions[0];
  pa.CaretPos = TTextPos{4, 2, 0, 0};
  d.doc.RefreshAfterOperation();
  EXPECT_EQ(d.doc.Caret.Par, 1);
  EXPECT_EQ(d.doc.Caret.Offset, 0);
  // The current format is that of the caret's paragraph.
  EXPECT_EQ(d.doc.CurrentParFormat.Alignment, 2);
  // A selection from the text into the table's second cell takes whole rows.
  pa.CaretPos = TTextPos{0, 0, 0, 0};
  pa.Selection->SetFragment(0, 2, 2, 1);
  d.doc.RefreshAfterOperation();
  ASSERT_FALSE(d.doc.Selection->IsEmpty());
  TFragment bounds;
  d.doc.Selection->GetBounds(bounds);
  EXPECT_EQ(bounds.StartPos.Par, 0);
  EXPECT_GE(bounds.EndPos.Par, 3);
  EXPECT_EQ(CompareTextPos(d.doc.SelectionAnchor, d.doc.Selection->GetItem(0)->StartPos), 0);
}

// With an anchor the view shows the square above and left of the anchor
// point, not the caret.
TEST_F(Refresh, AnAnchorScrollsItsSquareIntoView) {
  THeaderPages h(false);
  TDoc& doc = h.d.doc;
  doc.SetFlag(mfPaintingSuspended, true);
  SetDocView(doc, nullptr, 400, 200);
  ArrangePages(doc);
  doc.ViewOrigin = {0, 0};
  TPostActions& pa = doc.PostActions[0];
  pa.AnchorPos = TTextPos{25, 0, 0, 0};
  pa.AnchorX = 200;
  pa.AnchorY = 100;
  h.Refresh(TTextPos{0, 0, 0, 0});
  TTextPos at{25, 0, 0, 0};
  LocatePos(doc, at, false);
  const TLine* line = doc.GetPar(25)->GetLine(0);
  std::int32_t bx = 0, by = 0;
  line->Box->GetAbsolutePos(line->Box->PixelMargins().Left, line->Box->PixelMargins().Top, bx, by);
  const std::int32_t y = by + doc.TwipsToPixelsY(100);
  EXPECT_GT(doc.ViewOrigin.Y, 0);
  EXPECT_LE(doc.ViewOrigin.Y, y - 50);
  EXPECT_GE(doc.ViewOrigin.Y + 200, y);
  doc.SetFlag(mfPaintingSuspended, false);
}

// Every refresh drops the pending table edit, the find window's scope hint
// (unless a find runs), the panels' items (unless flag 141) and the
// occurrence selection (unless flag 162).
TEST_F(Refresh, StateDroppedByEveryRefresh) {
  static int hintsCleared;
  DocServices().ClearFindScopeHint = [](TDoc*) { ++hintsCleared; };
  struct Case {
    const char* Name;
    TModeFlag Flag;
    bool Hint, Panels, Occurrences;
  };
  const Case cases[] = {
      {"no flag", mfUnderConstruction, true, true, true},
      {"a find runs", mfFindRunning, false, true, true},
      {"panels keep their items", mfKeepPanelItems, true, false, true},
      {"the occurrence mode stays", mfKeepOccurrenceMode, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    hintsCleared = 0;
    TPageDoc d;
    d.AddLines(1);
    d.PaginateAll();
    d.doc.PendingTableEdit = std::make_unique<TObject>();
    d.doc.StylesPanelData.Add("Normal");
    d.doc.OccurrenceSelection->SetFragment(0, 0, 0, 2);
    if (c.Flag != mfUnderConstruction) d.doc.SetFlag(c.Flag, true);
    d.doc.PostActions[0].CaretPos = TTextPos{0, 1, 0, 0};
    d.doc.RefreshAfterOperation();
    EXPECT_EQ(d.doc.PendingTableEdit, nullptr);
    EXPECT_EQ(hintsCleared, c.Hint ? 1 : 0);
    EXPECT_EQ(d.doc.StylesPanelData.Count == 0, c.Panels);
    EXPECT_EQ(d.doc.OccurrenceSelection->IsEmpty(), c.Occurrences);
  }
}
