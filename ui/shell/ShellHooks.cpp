// The hooks of the engine, the command system and the options that the main
// window and the document dispatcher answer.
#include <filesystem>
#include <vector>

#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/text/Units.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "files/FileServices.h"
#include "platform/nls/CodePages.h"
#include "platform/window/DragDrop.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandManager.h"
#include "ui/commands/CommandManagerFlags.h"
#include "ui/commands/CommandNames.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/MenuHandlers.h"
#include "ui/commands/ParamCommands.h"
#include "document/model/Styles.h"
#include "document/history/Dispatcher.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/HyperlinkHost.h"
#include "ui/shell/ShellRunners.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/Help.h"
#include "ui/shell/sound/Sounds.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellMessages.h"
#include "ui/shell/Startup.h"
#include "ui/shell/Templates.h"
#include "ui/shell/ClipLibDrag.h"
#include "ui/shell/clipboard/ClipboardServices.h"
#ifdef QUILLORA_HAVE_SHELL_PASSES
#include "ui/shell/passes/PassHooks.h"
#endif

namespace {
// Fills the callback records of the engine, the commands, the options and the file code with
// functions that the shell answers. Most of them look up the dispatcher, the main window or the
// active document only when called, because StartProgram installs them before it creates the
// window and the dispatcher. Until those exist, a callback does nothing or gives a neutral answer
// such as false, null or the unchanged name. A few entries are copied from others, so their order
// in InstallShellHooks matters.
std::vector<TDoc*> openDocuments() {
  std::vector<TDoc*> docs;
  if (TDocDispatcher* d = GetDocDispatcher())
    for (std::int32_t i = 0; i < d->Count(); ++i) docs.push_back(d->Get(i));
  // The list is a snapshot in the dispatcher's order, empty while there is no dispatcher;
  // documents opened or closed later do not change it.
  return docs;
}

void invalidateUI() {
  if (TMainForm* f = GetMainForm()) f->InvalidateUI();
}

void updateUI() {
  if (TMainForm* f = GetMainForm()) f->UpdateUI();
}

}  // namespace

