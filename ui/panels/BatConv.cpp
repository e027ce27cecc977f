// Batch conversion (see BatConv.h).
#include "ui/panels/BatConv.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "core/Exceptions.h"
#include "core/settings/Options.h"
#include "core/settings/OptionsHolder.h"
#include "core/shell/URL.h"
#include "core/ui/Dates.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "core/utils/DateTime.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "files/Encryption.h"
#include "files/FileServices.h"
#include "files/LoadDriver.h"
#include "files/SaveCommands.h"
#include "formats/web/EbookConverter.h"
#include "formats/web/Epub.h"
#include "codecs/zip/Zip.h"
#include "operations/ListNumbering.h"
#include "platform/window/WinUser.h"
#include "ui/commands/FormatCommandSupport.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/shell/StatusBar.h"

namespace fs = std::filesystem;

// A source type is known by its index in this table. CheckedTypes returns these indices and
// AfterLoad lists its check boxes in the same order, so a new entry must go into both places.
const TBatchSourceType BatchSourceTypes[BatchSourceTypeCount] = {
    {"RTF", ".rtf"}, {"DOC", ".doc"}, {"DOCX", ".docx"}, {"ODT", ".odt"}, {"COD", ".cod"}, {"TXT", ".txt"},
};

// The index is also the row in the target combo box. Format is cast to TDocFormat for SaveAs,
// while a negative one sends the document to the e-book writer.
const TBatchTarget BatchTargets[BatchTargetCount] = {
    {"RTF", 0}, {"DOC", 1}, {"DOCX", 2}, {"COD", 4}, {"TXT", 6}, {"EPUB", -1},
};

namespace {

// Must equal the Format of the COD target, since this comparison decides whether ConvertBatch asks
// for a password.
constexpr std::int32_t dfEncryptedTarget = 4;
const char* const chooseSourceTitle = "Choose a folder with documents to convert:";
const char* const chooseDestTitle = "Choose a folder to save converted documents to:";

// The form is kept between runs, so its paths and check marks are still there the next time;
// FreeBatConvForm ends its life.
TBatConvForm* batConvForm = nullptr;

std::string withSlash(std::string Folder) {
  if (Folder.empty() || Folder.back() != '/') Folder += '/';
  return Folder;
}

std::string lower(std::string S) {
  for (char& c : S) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return S;
}

bool chooseFolder(const std::string& Title, std::string& Folder) {
  if (const auto& choose = BatchConversionHooks().ChooseFolder) return choose(Title, Folder);
  return BrowseForFolder(Title, Folder);
}

void statusMessage(const std::string& Text) {
  if (TStatusBar* bar = GetStatusBar()) {
    bar->SetMessage(Text.empty() ? 0 : 2, Text);
    // Paints the bar at once, because the conversion loop keeps the thread busy and an ordinary
    // repaint would have to wait.
    if (bar->Handle) UpdateWindow(bar->Handle);
  }
}

// The same file, also when reached by another path.
std::string identity(const std::string& Path) {
  std::error_code ec;
  // Resolves links in the part of the path that exists and accepts a missing rest, so it also
  // works for a target not yet written. On an error the path is only tidied as text.
  const fs::path p = fs::weakly_canonical(Path, ec);
  return ec ? fs::path(Path).lexically_normal().string() : p.string();
}

// The document's own file name, to name an e-book without a title.
std::u16string wideOf(const std::string& S) {
  std::u16string out;
  Utf8ToWide(S, out);
  return out;
}

// The run's state that is switched for its length: the global flag of the
// save path, the zip writer's progress, the status bar message.
struct TRunSwitches {
  // Copied before the constructor's body clears the progress hooks, so the destructor has the
  // former ones to put back.
  TZipUiHooks zip = ZipUiHooks;
  TRunSwitches() {
    FileServices().BatchConversion = true;
    ZipUiHooks.BeginProgress = nullptr;
    ZipUiHooks.SetProgress = nullptr;
    ZipUiHooks.EndProgress = nullptr;
  }
  // Runs however ConvertBatch is left, by the end of the loop, a break or an exception, so the
  // flag and the hooks never stay switched.
  ~TRunSwitches() {
    FileServices().BatchConversion = false;
    ZipUiHooks = zip;
    InvalidateInterface();
    statusMessage(std::string());
  }
  TRunSwitches(const TRunSwitches&) = delete;
  TRunSwitches& operator=(const TRunSwitches&) = delete;
};

}  // namespace

