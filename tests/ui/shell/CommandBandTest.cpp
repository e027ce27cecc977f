// The toolbar band of the started program: the default toolbars, their
// buttons' states from the command manager, running a command from a button,
// and the band's look at each glyph size against golden pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/pictures/Raster.h"
#include "codecs/images/PictureClasses.h"
#include "platform/controls/ListBoxes.h"
#include "tests/support/TestSupport.h"
#include "core/settings/Options.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ToolbarImages.h"
#include "ui/shell/Toolbars.h"

namespace {

std::vector<TCommandBarButton*> Buttons(TCommandBar& Bar) {
  std::vector<TCommandBarButton*> out;
  for (TControl* c : Bar.Items)
    if (auto* b = dynamic_cast<TCommandBarButton*>(c)) out.push_back(b);
  return out;
}

TCommandBarButton* FindButton(TCommandBarBand& Band, TCommandId Id) {
  for (TCommandBar* bar : Band.Toolbars)
    if (bar)
      for (TCommandBarButton* b : Buttons(*bar))
        if (b->Tag == Id && !b->IsArrowPart) return b;
  return nullptr;
}

// The toolbar's buttons drawn on its background, as the golden pictures hold it.
TRaster Compose(TCommandBar& Bar) {
  TRaster r;
  r.Reset(Bar.Width, Bar.Height, 24, DefaultMaxRasterBytes);
  const TColor bg = ToolbarBackground().Color;
  for (std::int32_t y = 0; y < r.Height; ++y)
    for (std::int32_t x = 0; x < r.Width; ++x) {
      std::uint8_t* p = r.Row(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(bg >> 16), p[1] = static_cast<std::uint8_t>(bg >> 8);
      p[2] = static_cast<std::uint8_t>(bg);
    }
  for (TCommandBarButton* b : Buttons(Bar)) {
    const TRaster look = b->Render(false, false);
    for (std::int32_t y = 0; y < look.Height && b->Top + y < r.Height; ++y)
      for (std::int32_t x = 0; x < look.Width && b->Left + x < r.Width; ++x)
        std::memcpy(r.Row(b->Top + y) + 3 * (b->Left + x), look.Row(y) + 4 * x, 3);
  }
  return r;
}

}  // namespace

TEST_F(ShellTest, TheMainWindowShowsTheDefaultBandWithTheCommandStates) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->Visible);
  EXPECT_GT(band->Height, 30);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 28}) EXPECT_TRUE(band->VisibleSet >> i & 1u) << i;
  for (int i : {7, 8, 9, 29}) EXPECT_FALSE(band->VisibleSet >> i & 1u) << i;
  EXPECT_TRUE(band->Toolbars[28]->Visible);
  EXPECT_EQ(band->Toolbars[28]->Left + band->Toolbars[28]->Width, band->Width) << "Help at the band's end";

  // Every button shows what the command manager says of its command.
  int checked = 0;
  for (int i : {0, 1, 2, 3, 4, 5, 6}) {
    for (TCommandBarButton* b : Buttons(*band->Toolbars[static_cast<std::size_t>(i)])) {
      const auto id = static_cast<TCommandId>(b->Tag);
      if (b->IsArrowPart || id == ToolbarSeparatorId) continue;
      EXPECT_EQ(b->Enabled, CommandManager().IsEnabled(id)) << id;
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);

  // A click runs the button's command through the hook the command manager fills.
  const auto saved = CommandBarHooks().Execute;
  std::vector<TCommandId> ran;
  CommandBarHooks().Execute = [&](TCommandId Id) { ran.push_back(Id); };
  TCommandBarButton* bold = FindButton(*band, 12120);
  ASSERT_NE(bold, nullptr);
  bold->Click();
  CommandBarHooks().Execute = saved;
  EXPECT_EQ(ran, (std::vector<TCommandId>{12120}));
}