void InstallShellHooks() {
  TDocServices& ds = DocServices();
  ds.InvalidateUI = invalidateUI;
  ds.UpdateUI = updateUI;
  ds.StylesChanged = [] {
#ifdef QUILLORA_HAVE_SHELL_PASSES
    // Only a flag is raised here, so several style changes in a row cost no more than one until
    // the flag is read.
    PassState().StylesChanged = true;
#endif
  };
  ds.ActivateAtIdle = [](TDoc* Doc) {
#ifdef QUILLORA_HAVE_SHELL_PASSES
    // One document is remembered: a second request before the first is taken up replaces it.
    PassState().DocToActivate = Doc;
#else
    (void)Doc;
#endif
  };
  ds.DocumentDestroyed = [](TDoc* Doc) {
    // The active document is cleared only when it is the one destroyed, so GetActiveDoc does not
    // go on returning a deleted object.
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
  // A language chosen on the spelling pop-up goes to the word at the caret.
  SpellcheckQuery().SetLanguage = [](std::int32_t Language) { SetLanguageFromMenu(Language, false); };
  // The clipboard manager, the Didora Vozo and the clipboard history.
  InstallClipboardHooks();
  // The clip library's part of the clip commands.
  InstallClipLibraryHooks();
  // The find window shows no scope hint of its own yet.
  ds.ClearFindScopeHint = [](TDoc*) {};
  ds.IsTransferring = [] { return (CommandManagerFlags & cmfCopyingSelection) != 0; };
  // Fast-navigation slots, Ctrl+digit and the return point of go to last edit.
  InstallFastNavigationSlots();
  // Hyperlinks: open documents, the program's own documents, the history.
  InstallHyperlinkHooks();
  // Fills other entries of CommandHooks, ParamCommandHooks and OptionsHooks than those set below,
  // so neither overwrites the other. A new entry should be set in one of the two places only.
  InstallShellRunners();

  ds.UserName = [] { return Utf8ToWide(Options.General.UsrName); };
  // The caller gets the address of the counter in the options, so what it writes there changes the
  // setting itself.
  ds.NewDocumentCounter = [] { return &Options.NewDoc.NewDoc_Index; };
  ds.InitialFolder = [] {
    std::string folder = GetInitialDocFolder();
    // The slash lets a caller append a file name directly: "/home/docs" becomes "/home/docs/". An
    // empty folder stays empty, since a lone slash would mean the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
  };
  ds.GroupUndo = [] { return (Options.Edit.Flags & 0x02) != 0; };
  ds.PreviewZoom = [](std::int32_t& Zoom, std::int32_t& Mode) {
    Zoom = OptionsHolder().PreviewZoom.ZoomFactor;
    Mode = OptionsHolder().PreviewZoom.ZoomKind;
  };
  ds.SetPreviewZoom = [](std::int32_t Zoom, std::int32_t Mode) {
    OptionsHolder().PreviewZoom.ZoomFactor = Zoom;
    // The mode is stored in one byte, so it must lie in 0 to 255; 256 would be kept as 0.
    OptionsHolder().PreviewZoom.ZoomKind = static_cast<std::uint8_t>(Mode);
  };
  ds.ShowInformation = [](const std::string& Text) { ShellShowInformation(Text); };
  ds.AskOptionalMessage = [](std::int32_t Number, const std::string& Text) { return ShellAskOptional(Text, Number); };

  FileServices().AddRecentFile = [](const std::string& Name) {
    if (TDocDispatcher* d = GetDocDispatcher())
      d->RecentLists[TDocDispatcher::RecentDocs].AddFile(Name, Options.General.DocsToKeep);
  };
  // Pictures have a list of their own but share the DocsToKeep setting with the recent documents.
  FileServices().AddRecentPicture = [](const std::string& Name) {
    if (TDocDispatcher* d = GetDocDispatcher())
      d->RecentLists[TDocDispatcher::InsertPictureFiles].AddFile(Name, Options.General.DocsToKeep);
  };
  FileServices().InvalidateUI = invalidateUI;
  FileServices().ShortenFileName = [](const std::string& Name) {
    TMainForm* f = GetMainForm();
    return f ? f->ShortenFileName(Name) : Name;
  };
  // Copies the function held at this moment, so this must stay after the assignment to ds.UserName
  // above; replacing that one later does not change this one.
  FileServices().UserName = DocServices().UserName;

  DocObjectServices().OpenDocuments = openDocuments;
  // The colours' RelayoutAll runs the dispatcher's ReformatAll, while the options' hook of the
  // same name further down runs its RelayoutAll; the two are not interchangeable.
  ColorServices().RelayoutAll = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->ReformatAll();
  };

  CommandHooks().ActiveDoc = [] { return GetActiveDoc(); };
  HotKeyHooks().HasActiveDoc = [] { return GetActiveDoc() != nullptr; };
  HotKeyHooks().MainWindow = []() -> HWND {
    TMainForm* f = GetMainForm();
    return f ? f->Handle : nullptr;
  };
  HotKeyHooks().ActiveDocCanUpdate = [] { return GetActiveDoc() != nullptr; };
  // A style's hot key applies it to the active document's selection.
  HotKeyHooks().ApplyStyleHotKey = [](THotKeyCode Key) {
    TDoc* doc = GetActiveDoc();
    // False tells the caller that no style took the key. Key 0 is refused before the lookup, so it
    // cannot match a style whose stored hot key is 0.
    if (!doc || !doc->Styles || Key == 0) return false;
    std::int32_t index = doc->Styles->IndexOfHotKey(static_cast<std::int32_t>(Key));
    if (index < 0) return false;
    std::uint8_t byIndex = 1;
    // The operation receives the addresses of two locals, so index and byIndex must keep their
    // types and outlive the call.
    doc->PerformOperation(okApplyStyle, {&index, &byIndex});
    return true;
  };
  HotKeyHooks().IsFullScreen = [] {
    TMainForm* f = GetMainForm();
    return f && f->FullScreen;
  };
  CommandTextHooks().TargetIsDidoraVozo = [] {
    // Asks about the command's target, which PushTargetDoc can make a different document from the
    // active one.
    TDoc* d = CommandManager().GetTargetDoc();
    return d && d->Flag(mfClipboardHistory);
  };
  ParamCommandHooks().ZoomPartner = [](TDoc&) -> TDoc* { return nullptr; };

  OptionsHooks().RelayoutAll = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->RelayoutAll();
  };
  OptionsHooks().UpdateUI = updateUI;
  OptionsHooks().UpdateDocumentCaptions = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->UpdateDocumentCaptions();
  };
  OptionsHooks().FormatNumber = [](const std::string& Name) {
    const std::int32_t f = FormatFromSuffix(Name);
    // Any negative result is reduced to the single value -1 for an unknown suffix.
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
    // False means there is no main window and P was left as the caller passed it.
    return f != nullptr;
  };
  OptionsHooks().StartupWindowState = [](std::int32_t& State) {
    TMainForm* f = GetMainForm();
    // A negative StartupState means that no state was set for the start; State is then left
    // untouched.
    if (!f || f->StartupState < 0) return false;
    State = f->StartupState;
    return true;
  };
  OptionsHooks().MainWindowMinWidth = [] { return TMainForm::MinTrackExtent(); };
  // Width and height share one minimum. The function is copied, so the width's hook has to be set
  // first.
  OptionsHooks().MainWindowMinHeight = OptionsHooks().MainWindowMinWidth;
  OptionsHooks().AcceptDroppedFiles = [](bool Accept) {
    if (TMainForm* f = GetMainForm(); f && f->Handle) DragAcceptFiles(f->Handle, Accept ? TRUE : FALSE);
  };
  OptionsHooks().RecentList = [](int Index) -> TFileList* {
    TDocDispatcher* d = GetDocDispatcher();
    // Indexes 0 to 5 give a list, while -1 or 6 gives null. The pointer leads into the dispatcher
    // and is valid only as long as the dispatcher lives.
    return d && Index >= 0 && Index < 6 ? &d->RecentLists[Index] : nullptr;
  };
  OptionsHooks().TemplateExists = [](const std::string& Name) {
    std::error_code ec;
    // With the error code, a lookup that fails counts as a template that does not exist instead of
    // throwing.
    return std::filesystem::exists(GetTemplatesFolder() + Name, ec);
  };

  FileServices().LoadTemplate = [](std::int32_t Format, bool& OwnedElsewhere) {
    return LoadTemplate(GetDefaultTemplateName(Format), OwnedElsewhere);
  };
  FileServices().IsInTemplatesFolder = IsInTemplatesFolder;
  FileServices().LoadNamedTemplate = [](const std::string& Name, bool& OwnedElsewhere) {
    return LoadTemplate(Name, OwnedElsewhere);
  };
  InstallFileCommandHooks();
  InstallCommandShellHooks();
  InstallWindowShellHooks();
  InstallViewWindowHooks();
  InstallHelp();
  InstallSounds();
}
