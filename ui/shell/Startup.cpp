// The start-up body and the ordered shutdown.
#include "ui/shell/Startup.h"

#include <cstdio>
#include <exception>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "platform/backend/Backend.h"
#include "platform/system/QuilloraError.h"
#include "platform/window/DragDrop.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/CommandLine.h"
#include "core/graphics/Graphics.h"
#include "core/text/Units.h"
#include "files/FileServices.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/Templates.h"
#include "ui/shell/Instance.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellGlobals.h"
#include "ui/shell/ShellMessages.h"
#include "document/layout/Layout.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/Passes.h"
#endif

namespace {
// The dispatcher of the run, owned here from step 15 to shutdown.
TDocDispatcher* ownedDispatcher = nullptr;

void step(const char* Name) { StartupLog().emplace_back(Name); }

void run(const std::function<void()>& Hook, const char* Name) {
  if (Hook) Hook();
  step(Name);
}

std::vector<TDoc*> openDocuments() {
  std::vector<TDoc*> docs;
  if (TDocDispatcher* d = GetDocDispatcher())
    for (std::int32_t i = 0; i < d->Count(); ++i) docs.push_back(d->Get(i));
  return docs;
}

void invalidateUI() {
  if (TMainForm* f = GetMainForm()) f->InvalidateUI();
}

void updateUI() {
  if (TMainForm* f = GetMainForm()) f->UpdateUI();
}

// The hooks of the engine and the command system that the main window and
// the dispatcher answer.
}  // namespace

void InstallShellHooks() {
  TDocServices& ds = DocServices();
  ds.InvalidateUI = invalidateUI;
  ds.UpdateUI = updateUI;
  ds.DocumentDestroyed = [](TDoc* Doc) {
    if (GetActiveDoc() == Doc) SetActiveDoc(nullptr);
  };
  ds.IsDocumentOpen = [](const std::string& Name) {
    TDocDispatcher* d = GetDocDispatcher();
    return d && d->IsDocumentOpen(Name);
  };
  ds.FindOpenDocument = [](const std::string& Name) -> TDoc* {
    TDocDispatcher* d = GetDocDispatcher();
    return d ? d->FindDocument(Name, true) : nullptr;
  };
  // The clipboard history is not kept yet: it is empty and pastes nothing.
  ds.ClipHistoryIsEmpty = [] { return true; };
  ds.PasteClipHistory = [](TDoc*) {};
  // The find window shows no scope hint of its own yet.
  ds.ClearFindScopeHint = [](TDoc*) {};
  ds.IsTransferring = [] { return (CommandManagerFlags & cmfCopyingSelection) != 0; };

  DocObjectServices().OpenDocuments = openDocuments;
  ColorServices().RelayoutAll = [] {
    for (TDoc* d : openDocuments()) {
      DiscardLayout(*d);
      d->SetZoom(d->Zoom);
    }
    invalidateUI();
  };

  CommandHooks().ActiveDoc = [] { return GetActiveDoc(); };
  HotKeyHooks().HasActiveDoc = [] { return GetActiveDoc() != nullptr; };
  HotKeyHooks().MainWindow = []() -> HWND {
    TMainForm* f = GetMainForm();
    return f ? f->Handle : nullptr;
  };
  HotKeyHooks().ActiveDocCanUpdate = [] { return GetActiveDoc() != nullptr; };
  HotKeyHooks().IsFullScreen = [] {
    TMainForm* f = GetMainForm();
    return f && f->FullScreen;
  };
  CommandTextHooks().TargetIsDidoraVozo = [] {
    TDoc* d = CommandManager().GetTargetDoc();
    return d && d->Flag(mfClipboardHistory);
  };
  ParamCommandHooks().ZoomPartner = [](TDoc&) -> TDoc* { return nullptr; };

  OptionsHooks().RelayoutAll = [] {
    if (ColorServices().RelayoutAll) ColorServices().RelayoutAll();
  };
  OptionsHooks().UpdateUI = updateUI;
  OptionsHooks().FormatNumber = [](const std::string& Name) {
    const std::int32_t f = FormatFromSuffix(Name);
    return f < 0 ? -1 : f;
  };
  OptionsHooks().FormatWritable = IsWritableFormat;
  OptionsHooks().FormatName = SuffixOfFormat;
  OptionsHooks().ApplyMainWindow = [](const TMainWndPlacement& P) {
    if (TMainForm* f = GetMainForm()) f->ApplyPlacement(P);
  };
  OptionsHooks().GetMainWindow = [](TMainWndPlacement& P) {
    TMainForm* f = GetMainForm();
    if (f) f->GetPlacement(P);
    return f != nullptr;
  };
  OptionsHooks().StartupWindowState = [](std::int32_t& State) {
    TMainForm* f = GetMainForm();
    if (!f || f->StartupState < 0) return false;
    State = f->StartupState;
    return true;
  };
  OptionsHooks().MainWindowMinWidth = [] { return MulDiv(TMainForm::MinTrackSize, ScreenPixelsPerInch(), 96); };
  OptionsHooks().MainWindowMinHeight = OptionsHooks().MainWindowMinWidth;
  OptionsHooks().AcceptDroppedFiles = [](bool Accept) {
    if (TMainForm* f = GetMainForm(); f && f->Handle) DragAcceptFiles(f->Handle, Accept ? TRUE : FALSE);
  };
  OptionsHooks().RecentList = [](int Index) -> TFileList* {
    TDocDispatcher* d = GetDocDispatcher();
    return d && Index >= 0 && Index < 6 ? &d->RecentLists[Index] : nullptr;
  };
  OptionsHooks().TemplateExists = [](const std::string& Name) {
    std::error_code ec;
    return std::filesystem::exists(GetTemplatesFolder() + Name, ec);
  };

  FileServices().LoadTemplate = [](std::int32_t Format, bool& OwnedElsewhere) {
    return LoadTemplate(GetDefaultTemplateName(Format), OwnedElsewhere);
  };
  FileServices().IsInTemplatesFolder = IsInTemplatesFolder;
#ifdef QUILLORA_HAVE_SHELL_PASSES
  InstallDocumentWindows();
#endif
}

