// The commands of envelopes and address books with the program's own
// runners: 1200 opens "Envelopes", 5105 the manager, and 5100 types the
// addresses chosen in the chooser.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/settings/Options.h"
#include "core/ui/Scaling.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/window/WindowExtras.h"
#include "printing/EditAddrBook.h"
#include "printing/EnvelopeForm.h"
#include "printing/ManageAddrBooks.h"
#include "tests/envelopes/ModalDriver.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/commands/EditCommandTestSupport.h"
#include "ui/commands/CommandSystem.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"

namespace fs = std::filesystem;

namespace {

constexpr TCommandId CmdEnvelopes = 1200, CmdInsertAddresses = 5100, CmdAddressBooks = 5105;

// Adds to the edit command fixture what dialogs need: a headless backend, the controls module, and
// one address book on disk. The envelope options are global, so they are saved in SetUp and put
// back in TearDown.
class EnvelopeCommandsTest : public cmdtest::TEditCommandTest {
 protected:
  fs::path Dir = testsupport::TempDir("envelope-commands");
  TEnvelopeOptions Saved;
  void SetUp() override {
    // The backend comes before the controls module, and both before the base SetUp; TearDown runs
    // the base part first and closes the controls module last.
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    TEditCommandTest::SetUp();
    // A function static is initialised once per process, so the command system is installed by the
    // first test only, however many tests use the fixture.
    static const bool installed = (InstallCommandSystem(), true);
    (void)installed;
    Saved = Options.Internal.Envelopes;
    Options.Internal.Envelopes = TEnvelopeOptions{};
    Options.Internal.Envelopes.AddressBooksFolder = (Dir / "Address Books").string() + "/";
    fs::create_directories(Dir / "Address Books");
    std::ofstream(Dir / "Address Books" / "Friends.txt", std::ios::binary)
        << "Ann\r\n1 Elm St\r\n\r\nBob\r\n2 Oak St\r\n";
    InstallEnvelopes();
  }
  void TearDown() override {
    TEditCommandTest::TearDown();
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    Options.Internal.Envelopes = Saved;
    DoneControlsModule();
  }
};

}  // namespace

TEST_F(EnvelopeCommandsTest, TheCommandsRunTheirDialogs) {
  Open("x");
  for (TCommandId id : {CmdEnvelopes, CmdInsertAddresses, CmdAddressBooks}) EXPECT_TRUE(Enabled(id)) << id << " reason " << int(Reason());
  std::string envelopes, manager;
  {
    // The driver must exist before Run, which blocks while the dialog is open. The callback copies
    // the caption out and sets ModalResult, which ends the dialog and lets Run return.
    TModalDriver<TEnvelopeForm> close([&](TForm& F) {
      envelopes = F.GetText();
      F.ModalResult = 2;
    });
    Run(CmdEnvelopes);
  }
  {
    TModalDriver<TManageAddrBookFrm> close([&](TForm& F) {
      manager = F.GetText();
      F.ModalResult = 2;
    });
    Run(CmdAddressBooks);
  }
  EXPECT_EQ(envelopes, "Envelopes");
  EXPECT_EQ(manager, "Address Books");
  // 5100: both addresses chosen, typed at the caret.
  PutCaret(0, 0);
  {
    TModalDriver<TEditAddrBookFrm> choose([&](TForm& F) {
      auto& c = dynamic_cast<TEditAddrBookFrm&>(F);
      // Selects Ann and Bob, the two entries that SetUp wrote to "Friends".
      for (std::int32_t i = 0; i < 2; ++i) c.AddrLstBx->SetSelected(i, true);
      c.Buttons->ButtonsByKind[dbOK]->Click();
    });
    Run(CmdInsertAddresses);
  }
  // The text starts with the address, not with "Ann": an entry's name is not typed. The quotes in
  // the next search require the second address to stand as a whole text in the dump, with nothing
  // joined to it.
  EXPECT_EQ(Text(0), "1 Elm St");
  EXPECT_NE(Dump().find("\"2 Oak St\""), std::string::npos);
}
