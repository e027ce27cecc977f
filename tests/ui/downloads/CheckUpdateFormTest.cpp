// The "Check for Updates" dialog on the headless back end against a local
// update server: the latest-version note, the beta question, the found
// version's page, and the package fetched into the download folder (never run).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/shell/Shell.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/downloads/LocalHttpsServer.h"
#include "tests/support/RecordingHost.h"
#include "ui/dialogs/update/CheckUpdate.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/Control.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/HttpDownload.h"
#include "ui/shell/UpdateCheck.h"

namespace fs = std::filesystem;

namespace {

// The entries run from oldest to newest, while the dialog is expected to list the newest first, so
// a plain copy of this order fails the test. Update_URL is relative: the tests serve the package
// at /files/setup.tar.gz under the address set in SetUp.
const char* const ThreeVersions =
    "[General]\r\nUpdate_Count=3\r\nUpdate_URL=files/setup.tar.gz\r\n"
    "[Update_1]\r\nVersion=3.2.13.0\r\nRelease_Date=20250101\r\nDetails=old\r\n"
    "[Update_2]\r\nVersion=3.2.15.0\r\nRelease_Date=20260301\r\nDetails=fix one||fix two\r\n"
    "[Update_3]\r\nVersion=3.2.16.0\r\nRelease_Date=20260401\r\nDetails=new\r\n";

// Runs the real dialog without a modal loop: tests serve an information file, queue answers for
// the message boxes, call the button handlers themselves and drive the download with WatchTick.
// Server address, spawner and XDG_CONFIG_HOME are settings of the whole process, so SetUp replaces
// them and TearDown puts them back.
class CheckUpdateFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TestCertificate().Made) GTEST_SKIP() << "the openssl tool is needed to make a certificate";
    ASSERT_TRUE(Server.Running());
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    // The port is chosen by the system for each server, so the address has to be set again for
    // every test.
    SetUpdateServerAddress(Server.Url("/"));
    // The download folder is a temporary one.
    const fs::path config = testsupport::TempDir("updconfig");
    Downloads = testsupport::TempDir("upddownloads");
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << Downloads.string() << "\"\n";
    // The old value is copied into a string before setenv, which may invalidate the pointer from
    // getenv. An unset variable is saved as an empty one, which the XDG rules treat alike.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    SavedConfig = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    PreviousSpawner = SetShellSpawner([this](const std::vector<std::string>& Argv, const std::string&) {
      Spawned.push_back(Argv);
      return 0;
    });
  }
  void TearDown() override {
    // GoogleTest calls TearDown even after a skip in SetUp. In that case nothing was replaced, and
    // PreviousSpawner was never filled.
    if (IsSkipped()) return;
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    // Forms a test left open are freed by the loop above, before the controls module they rely on
    // is closed.
    DoneControlsModule();
    SetUpdateServerAddress("");
    SetShellSpawner(PreviousSpawner);
    setenv("XDG_CONFIG_HOME", SavedConfig.c_str(), 1);
  }
  // Must be called before ContinueBtnClick, which fetches this path from the server.
  void Information(const std::string& Text) {
    TServedFile f;
    f.Body = Text;
    Server.Serve("/update_quillora_en.txt", f);
  }
  TCheckUpdateForm* Open() {
    auto* form = CreateForm<TCheckUpdateForm>(nullptr);
    form->GetHandle();
    return form;
  }
  // The timer's ticks until the dialog ends.
  static void WatchUntilClosed(TCheckUpdateForm* Form) {
    // ModalResult stays 0 while the dialog is open. The limit of 3000 rounds of 5 ms, about 15
    // seconds, turns a stuck download into a failed expectation instead of a hang.
    for (int i = 0; i < 3000 && Form->ModalResult == 0; ++i) {
      Form->WatchTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Lists whatever is in the folder, so a partial file under another name would show up in the
  // comparisons too.
  std::vector<std::string> DownloadFolderFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Downloads)) names.push_back(e.path().filename().string());
    return names;
  }

  // Declared before Server and so destroyed after it: the client trusts the test certificate for
  // the server's whole life.
  TTrustTestCertificate Trust;
  TLocalHttpsServer Server;
  fs::path Downloads;
  std::string SavedConfig;
  TShellSpawner PreviousSpawner;
  std::vector<std::vector<std::string>> Spawned;
};

