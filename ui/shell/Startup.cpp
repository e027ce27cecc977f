// The start-up body and the ordered shutdown.
#include "ui/shell/Startup.h"

#include <cstdio>
#include <exception>
#include <memory>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/FileServices.h"
#include "files/PostLoad.h"
#include "platform/backend/Backend.h"
#include "platform/window/WinUser.h"
#include "ui/commands/HotKeys.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MessageDlg.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/Help.h"
#include "ui/shell/Instance.h"
#include "ui/shell/LayoutConstants.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ProgramMessageBox.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/Templates.h"
#include "ui/shell/sound/Sounds.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/Passes.h"
#endif

namespace {
// The dispatcher of the run, owned here from step 15 to shutdown.
std::unique_ptr<TDocDispatcher> ownedDispatcher;

void step(const char* Name) { StartupLog().emplace_back(Name); }

void run(const std::function<void()>& Hook, const char* Name) {
  if (Hook) Hook();
  step(Name);
}

// Questions and messages are shown in the program's message dialog; a host
// that answers them, set before start-up (as tests do), stays.
void installMessageBox() {
  if (TMessageBoxHost* earlier = SetMessageBoxHost(nullptr)) SetMessageBoxHost(earlier);
  else InstallProgramMessageBox();
}

// A stand-alone action's questions and messages need the display and the
// message dialog before any window exists. Without a display the messages
// go to the error output and a question counts as No.
void prepareMessages() {
  try {
    CurrentBackend();
  } catch (const std::exception&) {
    return;
  }
  InitControlsModule();
  RescaleLayoutConstants();
  installMessageBox();
}

}  // namespace

TStartupHooks& StartupHooks() {
  static TStartupHooks hooks;
  return hooks;
}

std::vector<std::string>& StartupLog() {
  static std::vector<std::string> log;
  return log;
}

void FillFileServices() {
  TFileServices& fs = FileServices();
  // Edit: keep the undo history after saving (the save driver).
  fs.KeepUndoAfterSave = (Options.Edit.Flags & 0x0004) != 0;
  // LoadSave: restore the cursor position after loading; View "DefZoom":
  // the zoom documents open with (the load driver).
  fs.RestoreCursor = (Options.LoadSave.Flags & 0x0008) != 0;
  // LoadSave: download the pictures documents link to on the web.
  fs.DownloadLinkedPictures = (Options.LoadSave.Flags & 0x0200) != 0;
  fs.DefaultZoom = Options.View.DefZoom;
  // Opening a document that links to pictures asks before reading them.
  fs.AllowLinkedPictures = AskLinkedPictures;
}

