// "Install to Removable Drive" / "Install to PC" (see InstallToForm.h).
#include "ui/dialogs/update/InstallToForm.h"

#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/ui/ModalResult.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "codecs/images/PictureClasses.h"
#include "formats/resources/ResourceData.h"
#include "platform/files/Files.h"
#include "platform/shell/Shell.h"
#include "ui/commands/CommandRunners.h"
#include "ui/dialogs/update/DriveControls.h"
#include "ui/framework/controls/ComCtrls.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"

namespace fs = std::filesystem;

namespace {

// Copies the program to a removable drive or, when the running copy is portable, to the computer.
// NextBtnClick leads from the introduction to the destination page, startInstall turns the chosen
// folder into copy lists for a worker thread, and finishInstall does what remains after the copy.
// Dialog and worker share Status: a 50 ms timer polls it on the dialog's side, and the abort
// question pauses, resumes or aborts through it. The worker must be joined before the form goes;
// BeforeDestruction sees to that for whatever end was taken.
constexpr const char* RemovableIntro =
    "Installed on a removable drive (memory flash drive, external hard disk, etc), Quillora Word Processor "
    "becomes portable and will travel with you.\r\r\rOnce created, such a portable copy of Quillora can be run on "
    "any computer directly from the removable drive. No further install is required. Simply plug the removable "
    "drive into the host PC, then launch Quillora from the removable drive itself: Quillora will automatically use "
    "the settings stored on the removable drive. Any change to these settings will automatically be saved back to "
    "the removable drive. No traces will be left on the host PC.\r\r\rClick \"Next\" to proceed.";
constexpr const char* ComputerIntro =
    "This will install a non-portable copy of Quillora Word Processor on the current host computer.\r\rClick "
    "\"Next\" to proceed.";
constexpr const char* RemovableDest =
    "Please choose the removable drive and the folder where you want to install Quillora:";
constexpr const char* ComputerDest = "Please choose the fixed drive and the folder where you want to install Quillora:";
constexpr const char* RemovablePS =
    "All the settings and files of your standard copy of Quillora will automatically be transferred to that "
    "removable drive.\rIn effect, a portable clone of your current Quillora copy will be created on the removable "
    "drive.\r\rNote that Quillora files already present on the removable drive (if any) will be overwritten with the "
    "corresponding Quillora files from your PC.";
constexpr const char* ComputerPS =
    "All the settings and files of your portable copy of Quillora will automatically be transferred to your PC. In "
    "effect, a non-portable clone of your portable Quillora copy will be created on your PC.\r\rNote that Quillora "
    "files already present on your PC (if any) will be overwritten with the corresponding Quillora files from the "
    "removable drive.";
// The leading breaks push the text down, as it is shown in DestLbl where the destination prompt
// stands otherwise.
constexpr const char* ConnectPrompt = "\r\rPlease connect a removable drive to your computer.";
constexpr const char* AbortInstallQuestion = "Are you sure that you want to abort the installation?";

// Labels break lines at "\n".
std::string labelText(std::string S) {
  // Characters are replaced one for one, so "\r\r\r" gives three line breaks, that is two blank
  // lines.
  for (char& c : S)
    if (c == '\r') c = '\n';
  return S;
}

// "/media/usb" and "/media/usb/" both give "/media/usb/". An empty string stays empty, as a slash
// would turn it into the root.
std::string withSlash(std::string S) {
  if (!S.empty() && S.back() != '/') S += '/';
  return S;
}

// The running program's file.
std::string programFile() {
  const std::string installed = withSlash(GetProgramInstallFolder()) + InstalledProgramName;
  // The file in the install folder wins when it exists; the link of the running process is read
  // only otherwise.
  if (IsExistingFile(installed)) return installed;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // If the link can't be read, the installed path is returned although no file was found there, so
  // a result is a name and no proof that the file exists.
  return ec ? installed : self.string();
}

}  // namespace

