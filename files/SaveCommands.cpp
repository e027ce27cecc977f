// The save commands (see SaveCommands.h).
#include "files/SaveCommands.h"

#include <filesystem>
#include <vector>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/history/Operation.h"
#include "document/model/Doc.h"
#include "document/model/DocServices.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Par.h"
#include "document/model/Selection.h"
#include "files/Backups.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/FormatLoss.h"
#include "files/SaveDriver.h"
#include "platform/files/Files.h"

namespace fs = std::filesystem;

namespace {

// The three ls values are bits tested in Options.LoadSave.Flags. The other two are plain numbers,
// one handed to ShowOptionalMessage and one to PlaySoundEvent.
constexpr std::uint16_t lsSuggestNames = 0x0002;
constexpr std::uint16_t lsAskProperties = 0x0004;
constexpr std::uint16_t lsDocumentsFolder = 0x0080;
constexpr std::uint8_t editedElsewhereQuestion = 3;
constexpr std::int32_t soundSafeCopy = 2065;

const char* const overwriteOpenMessage =
    "You cannot overwrite open documents. A document with same name (\"%s\") is already open from the same folder. "
    "You can either save the present document to a different name, or retain the same name for this second "
    "document by saving it to a different folder.";
const char* const usedByOtherMessage = "File \"%s\" is used by another program.";
const char* const readOnlyMessage = "Document \"%s\" was opened as read-only.";

// weakly_canonical accepts a path whose last parts do not exist yet, so a name chosen for a new
// file can be compared as well. With no links involved, "/a/b/../c.rtf" becomes "/a/c.rtf". If the
// path cannot be resolved, the name comes back as given.
std::string canonical(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? name : p.string();
}

// The document's own file is excluded, since it may be reported as open too. Without the
// IsDocumentOpen service no name counts as open elsewhere.
bool isOtherOpenDocument(const TDoc& doc, const std::string& name) {
  const auto isOpen = DocServices().IsDocumentOpen;
  return isOpen && isOpen(name) && !SameFile(name, doc.FileName);
}

// False means either that the user gave up or that no dialog is installed; callers treat both as a
// cancelled save. The document pointer given to the dialog is cleared on every way out, exceptions
// included, so it is not left set after the call.
bool runDialog(TDoc& doc, TSaveDialogRequest& request) {
  const auto run = FileServices().RunSaveDialog;
  if (!run) return false;
  // A preview of the document's own encrypted file opens with its password.
  SetSaveDialogDocument(&doc);
  try {
    const bool ok = run(doc, request);
    SetSaveDialogDocument(nullptr);
    return ok;
  } catch (...) {
    SetSaveDialogDocument(nullptr);
    throw;
  }
}

// The file lies in the temporary folder, where nothing should be kept.
bool isInTempFolder(const std::string& name) {
  const std::string temp = GetTempFolder();
  return !temp.empty() && IsFileInFolder(name, temp);
}

// Replaces the folder part of a name: "/a/x.rtf" with folder "/b" gives "/b/x.rtf". An empty
// folder leaves the bare file name.
std::string withFolder(const std::string& name, std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + ExtractFileName(name);
}

// Where the document stands in its history: the serial of the operation
// last done (0 before any), which every edit, undo and redo changes. The
// safe copy keeps the mark of the state it holds (SafeCopyIndex).
std::int32_t historyMark(const TDoc& doc) {
  return doc.HistoryIndex >= 0 && doc.HistoryIndex < doc.History->Count ? doc.GetOperation(doc.HistoryIndex)->Serial
                                                                         : 0;
}

// The services called here and in the next two helpers are optional hooks; one that is not
// installed is skipped, and the save goes on.
void playSound(std::int32_t event) {
  if (FileServices().PlaySoundEvent) FileServices().PlaySoundEvent(event);
}

void storeWritingData(TDoc& doc) {
  if (auto store = FileServices().StoreWritingData) store(doc);
}

void documentRenamed(TDoc& doc) {
  if (FileServices().DocumentRenamed) FileServices().DocumentRenamed(doc);
}

// The saving password dialog for a save in the encrypted format: true on OK
// with the typed password concealed into Password.
bool askSavingPassword(std::string& Password) {
  // Password is written only after a confirmed dialog. SaveCopyAs depends on this, because it
  // passes the document's own password field. The typed text is wiped as soon as its concealed
  // form exists.
  const auto ask = EncryptionHooks().AskSavingPassword;
  std::u16string typed;
  if (!ask || !ask(typed)) return false;
  Password = GetEncryptionManager().ConcealString(typed);
  WipeText(typed);
  return true;
}

// Doc.FileName must already hold the target name when this is called, which is why SaveAs changes
// it first. Returns SaveDocument's result, where 0 is success.
std::int32_t saveWhole(TDoc& doc, TDocFormat format, std::int32_t flags) {
  TDocSavingOptions o;
  o.Range = MainTextRange(doc);
  o.Format = format;
  o.Flags = flags;
  o.DocumentName = doc.FileName;
  return SaveDocument(doc, o);
}

}  // namespace

