// Toolbar customization: the rows of the enabled-toolbars list in both
// styles, the document bar's row, stored widths, the commands offered for
// dragging; then the window in the started program: a toolbar switched off
// leaves the band, Cancel puts both styles back, OK keeps the changes; the
// red border and the combo boxes dragged; the tool windows put aside.
#include <gtest/gtest.h>

#include "core/settings/Options.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/options/CustomizeToolbars.h"
#include "ui/dialogs/options/GUIColor.h"
#include "ui/dialogs/overused/OverusedWordsForm.h"
#include "ui/dialogs/symbols/InsertSymbolFrm.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarCustomization.h"

namespace {

TEST(CustomizeToolbarsRows, TheListFollowsTheStyleAndTheContextSwitch) {
  struct {
    bool Classic, Context;
    std::vector<std::int32_t> Ids;
  } cases[] = {
      {true, false, {7, 29}},
      {true, true, {7, 29}},
      {false, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 28, 29}},
  };
  for (const auto& c : cases) EXPECT_EQ(ListedToolbars(c.Classic, c.Context), c.Ids) << c.Classic << c.Context;
  const std::vector<std::int32_t> withContext = ListedToolbars(false, true);
  EXPECT_EQ(withContext.size(), 30u);
  EXPECT_EQ(ToolbarListName(7, true), "Classic toolbars");
  EXPECT_EQ(ToolbarListName(7, false), "Custom 1");
  EXPECT_EQ(ToolbarListName(29, true), "Document Bar");
  EXPECT_EQ(ToolbarListName(10, false), "Hyperlink History") << "a line break is shown as a blank";
}

TEST(CustomizeToolbarsRows, CheckStatesAndTheirChanges) {
  TToolbarSettings classic(1), bands(0);
  TViewOptions view;
  view.DocBar = 1;
  view.DocBarAlign = 0;
  // The classic toolbar is checked and grey, and stays so when unchecked.
  EXPECT_EQ(ToolbarRowState(classic, view, 7), 2);
  SetToolbarRowChecked(classic, view, 7, false, 2);
  EXPECT_EQ(ToolbarRowState(classic, view, 7), 2);
  EXPECT_FALSE(classic.IsDisabled(7));
  EXPECT_EQ(ToolbarRowState(bands, view, 29), 1) << "an embedded document bar is checked";

  // Unchecking hides the toolbar once and marks the layout; checking shows it.
  SetToolbarRowChecked(bands, view, 2, false, 2);
  SetToolbarRowChecked(bands, view, 2, false, 2);
  EXPECT_EQ(std::count(bands.DisabledToolbars.begin(), bands.DisabledToolbars.end(), 2), 1);
  EXPECT_TRUE(bands.Customized);
  EXPECT_EQ(ToolbarRowState(bands, view, 2), 0);
  SetToolbarRowChecked(bands, view, 2, true, 2);
  EXPECT_EQ(ToolbarRowState(bands, view, 2), 1);

  // The document bar: unchecked it goes back to where it stood at opening,
  // or is switched off when it was embedded then.
  struct {
    std::uint8_t AlignAtOpening;
    std::uint8_t DocBar, Align;
  } bar[] = {{3, 1, 3}, {0, 0, 0}};
  for (const auto& c : bar) {
    view.DocBar = 1;
    view.DocBarAlign = 0;
    SetToolbarRowChecked(bands, view, 29, false, c.AlignAtOpening);
    EXPECT_EQ(view.DocBar, c.DocBar) << int(c.AlignAtOpening);
    EXPECT_EQ(view.DocBarAlign, c.Align) << int(c.AlignAtOpening);
    SetToolbarRowChecked(bands, view, 29, true, c.AlignAtOpening);
    EXPECT_EQ(view.DocBar, 1);
    EXPECT_EQ(view.DocBarAlign, 0) << "checked, the bar is embedded";
  }
}

