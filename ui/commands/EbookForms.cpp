// The Save As eBook dialog and its two small dialogs (see EbookForms.h).
#include "ui/commands/EbookForms.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/Exceptions.h"
#include "core/containers/StringList.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Graphics.h"
#include "core/settings/Options.h"
#include "core/text/FontManager.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "core/utils/Utils.h"
#include "document/history/Dispatcher.h"
#include "document/history/Operation.h"
#include "document/model/CompoundFragment.h"
#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/DocObjects.h"
#include "document/model/Field.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "operations/Bookmarks.h"
#include "operations/Formatting.h"
#include "operations/Pictures.h"
#include "operations/Typing.h"
#include "platform/controls/ListBoxes.h"
#include "platform/files/Files.h"
#include "platform/shell/Shell.h"
#include "ui/commands/ObjectCommands.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ProgramLists.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/DlgButtons.h"

namespace fs = std::filesystem;

namespace {

const char* const EditNames[10] = {"TitleEdt", "AuthorEdt",   "SubjectEdt", "DescEdt",  "PubEdt",
                                   "IdEdt",    "CoverageEdt", "RightsEdt",  "PriceEdt", "DateEdt"};
const char* const NoCoverText = "(None)";
const char* const LoadCoverText = "Load\r\nfrom\r\nfile...";
const char* const PictureFilter =
    "Pictures|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff;*.emf;*.wmf;*.pcx;*.tga|All Files (*.*)|*.*";

std::u16string* fieldOf(TSaveDocAsEbook_Options& M, int I) {
  std::u16string* fields[10] = {&M.Title,      &M.Author,   &M.Subject, &M.Description, &M.Publisher,
                                &M.Identifier, &M.Coverage, &M.Rights,  &M.Price,       &M.Date};
  return fields[I];
}

// A sender that is null or not a dialog button yields false, so the click handlers treat it like a
// confirming button and validate.
bool isButton(TObject* Sender, std::uint8_t Kind) {
  const auto* b = dynamic_cast<TDlgButton*>(Sender);
  return b && b->Kind == Kind;
}

void focus(TWinControl* Control) {
  if (Control && Control->CanFocus()) Control->SetFocus();
}

// Writes straight into the global options rather than into the form. Cancelling the book dialog
// undoes this through the copy that SaveAsEbookCommand took beforehand.
void setFlag(std::uint16_t Flag, bool On) {
  std::uint16_t& flags = Options.LoadSave.Flags;
  flags = static_cast<std::uint16_t>(On ? flags | Flag : flags & ~Flag);
}

// Replaces the first "%s" only and does not scan the inserted value, so a file name that itself
// contains "%s" comes out unchanged.
std::string format1(const char* Pattern, const std::string& Value) {
  std::string s = Pattern;
  const auto at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, Value);
  return s;
}

// The folders the desktop's program lists are in, most important first.
std::vector<std::string> xdgFolders(const char* HomeVar, const char* HomeDefault, const char* DirsVar,
                                    const char* DirsDefault) {
  // A variable that is set but empty counts as unset, as the XDG base directory rules ask. With
  // HOME "/home/u" and no XDG variables, the data folders are "/home/u/.local/share",
  // "/usr/local/share" and "/usr/share". Without HOME the personal folder is simply left out.
  std::vector<std::string> out;
  const char* home = std::getenv(HomeVar);
  if (home && *home) out.emplace_back(home);
  else if (const char* h = std::getenv("HOME")) out.push_back(std::string(h) + HomeDefault);
  const char* dirs = std::getenv(DirsVar);
  std::stringstream list(dirs && *dirs ? dirs : DirsDefault);
  for (std::string d; std::getline(list, d, ':');)
    if (!d.empty()) out.push_back(d);
  return out;
}

// Key has to start the line, while Value may stand anywhere in it. A file that does not exist or
// cannot be opened gives no lines and so false, which lets the callers probe folders without
// checking them first.
bool fileMentions(const fs::path& File, const std::string& Key, const std::string& Value) {
  std::ifstream in(File);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(Key, 0) != 0) continue;
    if (line.find(Value) != std::string::npos) return true;
  }
  return false;
}