// Only the end is set, to just past the last character of the main story's last paragraph; the
// start keeps the default of TFragment.
TFragment MainTextRange(const TDoc& Doc) {
  TFragment r;
  const std::int32_t last = Doc.GetStoryLastPar(StoryMain);
  r.EndPos.Par = last;
  r.EndPos.Offset = Doc.GetPar(last)->GetLength();
  return r;
}

// The option is used only if it is a known format number that can also be written; otherwise RTF
// is the answer, so callers can offer the result without checking it again.
std::int32_t DefaultSaveFormat() {
  const std::int32_t f = Options.General.DefDocTemplates.DefDocFmt;
  return f >= 0 && f < DocFormatCount && IsWritableFormat(f) ? f : dfRtf;
}

// The extension is cut by its length and a new dot is added, so a name without one simply gains an
// extension. A format number outside the table takes the extension of plain text.
std::string ChangeExtensionToFormat(const std::string& Name, std::int32_t Format) {
  const std::string ext = ExtractFileExt(Name);
  const std::size_t f = static_cast<std::size_t>(Format >= 0 && Format < DocFormatCount ? Format : dfText);
  return Name.substr(0, Name.size() - ext.size()) + "." + DocFormatExtensions[f];
}

bool IsFileInFolder(const std::string& File, const std::string& Folder) {
  // Compared without empty components (the trailing "/" of a folder name).
  auto parts = [](const fs::path& p) {
    std::vector<fs::path> out;
    for (const fs::path& part : p)
      if (!part.empty()) out.push_back(part);
    return out;
  };
  // Whole components are compared, so "/a/bc/x.rtf" is not inside "/a/b". For "/a/b/c.rtf" and
  // "/a/b/" the lists have 4 and 3 parts, and the first 3 agree.
  const std::vector<fs::path> file = parts(canonical(File)), folder = parts(canonical(Folder));
  // The size test must come first: it keeps std::equal from reading past the end of a shorter file
  // path, and it means a folder is not inside itself.
  return file.size() > folder.size() && std::equal(folder.begin(), folder.end(), file.begin());
}

// An empty name matches nothing, not even another empty name, so an unnamed document is not taken
// for the same file as another.
bool SameFile(const std::string& A, const std::string& B) {
  return !A.empty() && !B.empty() && canonical(A) == canonical(B);
}

// True means the save may go on, also when there was nothing to ask: the option is off, or neither
// Always nor PropertiesPending calls for it. Only a refused dialog gives false.
bool PromptProperties(TDoc& Doc, bool Always) {
  if (!(Options.LoadSave.Flags & lsAskProperties) || !(Doc.PropertiesPending || Always) || Doc.Format >= 6)
    return true;
  if (Doc.Props.Title.empty()) {
    std::string name;
    Doc.SuggestFileName("", true, name);
    Utf8ToWide(RemoveFileExt(name), Doc.Props.Title);
  }
  const auto edit = FileServices().EditDocProperties;
  const bool ok = !edit || edit(Doc);
  // Cleared after a refusal too, so a later plain save does not ask again unless the flag is set
  // anew; a call with Always still asks.
  Doc.PropertiesPending = 0;
  return ok;
}