// Golden pictures of the File toolbar, every button enabled, at G = 20, 24
// and 28. QUILLORA_UPDATE_GOLDEN=1 rewrites them (look at them before committing).
TEST_F(ShellTest, TheBandLooksAsItsGoldenPictures) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  const TCommandBarHooks saved = CommandBarHooks();
  CommandBarHooks().IsEnabled = [](TCommandId) { return true; };
  CommandBarHooks().GetCheckState = [](TCommandId Id) -> std::uint8_t { return Id == 1260 ? 0 : 1; };
  TToolbarSettings& s = CurrentToolbarSettings();
  const std::uint8_t size = s.ButtonSize;
  for (std::uint8_t buttonSize : {0, 1, 2}) {
    s.ButtonSize = buttonSize;
    ApplyToolbarLayout();
    TCommandBar& file = *band->Toolbars[0];
    const TRaster look = Compose(file);
    EXPECT_EQ(ToolbarMetrics().Glyph, 20 + 4 * buttonSize);
    const std::filesystem::path golden = testsupport::SourceDir() / "tests/fixtures/toolbars" /
                                         ("file-toolbar-g" + std::to_string(ToolbarMetrics().Glyph) + ".png");
    if (std::getenv("QUILLORA_UPDATE_GOLDEN")) {
      TPNGImage png;
      png.AssignRaster(look);
      std::filesystem::create_directories(golden.parent_path());
      png.SaveToFile(golden.string());
      continue;
    }
    TPNGImage expected;
    expected.LoadFromFile(golden.string());
    const TRaster want = ConvertRasterTo24(expected.ToRaster());
    ASSERT_EQ(want.Width, look.Width) << golden;
    ASSERT_EQ(want.Height, look.Height) << golden;
    int differing = 0;
    for (std::int32_t y = 0; y < look.Height; ++y)
      differing += std::memcmp(want.Row(y), look.Row(y), static_cast<std::size_t>(3 * look.Width)) != 0;
    EXPECT_EQ(differing, 0) << "rows differ from " << golden;
  }
  s.ButtonSize = size;
  CommandBarHooks() = saved;
  ApplyToolbarLayout();
}

TEST_F(ShellTest, ANewToolbarLayoutIsBuiltWithTheMainWindowsDrawingLocked) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(band && band->Handle);
  // Only one window is locked at a time: while the layout changes, the band
  // cannot be, for the main window is.
  bool lockedInside = true;
  const TToolbarLayoutHooks saved = ToolbarLayoutHooks();
  ToolbarLayoutHooks().RefreshControlBoard = [&] {
    lockedInside = !LockWindowUpdate(band->Handle);
    if (!lockedInside) LockWindowUpdate(nullptr);
  };
  ApplyToolbarLayout();
  ToolbarLayoutHooks() = saved;
  EXPECT_TRUE(lockedInside);
  ASSERT_TRUE(LockWindowUpdate(band->Handle)) << "unlocked afterwards";
  LockWindowUpdate(nullptr);
}

TEST_F(ShellTest, TheBandsPaintHookDrawsOverIt) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(band && band->Handle);
  int painted = 0;
  band->PaintHook = [&painted](TCanvas&) { ++painted; };
  band->Invalidate();
  UpdateWindow(band->Handle);
  band->PaintHook = nullptr;
  EXPECT_EQ(painted, 1);
}

TEST_F(ShellTest, WhileToolbarsAreCustomizedOnlyTheChosenOneShowsItsPopup) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  TCommandBar* file = band->Toolbars[0];
  TCommandBar* edit = band->Toolbars[1];
  ASSERT_TRUE(file->Visible && edit->Visible && file->Handle && edit->Handle);
  const TCommandBarHooks saved = CommandBarHooks();
  const TToolbarCustomizeSession savedSession = ToolbarCustomizeSession();
  CommandBarHooks().CustomizationMode = [] { return true; };
  ToolbarCustomizeSession().ToolbarIndex = 1;
  // The toolbars' 50 ms timer.
  for (TCommandBar* bar : {file, edit}) SendMessageW(bar->Handle, WM_TIMER, 1, 0);
  EXPECT_FALSE(file->OverflowOpen);
  EXPECT_TRUE(edit->OverflowOpen);
  // Another toolbar chosen: the pop-ups follow.
  ChooseToolbarForCustomization(0);
  for (TCommandBar* bar : {file, edit}) SendMessageW(bar->Handle, WM_TIMER, 1, 0);
  EXPECT_TRUE(file->OverflowOpen);
  EXPECT_FALSE(edit->OverflowOpen);
  CommandBarHooks() = saved;
  ToolbarCustomizeSession() = savedSession;
  file->CloseOverflow();
}