TEST(CustomizeToolbarsRows, DraggedWidthsAndTheOfferedCommands) {
  TToolbarSettings s(0);
  const std::int32_t def = s.DefaultToolbarWidth(1);
  SetDraggedToolbarWidth(s, 1, def + 40, false);
  EXPECT_EQ(s.ToolbarWidths[1], def + 40);
  SetDraggedToolbarWidth(s, 1, def, false);
  EXPECT_EQ(s.ToolbarWidths[1], 0) << "the default width is stored as none";
  SetDraggedToolbarWidth(s, 1, 0, false);
  EXPECT_EQ(s.ToolbarWidths[1], 0);
  SetDraggedToolbarWidth(s, 1, 150, true);
  EXPECT_EQ(s.SideBandWidth, 150);

  // Categories: a toolbar's own table, the default list, or none.
  EXPECT_EQ(ToolbarCommandCategory(0).size(), 41u);
  EXPECT_EQ(ToolbarCommandCategory(1).size(), 65u);
  EXPECT_EQ(ToolbarCommandCategory(28).back(), 640);
  EXPECT_EQ(ToolbarCommandCategory(10), DefaultToolbarCommands(10));
  EXPECT_EQ(ToolbarCommandCategory(27), DefaultToolbarCommands(27));
  for (std::int32_t none : {7, 8, 9, 29}) EXPECT_TRUE(ToolbarCommandCategory(none).empty()) << none;

  // Offered: what the toolbar lacks, with a glyph unless a combo box, then
  // a separator and a row break.
  TToolbarSettings layout(0);
  layout.HasOwnCommands[7] = true;
  layout.CommandLists[7] = {212100, 12120};
  const std::vector<TCommandId> offered =
      AvailableToolbarCommands(layout, 7, 2, [](TCommandId Id) { return Id != 12060; });
  EXPECT_EQ(offered.front(), 212200) << "the font box is on the toolbar; the font-size box has no glyph but is offered";
  EXPECT_EQ(std::count(offered.begin(), offered.end(), 12120), 0);
  EXPECT_EQ(std::count(offered.begin(), offered.end(), 12060), 0);
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(offered[offered.size() - 2], ToolbarSeparatorId);
  EXPECT_EQ(offered.back(), ToolbarRowBreakId);
}

TEST(CustomizeToolbarsRows, TheRedBorderAndItsLimits) {
  TBandResizeLimits top;
  top.ScreenWidth = 1600;
  top.MainClientWidth = 1200;
  top.WidestShown = 90;
  TBandResizeLimits side = top;
  side.Side = true;
  struct {
    const TBandResizeLimits* Limits;
    std::int32_t Index, Customized;
    bool OpensLeft;
    bool Enabled;
    TAlign Edge;
    std::int32_t Min, Max;
  } cases[] = {
      {&top, 1, 1, false, true, alLeft, 50, 1600},          // the right edge, up to the screen's width
      {&top, 2, 1, false, false, alLeft, 0, 0},             // only the toolbar being customized
      {&top, 1, -1, false, false, alLeft, 0, 0},            // none customized
      {&top, HelpToolbar, HelpToolbar, false, false, alLeft, 0, 0},
      {&top, DocumentBarToolbar, DocumentBarToolbar, true, false, alLeft, 0, 0},
      {&side, 3, 3, false, true, alLeft, 90, 400},          // band at the left: its right edge
      {&side, 3, 3, true, true, alRight, 90, 400},          // band at the right: its left edge
      {&side, HelpToolbar, HelpToolbar, false, true, alLeft, 90, 400},
  };
  for (const auto& c : cases) {
    const TToolbarResize r = ToolbarResizeRule(*c.Limits, c.Index, c.Customized, c.OpensLeft, 50);
    EXPECT_EQ(r.Enabled, c.Enabled) << c.Index << " " << c.Customized;
    if (!r.Enabled) continue;
    EXPECT_EQ(r.Side, c.Edge) << c.Index;
    EXPECT_EQ(r.MinWidth, c.Min) << c.Index;
    EXPECT_EQ(r.MaxWidth, c.Max) << c.Index;
  }

  // A combo box widened at the top widens a toolbar too narrow for it; a
  // double click (width 0) takes the box back to its default.
  TToolbarSettings s(0);
  const std::int32_t box = s.GetComboBoxWidth(2, 212100);
  SetDraggedComboWidth(s, 2, 212100, box + 30, false);
  EXPECT_EQ(s.GetComboBoxWidth(2, 212100), box + 30);
  EXPECT_TRUE(s.Customized);
  s.ToolbarWidths[2] = 60;
  SetDraggedComboWidth(s, 2, 212100, box + 60, false);
  EXPECT_EQ(s.ToolbarWidths[2], s.GetToolbarMinWidth(2)) << "raised to what its commands need";
  SetDraggedComboWidth(s, 2, 212100, 0, false);
  EXPECT_EQ(s.GetComboBoxWidth(2, 212100), box);
}

