#pragma once
// The backup settings: "Backup Files" (whether and how often backups are
// made, the folder, a sub-folder per document, copies per document, disk
// space), "Delete Backup Files" (the backups of chosen documents) and
// "Quillora System Folders" (what happens to the files of a folder that
// moves). Only stamped backup files are ever trimmed, deleted, copied or
// moved (files/Backups.h); other files and the folder itself stay.
#include <cstdint>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "ui/framework/forms/FormBases.h"

class TButton;
class TCheckBox;
class TCheckListBox;
class TComboBox;
class TEdit;
class TLabel;
class TRadioButton;
class TTrackBar;
class TUpDownEdit;

extern const char* const BackupIntervalNames[17];
constexpr std::int32_t BackupCountChoices = 10;

// Why Folder cannot hold backups ("" when it can): the file system's root
// and mount points (drive roots) are refused.
std::string BackupFolderProblem(const std::string& Folder);

class TBackupFilesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TBackupFilesForm(TComponent* AOwner);
  void AfterLoad() override;
  TCheckBox* BackupChkBx = nullptr;
  TComboBox* IntervalCmbBx = nullptr;
  TEdit* FldrEdt = nullptr;
  TComboBox* CountCmbBx = nullptr;
  TCheckBox* SubFldrChkBx = nullptr;
  TTrackBar* AmountTrkBr = nullptr;
  TUpDownEdit* AmountUpDnEdt = nullptr;
  TLabel* SizeLbl = nullptr;
  TButton* DelBtn = nullptr;
  TLoadSaveOptions LoadSave;
  // The folder moved: Cancel became "Close" and closes with OK.
  bool FolderChanged = false;

  void Setup(const TLoadSaveOptions& Source);
  std::string Folder() const;
  void ShowValues();
  void UpdateSize();
  void SetAmountRange();
  // Takes Folder as the backup folder, with the copy or move of its backups.
  bool ChangeFolder(const std::string& NewFolder, std::int32_t Action, bool Overwrite);
  void ControlChange(TObject* Sender);
  void ChooseFldrBtnClick(TObject* Sender);
  void ViewBtnClick(TObject* Sender);
  void DelBtnClick(TObject* Sender);
  void DlgButtonClick(TObject* Sender) override;

 private:
  bool Showing = false;
};

class TDelBackupFilesForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TDelBackupFilesForm(TComponent* AOwner);
  void AfterLoad() override;
  TCheckListBox* DocsChkLstBx = nullptr;
  std::string Folder;
  void Setup(const std::string& BackupFolder);
  void SelectAllBtnClick(TObject* Sender);
  // Deletes the checked documents' backups; false (with the message) when none is checked.
  bool DeleteChecked();
  void DlgButtonClick(TObject* Sender) override;
};

class TChangeSysFolderFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TChangeSysFolderFrm(TComponent* AOwner);
  void AfterLoad() override;
  TRadioButton* IgnoreRadBtn = nullptr;
  TRadioButton* CopyRadBtn = nullptr;
  TRadioButton* MoveRadBtn = nullptr;
  TCheckBox* OverwriteChkBx = nullptr;
  void RadBtnClick(TObject* Sender);
};

// Action 0 ignore, 1 copy, 2 move; true on OK.
bool ShowChangeSystemFolderDialog(std::int32_t& Action, bool& Overwrite);
// Runs "Backup Files" on LoadSave (written back on OK); true on OK.
bool ShowBackupFilesDialog(TLoadSaveOptions& LoadSave);
