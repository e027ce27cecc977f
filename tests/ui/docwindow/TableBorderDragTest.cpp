// A released drag of a table's side border changes every row it runs
// through as one undoable "format table" step.
#include <gtest/gtest.h>

#include <cairo.h>

#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/TableRows.h"
#include "platform/window/WindowExtras.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "ui/docwindow/TableBorderDrag.h"
#include "tests/support/TableHelpers.h"

namespace {

class TableBorderDragTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    RegisterTableRowWorkers();
  }
  TDoc* OpenTable() {
    return OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0 Before\\par\n" +
                   testsupport::RtfTableRows({{"a", "b", "c", "d"}, {"a", "b", "c", "d"}}, 1000, "\\trleft0") +
                   "\\pard After\\par}\n");
  }
  // The cell box under the client point At, and its top-left corner in
  // document pixels (X, Y); nullptr when no cell is there.
  static TBox* CellUnder(TDoc* D, POINT At, std::int32_t& X, std::int32_t& Y) {
    TDocHitInfo hit;
    D->Form->HitTest(At.x, At.y, hit, 0);
    if (hit.Cell) hit.Cell->GetAbsolutePos(0, 0, X, Y);
    return hit.Cell;
  }
  // Moves the pressed mouse to At and lets go there.
  void DropAt(POINT At) {
    Mouse(At, TPointerButton::None, false);
    Mouse(At, TPointerButton::Left, false);
  }
  // Each row's left edge and cell edges.
  std::vector<std::vector<std::int32_t>> Edges(TDoc* D) {
    TList list;
    TFragment range;
    GetTableRows(*D, 1, list, range);
    std::vector<std::vector<std::int32_t>> out;
    for (std::int32_t i = 0; i < list.Count; ++i) {
      const TTableRow& r = *list.Get<TTableRow>(i);
      std::vector<std::int32_t> e{GetTableRowLeft(r)};
      for (std::int32_t c = 0; c < GetTableRowCellCount(r); ++c) e.push_back(GetTableCellRight(r, c));
      out.push_back(e);
    }
    return out;
  }
};

}  // namespace

TEST_F(TableBorderDragTest, ReleasedBordersChangeAllRowsInOneStep) {
  TDoc* d = OpenTable();
  const auto original = Edges(d);
  ASSERT_EQ(original.size(), 2u);
  ASSERT_EQ(original[0], (std::vector<std::int32_t>{0, 1000, 2000, 3000, 4000}));
  const TBorderRange range = TableBorderRange(*d, 1, 2000);
  EXPECT_EQ(range.Min, -820);
  EXPECT_EQ(range.Max, 820);

  struct Case {
    const char* Name;
    std::int32_t Variant, Delta;
    std::vector<std::int32_t> Expected;
  } cases[] = {
      {"plain", bvPlain, 200, {0, 1000, 2200, 3000, 4000}},
      {"Shift", bvFollowing, 200, {0, 1000, 2200, 3200, 4200}},
      {"Ctrl keeps the outer edges", bvShared, 200, {0, 1100, 2200, 3100, 4000}},
  };
  for (const Case& c : cases) {
    const std::int32_t serial = d->GetLastOperationSerial();
    EXPECT_EQ(ApplyColumnBorderDrag(*d, 1, 2000, c.Delta, c.Variant), c.Variant) << c.Name;
    for (const auto& row : Edges(d)) EXPECT_EQ(row, c.Expected) << c.Name;
    EXPECT_NE(d->GetLastOperationSerial(), serial) << c.Name;
    d->UndoStep(true);
    EXPECT_EQ(Edges(d), original) << c.Name;
  }
  // A border no row has, and a drag back to where it started, change nothing.
  const std::int32_t serial = d->GetLastOperationSerial();
  EXPECT_EQ(ApplyColumnBorderDrag(*d, 1, 1500, 200, bvPlain), -1);
  EXPECT_EQ(ApplyColumnBorderDrag(*d, 1, 2000, 0, bvPlain), -1);
  EXPECT_EQ(d->GetLastOperationSerial(), serial);
}

