// The "Check for Updates" dialog (see CheckUpdate.h).
#include "ui/dialogs/update/CheckUpdate.h"

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/DateTime.h"
#include "core/utils/Utils.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "platform/files/Files.h"
#include "platform/net/HttpsRequest.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/HelpCommands.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/HttpDownload.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/UpdateCheck.h"
#include "ui/shell/sound/Sounds.h"

namespace {

// "Internal" "Flags": check for updates monthly.
constexpr std::int32_t MonthlyCheckFlag = 0x10;
// The sound of a found update.
constexpr std::int32_t UpdateFoundSound = 1002;

constexpr const char* AbortQuestion = "Do you really want to abort updating Quillora?";
constexpr const char* ContactingText = "Contacting remote host %s. Please wait...";

// The small window shown while the information is fetched: it cannot be
// closed by the user and goes when the fetch is over.
class TContactingForm : public TForm {
 public:
  // The window is sized from its own text: the measured width and height plus the scaled margin on
  // both sides, so a text 200 pixels wide with a margin of 15 gives a client width of 230.
  TContactingForm(const std::string& Caption, const std::string& Host) : TForm(nullptr) {
    Text = FormatMessage(ContactingText, Host);
    BorderStyle = bsToolWindow;
    BorderIcons = 0;
    Position = poScreenCenter;
    SetText(Caption);
    // Each close request is refused, so the window goes only when ContinueBtnClick frees it.
    OnCloseQuery = [](TObject*, bool& CanClose) { CanClose = false; };
    const std::int32_t margin = ScaleUI(15);
    const SIZE size = Canvas->MeasureText(Text);
    WriteClientWidth(size.cx + 2 * margin);
    WriteClientHeight(size.cy + 2 * margin);
  }
  // Draws the text at the same scaled offset of 15 that the constructor reserved as margin; the
  // two values must change together.
  void Paint() override {
    TForm::Paint();
    Canvas->TextOut(ScaleUI(15), ScaleUI(15), Text);
  }

