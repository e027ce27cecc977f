// The backup settings dialogs (see BackupFilesFrm.h).
#include "ui/dialogs/options/BackupFilesFrm.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/shell/URL.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "files/Backups.h"
#include "platform/files/Files.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/widgets/ValidationEdits.h"

namespace fs = std::filesystem;

// Runs the backup settings dialog and the two it opens: one deletes the backups of chosen
// documents, the other asks what happens to existing files when the folder changes. Settings are
// edited in the form's own LoadSave copy, which reaches the caller only on OK, while deleting,
// trimming and changing the folder take effect at once. A control's change goes through
// ControlChange into LoadSave, and ShowValues then redraws the controls from there. AfterLoad
// finds the controls, so it has to run before Setup, and Setup before the form is shown.
const char* const BackupIntervalNames[17] = {"1 minute",   "2 minutes",  "5 minutes", "10 minutes", "15 minutes",
                                             "20 minutes", "30 minutes", "45 minutes", "1 hour",    "2 hours",
                                             "3 hours",    "4 hours",    "5 hours",   "6 hours",    "9 hours",
                                             "12 hours",   "24 hours"};

namespace {

// Bits of the 16-bit Flags word; ControlChange sets and clears them one at a time, so the other
// bits in it survive.
constexpr std::uint16_t backupsOn = 0x0010, backupSubfolders = 0x0020;
constexpr const char* removeAllQuestion =
    "Toggling this option will remove all current backup files.\rWould you like to proceed?";
constexpr const char* trimQuestion = "Quillora is about to remove excess backup files.\rWould you like to proceed?";
// The position in this table, not the number shown, is what Backup_MaxFiles stores, so reordering
// it would change the meaning of saved settings.
const char* const countNames[BackupCountChoices] = {"1", "2", "3", "4", "6", "10", "20", "30", "50", "Max"};

// An empty name stays empty instead of turning into the root folder.
std::string withSlash(std::string Folder) {
  if (!Folder.empty() && Folder.back() != '/') Folder += '/';
  return Folder;
}

bool hasBackups(const std::string& Folder) { return !ListBackups(Folder).empty(); }

}  // namespace

std::string BackupFolderProblem(const std::string& Folder) {
  // An empty result means the folder is acceptable. Trailing slashes are dropped before the
  // comparison, so "/media/disk/" is recognised as the mount point "/media/disk" and refused; a
  // lone "/" survives the trimming and is refused as well.
  std::string f = Folder;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  if (f.empty() || f == "/" || GetMountPointOf(f) == f)
    return "Backups cannot be saved to a drive root. Please select another folder.";
  return std::string();
}

// ---- Backup Files

const TClassInfo& TBackupFilesForm::StaticClass() {
  static const TClassInfo info{"TBackupFilesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TBackupFilesForm::TBackupFilesForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
  RegisterMethod("ChooseFldrBtnClick", TNotifyEvent([this](TObject* s) { ChooseFldrBtnClick(s); }));
  RegisterMethod("ViewBtnClick", TNotifyEvent([this](TObject* s) { ViewBtnClick(s); }));
  RegisterMethod("DelBtnClick", TNotifyEvent([this](TObject* s) { DelBtnClick(s); }));
}

void TBackupFilesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  BackupChkBx = FindComponentAs<TCheckBox>("BackupChkBx");
  IntervalCmbBx = FindComponentAs<TComboBox>("IntervalCmbBx");
  FldrEdt = FindComponentAs<TEdit>("FldrEdt");
  CountCmbBx = FindComponentAs<TComboBox>("CountCmbBx");
  SubFldrChkBx = FindComponentAs<TCheckBox>("SubFldrChkBx");
  AmountTrkBr = FindComponentAs<TTrackBar>("AmountTrkBr");
  AmountUpDnEdt = FindComponentAs<TUpDownEdit>("AmountUpDnEdt");
  SizeLbl = FindComponentAs<TLabel>("SizeLbl");
  DelBtn = FindComponentAs<TButton>("DelBtn");
  SetHelpId(31000);
  for (const char* n : BackupIntervalNames) IntervalCmbBx->Items->Add(n);
  for (const char* n : countNames) CountCmbBx->Items->Add(n);
}

// Asks for the folder afresh on each call and ends it with a slash, which ChangeFolder counts on
// when it cuts paths.
std::string TBackupFilesForm::Folder() const {
  std::string folder;
  GetBackupFolder(folder);
  return withSlash(folder);
}

void TBackupFilesForm::Setup(const TLoadSaveOptions& Source) {
  LoadSave = Source;
  const std::string folder = Folder();
  // Created before its disk and size are measured, with access for its owner alone. The slider's
  // range has to be set before ShowValues places the slider.
  CreateFolderPath(folder, 0700);
  FldrEdt->SetText(folder);
  FldrEdt->Hint = folder;
  SetAmountRange();
  UpdateSize();
  ShowValues();
}

