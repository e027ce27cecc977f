// The edge markers of a table: the mouse just left of a row's top (or of
// the table's bottom) or on a column boundary above the table finds one;
// a click there adds a row or a column as one undoable step.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/containers/List.h"
#include "document/layout/Box.h"
#include "document/layout/DocLayout.h"
#include "document/model/TableGeometry.h"
#include "document/model/TableStructure.h"
#include "operations/TableRowsColumns.h"
#include "tests/ui/docwindow/EditingFixture.h"
#include "tests/support/TableHelpers.h"

namespace {

class EdgeMarkerTest : public EditingWindowTest {
 public:
  void SetUp() override {
    EditingWindowTest::SetUp();
    RegisterTableRowsColumnsWorkers();
  }
  // Before, a table of Rows rows of Cells cells Width twips wide, After.
  TDoc* OpenTable(int Rows, int Cells, int Width) {
    std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\pard\\f0 Before\\par\n";
    for (int row = 0; row < Rows; ++row)
      rtf += testsupport::RtfTableRow(std::vector<std::string>(static_cast<std::size_t>(Cells),
                                                               std::string(1, static_cast<char>('a' + row))),
                                      Width, "\\trleft0", true);
    rtf += "\\pard After\\par}\n";
    return OpenRtf(rtf);
  }
  // Hovers the table's first cell so that the view shows its handles; the table box.
  TTableBox* Hover() {
    const POINT inA = PointOf(1, 0);
    Mouse(POINT{inA.x + 5, inA.y}, TPointerButton::None, false);
    return GetDocLayout(*DocPtr).CurrentTable;
  }
  // The client point of a document view point.
  POINT Client(std::int32_t X, std::int32_t Y) {
    POINT p;
    DocPtr->Form->DocToClient(POINT{X, Y}, p);
    return p;
  }
  // The top-left corner (document view pixels) of the first cell of row Row of Table.
  POINT RowCorner(TTableBox* Table, TTableRow* Row) {
    POINT best{0x7FFFFFFF, 0};
    for (std::int32_t k = 0; k < Table->ChildCount(); ++k) {
      auto* cell = dynamic_cast<TCellBox*>(Table->Child(k));
      if (!cell || cell->Row != Row || !cell->IsPlainCell()) continue;
      std::int32_t x = 0, y = 0;
      cell->GetAbsolutePos(0, 0, x, y);
      if (x < best.x) best = POINT{x, y};
    }
    return best;
  }
  std::vector<std::int32_t> CellCounts() {
    TList list;
    TFragment range;
    GetTableRows(*DocPtr, 1, list, range);
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < list.Count; ++i) out.push_back(GetTableRowCellCount(*list.Get<TTableRow>(i)));
    return out;
  }
  TTableRow* RowAt(std::int32_t Index) {
    TList list;
    TFragment range;
    GetTableRows(*DocPtr, 1, list, range);
    return Index < list.Count ? list.Get<TTableRow>(Index) : nullptr;
  }
  // A click one second after the last, so that no two make a double click.
  void ClickAt(POINT P) {
    Headless->AdvanceClock(1000);
    Mouse(P, TPointerButton::None, false);
    Click(P);
  }
};

}  // namespace

