// Customizing a toolbar of the started program by dragging, driven the way
// the customize dialog drives it: a palette toolbar of available commands,
// the toolbar being customized, drops onto it, and the row strip of a
// side-band toolbar.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/graphics/Bitmap.h"
#include "core/pictures/Raster.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/Drag.h"
#include "ui/shell/CommandBar.h"
#include "core/settings/Options.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"

namespace {

TCommandBarButton* buttonOf(TCommandBar& Bar, TCommandId Id) {
  for (TControl* c : Bar.Items)
    if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && b->Tag == Id && !b->IsArrowPart) return b;
  return nullptr;
}

// The pixels of Bitmap inside R.
std::vector<std::uint32_t> pixels(TBitmap& Bitmap, const RECT& R) {
  const TRaster raster = Bitmap.ToRaster();
  std::vector<std::uint32_t> out;
  const int bytes = raster.BitsPerPixel / 8;
  for (std::int32_t y = R.top; y < R.bottom; ++y)
    for (std::int32_t x = R.left; x < R.right; ++x) {
      const std::uint8_t* p = raster.Row(y) + bytes * x;
      out.push_back(static_cast<std::uint32_t>(p[0] | p[1] << 8 | p[2] << 16));
    }
  return out;
}

TEST_F(ShellTest, DropsFromThePaletteAndWithinTheToolbarEditItsList) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  const TToolbarCustomizeSession saved = session;
  std::int32_t changes = 0;
  session.ToolbarIndex = 0;
  session.LayoutChanged = [&] { ++changes; };
  CommandManager().ToolbarCustomizationMode = true;
  band->RebuildToolbars();
  TCommandBar* bar = band->Toolbars[0];
  auto* palette = new TCommandBar(GetMainForm());
  palette->SetParent(GetMainForm());
  palette->BuildButtons({702, 12500}, 0, bfPalette, 0, NoBarRowLimit, 400);
  session.Palette = palette;

  TToolbarSettings& layout = CurrentToolbarSettings();
  const std::vector<TCommandId> before = layout.CommandsOf(0);
  ASSERT_GE(before.size(), 2u);
  // The first button dropped onto its own place: refused, nothing changes.
  TCommandBarButton* first = buttonOf(*bar, before[0]);
  ASSERT_NE(first, nullptr);
  TDragControlObject own(first);
  bool accept = true;
  ASSERT_TRUE(bar->OnDragOver);
  bar->OnDragOver(bar, &own, first->Left + 2, first->Top + 2, dmDragMove, accept);
  EXPECT_FALSE(accept);
  EXPECT_TRUE(bar->DragInside);
  EXPECT_FALSE(bar->DropMarkShown) << "a refused drop shows no mark";
  bar->OnDragDrop(bar, &own, first->Left + 2, first->Top + 2);
  EXPECT_EQ(layout.CommandsOf(0), before);
  EXPECT_EQ(changes, 0);

  // A palette command dropped on the left half of the first button goes first.
  TCommandBarButton* brush = buttonOf(*palette, 12500);
  ASSERT_NE(brush, nullptr);
  TDragControlObject fromPalette(brush);
  bar->OnDragOver(bar, &fromPalette, first->Left + 2, first->Top + 2, dmDragMove, accept);
  EXPECT_TRUE(accept);
  // The mark: a two-pixel bar, one button high, just left of the button,
  // inverted over the toolbar's image.
  ASSERT_TRUE(bar->DropMarkShown);
  const RECT mark = bar->DropMark;
  EXPECT_EQ(mark.right - mark.left, 2);
  EXPECT_EQ(mark.bottom - mark.top, ToolbarMetrics().Button);
  EXPECT_LE(mark.right, first->Left + 1);
  // The image under it is the toolbar as painted: its glyphs on its colour.
  const std::vector<std::uint32_t> button =
      pixels(*bar->DropSnapshot, RECT{first->Left, first->Top, first->Left + first->Width, first->Top + first->Height});
  const TColor back = ToolbarBackground().Color;
  const auto backPixel = static_cast<std::uint32_t>((back >> 16 & 0xFF) | (back & 0xFF00) | (back & 0xFF) << 16);
  EXPECT_NE(std::count(button.begin(), button.end(), backPixel), 0);
  EXPECT_GT(std::count_if(button.begin(), button.end(), [&](std::uint32_t p) { return p != backPixel; }), 20);
  // The toolbar being customized is outlined: blue along its bottom.
  const std::vector<std::uint32_t> bottom =
      pixels(*bar->DropSnapshot, RECT{bar->Width / 2, bar->Height - 2, bar->Width / 2 + 1, bar->Height - 1});
  EXPECT_EQ(bottom, std::vector<std::uint32_t>{0x0000FFu});
  const std::vector<std::uint32_t> plain = pixels(*bar->DropSnapshot, mark);
  const std::vector<std::uint32_t> shown = pixels(*bar->DropCanvas, mark);
  ASSERT_EQ(plain.size(), shown.size());
  for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(shown[i], ~plain[i] & 0xFFFFFFu) << i;
  const RECT beside{mark.right, mark.top, mark.right + 3, mark.bottom};
  EXPECT_EQ(pixels(*bar->DropCanvas, beside), pixels(*bar->DropSnapshot, beside));
  // Leaving takes the mark away.
  bar->OnDragOver(bar, &fromPalette, first->Left + 2, first->Top + 2, dmDragLeave, accept);
  EXPECT_FALSE(bar->DragInside);
  EXPECT_FALSE(bar->DropMarkShown);
  bar->OnDragOver(bar, &fromPalette, first->Left + 2, first->Top + 2, dmDragMove, accept);
  bar->OnDragDrop(bar, &fromPalette, first->Left + 2, first->Top + 2);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(layout.CommandsOf(0).size(), before.size() + 1);
  EXPECT_EQ(layout.CommandsOf(0)[0], 12500);
  EXPECT_TRUE(layout.Customized);

  CommandManager().ToolbarCustomizationMode = false;
  session = saved;
  palette->Free();
  layout.Reset();
}

}  // namespace

