// The table of contents dialog.
#include "ui/dialogs/insert/TOC.h"

#include <algorithm>
#include <memory>

#include "core/containers/StringList.h"
#include "core/graphics/ServiceBitmap.h"
#include "core/text/Colors.h"
#include "document/history/Dispatcher.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/ModeFlags.h"
#include "document/model/Selection.h"
#include "document/model/Styles.h"
#include "document/paint/DocPaint.h"
#include "files/LoadDriver.h"
#include "operations/FieldResults.h"
#include "platform/gdi/Gdi.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/ScrollingWinControl.h"
#include "ui/framework/widgets/ValidationEdits.h"
#include "ui/shell/Templates.h"

namespace {

// Lets the user set the options of a table of contents and see them applied to a sample. Record is
// the working copy: Setup fills it, ControlChange writes each control's new value into it, and
// Refresh shows it in the controls and requests a repaint. Active is false while Refresh runs, so
// its own changes do not come back as user input. Each paint builds a temporary document from
// Record, and ShowTocDialog copies Record to the caller only on OK.
const char* const ThisDocument = "This document";

// The name of a template file relative to the templates folder.
std::string relativeToTemplates(const std::string& Path) {
  const std::string folder = GetTemplatesFolder();
  // The search is limited to position 0, so this is a prefix test; a path outside the folder is
  // returned whole.
  return Path.rfind(folder, 0) == 0 ? Path.substr(folder.size()) : Path;
}

// The sample the preview shows: the nine headings, each on a page of its
// own, on pages Width twips wide without margins.
std::string previewSample(std::int32_t Width) {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 DejaVu Sans;}}{\\stylesheet{\\s0 Normal;}";
  // RTF font sizes are in half points: level 1 gets 30, which is 15 points, and level 9 gets 14,
  // which is 7 points.
  for (int level = 1; level <= 9; ++level)
    rtf += "{\\s" + std::to_string(level) + "\\pagebb\\b\\fs" + std::to_string(32 - 2 * level) + "\\sbasedon0 heading " +
           std::to_string(level) + ";}";
  rtf += "}\\paperw" + std::to_string(Width) + "\\paperh" + std::to_string(Width * 2) +
         "\\margl0\\margr0\\margt0\\margb0 ";
  // The formatting is repeated in each paragraph because an RTF style number alone does not apply
  // the style's properties. The numbers must match those of the style sheet above.
  for (int level = 1; level <= 9; ++level)
    rtf += "\\pard\\s" + std::to_string(level) + "\\pagebb\\b\\fs" + std::to_string(32 - 2 * level) + " Heading " +
           std::to_string(level) + "\\par ";
  rtf += "}";
  return rtf;
}

}  // namespace

const TClassInfo& TTOCForm::StaticClass() {
  static const TClassInfo info{"TTOCForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TTOCForm::TTOCForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  RegisterMethod("ControlChange", TNotifyEvent([this](TObject* s) { ControlChange(s); }));
}

void TTOCForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  ScrlBx = FindComponentAs<TScrollBox>("ScrlBx");
  PreviewImg = FindComponentAs<TPaintBox>("PreviewImg");
  ShowTitleChkBx = FindComponentAs<TCheckBox>("ShowTitleChkBx");
  TitleEdt = FindComponentAs<TEditW>("TitleEdt");
  PageNumChkBx = FindComponentAs<TCheckBox>("PageNumChkBx");
  RightAlignChkBx = FindComponentAs<TCheckBox>("RightAlignChkBx");
  LeaderCmbBx = FindComponentAs<TComboBox>("LeaderCmbBx");
  LevelUpDnEdt = FindComponentAs<TUpDownEdit>("LevelUpDnEdt");
  FormatCmbBx = FindComponentAs<TComboBox>("FormatCmbBx");
  PreviewImg->OnPaint = [this](TObject* s) { PaintPreview(s); };
}

void TTOCForm::BeforeDestruction() {
  freeTemplates();
  TStdDlgForm::BeforeDestruction();
}

void TTOCForm::freeTemplates() {
  // Shared documents are not owned by the form, so only the others are deleted. Clearing the list
  // afterwards makes a second call harmless.
  for (TTocTemplate& t : Templates)
    if (!t.Shared) delete t.Doc;
  Templates.clear();
}