const TClassInfo& TInstallToForm::StaticClass() {
  static const TClassInfo info{"TInstallToForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TInstallToForm::TInstallToForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Done in the constructor, ahead of AfterLoad, which already looks the drive controls up by
  // name.
  RegisterDriveControls();
  RegisterMethod("NextBtnClick", TNotifyEvent([this](TObject* s) { NextBtnClick(s); }));
}

void TInstallToForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  Img = FindComponentAs<TPaintBox>("Img");
  Img->OnPaint = [this](TObject* s) { ImgPaint(s); };
  IntroLbl = FindComponentAs<TLabel>("IntroLbl");
  DestLbl = FindComponentAs<TLabel>("DestLbl");
  PSLbl = FindComponentAs<TLabel>("PSLbl");
  ProgressLbl = FindComponentAs<TLabel>("ProgressLbl");
  DestDirCmbBx = FindComponentAs<TDriveComboBox>("DestDirCmbBx");
  DestDirEdt = FindComponentAs<TEdit>("DestDirEdt");
  DestDirLstBx = FindComponentAs<TDirectoryListBox>("DestDirLstBx");
  ProgressBar = FindComponentAs<TProgressBar>("ProgressBar");
  NextBtn = FindComponentAs<TButton>("NextBtn");
  SetHelpId(232000);
  DestDirCmbBx->SetDirList(DestDirLstBx);
  DestDirLstBx->OnChange = [this](TObject* s) { DestDirLstBxChange(s); };
  // This folder is used three times: as the list's preferred folder, to pick the starting drive in
  // UpdateDestination, and in NormalizeDestination, which adds "/Quillora" when it is chosen as it
  // is.
  ProgramFilesFolder = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
  DestDirLstBx->PreferredFolder = ProgramFilesFolder;
  // "Next >" stands where "Install" will be until the destination page.
  if (TDlgButton* ok = Buttons ? Buttons->ButtonsByKind[dbOK] : nullptr) {
    // Only the text changes. The kind stays dbOK, by which DlgButtonClick recognises the button,
    // and NextBtnClick gives the default back when it shows it.
    ok->SetText("Install");
    ok->WriteDefault(false);
    NextBtn->SetBoundsRect(ok->GetBoundsRect());
    ok->Hide();
  }
  NextBtn->WriteDefault(true);
  OnCloseQuery = [this](TObject* Sender, bool& CanCloseNow) { FormCloseQuery(Sender, CanCloseNow); };
  // Has to follow the lookups above, since SetMode writes to IntroLbl and DestDirCmbBx without
  // checking them.
  SetMode(IsPortableInstallation());
}

void TInstallToForm::SetMode(bool APortable) {
  Portable = APortable;
  SetText(Portable ? "Install to PC" : "Install to Removable Drive");
  IntroLbl->SetText(labelText(Portable ? ComputerIntro : RemovableIntro));
  DestDirCmbBx->DriveFilter = Portable ? 1 : 2;
  // The picture depends on the direction, as ImgPaint swaps its top and bottom images by Portable.
  if (Img) Img->Invalidate();
}

void TInstallToForm::ImgPaint(TObject*) {
  TCanvas* c = Img->Canvas.get();
  if (!c) return;
  const RECT r{0, 0, Img->ReadWidth(), Img->ReadHeight()};
  c->Brush->WriteColor(clWhite);
  c->FillRect(r);
  const std::int32_t third = (r.bottom - r.top) / 3;
  // The source on top, the destination at the bottom, the arrow between.
  const char* names[3] = {Portable ? "FLASHDRIVE" : "PC", "DOWNARROW", Portable ? "PC" : "FLASHDRIVE"};
  // Moves the outer images towards the arrow. With a height of 300 and images 60 high, each third
  // is 100 and centring gives 20, so they start at 30, 120 and 210 instead of 20, 120 and 220.
  const std::int32_t shift[3] = {10, 0, -10};
  for (int i = 0; i < 3; ++i) {
    // Caught for each image by itself, so that one that fails to load leaves the others in place.
    try {
      TPNGImage png;
      LoadPngResource(names[i], png);
      const std::int32_t x = (r.right - png.GetWidth()) / 2;
      const std::int32_t y = third * i + (third - png.GetHeight()) / 2 + shift[i];
      c->Draw(x, y, &png);
    } catch (...) {
      // the dialog works without its picture
    }
  }
}