TEST(GUIColorChoice, FamiliesPresetsAndTheSettlingOfSliders) {
  struct {
    TColor Color;
    bool Dark;
  } darkness[] = {{0x505050, true}, {0x515050, false}, {0x000000, true}, {0x505051, false}};
  for (const auto& c : darkness) EXPECT_EQ(IsDarkColor(c.Color), c.Dark) << std::hex << c.Color;

  TGUIColorChoice choice;
  choice.Show(0xFFD0D0);
  // "Dark" from a light colour: the last dark colour, black at first.
  EXPECT_TRUE(choice.ChooseDark());
  EXPECT_EQ(choice.Current, 0u);
  EXPECT_EQ(choice.RangeMin(), 32);
  EXPECT_EQ(choice.RangeMax(), 80);
  EXPECT_TRUE(choice.Settle(0)) << "a click applies at once";
  EXPECT_TRUE(choice.ChoosePreset(0x304830));
  EXPECT_TRUE(choice.ChooseLight());
  EXPECT_EQ(choice.Current, 0xFFD0D0u);
  EXPECT_EQ(choice.RangeMin(), 160);
  EXPECT_TRUE(choice.ChooseDark());
  EXPECT_EQ(choice.Current, 0x304830u) << "the last dark colour used";
  EXPECT_FALSE(choice.ChooseDark()) << "no change, nothing pending";
  choice.Settle(1000);

  // A slider moved continuously applies once it rested more than 200 ms.
  EXPECT_TRUE(choice.MoveChannel(0, 0x40, 1000));
  EXPECT_TRUE(choice.MoveChannel(0, 0x41, 1150));
  EXPECT_FALSE(choice.Settle(1300));
  EXPECT_FALSE(choice.Settle(1350));
  EXPECT_TRUE(choice.Settle(1351));
  EXPECT_FALSE(choice.Settle(2000)) << "applied once";
  EXPECT_EQ(choice.Current, 0x304841u);
}

// The window of the started program.
class CustomizeToolbarsWindowTest : public ShellTest {
 protected:
  void open() {
    InstallCustomizeToolbars();
    GetMainForm()->UpdateUI();
    Pump();
    CommandManager().Execute(645);
    Pump();
    form = CustomizeToolbarsWindow();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(CommandManager().ToolbarCustomizationMode);
  }
  // Presses the window's OK or Cancel and lets it go.
  void press(std::uint8_t Kind) {
    TDlgButton* button = form->Buttons->ButtonsByKind[Kind];
    ASSERT_NE(button, nullptr);
    form->DlgButtonClick(button);
    Pump();
    EXPECT_EQ(CustomizeToolbarsWindow(), nullptr);
    EXPECT_FALSE(CommandManager().ToolbarCustomizationMode);
    EXPECT_EQ(ToolbarCustomizeSession().ToolbarIndex, -1);
    GetMainForm()->UpdateUI();
    Pump();
  }
  std::int32_t rowOf(std::int32_t Id) const {
    const auto it = std::find(form->RowIds.begin(), form->RowIds.end(), Id);
    return it == form->RowIds.end() ? -1 : static_cast<std::int32_t>(it - form->RowIds.begin());
  }
  void check(std::int32_t Id, bool On) {
    const std::int32_t row = rowOf(Id);
    ASSERT_GE(row, 0) << Id;
    form->ToolbarsChkLstBx->WriteItemIndex(row);
    form->ToolbarsChkLstBx->SetChecked(row, On ? 1 : 0);
    form->ControlChange(form->ToolbarsChkLstBx);
  }
  TCustomizeToolbarsForm* form = nullptr;
};