// Looks for the EPUB type in the association lists first and opens the single .desktop files only
// when a folder's list has no entry. The first hit ends the search.
bool hasAssociation(const std::vector<std::string>& ConfigDirs, const std::vector<std::string>& DataDirs) {
  const std::string mime = "application/epub+zip";
  std::error_code ec;
  for (const std::string& dir : ConfigDirs)
    if (fileMentions(fs::path(dir) / "mimeapps.list", mime + "=", ".desktop")) return true;
  for (const std::string& dir : DataDirs) {
    const fs::path apps = fs::path(dir) / "applications";
    if (fileMentions(apps / "mimeapps.list", mime + "=", ".desktop")) return true;
    // The error-code forms keep a missing or unreadable folder from throwing; the loop then ends
    // and the next data folder is tried. Subfolders are not entered.
    for (fs::directory_iterator it(apps, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".desktop" && fileMentions(it->path(), "MimeType=", mime)) return true;
  }
  return false;
}

// An empty FileName starts the dialog in the Pictures folder if there is one; otherwise it starts
// at the given file. FileName is written only after a choice, so a cancel leaves the caller's
// value alone.
bool runPictureDialog(std::string& FileName) {
  TOwned<TOpenDialog> d(new TOpenDialog(nullptr));
  d->Filter = PictureFilter;
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofFileMustExist) | OpenOption(ofPathMustExist);
  if (FileName.empty()) {
    const fs::path pictures = fs::path(GetSpecialFolderPath(CSIDL_PROFILE)) / "Pictures";
    std::error_code ec;
    if (fs::is_directory(pictures, ec)) d->WriteInitialDir(pictures.string());
  } else {
    d->WriteInitialDir(fs::path(FileName).parent_path().string());
    d->FileName = fs::path(FileName).filename().string();
  }
  if (!d->Execute()) return false;
  FileName = d->FileName;
  return true;
}