TEST_F(ShellTest, TheRowStripOfASideBandToolbarSetsItsRows) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Options.View.ToolbarAlign = 1;
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  ASSERT_TRUE(band->Side);
  TToolbarCustomizeSession& session = ToolbarCustomizeSession();
  const TToolbarCustomizeSession saved = session;
  std::int32_t changes = 0;
  session.ToolbarIndex = 0;
  session.LayoutChanged = [&] { ++changes; };
  CommandManager().ToolbarCustomizationMode = true;
  band->RebuildToolbars();
  TCommandBar* bar = band->Toolbars[0];
  TCommandBar* other = band->Toolbars[1];
  const std::int32_t h = bar->Height, w = bar->Width;
  const TToolbarMetrics& m = ToolbarMetrics();
  EXPECT_TRUE(bar->IsOnRowStrip(w / 2, h - 1));
  EXPECT_FALSE(bar->IsOnRowStrip(w / 2, h - 4));
  EXPECT_FALSE(bar->IsOnRowStrip(1, h - 1)) << "the strip leaves the corners";
  EXPECT_FALSE(other->IsOnRowStrip(other->Width / 2, other->Height - 1)) << "only the toolbar being customized";
  EXPECT_EQ(bar->GetCursorAt(w / 2, h - 1), 3);

  // Grabbed, dragged two rows further down and released.
  bar->MouseDown(mbLeft, 0, w / 2, h - 2);
  ASSERT_EQ(bar->ResizingRows, 1);
  bar->MouseMove(0, w / 2, h - 2 + 2 * (m.Button + m.Spacing));
  bar->MouseUp(mbLeft, 0, w / 2, h - 2 + 2 * (m.Button + m.Spacing));
  EXPECT_EQ(bar->ResizingRows, 0);
  TToolbarSettings& layout = CurrentToolbarSettings();
  const std::int32_t before = ToolbarRowsAt(h - 2, bar->ResizeGrabOffset, m.Button, m.Spacing);
  EXPECT_EQ(layout.SideRows[0], before + 2);
  EXPECT_TRUE(layout.Customized);
  EXPECT_EQ(changes, 1);

  // Dragged far above the first row: still one row.
  bar->MouseDown(mbLeft, 0, w / 2, h - 2);
  bar->MouseMove(0, w / 2, -200);
  bar->MouseUp(mbLeft, 0, w / 2, -200);
  EXPECT_EQ(layout.SideRows[0], 1);
  EXPECT_EQ(changes, 2);

  CommandManager().ToolbarCustomizationMode = false;
  session = saved;
  layout.Reset();
  Options.View.ToolbarAlign = 0;
}

TEST_F(ShellTest, APaletteBoxIsAsWideAsTheCommandsName) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  auto* palette = new TCommandBar(GetMainForm());
  palette->SetParent(GetMainForm());
  palette->BuildButtons({212100, 209050}, 0, bfPalette, 0, NoBarRowLimit, 600);
  for (TControl* c : palette->Items) {
    auto* box = dynamic_cast<TComboBox*>(c);
    ASSERT_NE(box, nullptr);
    // One item, the command's name, on a box sized to it rather than to the toolbar.
    ASSERT_EQ(box->Items->GetCount(), 1);
    TBitmap measure;
    measure.GetCanvas()->Font->Assign(palette->Font.get());
    const auto text = measure.GetCanvas()->MeasureText(box->Items->Get(0)).cx;
    EXPECT_GT(box->Width, text + 10) << box->Tag;
    EXPECT_NE(box->Width, CurrentToolbarSettings().GetComboBoxWidth(0, static_cast<TCommandId>(box->Tag)));
  }
  palette->Free();
}
