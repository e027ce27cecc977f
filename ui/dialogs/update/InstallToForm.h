#pragma once
// "Install to Removable Drive" (an installed copy makes a portable one) and
// "Install to PC" (a portable copy installs itself on this computer): an
// introduction, the choice of drive and folder, then the copy on a worker
// thread with a progress bar (ui/shell/InstallTo.h). The form's timers serve
// the worker (its questions, its progress, its end) and, for a portable copy
// being made, look every second for removable drives plugged in or taken out.
#include <cstdint>
#include <memory>
#include <string>

#include "ui/framework/forms/FormBases.h"
#include "ui/shell/InstallTo.h"

class TDirectoryListBox;
class TDriveComboBox;
class TEdit;
class TLabel;
class TPaintBox;
class TProgressBar;
class TButton;

// Timer 1 watches the worker, timer 2 the drives.
constexpr UINT_PTR InstallWatchTimer = 1;
constexpr UINT_PTR DriveWatchTimer = 2;

class TInstallToForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TInstallToForm(TComponent* AOwner);
  void AfterLoad() override;

  TPaintBox* Img = nullptr;
  TLabel *IntroLbl = nullptr, *DestLbl = nullptr, *PSLbl = nullptr, *ProgressLbl = nullptr;
  TDriveComboBox* DestDirCmbBx = nullptr;
  TEdit* DestDirEdt = nullptr;
  TDirectoryListBox* DestDirLstBx = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TButton* NextBtn = nullptr;

  // This copy is portable: the dialog installs on the computer.
  bool Portable = false;
  // Where a computer installation goes by default (the user's data folder).
  std::string ProgramFilesFolder;
  // The installation folder, with a trailing "/", once Install was chosen.
  std::string Dest;
  TInstallThreadStatus Status;
  std::unique_ptr<TInstallThread> Worker;
  std::size_t EntryCount = 0;

  // Sets the texts of the direction (Portable).
  void SetMode(bool APortable);
  void NextBtnClick(TObject* Sender);
  void UpdateDestination();
  void DestDirLstBxChange(TObject* Sender);
  void NormalizeDestination();
  // Timer 2: rebuilds the drive list when drives came or went.
  void DriveWatchTick();
  // Timer 1: the worker's progress, question or end.
  void InstallWatchTick();
  // Install: checks the folder, builds the copy lists and starts the worker.
  void DlgButtonClick(TObject* Sender) override;
  void FormCloseQuery(TObject* Sender, bool& CanCloseNow);
  void ImgPaint(TObject* Sender);

 protected:
  void Dispatch(TMessage& Message) override;
  void BeforeDestruction() override;

 private:
  bool startInstall();
  void finishInstall();
  void stopTimers();
  std::string settingsFile_;
  bool asking_ = false, ended_ = false;
};

// The dialog, modal, in the direction the running copy asks.
void RunInstallToDialog();
void InstallInstallToDialog();
