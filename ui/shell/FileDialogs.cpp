// The Open and Save As dialogs of documents (see FileDialogs.h).
#include "ui/shell/FileDialogs.h"

#include <algorithm>

#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "files/DocFormats.h"
#include "files/SaveCommands.h"
#include "files/SelectionSaves.h"
#include "platform/files/Files.h"
#include "ui/commands/FileCommands.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/FileDialogsHistory.h"
#include "ui/shell/FileNames.h"
#include "ui/shell/PreviewPanel.h"
#include "ui/shell/Templates.h"
#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include <filesystem>
#include "core/ui/Scaling.h"

namespace fs = std::filesystem;

namespace {

// The filters last used, for the next dialog of the run.
std::int32_t lastSaveFilter = 1;

// The ampersand marks the letter after it as the label's access key.
std::u16string readOnlyLabel() {
  std::u16string w;
  Utf8ToWide("Open as &read-only", w);
  return w;
}

// The dispatcher's folder history of a dialog (TDocDispatcher's lists).
TFileList* folderHistory(int List) {
  // Points into the dispatcher, or is null when there is none. List is not checked here and has to
  // be one of TDocDispatcher's list indexes.
  TDocDispatcher* d = GetDocDispatcher();
  return d ? &d->RecentLists[List] : nullptr;
}

// Gives the dialog a preview drawn by Panel, which must outlive the dialog's
// run. A type change reads the file again in the new type's format.
void attachPreview(TOpenDialog& Dialog, TFilePreviewPanel& Panel) {
  // An area that the caller has already made is kept, as the Open dialog's is with its read-only
  // box; the preview is added to it.
  if (!Dialog.Area) Dialog.Area = std::make_unique<TFileDialogArea>();
  TFileDialogArea& area = *Dialog.Area;
  area.PreviewWidth = ScaleUI(240);
  area.PreviewHeight = ScaleUI(320);
  // The handlers keep this plain pointer and a reference to Panel, so both objects must live until
  // the dialog has closed.
  TOpenDialog* dialog = &Dialog;
  area.PaintPreview = [dialog, &Panel](const std::string& Path, cairo_surface_t* Pixels) {
    // Set before ShowFile, so that the file is read in the format of the type now chosen.
    Panel.FilterIndex = dialog->GetFilterIndex();
    const int height = cairo_image_surface_get_height(Pixels);
    Panel.ShowFile(Path, cairo_image_surface_get_width(Pixels), height);
    const bool shown = Panel.Paint(Pixels);
    // Comes after Paint, whose result decides the extent: when nothing was drawn it is 0 and there
    // is nothing to scroll.
    dialog->SetChooserPreviewScroll(shown ? Panel.ScrollExtent() : 0, height, Panel.ScrollPosition);
    return shown;
  };
  if (!Panel.PictureMode)
    area.OnPreviewScroll = [dialog, &Panel](int Position) {
      Panel.ScrollTo(Position);
      dialog->RefreshChooserPreview();
    };
  if (!Panel.PictureMode) {
    // The index of a choice is used directly as the panel's mode, so the order of these texts must
    // match the mode numbers.
    area.PreviewChoices = {u"No preview", u"Readable preview", u"Page layout preview", u"Document properties"};
    area.PreviewChoice = Panel.Mode();
    area.OnPreviewChoice = [dialog, &Panel](int Index) {
      // A negative index means no choice. Cast to an unsigned byte, -1 would become mode 255.
      if (Index < 0) return;
      Panel.SetMode(static_cast<std::uint8_t>(Index));
      dialog->RefreshChooserPreview();
    };
  }
  area.PreviewButtonLabel = u"Preview";
  area.OnPreviewButton = [dialog, &Panel] { dialog->RunOverChooser([&Panel] { Panel.ShowFullPreview(); }); };
  // The handler set so far is kept and runs first, so the Save As dialog still renames the
  // extension before the panel forgets its file. A dialog must therefore set its own OnTypeChange
  // before this function is called.
  TNotifyEvent before = Dialog.OnTypeChange;
  Dialog.OnTypeChange = [before, &Panel](TObject* Sender) {
    if (before) before(Sender);
    Panel.ForgetFile();
  };
}

// Runs Dialog with the folder row of the dispatcher's history list Folders
// and, when Preview is given, its preview beside the chooser. After a
// confirmed dialog the folders of the chosen files join the history. True
// when the dialog was confirmed.
bool runWithFolderRow(TOpenDialog& Dialog, int Folders, TFilePreviewPanel* Preview) {
  // A dialog told no folder starts in that of its file name, else in the
  // current folder.
  if (Dialog.InitialDir().empty()) {
    const std::string folder = ExtractFilePath(Dialog.FileName);
    Dialog.WriteInitialDir(folder.empty() ? GetCurrentFolder() : folder);
  }
  // Built before the dialog runs and kept until after it, because the same object adds the chosen
  // folders to the history.
  TFolderHistoryRow row(Dialog, folderHistory(Folders));
  if (Preview) attachPreview(Dialog, *Preview);
  if (!Dialog.Execute()) return false;
  row.AddChosenFolders();
  return true;
}

}  // namespace