TEST_F(CustomizeToolbarsWindowTest, AToolbarSwitchedOffLeavesTheBandAndCancelBringsItBack) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  open();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(form->RowIds, ListedToolbars(false, false));
  EXPECT_TRUE(band->VisibleSet & 4u) << "the Font toolbar is shown";
  check(2, false);
  GetMainForm()->UpdateUI();
  Pump();
  EXPECT_FALSE(band->VisibleSet & 4u) << "unchecked, the Font toolbar left the band";
  EXPECT_TRUE(form->RestoreBtn->ReadEnabled());
  // The selected row, checked, is the toolbar being customized.
  check(1, true);
  EXPECT_EQ(ToolbarCustomizeSession().ToolbarIndex, 1);
  EXPECT_TRUE(form->Strip->Visible);
  // The classic style: only its toolbar (grey) and the document bar.
  form->ClassicRdBtn->WriteChecked(true);
  form->ControlChange(form->ClassicRdBtn);
  EXPECT_EQ(Options.View.ToolbarStyle, 1);
  ASSERT_EQ(form->ToolbarsChkLstBx->Items->GetCount(), 2);
  EXPECT_EQ(form->ToolbarsChkLstBx->Items->Get(0), "Classic toolbars");
  EXPECT_EQ(form->ToolbarsChkLstBx->GetChecked(0), 2);
  EXPECT_EQ(form->ToolbarsChkLstBx->Items->Get(1), "Document Bar");
  form->SizeCmbBx->SetItemIndex(2);
  form->ControlChange(form->SizeCmbBx);
  EXPECT_EQ(ToolbarLayouts().Classic.ButtonSize, 2);

  press(dbCancel);
  EXPECT_EQ(Options.View.ToolbarStyle, 0);
  EXPECT_FALSE(ToolbarLayouts().Bands.IsDisabled(2));
  EXPECT_FALSE(ToolbarLayouts().Bands.Customized);
  EXPECT_EQ(ToolbarLayouts().Classic.ButtonSize, TToolbarSettings(1).ButtonSize);
  EXPECT_TRUE(band->VisibleSet & 4u) << "Cancel brought the Font toolbar back";
}