// A toolbar's pop-up opens when the mouse rests on the toolbar, and only
// while the main window takes input: a dialog that disables it closes the
// pop-up and keeps it closed however long the mouse rests there.
TEST_F(ShellTest, AToolbarsPopupOpensOnARestAndClosesForADialog) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  TCommandBar* edit = band->Toolbars[1];
  ASSERT_TRUE(edit->Visible && edit->Handle && edit->HasOverflow);
  // The mouse rests in the middle of the Edit toolbar.
  const POINT screen = edit->ClientToScreenPoint(POINT{edit->Width / 2, edit->Height / 2});
  RECT frame;
  GetWindowRect(GetMainForm()->Handle, &frame);
  THeadlessBackend* headless = HeadlessBackend();
  headless->PostMouse(SurfaceOfWindow(GetMainForm()->Handle), screen.x - frame.left, screen.y - frame.top);
  Pump();
  // The toolbar's 50 ms timer, the mouse resting for Ms.
  auto rest = [&](int Ms) {
    for (int t = 0; t <= Ms; t += 50) {
      SendMessageW(edit->Handle, WM_TIMER, 1, 0);
      headless->AdvanceClock(50);
    }
  };
  struct TStep {
    const char* What;
    bool MainEnabled;
    int Ms;
    bool Open;
  } steps[] = {
      {"a short rest", true, 300, false},
      {"a rest of half a second", true, 300, true},
      {"a dialog opens", false, 0, false},
      {"resting while the dialog is open", false, 1000, false},
      {"the dialog closed", true, 600, true},
  };
  for (const TStep& step : steps) {
    SCOPED_TRACE(step.What);
    EnableWindow(GetMainForm()->Handle, step.MainEnabled);
    rest(step.Ms);
    EXPECT_EQ(edit->OverflowOpen, step.Open);
  }
  EnableWindow(GetMainForm()->Handle, TRUE);
  edit->CloseOverflow();
}

TEST_F(ShellTest, ButtonsShowCheckedAndMixedStatesAndCommandsFindTheirControls) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  const TCommandBarHooks saved = CommandBarHooks();
  CommandBarHooks().IsEnabled = [](TCommandId Id) { return Id != 12140; };
  CommandBarHooks().GetCheckState = [](TCommandId Id) -> std::uint8_t {
    return Id == 12120 ? 0 : Id == 12140 ? 2 : Id == 12160 ? 2 : 1;
  };
  band->UpdateAll();
  struct Case {
    TCommandId Id;
    std::uint8_t State;
    bool Enabled;
  };
  for (const Case c : {Case{12120, 1, true}, Case{12140, 2, false}, Case{12160, 2, true}, Case{3840, 0, true}}) {
    TCommandBarButton* b = FindButton(*band, c.Id);
    ASSERT_NE(b, nullptr) << c.Id;
    EXPECT_EQ(b->State, c.State) << c.Id;
    EXPECT_EQ(b->Enabled, c.Enabled) << c.Id;
  }
  // A split button's arrow keeps its own state.
  for (TControl* c : band->Toolbars[2]->Items)
    if (auto* b = dynamic_cast<TCommandBarButton*>(c); b && b->IsArrowPart && b->Tag == 12160) { EXPECT_EQ(b->State, 0); }

  // A command whose button lies on the File toolbar's overflow bar opens the
  // pop-up to run it there.
  std::vector<TCommandId> ran;
  CommandBarHooks().Execute = [&](TCommandId Id) { ran.push_back(Id); };
  TCommandBar& file = *band->Toolbars[0];
  ASSERT_GE(file.Layout.OverflowStart, 0) << "the File toolbar has more commands than fit";
  const TCommandId last = DefaultToolbarCommands(0).back();
  EXPECT_TRUE(band->ExecuteFromToolbar(last));
  EXPECT_TRUE(file.OverflowOpen);
  EXPECT_EQ(ran, (std::vector<TCommandId>{last}));
  band->CloseOverflowMenus();
  EXPECT_FALSE(file.OverflowOpen);
  // Disabled, or on no switched-on toolbar: nothing runs.
  EXPECT_FALSE(band->ExecuteFromToolbar(12140));
  EXPECT_FALSE(band->ExecuteFromToolbar(4546));
  EXPECT_EQ(ran.size(), 1u);
  CommandBarHooks() = saved;
}