bool StartProgram(const std::vector<std::string>& Args) {
  StartupLog().clear();
  StartingUp = true;
  InstallEngineServices();
  InstallShellHooks();
  RegisterColorPalComboBox();
#ifdef QUILLORA_HAVE_SHELL_PASSES
  // The document windows become the dispatcher's.
  InstallDocumentWindows();
#endif
  step("modules");
  run(StartupHooks().CreateSoundManager, "sound manager");
  StartupCommandLine() = ParseCommandLine(Args);
  step("command line");
  run(StartupHooks().CreateClipboardManager, "clipboard manager");
  run(StartupHooks().CreateClipThumbnails, "clip thumbnails");
  run(StartupHooks().CreateAutoCorrect, "AutoCorrect manager");
  // Stand-alone actions end the program quietly; one that is not available
  // is reported and the program starts as usual. A portable copy touches no
  // system settings: it ignores both switches and starts as usual.
  bool standAlone = false;
  const bool portable = IsPortableInstallation();
  if (IsSwitchPresent(swAssociate) && !portable) {
    if (ShellFeatureHooks().AssociateFileTypes) {
      prepareMessages();
      ShellFeatureHooks().AssociateFileTypes(GetSwitchValue(swAssociate, ""));
      standAlone = true;
    } else {
      ReportFeatureUnavailable("Associating file types");
    }
  }
  if (IsSwitchPresent(swUninstall) && !portable && !standAlone) {
    if (ShellFeatureHooks().Uninstall) {
      // The uninstaller asks its question in a message window of its own title, in silence.
      if (TSoundManager* sounds = GetSoundManager()) sounds->DisableSounds();
      prepareMessages();
      if (App) App->Title = "Uninstall Quillora";
      ShellFeatureHooks().Uninstall();
      standAlone = true;
    } else {
      ReportFeatureUnavailable("Uninstalling");
    }
  }
  if (standAlone) {
    step("stand-alone action");
    // The windows its messages needed go with it, as a full run's go when
    // the program shuts down.
    if (App) DoneControlsModule();
    return false;
  }
  if (ShellFeatureHooks().ApplyPendingUpdate) ShellFeatureHooks().ApplyPendingUpdate();
  const bool handedOff = StartupHooks().HandOffToOtherInstance ? StartupHooks().HandOffToOtherInstance()
                                                               : HandOffToOtherInstance(StartupCommandLine());
  if (handedOff) {
    step("handed off");
    return false;
  }
  // From here on the program needs its display.
  try {
    CurrentBackend();
  } catch (const std::exception& e) {
    throw ENoDisplay(e.what());
  }
  InitControlsModule();
  // Pixel sizes given for 96 pixels per inch, scaled to this screen before
  // any window is made.
  RescaleLayoutConstants();
  installMessageBox();
  TSettingsStorage& store = OptionsHolder().GetStorage();
  HotKeyManager().LoadSettings(store);
  step("hot keys");
  App->Title = ApplicationTitle;
  if (StartupHooks().PlaySoundEvent) StartupHooks().PlaySoundEvent(200);
  CreateSharedObjects();
  step("shared objects");
  run(StartupHooks().CreateToolbarManager, "toolbar manager");
  auto* form = CreateForm<TMainForm>(nullptr);
  App->MainForm = form;
  form->SetText(ApplicationTitle);
  form->CreateMenus();
  step("main window");
  run(StartupHooks().CreateFindWindow, "find window");
  ownedDispatcher = std::make_unique<TDocDispatcher>();
  SetDocDispatcher(ownedDispatcher.get());
  step("document dispatcher");
  OptionsHolder().LoadSettings();
  FillFileServices();
  step("settings");
  form->BaseCaption = form->GetText();
  form->CloseAfterStartup = IsSwitchPresent(swShutDown);
  if (IsSwitchPresent(swPrintTo)) {
    form->SetWindowState(1);
  } else if (ownedDispatcher->FindSafeCopies() || !Options.LoadSave.DocsToReload.empty() ||
             StartupCommandLine().StartupMode != smNothing) {
    // The window stands behind the questions that opening may ask.
    form->UpdateUI();
    form->Show();
  }
  if (IsSwitchPresent(swFullScreen)) {
    if (ShellFeatureHooks().EnterFullScreen) ShellFeatureHooks().EnterFullScreen();
    else ReportFeatureUnavailable("Full screen");
  }
  if (StartupHooks().RestoreSafeCopiesAndOpenStartupFiles) StartupHooks().RestoreSafeCopiesAndOpenStartupFiles();
  else ownedDispatcher->RestoreSafeCopiesAndOpenStartupFiles();
  step("startup files");
  StartInstanceListener(form->Handle);
  PostMessageW(form->Handle, WM_STARTUPDONE, 0, 0);
  if (form->WindowState != 1) {
    form->UpdateUI();
    form->Show();
  }
  form->InvalidateUI();
  HotKeyManager().RegisterGlobalHotKeys(GlobalHotKeyCommands.data(), 0);
  step("shown");
  return true;
}

void RunMessageLoop() {
  while (App && !App->Terminated) App->HandleMessage();
}

void ShutdownProgram() {
  StopInstanceListener();
  HotKeyManager().UnregisterGlobalHotKeys();
  if (!DriveRemoved) {
    OptionsHolder().SaveSettings();
  }
  if (StartupHooks().FreeFormatPalette) StartupHooks().FreeFormatPalette();
  if (StartupHooks().FreeListGallery) StartupHooks().FreeListGallery();
  ownedDispatcher.reset();
  SetDocDispatcher(nullptr);
  if (StartupHooks().FreeFindWindow) StartupHooks().FreeFindWindow();
  if (StartupHooks().FreeClipThumbnails) StartupHooks().FreeClipThumbnails();
  if (StartupHooks().FreeClipboardManager) StartupHooks().FreeClipboardManager();
  if (TMainForm* f = GetMainForm()) f->Free();
  if (StartupHooks().FreeToolbarManager) StartupHooks().FreeToolbarManager();
  FreeSharedObjects();
  if (StartupHooks().PlaySoundEvent) StartupHooks().PlaySoundEvent(220);
  if (StartupHooks().FreeAutoCorrect) StartupHooks().FreeAutoCorrect();
  if (StartupHooks().FreeSpellcheckGlobals) StartupHooks().FreeSpellcheckGlobals();
  FreeHelpManager();
  if (StartupHooks().FreeSoundManager) StartupHooks().FreeSoundManager();
  DoneControlsModule();
}

int RunProgram(const std::vector<std::string>& Args) {
  int status = 0;
  try {
    if (StartProgram(Args)) {
      RunMessageLoop();
      ShutdownProgram();
      // A restart queued by the options or the factory settings, now that
      // the settings are written.
      RunQueuedAfterExit();
    }
  } catch (const ENoDisplay& e) {
    std::fprintf(stderr, "Quillora: %s\n", e.what());
    return 2;
  } catch (const EAbort&) {
    // A quiet end: nothing shown, nothing saved.
  } catch (const std::exception& e) {
    if (!DriveRemoved) ShellShowError(FormatMessage(ExceptionMessage, e.what()));
    status = 1;
  }
  if (!DriveRemoved) CleanTempFiles();
  return status;
}