// Dragging the red border of the toolbar being customized, with the mouse
// messages a user's drag sends.
TEST_F(CustomizeToolbarsWindowTest, TheRedBorderResizesTheCustomizedToolbar) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  open();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  check(1, true);
  TCommandBar* edit = band->Toolbars[1];
  ASSERT_TRUE(edit->HandleAllocated());
  EXPECT_TRUE(edit->EdgeResize.ResizeEnabled);
  EXPECT_FALSE(band->Toolbars[0]->EdgeResize.ResizeEnabled) << "only the toolbar being customized";
  const auto send = [](TControl* C, UINT Msg, std::int32_t X) {
    SendMessageW(static_cast<TWinControl*>(C)->Handle, Msg, Msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(X, 5));
  };
  const std::int32_t before = edit->Width;
  send(edit, WM_LBUTTONDOWN, before - 2);
  EXPECT_TRUE(edit->EdgeResize.Tracking);
  send(edit, WM_MOUSEMOVE, before + 38);
  send(edit, WM_LBUTTONUP, before + 38);
  EXPECT_EQ(ToolbarLayouts().Bands.ToolbarWidths[1], before + 40);
  EXPECT_EQ(edit->Width, before + 40) << "the band took the new width at once";
  EXPECT_TRUE(form->RestoreBtn->ReadEnabled());
  EXPECT_TRUE(edit->EdgeResize.ResizeEnabled) << "set up again after the rebuild";

  // Escape (a cancel) during the drag keeps the width.
  send(edit, WM_LBUTTONDOWN, edit->Width - 2);
  send(edit, WM_MOUSEMOVE, edit->Width + 100);
  SendMessageW(edit->Handle, WM_CANCELMODE, 0, 0);
  send(edit, WM_LBUTTONUP, edit->Width + 100);
  EXPECT_EQ(ToolbarLayouts().Bands.ToolbarWidths[1], before + 40);

  // A double click on the border takes the default width back.
  send(edit, WM_LBUTTONDBLCLK, edit->Width - 2);
  send(edit, WM_LBUTTONUP, edit->Width - 2);
  EXPECT_EQ(ToolbarLayouts().Bands.ToolbarWidths[1], 0);
  EXPECT_EQ(edit->Width, before);

  // A combo box of the customized toolbar is resized at its right edge; the
  // toolbars are rebuilt once the drag is over.
  check(2, true);
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBar* font = band->Toolbars[2];
  TControl* box = nullptr;
  for (TControl* item : font->Items)
    if (item->Tag == 212100) box = item;
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->EdgeResize.ResizeEnabled);
  EXPECT_FALSE(edit->EdgeResize.ResizeEnabled);
  const std::int32_t boxBefore = box->Width;
  send(box, WM_LBUTTONDOWN, boxBefore - 2);
  send(box, WM_MOUSEMOVE, boxBefore + 28);
  send(box, WM_LBUTTONUP, boxBefore + 28);
  EXPECT_EQ(ToolbarLayouts().Bands.GetComboBoxWidth(2, 212100), boxBefore + 30);
  GetMainForm()->UpdateUI();
  Pump();
  GetMainForm()->ApplicationIdle();  // the idle pass lets the window catch up
  EXPECT_FALSE(form->ComboWidthChanged);
  TControl* rebuilt = nullptr;
  for (TControl* item : font->Items)
    if (item->Tag == 212100) rebuilt = item;
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(rebuilt->Width, boxBefore + 30);
  EXPECT_TRUE(rebuilt->EdgeResize.ResizeEnabled);

  // Cancel puts the widths back and no border is left to drag.
  press(dbCancel);
  EXPECT_EQ(ToolbarLayouts().Bands.GetComboBoxWidth(2, 212100), boxBefore);
  for (TCommandBar* bar : band->Toolbars) {
    EXPECT_FALSE(bar->EdgeResize.ResizeEnabled) << bar->Tag;
    for (TControl* item : bar->Items) EXPECT_FALSE(item->EdgeResize.ResizeEnabled) << item->Tag;
  }
}

// At the top, the bottom strip of the toolbar being customized sets the
// rows of the whole band: the window's "Command rows" follows, a double
// click takes the style's rows back, Cancel the rows of before.
TEST_F(CustomizeToolbarsWindowTest, TheBottomBorderOfATopToolbarSetsTheBandsRows) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  open();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  ASSERT_FALSE(band->Side);
  check(1, true);
  const TToolbarMetrics& m = ToolbarMetrics();
  const auto bar = [&] { return band->Toolbars[1]; };
  ASSERT_TRUE(bar()->HandleAllocated());
  const std::int32_t rowsBefore = ToolbarLayouts().Bands.CommandRows;
  ASSERT_EQ(rowsBefore, 3);
  EXPECT_TRUE(bar()->IsOnRowStrip(bar()->Width / 2, bar()->Height - 1));
  EXPECT_FALSE(band->Toolbars[0]->IsOnRowStrip(band->Toolbars[0]->Width / 2, band->Toolbars[0]->Height - 1))
      << "only the toolbar being customized";
  const auto send = [](TCommandBar* C, UINT Msg, std::int32_t Y) {
    SendMessageW(C->Handle, Msg, Msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(C->Width / 2, Y));
  };
  const auto drag = [&](std::int32_t By) {
    TCommandBar* b = bar();
    const std::int32_t y = b->Height - 2;
    send(b, WM_LBUTTONDOWN, y);
    EXPECT_EQ(b->ResizingRows, 1);
    send(b, WM_MOUSEMOVE, y + By);
    send(b, WM_LBUTTONUP, y + By);
    EXPECT_EQ(b->ResizingRows, 0);
    GetMainForm()->ApplicationIdle();  // the window re-applies the layout at idle
    GetMainForm()->UpdateUI();
    Pump();
  };
  const std::int32_t heightBefore = band->Height;

  // One row further down: four rows, and the band is a row deeper.
  drag(m.Button + m.Spacing);
  EXPECT_EQ(ToolbarLayouts().Bands.CommandRows, 4);
  EXPECT_EQ(form->RowsEdt->ReadValue(), 4) << "the window shows the band's rows";
  EXPECT_GT(band->Height, heightBefore);
  EXPECT_TRUE(form->RestoreBtn->ReadEnabled());
  // Far further: no more than five rows.
  drag(10 * (m.Button + m.Spacing));
  EXPECT_EQ(ToolbarLayouts().Bands.CommandRows, 5);
  // Far above the first row: one.
  drag(-400);
  EXPECT_EQ(ToolbarLayouts().Bands.CommandRows, 1);

  // A double click on the strip: the style's rows again.
  TCommandBar* b = bar();
  const POINT at = b->ClientToScreenPoint(POINT{b->Width / 2, b->Height - 2});
  SetCursorPos(at.x, at.y);
  send(b, WM_LBUTTONDOWN, b->Height - 2);
  send(b, WM_LBUTTONUP, b->Height - 2);
  send(b, WM_LBUTTONDBLCLK, b->Height - 2);
  send(b, WM_LBUTTONUP, b->Height - 2);
  GetMainForm()->ApplicationIdle();
  EXPECT_EQ(ToolbarLayouts().Bands.CommandRows, 3);
  EXPECT_EQ(form->RowsEdt->ReadValue(), 3);

  drag(m.Button + m.Spacing);
  EXPECT_EQ(ToolbarLayouts().Bands.CommandRows, 4);
  press(dbCancel);
  EXPECT_EQ(ToolbarLayouts().Bands.CommandRows, rowsBefore);
  EXPECT_EQ(band->Height, heightBefore);
}