TBatchConversionHooks& BatchConversionHooks() {
  static TBatchConversionHooks hooks;
  return hooks;
}

std::vector<std::string> CollectBatchFiles(const std::string& Source, const std::vector<std::int32_t>& Types,
                                           bool Subfolders) {
  std::vector<std::string> files;
  for (std::int32_t type : Types) {
    if (type < 0 || type >= BatchSourceTypeCount) continue;
    const std::string ext = BatchSourceTypes[type].Extension;
    std::vector<std::string> found;
    if (Subfolders) {
      FindFilesRecursive(Source, "*" + ext, found, false);
    } else {
      std::error_code ec;
      // A folder that cannot be opened gives an empty range here, which the dialog then reports as
      // holding no matching documents.
      for (const auto& e : fs::directory_iterator(Source, ec))
        if (e.is_regular_file(ec)) found.push_back(e.path().string());
    }
    // The mask's wildcard takes more than the extension ("*.doc" and
    // ".docx" on some systems): the extension is compared exactly.
    for (const std::string& f : found)
      if (ExtractFileExt(f) == ext) files.push_back(f);
  }
  // unique removes only neighbours, so the list is sorted first. This drops files found twice when
  // a type is passed twice, and it fixes the order of conversion.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

std::string BatchTargetName(const std::string& File, const std::string& Source, const std::string& Dest,
                            std::int32_t Target) {
  // Keeps the folder structure: "/in/a/x.doc" with Source "/in", Dest "/out" and the EPUB target
  // becomes "/out/a/x.epub". A file outside Source goes straight into Dest under its own name.
  const fs::path rel = fs::path(File).lexically_relative(fs::path(withSlash(Source)));
  fs::path target = fs::path(withSlash(Dest)) / (rel.empty() || *rel.begin() == ".." ? fs::path(File).filename() : rel);
  target.replace_extension("." + lower(BatchTargets[Target].Name));
  return target.string();
}

std::int32_t ConvertBatch(const std::vector<std::string>& Files, const std::string& Source, const std::string& Dest,
                          std::int32_t Target) {
  if (Target < 0 || Target >= BatchTargetCount) return 0;
  TRunSwitches switches;
  std::set<std::string> sources;
  // All sources are gathered before the first one is written, so a target is also checked against
  // documents whose turn comes later.
  for (const std::string& f : Files) sources.insert(identity(f));
  std::string password;  // concealed, asked once for the run
  std::int32_t converted = 0;
  const std::int32_t count = static_cast<std::int32_t>(Files.size());
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string& file = Files[static_cast<std::size_t>(i)];
    std::error_code ec;
    // A file that has vanished since the list was made is skipped, whereas the failures further
    // down end the whole run.
    if (!fs::is_regular_file(file, ec)) continue;
    const std::string message =
        FormatMessage("Converting document %d of %d (%s) ...", i + 1, count, ExtractFileName(file));
    statusMessage(message);
    const std::string target = BatchTargetName(file, Source, Dest, Target);
    // A converted file never replaces a document of the run.
    if (sources.count(identity(target))) {
      ShowError(FormatMessage(
          "The converted document would replace the document \"%s\", which is being converted.\r\rThe conversion "
          "stops here.",
          target));
      break;
    }
    TDoc doc(true);
    doc.NoCopyQuestion = 1;
    doc.EnsureFinalMark = 1;
    TDocOpeningOptions o;
    o.FileName = file;
    o.Format = dfDetect;
    // A document that cannot be loaded stops the run; those already converted stay and are
    // counted.
    if (!LoadDocument(doc, o)) break;
    // The loader's progress ends by clearing the bar: the run's message
    // comes back for the rest of this document (the password question, the
    // writing).
    statusMessage(message);
    CloseDocumentFile(doc);
    RenumberLists(doc);
    // Targets follow the source's subfolders, so the folder may not exist yet and is made before
    // anything is written.
    if (!ForceFolders(ExtractFilePath(target))) {
      ShowError(FormatMessage("Cannot create folder \"%s\".", ExtractFilePath(target)));
      break;
    }
    const std::int32_t format = BatchTargets[Target].Format;
    if (format < 0) {
      TSaveDocAsEbook_Options meta;
      // Title and author fall back to the target's file name and the user name from the options,
      // so a document without properties still gets both.
      meta.Title = doc.Props.Title.empty() ? wideOf(fs::path(target).stem().string()) : doc.Props.Title;
      meta.Author = doc.Props.Author.empty() ? wideOf(Options.General.UsrName) : doc.Props.Author;
      meta.Subject = doc.Props.Subject;
      meta.Description = doc.Props.Comments;
      std::string date;
      FormatISODateTime(date, Now());
      // The first 10 characters of an ISO date and time are the date alone, as "2024-05-01".
      meta.Date = wideOf(date.substr(0, 10));
      try {
        PaginateIfNeeded(doc);
        SaveAsEbook(doc, target, meta);
      } catch (const std::exception& e) {
        ShowError(e.what());
        break;
      }
      // The hook takes the place of RunKindleGen when it is set; either one starts from the
      // finished e-book.
      if (const auto& mobi = BatchConversionHooks().MakeMobi) mobi(target);
      else RunKindleGen(target);
      ++converted;
      continue;
    }
    if (format == dfEncryptedTarget) {
      // Asked at the first document that gets this far, then reused for the rest. A missing hook
      // or a refused question ends the run before this document is written.
      if (password.empty()) {
        const auto ask = EncryptionHooks().AskSavingPassword;
        std::u16string typed;
        if (!ask || !ask(typed)) break;
        password = GetEncryptionManager().ConcealString(typed);
        // Only the concealed form is kept for the run; the typed text is wiped as soon as it has
        // been converted.
        WipeText(typed);
      }
      doc.ConcealedPassword = password;
    }
    doc.Format = static_cast<TDocFormat>(format);
    if (SaveAs(doc, target, false) != srSaved) break;
    ++converted;
  }
  return converted;
}