void TTOCForm::loadTemplates() {
  freeTemplates();
  for (const std::string& file : GetTemplateFiles()) {
    TTocTemplate t;
    t.Name = relativeToTemplates(file);
    t.Doc = LoadTemplate(t.Name, t.Shared);
    if (!t.Doc) continue;
    // The built-in Normal stands in for a file that cannot be read: not this file.
    const bool usable = t.Doc->Styles && t.Doc->Styles->IndexOfBuiltIn(bsToc1) >= 0 &&
                        relativeToTemplates(t.Doc->FileName) == t.Name;
    // A template without a built-in first-level contents style has no look to offer. It never
    // enters the list, so an unshared document must be deleted here.
    if (!usable) {
      if (!t.Shared) delete t.Doc;
      continue;
    }
    Templates.push_back(t);
  }
  // The order must be settled before Setup fills the combo box, since positions there map directly
  // to this list.
  std::sort(Templates.begin(), Templates.end(),
            [](const TTocTemplate& A, const TTocTemplate& B) { return LocaleCompareText(A.Name, B.Name) < 0; });
}

std::int32_t TTOCForm::templateIndex(const std::string& Name) const {
  for (std::size_t i = 0; i < Templates.size(); ++i)
    if (Templates[i].Name == Name) return static_cast<std::int32_t>(i);
  return -1;
}

void TTOCForm::Setup(const TGenerateTOC_Options& Options) {
  Record = Options;
  const std::int32_t width = ScrlBx->GetClientRect().right - ScrlBx->GetClientRect().left;
  const std::int32_t height = ScrlBx->GetClientRect().bottom - ScrlBx->GetClientRect().top;
  // The image is twice as high as the visible area, which matches the sample's page shape and
  // leaves the lower half to be scrolled to.
  if (width > 0 && height > 0) PreviewImg->SetBounds(0, 0, width, height * 2);
  loadTemplates();
  // A template that was not loaded falls back to the styles of this document.
  if (!Record.Template.empty() && templateIndex(Record.Template) < 0) Record.Template.clear();
  FormatCmbBx->Items->Clear();
  FormatCmbBx->Items->Add(ThisDocument);
  for (const TTocTemplate& t : Templates) FormatCmbBx->Items->Add(t.Name);
  Refresh();
}

void TTOCForm::Refresh() {
  // Setting the controls may fire ControlChange, which returns at once while this is false.
  Active = false;
  ShowTitleChkBx->WriteChecked(Record.ShowTitle != 0);
  TitleEdt->SetTextW(Record.Title);
  TitleEdt->WriteEnabled(Record.ShowTitle != 0);
  PageNumChkBx->WriteChecked(Record.PageNum != 0);
  RightAlignChkBx->WriteChecked(Record.RightAlign != 0);
  RightAlignChkBx->WriteEnabled(Record.PageNum != 0);
  // A leader value above 3 has no entry to show, so nothing is selected; Record keeps the value
  // until the user picks one.
  LeaderCmbBx->SetItemIndex(Record.TabLeader <= 3 ? Record.TabLeader : -1);
  // Leaders fill the gap before a right-aligned page number, so both options must be on.
  LeaderCmbBx->WriteEnabled(Record.PageNum != 0 && Record.RightAlign != 0);
  LevelUpDnEdt->WriteValue(Record.Levels);
  // Entry 0 is this document, so the template at index 2 is entry 3. The -1 of an unknown name
  // would also end at entry 0.
  FormatCmbBx->SetItemIndex(Record.Template.empty() ? 0 : templateIndex(Record.Template) + 1);
  PreviewImg->Invalidate();
  Active = true;
}