// Picks the way to save by the state of the document, the first matching case winning: the Clippy
// bank, a document opened from a copy, a read-only one, one without a proper place of its own, a
// lossy format, and last the plain save in place. Callers see only srSaved or srNotSaved;
// srNotCreated from SaveAs is folded into the latter.
std::int32_t SaveCommand(TDoc& Doc) {
  TFileServices& fs = FileServices();
  if (Doc.IsClippyBank) {
    const std::string own = fs.ClippyBankFileName ? fs.ClippyBankFileName() : std::string();
    if (own.empty() || WriteToFile(Doc, own, 0) != srSaved) return srNotSaved;
    storeWritingData(Doc);
    return srSaved;
  }
  // An untitled document is skipped here because SaveAs asks for the properties itself when it
  // shows its dialog.
  if (!Doc.Untitled && !PromptProperties(Doc, false)) return srNotSaved;

  std::int32_t result;
  if (Doc.OpenedFromCopy) {
    DWORD err = 0;
    // The file is opened only to learn whether another program still holds it; the descriptor is
    // closed at once and nothing is read.
    const int fd = OpenSharedFile(Doc.FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, &err);
    if (fd < 0) {
      ShowWarning(FormatMessage(err == ERROR_SHARING_VIOLATION ? usedByOtherMessage : "Cannot open file \"%s\".",
                                Doc.FileName));
      // OpenedFromCopy is still set here, so the dialog loop in SaveAs refuses the document's
      // present name and a different one has to be chosen.
      result = SaveAs(Doc, Doc.FileName, true);
    } else {
      CloseSharedFile(fd);
      const TModalResult r = ShowOptionalMessage(
          FormatMessage("Document \"%s\" has been edited by another application. Saving will discard all changes made "
                        "to that document by the other application. Save document?",
                        Doc.FileName),
          mkConfirmation, editedElsewhereQuestion);
      if (r == mrCancel) return srNotSaved;
      if (r == mrYes) {
        // Saved under its own name without a dialog: the copy is no longer in use.
        const std::uint8_t was = Doc.OpenedFromCopy;
        Doc.OpenedFromCopy = 0;
        result = SaveAs(Doc, Doc.FileName, false);
        // A failed save brings the flag back, so the next attempt checks the file and asks again
        // instead of overwriting it silently.
        if (result != srSaved) Doc.OpenedFromCopy = was;
      } else {
        result = SaveAs(Doc, Doc.FileName, true);
      }
    }
  } else if (Doc.ReadOnly) {
    ShowInformation(FormatMessage(readOnlyMessage, Doc.FileName));
    // ReadOnly stays set during this call, which makes SaveAs refuse the present name. SaveAs
    // clears it once the document lies in a new file.
    result = SaveAs(Doc, Doc.FileName, true);
  } else if (Doc.Untitled || Doc.FromSafeCopy || isInTempFolder(Doc.FileName)) {
    std::string name = Doc.FileName;
    // A document lying in the temporary folder keeps its file name but is offered the documents
    // folder. Untitled documents and those from a safe copy pass their name unchanged.
    if (!Doc.Untitled && !Doc.FromSafeCopy) name = withFolder(name, GetInitialDocFolder());
    result = SaveAs(Doc, name, true);
    if (result != srSaved) Doc.LossWarningDone = 0;
  } else if (ConfirmLossyFormat(Doc, nullptr, Doc.Format)) {
    // A true answer from ConfirmLossyFormat leads to the default format. The flag makes SaveAs
    // preselect that format instead of the document's own, and it is reset right after the call so
    // later saves are not affected.
    Doc.DefaultFormatFallback = 1;
    result = SaveAs(Doc, ChangeExtensionToFormat(Doc.FileName, DefaultSaveFormat()), true);
    Doc.DefaultFormatFallback = 0;
    if (result != srSaved) Doc.LossWarningDone = 0;
  } else {
    // The backup is taken from the file on disk, so it has to come before the write that replaces
    // it. If it fails, the save is given up.
    if (!CreateBackup(Doc, Doc.FileName, Doc.FileName)) return srNotSaved;
    result = saveWhole(Doc, Doc.Format, 0) == 0 ? srSaved : srNotSaved;
    if (result == srSaved) {
      storeWritingData(Doc);
      Doc.Props.FileSize = static_cast<std::int32_t>(GetFileSizeByName(Doc.FileName));
    }
  }
  // The safe copy goes only after a real save succeeded; after a failed or cancelled one it stays
  // as the fallback.
  if (result == srSaved && Doc.HasSafeCopy) DropSafeCopy(Doc);
  return result == srSaved ? srSaved : srNotSaved;
}

