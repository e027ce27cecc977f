#pragma once
// "Check for Updates": asks the update server whether a newer release exists,
// shows what changed, and fetches the update package on a worker thread with
// a progress bar while the user can still cancel. The package is saved in
// the user's download folder and the user is told where; nothing downloaded
// is ever run. The form's timer serves the worker's questions and notices its
// end (ui/shell/HttpDownload.h).
#include <atomic>
#include <string>
#include <thread>

#include "ui/framework/forms/FormBases.h"

class TBevel;
class TButton;
class TCheckBox;
class TImage;
class TLabel;
class TMemo;
class TProgressBar;

// The timer that watches the download.
constexpr UINT_PTR UpdateWatchTimer = 6;

class TCheckUpdateForm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TCheckUpdateForm(TComponent* AOwner);
  ~TCheckUpdateForm() override = default;
  void AfterLoad() override;

  TImage* LogoImg = nullptr;
  TLabel* IntroLbl = nullptr;
  TCheckBox* AutoCheckChkBx = nullptr;
  TLabel* NewVerFoundLbl = nullptr;
  TMemo* DetailsMemo = nullptr;
  TLabel* UpdtPromptLbl = nullptr;
  TLabel* PreparingLbl = nullptr;
  TProgressBar* ProgressBar = nullptr;
  TButton* ContinueBtn = nullptr;
  TButton* MoreDetailsBtn = nullptr;
  TButton* UpdtBtn = nullptr;
  TButton* CloseBtn = nullptr;

  // "Update_URL" of the information, and where the package goes.
  std::string SetupPath;
  std::string SetupFile;
  // Closing needs no question.
  bool CanClose = true;
  // Where the package was saved once complete ("" until then).
  std::string SavedPackage;

  void ContinueBtnClick(TObject* Sender);
  void MoreDetailsBtnClick(TObject* Sender);
  void UpdtBtnClick(TObject* Sender);
  // One tick of the watch timer: a question of the worker, its progress, its end.
  void WatchTick();
  void FormCloseQuery(TObject* Sender, bool& CanCloseNow);
  // The worker is running.
  bool Downloading() const { return Worker.joinable(); }

 protected:
  void Dispatch(TMessage& Message) override;
  // Stops the worker and keeps the monthly check box while the controls still exist.
  void BeforeDestruction() override;

 private:
  std::thread Worker;
  std::atomic<bool> WorkerDone{false};
  bool WorkerSucceeded = false;
  bool Watching = false;
  // Stops the worker (answering any question it waits on with Abort) and waits for it.
  void stopWorker();
  void finishWorker();
};

// The dialog, modal; afterwards the last check is today.
void RunUpdateCheck();
// Fills the command runner and, for the monthly reminder, the main window's
// close check.
void InstallUpdateDialogs();

// The download folder of the user (XDG_DOWNLOAD_DIR, else ~/Downloads),
// created when missing.
std::string UserDownloadFolder();