TEST_F(CustomizeToolbarsWindowTest, ABandAtTheRightIsWidenedByItsLeftEdge) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Options.View.ToolbarAlign = 2;
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  ASSERT_TRUE(band->Side && band->AtRight);
  open();
  check(1, true);
  TCommandBar* edit = band->Toolbars[1];
  ASSERT_TRUE(edit->EdgeResize.ResizeEnabled);
  EXPECT_EQ(edit->EdgeResize.ResizeSide, alRight);
  const std::int32_t before = band->Width;
  SendMessageW(edit->Handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 5));
  SendMessageW(edit->Handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-39, 5));
  SendMessageW(edit->Handle, WM_LBUTTONUP, 0, MAKELPARAM(-39, 5));
  EXPECT_EQ(ToolbarLayouts().Bands.SideBandWidth, before + 40);
  GetMainForm()->UpdateUI();
  Pump();
  EXPECT_EQ(band->Width, before + 40);
  press(dbCancel);
  EXPECT_EQ(ToolbarLayouts().Bands.SideBandWidth, 0);
  Options.View.ToolbarAlign = 0;
  GetMainForm()->UpdateUI();
  Pump();
}

TEST_F(CustomizeToolbarsWindowTest, FloatingToolWindowsStepAsideWhileItIsOpen) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  InstallInsertSymbolWindow();
  InstallOverusedWordsWindow();
  CommandRunners().ShowSymbolsWindow();
  CommandRunners().ShowOverusedWordsWindow();
  Pump();
  TForm* symbols = InsertSymbolWindow();
  TForm* overused = OverusedWordsWindow();
  ASSERT_NE(symbols, nullptr);
  ASSERT_NE(overused, nullptr);
  overused->Hide();  // closed by the user: stays closed
  ASSERT_TRUE(symbols->Visible);
  open();
  EXPECT_FALSE(symbols->Visible);
  press(dbCancel);
  EXPECT_TRUE(symbols->Visible) << "shown again when customizing ends";
  EXPECT_FALSE(overused->Visible);
  // OK too brings them back.
  open();
  EXPECT_FALSE(symbols->Visible);
  press(dbOK);
  EXPECT_TRUE(symbols->Visible);
}

TEST_F(CustomizeToolbarsWindowTest, AWindowFreedWithoutClosingPutsTheSettingsBack) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  open();
  check(3, false);
  EXPECT_TRUE(ToolbarLayouts().Bands.IsDisabled(3));
  // As when the program ends with the window open.
  form->Free();
  EXPECT_EQ(CustomizeToolbarsWindow(), nullptr);
  EXPECT_FALSE(CommandManager().ToolbarCustomizationMode);
  EXPECT_FALSE(ToolbarLayouts().Bands.IsDisabled(3));
  GetMainForm()->UpdateUI();
  Pump();
}

