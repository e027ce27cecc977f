// The backup settings on the headless back end over a folder of stamped
// backups, a foreign file and a link: trimming to fewer copies deletes each
// document's oldest, deleting chosen documents' backups, the questions the
// count and the sub-folder switch ask, and the folders refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "files/Backups.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/options/BackupFilesFrm.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own folder holding five stamped copies of Report.rtf, two of Notes.rtf (one
// in a sub-folder), an unstamped file and a link. The counts the tests expect follow from exactly
// this set, so adding or removing a file here changes them.
class BackupFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    Previous = SetMessageBoxHost(&Host);
    Options.Reset();
    // The trailing slash matters: file names are appended to Folder by plain concatenation. The
    // counter gives each test in the process a different folder name.
    Folder = testsupport::TempDir("backups-" + std::to_string(++Run)).string() + "/";
    OptionsHolder().BackupFolder = Folder;
    for (int day = 1; day <= 5; ++day) Touch("Report 26-01-0" + std::to_string(day) + " 1000.rtf");
    Touch("Notes 26-01-02 0930.rtf");
    Touch("sub/Notes 26-02-01 0800.rtf");
    Touch("readme.txt");
    // The link's name carries a stamp like a real backup's, yet Linked.rtf must not appear among
    // the backed-up documents and the link must not be deleted.
    fs::create_symlink(Folder + "readme.txt", Folder + "Linked 26-01-01 1000.rtf");
  }
  // Also frees forms left by a test that a failed ASSERT ended before its own Free call. The loop
  // ends only because freeing a form takes it out of App->Forms. The previous message box host
  // goes back in because Host dies with the fixture.
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    OptionsHolder().BackupFolder.clear();
    Options.Reset();
    SetMessageBoxHost(Previous);
    DoneControlsModule();
  }
  void Touch(const std::string& Name) {
    fs::create_directories(fs::path(Folder + Name).parent_path());
    std::ofstream(Folder + Name) << Name;
  }
  // symlink_status looks at the link itself, so a link counts as present even if its target is
  // gone.
  bool Exists(const std::string& Name) { return fs::exists(fs::symlink_status(Folder + Name)); }
  // The foreign file, the link and the folder itself survive every deletion.
  void ExpectForeignFilesKept() {
    EXPECT_TRUE(Exists("readme.txt"));
    EXPECT_TRUE(Exists("Linked 26-01-01 1000.rtf"));
    EXPECT_TRUE(fs::is_directory(Folder));
  }
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* Previous = nullptr;
  std::string Folder;
  static inline int Run = 0;
};

}  // namespace

TEST_F(BackupFiles, TrimmingKeepsEachDocumentsNewestCopies) {
  EXPECT_EQ(BackedUpDocuments(Folder), (std::vector<std::string>{"Notes.rtf", "Report.rtf"}));
  // Report.rtf has five copies and loses two; Notes.rtf has two, under the limit of three, and
  // loses none.
  EXPECT_EQ(TrimBackups(Folder, 3), 2);
  EXPECT_FALSE(Exists("Report 26-01-01 1000.rtf"));
  EXPECT_FALSE(Exists("Report 26-01-02 1000.rtf"));
  EXPECT_TRUE(Exists("Report 26-01-03 1000.rtf"));
  EXPECT_TRUE(Exists("sub/Notes 26-02-01 0800.rtf"));
  // The file named like a backup counts as one of Notes.rtf.
  EXPECT_EQ(TrimBackups(Folder, 1), 3);
  EXPECT_FALSE(Exists("Notes 26-01-02 0930.rtf"));
  EXPECT_TRUE(Exists("sub/Notes 26-02-01 0800.rtf"));
  ExpectForeignFilesKept();
  // Names match without regard to case. One Notes copy is left by now, the one in the sub-folder.
  EXPECT_EQ(DeleteBackups(Folder, {"notes.RTF"}), 1);
  EXPECT_FALSE(fs::exists(Folder + "sub"));  // emptied sub-folders go
  // An empty list means every document; here that is the last Report copy.
  EXPECT_EQ(DeleteBackups(Folder, {}), 1);
  ExpectForeignFilesKept();
}

