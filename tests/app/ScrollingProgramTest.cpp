// The program's document window scrolled by the user: what the program does
// on its own afterwards (after opening a file, in its idle time) leaves the
// view where the user put it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramHooks.h"
#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Startup.h"

namespace {

class ScrollingProgramTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
    savedFlags = Options.LoadSave.Flags;
  }
  void TearDown() override {
    Options.LoadSave.Flags = savedFlags;
    ShellTest::TearDown();
  }
  std::uint16_t savedFlags = 0;
};

}  // namespace

TEST_F(ScrollingProgramTest, AFileOpensAtItsSavedCaretUnlessTheUserScrollsFirst) {
  std::string body;
  for (int i = 0; i < 300; ++i) body += "Line " + std::to_string(i) + " of a long document\\par ";
  ASSERT_TRUE(Start({"-dss", "-n"}));
  // The caret is restored where the file was saved (the option's own way in).
  Options.LoadSave.Flags |= 0x0008;
  FillFileServices();
  struct Case {
    const char* Name;
    bool UserScrollsFirst;
  } cases[] = {{"left alone", false}, {"scrolled by the user", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = (std::filesystem::path(HomeDir) / (std::string(c.Name) + ".rtf")).string();
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\dskparnr250 " << body << "}";
    ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file, dfDetect, 0));
    Pump();
    TDoc* doc = GetActiveDoc();
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(doc->Form, nullptr);
    ASSERT_EQ(doc->Caret.Par, 250);
    // The pages up to the caret are laid out in the program's idle time.
    if (c.UserScrollsFirst) {
      doc->Form->VScrollBar->SetPosition(100);
      ASSERT_EQ(doc->ViewOrigin.Y, 100);
    }
    for (int i = 0; i < 3; ++i) {
      if (App->OnIdle) App->OnIdle();
      Pump();
    }
    if (c.UserScrollsFirst) {
      EXPECT_EQ(doc->ViewOrigin.Y, 100) << "the user's scrolling wins";
    } else {
      EXPECT_GT(doc->ViewOrigin.Y, 1000);
      EXPECT_TRUE(IsCaretVisible(*doc)) << "the view shows the restored caret";
    }
    EXPECT_EQ(doc->Caret.Par, 250) << "scrolling leaves the caret";
  }
}
