// Customizing a toolbar by dragging: the insert position among the buttons,
// refused drops on a command's own place, moves, palette drops that widen
// the toolbar, removal by dragging away, the side-band row strip and the
// outline of the toolbar being customized.
#include <gtest/gtest.h>

#include <vector>

#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/Toolbars.h"

namespace {

// Three 30-pixel buttons in one row from x 2, the second a split button
// followed by its 11-pixel arrow.
TInsertRequest oneRow() {
  TInsertRequest r;
  r.Client = RECT{0, 0, 200, 34};
  r.Controls = {{RECT{2, 2, 32, 32}, 0, false, false},
                {RECT{34, 2, 64, 32}, 1, true, false},
                {RECT{64, 2, 75, 32}, 1, false, true},
                {RECT{77, 2, 107, 32}, 2, false, false}};
  return r;
}

TEST(ToolbarInsertPositionTest, NearestEdgeOfTheNearestControl) {
  const TInsertRequest r = oneRow();
  struct Case {
    std::int32_t X;
    std::int32_t Index;
    std::int32_t MarkX;
  };
  const Case cases[] = {
      {3, 0, 1},                 // left half of the first button
      {30, 1, 33},               // right half: before the split button
      {72, 2, 76},               // over the split button's arrow: after it
      {150, InsertAtEnd, 108},   // past the last button
  };
  for (const Case& c : cases) {
    const TInsertPosition p = FindInsertPosition(r, c.X, 15);
    EXPECT_EQ(p.Index, c.Index) << c.X;
    EXPECT_EQ(p.Mark.x, c.MarkX) << c.X;
  }
  EXPECT_EQ(FindInsertPosition(r, 250, 15).Index, InsertOutside);
  // A full toolbar: past its end goes before the pop-up's first command.
  TInsertRequest full = oneRow();
  full.OverflowFirst = 3;
  EXPECT_EQ(FindInsertPosition(full, 150, 15).Index, 3);
}

TEST(ToolbarDropTest, OwnPlaceAndTheNextAreRefused) {
  // The button at index 2 of a list of 5.
  EXPECT_FALSE(AcceptsToolbarDrop(false, 2, 2, 5));
  EXPECT_FALSE(AcceptsToolbarDrop(false, 2, 3, 5));
  EXPECT_TRUE(AcceptsToolbarDrop(false, 2, 1, 5));
  EXPECT_TRUE(AcceptsToolbarDrop(false, 2, 4, 5));
  EXPECT_FALSE(AcceptsToolbarDrop(false, 4, InsertAtEnd, 5));
  EXPECT_TRUE(AcceptsToolbarDrop(true, 0, 0, 5));
  EXPECT_FALSE(AcceptsToolbarDrop(true, 0, InsertOutside, 5));
  EXPECT_EQ(ToolbarDragCursor(false, false, true), 7);
  EXPECT_EQ(ToolbarDragCursor(false, false, false), 40);
  EXPECT_EQ(ToolbarDragCursor(true, false, false), 8);
}

TEST(ToolbarDropTest, MovesAndInsertions) {
  const std::vector<TCommandId> ids{10, 20, 30, 40};
  EXPECT_EQ(DropIntoToolbar(ids, 10, false, 0, 3), (std::vector<TCommandId>{20, 30, 10, 40}));
  EXPECT_EQ(DropIntoToolbar(ids, 40, false, 3, 0), (std::vector<TCommandId>{40, 10, 20, 30}));
  EXPECT_EQ(DropIntoToolbar(ids, 20, false, 1, InsertAtEnd), (std::vector<TCommandId>{10, 30, 40, 20}));
  EXPECT_EQ(DropIntoToolbar(ids, 99, true, 7, 1), (std::vector<TCommandId>{10, 99, 20, 30, 40}));
  EXPECT_EQ(DropIntoToolbar(ids, 99, true, 7, InsertAtEnd), (std::vector<TCommandId>{10, 20, 30, 40, 99}));
}

TEST(ToolbarDropTest, ThePaletteWidensANarrowToolbarAndRemovalsKeepTheRest) {
  TToolbarSettings layout(0);
  layout.Reset();
  const std::int32_t index = 1;
  const std::vector<TCommandId> defaults = layout.CommandsOf(index);
  layout.ToolbarWidths[index] = 10;
  ApplyToolbarDrop(layout, index, 212100, true, 0, InsertAtEnd);
  EXPECT_TRUE(layout.Customized);
  EXPECT_TRUE(layout.HasOwnCommands[index]);
  EXPECT_EQ(layout.CommandLists[index].size(), defaults.size() + 1);
  EXPECT_EQ(layout.CommandLists[index].back(), 212100);
  EXPECT_EQ(layout.ToolbarWidths[index], layout.GetToolbarMinWidth(index));
  EXPECT_GT(layout.ToolbarWidths[index], 10);

  TToolbarSettings other(0);
  other.Reset();
  RemoveToolbarCommand(other, index, 0);
  EXPECT_EQ(other.CommandLists[index], std::vector<TCommandId>(defaults.begin() + 1, defaults.end()));
  // Dropping away removes; over its own pop-up, from the palette or after
  // Escape it stays.
  EXPECT_TRUE(RemovesOnEndDrag(false, false, false, false));
  EXPECT_FALSE(RemovesOnEndDrag(false, false, false, true));
  EXPECT_FALSE(RemovesOnEndDrag(false, false, true, false));
  EXPECT_FALSE(RemovesOnEndDrag(false, true, false, false));
  EXPECT_FALSE(RemovesOnEndDrag(true, false, false, false));
}

TEST(ToolbarRowStripTest, AtLeastOneRow) {
  // Buttons of 30 with spacing 2: a row every 32 pixels.
  EXPECT_EQ(ToolbarRowsAt(-50, 0, 30, 2), 1);
  EXPECT_EQ(ToolbarRowsAt(10, 0, 30, 2), 1);
  EXPECT_EQ(ToolbarRowsAt(2 + 64, 0, 30, 2), 2);
  EXPECT_EQ(ToolbarRowsAt(2 + 80, 0, 30, 2), 2);  // 2.5 rounds to even
  EXPECT_EQ(ToolbarRowsAt(2 + 90, 6, 30, 2), 3);
}

TEST(ToolbarRowStripTest, ASideToolbarKeepsItsOwnRowsTheTopBandSharesItsRows) {
  struct Case {
    const char* Name;
    std::uint8_t Style;
    bool Side;
    std::int32_t Rows;
    std::int32_t WantSideRows, WantCommandRows;
    bool Changed;
  };
  // Toolbar 1 of a fresh layout: side rows unset, command rows the style's.
  const Case cases[] = {
      {"side: rows of its own", 0, true, 4, 4, 3, true},
      {"side: back to the default", 0, true, 0, 0, 3, false},
      {"top: the band's rows", 0, false, 4, 0, 4, true},
      {"top: at most five", 0, false, 9, 0, 5, true},
      {"top: the default is no change", 0, false, 3, 0, 3, false},
      {"top: cleared to the style's rows", 1, false, 0, 0, 2, false},
      {"top, classic: one row", 1, false, 1, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TToolbarSettings layout(c.Style);
    EXPECT_EQ(SetDraggedToolbarRows(layout, 1, c.Rows, c.Side), c.Changed);
    EXPECT_EQ(layout.SideRows[1], c.WantSideRows);
    EXPECT_EQ(layout.CommandRows, c.WantCommandRows);
    EXPECT_EQ(layout.Customized, c.Changed);
  }
  // A double click after a drag takes the default back, at the top and at a side.
  TToolbarSettings layout(0);
  SetDraggedToolbarRows(layout, 2, 5, false);
  SetDraggedToolbarRows(layout, 2, 2, true);
  EXPECT_TRUE(SetDraggedToolbarRows(layout, 2, 0, false));
  EXPECT_TRUE(SetDraggedToolbarRows(layout, 2, 0, true));
  EXPECT_EQ(layout.CommandRows, 3);
  EXPECT_EQ(layout.SideRows[2], 0);
  EXPECT_FALSE(SetDraggedToolbarRows(layout, ToolbarCount, 2, true)) << "no such toolbar";
}

}  // namespace

TEST(ToolbarOutlineTest, TheCustomizedToolbarIsOutlinedByWhereItSits) {
  // The colour at a point of a 100 x 40 toolbar's outline (0 where none is).
  const auto at = [](const std::vector<TOutlineStrip>& Strips, std::int32_t X, std::int32_t Y) {
    std::uint32_t colour = 0;
    for (const TOutlineStrip& s : Strips)
      if (X >= s.Rect.left && X < s.Rect.right && Y >= s.Rect.top && Y < s.Rect.bottom) colour = s.Color;
    return colour;
  };
  struct Case {
    const char* Name;
    TOutlineRequest Request;
    std::int32_t X, Y;
    std::uint32_t Colour;
  };
  TOutlineRequest top;
  top.Width = 100;
  top.Height = 40;
  top.EdgeLines = 7;
  TOutlineRequest opensLeft = top;
  opensLeft.OpensLeft = true;
  TOutlineRequest help = top;
  help.Index = 28;
  TOutlineRequest popup = top;
  popup.PopupShowing = true;
  TOutlineRequest noEdges = top;
  noEdges.EdgeLines = 0;
  TOutlineRequest side = top;
  side.SideBand = true;
  TOutlineRequest sidePopup = side;
  sidePopup.OverflowBar = true;
  TOutlineRequest topPopup = top;
  topPopup.OverflowBar = true;
  const Case cases[] = {
      {"top band: blue top", top, 50, 1, OutlineBlue},
      {"top band: blue bottom", top, 50, 38, OutlineBlue},
      {"top band: blue left", top, 1, 20, OutlineBlue},
      {"top band: red right, where the pop-up opens", top, 98, 20, OutlineRed},
      {"opening left: red left", opensLeft, 1, 20, OutlineRed},
      {"opening left: blue right", opensLeft, 98, 20, OutlineBlue},
      {"Help: blue right", help, 98, 20, OutlineBlue},
      {"an open pop-up: no bottom strip", popup, 50, 38, 0},
      {"no edge lines: no side strips", noEdges, 1, 20, 0},
      {"no edge lines: still the bottom", noEdges, 50, 38, OutlineBlue},
      {"side band: red bottom, dragged for rows", side, 50, 38, OutlineRed},
      {"side band: blue outside left", side, 1, 20, OutlineBlue},
      {"side band: red inside left", side, 2, 20, OutlineRed},
      {"side band: red inside right", side, 97, 20, OutlineRed},
      {"side band: blue outside right", side, 98, 20, OutlineBlue},
      {"side pop-up: outer frame", sidePopup, 1, 20, OutlineBlue},
      {"side pop-up: inner frame", sidePopup, 50, 2, OutlineBlue},
      {"side pop-up: nothing further in", sidePopup, 50, 3, 0},
      {"top pop-up: no outline", topPopup, 1, 20, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(at(CustomizationOutline(c.Request), c.X, c.Y), c.Colour) << c.Name;
}
