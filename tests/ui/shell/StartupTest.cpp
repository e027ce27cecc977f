// Start-up headless: the installers and hooks, the order of the singletons,
// the main window, the start-up documents and the "ShutDown" switch.
#include <filesystem>
#include <fstream>

#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/forms/App.h"
#include "ui/panels/find/FindReplace.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/Startup.h"

namespace {
void WriteFile(const std::filesystem::path& Path, const std::string& Text) {
  std::ofstream(Path, std::ios::binary) << Text;
}
}  // namespace

TEST_F(ShellTest, AfterStartUpTheEngineHooksAreInstalledAndTheSingletonsCameInOrder) {
  ASSERT_TRUE(Start());
  struct THook {
    const char* Name;
    bool Installed;
  };
  const THook hooks[] = {
      {"DocServices.InvalidateUI", DocServices().InvalidateUI != nullptr},
      {"DocServices.UpdateUI", DocServices().UpdateUI != nullptr},
      {"DocServices.ClipHistoryIsEmpty", DocServices().ClipHistoryIsEmpty != nullptr},
      {"DocServices.PasteClipHistory", DocServices().PasteClipHistory != nullptr},
      {"DocServices.ClearFindScopeHint", DocServices().ClearFindScopeHint != nullptr},
      {"DocServices.IsDocumentOpen", DocServices().IsDocumentOpen != nullptr},
      {"DocServices.FindOpenDocument", DocServices().FindOpenDocument != nullptr},
      {"DocServices.DocumentDestroyed", DocServices().DocumentDestroyed != nullptr},
      {"DocObjectServices.OpenDocuments", DocObjectServices().OpenDocuments != nullptr},
      {"ColorServices.RelayoutAll", ColorServices().RelayoutAll != nullptr},
      {"FindServices.RestoreWaitCursor", FindServices().RestoreWaitCursor != nullptr},
      {"CommandHooks.ActiveDoc", static_cast<bool>(CommandHooks().ActiveDoc)},
      {"HotKeyHooks.MainWindow", static_cast<bool>(HotKeyHooks().MainWindow)},
      {"HotKeyHooks.CommandName", static_cast<bool>(HotKeyHooks().CommandName)},
      {"CommandTextHooks.TargetIsDidoraVozo", CommandTextHooks().TargetIsDidoraVozo != nullptr},
      {"OptionsHooks.RelayoutAll", static_cast<bool>(OptionsHooks().RelayoutAll)},
      {"OptionsHooks.UpdateUI", static_cast<bool>(OptionsHooks().UpdateUI)},
  };
  for (const THook& h : hooks) EXPECT_TRUE(h.Installed) << h.Name;
  const std::vector<std::string> order = {"modules",        "sound manager",       "command line", "clipboard manager",
                                          "clip thumbnails", "AutoCorrect manager", "hot keys",     "shared objects",
                                          "toolbar manager", "main window",         "find window",  "document dispatcher",
                                          "settings",        "startup files",       "shown"};
  EXPECT_EQ(StartupLog(), order);
}

TEST_F(ShellTest, TheMainWindowIsAShownFrameForDocumentWindowsUnderTheApplicationTitle) {
  ASSERT_TRUE(Start());
  TMainForm* form = GetMainForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(App->MainForm, form);
  EXPECT_EQ(form->GetText(), "Quillora Word Processor");
  EXPECT_EQ(form->BaseCaption, "Quillora Word Processor");
  EXPECT_EQ(form->FormStyle, fsMDIForm);
  EXPECT_NE(form->ClientWindow, nullptr);
  EXPECT_EQ(form->GetClientWidth(), 592);
  EXPECT_EQ(form->GetClientHeight(), 434);
  EXPECT_TRUE(IsWindowVisible(form->Handle));
  EXPECT_EQ(GetPropA(form->Handle, "1.x Quiet Fern"), reinterpret_cast<HANDLE>(1));
  // The window keeps its least size.
  form->SetBounds(form->Left, form->Top, 100, 100);
  EXPECT_GE(form->Width, 370);
  EXPECT_GE(form->Height, 370);
  // Start-up ends with WM_STARTUPDONE.
  EXPECT_TRUE(StartingUp);
  Pump();
  EXPECT_FALSE(StartingUp);
}

TEST_F(ShellTest, StartUpMakesOneEmptyDocumentUnlessToldNotTo) {
  ASSERT_TRUE(Start({"-dss"}));
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  TDoc* doc = GetDocDispatcher()->Get(0);
  EXPECT_EQ(doc->Untitled, 1);
  EXPECT_EQ(GetActiveDoc(), doc);
  Stop();
  ASSERT_TRUE(Start({"-dss", "-n"}));
  EXPECT_EQ(GetDocDispatcher()->Count(), 0);
  EXPECT_EQ(GetActiveDoc(), nullptr);
}

TEST_F(ShellTest, AFileNamedOnTheCommandLineIsOpenedInPlaceOfTheEmptyDocument) {
  auto dir = testsupport::TempDir("shell-startup-file");
  WriteFile(dir / "letter.rtf", "{\\rtf1\\ansi Dear reader,\\par}");
  ASSERT_TRUE(Start({"-dss", (dir / "letter.rtf").string()}));
  ASSERT_EQ(GetDocDispatcher()->Count(), 1);
  EXPECT_EQ(GetDocDispatcher()->Get(0)->FileName, (dir / "letter.rtf").string());
  EXPECT_EQ(GetDocDispatcher()->Get(0)->Untitled, 0);
}

TEST_F(ShellTest, TheShutDownSwitchClosesTheMainWindowWhenStartUpIsDone) {
  ASSERT_TRUE(Start({"-dss", "-sd"}));
  RunMessageLoop();
  EXPECT_TRUE(App->Terminated);
}