TEST_F(TableBorderDragTest, TheMouseDragsASideBorder) {
  TDoc* d = OpenTable();
  const auto original = Edges(d);
  // The border between the first row's cells "a" and "b": the left side of b's cell.
  const POINT inB = PointOf(2, 0);
  std::int32_t x = 0, y = 0;
  const TBox* cell = CellUnder(d, inB, x, y);
  ASSERT_NE(cell, nullptr);
  POINT border;
  d->Form->DocToClient(POINT{x, 0}, border);
  border.y = inB.y;

  // Over the border the cursor tells that it can be dragged.
  Mouse(border, TPointerButton::None, false);
  EXPECT_EQ(d->Form->ReadCursor(), 55) << "the cell border's split cursor";
  Mouse(POINT{border.x + 15, border.y}, TPointerButton::None, false);
  EXPECT_NE(d->Form->ReadCursor(), 55);

  // Escape during the drag leaves the table as it was.
  Mouse(border, TPointerButton::Left, true);
  EXPECT_TRUE(d->Form->State & dwsBorderDrag);
  EXPECT_TRUE(d->IsWindowTracking());
  Mouse(POINT{border.x + 20, border.y}, TPointerButton::None, false);
  Key(XKB_KEY_Escape);
  EXPECT_FALSE(d->Form->State & dwsBorderDrag);
  Mouse(POINT{border.x + 20, border.y}, TPointerButton::Left, false);
  EXPECT_EQ(Edges(d), original);

  // Dragged 20 pixels right (in the second row, so that the press is no
  // double click), the border moves about 300 twips in both rows; the others stay.
  border.y = PointOf(7, 0).y;
  Mouse(border, TPointerButton::Left, true);
  EXPECT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{border.x + 20, border.y});
  EXPECT_FALSE(d->Form->State & dwsBorderDrag);
  for (const auto& row : Edges(d)) {
    EXPECT_GT(row[1], 1200);
    EXPECT_LT(row[1], 1400);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[2], 2000);
    EXPECT_EQ(row[4], 4000);
  }
  d->UndoStep(true);
  EXPECT_EQ(Edges(d), original);
}

TEST_F(TableBorderDragTest, ADroppedSideBorderSnapsToAnotherRowsColumnEdge) {
  TDoc* d = OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0 Before\\par\n"
                    "\\trowd\\trleft0\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\n"
                    "\\trowd\\trleft0\\cellx1300\\cellx2000\\pard\\intbl c\\cell d\\cell\\row\n"
                    "\\pard After\\par}\n");
  const POINT inB = PointOf(2, 0);
  std::int32_t x = 0, y = 0;
  const TBox* cell = CellUnder(d, inB, x, y);
  ASSERT_NE(cell, nullptr);
  POINT border;
  d->Form->DocToClient(POINT{x, 0}, border);
  border.y = inB.y;
  // 20 pixels right: 300 twips, onto the second row's edge at 1300.
  const POINT to{border.x + MulDiv(300, d->ZoomedPpiX, 1440), border.y};
  Mouse(border, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(to);
  const auto edges = Edges(d);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0][1], 1300) << "the first row's border lands on the column edge below it";
  EXPECT_EQ(edges[1][1], 1300);
}

TEST_F(TableBorderDragTest, RowBottomBorders) {
  TDoc* d = OpenTable();
  TTableRow* first = GetTableRow(*d, 1);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->Values[trHeight], 0);
  // An automatic row dragged up stays automatic and nothing is recorded.
  const std::int32_t serial = d->GetLastOperationSerial();
  EXPECT_FALSE(ApplyRowBorderDrag(*d, 1, 100, false));
  EXPECT_EQ(d->GetLastOperationSerial(), serial);

  // Dragged down with the mouse it becomes at least as high as the drag left it.
  const POINT inA = PointOf(1, 0);
  std::int32_t x = 0, y = 0;
  const TBox* cell = CellUnder(d, inA, x, y);
  ASSERT_NE(cell, nullptr);
  POINT bottom;
  d->Form->DocToClient(POINT{x + 20, y + cell->PixelBounds.Height() - 1}, bottom);
  Mouse(bottom, TPointerButton::None, false);
  EXPECT_EQ(d->Form->ReadCursor(), 54) << "the row border's split cursor";
  Mouse(bottom, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{bottom.x, bottom.y + 40});
  first = GetTableRow(*d, 1);
  EXPECT_GT(first->Values[trHeight], 600);
  d->UndoStep(true);
  EXPECT_EQ(GetTableRow(*d, 1)->Values[trHeight], 0);

  // Grabbed just below, in the next row's cell, it is the same border.
  POINT below;
  d->Form->DocToClient(POINT{x + 20, y + cell->PixelBounds.Height() + 1}, below);
  Headless->AdvanceClock(1000);
  Mouse(below, TPointerButton::None, false);
  EXPECT_EQ(d->Form->ReadCursor(), 54) << "the row border's split cursor from below";
  Mouse(below, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{below.x, below.y + 40});
  EXPECT_GT(GetTableRow(*d, 1)->Values[trHeight], 600) << "the upper row takes the drag";
  std::int32_t second = -1;
  for (std::int32_t p = 2; p < d->GetParCount() && second < 0; ++p)
    if (Text(p) == "a") second = p;
  ASSERT_GT(second, 1);
  EXPECT_EQ(GetTableRow(*d, second)->Values[trHeight], 0) << "the lower row keeps its height";
}