void TBackupFilesForm::SetAmountRange() {
  std::uint64_t freeBytes = 0, total = 0;
  std::uint32_t cluster = 0;
  std::string folder = Folder();
  if (!GetDiskFreeSpaceOf(folder, freeBytes, total, cluster)) GetDiskFreeSpaceOf("/", freeBytes, total, cluster);
  // The limit is a fifth of the whole disk in megabytes, not of the free space: 512000 MB gives
  // 102400, with a tick every 10240. A total of 0 still yields the range 1 to 2.
  const auto maxMb = static_cast<std::int32_t>(std::clamp<std::uint64_t>(total / 1048576 / 5, 2, 0x7FFFFFFF));
  AmountTrkBr->SetParams(std::clamp(LoadSave.Backup_MaxAmount, 1, maxMb), 1, maxMb);
  AmountTrkBr->WriteFrequency(std::max(1, maxMb / 10));
  AmountTrkBr->WriteLineSize(std::max(1, maxMb / 20));
  AmountTrkBr->WritePageSize(std::max(1, maxMb / 3));
  AmountUpDnEdt->WriteMin(1);
  AmountUpDnEdt->WriteMax(maxMb);
}

void TBackupFilesForm::UpdateSize() {
  const std::string folder = Folder();
  SizeLbl->SetText("Disk space currently used by the backups: " + FormatByteSize(GetFolderDiskSize(folder)));
  DelBtn->WriteEnabled(hasBackups(folder));
}

void TBackupFilesForm::ShowValues() {
  // Writing the controls can raise their change events; while the flag is set ControlChange
  // ignores them, so a half-updated dialog is not read back into LoadSave.
  Showing = true;
  const bool on = (LoadSave.Flags & backupsOn) != 0;
  BackupChkBx->WriteChecked(on);
  IntervalCmbBx->SetItemIndex(std::clamp(LoadSave.Backup_MinDiff, 0, 16));
  IntervalCmbBx->WriteEnabled(on);
  const std::int32_t count = std::clamp(LoadSave.Backup_MaxFiles, 0, BackupCountChoices - 1);
  CountCmbBx->SetItemIndex(count);
  // With count index 0 the box is shown cleared and disabled, but the flag in LoadSave stays, so
  // choosing a higher count brings the tick back.
  SubFldrChkBx->WriteChecked((LoadSave.Flags & backupSubfolders) && count > 0);
  SubFldrChkBx->WriteEnabled(count > 0);
  AmountTrkBr->WritePosition(LoadSave.Backup_MaxAmount);
  // Text that is not valid is left alone, so an entry still being typed is not replaced.
  if (AmountUpDnEdt->IsValid() || AmountUpDnEdt->GetText().empty()) AmountUpDnEdt->WriteValue(LoadSave.Backup_MaxAmount);
  Showing = false;
}

// Takes one control's new state into LoadSave, then redraws them all from it. That last step also
// undoes a refused choice on screen and brings slider and amount field together.
void TBackupFilesForm::ControlChange(TObject* Sender) {
  if (Showing) return;
  const std::string folder = Folder();
  if (Sender == BackupChkBx) {
    LoadSave.Flags = static_cast<std::uint16_t>(BackupChkBx->ReadChecked() ? LoadSave.Flags | backupsOn
                                                                           : LoadSave.Flags & ~backupsOn);
  } else if (Sender == IntervalCmbBx) {
    if (IntervalCmbBx->GetItemIndex() >= 0) LoadSave.Backup_MinDiff = IntervalCmbBx->GetItemIndex();
  } else if (Sender == CountCmbBx) {
    const std::int32_t n = CountCmbBx->GetItemIndex();
    const bool subfolders = (LoadSave.Flags & backupSubfolders) != 0;
    if (n < 0) {
    } else if (n >= LoadSave.Backup_MaxFiles || !hasBackups(folder)) {
      // A higher count, or any count while there are no backups, costs no files and needs no
      // question.
      LoadSave.Backup_MaxFiles = n;
    } else if (n != 0 || !subfolders) {
      // Lowering from index 5 to 2, that is from 10 files to 3, trims at once after a Yes; on
      // Cancel nothing is stored.
      if (ShowMessageBox(trimQuestion, mkConfirmation, MsgButton(mbYes) | MsgButton(mbCancel)) == mrYes) {
        LoadSave.Backup_MaxFiles = n;
        TrimBackups(folder, BackupMaxFiles(n));
        UpdateSize();
      }
    } else if (ShowMessageBox(removeAllQuestion, mkConfirmation, MsgButton(mbYes) | MsgButton(mbCancel)) == mrYes) {
      // Index 0 with sub-folders on removes all backups instead of trimming them. The empty list
      // of names stands for every document.
      LoadSave.Backup_MaxFiles = n;
      DeleteBackups(folder, {});
      UpdateSize();
    }
  } else if (Sender == SubFldrChkBx) {
    const bool wanted = SubFldrChkBx->ReadChecked();
    // The layout switches only when no backups are in the way, either because there were none or
    // because the user agreed to delete them.
    bool take = !hasBackups(folder);
    if (!take &&
        ShowMessageBox(removeAllQuestion, mkConfirmation, MsgButton(mbYes) | MsgButton(mbCancel)) == mrYes) {
      DeleteBackups(folder, {});
      UpdateSize();
      take = true;
    }
    if (take)
      LoadSave.Flags = static_cast<std::uint16_t>(wanted ? LoadSave.Flags | backupSubfolders
                                                         : LoadSave.Flags & ~backupSubfolders);
  } else if (Sender == AmountTrkBr) {
    LoadSave.Backup_MaxAmount = AmountTrkBr->ReadPosition();
  } else if (Sender == AmountUpDnEdt) {
    if (AmountUpDnEdt->IsValid() && !AmountUpDnEdt->GetText().empty())
      LoadSave.Backup_MaxAmount = AmountUpDnEdt->ReadValue();
  }
  ShowValues();
}