// The check is finished when ContinueBtnClick returns, so the results are read at once, without
// ticks. The answer must be queued before the click because the note appears during it.
TEST_F(CheckUpdateFormTest, NothingNewerGivesTheLatestVersionNote) {
  Information("[General]\r\nUpdate_Count=0\r\n");
  testsupport::TInstalledHost answers({mrOk});
  TCheckUpdateForm* form = Open();
  form->ContinueBtnClick(nullptr);
  ASSERT_EQ(answers.Shown.size(), 1u);
  EXPECT_NE(answers.Shown[0].find("You are using the latest version of Quillora."), std::string::npos);
  EXPECT_EQ(form->ModalResult, mrCancel);
  EXPECT_EQ(Server.Seen().at(0).Path, "/update_quillora_en.txt");
}

TEST_F(CheckUpdateFormTest, ABetaIsOfferedButOnlyAnHttpsPageOpens) {
  struct TCase {
    const char* Beta;
    const char* Url;
    bool Asked;
    bool Opened;
  };
  for (const TCase c : {TCase{"3.2.14.1", "https://beta.example/test", true, true},
                        TCase{"3.2.14.1", "http://beta.example/test", true, false},
                        TCase{"3.2.14.0", "https://beta.example/test", false, false}}) {
    SCOPED_TRACE(std::string(c.Beta) + " " + c.Url);
    Spawned.clear();
    // Each case needs its own server: httplib uses the first handler registered for a path, so
    // serving the same path again on one server would keep giving the first case's text.
    TLocalHttpsServer server;
    SetUpdateServerAddress(server.Url("/"));
    TServedFile info;
    info.Body = std::string("[General]\r\nUpdate_Count=0\r\nBeta_Version=") + c.Beta + "\r\nBeta_URL=" + c.Url + "\r\n";
    server.Serve("/update_quillora_en.txt", info);
    testsupport::TInstalledHost answers({mrYes});
    TCheckUpdateForm* form = Open();
    form->ContinueBtnClick(nullptr);
    ASSERT_EQ(answers.Shown.size(), 1u);
    EXPECT_EQ(answers.Shown[0].find("beta version of Quillora - 3.2.14.1 -") != std::string::npos, c.Asked);
    EXPECT_EQ(Spawned.size(), c.Opened ? 1u : 0u);
    if (c.Opened) {
      // The address is expected as the last argument of the spawned command, whatever program
      // comes first.
      EXPECT_EQ(Spawned[0].back(), c.Url);
    }
    form->Free();
  }
}

TEST_F(CheckUpdateFormTest, UpdateSavesThePackageAndRunsNothing) {
  Information(ThreeVersions);
  TServedFile package;
  package.Body = std::string(70000, 'p');
  Server.Serve("/files/setup.tar.gz", package);
  testsupport::TInstalledHost answers({mrOk});
  TCheckUpdateForm* form = Open();
  form->ContinueBtnClick(nullptr);
  // Zero means the dialog has not ended: it now shows the page of the found version and waits for
  // the update button.
  EXPECT_EQ(form->ModalResult, 0);
  EXPECT_TRUE(form->NewVerFoundLbl->ReadVisible());
  EXPECT_NE(form->NewVerFoundLbl->GetText().find("Version 3.2.16.0 of Quillora is available."), std::string::npos);
  const std::string details = form->DetailsMemo->GetText();
  EXPECT_LT(details.find("3.2.16.0"), details.find("3.2.15.0"));
  EXPECT_TRUE(form->UpdtBtn->ReadVisible());

  // The click returns while the transfer is still to be followed. The ticks in WatchUntilClosed
  // carry it to the end and close the dialog.
  form->UpdtBtnClick(nullptr);
  EXPECT_TRUE(form->ProgressBar->ReadVisible());
  WatchUntilClosed(form);
  EXPECT_EQ(form->ModalResult, mrOk);
  // Comparing the whole folder also shows that no partial file was left beside the package.
  EXPECT_EQ(DownloadFolderFiles(), std::vector<std::string>{"setup.tar.gz"});
  EXPECT_EQ(testsupport::ReadFile(Downloads / "setup.tar.gz"), package.Body);
  ASSERT_EQ(answers.Shown.size(), 1u);
  EXPECT_NE(answers.Shown[0].find((Downloads / "setup.tar.gz").string()), std::string::npos);
  EXPECT_TRUE(Spawned.empty());
}