namespace {
// Opens the file arguments and, unless "n" or a file opened, makes the
// first empty document.
void openStartupFiles() {
  TDocDispatcher* d = GetDocDispatcher();
  if (!d) return;
  if (!IsSwitchPresent(swDontSaveSettings)) WriteBuiltInTemplates();
  d->StateFlags |= dsStartupOpening;
  d->NewDocumentAtStartup = !IsSwitchPresent(swDontCreateNewDoc);
  const bool print = StartupCommandLine().StartupMode == smPrint;
  bool printReported = false;
  for (const std::string& f : StartupCommandLine().StartupFiles) {
    if (!d->OpenFile(f) || !print) continue;
    // Files to print are printed and closed; without printing they stay open.
    TDoc* doc = GetActiveDoc();
    if (doc && ShellFeatureHooks().PrintDocument) {
      ShellFeatureHooks().PrintDocument(*doc, StartupCommandLine().PrintToPrinter);
      d->CloseDocument(doc, true);
    } else if (!printReported) {
      ReportFeatureUnavailable("Printing");
      printReported = true;
    }
  }
  d->StateFlags &= static_cast<std::uint16_t>(~dsStartupOpening);
  if (d->Count() == 0 && d->NewDocumentAtStartup && !print) d->NewDocument(nullptr, -1, false);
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

bool StartProgram(const std::vector<std::string>& Args) {
  StartupLog().clear();
  StartingUp = true;
  InstallEngineServices();
  InstallShellHooks();
  step("modules");
  run(StartupHooks().CreateSoundManager, "sound manager");
  StartupCommandLine() = ParseCommandLine(Args);
  step("command line");
  run(StartupHooks().CreateClipboardManager, "clipboard manager");
  run(StartupHooks().CreateClipThumbnails, "clip thumbnails");
  run(StartupHooks().CreateAutoCorrect, "AutoCorrect manager");
  // Stand-alone actions end the program quietly; one that is not available
  // is reported and the program starts as usual.
  bool standAlone = false;
  if (IsSwitchPresent(swAssociate)) {
    if (ShellFeatureHooks().AssociateFileTypes) {
      ShellFeatureHooks().AssociateFileTypes(GetSwitchValue(swAssociate, ""));
      standAlone = true;
    } else {
      ReportFeatureUnavailable("Associating file types");
    }
  }
  if (IsSwitchPresent(swUninstall)) {
    if (ShellFeatureHooks().Uninstall) {
      ShellFeatureHooks().Uninstall();
      standAlone = true;
    } else {
      ReportFeatureUnavailable("Uninstalling");
    }
  }
  if (standAlone) {
    step("stand-alone action");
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
  ownedDispatcher = new TDocDispatcher();
  SetDocDispatcher(ownedDispatcher);
  step("document dispatcher");
  OptionsHolder().LoadSettings();
  step("settings");
  form->BaseCaption = form->GetText();
  form->CloseAfterStartup = IsSwitchPresent(swShutDown);
  if (IsSwitchPresent(swPrintTo)) {
    form->SetWindowState(1);
  } else if (StartupCommandLine().StartupMode != smNothing) {
    // The window stands behind the questions that opening may ask.
    form->UpdateUI();
    form->Show();
  }
  if (IsSwitchPresent(swFullScreen)) {
    if (ShellFeatureHooks().EnterFullScreen) ShellFeatureHooks().EnterFullScreen();
    else ReportFeatureUnavailable("Full screen");
  }
  if (StartupHooks().RestoreSafeCopiesAndOpenStartupFiles) StartupHooks().RestoreSafeCopiesAndOpenStartupFiles();
  else openStartupFiles();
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
  delete ownedDispatcher;
  ownedDispatcher = nullptr;
  SetDocDispatcher(nullptr);
  if (StartupHooks().FreeFindWindow) StartupHooks().FreeFindWindow();
  if (StartupHooks().FreeClipThumbnails) StartupHooks().FreeClipThumbnails();
  if (StartupHooks().FreeClipboardManager) StartupHooks().FreeClipboardManager();
  if (TMainForm* f = GetMainForm()) f->Free();
  if (StartupHooks().FreeToolbarManager) StartupHooks().FreeToolbarManager();
  FreeSharedObjects();
  if (StartupHooks().PlaySoundEvent) StartupHooks().PlaySoundEvent(220);
  if (StartupHooks().FreeAutoCorrect) StartupHooks().FreeAutoCorrect();
  if (StartupHooks().FreeSoundManager) StartupHooks().FreeSoundManager();
  DoneControlsModule();
}

int RunProgram(const std::vector<std::string>& Args) {
  int status = 0;
  try {
    if (StartProgram(Args)) {
      RunMessageLoop();
      ShutdownProgram();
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