// Filters count from 1 and formats from 0, so filter 1 gives format 0. An index outside the
// formats, such as a filter that follows them, leaves the format to be detected.
std::int32_t FormatOfOpenFilterIndex(std::int32_t Index) {
  return Index >= 1 && Index <= DocFormatCount ? Index - 1 : dfDetect;
}

// Request carries the proposal in and the choice out. A cancelled dialog returns before anything
// is stored, so both Request and the remembered filter stay as they were.
bool RunSaveDocumentDialog(TDoc&, TSaveDialogRequest& Request) {
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->Title = Request.Title;
  d->Filter = SaveDocumentFilter();
  d->FilterIndex = Request.KeepFilter ? lastSaveFilter : SaveFilterIndexOfFormat(Request.Format);
  std::string name = Request.FileName;
  // The kept filter may differ from the type of the proposed name, so the extension is adapted to
  // it before the name is shown.
  if (Request.KeepFilter) name = ChangeExtensionToFormat(name, FormatOfSaveFilterIndex(d->FilterIndex));
  d->WriteInitialDir(ExtractFilePath(name));
  d->FileName = ExtractFileName(name);
  d->DefaultExt = DocFormatExtensions[FormatOfSaveFilterIndex(d->FilterIndex)];
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt) | OpenOption(ofPathMustExist);
  // The handler needs a plain pointer to capture; the owner d outlives it within this function.
  TSaveDialog* dialog = d.get();
  // Another type renames the extension of the name being typed.
  d->OnTypeChange = [dialog](TObject*) {
    // Takes the name as it stands in the chooser, not the proposed one. With nothing typed,
    // neither the name nor the default extension changes.
    const std::string current = ExtractFileName(dialog->ReadFileName());
    if (current.empty()) return;
    const std::int32_t format = FormatOfSaveFilterIndex(dialog->GetFilterIndex());
    dialog->SetChooserFileName(ChangeExtensionToFormat(current, format));
    dialog->DefaultExt = DocFormatExtensions[format];
  };
  TFilePreviewPanel preview;
  preview.SaveDialog = 1;
  if (!runWithFolderRow(*d, TDocDispatcher::SaveDocAsFolders, &preview)) return false;
  std::string chosen = d->FileName;
  std::int32_t filter = d->FilterIndex;
  // Gets both variables and may change either, so the filter is remembered and the format worked
  // out only afterwards.
  MatchSaveNameAndType(chosen, filter);
  lastSaveFilter = filter;
  Request.FileName = chosen;
  Request.Format = FormatOfSaveFilterIndex(filter);
  return true;
}

namespace {

// The Open Document dialog, titled Title, starting in Folder with Name.
bool runOpenDocumentDialog(TOpenChoice& Choice, const std::string& Title, const std::string& Folder,
                           const std::string& Name, std::uint8_t* PreviewSetting, bool Several = true);

}  // namespace

bool RunOpenDocumentDialog(TOpenChoice& Choice) {
  return runOpenDocumentDialog(Choice, "Open Document", "", "", nullptr);
}

bool RunTitledOpenDocumentDialog(TOpenChoice& Choice, const std::string& Title) {
  return runOpenDocumentDialog(Choice, Title, "", "", nullptr);
}

// Turns off multiple selection and takes the first file. FileName is written only when one was
// chosen; the format and the read-only box are not passed on.
bool ChooseOneDocumentFile(std::string& FileName) {
  TOpenChoice choice;
  if (!runOpenDocumentDialog(choice, "Open Document", "", "", nullptr, false) || choice.Files.empty()) return false;
  FileName = choice.Files.front();
  return true;
}