void TInstallToForm::NextBtnClick(TObject*) {
  IntroLbl->Hide();
  // The filter must be set before BuildList fills the drive list, and the list must be filled
  // before UpdateDestination looks at it.
  DestDirCmbBx->DriveFilter = Portable ? 1 : 2;
  PSLbl->SetText(labelText(Portable ? ComputerPS : RemovablePS));
  DestDirCmbBx->BuildList();
  UpdateDestination();
  DestLbl->Show();
  NextBtn->Hide();
  if (TDlgButton* ok = Buttons ? Buttons->ButtonsByKind[dbOK] : nullptr) {
    ok->Show();
    ok->WriteDefault(true);
  }
  // The watch starts with this page, since no drives are shown before it.
  if (!Portable)
    if (HWND h = GetHandle()) SetTimer(h, DriveWatchTimer, 1000, nullptr);
}

// Puts the page into one of two states: the connect prompt with the choosers hidden and Install
// disabled, or the choosers with Install enabled. It runs again after drive changes, so each
// branch has to undo what the other one set, the bold font included.
void TInstallToForm::UpdateDestination() {
  TDlgButton* ok = Buttons ? Buttons->ButtonsByKind[dbOK] : nullptr;
  if (!Portable && DestDirCmbBx->Drives.empty()) {
    DestLbl->SetText(labelText(ConnectPrompt));
    DestLbl->Font->WriteStyle(fsBold);
    for (TControl* c : {static_cast<TControl*>(DestDirCmbBx), static_cast<TControl*>(DestDirEdt),
                        static_cast<TControl*>(DestDirLstBx), static_cast<TControl*>(PSLbl)})
      c->Hide();
    if (ok) ok->WriteEnabled(false);
    return;
  }
  // A drive is picked only while none is selected, so a choice already made is kept. For the PC it
  // is the drive that holds ProgramFilesFolder; if none is found, and in the other direction, it
  // is the first one listed.
  if (DestDirCmbBx->GetItemIndex() < 0 && !DestDirCmbBx->Drives.empty()) {
    std::string drive = Portable ? DriveOfPath(DestDirCmbBx->Drives, ProgramFilesFolder) : std::string();
    if (drive.empty()) drive = DestDirCmbBx->Drives.front().MountPoint;
    DestDirCmbBx->SetDrive(drive);
  }
  DestLbl->SetText(labelText(Portable ? ComputerDest : RemovableDest));
  DestLbl->Font->WriteStyle(0);
  for (TControl* c : {static_cast<TControl*>(DestDirCmbBx), static_cast<TControl*>(DestDirEdt),
                      static_cast<TControl*>(DestDirLstBx), static_cast<TControl*>(PSLbl)})
    c->Show();
  if (ok) ok->WriteEnabled(true);
}

// Normalizes at once, so the edit shows the folder that will really be used and not just the one
// clicked.
void TInstallToForm::DestDirLstBxChange(TObject*) {
  DestDirEdt->SetText(DestDirLstBx->Directory);
  NormalizeDestination();
}