TEST_F(ShellTest, TheComboBoxesShowTheActiveDocument) {
  const std::filesystem::path doc = testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf";
  ASSERT_TRUE(Start({"-dss", doc.string()}));
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  // View toolbar 5 has no zoom box by default; the Font and Paragraph ones do.
  auto box = [&](int Toolbar, TCommandId Id) -> TComboBox* {
    for (TControl* c : band->Toolbars[static_cast<std::size_t>(Toolbar)]->Items)
      if (c->Tag == Id) return dynamic_cast<TComboBox*>(c);
    return nullptr;
  };
  TComboBox* font = box(2, 212100);
  TComboBox* size = box(2, 212200);
  ASSERT_NE(font, nullptr);
  ASSERT_NE(size, nullptr);
  EXPECT_GT(font->Items->GetCount(), 0) << "the font names";
  EXPECT_GT(size->Items->GetCount(), 5) << "the font sizes of the options";
  // The caret starts in the heading: Arial, 18 points.
  ASSERT_GE(font->GetItemIndex(), 0);
  EXPECT_EQ(font->Items->Get(font->GetItemIndex()), "Arial");
  ASSERT_GE(size->GetItemIndex(), 0);
  EXPECT_EQ(size->Items->Get(size->GetItemIndex()), "18");
  // A box the user is not typing in shows the start of the name: its caret
  // is at the start (it was at the end, so a long name showed its end only).
  DWORD start = 99, end = 99;
  SendMessageA(font->GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 0u);
}

TEST_F(ShellTest, ABandDockedAtTheLeftStacksItsToolbars) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Options.View.ToolbarAlign = 1;
  GetMainForm()->UpdateUI();
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(band->Side);
  EXPECT_EQ(band->Width, CurrentToolbarSettings().GetSideBandWidth());
  // Switched-on toolbars follow each other downwards, sharing their edge line.
  int previousBottom = -1;
  for (int i : {0, 1, 2}) {
    TCommandBar* bar = band->Toolbars[static_cast<std::size_t>(i)];
    if (!bar->Visible) break;
    EXPECT_EQ(bar->Left, 0);
    EXPECT_EQ(bar->Width, band->Width);
    if (previousBottom >= 0) { EXPECT_EQ(bar->Top, previousBottom - 1) << i; }
    previousBottom = bar->Top + bar->Height;
  }
  EXPECT_GT(previousBottom, 0);
  Options.View.ToolbarAlign = 0;
}

TEST_F(ShellTest, ArrangingTheBandRepaintsOnlyWhatMoved) {
  ASSERT_TRUE(Start({"-dss", "-n"}));
  Pump();
  TCommandBarBand* band = GetCommandBarBand();
  ASSERT_TRUE(band && band->Handle && band->Visible);
  band->Arrange(false);
  Pump();
  RECT due{};
  ASSERT_FALSE(GetUpdateRect(band->Handle, &due, FALSE));
  // Nothing moved: nothing to repaint.
  band->Arrange(false);
  EXPECT_FALSE(GetUpdateRect(band->Handle, &due, FALSE));
  // A toolbar switched off: the toolbars before it are left alone.
  ASSERT_FALSE(band->Scrolling);
  int last = -1;
  for (int j = 0; j < ToolbarCount; ++j)
    if (j != HelpToolbar && (band->VisibleSet >> j & 1u) && band->Toolbars[static_cast<std::size_t>(j)]->Left > 0) last = j;
  ASSERT_GE(last, 0);
  const RECT gone = band->Toolbars[static_cast<std::size_t>(last)]->GetBoundsRect();
  const std::uint32_t shown = band->VisibleSet;
  band->VisibleSet &= ~(1u << last);
  band->Arrange(false);
  ASSERT_TRUE(GetUpdateRect(band->Handle, &due, FALSE));
  EXPECT_GE(due.left, gone.left);
  EXPECT_LT(due.left, gone.right);
  band->VisibleSet = shown;
  band->Arrange(false);
  Pump();
  // A narrow band scrolls: the toolbars it leaves out leave the screen too,
  // or they cover the forward scroll button.
  TMainForm* form = GetMainForm();
  ASSERT_TRUE(form);
  form->SetWindowState(0);
  Pump();
  const RECT wide = form->GetBoundsRect();
  form->SetBounds(wide.left, wide.top, 500, wide.bottom - wide.top);
  Pump();
  ASSERT_TRUE(band->Scrolling);
  int hidden = 0;
  for (TCommandBar* bar : band->Toolbars) {
    if (!bar || !bar->Handle) continue;
    EXPECT_EQ(IsWindowVisible(bar->Handle) != 0, bar->Visible) << bar->Tag;
    hidden += bar->Visible ? 0 : 1;
  }
  EXPECT_GT(hidden, 0);
  form->SetBounds(wide.left, wide.top, wide.right - wide.left, wide.bottom - wide.top);
  Pump();
}