// With Ask, Name is only the starting proposal for the dialog; without it, Name is the final
// target and the format stays Doc.Format. The document takes the new name only if the write
// succeeds, and the Clippy bank not even then.
std::int32_t SaveAs(TDoc& Doc, const std::string& Name, bool Ask, const std::string& Folder) {
  TFileServices& fs = FileServices();
  std::string name = Name;
  TDocFormat format = Doc.Format;
  if (Ask) {
    if (!PromptProperties(Doc, true)) return srNotSaved;
    TSaveDialogRequest request;
    request.Title = "Save Document As";
    if (Doc.IsClippyBank) {
      // The bank is offered under an untitled name in the format last used for it, which a
      // successful save stores back into SaveSelAs_DefDocFmt below.
      Doc.MakeUntitledName(name);
      request.Format = Options.Internal.SaveSelAs_DefDocFmt;
      name = ChangeExtensionToFormat(name, request.Format);
    } else if (Doc.DefaultFormatFallback) {
      request.Format = DefaultSaveFormat();
    } else if (IsWritableFormat(Doc.Format)) {
      request.Format = Doc.Format;
    } else {
      request.KeepFilter = true;
      request.Format = DefaultSaveFormat();
    }
    if (ExtractFileExt(ExtractFileName(name)).empty()) name += ".";
    if (Doc.Untitled && (Options.LoadSave.Flags & lsSuggestNames)) {
      std::string suggested;
      Doc.SuggestFileName(name, false, suggested);
      // SuggestFileName supplies the name only; the folder of the earlier proposal is put back in
      // front of it.
      name = withFolder(suggested, ExtractFilePath(name));
    }
    // A document that has a file is saved again where it lies; a new one
    // in the documents folder.
    if (!Folder.empty()) name = withFolder(name, Folder);
    else if ((Options.LoadSave.Flags & lsDocumentsFolder) && !Doc.FromSafeCopy &&
             (Doc.Untitled || ExtractFilePath(name).empty()))
      name = withFolder(name, GetInitialDocFolder());
    request.FileName = name;
    // A refused name shows its message and brings the dialog up again with the request as the user
    // left it. The loop ends with an acceptable name or with a cancel, which leaves before the
    // password or file name is touched.
    for (;;) {
      if (!runDialog(Doc, request)) return srNotSaved;
      name = request.FileName;
      if (isOtherOpenDocument(Doc, name)) {
        ShowWarning(FormatMessage(overwriteOpenMessage, name));
      } else if (Doc.OpenedFromCopy && SameFile(name, Doc.FileName)) {
        ShowWarning(FormatMessage(usedByOtherMessage, name));
      } else if (Doc.ReadOnly && SameFile(name, Doc.FileName)) {
        ShowInformation(FormatMessage(readOnlyMessage, name));
      } else {
        break;
      }
    }
    format = request.Format;
  }

  // A new password for an encrypted file, unless the document is an
  // untitled encrypted one that has its password already.
  const std::string oldPassword = Doc.ConcealedPassword;
  if (Ask && format == dfEncrypted &&
      !(Doc.Untitled && Doc.Format == dfEncrypted && !Doc.ConcealedPassword.empty())) {
    std::string password;
    if (!askSavingPassword(password)) return srNotSaved;
    // Set before the write because the encrypted file needs it; oldPassword puts the former one
    // back if the write fails.
    Doc.ConcealedPassword = password;
  }

  if (ConfirmLossyFormat(Doc, nullptr, format)) {
    Doc.DefaultFormatFallback = 1;
    // The dialog comes up again, even if Ask was false, with the extension changed to the default
    // format. The inner call does the whole save, so its result is returned and nothing more is
    // done here.
    const std::int32_t r = SaveAs(Doc, ChangeExtensionToFormat(name, DefaultSaveFormat()), true);
    Doc.DefaultFormatFallback = 0;
    if (r != srSaved) Doc.LossWarningDone = 0;
    return r;
  }
  // Only a target that already exists needs a backup. This comes before Doc.FileName changes, so a
  // failed backup can simply return.
  if (!fs.Quiet && IsExistingFile(name) && !CreateBackup(Doc, name, name)) return srNotSaved;

  // The new file replaces the old one only when all of it was written; the
  // document keeps its name and state when the save fails.
  const std::string oldName = Doc.FileName;
  Doc.FileName = name;
  if (saveWhole(Doc, format, Doc.IsClippyBank ? soCopy : 0) != 0) {
    Doc.FileName = oldName;
    Doc.ConcealedPassword = oldPassword;
    return srNotCreated;
  }
  if (!fs.Quiet) storeWritingData(Doc);
  if (Doc.IsClippyBank) {
    // The bank lends its text to the saved file but keeps its own name; only the chosen format is
    // remembered.
    Doc.FileName = oldName;
    Options.Internal.SaveSelAs_DefDocFmt = format;
  } else {
    // The document now owns the file just written, so the limits tied to the old one, which made
    // the dialog refuse its name, no longer apply.
    Doc.OpenedFromCopy = 0;
    Doc.ReadOnly = 0;
    Doc.Props.FileSize = static_cast<std::int32_t>(GetFileSizeByName(name));
    Doc.Props.Created = Doc.Props.LastModified = Now();
    documentRenamed(Doc);
  }
  if (fs.InvalidateUI) fs.InvalidateUI();
  return srSaved;
}

