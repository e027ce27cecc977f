// The Save As Web Page dialog (see WebPageForm.h).
#include "ui/commands/WebPageForm.h"

#include <algorithm>
#include <filesystem>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/DrawingUtils.h"
#include "core/graphics/Graphics.h"
#include "core/graphics/Picture.h"
#include "core/settings/Options.h"
#include "core/shell/URL.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Locale.h"
#include "core/utils/Utils.h"
#include "document/model/Doc.h"
#include "formats/web/HtmlWriter.h"
#include "platform/files/Files.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/dialogs/Dialogs.h"

namespace fs = std::filesystem;

// Lets the user set up a document's web page and writes it. The colour, picture and
// separate-folder choices go straight into Options.SaveAsWeb, and ShowBackground copies the
// background options back into the controls and the preview. The text fields wait until
// CommitFields moves them into the options and the WebPage() head. Save ends the dialog with the
// chosen name, while the browser preview writes a copy through WriteWebPageFile, which clears that
// head afterwards. Init must run before the dialog is shown, because it sets Doc and sizes the
// preview bitmap.
std::string TSaveAsWebForm::PreviewFolder;

namespace {

const char* const NoneText = "(None)";
const char* const PictureFilter =
    "Pictures|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.tif;*.tiff;*.emf;*.wmf;*.pcx;*.tga|All Files (*.*)|*.*";
// The page width the preview stands for, in twips.
constexpr std::int32_t PreviewPageWidth = 12240;

// Only the first "%s" is replaced, and Value is inserted as plain text, so a percent sign inside a
// file name does no harm. A pattern without "%s" comes back unchanged.
std::string format1(const char* Pattern, const std::string& Value) {
  std::string s = Pattern;
  const auto at = s.find("%s");
  if (at != std::string::npos) s.replace(at, 2, Value);
  return s;
}

bool runSaveDialog(std::string& FileName) { return RunWebPageSaveDialog(FileName); }

// FileName is both the starting point and the result, and it changes only when the function
// returns true. An empty one starts in the profile's Pictures folder if that exists; otherwise the
// dialog opens on the folder and name of the current picture.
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

std::u16string wide(const std::string& Utf8) {
  std::u16string w;
  Utf8ToWide(Utf8, w);
  return w;
}

std::string utf8(const std::u16string& Wide) {
  std::string s;
  WideToUtf8(Wide, s);
  return s;
}

// The colour box is the shell's palette combo box ("TColorPalComboBox" in
// the form definition); the dialog reaches its colour through the property
// that class publishes.
const TPropInfo* colorProperty(TComboBox* Box) {
  // The property counts only if it can be both read and written. Callers must handle null:
  // SelectedColor then answers NoBackgroundColor, and ShowBackground leaves the box alone.
  const TPropInfo* p = Box ? Box->ClassInfo().FindProperty("CurrentColor") : nullptr;
  return p && p->ReadInt && p->WriteInt ? p : nullptr;
}

}  // namespace

// The defaults are built on the first call and the same object is returned by reference after
// that, so replacing a member changes every later use. The form tests each hook before calling it,
// so an empty one simply does nothing.
TWebPageFormHooks& WebPageFormHooks() {
  static TWebPageFormHooks hooks = [] {
    TWebPageFormHooks h;
    h.RunSaveDialog = runSaveDialog;
    h.RunOpenPictureDialog = runPictureDialog;
    h.OpenInBrowser = [](const std::string& FileName) { OpenHyperlink(FileName); };
    return h;
  }();
  return hooks;
}