// ---- the dialog --------------------------------------------------------------------------

const TClassInfo& TBatConvForm::StaticClass() {
  static const TClassInfo info{"TBatConvForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TBatConvForm::TBatConvForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("SrcBtnClick", TNotifyEvent([this](TObject* s) { SrcBtnClick(s); }));
  RegisterMethod("DestBtnClick", TNotifyEvent([this](TObject* s) { DestBtnClick(s); }));
}

void TBatConvForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  // The order must match BatchSourceTypes, because CheckedTypes passes the position of a box on as
  // its type.
  const char* names[BatchSourceTypeCount] = {"RTFChkBx", "DOCChkBx", "DOCXChkBx", "ODTChkBx", "CODChkBx", "TXTChkBx"};
  for (std::int32_t i = 0; i < BatchSourceTypeCount; ++i) TypeChkBx[i] = FindComponentAs<TCheckBox>(names[i]);
  SrcPathEdt = FindComponentAs<TEdit>("SrcPathEdt");
  DestPathEdt = FindComponentAs<TEdit>("DestPathEdt");
  SubFoldChkBx = FindComponentAs<TCheckBox>("SubFoldChkBx");
  DestFmtCmbBx = FindComponentAs<TComboBox>("DestFmtCmbBx");
}

void TBatConvForm::Prepare(bool FirstUse) {
  std::error_code ec;
  // A later use keeps the path in the edit, unless that folder no longer exists.
  if (FirstUse || !fs::is_directory(SrcPathEdt->GetText(), ec)) SrcPathEdt->SetText(GetCurrentFolder());
  if (FirstUse || !fs::is_directory(DestPathEdt->GetText(), ec)) DestPathEdt->SetText(GetInitialDocFolder());
  if (!FirstUse) return;
  SubFoldChkBx->WriteChecked((Options.LoadSave.Flags & lsBatchSubfolders) != 0);
  DestFmtCmbBx->Items->Clear();
  // Row 0 is taken when the stored target name matches none of the table's entries.
  std::int32_t selected = 0;
  for (std::int32_t i = 0; i < BatchTargetCount; ++i) {
    DestFmtCmbBx->Items->Add(BatchTargets[i].Name);
    if (Options.LoadSave.BatConv_DestFmt == BatchTargets[i].Name) selected = i;
  }
  DestFmtCmbBx->SetItemIndex(selected);
}

