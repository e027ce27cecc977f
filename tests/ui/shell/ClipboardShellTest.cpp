// The clipboard in the started program: start-up makes the manager and
// shutdown frees it; the Didora Vozo's document stays out of the open
// documents and its window stays hidden; closing the main window with text
// of an encrypted document on the clipboard asks first.
#include <memory>
#include <stdexcept>

#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "files/DocFormats.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

TEST_F(ShellTest, StartUpMakesTheClipboardManagerAndTheDidoraVozoStaysHidden) {
  ASSERT_TRUE(Start());
  ASSERT_NE(GetClipboardManager(), nullptr);
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_NE(bank, nullptr);
  EXPECT_FALSE(GetDocDispatcher()->IsDocumentOpen(bank->FileName));
  EXPECT_EQ(GetDocDispatcher()->IndexOf(bank), -1);
  if (bank->Form) EXPECT_FALSE(IsWindowVisible(bank->Form->Handle));
  Pump();
  Stop();
  EXPECT_EQ(GetClipboardManager(), nullptr);
}

TEST_F(ShellTest, ClosingWithAnEncryptedCopyOnTheClipboardAsksFirst) {
  ASSERT_TRUE(Start());
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  doc->Format = dfEncrypted;
  ASSERT_TRUE(CopySelectionToClipboard(*doc)) << "an empty selection copies nothing but still takes the clipboard";
  GetClipboardManager()->SourceFormat = dfEncrypted;
  Host.Messages.clear();
  bool canClose = true;
  GetMainForm()->FormCloseQuery(nullptr, canClose);
  bool asked = false;
  for (const std::string& m : Host.Messages) asked = asked || m.find("encrypted document") != std::string::npos;
  EXPECT_TRUE(asked);
  Stop();
}

TEST_F(ShellTest, AFailedOperationOnTheDidoraVozoDropsItUntilItsNextUse) {
  ASSERT_TRUE(Start());
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_NE(bank, nullptr);
  const std::int32_t open = GetDocDispatcher()->Count();
  TDoc::BeginBusy(bank);
  GetMainForm()->ApplicationException(nullptr, std::make_exception_ptr(std::runtime_error("broken")));
  EXPECT_FALSE(GetClipboardManager()->HasClippyBank());
  EXPECT_EQ(GetDocDispatcher()->Count(), open) << "no open document is closed in its place";
  EXPECT_NE(ClippyBankDocument(true), nullptr);
  Stop();
}

TEST_F(ShellTest, TheDidoraVozoWindowShowsAmongTheOpenDocumentsAndClosingHidesIt) {
  ASSERT_TRUE(Start());
  TCommandManager& m = CommandManager();
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_NE(bank, nullptr);
  const std::int32_t open = GetDocDispatcher()->Count();
  ASSERT_TRUE(m.IsEnabled(6400));
  EXPECT_EQ(m.GetCheckState(6400), csUnchecked);
  m.Execute(6400);
  Pump();
  EXPECT_EQ(GetDocDispatcher()->Count(), open + 1);
  EXPECT_GE(GetDocDispatcher()->IndexOf(bank), 0);
  ASSERT_NE(bank->Form, nullptr);
  EXPECT_TRUE(IsWindowVisible(bank->Form->Handle));
  EXPECT_EQ(m.GetCheckState(6400), csChecked);

  // Its window's close button hides it; the document lives on.
  bank->Form->Close();
  Pump();
  EXPECT_EQ(GetDocDispatcher()->IndexOf(bank), -1);
  EXPECT_EQ(ClippyBankDocument(false), bank);
  EXPECT_FALSE(IsWindowVisible(bank->Form->Handle));
  EXPECT_EQ(m.GetCheckState(6400), csUnchecked);
  EXPECT_NE(GetActiveDoc(), nullptr) << "another document is active again";
  EXPECT_NE(GetActiveDoc(), bank);

  // Shown at the end, it goes back to the manager before the manager goes.
  m.Execute(6400);
  Pump();
  EXPECT_EQ(m.GetCheckState(6400), csChecked);
  Stop();
}

TEST_F(ShellTest, AShownDidoraVozoThatFailsLeavesTheOpenDocuments) {
  ASSERT_TRUE(Start());
  TDoc* bank = ClippyBankDocument(true);
  CommandManager().Execute(6400);
  Pump();
  ASSERT_GE(GetDocDispatcher()->IndexOf(bank), 0);
  TDoc::BeginBusy(bank);
  GetMainForm()->ApplicationException(nullptr, std::make_exception_ptr(std::runtime_error("broken")));
  EXPECT_FALSE(GetClipboardManager()->HasClippyBank());
  EXPECT_EQ(GetDocDispatcher()->IndexOf(bank), -1) << "its document is gone with it";
  Stop();
}
