// The window commands in the started program: side-by-side viewing tiles two
// document windows and gives back their places and zooms, closing one of
// the pair ends it, and Minimize all and its undo act on the real windows.
#include <filesystem>
#include <fstream>

#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

std::string WriteRtf(const std::filesystem::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << "{\\rtf1\\ansi " << Text << "\\par}";
  return Path.string();
}

RECT WindowRect(TDoc* Doc) {
  RECT r{};
  GetWindowRect(Doc->Form->Handle, &r);
  MapWindowPoints(nullptr, GetParent(Doc->Form->Handle), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT NormalRect(TDoc* Doc) {
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  GetWindowPlacement(Doc->Form->Handle, &p);
  return p.rcNormalPosition;
}

class SideBySide : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    savedFlags = Options.Internal.Flags;
  }
  void TearDown() override {
    Options.Internal.Flags = savedFlags;
    ShellTest::TearDown();
  }
  // Opens two documents; the first one active.
  void OpenTwo() {
    ASSERT_TRUE(Start({"-dss", "-n"}));
    TDocDispatcher& d = *GetDocDispatcher();
    const auto dir = testsupport::TempDir("side-by-side");
    ASSERT_TRUE(d.OpenDocument(WriteRtf(dir / "a.rtf", "first"), dfDetect, 0));
    ASSERT_TRUE(d.OpenDocument(WriteRtf(dir / "b.rtf", "second"), dfDetect, 0));
    a = d.Get(0);
    b = d.Get(1);
    ASSERT_TRUE(a->Form && b->Form && a->Form->Handle && b->Form->Handle);
    d.ActivateDocument(a);
    Pump();
  }
  TDoc* a = nullptr;
  TDoc* b = nullptr;
  std::int32_t savedFlags = 0;
};

}  // namespace

TEST_F(SideBySide, ViewingTilesThePairAndEndingGivesBackPlacesAndZooms) {
  OpenTwo();
  TDocDispatcher& d = *GetDocDispatcher();
  Options.Internal.Flags &= ~InternalTileHorizontally;
  Options.Internal.SideBySide_Zoom = 80;
  Options.Internal.SideBySide_ZoomKind = 0;
  a->Form->SetWindowState(2);
  b->SetZoom(150);
  Pump();
  const RECT normalA = NormalRect(a), normalB = NormalRect(b);
  CommandManager().Execute(90400);
  Pump();
  ASSERT_NE(d.StateFlags & dsSideBySide, 0);
  EXPECT_EQ(d.SideBySide.First, a);
  EXPECT_FALSE(IsZoomed(a->Form->Handle));
  // Side by side: the first on the left half, the second on the right.
  const RECT left = WindowRect(a), right = WindowRect(b);
  EXPECT_EQ(left.left, 0);
  EXPECT_EQ(right.left, left.right);
  EXPECT_EQ(a->Zoom, 80);
  EXPECT_EQ(b->Zoom, 80);
  // Tiled horizontally: one above the other; the saved places stay the first ones.
  CommandManager().Execute(90402);
  Pump();
  EXPECT_EQ(WindowRect(b).top, WindowRect(a).bottom);
  EXPECT_EQ(d.SideBySide.States[0], 2);
  // Close Side by Side: each gets its own place, state and zoom back.
  CommandManager().Execute(90407);
  Pump();
  EXPECT_EQ(d.StateFlags & dsSideBySide, 0);
  EXPECT_EQ(d.SideBySide.First, nullptr);
  EXPECT_TRUE(IsZoomed(a->Form->Handle));
  EXPECT_EQ(NormalRect(a).left, normalA.left);
  EXPECT_EQ(NormalRect(b).top, normalB.top);
  EXPECT_EQ(NormalRect(b).right, normalB.right);
  EXPECT_EQ(a->Zoom, 100);
  EXPECT_EQ(b->Zoom, 150);
}

TEST_F(SideBySide, ClosingOneOfThePairEndsViewing) {
  OpenTwo();
  TDocDispatcher& d = *GetDocDispatcher();
  d.SetSideBySide(a, b);
  Pump();
  d.CloseDocument(b, true);
  Pump();
  EXPECT_EQ(d.StateFlags & dsSideBySide, 0);
  EXPECT_EQ(d.SideBySide.Second, nullptr);
}

TEST_F(SideBySide, MinimizeAllAndBackOnTheRealWindows) {
  OpenTwo();
  a->Form->SetWindowState(2);
  Pump();
  CommandManager().Execute(90060);
  Pump();
  EXPECT_TRUE(IsIconic(a->Form->Handle));
  EXPECT_TRUE(IsIconic(b->Form->Handle));
  EXPECT_FALSE(CommandManager().IsEnabled(90060));
  CommandManager().Execute(90080);
  Pump();
  EXPECT_TRUE(IsZoomed(a->Form->Handle));
  EXPECT_FALSE(IsIconic(b->Form->Handle));
  EXPECT_FALSE(CommandManager().IsEnabled(90080));
}