// Asks until a file inside the templates folder is chosen or the dialog is cancelled. Name goes in
// and comes out relative to that folder, subfolders included.
bool ChooseTemplateFile(std::string& Name, const std::string& Title) {
  const std::string folder = GetTemplatesFolder();
  if (!EnsureTemplatesFolder()) {
    ShowError(FormatMessage("Cannot create folder \"%s\".", folder));
    return false;
  }
  std::error_code ec;
  // Links are resolved here and in the chosen path below, so that the two can be compared as text.
  // If that fails, the unresolved folder is used.
  std::string root = fs::weakly_canonical(folder, ec).string();
  if (ec) root = folder;
  // The closing slash keeps a neighbouring folder from matching: "/t/Templates/" is no prefix of
  // "/t/TemplatesOld/a.rtf".
  if (!root.empty() && root.back() != '/') root += '/';
  for (;;) {
    std::string proposed;
    if (!Name.empty()) {
      proposed = folder + Name;
      // A template that no longer exists is not proposed. Name is cleared with it and stays empty
      // if the dialog is then cancelled.
      if (!IsExistingFile(proposed)) {
        proposed.clear();
        Name.clear();
      }
    }
    TOpenChoice choice;
    if (!runOpenDocumentDialog(choice, Title, proposed.empty() ? folder : ExtractFilePath(proposed),
                               ExtractFileName(proposed), &Options.Internal.TemplateDlgPreview) ||
        choice.Files.empty())
      return false;
    const std::string chosen = choice.Files.front();
    if (IsInTemplatesFolder(chosen)) {
      std::string path = fs::weakly_canonical(chosen, ec).string();
      if (ec) path = chosen;
      // With the root "/t/Templates/", the choice "/t/Templates/letters/a.rtf" gives
      // "letters/a.rtf". If the resolved path does not begin with the root, the bare file name is
      // used.
      Name = path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : ExtractFileName(chosen);
      return true;
    }
    // The loop then shows the dialog again; Name has not been changed by the refused choice.
    ShowInformation(FormatMessage(
        "Document templates should be stored under this folder (or any of its subfolders):\r\r%s", folder));
  }
}

namespace {

// The one body behind the Open dialogs for documents and templates. Choice is filled only after a
// confirmed dialog. PreviewSetting may be null; the template dialog passes its own setting to the
// preview panel.
bool runOpenDocumentDialog(TOpenChoice& Choice, const std::string& Title, const std::string& Folder,
                           const std::string& Name, std::uint8_t* PreviewSetting, bool Several) {
  TOwned<TOpenDialog> d(new TOpenDialog(nullptr));
  d->Title = Title;
  d->FileName = Name;
  d->Filter = OpenDocumentFilter();
  // The filter last used, kept in the settings across runs.
  d->FilterIndex = Options.Internal.OpenDocDlgFilter;
  // An empty Folder is allowed: runWithFolderRow then takes the folder of Name, else the current
  // one.
  d->WriteInitialDir(Folder);
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofFileMustExist) | OpenOption(ofPathMustExist);
  if (Several) d->Options |= OpenOption(ofAllowMultiSelect);
  // Made here and not left to attachPreview, because it also carries the read-only box.
  d->Area = std::make_unique<TFileDialogArea>();
  d->Area->CheckLabel = readOnlyLabel();
  d->Area->Checked = false;
  TFilePreviewPanel preview;
  preview.ModeSetting = PreviewSetting;
  if (!runWithFolderRow(*d, TDocDispatcher::OpenDocFolders, &preview)) return false;
  // Stored only after a confirmed dialog, so cancelling does not change the filter of the next
  // one.
  Options.Internal.OpenDocDlgFilter = d->FilterIndex;
  Choice.Files.clear();
  for (std::int32_t i = 0; i < d->Files.GetCount(); ++i) Choice.Files.push_back(d->Files.Get(i));
  Choice.Format = FormatOfOpenFilterIndex(d->FilterIndex);
  Choice.ReadOnly = d->Area->Checked;
  return true;
}

}  // namespace