// Turns the text of the edit into an absolute path on the right kind of drive and writes it back.
// startInstall calls it again, because a path typed by hand has not passed through here yet.
void TInstallToForm::NormalizeDestination() {
  std::string path = DestDirEdt->GetText();
  const std::size_t first = path.find_first_not_of(" \t");
  // Text made of blanks alone becomes empty and ends as the default folder of the chosen drive:
  // with "/media/usb" it turns into "/media/usb/", then "/media/usb", then "/media/usb/Quillora".
  path = first == std::string::npos ? std::string() : path.substr(first, path.find_last_not_of(" \t") - first + 1);
  const std::string comboDrive = DestDirCmbBx->Drive;
  // A relative path is taken on the chosen drive.
  if (path.empty() || path.front() != '/') path = (comboDrive == "/" ? "/" : comboDrive + "/") + path;
  // A path on the wrong kind of drive moves to the chosen drive.
  const std::vector<TDriveInfo> all = ListDrives(0);
  const std::string own = DriveOfPath(all, path);
  // A portable copy needs a fixed drive and an installed copy a removable one, so the kind is
  // wrong when Removable equals Portable. A path whose drive isn't in the list counts as right.
  bool wrongKind = false;
  for (const TDriveInfo& d : all)
    if (d.MountPoint == own) wrongKind = d.Removable == Portable;
  if (wrongKind && !comboDrive.empty()) {
    // Drops the mount point and the slash after it: "/home/docs" on "/home" leaves "docs", which
    // becomes "/media/usb/docs". The root is its own slash, so one character goes. The min is for
    // a path equal to its mount point, where substr would throw one past the end.
    const std::string rest = own == "/" ? path.substr(1) : path.substr(std::min(path.size(), own.size() + 1));
    path = (comboDrive == "/" ? "/" : comboDrive + "/") + rest;
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The comparison with mount points is exact, which is why trailing slashes were removed first.
  const bool isRoot = std::any_of(all.begin(), all.end(), [&](const TDriveInfo& d) { return d.MountPoint == path; });
  // A bare drive or the default data folder gets a subfolder, so the program's files don't mix
  // with what is there. The root is emptied first to give "/Quillora" and not "//Quillora".
  if (isRoot || path == ProgramFilesFolder) path = (path == "/" ? "" : path) + "/Quillora";
  DestDirEdt->SetText(path);
}

void TInstallToForm::DriveWatchTick() {
  const std::vector<std::string> old = DestDirCmbBx->DriveMask;
  std::vector<std::string> now;
  for (const TDriveInfo& d : ListDrives(0)) now.push_back(d.MountPoint);
  // Whole lists are compared, order included. Without a change the tick ends here and leaves the
  // selection and the typed folder alone.
  if (now == old) return;
  // Like the old list, the selection is copied now because it is needed after the rebuild.
  const std::string selected = DestDirCmbBx->Drive;
  DestDirCmbBx->BuildList();
  const auto listed = [&](const std::string& M) {
    return std::any_of(DestDirCmbBx->Drives.begin(), DestDirCmbBx->Drives.end(),
                       [&](const TDriveInfo& d) { return d.MountPoint == M; });
  };
  // Picks in this order: a new drive that passes the filter, the former selection if it is still
  // listed, the first drive. Plugging in "/media/b" while "/media/a" is selected moves to
  // "/media/b"; pulling it out again falls back to the first one listed.
  std::string next;
  for (const std::string& m : now)
    if (std::find(old.begin(), old.end(), m) == old.end() && listed(m)) {
      next = m;  // a drive plugged in is chosen
      break;
    }
  if (next.empty() && listed(selected)) next = selected;
  if (next.empty() && !DestDirCmbBx->Drives.empty()) next = DestDirCmbBx->Drives.front().MountPoint;
  // The old selection is dropped so that SetDrive starts from none. If no drive is left, next is
  // empty, nothing is selected and UpdateDestination shows the connect prompt.
  DestDirCmbBx->Drive.clear();
  DestDirCmbBx->SetItemIndex(-1);
  if (!next.empty()) DestDirCmbBx->SetDrive(next);
  UpdateDestination();
}

// Does nothing without a window and may be called repeatedly, as the end of the copy, an abort and
// the destruction of the form all come through here.
void TInstallToForm::stopTimers() {
  if (HWND h = Handle) {
    KillTimer(h, DriveWatchTimer);
    KillTimer(h, InstallWatchTimer);
  }
}

void TInstallToForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (!button || button->Kind != dbOK) {
    TStdDlgForm::DlgButtonClick(Sender);
    return;
  }
  // Cleared so that the dialog stays open during the copy; InstallWatchTick sets the result at the
  // end.
  ModalResult = 0;
  // An existing worker means that the copy has begun, so another click must not start a second
  // one.
  if (Worker) return;
  startInstall();
}