// Action is 0 to leave the files, 1 to copy and 2 to move them. The setting is written only after
// the files are through, so a failure returns false with the old folder still in force.
bool TBackupFilesForm::ChangeFolder(const std::string& Chosen, std::int32_t Action, bool Overwrite) {
  const std::string from = Folder();
  const std::string to = withSlash(Chosen);
  if (!CreateFolderPath(to, 0700)) {
    ShowError(FormatMessage("Cannot create folder \"%s\".", to));
    return false;
  }
  if (Action == 1 || Action == 2) {
    // Only the stamped backups travel, each to the same place below the new folder.
    for (const TBackupFile& f : ListBackups(from)) {
      // The old folder ends in a slash, so below "/home/b/" the file "/home/b/x/y" is cut to "x/y"
      // and can be appended to the new one.
      const std::string relative = f.Path.substr(from.size());
      const std::string target = to + relative;
      CreateFolderPath(ExtractFilePath(target), 0700);
      std::error_code ec;
      // A file skipped here also stays in the old folder when moving, as nothing has been copied.
      if (fs::exists(target, ec) && !Overwrite) continue;
      const auto options = fs::copy_options::overwrite_existing;
      if (!fs::copy_file(f.Path, target, options, ec) || ec) {
        ShowError(FormatMessage("Cannot create file \"%s\".", target));
        return false;
      }
      // Deleted only once its copy succeeded. Copying and deleting also works between file
      // systems, where a plain rename would fail.
      if (Action == 2) fs::remove(f.Path, ec);
    }
    // The moved files' old sub-folders go when they are empty (the new
    // folder may lie inside the old one: nothing else is deleted).
    if (Action == 2) TrimBackups(from, 0x7FFFFFFF);
  }
  // Takes effect at once rather than with OK, and ahead of the calls below, which work out range
  // and size from the folder again.
  OptionsHolder().BackupFolder = to;
  FldrEdt->SetText(to);
  FldrEdt->Hint = to;
  FolderChanged = true;
  if (TDlgButton* cancel = Buttons->ButtonsByKind[dbCancel]) cancel->SetText("Close");
  SetAmountRange();
  UpdateSize();
  ShowValues();
  return true;
}

void TBackupFilesForm::ChooseFldrBtnClick(TObject*) {
  const std::string current = Folder();
  std::string chosen = current;
  // Asks again after an unsuitable choice, starting from it; cancelling or picking the current
  // folder changes nothing.
  for (;;) {
    if (!BrowseForFolder("Choose a folder for your backups:", chosen)) return;
    if (withSlash(chosen) == current) return;
    const std::string problem = BackupFolderProblem(chosen);
    if (problem.empty()) break;
    ShowWarning(problem);
  }
  std::int32_t action = 0;
  bool overwrite = false;
  // Without backups there is nothing to carry over, so the question is left out and action stays
  // 0.
  if (hasBackups(current) && !ShowChangeSystemFolderDialog(action, overwrite)) return;
  ChangeFolder(chosen, action, overwrite);
}

void TBackupFilesForm::ViewBtnClick(TObject*) {
  if (OptionsHooks().ExecuteCommand) OptionsHooks().ExecuteCommand(122);
}