// Writes the document under another name without making it the document's file: name and handle
// are swapped for the call and put back, and soCopy marks the write as a copy. The format comes
// from Doc.Format, so SaveCopyAs and SaveAsTemplate set that field around the call.
std::int32_t WriteToFile(TDoc& Doc, const std::string& Name, std::int32_t Flags) {
  const int handle = Doc.FileHandle;
  const std::string oldName = Doc.FileName;
  Doc.FileHandle = 0;
  Doc.FileName = Name;
  TDocSavingOptions o;
  // Without an actual selection the flag has no effect and the whole main text is written.
  if ((Flags & wfSelection) && Doc.Selection && HasSelection(Doc)) {
    Doc.Selection->GetBounds(o.Range);
    o.SavingSelection = true;
  } else {
    o.Range = MainTextRange(Doc);
  }
  o.Format = Doc.Format;
  o.Flags = soCopy;
  if (Flags & wfHtml) {
    o.Flags |= soHtml;
    o.Format = dfText;
  }
  o.DocumentName = Name;
  const std::int32_t r = SaveDocument(Doc, o);
  Doc.FileHandle = handle;
  Doc.FileName = oldName;
  return r == 0 ? srSaved : srNotCreated;
}

// Files the present text as a backup, unsaved edits included, in two steps: SaveDocument writes it
// to a temporary file, then CreateBackup stores that file under the document's name.
bool SaveToBackups(TDoc& Doc) {
  std::string name = Doc.FileName;
  if (Doc.IsClippyBank) {
    const auto own = FileServices().ClippyBankFileName;
    name = own ? own() : std::string();
    if (name.empty()) name = "Didora Vozo.rtf";
  } else if (name.empty()) {
    Doc.MakeUntitledName(name);
  }
  const bool writable = IsWritableFormat(Doc.Format);
  // The name has to follow the format written below: a format that can only be read is backed up
  // as RTF, so it gets the RTF extension too.
  if (!writable) name = ChangeExtensionToFormat(name, dfRtf);
  // The present text goes to a temporary file, which is then filed as the backup.
  const std::string temp = MakeTempFileName(".tmp");
  TDocSavingOptions o;
  o.Range = MainTextRange(Doc);
  o.Format = writable ? Doc.Format : dfRtf;
  o.Flags = soCopy;
  o.DocumentName = name;
  const int handle = Doc.FileHandle;
  const std::string oldName = Doc.FileName;
  Doc.FileHandle = 0;
  Doc.FileName = temp;
  Doc.CreatingBackup = 1;
  std::int32_t r = 2;
  // Used on both ways out. It also clears BackupForced, which covers an exception thrown by
  // CreateBackup while that flag is set.
  auto restore = [&] {
    Doc.FileHandle = handle;
    Doc.FileName = oldName;
    Doc.CreatingBackup = 0;
    Doc.BackupForced = 0;
  };
  try {
    r = SaveDocument(Doc, o);
    // The document gets its own name and handle back before CreateBackup runs, so that call does
    // not see the temporary name as the document's.
    restore();
    bool done = false;
    if (r == 0) {
      Doc.BackupForced = 1;
      done = CreateBackup(Doc, name, temp);
      Doc.BackupForced = 0;
    }
    std::error_code ec;
    // The error_code form does not throw, and a file that is already gone is not an error, so the
    // cleanup cannot change the outcome.
    fs::remove(temp, ec);
    return done;
  } catch (...) {
    restore();
    std::error_code ec;
    fs::remove(temp, ec);
    throw;
  }
}