bool TInstallToForm::startInstall() {
  // Stopped before the folder is read, so that no later tick picks another drive while the copy is
  // under way.
  if (HWND h = Handle) KillTimer(h, DriveWatchTimer);
  NormalizeDestination();
  const std::string folder = DestDirEdt->GetText();
  ForceFolders(folder);
  // The folder itself is tested instead of the outcome of ForceFolders, so one that was there
  // before is as good as a new one.
  if (!FolderExists(folder)) {
    ShowError(FormatMessage("Cannot create folder \"%s\".", folder));
    // The user is back on the destination page, where drives may still come and go.
    if (!Portable)
      if (HWND h = GetHandle()) SetTimer(h, DriveWatchTimer, 1000, nullptr);
    return false;
  }
  Dest = withSlash(folder);
  const std::string program = programFile();
  std::string data;
  GetProgramFolder(0, data);
  TInstallCopyLists lists;
  if (Portable) {
    // The documents folder of an installed copy (the portable one keeps its own beside the program).
    const std::string docs = withSlash(GetSpecialFolderPath(CSIDL_PERSONAL | CSIDL_FLAG_CREATE)) + "Quillora/";
    lists = BuildPortableToComputerLists(program, data, docs, Dest);
  } else {
    std::string docs;
    GetProgramFolder(4, docs);
    try {
      // Carries the current options to the new copy. The name is kept in a field because the file
      // must outlast this method; BeforeDestruction removes it.
      settingsFile_ = MakeTempFileName(".ini");
    } catch (const std::exception& e) {
      ShowError(e.what());
      return false;
    }
    if (!OptionsHolder().SaveToIni(Options, settingsFile_)) {
      ShowError(FormatMessage("Cannot create file \"%s\".", settingsFile_));
      return false;
    }
    lists = BuildToRemovableLists(program, data, docs, settingsFile_, Dest);
  }
  for (TControl* c : {static_cast<TControl*>(DestLbl), static_cast<TControl*>(DestDirCmbBx),
                      static_cast<TControl*>(DestDirEdt), static_cast<TControl*>(DestDirLstBx),
                      static_cast<TControl*>(PSLbl)})
    c->Hide();
  ProgressLbl->Show();
  ProgressBar->Show();
  if (TDlgButton* ok = Buttons ? Buttons->ButtonsByKind[dbOK] : nullptr) ok->WriteEnabled(false);
  // Counted before the lists are moved into the worker, and kept for the last step of the bar.
  EntryCount = lists.Count();
  // The range is a tenth longer than the list, so the bar is not full before the end is handled:
  // 200 entries give 220, and isDone fills the rest. Below ten entries the integer division leaves
  // no such margin.
  ProgressBar->SetRange(0, static_cast<std::int32_t>(EntryCount * 110 / 100));
  ProgressBar->WritePosition(0);
  Worker = std::make_unique<TInstallThread>(std::move(lists), Status);
  if (HWND h = GetHandle()) SetTimer(h, InstallWatchTimer, 50, nullptr);
  return true;
}

void TInstallToForm::InstallWatchTick() {
  // The timer goes on ticking while a question of the worker is shown; the
  // end is handled once.
  if (asking_ || ended_) return;
  std::string question;
  std::uint8_t kind = 0;
  std::uint32_t buttons = 0;
  TInstallState state;
  std::size_t copied = 0;
  {
    // Takes one consistent copy and releases the lock before the switch. The branches show message
    // boxes and join the worker, which could not go on while this side held the lock.
    std::lock_guard<std::mutex> lock(Status.Lock);
    state = Status.State;
    copied = Status.Copied;
    question = Status.Msg;
    kind = Status.Kind;
    buttons = Status.Buttons;
  }
  switch (state) {
    case isCopying:
      ProgressBar->WritePosition(static_cast<std::int32_t>(copied));
      break;
    case isAsking: {
      // The worker waits for the answer meanwhile.
      asking_ = true;
      // Clears the flag even if the question throws; otherwise later ticks would all return at the
      // top and the end would go unnoticed.
      struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
      } reset{asking_};
      AnswerInstallQuestion(Status, ShowMessageBox(question, kind, static_cast<TMsgButtons>(buttons)));
      break;
    }
    case isAborted:
      ended_ = true;
      stopTimers();
      if (Worker) Worker->Join();
      ModalResult = mrCancel;
      break;
    case isDone:
      // Flag and timers come before finishInstall, whose message boxes can stay open for long
      // while messages are still handled.
      ended_ = true;
      stopTimers();
      // The thread must be over before finishInstall starts the new program from the files just
      // copied.
      if (Worker) Worker->Join();
      ProgressBar->WritePosition(static_cast<std::int32_t>(EntryCount * 110 / 100));
      finishInstall();
      ModalResult = mrOk;
      break;
    default:
      break;
  }
}

