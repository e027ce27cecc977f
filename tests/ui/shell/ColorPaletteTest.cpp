// The colour palette: its size and custom row, choosing and adding colours,
// the hot keys in its hints, the colour box's look and the palette editor.
#include <gtest/gtest.h>

#include <vector>

#include "core/settings/Options.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/Buttons.h"
#include "ui/shell/ColorPalette.h"

namespace {

std::vector<std::uint32_t> defaultPalette() {
  std::vector<std::uint32_t> p{AutoColorMarker};
  p.insert(p.end(), DefaultColorPalette.begin(), DefaultColorPalette.end());
  return p;
}

TEST(ColorPalLayoutTest, SizeWithAndWithoutTheCustomRow) {
  const std::vector<std::uint32_t> palette = defaultPalette();
  TColorPalInput in;
  in.Palette = &palette;
  in.SpecialColors = {AutoColorMarker, AutoColorMarker};
  in.LabelWidth = 70;
  in.LabelHeight = 13;
  struct Case {
    std::uint32_t Current;
    bool Custom;
  };
  const Case cases[] = {
      {NoColorMarker, false},    // nothing chosen
      {0x0000FF, false},         // red is in the palette
      {AutoColorMarker, false},  // the shown special item
      {0x123456, true},          // a colour the palette lacks
  };
  for (const Case& c : cases) {
    in.CurrentColor = c.Current;
    const TColorPalLayout l = LayoutColorPal(in);
    EXPECT_EQ(l.Custom, c.Custom) << std::hex << c.Current;
    EXPECT_EQ(l.Width, 182);
    EXPECT_EQ(l.Height, c.Custom ? 288 : 253) << std::hex << c.Current;
    EXPECT_EQ(l.Cells.size(), c.Custom ? 73u : 72u);
  }
  // The special item's colour needs a custom row once the item is hidden.
  in.CurrentColor = AutoColorMarker;
  in.ShowSpecial1 = false;
  EXPECT_TRUE(NeedsCustomColor(in));
}

TEST(ColorPalLayoutTest, CellsRunInRowsOfEightWithTheCustomCellBelow) {
  const std::vector<std::uint32_t> palette = defaultPalette();
  TColorPalInput in;
  in.Palette = &palette;
  in.CurrentColor = 0x123456;
  in.LabelWidth = 70;
  in.LabelHeight = 13;
  const TColorPalLayout l = LayoutColorPal(in);
  ASSERT_EQ(l.Specials.size(), 1u);
  EXPECT_EQ(l.Specials[0].top, 7);
  EXPECT_EQ(l.Specials[0].right - l.Specials[0].left, 8 * 21);
  // Cell 9 starts the second row, under the special item.
  EXPECT_EQ(l.Cells[8].Bounds.left, 7);
  EXPECT_EQ(l.Cells[8].Bounds.top, 7 + 25 + 21);
  EXPECT_EQ(l.Cells[8].Color, palette[9]);
  // The custom cell: after the label, half a cell under the last row.
  const TColorPalCell& custom = l.Cells.back();
  EXPECT_EQ(custom.Color, 0x123456u);
  EXPECT_EQ(custom.Bounds.left, 7 + 84);
  EXPECT_EQ(custom.Bounds.top, 7 + 25 + 9 * 21 + 10);
  EXPECT_EQ(l.AddButton.left, custom.Bounds.left + 21);
  EXPECT_LT(l.Separator.bottom, custom.Bounds.top);
  EXPECT_LE(custom.Bounds.bottom, l.MoreColors.top);
  EXPECT_EQ(l.MoreColors.top, l.Height - 25 - 7);
  EXPECT_EQ(l.Customize.left, 7 + 84);

  // An empty palette: the special item and the two buttons only.
  const std::vector<std::uint32_t> empty{AutoColorMarker};
  in.Palette = &empty;
  in.CurrentColor = NoColorMarker;
  const TColorPalLayout e = LayoutColorPal(in);
  EXPECT_TRUE(e.Cells.empty());
  EXPECT_EQ(e.Height, 25 + 21 + 18);
  // With a custom colour its cell stays clear of the buttons.
  in.CurrentColor = 0x123456;
  const TColorPalLayout ec = LayoutColorPal(in);
  ASSERT_EQ(ec.Cells.size(), 1u);
  EXPECT_LE(ec.Cells[0].Bounds.bottom, ec.MoreColors.top);
}

TEST(ColorPalTest, ChoosingAndAddingTheCustomColour) {
  std::vector<std::uint32_t> palette = defaultPalette();
  auto* pal = new TColorPal(nullptr);
  pal->Palette = &palette;
  pal->CurrentColor = 0x123456;
  std::int32_t layouts = 0, selected = 0, changed = 0;
  pal->OnLayoutChanged = [&](TObject*) { ++layouts; };
  pal->OnColorSelected = [&](TObject*) { ++selected; };
  pal->OnPaletteChanged = [&](TObject*) { ++changed; };
  pal->Rebuild();
  EXPECT_EQ(layouts, 1);
  EXPECT_EQ(pal->Width, 182);
  EXPECT_EQ(pal->Height, 288);
  EXPECT_TRUE(pal->AddCustomButton->Visible);
  ASSERT_EQ(pal->ColorButtons.size(), 73u);
  EXPECT_TRUE(pal->ColorButtons.back()->Down);

  // Adding puts the colour at the end of the palette; the row goes.
  pal->AddCustomColorClick();
  EXPECT_EQ(palette.back(), 0x123456u);
  EXPECT_EQ(palette.size(), 74u);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(pal->Height, 253 + 21);  // a tenth row of one cell
  EXPECT_FALSE(pal->AddCustomButton->Visible);
  EXPECT_TRUE(pal->ColorButtons.back()->Down);

  // A cell click chooses its colour and presses only that cell.
  pal->ColorClick(pal->ColorButtons[3]);
  EXPECT_EQ(pal->CurrentColor, palette[4]);
  EXPECT_EQ(selected, 1);
  for (std::size_t i = 0; i < pal->ColorButtons.size(); ++i) EXPECT_EQ(pal->ColorButtons[i]->Down, i == 3) << i;
  pal->Free();
}

TEST(ColorPalTest, FontColourHotKeysShowInTheHints) {
  THotKeyManager& keys = HotKeyManager();
  const THotKeyCode key = (0x52 << 8) | 4 | 1;  // Ctrl+Shift+R
  keys.AddParamHotKey(2, std::to_string(0x0000FF), key);
  const std::string name = ColorCellHint(0x0000FF, 0);
  EXPECT_EQ(ColorCellHint(0x0000FF, 705), name + " (" + THotKeyManager::HotKeyToText(key) + ")");
  // The highlight palette asks for highlight keys, which red has none of.
  EXPECT_EQ(ColorCellHint(0x0000FF, 704), name);
  EXPECT_EQ(ColorCellHint(0x00FF00, 705), ColorCellHint(0x00FF00, 0));
}

TEST(ColorBoxLookTest, SpecialItemsShowTheirCaption) {
  std::array<PalSpecialItem, 2> specials;
  specials[0].Color = AutoColorMarker;
  specials[0].SwatchColor = 0;
  specials[0].Caption = "Auto";
  specials[1].Color = NoSwatchMarker;
  specials[1].SwatchColor = NoSwatchMarker;
  specials[1].Caption = "(Any)";
  const RECT item{0, 0, 120, 18};
  // "(Any)": no swatch, its caption after the swatch's place.
  TColorBoxLook look = ColorBoxLook(NoSwatchMarker, specials, item);
  EXPECT_FALSE(look.Swatch);
  EXPECT_EQ(look.Caption, "(Any)");
  EXPECT_EQ(look.SwatchRect.right, 1 + 16);
  // The automatic colour: its swatch colour and caption.
  look = ColorBoxLook(AutoColorMarker, specials, item);
  EXPECT_TRUE(look.Swatch);
  EXPECT_EQ(look.Fill, 0u);
  EXPECT_EQ(look.Caption, "Auto");
  // An ordinary colour fills to the right edge.
  look = ColorBoxLook(0x00FF00, specials, item);
  EXPECT_EQ(look.SwatchRect.right, 118);
  EXPECT_TRUE(look.Caption.empty());
  // Nothing chosen: nothing drawn.
  look = ColorBoxLook(NoColorMarker, specials, item);
  EXPECT_EQ(look.SwatchRect.right, 0);
}

TEST(ColorPalEditorTest, NewChangeDeleteAndMove) {
  TColorPalEditList list({AutoColorMarker, 0x1, 0x2, 0x3});
  EXPECT_EQ(list.Selected, 0);
  EXPECT_FALSE(list.CanMoveUp());
  EXPECT_TRUE(list.CanMoveDown());
  // "&New..." with a colour already there only selects it.
  list.New(0x3);
  EXPECT_EQ(list.Selected, 2);
  EXPECT_EQ(list.Colors.size(), 3u);
  list.New(0x4);
  EXPECT_EQ(list.Colors, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(list.Selected, 3);
  // "C&hange..." to a colour already in the list makes a second entry of it.
  list.Change(0x1);
  EXPECT_EQ(list.Colors, (std::vector<std::uint32_t>{1, 2, 3, 1}));
  // Deleting the last selects the new last; in the middle, the following one.
  list.Delete();
  EXPECT_EQ(list.Selected, 2);
  list.Selected = 0;
  list.Delete();
  EXPECT_EQ(list.Colors, (std::vector<std::uint32_t>{2, 3}));
  EXPECT_EQ(list.Selected, 0);
  list.MoveDown();
  EXPECT_EQ(list.Colors, (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(list.Selected, 1);
  list.MoveUp();
  EXPECT_EQ(list.Selected, 0);
  list.Delete();
  list.Delete();
  // Deleting the only entry leaves no selection; change and delete then do nothing.
  EXPECT_EQ(list.Selected, -1);
  EXPECT_FALSE(list.CanChange());
  list.Delete();
  list.Change(0x5);
  EXPECT_TRUE(list.Colors.empty());
  EXPECT_EQ(list.ToPalette(), std::vector<std::uint32_t>{AutoColorMarker});
  list.RestoreDefault();
  EXPECT_EQ(list.ToPalette(), defaultPalette());
  EXPECT_EQ(list.Selected, 0);
  // An empty palette opens without a selection.
  EXPECT_EQ(TColorPalEditList({AutoColorMarker}).Selected, -1);
}

}  // namespace
