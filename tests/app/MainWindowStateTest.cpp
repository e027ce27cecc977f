// The main window's own state with the program's install sequence: the
// status bar's message saved and given back around nested messages and a
// nested progress display, the close refused while the toolbars are
// customized, and the inactive caret that keeps the caret's place visible
// while the Go To window or a board page has the focus.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/ProgramHooks.h"
#include "core/settings/Options.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "platform/window/WinUser.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/panels/ControlBrd.h"
#include "ui/panels/GoToFrm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/StatusBar.h"

namespace {

namespace fs = std::filesystem;

class MainWindowStateTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallProgram();
    ASSERT_TRUE(Start({"-dss"}));
  }
  void Settle() {
    for (int i = 0; i < 2; ++i) {
      GetMainForm()->UpdateUI();
      while (App->ProcessMessage()) {
      }
      Pump();
    }
  }
  TDocForm* ActiveDocForm() { return dynamic_cast<TDocForm*>(GetMainForm()->GetActiveMDIChild()); }
};

TEST_F(MainWindowStateTest, NestedStatusMessagesAndProgressComeBack) {
  TMainForm& main = *GetMainForm();
  TStatusBar* bar = GetStatusBar();
  ASSERT_NE(bar, nullptr);
  bar->SetMessage(2, "Outer message");
  main.PushStatusMessage();
  bar->SetMessage(2, "First inner");
  main.PushStatusMessage();
  bar->SetMessage(2, "Second inner");
  main.PopStatusMessage();
  EXPECT_EQ(bar->MessageText, "Second inner") << "only the outermost pop gives the message back";
  main.PopStatusMessage();
  EXPECT_EQ(bar->MessageKind, 2);
  EXPECT_EQ(bar->MessageText, "Outer message");
  main.PopStatusMessage();  // one pop too many changes nothing
  EXPECT_EQ(bar->MessageText, "Outer message");
  EXPECT_EQ(main.StatusMessageNesting, 0);

  // A progress display interrupted by another one, then shown again.
  bar->Progress.Maximum = 200;
  bar->MessageKind = 0;
  bar->SetMessage(1, "Saving...");
  bar->SetProgress(150);
  main.SaveProgress();
  bar->Progress.Maximum = 10;
  bar->SetMessage(1, "Loading...");
  bar->SetProgress(3);
  bar->SetMessage(0, "");
  main.RestoreProgress();
  EXPECT_EQ(bar->MessageKind, 1);
  EXPECT_EQ(bar->MessageText, "Saving...");
  EXPECT_EQ(bar->Progress.Maximum, 200);
  EXPECT_EQ(bar->Progress.Position, 150);
  // Without a progress display there is nothing to save.
  bar->SetMessage(0, "");
  main.SaveProgress();
  main.RestoreProgress();
  EXPECT_EQ(bar->MessageKind, 0);
}

// A document read while another operation shows its progress (a file
// inserted, a template, a clip) shows its own, then gives the other one back
// where it was; a plain text file, whose template loads inside its load,
// too. Without another progress the load leaves the bar empty.
TEST_F(MainWindowStateTest, ALoadInterruptingAnotherProgressGivesItBack) {
  const fs::path dir = testsupport::TempDir("main-window-progress");
  const fs::path rtf = dir / "one.rtf", text = dir / "two.txt";
  std::ofstream(rtf, std::ios::binary) << "{\\rtf1\\ansi\\pard\\plain One\\par}\n";
  std::ofstream(text, std::ios::binary) << "Two\n";
  TStatusBar* bar = GetStatusBar();
  ASSERT_NE(bar, nullptr);
  TFileServices& services = FileServices();
  auto load = [](const fs::path& File) {
    TDoc doc(true);
    TDocOpeningOptions o;
    o.FileName = File.string();
    return LoadDocument(doc, o);
  };
  for (const fs::path& file : {rtf, text}) {
    SCOPED_TRACE(file.filename().string());
    services.BeginProgress(300, "Printing...");
    services.SetProgress(120);
    const std::int32_t position = bar->Progress.Position, maximum = bar->Progress.Maximum;
    ASSERT_TRUE(load(file));
    EXPECT_EQ(bar->MessageKind, 1);
    EXPECT_EQ(bar->MessageText, "Printing...");
    EXPECT_EQ(bar->Progress.Maximum, maximum);
    EXPECT_EQ(bar->Progress.Position, position);
    services.EndProgress(true);
  }
  ASSERT_TRUE(load(text));
  EXPECT_EQ(bar->MessageKind, 0) << "no progress of another operation to give back";
}

TEST_F(MainWindowStateTest, TheWindowStaysOpenWhileTheToolbarsAreCustomized) {
  TMainForm& main = *GetMainForm();
  CommandManager().ToolbarCustomizationMode = true;
  bool canClose = true;
  main.FormCloseQuery(&main, canClose);
  CommandManager().ToolbarCustomizationMode = false;
  EXPECT_FALSE(canClose);
  EXPECT_FALSE(main.CloseAccepted);
  EXPECT_TRUE(Host.Shown.empty()) << "refused without a word";
}

TEST_F(MainWindowStateTest, TheCaretsPlaceShowsWhileGoToHasTheFocus) {
  const fs::path file = testsupport::TempDir("main-window-state") / "pages.rtf";
  std::ofstream(file, std::ios::binary) << "{\\rtf1\\ansi\\pard\\plain One\\par\\page Two\\par\\page Three\\par}\n";
  ASSERT_TRUE(GetDocDispatcher()->OpenDocument(file.string(), dfDetect, 0));
  Settle();
  TDocForm* form = ActiveDocForm();
  ASSERT_NE(form, nullptr);
  form->SetFocus();
  Settle();
  ASSERT_EQ(GetFocus(), form->Handle);
  EXPECT_FALSE(form->InactiveCaretShown());

  ShowGoToWindow();
  Settle();
  ASSERT_TRUE(GoToForm && GoToForm->Visible);
  ASSERT_NE(GetFocus(), form->Handle);
  EXPECT_TRUE(form->InactiveCaretShown()) << "the focus went to a tool window";
  GoToForm->SelectKind(gkPage);
  GoToForm->Entry->SetText("3");
  GoToForm->EntryChange(nullptr);
  GoToForm->GoToBtnClick(nullptr);
  Settle();
  TDoc* doc = form->Doc;
  EXPECT_GE(doc->Caret.Par, 2) << "the caret went to page 3";
  EXPECT_TRUE(form->InactiveCaretShown()) << "and its place shows there";

  form->SetFocus();
  Settle();
  EXPECT_FALSE(form->InactiveCaretShown()) << "the real caret is back";

  // A board page taking the focus leaves the caret's place visible too.
  Options.View.ControlBoard = 1;
  Settle();
  if (TControlBoard* board = GetControlBoard(); board && board->Visible) {
    board->ShowPage(3);
    Settle();
    board->SetFocus();
    Settle();
    if (GetFocus() != form->Handle) {
      EXPECT_TRUE(form->InactiveCaretShown());
    }
  }
}

}  // namespace
