// The shell's side of the file commands and the save commands: the
// dispatcher's documents, the dialogs, the main window (see FileDialogs.h).
#include <filesystem>

#include "core/Exceptions.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/ClipSaves.h"
#include "files/FileServices.h"
#include "files/SaveCommands.h"
#include "files/SelectionSaves.h"
#include "platform/files/Files.h"
#include "platform/window/WinUser.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/DocumentSetCommands.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/shell/ClipLibrary.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/DocProject.h"
#include "ui/shell/DocumentSending.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/FileDialogsHistory.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/Templates.h"
#include "ui/shell/clipboard/ClipboardManager.h"
#include "ui/shell/clipboard/ClipboardServices.h"

// Fills the function slots through which the file services, the commands, the options and the main
// form reach the dispatcher, the dialogs and the main window without knowing them. Apart from
// registering the folder history form, the work here is assignment; the slots do theirs when
// called. They fetch the dispatcher or the main window anew at each call, and where there is none
// they do nothing or return a neutral answer such as false, null or an empty list. Since one slot
// is copied from another, the order of the assignments matters there.
void InstallFileCommandHooks() {
  RegisterFolderHistoryForm();
  TFileServices& fs = FileServices();
  fs.RunSaveDialog = RunSaveDocumentDialog;
  fs.PlaySoundEvent = [](std::int32_t Event) { GetMessageBoxHost().PlaySoundEvent(Event); };
  fs.DocumentRenamed = [](TDoc& Doc) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->UpdateDocumentCaptions();
    // Saved under another type, the window shows that type's icon.
    if (Doc.Form && DocWindowHooks().UpdateIcon) DocWindowHooks().UpdateIcon(Doc.Form);
  };

  // What the settings keep of the open documents for the next start.
  OptionsHooks().GetDocsToReload = [](std::string& List, std::string& ToActivate) {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->GetDocsToReload(List, ToActivate);
  };

  // Save Selection As writes through the save driver and the save dialog.
  CommandRunners().SaveSelectionAs = [](TDoc& Doc) { SaveSelectionAs(Doc); };
  CommandRunners().SavePicturesAs = [](TDoc& Doc) { SavePictures(Doc); };
  fs.RunSavePictureDialog = RunSavePictureDialog;
  // The backup options and the properties a first save may ask for are the
  // commands' own dialogs (nothing is asked while they are missing).
  fs.ShowBackupOptions = [] {
    if (CommandRunners().ShowBackupFilesDialog) CommandRunners().ShowBackupFilesDialog();
  };
  fs.EditDocProperties = [](TDoc& Doc) {
    const auto& run = CommandRunners().ShowDocPropertiesDialog;
    // Without a dialog the answer is true, so the caller goes on as after a confirmed one.
    if (!run) return true;
    // The dialog edits a copy, so a cancelled one leaves Doc.Props as it was.
    TDocProps props = Doc.Props;
    if (!run(Doc, props)) return false;
    Doc.Props = props;
    return true;
  };
  // Clips go into the clip library's folders through the same dialogs.
  fs.ClipLibraryFolder = [] { return TClipLibrary::RootPath(); };
  CommandRunners().AddSelectionToClipLibrary = [](TDoc& Doc) { AddToClipLibrary(Doc); };
  ParamCommandHooks().ChoosePictures = RunOpenPictureDialog;

  TFileCommandHooks& h = FileCommandHooks();
  h.OpenDocuments = [] {
    // The list is a snapshot in the dispatcher's order, so a caller can close documents while
    // going through it. The documents still belong to the dispatcher.
    std::vector<TDoc*> docs;
    if (TDocDispatcher* d = GetDocDispatcher())
      for (std::int32_t i = 0; i < d->Count(); ++i) docs.push_back(d->Get(i));
    return docs;
  };
  h.NewDocument = [](std::int32_t Format) {
    TDocDispatcher* d = GetDocDispatcher();
    // A negative Format asks for the default format; the null says that no template is used.
    return d && d->NewDocument(nullptr, Format < 0 ? DefaultDocumentFormat() : Format, false);
  };
  h.CanOpenMore = [] {
    TDocDispatcher* d = GetDocDispatcher();
    return d && d->CanOpenMore();
  };
  h.RunOpenDialog = RunOpenDocumentDialog;
  h.ChooseTemplateFile = ChooseTemplateFile;
  h.NewDocumentFromTemplate = [](const std::string& Template) {
    TDocDispatcher* d = GetDocDispatcher();
    return d && d->NewDocument(&Template, dfDetect, true);
  };
  h.OpenTemplate = [](const std::string& Template) {
    TDocDispatcher* d = GetDocDispatcher();
    // Template is relative to the templates folder, which is the form ChooseTemplateFile returns.
    return d && d->OpenDocument(GetTemplatesFolder() + Template, dfDetect, odNoRecentLists);
  };
  h.OpenDocument = [](const std::string& Name, std::int32_t Format, bool ReadOnly) {
    TDocDispatcher* d = GetDocDispatcher();
    if (!d) return false;
    // The whole value is kept and put back, not just one bit cleared, so a read-only flag that was
    // set before this call survives it.
    const std::int32_t flags = FileServices().OpenFlags;
    if (ReadOnly) {
      // Read-only opening is announced in two places, the dispatcher's state and the file
      // services' flags. Both hold for this one open only and must be undone on every way out.
      d->StateFlags |= dsReadOnlyOpen;
      FileServices().OpenFlags |= ofReadOnly;
    }
    bool ok = false;
    try {
      ok = d->OpenDocument(Name, Format, 0);
    } catch (...) {
      // An exception must not leave the flags set, or the next document would open read-only as
      // well. The complement is an int, so the cast cuts it back to the 16 bits of the mask.
      d->StateFlags &= static_cast<std::uint16_t>(~dsReadOnlyOpen);
      FileServices().OpenFlags = flags;
      throw;
    }
    d->StateFlags &= static_cast<std::uint16_t>(~dsReadOnlyOpen);
    FileServices().OpenFlags = flags;
    return ok;
  };
  h.CloseDocument = [](TDoc* Doc, bool Now) {
    if (TDocDispatcher* d = GetDocDispatcher()) d->CloseDocument(Doc, Now);
  };
  h.CurrentProject = [] {
    const TDocDispatcher* d = GetDocDispatcher();
    return d && d->Project ? d->Project->FileName : std::string();
  };
  h.RunProjectDialog = RunProjectDialog;
  h.InitialDocFolder = [] { return GetInitialDocFolder(); };
  // An empty name hands the dispatcher a null project instead of a new one.
  h.SetProject = [](const std::string& Name) {
    if (TDocDispatcher* d = GetDocDispatcher())
      d->SetProject(Name.empty() ? nullptr : std::make_unique<TDocProject>(Name));
  };
  h.WriteProject = [] {
    TDocDispatcher* d = GetDocDispatcher();
    // With no dispatcher there is nothing to write, which counts as success, unlike in the hooks
    // that open something.
    return !d || d->WriteProject();
  };
  h.OpenFile = [](const std::string& Name) {
    TDocDispatcher* d = GetDocDispatcher();
    return d && d->OpenFile(Name);
  };
  // The high bit of the key state is its sign, so a negative value means that the key is down.
  h.CtrlDown = [] { return GetKeyState(VK_CONTROL) < 0; };
  h.FromHotKey = [] { return (HotKeyManager().KeyFlags & 0x02) != 0; };
  h.CloseMainWindow = [] {
    if (TMainForm* m = GetMainForm()) m->Close();
  };
  h.MainWindowEnabled = [] {
    TMainForm* m = GetMainForm();
    return m && m->Handle && IsWindowEnabled(m->Handle);
  };
  // Copies the function that was assigned to the file services above, so that assignment has to
  // come first; a later change of fs.PlaySoundEvent does not reach this slot.
  h.PlaySoundEvent = fs.PlaySoundEvent;
  h.InvalidateUI = [] {
    if (TMainForm* m = GetMainForm()) m->InvalidateUI();
  };
  h.UpdateUI = [] {
    if (TMainForm* m = GetMainForm()) m->UpdateUI();
  };
  h.UpdateDocumentCaptions = [] {
    if (TDocDispatcher* d = GetDocDispatcher()) d->UpdateDocumentCaptions();
  };
  h.CleanFileList = [](std::int32_t List, bool All) {
    TDocDispatcher* d = GetDocDispatcher();
    // List is a plain number from the caller, so one outside the dispatcher's array of lists is
    // ignored.
    if (!d || List < 0 || List >= static_cast<std::int32_t>(std::size(d->RecentLists))) return;
    if (All) d->RecentLists[List].Truncate(0);
    else d->RecentLists[List].RemoveMissing();
  };
  TDocumentSetHooks& set = DocumentSetHooks();
  // Hands out the dispatcher's own vector, not a copy: what a caller changes in it changes the
  // selection.
  set.SelectedDocuments = []() -> std::vector<TDoc*>* {
    TDocDispatcher* d = GetDocDispatcher();
    return d ? &d->SelectedDocs : nullptr;
  };
  set.FindDocument = [](const std::string& Name) -> TDoc* {
    TDocDispatcher* d = GetDocDispatcher();
    return d ? d->FindDocument(Name, true) : nullptr;
  };
  set.WriteProjectFile = [](const std::string& Name, const std::vector<TDoc*>& Docs, const TDoc* Active) {
    // Built once before the loop, so each retry writes the same text.
    const std::string text = BuildProjectText(Docs, Active);
    for (;;) {
      if (WriteFileAtomically(Name, text)) return true;
      // Any answer but Retry, closing the box included, gives up with false.
      if (ShowMessageBox(FormatMessage("Error writing file \"%s\".", Name), mkError,
                         MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry)
        return false;
    }
  };
  h.ClearClipboardHistory = [] {
    if (TClipboardManager* m = GetClipboardManager()) m->TrimHistory(0);
  };
  h.LoadedClippyBank = [] { return ClippyBankDocument(false); };
  h.SendDocumentsByMail = SendDocumentsByMail;
  h.ZipDocuments = [](const std::vector<TDoc*>& Docs, const std::string& Name) {
    std::string target;
    if (RunSaveZipDialog(Name, target)) SaveDocumentsAsZip(Docs, target);
  };
  // After a fault, the emergency copy is named in the Save As dialog.
  MainFormHooks().SaveAsProposing = [](TDoc& Doc, const std::string& Proposed) {
    // Only a completed save gives true; a cancelled and a failed one both give false.
    return SaveAs(Doc, Proposed, true) == srSaved;
  };
  h.MailZippedDocuments = [](const std::vector<TDoc*>& Docs, const std::string& Name) {
    std::string zip = GetTempFolder() + Name;
    try {
      // A file of that name already in the temporary folder is left alone and the archive gets
      // another name. The attachment is still called Name, which is passed separately below.
      if (IsExistingFile(zip)) zip = MakeTempFileName(".zip");
    } catch (const std::exception&) {
      return;
    }
    // SendFilesByMail copies its files into a folder of its own, so the archive can be deleted as
    // soon as the call returns.
    if (SaveDocumentsAsZip(Docs, zip)) SendFilesByMail({Name}, {zip});
    // The removal also runs after a failed save; a missing file or another error is ignored.
    std::error_code ec;
    std::filesystem::remove(zip, ec);
  };
}