// Name is the proposal on entry and the chosen file on return, and it stays unchanged when the
// dialog is cancelled. Saving and opening share the folder histories of the document dialogs.
bool RunProjectDialog(std::string& Name, bool Save) {
  const char* const filter = "Quillora Document Project (*.qdpr)|*.qdpr";
  if (Save) {
    TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
    d->Title = "Save Document Project As...";
    d->Filter = filter;
    d->DefaultExt = "qdpr";
    d->WriteInitialDir(GetInitialDocFolder());
    d->FileName = Name;
    d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt) | OpenOption(ofPathMustExist);
    if (!runWithFolderRow(*d, TDocDispatcher::SaveDocAsFolders, nullptr)) return false;
    Name = d->FileName;
    return true;
  }
  TOwned<TOpenDialog> d(new TOpenDialog(nullptr));
  d->Title = "Open Document Project";
  d->Filter = filter;
  d->DefaultExt = "qdpr";
  d->WriteInitialDir(GetInitialDocFolder());
  d->FileName = Name;
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofFileMustExist) | OpenOption(ofPathMustExist);
  if (!runWithFolderRow(*d, TDocDispatcher::OpenDocFolders, nullptr)) return false;
  Name = d->FileName;
  return true;
}

// Unlike the Save As dialog for documents, it returns the chosen name and filter as they are,
// without matching one to the other. It shares its folder history with the Open Picture dialog.
bool RunSavePictureDialog(TPictureDialogRequest& Request) {
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->Title = Request.Title;
  d->Filter = SavePictureFilter;
  d->FilterIndex = Request.FilterIndex;
  d->DefaultExt = "bmp";
  d->FileName = Request.FileName;
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt) | OpenOption(ofPathMustExist);
  TFilePreviewPanel preview;
  preview.PictureMode = 1;
  if (!runWithFolderRow(*d, TDocDispatcher::InsertPictureFolders, &preview)) return false;
  Request.FileName = d->FileName;
  Request.FilterIndex = d->FilterIndex;
  return true;
}

bool RunOpenPictureDialog(const std::string& Folder, std::vector<std::string>& Files) {
  // Where the dialog was left, for the next one of the run.
  static std::string lastFolder, lastName;
  TOwned<TOpenDialog> d(new TOpenDialog(nullptr));
  d->Title = "Open Picture";
  d->Filter = OpenPictureFilter;
  // The type chosen last, kept in the settings across runs.
  d->FilterIndex = std::clamp(Options.Internal.OpenPictDlgFilter, 1, OpenPictureAllTypesIndex + 1);
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofAllowMultiSelect) | OpenOption(ofFileMustExist) |
               OpenOption(ofPathMustExist);
  // A folder given by the caller comes first, then the place of the last chosen picture, and on
  // the first use of a run the user's Pictures folder. Only the second case also proposes a file
  // name.
  if (!Folder.empty()) {
    d->WriteInitialDir(Folder);
  } else if (!lastName.empty()) {
    d->WriteInitialDir(lastFolder);
    d->FileName = lastName;
  } else {
    const fs::path pictures = fs::path(GetSpecialFolderPath(CSIDL_PROFILE)) / "Pictures";
    std::error_code ec;
    // Without a Pictures folder the dialog starts in the home folder.
    d->WriteInitialDir(fs::is_directory(pictures, ec) ? pictures.string() : GetSpecialFolderPath(CSIDL_PROFILE));
  }
  TFilePreviewPanel preview;
  preview.PictureMode = 1;
  if (!runWithFolderRow(*d, TDocDispatcher::InsertPictureFolders, &preview)) return false;
  Options.Internal.OpenPictDlgFilter = d->FilterIndex;
  Files.clear();
  for (std::int32_t i = 0; i < d->Files.GetCount(); ++i) Files.push_back(d->Files.Get(i));
  // Covers a dialog that reports its single choice in FileName and leaves the list of files empty.
  if (Files.empty() && !d->FileName.empty()) Files.push_back(d->FileName);
  if (!Files.empty()) {
    // The first file stands for the whole selection, so the next dialog without a folder starts
    // beside it.
    lastFolder = ExtractFilePath(Files.front());
    lastName = ExtractFileName(Files.front());
  }
  return !Files.empty();
}

// Chosen is written only when the dialog is confirmed. It may differ from Name, which is just the
// proposal.
bool RunSaveZipDialog(const std::string& Name, std::string& Chosen) {
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->Title = "Save Document(s) As Zip...";
  d->Filter = "Zip Archives (*.zip)|*.zip";
  d->DefaultExt = "zip";
  d->WriteInitialDir(GetInitialDocFolder());
  d->FileName = Name;
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt) | OpenOption(ofPathMustExist);
  if (!runWithFolderRow(*d, TDocDispatcher::SaveDocAsFolders, nullptr)) return false;
  Chosen = d->FileName;
  return true;
}