TEST_F(CustomizeToolbarsWindowTest, OkKeepsTheChangesAndRestoreDefaultAsksFirst) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  open();
  check(5, false);
  form->BannersChkBx->WriteChecked(false);
  form->ControlChange(form->BannersChkBx);
  // "Restore Default" answered No changes nothing.
  Host.Answers = {mrNo};
  form->RestoreDefaultClick();
  EXPECT_TRUE(ToolbarLayouts().Bands.IsDisabled(5));
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back(), "Do you want to restore the original toolbar settings of Quillora?");
  press(dbOK);
  EXPECT_TRUE(ToolbarLayouts().Bands.IsDisabled(5));
  EXPECT_FALSE(ToolbarLayouts().Bands.Banners);
  EXPECT_FALSE(GetCommandBarBand()->VisibleSet & (1u << 5));
  ToolbarLayouts().Bands.Reset();
}

}  // namespace

namespace {

// The style commands change the option; the toolbars then take the layout
// of that style (its own buttons, colour and hidden toolbars).
TEST_F(ShellTest, TheStyleCommandsBringTheirStylesLayout) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  ToolbarLayouts().Classic.ButtonSize = 2;
  CommandManager().Execute(6079);
  Pump();
  EXPECT_EQ(Options.View.ToolbarStyle, 1);
  EXPECT_EQ(CurrentToolbarSettings().Style, 1);
  EXPECT_EQ(ToolbarMetrics().Button, ComputeToolbarMetrics(2, ToolbarLayouts().Classic.CompactSpacing).Button);
  CommandManager().Execute(6078);
  Pump();
  EXPECT_EQ(CurrentToolbarSettings().Style, 0);
  ToolbarLayouts().Classic.Reset();
}

}  // namespace

namespace {

// The picker in the started program: a track bar moved changes the layout's
// colour at once, applies it to the toolbars only once it rested, and the
// pop-up closing applies a change still waiting.
TEST_F(ShellTest, ThePickerAppliesASliderOnceItRestsOrThePopupCloses) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  const TColor saved = CurrentToolbarSettings().BackgroundColor;
  auto* form = new TGUIColorPalForm(nullptr);
  TGUIColorPal* pal = form->Pal;
  std::int32_t applied = 0;
  pal->OnApplied = [&](TObject*) { ++applied; };
  pal->ShowColor(0xFFFFFF);
  ASSERT_TRUE(pal->LightBtn->ReadChecked());
  EXPECT_EQ(pal->Bars[0]->ReadMin(), 160);
  // The red bar one step down from the top: 254.
  pal->Bars[0]->WritePosition(pal->Bars[0]->ReadMin() + 1);
  pal->BarChange(0);
  EXPECT_EQ(CurrentToolbarSettings().BackgroundColor, 0xFFFFFEu);
  EXPECT_TRUE(CurrentToolbarSettings().Customized);
  pal->CheckPending(false);
  EXPECT_EQ(applied, 0) << "still moving";
  // Dark from a light colour: black the first time; a click applies at once.
  pal->DarkClick();
  EXPECT_EQ(CurrentToolbarSettings().BackgroundColor, 0u);
  EXPECT_TRUE(pal->DarkBtn->ReadChecked());
  EXPECT_EQ(pal->Bars[0]->ReadMax(), 80);
  pal->CheckPending(false);
  EXPECT_EQ(applied, 1);
  // A slider change left waiting is applied when the pop-up closes.
  pal->Bars[1]->WritePosition(pal->Bars[1]->ReadMin());
  pal->BarChange(1);
  form->ClosePopup(false);
  EXPECT_EQ(applied, 2);
  EXPECT_EQ(CurrentToolbarSettings().BackgroundColor, 0x005000u);
  form->Free();
  CurrentToolbarSettings().BackgroundColor = saved;
  CurrentToolbarSettings().Customized = false;
  ApplyToolbarLayout();
}

}  // namespace