std::int32_t SaveCopyAs(TDoc& Doc) {
  TSaveDialogRequest request;
  request.Title = "Save Copy As...";
  std::string name = Doc.FileName;
  if (Doc.IsClippyBank) Doc.MakeUntitledName(name);
  request.FileName = withFolder(name, GetInitialDocFolder());
  request.Format = IsWritableFormat(Doc.Format) ? Doc.Format : DefaultSaveFormat();
  // Paired with a pop on both ways out of the loop, so the folder browsed to for a copy does not
  // become the current one.
  PushCurrentFolder();
  for (;;) {
    if (!runDialog(Doc, request)) {
      PopCurrentFolder();
      return srNotSaved;
    }
    // The document's own file is refused as well, since a copy must not replace its original.
    if (!isOtherOpenDocument(Doc, request.FileName) && !SameFile(request.FileName, Doc.FileName)) break;
    ShowWarning(FormatMessage(overwriteOpenMessage, request.FileName));
  }
  PopCurrentFolder();
  // The copy's password is asked for each encrypted copy; the document keeps its own.
  const std::string password = Doc.ConcealedPassword;
  // The password is typed straight into the document's field for the write. On a cancel the field
  // is untouched, so this return needs no restoring.
  if (request.Format == dfEncrypted && !askSavingPassword(Doc.ConcealedPassword)) return srNotSaved;
  const TDocFormat format = Doc.Format;
  Doc.Format = request.Format;
  const std::int32_t r = WriteToFile(Doc, request.FileName, 0);
  Doc.Format = format;
  Doc.ConcealedPassword = password;
  // Only the list of recent files learns of the copy; the document keeps its name, format and
  // password.
  if (r == srSaved && FileServices().AddRecentFile) FileServices().AddRecentFile(request.FileName);
  if (FileServices().InvalidateUI) FileServices().InvalidateUI();
  return r;
}

std::int32_t SaveAsTemplate(TDoc& Doc) {
  std::string folder;
  GetProgramFolder(4, folder);
  folder += "Templates/";
  if (!IsExistingFolder(folder) && !CreateFolderPath(folder)) {
    ShowError(FormatMessage("Cannot create folder \"%s\".", folder));
    return srNotCreated;
  }
  TSaveDialogRequest request;
  request.Title = "Save Document As Template...";
  request.Templates = true;
  request.Format = DefaultSaveFormat();
  request.FileName = withFolder(ChangeExtensionToFormat(Doc.FileName, request.Format), folder);
  for (;;) {
    if (!runDialog(Doc, request)) return srNotSaved;
    // The folder is checked first, so the two cases below deal only with names inside the
    // templates folder.
    if (!IsFileInFolder(request.FileName, folder)) {
      ShowInformation(FormatMessage(
          "Document templates should be stored under this folder (or any of its subfolders):\r\r%s", folder));
    } else if (SameFile(request.FileName, Doc.FileName)) {
      // Choosing the document's own file means it already is a template there, so this becomes an
      // ordinary save with all its checks.
      return SaveCommand(Doc);
    } else if (isOtherOpenDocument(Doc, request.FileName)) {
      ShowWarning(FormatMessage(overwriteOpenMessage, request.FileName));
    } else {
      break;
    }
  }
  const TDocFormat format = Doc.Format;
  Doc.Format = request.Format;
  const std::int32_t r = WriteToFile(Doc, request.FileName, 0);
  Doc.Format = format;
  return r;
}

