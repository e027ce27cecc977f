// The selection in the view: whether it is out of view, showing the next
// fragment, the caret at its start, the locked selection, the repaints it
// asks for, and the layout that cell blocks need.
#include "document/model/Selection.h"
#include "document/model/TableStructure.h"
#include "tests/document/paint/PagePaintFixture.h"

namespace {

constexpr std::int32_t paperColour = 0xFFFFFF;

class SelectionView : public PagePaintFixture {
 protected:
  // Eight one-line paragraphs on pages of ten lines, seen through a 300 x 60 view.
  void MakeLines(std::int32_t Count = 24) {
    Make(3840, 3840, true);
    for (std::int32_t i = 0; i < Count; ++i) D->AddLines(1);
    D->PaginateAll();
    SetDocView(Doc(), nullptr, 300, 60);
    ArrangePages(Doc());
  }
  void Select(std::initializer_list<TFragment> Fragments) {
    Doc().Selection->SetCount(0);
    for (const TFragment& f : Fragments) Doc().Selection->Insert(Doc().Selection->GetCount(), f);
  }
  static TFragment Frag(std::int32_t Par, std::int32_t From, std::int32_t To) {
    TFragment f;
    MakeFragment(Par, From, Par, To, f);
    return f;
  }
  // The document y of a paragraph's first line.
  std::int32_t TopOf(std::int32_t Par) {
    const TLine* l = Doc().GetPar(Par)->GetLine(0);
    std::int32_t x = 0, y = 0;
    l->Box->GetAbsolutePos(0, l->Box->PixelMargins().Top, x, y);
    return y + Doc().TwipsToPixelsX(l->Top);
  }
};

TEST_F(SelectionView, IsOutOfViewWhenNoFragmentShows) {
  MakeLines();
  Doc().ViewOrigin = {0, TopOf(0) - 5};
  Select({Frag(20, 0, 4)});
  EXPECT_TRUE(IsSelectionOutOfView(Doc()));
  Select({Frag(0, 0, 4), Frag(20, 0, 4)});
  EXPECT_FALSE(IsSelectionOutOfView(Doc()));
}

TEST_F(SelectionView, ScrollToNextFragmentShowsTheNearestBelowOrTheFirst) {
  MakeLines();
  Select({Frag(2, 0, 4), Frag(12, 0, 4), Frag(20, 0, 4)});
  const TTextPos caret{5, 1, 0, 0};
  MoveCaretTo(Doc(), caret.Par, caret.Offset, 0, 0);
  // From the top: the fragment in paragraph 12 is the nearest below.
  Doc().ViewOrigin = {0, TopOf(5) - 5};
  ScrollToNextFragment(Doc());
  TFragment f = Frag(12, 0, 4);
  EXPECT_TRUE(IsRangeVisible(Doc(), f));
  EXPECT_FALSE(IsRangeVisible(Doc(), Frag(20, 0, 4)));
  // The caret stays where it was.
  EXPECT_EQ(Doc().Caret.Par, caret.Par);
  EXPECT_EQ(Doc().Caret.Offset, caret.Offset);
  // With every fragment above the window it goes back to the first.
  Doc().PushFlag(mfStoreScrollOnly);
  Doc().ScrollTo({0, Doc().Extent.Y});
  Doc().PopFlag();
  ASSERT_TRUE(IsSelectionOutOfView(Doc()));
  ScrollToNextFragment(Doc());
  EXPECT_TRUE(IsRangeVisible(Doc(), Frag(2, 0, 4)));
}

TEST_F(SelectionView, AFragmentRunningOutBelowScrollsAWindowDown) {
  MakeLines();
  TFragment f;
  MakeFragment(1, 0, 9, 4, f);
  Select({f});
  Doc().ViewOrigin = {0, TopOf(1) - 5};
  const std::int32_t before = Doc().ViewOrigin.Y;
  ScrollToNextFragment(Doc());
  EXPECT_EQ(Doc().ViewOrigin.Y, before + 60 * 90 / 100);
}

TEST_F(SelectionView, CaretToSelectionStart) {
  MakeLines(4);
  Select({Frag(1, 2, 4), Frag(3, 1, 3)});
  CaretToSelectionStart(Doc());
  EXPECT_EQ(Doc().SelectionAnchor.Par, 1);
  EXPECT_EQ(Doc().SelectionAnchor.Offset, 2);
  EXPECT_EQ(Doc().Caret.Par, 1);
  EXPECT_EQ(Doc().Caret.Offset, 2);
  EXPECT_TRUE(HasSelection(Doc()));
}

TEST_F(SelectionView, TheLockedSelectionIsPaintedOnlyOnScreenOutsidePrintPreview) {
  MakeLines(4);
  EXPECT_FALSE(HasLockedSelectionToPaint(Doc()));
  *Doc().LockedFieldRanges->GetItem(0) = Frag(1, 0, 4);
  *Doc().LockedSelection->GetItem(0) = Frag(1, 0, 4);
  EXPECT_TRUE(HasLockedSelectionToPaint(Doc()));
  Doc().PushFlag(mfRenderingPreview);
  EXPECT_FALSE(HasLockedSelectionToPaint(Doc()));
  Doc().PopFlag();
  Doc().PrintPreview = 1;
  EXPECT_FALSE(HasLockedSelectionToPaint(Doc()));
  Doc().PrintPreview = 0;
  Select({Frag(2, 0, 1)});
  TCompoundFragment* selection = Doc().Selection;
  SwapLockedSelection(Doc());
  EXPECT_EQ(Doc().LockedSelection, selection);
  EXPECT_EQ(Doc().Selection->GetItem(0)->StartPos.Par, 1);
  SwapLockedSelection(Doc());
  EXPECT_EQ(Doc().Selection, selection);
}

TEST_F(SelectionView, RepaintingFragmentsPaintsTheWholeViewWhenTheSpotlightMoves) {
  MakeLines(8);
  Doc().ViewOrigin = {0, 0};
  ASSERT_TRUE(RenderPage(Doc(), 0, 100, Surface));
  SetDocView(Doc(), nullptr, Surface.Width + 40, Surface.Height);
  ArrangePages(Doc());
  Doc().ViewOrigin = {0, Doc().Pages->Get<TPage>(0)->PixelBounds.Top};
  // A fragment repaint paints only the lines around the fragment: the text of
  // paragraph 7 shows whether the whole view was painted.
  auto repaintedWhole = [&] {
    ServiceBitmap->FillRect(RECT{0, 0, ServiceBitmap->Width, ServiceBitmap->Height}, 0x00FF00);
    TCompoundFragment* f = AllocCompoundFragment();
    *f->GetItem(0) = Frag(1, 0, 2);
    RepaintFragments(Doc(), *f);
    ReleaseCompoundFragment(f);
    const RECT band = LineBand(*Doc().GetPar(7)->GetLine(0));
    std::int32_t ink = 0;
    for (std::int32_t y = band.top; y < band.bottom; ++y)
      for (std::int32_t x = band.left; x < band.right; ++x) {
        const std::int32_t p = ServiceBitmap->GetPixel(x, y);
        if (p != paperColour && p != 0x00FF00) ++ink;
      }
    return ink > 0;
  };
  EXPECT_FALSE(repaintedWhole());
  Options.View.Spotlight = 0;
  Doc().SpotlightOn = 1;
  MoveCaretTo(Doc(), 1, 1, 0, 0);
  GetDocLayout(Doc()).SpotlightShown = TFragment{};
  EXPECT_TRUE(repaintedWhole());  // the range differs from the one painted last (none)
  EXPECT_FALSE(repaintedWhole());  // the same range again
  Doc().SetFlag(mfSpotlightRepaint, true);
  EXPECT_TRUE(repaintedWhole());
  Doc().SpotlightOn = 0;
}

TEST_F(SelectionView, ACellBlockLaysTheTableOutFirst) {
  Make(5760, 3840, true);
  for (int r = 0; r < 3; ++r) D->AddRow(3, 1200);
  const std::int32_t after = D->AddLines(1);
  D->Ready();
  ASSERT_FALSE(Doc().GetPar(after)->IsPaginated());
  // From the first row's first cell to the third row's third.
  const std::int32_t last = Doc().GetStoryLastPar(StoryMain) - 2;  // the last cell's paragraph
  SetSelection(Doc(), 0, 1, last, 2, 0);
  EXPECT_TRUE(Doc().GetPar(after)->IsPaginated());
  EXPECT_EQ(Doc().Selection->GetItem(0)->StartPos.Offset, 0);  // whole cells
}

}  // namespace
