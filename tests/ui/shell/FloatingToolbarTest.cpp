// The floating browse-object toolbar of the started program: it opens left
// of the scroll bar's browse button, a click chooses the kind and hides it
// while the focus stays in the document, it cannot be moved, and a key closes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/controls/ScrollBarEx.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/CommandBar.h"
#include "ui/shell/FloatingToolbar.h"
#include "ui/shell/Toolbars.h"
#include "ui/shell/MainForm.h"

TEST(FloatingToolbarPlace, LeftOfTheBrowseButtonAndAboveTheWorkAreasBottom) {
  const RECT work{0, 0, 1280, 984};
  const SIZE size{260, 70};
  const POINT high = PlaceFloatingToolbar(RECT{1000, 300, 1016, 316}, size, work, 4);
  EXPECT_EQ(high.x, 740);
  EXPECT_EQ(high.y, 300);
  const POINT low = PlaceFloatingToolbar(RECT{1000, 950, 1016, 966}, size, work, 4);
  EXPECT_EQ(low.y, 984 - 70 - 4 - 5);
  // Two rows of browse kinds: seven buttons across the wider one.
  const SIZE client = FloatingToolbarClientSize(FloatingToolbarKind(0), 30, 2);
  EXPECT_EQ(client.cx, 2 + 2 + 7 * 32);
  EXPECT_EQ(client.cy, 2 * 32 + 2 + 2);
}

namespace {

class FloatingToolbarTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_TRUE(Start({"-dss"}));
    Headless = HeadlessBackend();
    const auto file = testsupport::TempDir("floating") / "doc.rtf";
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi Browse\\par}\n";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
    Run();
    Doc = GetActiveDoc();
    ASSERT_TRUE(Doc && Doc->Form);
    Doc->Form->ActivateWindow();
    Run();
  }
  void Run() {
    while (App->ProcessMessage()) {
    }
    Pump();
  }
  // Whether the keyboard focus is in the document window.
  bool FocusInDocument() {
    for (HWND w = GetFocus(); w; w = GetParent(w))
      if (w == Doc->Form->Handle) return true;
    return false;
  }
  TDoc* Doc = nullptr;
  THeadlessBackend* Headless = nullptr;
};

}  // namespace

TEST_F(FloatingToolbarTest, AChoiceHidesItAndTheFocusStaysInTheDocument) {
  ASSERT_TRUE(FocusInDocument());
  CommandManager().Execute(4227);
  Run();
  TFloatingToolbar* bar = GetBrowseToolbar();
  ASSERT_TRUE(bar && bar->Visible);
  EXPECT_TRUE(FocusInDocument()) << "showing it takes no focus";
  // Left of the browse button, whose look is pressed meanwhile.
  TScrollBarEx* scroll = Doc->Form->VScrollBar;
  const POINT button = scroll->ClientToScreenPoint(POINT{scroll->PartRects[sbpMiddle].left, 0});
  RECT frame{};
  GetWindowRect(bar->Handle, &frame);
  EXPECT_EQ(frame.right, button.x);
  EXPECT_EQ(scroll->PressedPart, sbpMiddle);

  // It stays where it was put.
  bar->SetBounds(frame.left - 50, frame.top + 40, bar->Width, bar->Height);
  Run();
  RECT after{};
  GetWindowRect(bar->Handle, &after);
  EXPECT_EQ(after.left, frame.left);
  EXPECT_EQ(after.top, frame.top);

  // A click on "Table" (the first row's sixth button) chooses tables.
  TControl* table = nullptr;
  for (TControl* c : bar->Toolbar->Items)
    if (c->Tag == 4242) table = c;
  ASSERT_NE(table, nullptr);
  const POINT at = table->ClientToScreenPoint(POINT{table->Width / 2, table->Height / 2});
  const auto s = SurfaceOfWindow(bar->Handle);
  Headless->PostMouse(s, at.x - after.left, at.y - after.top, TPointerButton::None, false);
  Headless->PostMouse(s, at.x - after.left, at.y - after.top, TPointerButton::Left, true);
  Headless->PostMouse(s, at.x - after.left, at.y - after.top, TPointerButton::Left, false);
  Run();
  EXPECT_EQ(Options.Internal.NavObjType, 12);
  EXPECT_FALSE(bar->Visible);
  EXPECT_EQ(scroll->PressedPart, sbpNone) << "the browse button is released";
  EXPECT_TRUE(FocusInDocument());

  // Shown again, any key closes it.
  CommandManager().Execute(4227);
  Run();
  ASSERT_TRUE(bar->Visible);
  bar->PerformMessage(WM_KEYDOWN, 'A', 0);
  Run();
  EXPECT_FALSE(bar->Visible);
}

TEST_F(FloatingToolbarTest, ANewButtonSizeMakesItAgainAtThatSize) {
  CommandManager().Execute(4227);
  Run();
  ASSERT_NE(GetBrowseToolbar(), nullptr);
  const std::int32_t width = GetBrowseToolbar()->GetClientWidth();
  TToolbarSettings& s = CurrentToolbarSettings();
  const std::uint8_t size = s.ButtonSize;
  s.ButtonSize = size == 2 ? 0 : 2;
  ApplyToolbarLayout();
  EXPECT_EQ(GetBrowseToolbar(), nullptr) << "freed with the old layout";
  EXPECT_EQ(Doc->Form->VScrollBar->PressedPart, sbpNone);
  CommandManager().Execute(4227);
  Run();
  ASSERT_NE(GetBrowseToolbar(), nullptr);
  EXPECT_NE(GetBrowseToolbar()->GetClientWidth(), width);
  const SIZE client = FloatingToolbarClientSize(FloatingToolbarKind(0), ToolbarMetrics().Button, ToolbarMetrics().Spacing);
  EXPECT_EQ(GetBrowseToolbar()->GetClientWidth(), client.cx);
  s.ButtonSize = size;
  ApplyToolbarLayout();
}