// A failure in here is reported but undoes nothing, as the files are already in place. Only the PC
// direction needs shortcuts, a log and a settings hand-over; a portable copy got its settings file
// with the copy lists.
void TInstallToForm::finishInstall() {
  const std::string program = Dest + InstalledProgramName;
  if (Portable) {
    std::vector<TInstallLogEntry> entries;
    // If the system names no folder, an empty string is passed on, not "/.local/bin", which would
    // lie at the root.
    const std::string home = GetSpecialFolderPath(CSIDL_PROFILE);
    const std::string apps = GetSpecialFolderPath(CSIDL_LOCAL_APPDATA);
    for (const std::string& s :
         CreateInstallShortcuts(program, home.empty() ? "" : home + "/.local/bin", apps.empty() ? "" : apps + "/applications",
                                GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY)))
      entries.push_back({TInstallLogEntry::Shortcut, s});
    entries.push_back({TInstallLogEntry::File, program});
    entries.push_back({TInstallLogEntry::File, Dest + InstalledDataFolderName + "/Hyphenation.dat"});
    if (!AddToInstallLog(Dest, entries)) ShowError(FormatMessage("Cannot create file \"%s\".", Dest + InstallLogName));
    // The new copy takes the settings into its own store and ends.
    std::string ini;
    try {
      // On failure ini stays empty, which skips the hand-over but not the closing message.
      ini = MakeTempFileName(".ini");
    } catch (const std::exception& e) {
      ShowError(e.what());
    }
    if (!ini.empty()) {
      if (!OptionsHolder().SaveToIni(Options, ini))
        ShowError(FormatMessage("Cannot create file \"%s\".", ini));
      else if (SpawnProgram(SettingsHandOverArgs(program, ini), Dest) != 0)
        ShowError(FormatMessage("The settings could not be handed over to the new copy (\"%s\").", program));
    }
    ShowInformation(
        "A non-portable copy of Quillora has been successfully installed to your PC.\r\rTo launch it, double-click the "
        "Quillora shortcut on your Desktop.");
  } else {
    const std::string drive = DriveOfPath(ListDrives(0), Dest);
    ShowInformation(FormatMessage(
        "A portable copy of your Quillora has been successfully installed to drive \"%s\".\r\rTo launch it, run the "
        "following executable file:\r\r%s",
        drive.empty() ? Dest : drive, program));
    ShellExecuteA(nullptr, "open", Dest.c_str(), nullptr, nullptr, 1);
  }
}

void TInstallToForm::FormCloseQuery(TObject*, bool& CanCloseNow) {
  CanCloseNow = true;
  // In states other than isCopying the dialog closes without a question.
  if (InstallState(Status) != isCopying) return;
  // Nothing more is copied while the user decides. Both answers have to end the pause, by abort or
  // by resume, or the worker would stay halted.
  PauseInstall(Status);
  if (ShowMessageBox(AbortInstallQuestion, mkConfirmation, MsgButton(mbAbort) | MsgButton(mbNo)) == mrAbort) {
    AbortInstall(Status);
    stopTimers();
    if (Worker) Worker->Join();
  } else {
    ResumeInstall(Status);
    CanCloseNow = false;
  }
}

// Takes out the form's own two timers by their ids; a WM_TIMER with another id goes on to the base
// class.
void TInstallToForm::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_TIMER && Message.WParam == InstallWatchTimer) {
    InstallWatchTick();
    return;
  }
  if (Message.Msg == WM_TIMER && Message.WParam == DriveWatchTimer) {
    DriveWatchTick();
    return;
  }
  TStdDlgForm::Dispatch(Message);
}

// The order matters: timers first, so no tick reaches a form being torn down, then the worker,
// which uses the Status member of this form. The settings file goes last, when no thread can be
// copying it any more.
void TInstallToForm::BeforeDestruction() {
  stopTimers();
  if (Worker) {
    AbortInstall(Status);
    Worker->Join();
  }
  if (!settingsFile_.empty()) {
    // With the error code, remove doesn't throw, so a file that can't be deleted doesn't disturb
    // the destruction.
    std::error_code ec;
    fs::remove(settingsFile_, ec);
  }
  TStdDlgForm::BeforeDestruction();
}

// The form is freed on both ways out, and an exception still reaches the caller.
void RunInstallToDialog() {
  auto* form = CreateForm<TInstallToForm>(nullptr);
  try {
    form->RunModal();
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
}

// Sets the hook through which commands open the dialog without knowing the form class; it has to
// run before the hook is used.
void InstallInstallToDialog() { CommandRunners().RunInstallToDialog = RunInstallToDialog; }