TEST_F(EdgeMarkerTest, AClickOnARowMarkerAddsARowThere) {
  OpenTable(2, 4, 1000);
  TTableBox* table = Hover();
  ASSERT_NE(table, nullptr);
  TTableRow* second = RowAt(1);
  const POINT corner = RowCorner(table, second);
  // Just left of the second row's top: the marker shows, with the arrow.
  const POINT at = Client(corner.x - 1, corner.y);
  Mouse(at, TPointerButton::None, false);
  EXPECT_TRUE(DocPtr->Form->EdgeMarkerShown);
  EXPECT_EQ(DocPtr->Form->EdgeMarker.Kind, 1);
  EXPECT_EQ(DocPtr->Form->EdgeMarker.Row, second);
  EXPECT_EQ(DocPtr->Form->ReadCursor(), 1);
  // Further left, still in the drawn marker, it stays; off it, it goes.
  Mouse(POINT{at.x - 12, at.y}, TPointerButton::None, false);
  EXPECT_TRUE(DocPtr->Form->EdgeMarkerShown);
  Mouse(POINT{at.x - 12, at.y + 30}, TPointerButton::None, false);
  EXPECT_FALSE(DocPtr->Form->EdgeMarkerShown);
  // The click: a third row, between the two, like the second; one undo step.
  ClickAt(at);
  ASSERT_EQ(CellCounts().size(), 3u);
  EXPECT_EQ(DocPtr->GetPar(1)->GetWideText().substr(0, 1), u"a");
  EXPECT_EQ(RowAt(2), second);
  DocPtr->UndoStep(true);
  EXPECT_EQ(CellCounts().size(), 2u);
}

TEST_F(EdgeMarkerTest, TheMarkerBelowTheTableAddsALastRow) {
  OpenTable(2, 4, 1000);
  TTableBox* table = Hover();
  ASSERT_NE(table, nullptr);
  const POINT corner = RowCorner(table, RowAt(1));
  std::int32_t tx = 0, ty = 0;
  table->GetAbsolutePos(0, 0, tx, ty);
  const POINT at = Client(corner.x - 1, ty + table->PixelBounds.Height());
  Mouse(at, TPointerButton::None, false);
  ASSERT_EQ(DocPtr->Form->EdgeMarker.Kind, 1);
  EXPECT_EQ(DocPtr->Form->EdgeMarker.Row, nullptr);
  EXPECT_GT(DocPtr->Form->EdgeMarker.Width, DocPtr->TwipsToPixelsX(3000));
  TTableRow* last = RowAt(1);
  ClickAt(at);
  ASSERT_EQ(CellCounts(), (std::vector<std::int32_t>{4, 4, 4}));
  EXPECT_EQ(RowAt(1), last);
  DocPtr->UndoStep(true);
  EXPECT_EQ(CellCounts().size(), 2u);
}

TEST_F(EdgeMarkerTest, AClickOnAColumnMarkerAddsAColumnUnlessARowIsFull) {
  struct TCase {
    const char* What;
    int Cells, Width;
    std::vector<std::int32_t> After;
    bool Refused;
  } cases[] = {
      {"four cells", 4, 1000, {5, 5}, false},
      {"62 cells take one more", 62, 120, {63, 63}, false},
      {"63 cells take no more", 63, 120, {63, 63}, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (DocPtr) {
      TDocForm* f = DocPtr->Form;
      DocPtr->Form = nullptr;
      f->Doc = nullptr;
      f->Free();
      delete DocPtr;
      DocPtr = nullptr;
    }
    OpenTable(2, c.Cells, c.Width);
    TTableBox* table = Hover();
    ASSERT_NE(table, nullptr);
    const POINT corner = RowCorner(table, RowAt(0));
    // Above the table's top, on the boundary between the first two cells.
    const POINT at = Client(corner.x + DocPtr->TwipsToPixelsX(c.Width), corner.y - 1);
    Mouse(at, TPointerButton::None, false);
    ASSERT_EQ(DocPtr->Form->EdgeMarker.Kind, 2);
    EXPECT_EQ(DocPtr->Form->EdgeMarker.Edge, c.Width);
    answering::Texts().clear();
    const std::int32_t history = DocPtr->HistoryIndex;
    ClickAt(at);
    EXPECT_EQ(CellCounts(), c.After);
    EXPECT_EQ(!answering::Texts().empty() &&
                  answering::Texts().back().find("maximum number of columns") != std::string::npos,
              c.Refused);
    if (!c.Refused) {
      DocPtr->UndoStep(true);
      EXPECT_EQ(CellCounts(), (std::vector<std::int32_t>{c.Cells, c.Cells}));
    } else {
      EXPECT_EQ(DocPtr->HistoryIndex, history);
    }
  }
}