void TTOCForm::ControlChange(TObject* Sender) {
  if (!Active) return;
  // 1.
  if (Sender == ShowTitleChkBx) Record.ShowTitle = ShowTitleChkBx->ReadChecked() ? 1 : 0;
  else if (Sender == TitleEdt) Record.Title = TitleEdt->GetTextW();
  else if (Sender == PageNumChkBx) Record.PageNum = PageNumChkBx->ReadChecked() ? 1 : 0;
  else if (Sender == RightAlignChkBx) Record.RightAlign = RightAlignChkBx->ReadChecked() ? 1 : 0;
  else if (Sender == LeaderCmbBx && LeaderCmbBx->GetItemIndex() >= 0)
    Record.TabLeader = static_cast<std::uint8_t>(LeaderCmbBx->GetItemIndex());
  // 2.
  if (Sender == FormatCmbBx) {
    // Undoes the shift by one: entry 0 gives -1, which clears the template name below.
    const std::int32_t i = FormatCmbBx->GetItemIndex() - 1;
    if (i >= 0 && i < static_cast<std::int32_t>(Templates.size())) {
      const TTocTemplate& t = Templates[static_cast<std::size_t>(i)];
      Record.Template = t.Name;
      // Choosing a template updates the look options in Record from its styles; the Refresh below
      // then shows them.
      TakeTocLookFromStyles(*t.Doc->Styles, Record);
    } else {
      Record.Template.clear();
    }
  }
  // 3.
  if (!LevelUpDnEdt->IsValid()) return;
  if (Sender == LevelUpDnEdt) Record.Levels = LevelUpDnEdt->ReadValue();
  Refresh();
}

void TTOCForm::PaintPreview(TObject*) {
  TCanvas& canvas = *PreviewImg->Canvas;
  const RECT r{0, 0, PreviewImg->Width, PreviewImg->Height};
  const TColorPalette* palette = GetColorManager()->ActivePalette;
  canvas.Brush->WriteStyle(bsSolid);
  canvas.Brush->WriteColor(palette ? palette->Entries[scPageBackground].Color : clWindow);
  canvas.FillRect(r);
  // Leaves 7 pixels on each side, the same offset at which the page is copied below.
  const std::int32_t pageWidth = PreviewImg->Width - 14;
  if (pageWidth <= 0) return;
  // The sample, its table made with the dialog's options.
  const std::string sample = previewSample(pageWidth * 15);
  auto doc = std::make_unique<TDoc>(true);
  TDocOpeningOptions o;
  o.FromMemory = 1;
  o.Format = dfRtf;
  // The options only point into the sample string, which therefore has to outlive the load.
  o.Data = sample.data();
  o.Size = static_cast<std::int32_t>(sample.size());
  try {
    if (!LoadDocument(*doc, o)) return;
    // Puts the caret at the very start, so the table is made ahead of the headings.
    SetSelection(*doc, 0, 0, 0, 0, 0);
    // The operation gets a copy, so painting cannot alter the user's choices in Record.
    TGenerateTOC_Options options = Record;
    std::uint8_t updateInPlace = 0;
    if (IsOperationAvailable(okTableOfContents)) doc->PerformOperation(okTableOfContents, {&options, &updateInPlace});
    // The entries' page numbers are known once every sample page is laid
    // out; the first page is then laid out again with them.
    RefreshFields(*doc, nullptr, nullptr);
    PaginateRange(*doc, 0, 0);
    TServiceBitmap surface;
    doc->PushFlag(mfRenderingPreview);
    const bool rendered = RenderPage(*doc, 0, 100, surface);
    doc->PopFlag();
    // Completes batched drawing on the surface before its pixels are copied.
    GdiFlush();
    if (rendered) BitBlt(canvas.Handle, 7, 7, surface.Width, surface.Height, surface.DC, 0, 0, SRCCOPY);
  } catch (const std::exception&) {
    // A preview that cannot be made leaves the background.
  }
}

void TTOCForm::DlgButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<TDlgButton*>(Sender);
  if (button && button->Kind != dbOK) return;
  // An invalid level is reported and the dialog stays open, because ModalResult is set back to
  // zero.
  if (!LevelUpDnEdt->IsValid()) {
    LevelUpDnEdt->ReportInvalid();
    ModalResult = 0;
    return;
  }
  // Takes the level straight from the edit, so Record holds the value just checked.
  Record.Levels = LevelUpDnEdt->ReadValue();
  TStdDlgForm::DlgButtonClick(Sender);
}

bool ShowTocDialog(TGenerateTOC_Options& Options) {
  auto* form = CreateForm<TTOCForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Options);
    ok = form->RunModal() == mrOk;
    // On any other result the caller's options stay as they were.
    if (ok) Options = form->Record;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}
