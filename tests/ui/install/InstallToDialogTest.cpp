// The installation dialog on the headless back end over a scripted mount
// table (a fixed disk and a memory stick in a temporary folder): the
// destination rules, drives plugged in and taken out, a whole installation
// of a portable copy on the computer (files, log, launcher, the settings
// handed over), Ignore on a file that cannot be written, closing while the
// copy runs, and a folder that cannot be made.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/shell/Shell.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/update/DriveControls.h"
#include "ui/dialogs/update/InstallToForm.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"

namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& Path, const std::string& Bytes = "x") {
  fs::create_directories(Path.parent_path());
  std::ofstream(Path, std::ios::binary) << Bytes;
}

class InstallToDialog : public ::testing::Test {
 protected:
  fs::path Root = testsupport::TempDir("install-dialog");
  std::string Fixed, Stick;
  bool StickPlugged = true;
  testsupport::TRecordingHost Host;
  TMessageBoxHost* Previous = nullptr;
  TDriveSource SavedSource;
  std::vector<std::pair<std::string, std::string>> SavedEnv;
  std::vector<std::vector<std::string>> Spawned;

  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    // The temporary folder is chosen once per process: the private one, not
    // one inside a portable copy that a test deletes.
    GetTempFolder();
    Fixed = (Root / "disk").string();
    Stick = (Root / "media/STICK").string();
    fs::create_directories(Fixed);
    fs::create_directories(Stick);
    SavedSource = DriveSource();
    DriveSource().MountTable = [this] {
      std::string t = "proc /proc proc rw 0 0\n/dev/sda1 " + Fixed + " ext4 rw 0 0\n";
      if (StickPlugged) t += "/dev/sdb1 " + Stick + " vfat rw 0 0\n";
      return t;
    };
    DriveSource().DriveType = [](const TMountEntry& M) { return M.Device == "/dev/sdb1" ? DRIVE_REMOVABLE : DRIVE_FIXED; };
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* old = std::getenv(v);
      SavedEnv.emplace_back(v, old ? old : "");
    }
    setenv("HOME", (Fixed + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (Fixed + "/home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Fixed + "/home/.config").c_str(), 1);
    fs::create_directories(Fixed + "/home/.local/share");
    SetShellSpawner([this](const std::vector<std::string>& Argv, const std::string&) {
      Spawned.push_back(Argv);
      return 0;
    });
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    SetShellSpawner({});
    SetPortableInstallation(false, "");
    SetProgramInstallFolder("");
    DriveSource() = SavedSource;
    for (const auto& [name, value] : SavedEnv) setenv(name.c_str(), value.c_str(), 1);
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  TInstallToForm* Open(bool Portable) {
    auto* form = CreateForm<TInstallToForm>(nullptr);
    form->SetMode(Portable);
    form->NextBtnClick(nullptr);
    return form;
  }
  static TDlgButton* Install(TInstallToForm* F) { return F->Buttons->ButtonsByKind[dbOK]; }
  static std::string Typed(TInstallToForm* F, const std::string& Text) {
    F->DestDirEdt->SetText(Text);
    F->NormalizeDestination();
    return F->DestDirEdt->GetText();
  }
  // Plays the worker's timer until the dialog ends.
  static void RunToEnd(TInstallToForm* F) {
    for (int i = 0; i < 4000 && F->ModalResult == 0; ++i) {
      F->InstallWatchTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(InstallToDialog, ARemovableCopyGoesIntoAQuilloraFolderOnTheStick) {
  TInstallToForm* f = Open(false);
  EXPECT_EQ(f->GetText(), "Install to Removable Drive");
  ASSERT_EQ(f->DestDirCmbBx->Drives.size(), 1u);  // the fixed disk is not offered
  EXPECT_EQ(f->DestDirCmbBx->Drive, Stick);
  EXPECT_EQ(f->DestDirEdt->GetText(), Stick + "/Quillora");
  EXPECT_TRUE(Install(f)->ReadEnabled());
  struct TCase {
    std::string Typed, Normal;
  };
  for (const TCase& c : {TCase{Stick, Stick + "/Quillora"}, TCase{"  " + Stick + "/Apps/  ", Stick + "/Apps"},
                         TCase{"Apps/Q/", Stick + "/Apps/Q"},
                         // a folder on the fixed disk is taken on the stick instead
                         TCase{Fixed + "/tools", Stick + "/tools"}})
    EXPECT_EQ(Typed(f, c.Typed), c.Normal) << c.Typed;
}

TEST_F(InstallToDialog, OnAPortableCopyAFolderOnTheStickMovesToTheFixedDisk) {
  TInstallToForm* f = Open(true);
  EXPECT_EQ(f->GetText(), "Install to PC");
  ASSERT_EQ(f->DestDirCmbBx->Drives.size(), 1u);
  EXPECT_EQ(f->DestDirCmbBx->Drive, Fixed);
  // The folder list opens in the user's data folder, which gets a Quillora folder.
  EXPECT_EQ(f->DestDirLstBx->Directory, Fixed + "/home/.local/share");
  EXPECT_EQ(f->DestDirEdt->GetText(), Fixed + "/home/.local/share/Quillora");
  EXPECT_EQ(Typed(f, Stick + "/foo"), Fixed + "/foo");
  // The user's data folder, like a drive's root, gets a Quillora folder.
  EXPECT_EQ(Typed(f, Fixed + "/home/.local/share"), Fixed + "/home/.local/share/Quillora");
}

TEST_F(InstallToDialog, TheStickTakenOutAndPluggedInAgain) {
  TInstallToForm* f = Open(false);
  StickPlugged = false;
  f->DriveWatchTick();
  EXPECT_NE(f->DestLbl->GetText().find("Please connect a removable drive to your computer."), std::string::npos);
  EXPECT_FALSE(Install(f)->ReadEnabled());
  EXPECT_FALSE(f->DestDirLstBx->ReadVisible());
  StickPlugged = true;
  f->DriveWatchTick();
  EXPECT_EQ(f->DestDirCmbBx->Drive, Stick);
  EXPECT_TRUE(Install(f)->ReadEnabled());
  EXPECT_EQ(f->DestLbl->GetText().find("Please connect"), std::string::npos);
}

// A portable copy installs itself: its data folder's subfolders and loose
// files go to the documents folder (not the settings file, not ".tmp"), the
// program and hyphenation module to the installation folder; the log names
// what the uninstaller removes; the new copy is started to take the settings.
TEST_F(InstallToDialog, APortableCopyInstallsItselfOnTheComputer) {
  const fs::path app = fs::path(Stick) / "app", data = app / "Quillora";
  writeFile(app / "quillora", "program");
  writeFile(data / "Hyphenation.dat", "hyph");
  writeFile(data / "Spellcheck/mine.tlx", "pear\n");
  writeFile(data / "Normal.rtf", "{\\rtf1}");
  writeFile(data / "Quillora.ini", "[x]");
  writeFile(data / "scratch.tmp", "t");
  SetProgramInstallFolder(app.string());
  SetPortableInstallation(true, data.string() + "/");
  TInstallToForm* f = Open(true);
  const std::string dest = Fixed + "/home/.local/share/Quillora";
  f->DestDirEdt->SetText(dest);
  Host.Shown.clear();
  f->DlgButtonClick(Install(f));
  ASSERT_NE(f->Worker, nullptr);
  RunToEnd(f);
  EXPECT_EQ(f->ModalResult, mrOk);
  const fs::path docs = fs::path(Fixed) / "home/Quillora";
  EXPECT_EQ(testsupport::ReadFile(docs / "Spellcheck/mine.tlx"), "pear\n");
  EXPECT_TRUE(fs::exists(docs / "Normal.rtf"));
  EXPECT_FALSE(fs::exists(docs / "Quillora.ini"));
  EXPECT_FALSE(fs::exists(docs / "scratch.tmp"));
  EXPECT_FALSE(fs::exists(docs / "Hyphenation.dat"));
  EXPECT_EQ(testsupport::ReadFile(dest + "/quillora"), "program");
  EXPECT_EQ(testsupport::ReadFile(dest + "/Quillora/Hyphenation.dat"), "hyph");
  const std::string launcher = Fixed + "/home/.local/bin/quillora";
  EXPECT_EQ(fs::read_symlink(launcher), dest + "/quillora");
  const std::string log = testsupport::ReadFile(dest + "/Install.log");
  for (const std::string& line :
       {"Shortcut: " + launcher, "File Copy: " + dest + "/quillora", "File Copy: " + dest + "/Quillora/Hyphenation.dat"})
    EXPECT_NE(log.find(line + "\n"), std::string::npos) << line;
  ASSERT_EQ(Spawned.size(), 1u);
  ASSERT_EQ(Spawned[0].size(), 6u);
  EXPECT_EQ(Spawned[0], SettingsHandOverArgs(dest + "/quillora", Spawned[0][3]));
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back().rfind("A non-portable copy of Quillora has been successfully installed", 0), 0u);
}

// A file that cannot be written is asked about; Ignore goes on to the end.
TEST_F(InstallToDialog, IgnoreOnAFileThatCannotBeWrittenGoesOn) {
  const fs::path app = fs::path(Stick) / "app", data = app / "Quillora";
  writeFile(app / "quillora", "program");
  writeFile(data / "Normal.rtf", "{\\rtf1}");
  writeFile(data / "Other.rtf", "{\\rtf1}");
  // A folder with something in it stands where Normal.rtf would go.
  writeFile(fs::path(Fixed) / "home/Quillora/Normal.rtf/inside");
  SetProgramInstallFolder(app.string());
  SetPortableInstallation(true, data.string() + "/");
  TInstallToForm* f = Open(true);
  std::vector<std::string> questions;
  Host.IsQuestion = [](const TMessageDlgInfo& M) { return M.Text.rfind("Error writing file", 0) == 0; };
  Host.Answer = mrIgnore;
  Host.OnAsk = [&] {
    if (!Host.IsQuestion(MessageRequest)) return;
    questions.push_back(MessageRequest.Text);
    // The timer ticks on while the question is up: it is not asked twice.
    f->InstallWatchTick();
  };
  f->DestDirEdt->SetText(Fixed + "/apps/Q");
  f->DlgButtonClick(Install(f));
  RunToEnd(f);
  EXPECT_EQ(f->ModalResult, mrOk);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Error writing file \"" + Fixed + "/home/Quillora/Normal.rtf\".");
  EXPECT_TRUE(fs::exists(fs::path(Fixed) / "home/Quillora/Other.rtf"));
  EXPECT_EQ(f->Status.Copied, f->EntryCount);
  EXPECT_EQ(f->ProgressBar->ReadPosition(), static_cast<std::int32_t>(f->EntryCount * 110 / 100));
}

TEST_F(InstallToDialog, ClosingWhileCopyingAsksAndAbortStops) {
  TInstallToForm* f = Open(false);
  for (TModalResult answer : {mrNo, mrAbort}) {
    f->Status.State = isCopying;
    TInstallState seen = isIdle;
    Host.Answer = answer;
    Host.OnAsk = [&] {
      EXPECT_EQ(MessageRequest.Text, "Are you sure that you want to abort the installation?");
      seen = f->Status.State;  // paused while the question is up
    };
    bool canClose = true;
    f->FormCloseQuery(nullptr, canClose);
    EXPECT_EQ(seen, isPaused);
    EXPECT_EQ(canClose, answer == mrAbort);
    EXPECT_EQ(f->Status.State, answer == mrAbort ? isAborted : isCopying);
  }
}

TEST_F(InstallToDialog, AFolderThatCannotBeMadeKeepsTheDialogOnItsPage) {
  TInstallToForm* f = Open(false);
  writeFile(fs::path(Stick) / "file");
  f->DestDirEdt->SetText(Stick + "/file/sub");
  f->DlgButtonClick(Install(f));
  EXPECT_EQ(f->Worker, nullptr);
  EXPECT_EQ(f->ModalResult, 0);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back(), "Cannot create folder \"" + Stick + "/file/sub\".");
}

}  // namespace
