// The zoom of the program's document windows: the zoom a document opens with
// while the default zoom option is off (its own, as saved in the file,
// whatever zoom another window uses), and zooming in and out by steps at the
// centre of the view.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramHooks.h"
#include "core/settings/Options.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/docwindow/HitTest.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

class ZoomProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
    saved = Options.View.DefZoom;
  }
  void TearDown() override {
    Options.View.DefZoom = saved;
    ShellTest::TearDown();
  }
  // A file saved at Percent.
  std::string File(const std::string& Name, int Percent, const std::string& Body = "Text\\par") {
    const std::string file = (std::filesystem::path(HomeDir) / Name).string();
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\viewscale" << Percent << " " << Body << "}";
    return file;
  }
  TDoc* Open(const std::string& File) {
    if (!GetDocDispatcher()->OpenDocument(File, dfDetect, 0)) return nullptr;
    Pump();
    return GetActiveDoc();
  }
  std::int32_t saved = 0;
};

}  // namespace

TEST_F(ZoomProgramTest, EachDocumentKeepsItsOwnZoomWhateverTheOthersUse) {
  Options.View.DefZoom = 0;
  const std::string a = File("a.rtf", 90), b = File("b.rtf", 150), c = File("c.rtf", 60);
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDoc* first = Open(a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Zoom, 90);
  CommandManager().Execute(6172);  // Whole Page
  Pump();
  ASSERT_EQ(first->ZoomMode, 3);
  TDoc* second = Open(b);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->ZoomMode, 0);
  EXPECT_EQ(second->Zoom, 150);
  CommandManager().Execute(6173);  // Two Pages
  Pump();
  TDoc* third = Open(c);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->ZoomMode, 0);
  EXPECT_EQ(third->Zoom, 60);
  EXPECT_EQ(first->ZoomMode, 3) << "the first window keeps its own zoom mode";
}

TEST_F(ZoomProgramTest, ZoomingInAndOutKeepsTheCentreOfTheView) {
  Options.View.DefZoom = 0;
  std::string body;
  for (int i = 0; i < 60; ++i) body += "Line " + std::to_string(i) + " of a document long enough to scroll\\par ";
  const std::string file = File("long.rtf", 100, body);
  ASSERT_TRUE(Start({"-dss", "-n"}));
  TDoc* doc = Open(file);
  ASSERT_NE(doc, nullptr);
  // The view scrolled into the middle of the document.
  doc->ScrollToY(600);
  Pump();
  auto centre = [&] {
    RECT view;
    doc->Form->GetViewRect(view);
    TDocHitInfo hit;
    doc->Form->HitTest((view.left + view.right) / 2, (view.top + view.bottom) / 2, hit, 0);
    return hit.Pos;
  };
  const TTextPos before = centre();
  ASSERT_GT(before.Par, 5);
  struct TStep {
    TCommandId Command;
    std::int32_t Zoom;
  } steps[] = {{6196, 110}, {6196, 120}, {6195, 110}, {6195, 100}};
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Command);
    CommandManager().Execute(s.Command);
    Pump();
    EXPECT_EQ(doc->Zoom, s.Zoom);
    const TTextPos at = centre();
    EXPECT_EQ(at.Par, before.Par);
    EXPECT_NEAR(at.Offset, before.Offset, 1);
  }
}