TEST_F(TableBorderDragTest, TheMoveHandleMovesTheTableSideways) {
  TDoc* d = OpenTable();
  const auto original = Edges(d);
  // Hovering a cell makes the table the current one, with its handles.
  const POINT inA = PointOf(1, 0);
  Mouse(POINT{inA.x + 5, inA.y}, TPointerButton::None, false);
  TTableBox* table = GetDocLayout(*d).CurrentTable;
  ASSERT_NE(table, nullptr);
  const TBoxRect& m = table->MoveHandleRect;
  std::int32_t x = 0, y = 0;
  table->GetAbsolutePos(m.Left + m.Width() / 2, m.Top + m.Height() / 2, x, y);
  POINT handle;
  d->Form->DocToClient(POINT{x, y}, handle);
  Mouse(handle, TPointerButton::None, false);
  EXPECT_EQ(d->Form->ReadCursor(), 56) << "the table's move cursor";

  // To the right every edge of every row moves by the same amount.
  Mouse(handle, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{handle.x + 30, handle.y});
  const auto moved = Edges(d);
  const std::int32_t shift = moved[0][0] - original[0][0];
  EXPECT_GT(shift, 300);
  for (std::size_t r = 0; r < moved.size(); ++r)
    for (std::size_t e = 0; e < moved[r].size(); ++e) EXPECT_EQ(moved[r][e], original[r][e] + shift);

  // Back to the left it stops at the text frame's left side.
  const POINT there{handle.x + 30, handle.y};
  Mouse(POINT{inA.x + 35, inA.y}, TPointerButton::None, false);
  Mouse(there, TPointerButton::None, false);
  Mouse(there, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{there.x - 90, there.y});
  EXPECT_EQ(Edges(d), original);
  d->UndoStep(true);
  EXPECT_EQ(Edges(d), moved);
  d->UndoStep(true);
  EXPECT_EQ(Edges(d), original);
}

namespace {

// The client point in the middle of the size handle of the table under the mouse.
POINT sizeHandleOf(TDoc* D) {
  TTableBox* table = GetDocLayout(*D).CurrentTable;
  EXPECT_NE(table, nullptr);
  if (!table) return POINT{};
  const TBoxRect& m = table->SizeHandleRect;
  std::int32_t x = 0, y = 0;
  table->GetAbsolutePos(m.Left + m.Width() / 2, m.Top + m.Height() / 2, x, y);
  POINT handle;
  D->Form->DocToClient(POINT{x, y}, handle);
  return handle;
}

std::vector<std::int32_t> rowHeights(TDoc* D) {
  TList list;
  TFragment range;
  GetTableRows(*D, 1, list, range);
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < list.Count; ++i) out.push_back(list.Get<TTableRow>(i)->Values[trHeight]);
  return out;
}

}  // namespace