std::vector<std::int32_t> TBatConvForm::CheckedTypes() const {
  std::vector<std::int32_t> types;
  for (std::int32_t i = 0; i < BatchSourceTypeCount; ++i)
    if (TypeChkBx[i]->ReadChecked()) types.push_back(i);
  return types;
}

void TBatConvForm::SrcBtnClick(TObject*) {
  std::string folder = SrcPathEdt->GetText();
  if (chooseFolder(chooseSourceTitle, folder)) SrcPathEdt->SetText(folder);
}

void TBatConvForm::DestBtnClick(TObject*) {
  std::string folder = DestPathEdt->GetText();
  if (chooseFolder(chooseDestTitle, folder)) DestPathEdt->SetText(folder);
}

void TBatConvForm::DlgButtonClick(TObject* Sender) {
  // The inherited handler goes first, so the checks below can still overrule the result of the
  // button.
  TStdDlgForm::DlgButtonClick(Sender);
  const auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (!button || button->Kind != dbOK) return;
  const std::vector<std::int32_t> types = CheckedTypes();
  if (types.empty()) {
    // A zero ModalResult keeps the dialog open, so the user can correct the choice after the
    // message.
    ModalResult = 0;
    ShowInformation("Please choose at least one document type to convert.");
    return;
  }
  // The files are collected while the dialog is still open, so an empty result can be reported
  // there; RunBatchConversion picks the list up afterwards.
  Files = CollectBatchFiles(SrcPathEdt->GetText(), types, SubFoldChkBx->ReadChecked());
  if (Files.empty()) {
    ModalResult = 0;
    ShowInformation("The specified source folder does not contain document files of the requested type.");
  }
}

void RunBatchConversion() {
  const bool first = batConvForm == nullptr;
  if (first) batConvForm = CreateForm<TBatConvForm>(nullptr);
  TBatConvForm& form = *batConvForm;
  form.Prepare(first);
  // The form lives on between runs, so the list of the last run is removed before the dialog
  // opens.
  form.Files.clear();
  if (form.RunModal() != 1 || form.Files.empty()) return;
  if (form.SubFoldChkBx->ReadChecked()) Options.LoadSave.Flags |= lsBatchSubfolders;
  else Options.LoadSave.Flags &= static_cast<std::uint16_t>(~lsBatchSubfolders);
  // A combo box without a selection gives -1, which becomes the first target so that the table is
  // indexed within its bounds.
  const std::int32_t target = std::max(0, form.DestFmtCmbBx->GetItemIndex());
  Options.LoadSave.BatConv_DestFmt = BatchTargets[target].Name;
  const std::vector<std::string> files = std::move(form.Files);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  form.Files.clear();
  ConvertBatch(files, form.SrcPathEdt->GetText(), form.DestPathEdt->GetText(), target);
}

void FreeBatConvForm() {
  if (TBatConvForm* f = batConvForm) {
    // The pointer is cleared before the form goes; the next run then creates a new one and fills
    // it from the options as on first use.
    batConvForm = nullptr;
    f->Free();
  }
}