 private:
  std::string Text;
};

// Paints the form at once and lets waiting messages through, because the caller then blocks this
// thread in a fetch and returns to no message loop until it is over.
void showBriefly(TForm& Form) {
  Form.Show();
  Form.Update();
  if (App) App->ProcessPendingMessages();
}

// An address the dialog opens: only https pages.
void openPage(const std::string& Address) {
  if (Address.size() < 8 || !std::equal(Address.begin(), Address.begin() + 8, "https://",
                                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
    return;
  OpenHyperlink(Address);
}

}  // namespace

const TClassInfo& TCheckUpdateForm::StaticClass() {
  static const TClassInfo info{"TCheckUpdateForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

// Each handler is registered under its method's name. The lambdas capture this, so they must not
// be called once the form is gone.
TCheckUpdateForm::TCheckUpdateForm(TComponent* AOwner) : TFormEx(AOwner) {
  RegisterMethod("ContinueBtnClick", TNotifyEvent([this](TObject* s) { ContinueBtnClick(s); }));
  RegisterMethod("MoreDetailsBtnClick", TNotifyEvent([this](TObject* s) { MoreDetailsBtnClick(s); }));
  RegisterMethod("UpdtBtnClick", TNotifyEvent([this](TObject* s) { UpdtBtnClick(s); }));
}

void TCheckUpdateForm::BeforeDestruction() {
  // The worker goes first: it writes to members of this form, and destroying a std::thread that is
  // still joinable ends the program.
  stopWorker();
  if (Handle) KillTimer(Handle, UpdateWatchTimer);
  if (AutoCheckChkBx) {
    std::int32_t& flags = Options.Internal.Flags;
    // Only the monthly bit changes and the other flags stay: 0x13 with the box cleared becomes
    // 0x03.
    flags = AutoCheckChkBx->ReadChecked() ? (flags | MonthlyCheckFlag) : (flags & ~MonthlyCheckFlag);
  }
  SetDownloadState(dsIdle);
  TFormEx::BeforeDestruction();
}

// Looks up the controls by name, then sets the idle state: the box shows the stored flag, the
// shared download state is reset and closing needs no question.
void TCheckUpdateForm::AfterLoad() {
  TFormEx::AfterLoad();
  LogoImg = FindComponentAs<TImage>("LogoImg");
  IntroLbl = FindComponentAs<TLabel>("IntroLbl");
  AutoCheckChkBx = FindComponentAs<TCheckBox>("AutoCheckChkBx");
  NewVerFoundLbl = FindComponentAs<TLabel>("NewVerFoundLbl");
  DetailsMemo = FindComponentAs<TMemo>("DetailsMemo");
  UpdtPromptLbl = FindComponentAs<TLabel>("UpdtPromptLbl");
  PreparingLbl = FindComponentAs<TLabel>("PreparingLbl");
  ProgressBar = FindComponentAs<TProgressBar>("ProgressBar");
  ContinueBtn = FindComponentAs<TButton>("ContinueBtn");
  MoreDetailsBtn = FindComponentAs<TButton>("MoreDetailsBtn");
  UpdtBtn = FindComponentAs<TButton>("UpdtBtn");
  CloseBtn = FindComponentAs<TButton>("CloseBtn");
  if (LogoImg) {
    try {
      TPNGImage logo;
      LoadPngResource("CHK4UPDATES", logo);
      LogoImg->SetStretch(true);
      LogoImg->Picture->ReplaceGraphic(&logo);
    } catch (...) {
      // the dialog works without its picture
    }
  }
  if (AutoCheckChkBx) AutoCheckChkBx->WriteChecked((Options.Internal.Flags & MonthlyCheckFlag) != 0);
  SetDownloadState(dsIdle);
  OnCloseQuery = [this](TObject* Sender, bool& CanCloseNow) { FormCloseQuery(Sender, CanCloseNow); };
  // Ticks arrive every 100 ms as WM_TIMER in Dispatch. The timer runs from the start, but
  // WatchTick returns at once until there is a worker.
  if (HWND h = GetHandle()) SetTimer(h, UpdateWatchTimer, 100, nullptr);
  CanClose = true;
}

void TCheckUpdateForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == UpdateWatchTimer) {
    WatchTick();
    return;
  }
  TFormEx::Dispatch(Message);
}

// Fetches the update information into a temporary file on the calling thread, then either turns
// the dialog into its "new version" page or reports and closes. A failed fetch closes it with
// mrCancel and no message from here.
void TCheckUpdateForm::ContinueBtnClick(TObject*) {
  CloseBtn->SetText("Cancel");
  const std::string host = UpdateServerHost();
  std::string info;
  try {
    info = MakeTempFileName(".tmp");
  } catch (const std::exception&) {
    ModalResult = mrCancel;
    return;
  }
  bool fetched = false;
  {
    auto* contacting = new TContactingForm(GetText(), host);
    try {
      showBriefly(*contacting);
      std::int32_t flags = 0;
      // An empty host counts as a failed fetch, without a request being tried.
      fetched = !host.empty() &&
                HttpDownload(host, UpdateInformationPath, info, flags, 0, nullptr, DownloadCapInformation);
    } catch (...) {
      contacting->Free();
      throw;
    }
    contacting->Free();
  }
  if (!fetched) {
    std::error_code ec;
    // The error_code form keeps a file that can't be deleted from raising an exception.
    std::filesystem::remove(info, ec);
    ModalResult = mrCancel;
    return;
  }
  const TUpdateInformation data = ReadUpdateInformation(info);
  std::error_code ec;
  std::filesystem::remove(info, ec);
  const TUpdateFindings found = EvaluateUpdateInformation(data);
  // Kept for UpdtBtnClick, which takes the package's host and path from it.
  SetupPath = data.UpdateUrl;
  if (found.Newer) {
    IntroLbl->Hide();
    AutoCheckChkBx->Hide();
    ContinueBtn->Hide();
    // The label's own text is the format string and is overwritten here, so this works once per
    // form; hiding ContinueBtn keeps the step from being repeated by a click.
    NewVerFoundLbl->SetText(FormatMessage(NewVerFoundLbl->GetText(), found.Latest));
    NewVerFoundLbl->Show();
    DetailsMemo->SetText(found.Details);
    DetailsMemo->Show();
    UpdtPromptLbl->Show();
    MoreDetailsBtn->Show();
    UpdtBtn->Show();
    if (UpdtBtn->CanFocus()) UpdtBtn->SetFocus();
    PlaySoundEvent(UpdateFoundSound);
    return;
  }
  // Reached only without a newer release, so a beta is offered only then. Whatever the answer, the
  // dialog closes.
  if (!found.BetaNewer) {
    ShowMessageBox(LatestVersionMessage, mkInformation, mbOKOnly);
  } else if (ShowMessageBox(FormatMessage(BetaVersionQuestion, data.BetaVersion), mkConfirmation, mbYesNo) == mrYes) {
    openPage(data.BetaUrl);
  }
  ModalResult = mrCancel;
}

void TCheckUpdateForm::MoreDetailsBtnClick(TObject*) {
  std::string home = WebAddresses()[101120];
  if (home.empty()) return;
  // Adds the separator only when it is missing, so the address is the same whether or not the
  // stored one ends in "/".
  if (home.back() != '/') home += '/';
  openPage(home + "en/news/release_notes.php?v=" + ProgramVersionText);
}

// Checks the address and the target file before touching the controls, so a bad one closes the
// dialog with an error and no thread started.
void TCheckUpdateForm::UpdtBtnClick(TObject*) {
  std::string host, path;
  if (!UpdatePackageAddress(SetupPath, host, path)) {
    ShowMessageBox(UpdateIncompleteMessage, mkError, mbOKOnly);
    ModalResult = mrCancel;
    return;
  }
  SetupFile = UpdatePackageTarget(path, UserDownloadFolder());
  if (SetupFile.empty()) {
    ShowMessageBox(UpdateIncompleteMessage, mkError, mbOKOnly);
    ModalResult = mrCancel;
    return;
  }
  NewVerFoundLbl->Hide();
  DetailsMemo->Hide();
  UpdtPromptLbl->Hide();
  MoreDetailsBtn->Hide();
  UpdtBtn->WriteEnabled(false);
  PreparingLbl->Show();
  PreparingLbl->Repaint();
  // The bar counts in thousandths, as WatchTick computes its position.
  ProgressBar->SetRange(0, 1000);
  ProgressBar->WritePosition(0);
  ProgressBar->Show();
  // Set before the thread starts: closing now asks first, and a tick can't take the end of an
  // earlier run for the end of this one.
  CanClose = false;
  WorkerDone = false;
  WorkerSucceeded = false;
  SetDownloadState(dsDownloading);
  // The host and path are copied because these locals end with the click; SetupFile is reached
  // through this, so the form must outlive the worker.
  Worker = std::thread([this, host, path] {
    std::int32_t flags = 0;
    // WorkerSucceeded is a plain bool, so it must be written before the atomic WorkerDone; the
    // watching thread reads it only after seeing WorkerDone set.
    WorkerSucceeded = HttpDownload(host, path, SetupFile, flags, doProgressBar, nullptr, DownloadCapDefault);
    WorkerDone = true;
  });
}

void TCheckUpdateForm::finishWorker() {
  if (Worker.joinable()) Worker.join();
}

// Asks the worker to end through the shared status, keeps doing so until WorkerDone is set, then
// joins it. Does nothing when there is no worker.
void TCheckUpdateForm::stopWorker() {
  if (!Worker.joinable()) return;
  TDownloadThreadStatus& s = DownloadStatus();
  {
    std::unique_lock<std::mutex> hold(s.Lock);
    // A pending question keeps its state here, so that the loop below can give it an answer
    // instead of overwriting it.
    if (s.State != dsAsking) s.State = dsFinished;
    s.Changed.notify_all();
    while (!WorkerDone) {
      // A question still asked is answered with Abort; a note with OK.
      if (s.State == dsAsking) {
        s.Result = (s.Buttons & MsgButton(mbAbort)) ? mrAbort : mrOk;
        s.State = dsAnswered;
        s.Changed.notify_all();
      } else if (s.State != dsAnswered && s.State != dsFinished && s.State != dsFailed) {
        s.State = dsFinished;
        s.Changed.notify_all();
      }
      // Waiting releases the lock, which the worker needs to see the new state. The time limit
      // matters because WorkerDone is set without a notification.
      s.Changed.wait_for(hold, std::chrono::milliseconds(20));
    }
  }
  finishWorker();
}

void TCheckUpdateForm::WatchTick() {
  // A question's message box runs its own loop, where the timer ticks on.
  if (!Worker.joinable() || Watching) return;
  Watching = true;
  AnswerDownloadQuestion();
  Watching = false;
  std::int64_t received, length;
  {
    TDownloadThreadStatus& s = DownloadStatus();
    std::lock_guard<std::mutex> hold(s.Lock);
    // Both numbers are copied under one lock so that they belong together, and the controls are
    // then updated without holding it.
    received = s.Received;
    length = s.Length;
  }
  // An unknown length of 0 leaves the bar alone and avoids a division by zero. 500 of 2000 bytes
  // gives 250, and received is capped at length so the bar can't pass 1000.
  if (length > 0 && ProgressBar)
    ProgressBar->WritePosition(static_cast<std::int32_t>(std::min<std::int64_t>(received, length) * 1000 / length));
  if (!WorkerDone) return;
  // Joining makes the thread no longer joinable, so later ticks return early and this end is
  // handled once.
  finishWorker();
  CanClose = true;
  SetDownloadState(dsIdle);
  if (WorkerSucceeded) {
    SavedPackage = SetupFile;
    ModalResult = mrOk;
    ShowMessageBox(FormatMessage(UpdateSavedMessage, SavedPackage), mkInformation, mbOKOnly);
  } else {
    ModalResult = mrCancel;
  }
}

// Holds a running download while the user is asked, then either stops it or lets it go on. Only
// dsDownloading is changed to dsPaused, so a question the worker is asking is not overwritten.
void TCheckUpdateForm::FormCloseQuery(TObject*, bool& CanCloseNow) {
  bool paused = false;
  if (Worker.joinable() && !WorkerDone && GetDownloadState() == dsDownloading) {
    SetDownloadState(dsPaused);
    paused = true;
  }
  // A yes is stored in CanClose, so a later close request doesn't ask again.
  if (!CanClose && ShowMessageBox(AbortQuestion, mkConfirmation, mbYesNo) == mrYes) CanClose = true;
  CanCloseNow = CanClose;
  if (CanClose && Worker.joinable()) {
    // The download stops at its next piece and deletes what it had.
    stopWorker();
    SetDownloadState(dsIdle);
  } else if (paused) {
    SetDownloadState(dsDownloading);
  }
}

std::string UserDownloadFolder() { return GetDownloadFolderPath(); }

void RunUpdateCheck() {
  auto* form = CreateForm<TCheckUpdateForm>(nullptr);
  try {
    form->RunModal();
  } catch (...) {
    form->Free();
    // A check that threw also counts as today's, so the day is stored on both paths.
    Options.Internal.LastChkForUpd = DateToDayCount(Now());
    throw;
  }
  form->Free();
  Options.Internal.LastChkForUpd = DateToDayCount(Now());
}

void InstallUpdateDialogs() {
  CommandRunners().RunUpdateCheckDialog = RunUpdateCheck;
  // The monthly reminder comes up as the user closes the program, when the
  // close goes ahead and nothing is queued to run after it.
  auto previous = MainFormHooks().MayClose;
  MainFormHooks().MayClose = [previous] {
    // The earlier hook is asked first, and its refusal ends the matter without an update dialog.
    // The check itself can't keep the program open, as true is returned whatever its result.
    if (previous && !previous()) return false;
    if (!RunAfterExitQueued() && UpdateCheckAvailable() && HttpsAvailable() &&
        IsUpdateCheckDue((Options.Internal.Flags & MonthlyCheckFlag) != 0, Options.Internal.LastChkForUpd,
                         DateToDayCount(Now())))
      RunUpdateCheck();
    return true;
  };
}