TEST_F(TableBorderDragTest, TheSizeHandleScalesTheTableWithinItsLimits) {
  TDoc* d = OpenTable();
  const auto original = Edges(d);
  const POINT inA = PointOf(1, 0);
  Mouse(POINT{inA.x + 5, inA.y}, TPointerButton::None, false);
  const POINT handle = sizeHandleOf(d);
  Mouse(handle, TPointerButton::None, false);
  EXPECT_EQ(d->Form->ReadCursor(), 4) << "the diagonal resize cursor";

  // Right and down: the cells widen alike, the left edge stays, the rows get taller.
  const std::int32_t history = d->HistoryIndex;
  Mouse(handle, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{handle.x + 60, handle.y + 30});
  EXPECT_EQ(d->HistoryIndex, history + 1) << "one undo step";
  const auto wider = Edges(d);
  for (std::size_t r = 0; r < wider.size(); ++r) {
    EXPECT_EQ(wider[r][0], original[r][0]);
    const std::int32_t w = wider[r][1] - wider[r][0];
    EXPECT_GT(w, 1150) << "60 pixels spread over four cells";
    for (std::size_t e = 1; e < wider[r].size(); ++e) EXPECT_NEAR(wider[r][e] - wider[r][e - 1], w, 2);
  }
  const std::vector<std::int32_t> taller = rowHeights(d);
  ASSERT_EQ(taller.size(), 2u);
  for (std::int32_t h : taller) EXPECT_GT(h, 300) << "an automatic row becomes at least this high";
  d->UndoStep(true);
  EXPECT_EQ(Edges(d), original);
  EXPECT_EQ(rowHeights(d), (std::vector<std::int32_t>{0, 0}));

  // Far up and left: every cell keeps 180 twips, the table 180 twips of height.
  Headless->AdvanceClock(1000);  // no double click
  Mouse(POINT{inA.x + 5, inA.y}, TPointerButton::None, false);
  const POINT again = sizeHandleOf(d);
  Mouse(again, TPointerButton::None, false);
  Mouse(again, TPointerButton::Left, true);
  DropAt(POINT{again.x - 600, again.y - 400});
  const auto narrow = Edges(d);
  for (const auto& row : narrow)
    for (std::size_t e = 1; e < row.size(); ++e) {
      EXPECT_GE(row[e] - row[e - 1], 170);
      EXPECT_LE(row[e] - row[e - 1], 260);
    }
  for (std::int32_t h : rowHeights(d)) EXPECT_GE(h, 180);
}

TEST_F(TableBorderDragTest, TheBottomOfAVerticalMergeDragsTheMergesLastRow) {
  // The first column merged over two rows.
  TDoc* d = OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0 Before\\par\n"
                    "\\trowd\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl Merged\\cell Top\\cell\\row\n"
                    "\\trowd\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl \\cell Low\\cell\\row\n"
                    "\\pard After\\par}\n");
  std::int32_t low = -1;
  for (std::int32_t p = 0; p < d->GetParCount(); ++p)
    if (Text(p) == "Low") low = p;
  ASSERT_GT(low, 1);
  // The bottom of the merged cell's box, where the mouse finds its border.
  const POINT inMerged = PointOf(1, 1);
  std::int32_t x = 0, y = 0;
  const TBox* cell = CellUnder(d, inMerged, x, y);
  ASSERT_NE(cell, nullptr);
  // The bottom of the "Low" row: the merge ends there.
  const POINT inLow = PointOf(low, 1);
  std::int32_t lx = 0, ly = 0;
  const TBox* lowCell = CellUnder(d, inLow, lx, ly);
  ASSERT_NE(lowCell, nullptr);
  POINT bottom;
  d->Form->DocToClient(POINT{x + 20, ly + lowCell->PixelBounds.Height() - 1}, bottom);
  Mouse(bottom, TPointerButton::None, false);
  Mouse(bottom, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{bottom.x, bottom.y + 40});
  EXPECT_EQ(GetTableRow(*d, 1)->Values[trHeight], 0) << "the merge's first row keeps its height";
  EXPECT_GT(GetTableRow(*d, low)->Values[trHeight], 600) << "its last row takes the drag";
}

TEST_F(TableBorderDragTest, ARowWhoseCellsAllContinueMergesGivesTheDragToTheRowAbove) {
  // Both columns merged over the second and third rows: the third row has no cell of its own.
  TDoc* d = OpenRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0 Before\\par\n"
                    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl One\\cell Two\\cell\\row\n"
                    "\\trowd\\clvmgf\\cellx2000\\clvmgf\\cellx4000\\pard\\intbl Left\\cell Right\\cell\\row\n"
                    "\\trowd\\clvmrg\\cellx2000\\clvmrg\\cellx4000\\pard\\intbl \\cell \\cell\\row\n"
                    "\\pard After\\par}\n");
  std::int32_t left = -1;
  for (std::int32_t p = 0; p < d->GetParCount(); ++p)
    if (Text(p) == "Left") left = p;
  ASSERT_GT(left, 1);
  const TTableRow* merged = GetTableRow(*d, left);
  const POINT inLeft = PointOf(left, 1);
  std::int32_t x = 0, y = 0;
  const TBox* cell = CellUnder(d, inLeft, x, y);
  ASSERT_NE(cell, nullptr);
  POINT bottom;
  d->Form->DocToClient(POINT{x + 20, y + cell->PixelBounds.Height() - 1}, bottom);
  Mouse(bottom, TPointerButton::None, false);
  Mouse(bottom, TPointerButton::Left, true);
  ASSERT_TRUE(d->Form->State & dwsBorderDrag);
  DropAt(POINT{bottom.x, bottom.y + 40});
  // The row of the merges' first cells takes the drag, in one undo step.
  EXPECT_GT(merged->Values[trHeight], 600);
  d->UndoStep(true);
  EXPECT_EQ(GetTableRow(*d, left)->Values[trHeight], 0);
}

