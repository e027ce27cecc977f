// The zoom a document opens with while the default zoom option is off: its
// own, as saved in the file, whatever zoom another window uses.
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
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"

namespace {

// Writes small RTF files that each carry a view scale, opens them in turn and checks the zoom each
// document gets. Between the opens a zoom command changes the active document, so a mode carried
// over to the next one would show. The default zoom option is shared state, so it is put back
// after the test.
class OpeningZoomTest : public ShellTest {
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
  std::string File(const std::string& Name, int Percent) {
    const std::string file = (std::filesystem::path(HomeDir) / Name).string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Open reads it.
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\viewscale" << Percent << " Text\\par}";
    return file;
  }
  TDoc* Open(const std::string& File) {
    if (!GetDocDispatcher()->OpenDocument(File, dfDetect, 0)) return nullptr;
    Pump();
    // Relies on the opened document being the active one once messages are pumped.
    return GetActiveDoc();
  }
  std::int32_t saved = 0;
};

}  // namespace

TEST_F(OpeningZoomTest, EachDocumentKeepsItsOwnZoomWhateverTheOthersUse) {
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
  // Changes b.rtf's view so that c.rtf, opening at mode 0 and 60, proves it inherits nothing.
  CommandManager().Execute(6173);  // Two Pages
  Pump();
  TDoc* third = Open(c);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(third->ZoomMode, 0);
  EXPECT_EQ(third->Zoom, 60);
  EXPECT_EQ(first->ZoomMode, 3) << "the first window keeps its own zoom mode";
}