const TClassInfo& TSaveAsWebForm::StaticClass() {
  static const TClassInfo info{"TSaveAsWebForm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TSaveAsWebForm::TSaveAsWebForm(TComponent* AOwner) : TFormEx(AOwner) {
  // Each closure keeps this, so a registered handler must not be called once the form is gone.
  auto notify = [this](const char* Name, void (TSaveAsWebForm::*Method)(TObject*)) {
    RegisterMethod(Name, TNotifyEvent([this, Method](TObject* s) { (this->*Method)(s); }));
  };
  notify("ChangeFileNameBtnClick", &TSaveAsWebForm::ChangeFileNameBtnClick);
  notify("SepFldrChkBxClick", &TSaveAsWebForm::SepFldrChkBxClick);
  notify("BkColorCmbBxChange", &TSaveAsWebForm::BkColorCmbBxChange);
  notify("BrowsePictBtnClick", &TSaveAsWebForm::BrowsePictBtnClick);
  notify("ClearPictBtnClick", &TSaveAsWebForm::ClearPictBtnClick);
  notify("SaveBtnClick", &TSaveAsWebForm::SaveBtnClick);
  notify("PagePreviewBtnClick", &TSaveAsWebForm::PagePreviewBtnClick);
}

// The strings must match the component names in the form definition. Init and the handlers use
// these pointers without testing them, apart from the colour box, which colorProperty tests.
void TSaveAsWebForm::AfterLoad() {
  TFormEx::AfterLoad();
  HTMLFileNameEdt = FindComponentAs<TEdit>("HTMLFileNameEdt");
  TitleEdt = FindComponentAs<TEditW>("TitleEdt");
  KeywordsEdt = FindComponentAs<TEditW>("KeywordsEdt");
  AuthorEdt = FindComponentAs<TEditW>("AuthorEdt");
  SepFldrChkBx = FindComponentAs<TCheckBox>("SepFldrChkBx");
  BkColorCmbBx = FindComponentAs<TComboBox>("BkColorCmbBx");
  PictEdit = FindComponentAs<TEdit>("PictEdit");
  ClearPictBtn = FindComponentAs<TButton>("ClearPictBtn");
  BkPreviewImage = FindComponentAs<TImage>("BkPreviewImage");
}

// Doc is set first because the preview asks it for the page width. The title is suggested afresh
// by the document, whereas the keywords and author come from the options, as the last CommitFields
// left them.
void TSaveAsWebForm::Init(TDoc& ADoc, const std::string& FileName) {
  Doc = &ADoc;
  // While Busy is set, SepFldrChkBxClick ignores a click event raised by filling the check box, so
  // loading the control cannot write the option.
  Busy = true;
  HTMLFileNameEdt->SetText(FileName);
  std::string title;
  ADoc.SuggestFileName("", true, title);
  TitleEdt->SetTextW(wide(title));
  const TSaveAsWebOptions& o = Options.SaveAsWeb;
  KeywordsEdt->SetTextW(wide(o.KWrds));
  AuthorEdt->SetTextW(wide(o.Author));
  SepFldrChkBx->WriteChecked(o.SepFldr != 0);
  Busy = false;
  TBitmap* preview = BkPreviewImage->Picture->GetBitmap();
  // The bitmap needs its size before ShowBackground runs, because DrawBackgroundPreview takes its
  // dimensions from the bitmap and gives up when they are zero.
  preview->SetPixelFormat(pf24bit);
  preview->SetSize(BkPreviewImage->Width, BkPreviewImage->Height);
  ShowBackground();
}

std::int32_t TSaveAsWebForm::SelectedColor() {
  const TPropInfo* p = colorProperty(BkColorCmbBx);
  // The value is cut to 32 bits before it becomes signed, so 0x80000000 compares equal to
  // NoBackgroundColor.
  return p ? static_cast<std::int32_t>(static_cast<std::uint32_t>(p->ReadInt(BkColorCmbBx))) : NoBackgroundColor;
}

// The options are the source and the controls only mirror them, so a handler changes the option
// first and then calls this. Busy stops a change event from the colour box, which would otherwise
// lead through BkColorCmbBxChange back into this method.
void TSaveAsWebForm::ShowBackground() {
  Busy = true;
  const TSaveAsWebOptions& o = Options.SaveAsWeb;
  if (const TPropInfo* p = colorProperty(BkColorCmbBx))
    p->WriteInt(BkColorCmbBx, static_cast<std::uint32_t>(o.BkClr));
  // "(None)" is for display only. Whether there is a picture is decided from BkImg, never from
  // this text.
  PictEdit->SetText(o.BkImg.empty() ? NoneText : o.BkImg);
  ClearPictBtn->WriteEnabled(!o.BkImg.empty());
  DrawBackgroundPreview();
  Busy = false;
}

// Paints from the back to the front: page colour, picture tiles, sample words, frame. It reads the
// options and not the controls, so they must be up to date before the call.
void TSaveAsWebForm::DrawBackgroundPreview() {
  TBitmap* preview = BkPreviewImage->Picture->GetBitmap();
  const std::int32_t width = preview->GetWidth(), height = preview->GetHeight();
  if (width <= 0 || height <= 0) return;
  TCanvas& c = *preview->GetCanvas();
  const TSaveAsWebOptions& o = Options.SaveAsWeb;
  // NoBackgroundColor is a marker and not a colour, so the system's window colour stands in for
  // it. Other values keep only their low 24 bits.
  const COLORREF fill = o.BkClr == NoBackgroundColor ? ResolveColorToRGB(clWindow) : (o.BkClr & 0xFFFFFF);
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(static_cast<TColor>(fill));
  c.FillRect(RECT{0, 0, width, height});

  bool picture = false;
  std::error_code ec;
  if (!o.BkImg.empty() && fs::is_regular_file(o.BkImg, ec)) {
    try {
      TPicture source;
      source.LoadFromFile(o.BkImg);
      const std::int32_t pw = source.GetWidth(), ph = source.GetHeight();
      if (pw > 0 && ph > 0) {
        TBitmap tile;
        tile.SetPixelFormat(pf24bit);
        tile.SetSize(pw, ph);
        TCanvas& t = *tile.GetCanvas();
        // The tile gets the page colour first, so that it shows through wherever the picture is
        // transparent.
        t.Brush->WriteColor(static_cast<TColor>(fill));
        t.FillRect(RECT{0, 0, pw, ph});
        t.Draw(0, 0, source.Graphic());
        // The tile as large as on a page of 12240 twips shown in the preview's width.
        const std::int32_t pageWidth = Doc ? Doc->TwipsToPixelsX(PreviewPageWidth) : PreviewPageWidth / 15;
        // Example without a Doc: the page is 12240 / 15 = 816 pixels wide, so a preview 204 pixels
        // wide gives 0.25, and a picture 100 pixels wide becomes a tile of 25.
        const double factor = static_cast<double>(width) / std::max(1, pageWidth);
        // Adding 0.5 rounds to the nearest pixel. The minimum of 2 keeps a tiny picture from
        // shrinking to nothing, which would also make the loops below divide by zero.
        const std::int32_t tw = std::max(2, static_cast<std::int32_t>(pw * factor + 0.5));
        const std::int32_t th = std::max(2, static_cast<std::int32_t>(ph * factor + 0.5));
        std::unique_ptr<TBitmap> small = tile.CreateResampled(tw, th, false);
        // The division drops the partly visible tile at the edge, and the 2 more than makes up for
        // it: 204 / 25 + 2 gives 10 columns, covering 250 pixels.
        for (std::int32_t row = 0; row < height / th + 2; ++row)
          for (std::int32_t col = 0; col < width / tw + 2; ++col) c.Draw(col * tw, row * th, small.get());
        // Set only after the tiles are drawn, so a picture that failed to load leaves the text
        // colour to be fitted to the plain fill.
        picture = true;
      }
    } catch (const std::exception&) {
      // A picture that cannot be loaded is not shown.
    }
  }

  // Over a picture, fill is no longer what lies behind the words, so the plain window text colour
  // is used.
  const COLORREF text = picture ? ResolveColorToRGB(clWindowText)
                                : AdaptColorToBackground(ResolveColorToRGB(clWindowText), fill);
  c.Font->WriteName("Arial");
  c.Font->WriteSize(8);
  c.Font->WriteColor(static_cast<TColor>(text));
  c.Brush->WriteStyle(bsClear);
  const SIZE extent = c.MeasureText("Preview");
  // Odd lines are shifted 5 pixels to the right, so the words stand over different parts of the
  // tiles.
  for (std::int32_t i = 0; i < 6; ++i)
    c.TextOut((width - extent.cx) / 2 + (i % 2 ? 5 : 0), 5 + i * extent.cy, "Preview");
  // The brush was cleared to keep the background visible behind the words, and must be solid again
  // for the frame.
  c.Brush->WriteStyle(bsSolid);
  c.Brush->WriteColor(static_cast<TColor>(text));
  c.FrameRect(RECT{0, 0, width, height});
  BkPreviewImage->Invalidate();
}

// Save and the browser preview both call this first. The head has to be refilled each time,
// because writing a preview clears it. The texts are stored even when the result is false; only
// the title is not kept in the options.
bool TSaveAsWebForm::CommitFields() {
  TSaveAsWebOptions& o = Options.SaveAsWeb;
  o.KWrds = utf8(KeywordsEdt->GetTextW());
  o.Author = utf8(AuthorEdt->GetTextW());
  TWebPage& page = WebPage();
  page.Title = TitleEdt->GetTextW();
  page.Keywords = KeywordsEdt->GetTextW();
  page.Author = AuthorEdt->GetTextW();
  std::error_code ec;
  // No picture at all is fine; only a path that no longer names a regular file stops the command.
  if (!o.BkImg.empty() && !fs::is_regular_file(o.BkImg, ec)) {
    ShowWarning(format1("Cannot open file \"%s\".", o.BkImg));
    if (PictEdit->CanFocus()) PictEdit->SetFocus();
    return false;
  }
  return true;
}

bool TSaveAsWebForm::WritePage(const std::string& FileName) { return WriteWebPageFile(*Doc, FileName); }

void TSaveAsWebForm::ChangeFileNameBtnClick(TObject*) {
  std::string name = HTMLFileNameEdt->GetText();
  if (WebPageFormHooks().RunSaveDialog && WebPageFormHooks().RunSaveDialog(name)) HTMLFileNameEdt->SetText(name);
}

void TSaveAsWebForm::SepFldrChkBxClick(TObject*) {
  if (!Busy) Options.SaveAsWeb.SepFldr = SepFldrChkBx->ReadChecked() ? 1 : 0;
}

void TSaveAsWebForm::BkColorCmbBxChange(TObject*) {
  if (Busy) return;
  Options.SaveAsWeb.BkClr = SelectedColor();
  ShowBackground();
}

void TSaveAsWebForm::BrowsePictBtnClick(TObject*) {
  std::string file = Options.SaveAsWeb.BkImg;
  // A file dialog can change the process's current folder, so it is noted here and put back after
  // both a choice and a cancel. A failure to put it back is ignored.
  const std::string cwd = fs::current_path().string();
  const bool chosen = WebPageFormHooks().RunOpenPictureDialog && WebPageFormHooks().RunOpenPictureDialog(file);
  std::error_code ec;
  fs::current_path(cwd, ec);
  if (!chosen) return;
  Options.SaveAsWeb.BkImg = file;
  ShowBackground();
}

void TSaveAsWebForm::ClearPictBtnClick(TObject*) {
  Options.SaveAsWeb.BkImg.clear();
  ShowBackground();
}

void TSaveAsWebForm::SaveBtnClick(TObject*) {
  // Nothing is written here: the 1 makes RunModal return 1, and RunWebPageForm then passes the
  // file name back.
  if (CommitFields()) ModalResult = 1;
}

void TSaveAsWebForm::PagePreviewBtnClick(TObject*) {
  if (!CommitFields()) return;
  std::error_code ec;
  // PreviewFolder is static, so this also removes the folder left by an earlier dialog. Errors are
  // ignored, and files that cannot be deleted do not stop the new preview.
  if (!PreviewFolder.empty()) fs::remove_all(PreviewFolder, ec);
  try {
    PreviewFolder = MakeTempFolder();
  } catch (const EQuilloraError& e) {
    ShowError(e.what());
    return;
  }
  // Only the last part of the chosen name is used, so a preview of C:\Web\page.htm becomes
  // page.htm in the temporary folder and leaves the real target alone.
  const std::string file = (fs::path(PreviewFolder) / fs::path(HTMLFileNameEdt->GetText()).filename()).string();
  if (WritePage(file) && WebPageFormHooks().OpenInBrowser) WebPageFormHooks().OpenInBrowser(file);
}

// ---- running it

bool RunWebPageForm(TDoc& Doc, std::string& FileName) {
  TSaveAsWebForm* form = CreateForm<TSaveAsWebForm>(nullptr);
  try {
    form->Init(Doc, FileName);
    const bool ok = form->RunModal() == 1;
    // The name must be read before Free destroys the edit. FileName stays as it was unless the
    // dialog ended with Save.
    if (ok) FileName = form->HTMLFileNameEdt->GetText();
    form->Free();
    return ok;
  } catch (...) {
    form->Free();
    throw;
  }
}

bool WriteWebPageFile(TDoc& Doc, const std::string& FileName) {
  // The head the dialog gave is this page's only: later pages and the
  // clipboard's copies start without it.
  struct THeadGuard {
    ~THeadGuard() {
      TWebPage& page = WebPage();
      page.Title.clear();
      page.Keywords.clear();
      page.Author.clear();
    }
  } headGuard;
  // The guard above clears the head on success, on a reported error and when another exception
  // passes through. A non-zero result from WriteWebPage becomes false without a message here; only
  // an EQuilloraError is shown.
  try {
    return WriteWebPage(Doc, FileName) == 0;
  } catch (const EQuilloraError& e) {
    ShowError(e.what());
    return false;
  }
}

bool RunWebPageSaveDialog(std::string& FileName) {
  TOwned<TSaveDialog> d(new TSaveDialog(nullptr));
  d->Title = "Save Document As Web Page...";
  d->Filter = "Web Page (*.htm; *.html)|*.htm;*.html";
  d->DefaultExt = "htm";
  d->WriteInitialDir(fs::path(FileName).parent_path().string());
  d->FileName = fs::path(FileName).filename().string();
  d->Options = OpenOption(ofHideReadOnly) | OpenOption(ofOverwritePrompt) | OpenOption(ofPathMustExist);
  if (!d->Execute()) return false;
  FileName = d->FileName;
  return true;
}

void InstallWebPageForm() { RegisterComponentClass(TSaveAsWebForm::StaticClass()); }