TEST_F(CheckUpdateFormTest, AShortPackageIsDeletedAndReported) {
  Information(ThreeVersions);
  // With ShortBy at 500 the server announces 70500 bytes, sends 70000 and then breaks the
  // connection, so the client can tell that the package is incomplete.
  TServedFile package;
  package.Body = std::string(70000, 'p');
  package.ShortBy = 500;
  Server.Serve("/files/setup.tar.gz", package);
  // "The connection ... has been closed": Abort; then the cancel note.
  testsupport::TInstalledHost answers({mrAbort, mrOk});
  TCheckUpdateForm* form = Open();
  form->ContinueBtnClick(nullptr);
  form->UpdtBtnClick(nullptr);
  WatchUntilClosed(form);
  EXPECT_EQ(form->ModalResult, mrCancel);
  EXPECT_TRUE(DownloadFolderFiles().empty());
  ASSERT_EQ(answers.Shown.size(), 2u);
  EXPECT_NE(answers.Shown[0].find("has been closed"), std::string::npos);
  EXPECT_NE(answers.Shown[1].find("You just canceled updating"), std::string::npos);
  EXPECT_TRUE(Spawned.empty());
}

TEST_F(CheckUpdateFormTest, ClosingDuringTheDownloadAsksAndStopsIt) {
  Information(ThreeVersions);
  // At up to 4096 bytes a piece, 400000 bytes take 98 pieces, and 20 ms before each makes about
  // two seconds. That leaves time to ask to close while the transfer is still running.
  TServedFile package;
  package.Body = std::string(400000, 'p');
  package.PieceDelayMs = 20;
  Server.Serve("/files/setup.tar.gz", package);
  TCheckUpdateForm* form = Open();
  {
    testsupport::TInstalledHost answers;
    form->ContinueBtnClick(nullptr);
  }
  form->UpdtBtnClick(nullptr);
  // Waits up to about four seconds for the first bytes, so that the close request falls in the
  // middle of the transfer and not before it.
  for (int i = 0; i < 2000 && DownloadStatus().Received == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::vector<std::uint8_t> statesWhileAsked;
  {
    // No: the worker waited during the question and goes on after it.
    testsupport::TInstalledHost answers({mrNo});
    // OnAsk runs while the question is open, the one moment at which the pause can be seen. After
    // the answer the state has already moved on.
    answers.OnAsk = [&] { statesWhileAsked.push_back(GetDownloadState()); };
    // canClose starts as the opposite of the expected result here and in the next block, so a
    // handler that leaves it alone fails.
    bool canClose = true;
    form->FormCloseQuery(form, canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(answers.Shown.size(), 1u);
    EXPECT_NE(answers.Shown[0].find("Do you really want to abort updating Quillora?"), std::string::npos);
    EXPECT_EQ(GetDownloadState(), dsDownloading);
    EXPECT_TRUE(form->Downloading());
  }
  {
    testsupport::TInstalledHost answers({mrYes});
    answers.OnAsk = [&] { statesWhileAsked.push_back(GetDownloadState()); };
    bool canClose = false;
    form->FormCloseQuery(form, canClose);
    EXPECT_TRUE(canClose);
    // After Yes the download must already be over when the handler returns, so the form can be
    // freed right after.
    EXPECT_FALSE(form->Downloading());
  }
  EXPECT_EQ(statesWhileAsked, (std::vector<std::uint8_t>{dsPaused, dsPaused}));
  form->Free();
  EXPECT_TRUE(DownloadFolderFiles().empty());
}

}  // namespace