TEST_F(TableBorderDragTest, ADragPastTheViewScrollsWithTheDocumentUpToTheDragsLimits) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0 Before\\par\n" +
                    testsupport::RtfTableRows({{"a", "b", "c", "d"}, {"a", "b", "c", "d"}}, 1000, "\\trleft0");
  for (int i = 0; i < 200; ++i) rtf += "\\pard After the table\\par\n";
  rtf += "}\n";
  TDoc* d = OpenRtf(rtf);
  TDocForm* f = d->Form;
  d->SetZoom(400);
  PaginateIfNeeded(*d);
  const std::int32_t ppiX = d->ZoomedPpiX, ppiY = d->ZoomedPpiY;
  // The mouse held outside the view while the view scrolls; a move sent as
  // the system sends it, since the scrolling timer runs until the release.
  const auto moveTo = [f](POINT P) {
    f->PerformMessage(WM_MOUSEMOVE, MK_LBUTTON,
                      static_cast<LPARAM>((static_cast<std::uint16_t>(P.y) << 16) | static_cast<std::uint16_t>(P.x)));
  };
  const auto scrollAll = [f] {
    int ticks = 0;
    while (ticks < 5000 && f->AutoScrollStep()) ++ticks;
    return ticks;
  };
  const auto release = [f](POINT P, std::uint32_t Keys = 0) {
    f->PerformMessage(WM_LBUTTONUP, Keys,
                      static_cast<LPARAM>((static_cast<std::uint16_t>(P.y) << 16) | static_cast<std::uint16_t>(P.x)));
  };
  // The side border between b and c, in view, pressed at a client point.
  const auto sideBorder = [&] {
    Caret(3, 0);
    const POINT inC = PointOf(3, 0);
    TDocHitInfo hit;
    f->HitTest(inC.x, inC.y, hit, 0);
    EXPECT_NE(hit.Cell, nullptr);
    std::int32_t x = 0, y = 0;
    if (hit.Cell) hit.Cell->GetAbsolutePos(0, 0, x, y);
    POINT border;
    f->DocToClient(POINT{x, 0}, border);
    border.y = inC.y;
    return border;
  };
  const std::int32_t right = f->ViewRect.left + f->ViewWidth, bottom = f->ViewRect.top + f->ViewHeight;
  const auto original = Edges(d);
  // The inverted (black) pixels of the window's column at client x in the view.
  const auto blackInColumn = [&](std::int32_t X) {
    cairo_surface_t* pixels = GetWindowPixels(Frame->Handle);
    if (!pixels) return 0;
    cairo_surface_flush(pixels);
    const auto* data = cairo_image_surface_get_data(pixels);
    const int stride = cairo_image_surface_get_stride(pixels);
    RECT frame;
    GetWindowRect(Frame->Handle, &frame);
    const POINT origin = f->ClientToScreenPoint(POINT{0, 0});
    int black = 0;
    for (std::int32_t y = f->ViewRect.top; y < bottom; ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(origin.y + y - frame.top) * stride);
      if ((row[origin.x + X - frame.left] & 0xFFFFFF) == 0) ++black;
    }
    return black;
  };

  // A plain drag past the view's right side: the view follows as far as
  // shows the border's farthest place with 20 pixels to spare and no
  // farther; the mark stays over the document where the border will land.
  {
    const POINT press = sideBorder();
    POINT start;
    f->ClientToDoc(press, start);
    const TDocPoint before = d->ViewOrigin;
    Mouse(press, TPointerButton::Left, true);
    ASSERT_TRUE(f->State & dwsBorderDrag);
    const POINT outside{right + 30, press.y + 200};
    moveTo(outside);
    EXPECT_TRUE(f->State & dwsAutoScrollTimer);
    EXPECT_GT(scrollAll(), 0);
    const std::int32_t limit = start.x + MulDiv(820, ppiX, 1440);
    EXPECT_EQ(d->ViewOrigin.X, limit - f->ViewWidth + 20);
    EXPECT_EQ(d->ViewOrigin.Y, before.Y) << "a side border keeps the view's height";
    POINT mark;
    f->DocToClient(POINT{f->BorderDrag.MarkX, 0}, mark);
    POINT limitOnScreen;
    f->DocToClient(POINT{limit, 0}, limitOnScreen);
    EXPECT_EQ(mark.x, limitOnScreen.x);
    // Painted again beneath it, as when the window is uncovered, the view
    // keeps the mark on top.
    InvalidateRect(f->Handle, nullptr, FALSE);
    UpdateWindow(f->Handle);
    EXPECT_GT(blackInColumn(mark.x), f->ViewHeight / 4);
    release(outside);
    EXPECT_FALSE(f->State & dwsAutoScrollTimer) << "the release ends the scrolling";
    const TDocPoint released = d->ViewOrigin;
    f->PerformMessage(WM_TIMER, 3, 0);
    EXPECT_EQ(d->ViewOrigin.X, released.X);
    EXPECT_EQ(d->ViewOrigin.Y, released.Y);
    // As far as a plain drag goes: 180 twips short of the next border.
    for (const auto& row : Edges(d)) {
      EXPECT_NEAR(row[2], 2820, 40);
      EXPECT_EQ(row[3], 3000);
    }
    d->UndoStep(true);
    ASSERT_EQ(Edges(d), original);
  }

  // With Shift the border may go on to the right: the view scrolls on and
  // the border lands under the mouse in the scrolled document.
  {
    d->ScrollTo(TDocPoint{0, d->ViewOrigin.Y});
    Headless->AdvanceClock(1000);
    const POINT press = sideBorder();
    POINT start;
    f->ClientToDoc(press, start);
    Mouse(press, TPointerButton::Left, true, MOD_SHIFT_DOWN);
    ASSERT_TRUE(f->State & dwsBorderDrag);
    const POINT outside{right + 30, press.y};
    moveTo(outside);
    const std::int32_t x0 = d->ViewOrigin.X;
    for (int tick = 0; tick < 6; ++tick) EXPECT_TRUE(f->AutoScrollStep());
    ASSERT_GT(d->ViewOrigin.X, x0 + 100);
    POINT end;
    f->ClientToDoc(outside, end);
    release(outside, MK_SHIFT);
    const std::int32_t expected = 2000 + MulDiv(end.x - start.x, 1440, ppiX);
    for (const auto& row : Edges(d)) {
      EXPECT_NEAR(row[2], expected, 100);
      EXPECT_EQ(row[3] - row[2], 1000) << "the cells to the right move along";
    }
    d->UndoStep(true);
    ASSERT_EQ(Edges(d), original);
  }

  // A row's bottom border dragged below the view: the view goes down as far
  // as shows a page's height below the row's top with 50 pixels to spare.
  {
    d->ScrollTo(TDocPoint{0, 0});
    Headless->AdvanceClock(1000);
    Caret(1, 0);
    const POINT inA = PointOf(1, 0);
    TDocHitInfo hit;
    f->HitTest(inA.x, inA.y, hit, 0);
    ASSERT_NE(hit.Cell, nullptr);
    std::int32_t x = 0, y = 0;
    hit.Cell->GetAbsolutePos(0, 0, x, y);
    POINT press;
    f->DocToClient(POINT{x + 20, y + hit.Cell->PixelBounds.Height() - 1}, press);
    Mouse(press, TPointerButton::Left, true);
    ASSERT_TRUE(f->State & dwsBorderDrag);
    ASSERT_TRUE(f->BorderDrag.RowBorder);
    const POINT outside{press.x, bottom + 40};
    moveTo(outside);
    EXPECT_GT(scrollAll(), 0);
    TPageParams page{};
    d->GetCaretPageParams(page);
    const std::int32_t lowest = y + MulDiv(page.PageHeight, ppiY, 1440);
    EXPECT_EQ(d->ViewOrigin.Y, lowest - f->ViewHeight + 50);
    POINT mark;
    f->DocToClient(POINT{0, f->BorderDrag.MarkY}, mark);
    POINT lowestOnScreen;
    f->DocToClient(POINT{0, lowest}, lowestOnScreen);
    EXPECT_EQ(mark.y, lowestOnScreen.y);
    Key(XKB_KEY_Escape);
    EXPECT_FALSE(f->State & (dwsBorderDrag | dwsAutoScrollTimer));
    EXPECT_EQ(Edges(d), original);
  }
}
