// The clipboard in the started program: start-up makes the manager and
// shutdown frees it; the Didora Vozo's document stays out of the open
// documents and its window stays hidden; closing the main window with text
// of an encrypted document on the clipboard asks first; Paste follows every
// change of the clipboard, the program's own copies and other programs'.
#include <memory>
#include <stdexcept>

#include "document/model/Doc.h"
#include "document/model/Selection.h"
#include "core/containers/Memory.h"
#include "document/history/Dispatcher.h"
#include "files/DocFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/Clipboard.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/CommandIds.h"
#include "ui/commands/CommandManager.h"
#include "ui/docwindow/DocForm.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Startup.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#include "ui/shell/MainMenus.h"
#include "ui/framework/widgets/Menus.h"

TEST_F(ShellTest, StartUpMakesTheClipboardManagerAndTheDidoraVozoStaysHidden) {
  ASSERT_TRUE(Start());
  ASSERT_NE(GetClipboardManager(), nullptr);
  TDoc* bank = ClippyBankDocument(true);
  ASSERT_NE(bank, nullptr);
  EXPECT_FALSE(GetDocDispatcher()->IsDocumentOpen(bank->FileName));
  EXPECT_EQ(GetDocDispatcher()->IndexOf(bank), -1);
  if (bank->Form) { EXPECT_FALSE(IsWindowVisible(bank->Form->Handle)); }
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
  Host.Shown.clear();
  bool canClose = true;
  GetMainForm()->FormCloseQuery(nullptr, canClose);
  bool asked = false;
  for (const std::string& m : Host.Shown) asked = asked || m.find("encrypted document") != std::string::npos;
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

TEST_F(ShellTest, PasteFollowsEveryChangeOfTheClipboard) {
  ASSERT_TRUE(Start());
  TDoc* doc = GetActiveDoc();
  ASSERT_NE(doc, nullptr);
  TCommandManager& m = CommandManager();
  THeadlessBackend& backend = *HeadlessBackend();
  // Another program empties the clipboard; the first test of Paste reads that.
  backend.ForeignClipboard({});
  Pump();
  EXPECT_FALSE(m.IsEnabled(cmPaste));

  // The program's own copy.
  TMemory text;
  text.AppendString("copied");
  std::uint16_t flags = 0;
  doc->PerformOperation(okInputText, {&text, &flags});
  SetSelection(*doc, 0, 0, 0, 6, 0);
  m.Execute(cmCopy);
  Pump();
  EXPECT_TRUE(m.IsEnabled(cmPaste)) << "after the program's own copy";

  // Other programs empty it and copy text.
  backend.ForeignClipboard({});
  Pump();
  EXPECT_FALSE(m.IsEnabled(cmPaste)) << "after another program emptied it";
  backend.ForeignClipboard({{"UTF8_STRING", " from elsewhere"}});
  Pump();
  ASSERT_TRUE(m.IsEnabled(cmPaste)) << "after another program copied text";
  SetSelection(*doc, 0, 6, 0, 6, 0);
  doc->Caret = TTextPos{0, 6, 0, 0};
  m.Execute(cmPaste);
  EXPECT_EQ(std::string(doc->GetPar(0)->CharText().View()).substr(0, 20), "copied from elsewher");
  Stop();
}

namespace {

TMenuItem* menuItemOf(TMenuItem* Root, std::int32_t Id) {
  for (std::int32_t i = 0; i < Root->GetCount(); ++i) {
    TMenuItem* item = Root->GetItem(i);
    if (item->Tag == Id) return item;
    if (TMenuItem* inner = menuItemOf(item, Id)) return inner;
  }
  return nullptr;
}

}  // namespace

// The Edit menu opened right after another program copied, before an idle
// moment brought the interface up to date, offers Paste all the same; and
// it stops offering it once the clipboard is emptied.
TEST_F(ShellTest, TheEditMenuFollowsTheClipboardAsItOpens) {
  ASSERT_TRUE(Start());
  THeadlessBackend& backend = *HeadlessBackend();
  ASSERT_NE(GetMainMenu(), nullptr);
  TMenuItem* paste = menuItemOf(GetMainMenu()->Items, cmPaste);
  ASSERT_NE(paste, nullptr);
  ASSERT_NE(paste->Parent, nullptr);
  auto openEditMenu = [&] {
    SendMessageW(GetMainForm()->Handle, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(paste->Parent->Handle), 0);
  };
  struct TCase {
    std::vector<TClipboardItem> Offered;
    bool Enabled;
  };
  for (const TCase& c : {TCase{{}, false}, TCase{{{"UTF8_STRING", "from elsewhere"}}, true},
                         TCase{{{"text/rtf", "{\\rtf1 rich\\par}"}}, true}, TCase{{}, false}}) {
    backend.ForeignClipboard(c.Offered);
    Pump();
    openEditMenu();
    EXPECT_EQ(paste->Enabled, c.Enabled) << c.Offered.size() << " formats offered";
  }
  Stop();
}