void SaveSafeCopy(TDoc& Doc) {
  // SafeCopyBusy stops a second safe copy from starting while one is being written. An unmodified
  // document that already has a copy is still let through: after an undo back to the saved state,
  // the copy would otherwise keep the undone text.
  if (Doc.SafeCopyBusy || !Doc.SafeCopyDue || !(Doc.Modified || Doc.HasSafeCopy) || Doc.IsClippyBank) return;
  // An encrypted document's copy is written encrypted, with its password,
  // and one without a password yet gets none.
  if (Doc.Format == dfEncrypted && Doc.ConcealedPassword.empty()) return;
  const bool first = !Doc.HasSafeCopy;
  if (first) {
    for (;;) {
      try {
        // The temporary name is made once and reused for later copies of the document. If it
        // cannot be made, the user may retry; cancelling leaves no name, so the next call starts
        // afresh.
        Doc.SafeCopyName = MakeTempFileNameOfKind(1);
        break;
      } catch (const EFileError&) {
        Doc.SafeCopyName.clear();
        if (ShowMessageBox(FormatMessage("Cannot create file \"%s\".", GetTempFolder()), mkError,
                           MsgButton(mbRetry) | MsgButton(mbCancel)) != mrRetry)
          return;
      }
    }
  }
  const std::string name = Doc.FileName;
  const int handle = Doc.FileHandle;
  Doc.FileName = Doc.SafeCopyName;
  Doc.FileHandle = 0;
  Doc.SavingSafeCopy = 1;
  Doc.SafeCopyBusy = 1;
  TDocSavingOptions o;
  o.Range = MainTextRange(Doc);
  // Every format except the encrypted one is kept as RTF, whatever the document's own file uses.
  o.Format = Doc.Format == dfEncrypted ? dfEncrypted : dfRtf;
  o.Flags = soCopy;
  // Doc.FileName holds the temporary name during the write, so the real one is passed along here.
  o.DocumentName = name;
  const bool ok = SaveDocument(Doc, o) == 0;
  Doc.FileName = name;
  Doc.FileHandle = handle;
  Doc.SavingSafeCopy = 0;
  Doc.SafeCopyBusy = 0;
  if (ok) {
    // Reached only after a complete write. The stored mark lets WriteSafeCopy tell whether the
    // text has moved on since.
    Doc.HasSafeCopy = 1;
    Doc.SafeCopyDue = 0;
    Doc.SafeCopyIndex = historyMark(Doc);
    playSound(soundSafeCopy);
  } else if (first) {
    // A failed first copy leaves neither file nor name behind. A later failure keeps the name and
    // HasSafeCopy, and SafeCopyDue stays set, so the next call tries again.
    std::error_code ec;
    fs::remove(Doc.SafeCopyName, ec);
    Doc.SafeCopyName.clear();
  }
  if (FileServices().InvalidateUI) FileServices().InvalidateUI();
}

void WriteSafeCopy(TDoc& Doc) {
  // With a copy made at serial 12 and nothing done since, the marks agree and no new copy is
  // requested; an undo back to serial 11 makes them differ and requests one.
  if (!Doc.HasSafeCopy || Doc.SafeCopyIndex != historyMark(Doc)) Doc.SafeCopyDue = 1;
  SaveSafeCopy(Doc);
}

// May be called when there is no safe copy. The handle is closed before the file is removed, and
// all fields return to the state in which SaveSafeCopy makes a new name.
void DropSafeCopy(TDoc& Doc) {
  if (Doc.SafeCopyHandle > 0) CloseSharedFile(Doc.SafeCopyHandle);
  Doc.SafeCopyHandle = 0;
  if (!Doc.SafeCopyName.empty()) {
    std::error_code ec;
    fs::remove(Doc.SafeCopyName, ec);
  }
  Doc.SafeCopyName.clear();
  Doc.HasSafeCopy = 0;
  Doc.SafeCopyIndex = NoIndex;
}