TEST_F(BackupFiles, FewerCopiesAskBeforeTrimming) {
  TLoadSaveOptions o;
  // The field holds the index of the combo box row, not the number of copies: row 0 is one copy,
  // row 2 three, row 5 ten.
  o.Backup_MaxFiles = 5;  // 10 copies
  auto* form = CreateForm<TBackupFilesForm>(nullptr);
  form->Setup(o);
  EXPECT_TRUE(form->DelBtn->ReadEnabled());
  EXPECT_NE(form->SizeLbl->GetText().find("Disk space currently used by the backups: "), std::string::npos);
  // Cancel keeps the count and the files.
  Host.Answer = mrCancel;
  // The test sets the row and then calls the change handler itself. The later count of two
  // messages shows that each such pair asks just one question.
  form->CountCmbBx->SetItemIndex(2);
  form->ControlChange(form->CountCmbBx);
  EXPECT_EQ(form->LoadSave.Backup_MaxFiles, 5);
  EXPECT_EQ(form->CountCmbBx->GetItemIndex(), 5);
  EXPECT_TRUE(Exists("Report 26-01-01 1000.rtf"));
  // Yes: three copies a document are left.
  Host.Answer = mrYes;
  form->CountCmbBx->SetItemIndex(2);
  form->ControlChange(form->CountCmbBx);
  EXPECT_EQ(form->LoadSave.Backup_MaxFiles, 2);
  EXPECT_FALSE(Exists("Report 26-01-02 1000.rtf"));
  EXPECT_TRUE(Exists("Report 26-01-03 1000.rtf"));
  ASSERT_EQ(Host.Shown.size(), 2u);
  EXPECT_EQ(Host.Shown[0], "Quillora is about to remove excess backup files.\rWould you like to proceed?");
  // With sub-folders on, one copy a document asks to remove all backups.
  form->LoadSave.Flags |= 0x20;
  // The controls follow the changed flag only after the values are shown again.
  form->ShowValues();
  EXPECT_TRUE(form->SubFldrChkBx->ReadChecked());
  form->CountCmbBx->SetItemIndex(0);
  form->ControlChange(form->CountCmbBx);
  EXPECT_EQ(Host.Shown.back(),
            "Toggling this option will remove all current backup files.\rWould you like to proceed?");
  EXPECT_EQ(form->LoadSave.Backup_MaxFiles, 0);
  // One copy a document rules out sub-folders, so the box is cleared and disabled. Unlike
  // TrimBackups with 1, which keeps the newest copy, this change leaves no backup at all.
  EXPECT_FALSE(form->SubFldrChkBx->ReadChecked());
  EXPECT_FALSE(form->SubFldrChkBx->ReadEnabled());
  EXPECT_TRUE(BackedUpDocuments(Folder).empty());
  EXPECT_FALSE(form->DelBtn->ReadEnabled());
  ExpectForeignFilesKept();
  form->Free();
}

TEST_F(BackupFiles, TheDeleteDialogDeletesTheCheckedDocuments) {
  auto* form = CreateForm<TDelBackupFilesForm>(nullptr);
  form->Setup(Folder);
  ASSERT_EQ(form->DocsChkLstBx->Items->GetCount(), 2);
  EXPECT_FALSE(form->DeleteChecked());
  EXPECT_EQ(Host.Shown.back(), "Please specify documents whose backup files you want to delete.");
  // Rows follow the order of BackedUpDocuments: Notes.rtf is row 0, Report.rtf row 1.
  form->DocsChkLstBx->SetChecked(1, 1);  // Report.rtf
  EXPECT_TRUE(form->DeleteChecked());
  EXPECT_EQ(BackedUpDocuments(Folder), std::vector<std::string>{"Notes.rtf"});
  // A second Setup refills the list from the folder, where only Notes.rtf is left.
  form->Setup(Folder);
  form->SelectAllBtnClick(nullptr);
  EXPECT_TRUE(form->DeleteChecked());
  EXPECT_TRUE(BackedUpDocuments(Folder).empty());
  ExpectForeignFilesKept();
  form->Free();
}

TEST_F(BackupFiles, MovingTheFolderTakesOnlyTheBackups) {
  EXPECT_FALSE(BackupFolderProblem("/").empty());
  EXPECT_FALSE(BackupFolderProblem("/proc").empty());
  // An empty string means the folder is accepted, even though it does not exist yet.
  EXPECT_TRUE(BackupFolderProblem(Folder + "new").empty());
  auto* form = CreateForm<TBackupFilesForm>(nullptr);
  TLoadSaveOptions o;
  form->Setup(o);
  // The target lies inside the old folder. Backups keep their relative paths, so sub/ reappears
  // under moved/, while the foreign files stay behind.
  const std::string target = Folder + "moved/";
  ASSERT_TRUE(form->ChangeFolder(target, 2, false));
  // The new folder is in the global options as soon as ChangeFolder returns, with no further step
  // on the form.
  EXPECT_EQ(OptionsHolder().BackupFolder, target);
  EXPECT_TRUE(form->FolderChanged);
  EXPECT_TRUE(fs::exists(target + "Report 26-01-05 1000.rtf"));
  EXPECT_TRUE(fs::exists(target + "sub/Notes 26-02-01 0800.rtf"));
  EXPECT_FALSE(Exists("Report 26-01-05 1000.rtf"));
  EXPECT_FALSE(fs::exists(target + "readme.txt"));
  ExpectForeignFilesKept();
  form->Free();
}