bool openInReader(const std::string& FileName) {
  // ShellExecute reports success with a value above 32; smaller values are error codes.
  return ShellExecuteA(nullptr, "open", FileName.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32;
}

std::vector<std::string> fontNames() {
  std::vector<std::string> names;
  if (const TFontManager* fonts = GetFontManager()) {
    TStringList list;
    fonts->FillFontNameList(list);
    for (std::int32_t i = 0; i < list.GetCount(); ++i) names.push_back(list.Get(i));
  }
  return names;
}

// Turns the stored text back into a list. TEbookEmbedForm::Store joins the names with CR LF, and
// getline splits at LF only, so the CR left at the end of a line is cut off; otherwise "Arial\r"
// would never equal the font name "Arial". Empty lines are dropped.
std::vector<std::string> splitExceptions(const std::string& Stored) {
  std::vector<std::string> out;
  std::stringstream in(DecodeLineBreaks(Stored));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// Creates a form, hands it to Run and frees it on both the normal and the throwing path. The
// result is fetched before the form is freed, so Run must return a value that does not point into
// the form.
template <class T, class TRun>
auto runForm(TRun&& Run) {
  T* form = CreateForm<T>(nullptr);
  try {
    auto result = Run(*form);
    form->Free();
    return result;
  } catch (...) {
    form->Free();
    throw;
  }
}

}  // namespace

TEbookFormHooks& EbookFormHooks() {
  // Filled with the defaults on first use. Callers get a reference to the one shared set, so a
  // hook replaced through it applies to every later use.
  static TEbookFormHooks hooks = [] {
    TEbookFormHooks h;
    h.RunOpenPictureDialog = runPictureDialog;
    h.HasReader = HasEbookReader;
    h.OpenInReader = openInReader;
    h.FontNames = fontNames;
    return h;
  }();
  return hooks;
}

bool HasEbookReader() {
  return hasAssociation(xdgFolders("XDG_CONFIG_HOME", "/.config", "XDG_CONFIG_DIRS", "/etc/xdg"),
                        xdgFolders("XDG_DATA_HOME", "/.local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
}

// ---- TEbookForm

const TClassInfo& TEbookForm::StaticClass() {
  static const TClassInfo info{"TEbookForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEbookForm::TEbookForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Handlers are registered under a string, so the compiler does not notice a name that differs
  // from the one looked up. Each event captures this and must not outlive the form.
  auto notify = [this](const char* Name, void (TEbookForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("CoverCmbBxChange", &TEbookForm::CoverCmbBxChange);
  notify("MargChkBxClick", &TEbookForm::MargChkBxClick);
  notify("MargSetupBtnClick", &TEbookForm::MargSetupBtnClick);
  notify("FntCmbBxClick", &TEbookForm::FntCmbBxClick);
  notify("EmbedExBtnClick", &TEbookForm::EmbedExBtnClick);
  notify("NoteContNumChkBxClick", &TEbookForm::NoteContNumChkBxClick);
  notify("EncloseNoteRefChkBxClick", &TEbookForm::EncloseNoteRefChkBxClick);
  notify("PreviewBtnClick", &TEbookForm::PreviewBtnClick);
  // Registered separately because its signature does not fit the notify helper.
  RegisterMethod("CoverCmbBxDrawItem", TDrawItemEvent([this](TWinControl* c, std::int32_t i, RECT r, TOwnerDrawState s) {
                   CoverCmbBxDrawItem(c, i, r, s);
                 }));
}

TEbookForm::~TEbookForm() = default;

void TEbookForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  for (int i = 0; i < 10; ++i) Edits[static_cast<std::size_t>(i)] = FindComponentAs<TEditW>(EditNames[i]);
  CoverCmbBx = FindComponentAs<TComboBox>("CoverCmbBx");
  MargChkBx = FindComponentAs<TCheckBox>("MargChkBx");
  MargSetupBtn = FindComponentAs<TButton>("MargSetupBtn");
  FntCmbBx = FindComponentAs<TComboBox>("FntCmbBx");
  EmbedExBtn = FindComponentAs<TButton>("EmbedExBtn");
  NoteContNumChkBx = FindComponentAs<TCheckBox>("NoteContNumChkBx");
  EncloseNoteRefChkBx = FindComponentAs<TCheckBox>("EncloseNoteRefChkBx");
  if (TDlgButton* ok = Buttons->ButtonsByKind[dbOK]) ok->SetText("Save");
  // Has to be set before Init, which builds the thumbnails in this size. If ScaleUI gives 66, a
  // thumbnail is 62 pixels square and the picture in it at most 58 on its longer side.
  ThumbnailSize = ScaleUI(66) - 4;
  CoverCmbBx->WriteItemHeight(ThumbnailSize);
}

void TEbookForm::Init(TDoc& ADoc, const TSaveDocAsEbook_Options& Meta) {
  Doc = &ADoc;
  // While Filling is set, the change handlers return at once, so loading the controls does not
  // write half-filled values back into Options.
  Filling = true;
  // A copy is needed because fieldOf hands out writable pointers and Meta is const.
  TSaveDocAsEbook_Options m = Meta;
  for (int i = 0; i < 10; ++i) Edits[static_cast<std::size_t>(i)]->SetTextW(*fieldOf(m, i));
  FillCoverList();
  // The closed box shows the chosen thumbnail whole.
  SendMessageA(CoverCmbBx->GetHandle(), CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ThumbnailSize);
  // As many thumbnails as fit below the list on the screen, at least three.
  const std::int32_t below = GetSystemMetrics(SM_CYSCREEN) - (GetSystemMetrics(SM_CYSCREEN) - Height) / 2 -
                             CoverCmbBx->Top - CoverCmbBx->Height;
  // The form is taken to be centred on the screen. With a screen height of 1080, a form height of
  // 600 and a box at 100 that is 66 high, 1080 - 240 - 100 - 66 leaves 674 pixels, which is 10
  // thumbnails of 62. The inner max keeps the divisor from being zero.
  CoverCmbBx->WriteDropDownCount(std::max<std::int32_t>(3, below / std::max(1, ThumbnailSize)));
  const TLoadSaveOptions& o = Options.LoadSave;
  MargChkBx->WriteChecked(o.Flags & lsEbookPageMargins);
  // A stored value above 2 is shown as the third choice, and the FntCmbBxClick call below then
  // writes that index back to the options.
  FntCmbBx->SetItemIndex(std::min<std::int32_t>(o.EbookFntSave, 2));
  NoteContNumChkBx->WriteChecked(o.Flags & lsEbookContinuousNotes);
  EncloseNoteRefChkBx->WriteChecked(o.Flags & lsEbookEncloseNoteRefs);
  Filling = false;
  // Called by hand now that Filling is off, to bring the margin button's enabled state and the
  // exceptions button's visibility in line with the loaded values.
  MargChkBxClick(MargChkBx);
  FntCmbBxClick(FntCmbBx);
}

// Overwrites just the ten text fields; whatever else Meta holds is left as it was.
void TEbookForm::GetOptions(TSaveDocAsEbook_Options& Meta) {
  for (int i = 0; i < 10; ++i) *fieldOf(Meta, i) = Edits[static_cast<std::size_t>(i)]->GetTextW();
}

// Checks the title, then the date, then the cover, and stops at the first problem with a message.
// The field at fault gets the focus before the message is shown. An empty date is accepted.
bool TEbookForm::Validate() {
  if (Edits[0]->GetTextW().empty()) {
    focus(Edits[0]);
    ShowInformation("Please specify book title.");
    return false;
  }
  const std::u16string date = Edits[9]->GetTextW();
  if (!date.empty() && !IsValidEbookDate(date)) {
    focus(Edits[9]);
    ShowInformation("Publication date must be in the form YYYY, YYYY-MM, or YYYY-MM-DD.");
    return false;
  }
  const std::int32_t i = CoverCmbBx->GetItemIndex();
  if (i >= 0 && i < static_cast<std::int32_t>(Covers.size())) {
    const TCoverEntry& e = Covers[static_cast<std::size_t>(i)];
    std::error_code ec;
    // The file was readable when it was added to the list but may have been moved or deleted
    // since, so it is looked up again before the dialog is allowed to close.
    if (e.Kind == TCoverEntry::File && !fs::is_regular_file(e.Cover.FileName, ec)) {
      ShowError(format1("Cannot open file \"%s\".", e.Cover.FileName));
      return false;
    }
  }
  return true;
}

std::unique_ptr<TBitmap> TEbookForm::MakeTextThumbnail(const std::string& Text) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(ThumbnailSize, ThumbnailSize);
  TCanvas& c = *bitmap->GetCanvas();
  c.Font->Assign(Font.get());
  c.Brush->WriteColor(clWindow);
  c.FillRect(RECT{0, 0, ThumbnailSize, ThumbnailSize});
  c.Font->WriteColor(clWindowText);
  // With a clear brush the text is drawn without a background box of its own; the solid style is
  // put back at the end.
  c.Brush->WriteStyle(bsClear);
  std::vector<std::string> lines;
  std::stringstream in(Text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  const std::int32_t h = c.LineHeight();
  std::int32_t y = (ThumbnailSize - h * static_cast<std::int32_t>(lines.size())) / 2;
  for (const std::string& line : lines) {
    c.TextOut((ThumbnailSize - c.MeasureTextWidth(line)) / 2, y, line);
    y += h;
  }
  c.Brush->WriteStyle(bsSolid);
  return bitmap;
}

// Entry.Cover.Picture is only borrowed for painting. A missing picture, or one without a size,
// gives a plain square in the window colour, so the caller gets a bitmap in these cases too.
std::unique_ptr<TBitmap> TEbookForm::MakeCoverThumbnail(const TCoverEntry& Entry) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  bitmap->SetSize(ThumbnailSize, ThumbnailSize);
  TCanvas& c = *bitmap->GetCanvas();
  c.Brush->WriteColor(clWindow);
  c.FillRect(RECT{0, 0, ThumbnailSize, ThumbnailSize});
  // The picture's longer side is the thumbnail less 4, its shape kept.
  std::int32_t w = 0, h = 0;
  if (Entry.Cover.Picture) Entry.Cover.Picture->GetPixelSize(w, h);
  if (w <= 0 || h <= 0) return bitmap;
  const std::int32_t side = ThumbnailSize - 4;
  // For a 600 x 800 picture and a side of 58, the width is 600 * 58 / 800 = 43 and the height 58,
  // placed at 9, 2 in a 62 pixel square. The 64-bit product avoids overflow with large pictures,
  // and the max keeps a very thin one at least one pixel wide.
  const std::int32_t tw = w >= h ? side : std::max(1, static_cast<std::int32_t>(static_cast<std::int64_t>(w) * side / h));
  const std::int32_t th = h >= w ? side : std::max(1, static_cast<std::int32_t>(static_cast<std::int64_t>(h) * side / w));
  TObjectPaintRequest request;
  request.DC = c.DeviceContext();
  request.Rect = RECT{(ThumbnailSize - tw) / 2, (ThumbnailSize - th) / 2, (ThumbnailSize - tw) / 2 + tw,
                      (ThumbnailSize - th) / 2 + th};
  try {
    Entry.Cover.Picture->Paint(request);
  } catch (const std::exception&) {
    // A picture that cannot be drawn leaves an empty square.
  }
  return bitmap;
}

// Builds the list in a fixed order that other methods depend on: "no cover" at index 0, then the
// document's pictures, then the entry for loading a file in last place. CurrentCover stays 0
// unless a picture is marked as the present cover.
void TEbookForm::FillCoverList() {
  Covers.clear();
  TCoverEntry none;
  none.Kind = TCoverEntry::None;
  none.Thumbnail = MakeTextThumbnail(NoCoverText);
  Covers.push_back(std::move(none));
  CurrentCover = 0;
  for (TAvailableCover& c : FindAvailableCovers(*Doc)) {
    TCoverEntry e;
    e.Kind = TCoverEntry::Picture;
    e.Cover = c;
    e.Thumbnail = MakeCoverThumbnail(e);
    if (c.Current) CurrentCover = static_cast<std::int32_t>(Covers.size());
    Covers.push_back(std::move(e));
  }
  TCoverEntry load;
  load.Kind = TCoverEntry::Load;
  load.Thumbnail = MakeTextThumbnail(LoadCoverText);
  Covers.push_back(std::move(load));
  TStrings& items = *CoverCmbBx->Items;
  items.BeginUpdate();
  items.Clear();
  // The item texts are mere placeholders, as CoverCmbBxDrawItem paints the thumbnails. What
  // matters is that there is one item per entry of Covers, with the same index.
  for (std::size_t i = 0; i < Covers.size(); ++i) items.Add(std::to_string(i));
  items.EndUpdate();
  CoverCmbBx->SetItemIndex(CurrentCover);
}

bool TEbookForm::AddCoverFile(const std::string& FileName) {
  // The picture is read to show it and dropped again: the document gets it
  // only when the book is saved with it.
  TDocObject* picture = ReadPictureFile(*Doc, FileName, pkDetect, lpQuiet);
  if (!picture) {
    ShowError(format1("Cannot open file \"%s\".", FileName));
    return false;
  }
  TCoverEntry e;
  e.Kind = TCoverEntry::File;
  e.Cover.FileName = FileName;
  e.Cover.Picture = picture;
  e.Thumbnail = MakeCoverThumbnail(e);
  // Cleared before the picture is deleted, so the entry that goes into the list keeps no dangling
  // pointer. ApplyCover later reads the file again by its name.
  e.Cover.Picture = nullptr;
  delete picture;
  // This is the index of the loading entry. From {none, picture, load} the first file goes in at 2
  // and pushes the loading entry to 3. A second file finds a file entry at 2 and replaces it, so
  // the list holds no more than one.
  std::size_t at = Covers.size() - 1;
  if (at > 0 && Covers[at - 1].Kind == TCoverEntry::File) {
    Covers[at - 1] = std::move(e);
    --at;
  } else {
    Covers.insert(Covers.begin() + static_cast<std::ptrdiff_t>(at), std::move(e));
    CoverCmbBx->Items->Add(std::to_string(Covers.size() - 1));
  }
  CoverCmbBx->SetItemIndex(static_cast<std::int32_t>(at));
  // Replacing an entry changes its thumbnail but not the item text, so the box has to be told to
  // redraw.
  CoverCmbBx->Invalidate();
  return true;
}

void TEbookForm::CoverCmbBxChange(TObject*) {
  // Only the last entry leads any further: it is a command rather than a cover. Other choices need
  // no action here, because ApplyCover reads the selected index later.
  if (Filling || CoverCmbBx->GetItemIndex() != static_cast<std::int32_t>(Covers.size()) - 1) return;
  // Moves the selection off the loading entry before the dialog opens. If the dialog is cancelled
  // or the file cannot be read, the document's present cover stays selected.
  CoverCmbBx->SetItemIndex(CurrentCover);
  std::string file;
  if (Covers.size() >= 2 && Covers[Covers.size() - 2].Kind == TCoverEntry::File) file = Covers[Covers.size() - 2].Cover.FileName;
  // A file dialog can change the process's current folder, which would alter the meaning of
  // relative paths elsewhere, so it is remembered and put back.
  const std::string cwd = fs::current_path().string();
  const bool chosen = EbookFormHooks().RunOpenPictureDialog && EbookFormHooks().RunOpenPictureDialog(file);
  std::error_code ec;
  fs::current_path(cwd, ec);
  if (chosen) AddCoverFile(file);
}

void TEbookForm::CoverCmbBxDrawItem(TWinControl*, std::int32_t Index, RECT Rect, TOwnerDrawState State) {
  TCanvas& c = *CoverCmbBx->Canvas;
  c.Brush->WriteColor(clWindow);
  c.FillRect(Rect);
  // An index outside the list, such as -1 when nothing is selected, leaves just the cleared
  // background.
  if (Index >= 0 && Index < static_cast<std::int32_t>(Covers.size())) {
    TBitmap* thumb = Covers[static_cast<std::size_t>(Index)].Thumbnail.get();
    if (thumb)
      c.Draw(Rect.left + (Rect.right - Rect.left - thumb->GetWidth()) / 2,
             Rect.top + (Rect.bottom - Rect.top - thumb->GetHeight()) / 2, thumb);
  }
  if (State & odFocused) c.DrawFocusRect(Rect);
}

// Brings the chosen cover into the document as a single undoable operation and returns whether it
// did so. No selection, the cover already in use and the loading entry all return false without
// touching the document. PreviewBtnClick needs this answer to know whether there is a step to
// undo.
bool TEbookForm::ApplyCover() {
  const std::int32_t chosen = CoverCmbBx->GetItemIndex();
  if (chosen < 0 || chosen == CurrentCover || chosen >= static_cast<std::int32_t>(Covers.size()) - 1) return false;
  const TCoverEntry& entry = Covers[static_cast<std::size_t>(chosen)];
  TDoc& doc = *Doc;
  // The cover goes into the main text: a header or footer being edited is left first.
  if (doc.EditedHeaderFooter && ObjectCommandHooks().LeaveHeaderFooterEditing)
    ObjectCommandHooks().LeaveHeaderFooterEditing(doc);
  auto* operation = new TOperation(&doc, unInsertPicture);
  doc.BeginOperation(operation);
  try {
    // The old mark goes first, so that the Picture and None cases below do not leave two bookmarks
    // with the same name.
    if (TField* mark = FindBookmark(doc, u"_ebook_cover")) doc.RemoveField(mark);
    doc.Caret = TTextPos{};
    doc.Selection->Clear();
    const std::string name = "_ebook_cover";
    if (entry.Kind == TCoverEntry::File) {
      TDocObject* picture = LoadPictureFile(doc, entry.Cover.FileName, pkDetect, lpQuiet);
      // Throwing here lands in the handler below, which rolls back the bookmark's removal too.
      if (!picture) throw EFileError(format1("Cannot open file \"%s\".", entry.Cover.FileName));
      picture->Params->ZoomToFitPage = 1;
      // A paragraph of its own before the first, in the Normal style and centred.
      TMemory enter;
      enter.AppendByte(13);
      InputText(doc, enter, 0);
      doc.Caret = TTextPos{};
      doc.Selection->Clear();
      TMemory content;
      AppendContentRecord(content, ccPicture, doc.Refs.IdOf(picture));
      InputContent(doc, content, 0, 0);
      // Starting from the unset format means that just the style and the alignment are applied.
      // The fragment from start to start covers the paragraph inserted above.
      TParFormat format = UnsetParFormat;
      format.StyleIndex = 0;
      format.Alignment = 1;
      const TFragment first{TTextPos{}, TTextPos{}};
      ApplyParFormat(doc, nullptr, &first, format);
      doc.Caret = TTextPos{};
      doc.Selection->Clear();
    } else if (entry.Kind == TCoverEntry::Picture) {
      TTextPos at;
      MakeTextPos(entry.Cover.Par, entry.Cover.Offset, at);
      // The picture takes up one position in the text, so the selection from Offset to Offset + 1
      // spans exactly the picture for the bookmark.
      doc.Selection->SetFragment(at.Par, at.Offset, at.Par, at.Offset + 1);
      AddBookmark(doc, name);
      doc.Selection->Clear();
    } else {
      // With the caret at the start and nothing selected, the bookmark is set without a picture in
      // it.
      AddBookmark(doc, name);
    }
  } catch (...) {
    // The operation is closed before it is rolled back, then the caret and selection from before
    // it are restored. It was not committed, so it is deleted here, and the caller gets the
    // original exception.
    doc.EndOperation();
    operation->Rollback();
    doc.Caret = operation->CaretBefore;
    doc.Selection->Assign(*operation->SelectionBefore);
    delete operation;
    throw;
  }
  doc.EndOperation();
  operation->SnapshotAfter();
  doc.RefreshAfterOperation();
  // From here the operation belongs to the document's history, so unlike in the failure path it is
  // not deleted.
  doc.CommitOperation(operation);
  doc.UpdateFieldIndex();
  return true;
}

void TEbookForm::MargChkBxClick(TObject*) {
  if (Filling) return;
  setFlag(lsEbookPageMargins, MargChkBx->ReadChecked());
  MargSetupBtn->WriteEnabled(MargChkBx->ReadChecked());
}

void TEbookForm::MargSetupBtnClick(TObject*) { EditEbookMargins(); }

void TEbookForm::FntCmbBxClick(TObject*) {
  if (Filling) return;
  const std::int32_t i = FntCmbBx->GetItemIndex();
  // An index of -1 is not stored, as the cast to an unsigned byte would make it 255.
  if (i >= 0) Options.LoadSave.EbookFntSave = static_cast<std::uint8_t>(i);
  // The exceptions button is shown only for the third choice, index 2.
  EmbedExBtn->WriteVisible(i == 2);
}

void TEbookForm::EmbedExBtnClick(TObject*) { EditEbookEmbedExceptions(); }

void TEbookForm::NoteContNumChkBxClick(TObject*) {
  if (!Filling) setFlag(lsEbookContinuousNotes, NoteContNumChkBx->ReadChecked());
}

void TEbookForm::EncloseNoteRefChkBxClick(TObject*) {
  if (!Filling) setFlag(lsEbookEncloseNoteRefs, EncloseNoteRefChkBx->ReadChecked());
}

// Writes the book to a temporary file with the values now in the dialog and opens it in the
// reader. The chosen cover has to be in the document while the book is written, so it is applied
// first and undone afterwards.
void TEbookForm::PreviewBtnClick(TObject*) {
  if (!Validate()) return;
  const char* const sorry =
      "Sorry, but Quillora cannot detect an EPUB reader in your system, or there are problems with running it.";
  const TEbookFormHooks& hooks = EbookFormHooks();
  if (!hooks.HasReader || !hooks.HasReader() || !hooks.OpenInReader) {
    ShowInformation(sorry);
    return;
  }
  const std::string file = MakeTempFileName(".epub");
  const bool changed = ApplyCover();
  TSaveDocAsEbook_Options meta;
  GetOptions(meta);
  try {
    SaveAsEbook(*Doc, file, meta);
  } catch (const EQuilloraError& e) {
    // Undone only if ApplyCover really made a step; otherwise the user's own last edit would be
    // taken back. Clearing the redo history keeps the preview's cover step from being offered for
    // redo.
    if (changed) {
      Doc->UndoStep(true);
      Doc->ClearRedoHistory();
    }
    ShowError(e.what());
    return;
  }
  // The cover was changed only for the preview.
  if (changed) {
    Doc->UndoStep(true);
    Doc->ClearRedoHistory();
  }
  if (!hooks.OpenInReader(file)) ShowInformation(sorry);
}

void TEbookForm::DlgButtonClick(TObject* Sender) {
  if (!isButton(Sender, dbCancel) && !Validate()) {
    // Takes back the button's result, so the dialog stays open for a correction. Cancel skips the
    // checks, or an invalid entry would trap the user in the dialog.
    ModalResult = 0;
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

// ---- TEbookPgMargForm

const TClassInfo& TEbookPgMargForm::StaticClass() {
  static const TClassInfo info{"TEbookPgMargForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEbookPgMargForm::TEbookPgMargForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TEbookPgMargForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  TopEdt = FindComponentAs<TEdit>("TopEdt");
  LeftEdt = FindComponentAs<TEdit>("LeftEdt");
  RightEdt = FindComponentAs<TEdit>("RightEdt");
  BottomEdt = FindComponentAs<TEdit>("BottomEdt");
  UnitCmbBx = FindComponentAs<TComboBox>("UnitCmbBx");
}

void TEbookPgMargForm::Fill() {
  const TLoadSaveOptions& o = Options.LoadSave;
  // Caps the stored unit at 5, the highest index used for the list.
  UnitCmbBx->SetItemIndex(std::min<std::int32_t>(o.EbookMargUnit, 5));
  // Margins are kept as text with a neutral decimal separator and shown with the local one; Store
  // converts them back through StoredMarginText.
  TopEdt->SetText(LocalizeDecimalSeparators(o.EbookMargT));
  LeftEdt->SetText(LocalizeDecimalSeparators(o.EbookMargL));
  RightEdt->SetText(LocalizeDecimalSeparators(o.EbookMargR));
  BottomEdt->SetText(LocalizeDecimalSeparators(o.EbookMargB));
}

void TEbookPgMargForm::Store() {
  TLoadSaveOptions& o = Options.LoadSave;
  // No selection (-1) is stored as unit 0 instead of wrapping to 255.
  o.EbookMargUnit = static_cast<std::uint8_t>(std::max<std::int32_t>(0, UnitCmbBx->GetItemIndex()));
  o.EbookMargT = StoredMarginText(TopEdt->GetText());
  o.EbookMargL = StoredMarginText(LeftEdt->GetText());
  o.EbookMargR = StoredMarginText(RightEdt->GetText());
  o.EbookMargB = StoredMarginText(BottomEdt->GetText());
}

void TEbookPgMargForm::DlgButtonClick(TObject* Sender) {
  if (!isButton(Sender, dbCancel))
    for (TEdit* e : {TopEdt, LeftEdt, RightEdt, BottomEdt})
      if (!IsValidMarginText(e->GetText())) {
        // The first invalid margin, in the order top, left, right, bottom, gets the focus and
        // keeps the dialog open. Store therefore runs only on texts that passed this check.
        ModalResult = 0;
        focus(e);
        ShowWarning("The specified number is invalid.");
        return;
      }
  TStdDlgForm::DlgButtonClick(Sender);
}

// ---- TEbookEmbedForm

const TClassInfo& TEbookEmbedForm::StaticClass() {
  static const TClassInfo info{"TEbookEmbedForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TEbookEmbedForm::TEbookEmbedForm(TComponent* AOwner) : TStdDlgForm(AOwner) {}

void TEbookEmbedForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  LstBx = FindComponentAs<TCheckListBox>("LstBx");
}

void TEbookEmbedForm::Fill() {
  std::vector<std::string> names = EbookFormHooks().FontNames ? EbookFormHooks().FontNames() : std::vector<std::string>{};
  const std::vector<std::string> exceptions = splitExceptions(Options.LoadSave.EbookFntEmbedEx);
  // Exceptions for fonts that are not installed here are listed too. Without them, Store, which
  // rebuilds the setting from the ticked items, would silently drop those names.
  for (const std::string& e : exceptions)
    if (std::find(names.begin(), names.end(), e) == names.end()) names.push_back(e);
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return LocaleCompareText(a, b) < 0;
  });
  // unique removes equal neighbours only, so it depends on the sort above.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  TStrings& items = *LstBx->Items;
  items.BeginUpdate();
  items.Clear();
  for (const std::string& n : names) items.Add(n);
  items.EndUpdate();
  for (std::int32_t i = 0; i < items.GetCount(); ++i)
    if (std::find(exceptions.begin(), exceptions.end(), items.Get(i)) != exceptions.end()) LstBx->SetChecked(i, 1);
}

// Joins the ticked names with CR LF between them and none at the end: "Arial" and "Symbol" give
// "Arial\r\nSymbol", which is then encoded for the settings. With nothing ticked, the text is
// empty.
void TEbookEmbedForm::Store() {
  std::string text;
  for (std::int32_t i = 0; i < LstBx->Items->GetCount(); ++i)
    if (LstBx->GetChecked(i)) text += (text.empty() ? "" : "\r\n") + LstBx->Items->Get(i);
  Options.LoadSave.EbookFntEmbedEx = EncodeLineBreaks(text);
}

// ---- running them

bool EditEbookMargins() {
  // The options are written only when the dialog ends with 1. A later cancel of the book dialog
  // still reverts them, as the margins are part of the copy taken by SaveAsEbookCommand.
  return runForm<TEbookPgMargForm>([](TEbookPgMargForm& Form) {
    Form.Fill();
    if (Form.RunModal() != 1) return false;
    Form.Store();
    return true;
  });
}

bool EditEbookEmbedExceptions() {
  return runForm<TEbookEmbedForm>([](TEbookEmbedForm& Form) {
    Form.Fill();
    if (Form.RunModal() != 1) return false;
    Form.Store();
    return true;
  });
}

bool RunEbookForm(TDoc& Doc, TSaveDocAsEbook_Options& Meta) {
  return runForm<TEbookForm>([&](TEbookForm& Form) {
    Form.Init(Doc, Meta);
    if (Form.RunModal() != 1) return false;
    // The cover comes before the texts: if its file cannot be read, the exception leaves Meta
    // unchanged, and runForm still frees the form. A cancelled dialog reaches neither call, so
    // document and metadata stay as they were.
    Form.ApplyCover();
    Form.GetOptions(Meta);
    return true;
  });
}

bool RunEbookSaveDialog(std::string& FileName) {
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->Title = "Save Document As eBook...";
  d->Filter = "eBook (*.epub)|*.epub";
  d->DefaultExt = "epub";
  // The proposal is split into folder and name for the dialog. FileName receives the full choice
  // on success and keeps the proposal after a cancel.
  d->WriteInitialDir(fs::path(FileName).parent_path().string());
  d->FileName = fs::path(FileName).filename().string();
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt) | OpenOption(ofPathMustExist);
  if (!d->Execute()) return false;
  FileName = d->FileName;
  return true;
}

void InstallEbookForms() {
  // A dialog class added to this unit has to be listed here as well, since nothing else in it
  // registers one.
  for (const TClassInfo* info :
       {&TEbookForm::StaticClass(), &TEbookPgMargForm::StaticClass(), &TEbookEmbedForm::StaticClass()})
    RegisterComponentClass(*info);
}
