// Customizing a toolbar of the started program by dragging, driven the way
// the customize dialog drives it: a palette toolbar of available commands,
// the toolbar being customized, and drops onto it.
#include <gtest/gtest.h>

#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/Drag.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarCustomization.h"
#include "ui/shell/Toolbars.h"

namespace {

TCommandBarButton* buttonOf(TCommandBar& Bar, TCommandId Id) {
  for (TControl* c : Bar.Items)
    if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && b->Tag == Id && !b->IsArrowPart) return b;
  return nullptr;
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
  palette->BuildButtons({702, 12500}, 0, bfPalette, 0, NoRowLimit, 400);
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
  bar->OnDragDrop(bar, &own, first->Left + 2, first->Top + 2);
  EXPECT_EQ(layout.CommandsOf(0), before);
  EXPECT_EQ(changes, 0);

  // A palette command dropped on the left half of the first button goes first.
  TCommandBarButton* brush = buttonOf(*palette, 12500);
  ASSERT_NE(brush, nullptr);
  TDragControlObject fromPalette(brush);
  bar->OnDragOver(bar, &fromPalette, first->Left + 2, first->Top + 2, dmDragMove, accept);
  EXPECT_TRUE(accept);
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