void TBackupFilesForm::DelBtnClick(TObject*) {
  if (!hasBackups(Folder())) return;
  auto* form = CreateForm<TDelBackupFilesForm>(nullptr);
  try {
    form->Setup(Folder());
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  UpdateSize();
}

void TBackupFilesForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  // After the folder moved, "Close" keeps the changes: it closes as OK.
  if (button && button->Kind == dbCancel && FolderChanged) button = Buttons->ButtonsByKind[dbOK];
  if (button && button->Kind != dbOK) return;
  // An invalid amount keeps the dialog open; an empty one is let through, as LoadSave still holds
  // the last amount taken.
  if (!AmountUpDnEdt->GetText().empty() && !AmountUpDnEdt->IsValid()) {
    AmountUpDnEdt->ReportInvalid();
    ModalResult = 0;
    return;
  }
  // Set explicitly because a press of "Close" arrives with the cancel button as Sender.
  ModalResult = 1;
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowBackupFilesDialog(TLoadSaveOptions& LoadSave) {
  auto* form = CreateForm<TBackupFilesForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(LoadSave);
    ok = form->RunModal() == 1;
    // Only here do the edited settings reach the caller; without OK its structure is untouched.
    if (ok) LoadSave = form->LoadSave;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

// ---- Delete Backup Files

const TClassInfo& TDelBackupFilesForm::StaticClass() {
  static const TClassInfo info{"TDelBackupFilesForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TDelBackupFilesForm::TDelBackupFilesForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("SelectAllBtnClick", TNotifyEvent([this](TObject* s) { SelectAllBtnClick(s); }));
}

void TDelBackupFilesForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  DocsChkLstBx = FindComponentAs<TCheckListBox>("DocsChkLstBx");
  if (TDlgButton* ok = Buttons->ButtonsByKind[dbOK]) ok->SetText("Delete");
}

void TDelBackupFilesForm::Setup(const std::string& BackupFolder) {
  Folder = BackupFolder;
  TStrings& items = *DocsChkLstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (const std::string& name : BackedUpDocuments(Folder)) items.Add(name);
  items.EndUpdate();
  for (std::int32_t i = 0; i < items.GetCount(); ++i) DocsChkLstBx->SetChecked(i, 0);
}

void TDelBackupFilesForm::SelectAllBtnClick(TObject*) {
  for (std::int32_t i = 0; i < DocsChkLstBx->Items->GetCount(); ++i) DocsChkLstBx->SetChecked(i, 1);
  DocsChkLstBx->Invalidate();
}

bool TDelBackupFilesForm::DeleteChecked() {
  std::vector<std::string> names;
  const std::int32_t n = DocsChkLstBx->Items->GetCount();
  for (std::int32_t i = 0; i < n; ++i)
    if (DocsChkLstBx->GetChecked(i)) names.push_back(DocsChkLstBx->Items->Get(i));
  // Has to come before the deletion, where an empty list would mean every document.
  if (names.empty()) {
    ShowInformation("Please specify documents whose backup files you want to delete.");
    return false;
  }
  // All documents ticked are passed as the empty list: 3 of 3 become {}, while 2 of 3 go by name.
  DeleteBackups(Folder, static_cast<std::int32_t>(names.size()) == n ? std::vector<std::string>{} : names);
  return true;
}

void TDelBackupFilesForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  // False means nothing was ticked; the result 0 keeps the dialog open for another try.
  if (!DeleteChecked()) {
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// ---- Quillora System Folders

const TClassInfo& TChangeSysFolderFrm::StaticClass() {
  static const TClassInfo info{"TChangeSysFolderFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TChangeSysFolderFrm::TChangeSysFolderFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("RadBtnClick", TNotifyEvent([this](TObject* s) { RadBtnClick(s); }));
}

void TChangeSysFolderFrm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  IgnoreRadBtn = FindComponentAs<TRadioButton>("IgnoreRadBtn");
  CopyRadBtn = FindComponentAs<TRadioButton>("CopyRadBtn");
  MoveRadBtn = FindComponentAs<TRadioButton>("MoveRadBtn");
  OverwriteChkBx = FindComponentAs<TCheckBox>("OverwriteChkBx");
  FindComponentAs<TLabel>("TextLbl")->SetText(
      "You are changing the location of one of the system folders of Quillora.\r\rFiles present in the current "
      "Quillora system folder can be either ignored, copied, or moved to the new folder. Please specify which "
      "action should be taken:");
}

void TChangeSysFolderFrm::RadBtnClick(TObject*) { OverwriteChkBx->WriteEnabled(!IgnoreRadBtn->ReadChecked()); }

bool ShowChangeSystemFolderDialog(std::int32_t& Action, bool& Overwrite) {
  auto* form = CreateForm<TChangeSysFolderFrm>(nullptr);
  bool ok = false;
  try {
    ok = form->RunModal() == 1;
    if (ok) {
      Action = form->MoveRadBtn->ReadChecked() ? 2 : form->CopyRadBtn->ReadChecked() ? 1 : 0;
      // The box can still be ticked while disabled, so it counts only with copy or move. On Cancel
      // both results keep the caller's values.
      Overwrite = Action != 0 && form->OverwriteChkBx->ReadChecked();
    }
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
