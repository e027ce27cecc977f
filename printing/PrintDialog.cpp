// The print dialog: a form of ours whose controls carry the numbers of the
// printing system's dialog "PRINTDLG"; its handlers all lead to one hook
// procedure keyed by those numbers. Also the file chooser of printing to a
// file and the turn-over prompt of manual two-sided printing.
#include "printing/PrintDialog.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/Exceptions.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/Dates.h"
#include "core/ui/MessageBox.h"
#include "core/utils/Utils.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "platform/nls/CodePages.h"
#include "platform/printing/Printers.h"
#include "platform/window/CommDlg.h"
#include "printing/DuplexPictures.h"
#include "printing/PrintJob.h"
#include "printing/PrintPlan.h"
#include "printing/PrinterProperties.h"
#include "printing/TwoSideOptions.h"
#include "printing/TwoSideWizard.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/framework/forms/Form.h"
#include "ui/shell/CommandLine.h"
#include "ui/shell/passes/PassHooks.h"

namespace {

// Shows the print dialog, for a document or in a reduced form for envelopes, and turns its
// controls into a TPrintJob. ShowPrintDialog and ShowEnvelopePrintDialog create the form, set it
// up, run it and, after OK, keep the printer choices for the next dialog of the run. In between,
// the control events registered by the form end in PrintDialogHook, which does nothing until the
// setup has raised DialogReady. The OK sequences fill the job and set ModalResult to 1 as their
// last step. A second, smaller form prompts for the paper in manual two-sided printing.
constexpr std::uint8_t optCollate = 1, optTwoSided = 2, optCutLines = 4;

// The controls by their numbers in "PRINTDLG".
enum : int {
  // idOk has no row in ControlIds, since OK belongs to the form's button row. DlgButtonClick
  // passes it to the hook, and ShowPrintDialog passes the same number when it runs without showing
  // the dialog.
  idPrinter = 1139, idProperties = 1025, idPrintToFile = 1040, idAll = 1056, idCurrent = 1065, idSelection = 1057,
  idPages = 1066, idPagesEdit = 1161, idPagesHint = 1107, idReverse = 1049, idPrintLabel = 1102, idFilter = 1150,
  idTwoSided = 1051, idTwoSideOptions = 1036, idBooklets = 1050, idBookletSize = 1149, idBookletLabel = 1104,
  idCutLines = 1053, idCopies = 1154, idCollate = 1041, idPagesPerSheetLabel = 1103, idPagesPerSheet = 1151,
  idPaperLabel = 1105, idPaper = 1148, idOk = 1039
};

// Ties the component names of the form to the numbers; AfterLoad writes each number into the Tag
// of the component it finds.
const struct {
  const char* Name;
  int Id;
} ControlIds[] = {{"PrinterCmbBx", idPrinter},      {"PropertiesBtn", idProperties},
                  {"PrintToFileChkBx", idPrintToFile}, {"AllRadBtn", idAll},
                  {"CurrentRadBtn", idCurrent},     {"SelectionRadBtn", idSelection},
                  {"PagesRadBtn", idPages},         {"PagesEdt", idPagesEdit},
                  {"PagesHintLbl", idPagesHint},    {"ReverseChkBx", idReverse},
                  {"PrintLbl", idPrintLabel},       {"PrintCmbBx", idFilter},
                  {"TwoSidedChkBx", idTwoSided},    {"TwoSideOptionsBtn", idTwoSideOptions},
                  {"BookletsChkBx", idBooklets},    {"BookletSizeCmbBx", idBookletSize},
                  {"BookletSizeLbl", idBookletLabel}, {"CutLinesChkBx", idCutLines},
                  {"CopiesEdt", idCopies},          {"CollateChkBx", idCollate},
                  {"PagesPerSheetLbl", idPagesPerSheetLabel}, {"PagesPerSheetCmbBx", idPagesPerSheet},
                  {"PaperLbl", idPaperLabel},       {"PaperCmbBx", idPaper}};

// The pages-per-sheet entries offered with booklets (item data).
constexpr std::int32_t BookletPagesPerSheet[] = {1, 2, 4, 5};
// The index of a text is the item number kept as item data and stored in PagesPerSheetItem. With
// booklets the list holds the items 1, 2, 4 and 5, so a row number must not be taken for an item.
const char* const PagesPerSheetTexts[] = {"1 page", "2 pages", "4 pages", "6 pages", "8 pages", "16 pages"};

// The settings of the last dialog of the run (not stored), and those of the
// last envelope print, kept apart.
struct TKeptSettings {
  // False until a dialog of this kind has been closed with OK; until then the default printer is
  // offered.
  bool Valid = false;
  std::string Printer;
  DEVMODE Settings;
  // Written and read for envelopes only; the document dialog takes collation from
  // Options.Print.Flags.
  bool Collate = true;
  std::map<std::string, TJobOptions> PrinterOptions;  // chosen in "&Properties...", by printer
} kept, keptEnvelopes;

}  // namespace

// One form serves both dialogs. Setup or SetupEnvelopes must run before any command is handled,
// because they supply Job and raise DialogReady. Doc and Job are borrowed and have to outlive the
// form.
class TPrintDlgForm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TPrintDlgForm(TComponent* AOwner);
  void AfterLoad() override;
  void DlgButtonClick(TObject* Sender) override;
  // The hook procedure: a command from control Id (clicks and choices).
  void PrintDialogHook(int Id);
  void Setup(TDoc& Doc, TPrintJob& Job);
  // The reduced dialog of envelope printing: the printer, the copies and collation.
  void SetupEnvelopes(TPrintJob& Job);
  void UpdateControls();

  // Stays null in the envelope dialog, whose OK sequence does not read it.
  TDoc* Doc = nullptr;
  TPrintJob* Job = nullptr;
  // While false, PrintDialogHook ignores events. It is lowered whenever code changes controls or
  // the focus in a way that could call the hook again.
  bool DialogReady = false;
  // The item chosen before booklets were switched on, selected again when they are switched off.
  std::int32_t SavedPagesPerSheetItem = 0;
  // The document's pages less the job's envelope pages; it sets the "All" range and decides
  // whether collation can be chosen.
  std::int32_t PageCountWithoutEnvelopes = 0;
  std::int32_t CurrentPage = 0;
  bool Envelopes = false;
  // The printers' own options chosen while the dialog is open (kept on OK).
  std::map<std::string, TJobOptions> PrinterOptions;

  TComboBox *Printer = nullptr, *Filter = nullptr, *PagesPerSheet = nullptr, *Paper = nullptr, *BookletSize = nullptr;
  TCheckBox *PrintToFile = nullptr, *Reverse = nullptr, *TwoSided = nullptr, *Booklets = nullptr, *CutLines = nullptr,
            *Collate = nullptr;
  TRadioButton *All = nullptr, *Current = nullptr, *Selection = nullptr, *Pages = nullptr;
  TEditW *PagesEdit = nullptr, *Copies = nullptr;
  TLabel *PagesPerSheetLabel = nullptr, *Status = nullptr, *Type = nullptr, *Where = nullptr, *Comment = nullptr;
  TButton* TwoSideOptionsBtn = nullptr;

 private:
  TComponent* control(int Id);
  void focus(TWinControl* Control);
  void showPrinterInfo();
  std::int32_t pagesPerSheetItem();
  void selectPagesPerSheetItem(std::int32_t Item);
  void updatePagesPerSheetLabel();
  void fillPagesPerSheetCombo(bool ForBooklets);
  void updateCollateForPagesPerSheet(std::int32_t Before);
  void bookletSwitch();
  bool parsePageRanges(std::vector<TPageRange>& Ranges);
  void okSequence();
  void envelopeOkSequence();
  void fillPrinters(const std::string& Chosen);
  // The item as of the last handled change. When the combo reports a change it already shows the
  // new item, so the old one has to be remembered here.
  std::int32_t LastPagesPerSheetItem = 0;
};

const TClassInfo& TPrintDlgForm::StaticClass() {
  static const TClassInfo info{"TPrintDlgForm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

TPrintDlgForm::TPrintDlgForm(TComponent* AOwner) : TStdDlgForm(AOwner) {
  // Makes a handler that forwards to the hook; Id is captured by value because the handler runs
  // long after this call.
  auto hook = [this](int Id) { return TNotifyEvent([this, Id](TObject*) { PrintDialogHook(Id); }); };
  RegisterMethod("PrinterCmbBxChange", hook(idPrinter));
  RegisterMethod("PropertiesBtnClick", hook(idProperties));
  RegisterMethod("PagesRadBtnClick", hook(idPages));
  RegisterMethod("PagesEdtEnter", hook(idPagesEdit));
  RegisterMethod("PagesPerSheetCmbBxChange", hook(idPagesPerSheet));
  RegisterMethod("TwoSidedChkBxClick", hook(idTwoSided));
  RegisterMethod("TwoSideOptionsBtnClick", hook(idTwoSideOptions));
  RegisterMethod("BookletsChkBxClick", hook(idBooklets));
}

void TPrintDlgForm::AfterLoad() {
  TStdDlgForm::AfterLoad();
  for (const auto& c : ControlIds)
    if (TComponent* found = FindComponent(c.Name)) found->Tag = c.Id;
  Printer = FindComponentAs<TComboBox>("PrinterCmbBx");
  Filter = FindComponentAs<TComboBox>("PrintCmbBx");
  PagesPerSheet = FindComponentAs<TComboBox>("PagesPerSheetCmbBx");
  Paper = FindComponentAs<TComboBox>("PaperCmbBx");
  BookletSize = FindComponentAs<TComboBox>("BookletSizeCmbBx");
  PrintToFile = FindComponentAs<TCheckBox>("PrintToFileChkBx");
  Reverse = FindComponentAs<TCheckBox>("ReverseChkBx");
  TwoSided = FindComponentAs<TCheckBox>("TwoSidedChkBx");
  Booklets = FindComponentAs<TCheckBox>("BookletsChkBx");
  CutLines = FindComponentAs<TCheckBox>("CutLinesChkBx");
  Collate = FindComponentAs<TCheckBox>("CollateChkBx");
  All = FindComponentAs<TRadioButton>("AllRadBtn");
  Current = FindComponentAs<TRadioButton>("CurrentRadBtn");
  Selection = FindComponentAs<TRadioButton>("SelectionRadBtn");
  Pages = FindComponentAs<TRadioButton>("PagesRadBtn");
  PagesEdit = FindComponentAs<TEditW>("PagesEdt");
  Copies = FindComponentAs<TEditW>("CopiesEdt");
  PagesPerSheetLabel = FindComponentAs<TLabel>("PagesPerSheetLbl");
  Status = FindComponentAs<TLabel>("StatusLbl");
  Type = FindComponentAs<TLabel>("TypeLbl");
  Where = FindComponentAs<TLabel>("WhereLbl");
  Comment = FindComponentAs<TLabel>("CommentLbl");
  TwoSideOptionsBtn = FindComponentAs<TButton>("TwoSideOptionsBtn");
}

TComponent* TPrintDlgForm::control(int Id) {
  for (const auto& c : ControlIds)
    if (c.Id == Id) return FindComponent(c.Name);
  return nullptr;
}

void TPrintDlgForm::focus(TWinControl* Control) {
  // SetFocus can fire an enter event: focusing PagesEdit would run the idPagesEdit command. The
  // flag is put back to its former value and not to true, so a call made during setup does not
  // open the hook early.
  const bool ready = DialogReady;
  DialogReady = false;
  if (Control && Control->CanFocus()) Control->SetFocus();
  DialogReady = ready;
}

void TPrintDlgForm::showPrinterInfo() {
  TPrinterInfo info;
  const std::string name = Printer->GetText();
  GetPrinterInfo(name, info);
  Status->SetText(info.Status);
  Type->SetText(info.Type);
  Where->SetText(info.Where);
  Comment->SetText(info.Comment);
}

std::int32_t TPrintDlgForm::pagesPerSheetItem() {
  const std::int32_t i = PagesPerSheet->GetItemIndex();
  // With no row selected the answer is 0, which stands for one page per sheet.
  return i < 0 ? 0 : static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(PagesPerSheet->Items->GetObject(i)));
}

void TPrintDlgForm::selectPagesPerSheetItem(std::int32_t Item) {
  for (std::int32_t i = PagesPerSheet->Items->GetCount() - 1; i >= 0; --i)
    if (reinterpret_cast<std::intptr_t>(PagesPerSheet->Items->GetObject(i)) == Item) {
      PagesPerSheet->SetItemIndex(i);
      LastPagesPerSheetItem = Item;
      return;
    }
  // The item is not in the list, so the first row is taken. Its item is read back because it need
  // not be 0: in the booklet list the first row holds item 1.
  PagesPerSheet->SetItemIndex(0);
  LastPagesPerSheetItem = pagesPerSheetItem();
}

void TPrintDlgForm::updatePagesPerSheetLabel() {
  PagesPerSheetLabel->SetText(TwoSided->ReadChecked() ? "Pages per s&heet side:" : "Pages per s&heet:");
}

void TPrintDlgForm::fillPagesPerSheetCombo(bool ForBooklets) {
  PagesPerSheet->Items->Clear();
  for (std::int32_t item = 0; item < 6; ++item) {
    if (ForBooklets && std::find(std::begin(BookletPagesPerSheet), std::end(BookletPagesPerSheet), item) ==
                           std::end(BookletPagesPerSheet))
      continue;
    PagesPerSheet->Items->AddObject(PagesPerSheetTexts[item], reinterpret_cast<void*>(static_cast<std::intptr_t>(item)));
  }
}

// Several pages a side force collation; back to one page, the user's choice returns.
void TPrintDlgForm::updateCollateForPagesPerSheet(std::int32_t Before) {
  const std::int32_t now = pagesPerSheetItem();
  // The user's choice is saved only on the step from one page to several. Going on from item 1 to
  // item 2 must not save again, since the box is then checked by force.
  if (Before == 0 && now > 0) {
    Job->SavedCollate = Collate->ReadChecked();
    Job->CollateSaved = true;
  }
  if (now > 0) {
    Collate->WriteChecked(true);
    Collate->WriteEnabled(false);
  } else if (Before > 0) {
    Collate->WriteChecked(Job->SavedCollate);
    // As in Setup, collation is offered only for more than one page.
    Collate->WriteEnabled(PageCountWithoutEnvelopes > 1);
  }
  LastPagesPerSheetItem = now;
  focus(PagesPerSheet);
}

void TPrintDlgForm::bookletSwitch() {
  const bool on = Booklets->ReadChecked();
  // 1.
  BookletSize->WriteEnabled(on);
  CutLines->WriteEnabled(on);
  // 2.
  const std::int32_t before = pagesPerSheetItem();
  fillPagesPerSheetCombo(on);
  if (on) {
    // 3.
    SavedPagesPerSheetItem = before;
    // An item the booklet list lacks is replaced by 1: coming from "1 page" (0) or "6 pages" (3)
    // selects "2 pages", while "4 pages" (2) stays.
    selectPagesPerSheetItem(std::find(std::begin(BookletPagesPerSheet), std::end(BookletPagesPerSheet), before) !=
                                    std::end(BookletPagesPerSheet)
                                ? before
                                : 1);
    // Saved before the box is checked by force, so that switching booklets off can bring the
    // user's choice back.
    Job->SavedTwoSided = TwoSided->ReadChecked();
    TwoSided->WriteChecked(true);
  } else {
    // 4.
    selectPagesPerSheetItem(SavedPagesPerSheetItem);
    TwoSided->WriteChecked(Job->SavedTwoSided);
  }
  // 5.
  updatePagesPerSheetLabel();
  TwoSided->WriteEnabled(!on);
  // The item from before the switch is passed, not LastPagesPerSheetItem, which
  // selectPagesPerSheetItem has already overwritten. Going from "1 page" into booklets thus counts
  // as a step from 0 to 1 and forces collation.
  updateCollateForPagesPerSheet(before);
  // updateCollateForPagesPerSheet has moved the focus to the combo; this returns it to the box the
  // user clicked.
  focus(Booklets);
}

// Typed ranges are checked against all pages of the document, whereas "All" covers only those
// without envelopes: 12 such pages give {0, 11}. For a selection the list stays empty and the
// answer is true.
bool TPrintDlgForm::parsePageRanges(std::vector<TPageRange>& Ranges) {
  Ranges.clear();
  if (Pages->ReadChecked())
    return ParsePageRangeText(WideToUtf8(PagesEdit->GetTextW()), Doc->Pages->Count, Ranges);
  if (All->ReadChecked()) {
    if (PageCountWithoutEnvelopes > 0) Ranges.push_back({0, PageCountWithoutEnvelopes - 1});
  } else if (Current->ReadChecked()) {
    Ranges.push_back({CurrentPage, CurrentPage});
  }
  return true;
}

void TPrintDlgForm::okSequence() {
  const std::string printer = Printer->GetText();
  // 1.
  if (!CheckPrinterTwoSideOptions(printer, TwoSided->ReadChecked(), Job->DuplexInfo, Job->TwoSideOptions)) return;
  // 2.
  std::vector<TPageRange> ranges;
  if (!parsePageRanges(ranges)) {
    ShowMessageBox("Page range is invalid.", mkWarning, mbOKOnly);
    focus(PagesEdit);
    return;
  }
  // 3.
  if (TwoSided->ReadChecked() && Paper->GetItemIndex() == 0 && CheckPaperSizeForTwoSided(*Doc)) {
    focus(Paper);
    Paper->SetDroppedDown(true);
    return;
  }
  // 4.
  Options.Print.Flags = static_cast<std::uint8_t>(Options.Print.Flags & ~(optCollate | optTwoSided | optCutLines));
  Job->PageFilter = static_cast<std::uint8_t>(std::max(0, Filter->GetItemIndex()));
  Job->ReversePageOrder = Reverse->ReadChecked();
  // The three bits were cleared above and are set again one by one from the boxes; other bits of
  // Flags keep their values.
  if (TwoSided->ReadChecked()) Options.Print.Flags |= optTwoSided;
  Options.Print.PrnDuplexInfoEx = Job->DuplexInfo.Save();
  Job->PrintBooklets = Booklets->ReadChecked();
  const std::int32_t size = BookletSize->GetItemIndex();
  // Row 3 stands for (3 * 4) + 4 = 16 pages. Row 16, or no selection, means the whole document.
  Options.Print.BookletSize = size < 0 || size >= 16 ? WholeDocumentBooklet : size * 4 + 4;
  if (CutLines->ReadChecked()) Options.Print.Flags |= optCutLines;
  const std::string copies = WideToUtf8(Copies->GetTextW()).substr(0, 7);
  char* end = nullptr;
  const long typed = std::strtol(copies.c_str(), &end, 10);
  // Text that is not entirely a number of at least 1 counts as one copy: "12a" and "0" give 1.
  // Larger numbers are held at 9999, so "12000" gives 9999.
  Job->TypedCopies = copies.empty() || !end || *end || typed < 1 ? 1 : static_cast<std::int32_t>(std::min(typed, 9999L));
  if (Collate->ReadChecked()) Options.Print.Flags |= optCollate;
  Job->PagesPerSheetItem = pagesPerSheetItem();
  Job->PaperSizeItem = std::max(0, Paper->GetItemIndex());
  // What the printing system's dialog returns.
  Job->PrinterName = printer;
  // The assignment inside the condition runs only when the kept settings belong to this printer,
  // and the comma makes it count as true. In every other case the settings are asked of the
  // printer anew.
  if (!(kept.Valid && kept.Printer == printer && (Job->Settings = kept.Settings, true)))
    DocumentProperties(printer, Job->Settings);
  // Must follow the lines above, which replace Settings as a whole and would wipe the options out.
  // A printer whose properties were not opened gets a default entry from the map.
  Job->Settings.JobOptions = PrinterOptions[printer];
  Job->PrintToFile = PrintToFile->ReadChecked();
  Job->Range = Pages->ReadChecked()       ? TRangeChoice::Pages
               : Current->ReadChecked()   ? TRangeChoice::CurrentPage
               : Selection->ReadChecked() ? TRangeChoice::Selection
                                          : TRangeChoice::AllPages;
  Job->PageRanges = ranges;
  Job->Copies = Job->TypedCopies;
  Job->Collated = Collate->ReadChecked();
  // The value ShowPrintDialog tests for; it is set last, when the job is complete.
  ModalResult = 1;
}

// The short counterpart of okSequence: it has no checks that could keep the dialog open, and it
// leaves Options.Print alone.
void TPrintDlgForm::envelopeOkSequence() {
  const std::string printer = Printer->GetText();
  Job->PrinterName = printer;
  // Uses the settings of the last envelope print, not those of the document dialog, and only for
  // the same printer.
  if (!(keptEnvelopes.Valid && keptEnvelopes.Printer == printer && (Job->Settings = keptEnvelopes.Settings, true)))
    DocumentProperties(printer, Job->Settings);
  Job->Settings.JobOptions = PrinterOptions[printer];
  Job->PrintToFile = PrintToFile->ReadChecked();
  const std::string copies = WideToUtf8(Copies->GetTextW()).substr(0, 7);
  char* end = nullptr;
  const long typed = std::strtol(copies.c_str(), &end, 10);
  Job->TypedCopies = copies.empty() || !end || *end || typed < 1 ? 1 : static_cast<std::int32_t>(std::min(typed, 9999L));
  Job->Copies = Job->TypedCopies;
  Job->Collated = Collate->ReadChecked();
  ModalResult = 1;
}

void TPrintDlgForm::DlgButtonClick(TObject* Sender) {
  TDlgButton* ok = Buttons ? Buttons->ButtonsByKind[dbOK] : nullptr;
  if (Sender && Sender == ok) {
    // OK does not go to the inherited handler. The result is cleared first, so a failed check in
    // okSequence leaves the dialog open; the other buttons keep their inherited behaviour.
    ModalResult = 0;
    PrintDialogHook(idOk);
    return;
  }
  TStdDlgForm::DlgButtonClick(Sender);
}

void TPrintDlgForm::PrintDialogHook(int Id) {
  if (!DialogReady) return;
  switch (Id) {
    case idPrinter: showPrinterInfo(); break;
    case idProperties: {
      const std::string printer = Printer->GetText();
      // The options are edited in a copy and stored only when the editor answers true, so
      // cancelling it leaves the earlier choice.
      TJobOptions chosen = PrinterOptions[printer];
      if (EditPrinterOptions(printer, chosen)) PrinterOptions[printer] = chosen;
      break;
    }
    case idTwoSideOptions: EditPrinterTwoSideOptions(Printer->GetText(), Job->DuplexInfo); break;
    case idOk:
      if (Envelopes) envelopeOkSequence();
      else okSequence();
      break;
    case idBooklets: bookletSwitch(); break;
    case idTwoSided: updatePagesPerSheetLabel(); break;
    case idPages: focus(PagesEdit); break;
    // LastPagesPerSheetItem still holds the item from before the change, which tells whether
    // collation was forced already.
    case idPagesPerSheet: updateCollateForPagesPerSheet(LastPagesPerSheetItem); break;
    case idPagesEdit:
      // Checking the radio button may raise its click event, whose command focuses the edit box
      // again; the lowered flag cuts that circle.
      DialogReady = false;
      Pages->WriteChecked(true);
      DialogReady = true;
      break;
    default: break;
  }
}

void TPrintDlgForm::Setup(TDoc& ADoc, TPrintJob& AJob) {
  Doc = &ADoc;
  Job = &AJob;
  // Filling the controls below must not run commands, so the hook stays shut until the last line.
  DialogReady = false;
  PageCountWithoutEnvelopes = std::max(0, ADoc.Pages->Count - AJob.EnvelopePageCount);
  // The inner max keeps the upper bound at 0 for a document without pages, as clamp requires a
  // bound not below the lower one.
  CurrentPage = std::clamp(ADoc.Caret.Page, 0, std::max(0, ADoc.Pages->Count - 1));
  PrinterOptions = kept.PrinterOptions;
  // The printers, the last one of the run (or the default) chosen.
  fillPrinters(kept.Valid ? kept.Printer : GetDefaultPrinterName());
  // 2.
  All->SetText(FormatMessage("&All pages (%d)", PageCountWithoutEnvelopes));
  Current->SetText(FormatMessage("Curr&ent page (%d)", CurrentPage + 1));
  Current->WriteEnabled(CurrentPage < PageCountWithoutEnvelopes);
  Selection->WriteEnabled(HasSelection(ADoc));
  // 3.
  Filter->SetItemIndex(0);
  TwoSided->WriteChecked((Options.Print.Flags & optTwoSided) != 0);
  // The reverse of the sum in okSequence: 20 pages give (20 - 4) / 4 = row 4. Values outside the
  // list are clamped to rows 0 to 15, and row 16 is the whole document.
  BookletSize->SetItemIndex(Options.Print.BookletSize == WholeDocumentBooklet
                                ? 16
                                : std::clamp((Options.Print.BookletSize - 4) / 4, 0, 15));
  // Booklet size and cut lines wait for the booklets box; bookletSwitch enables them.
  BookletSize->WriteEnabled(false);
  CutLines->WriteChecked((Options.Print.Flags & optCutLines) != 0);
  CutLines->WriteEnabled(false);
  Copies->SetTextW(u"1");
  Collate->WriteChecked((Options.Print.Flags & optCollate) != 0);
  Collate->WriteEnabled(PageCountWithoutEnvelopes > 1);
  // 4.
  updatePagesPerSheetLabel();
  fillPagesPerSheetCombo(false);
  // Also sets LastPagesPerSheetItem, from which the first change of the combo is judged.
  selectPagesPerSheetItem(0);
  // This extra row shifts the paper sizes by one: size i stands in row i + 1, and PaperSizeItem 0
  // means the document's own size.
  Paper->Items->Add("Same as document page size");
  for (std::int32_t i = 0; i < 35; ++i) {
    std::string name;
    GetPaperSizeName(i, false, name);
    Paper->Items->Add(name);
  }
  Paper->SetItemIndex(0);
  // 5.
  DialogReady = true;
}

void TPrintDlgForm::fillPrinters(const std::string& Chosen) {
  const std::vector<std::string> printers = EnumPrinterNames();
  // When the wanted printer is no longer installed, the first one is selected.
  std::int32_t index = 0;
  for (std::size_t i = 0; i < printers.size(); ++i) {
    Printer->Items->Add(printers[i]);
    if (printers[i] == Chosen) index = static_cast<std::int32_t>(i);
  }
  Printer->SetItemIndex(index);
  // Called directly because the hook is still shut during setup and would not react to the new
  // selection.
  showPrinterInfo();
}

void TPrintDlgForm::SetupEnvelopes(TPrintJob& AJob) {
  Job = &AJob;
  Envelopes = true;
  DialogReady = false;
  SetText("Print Envelopes");
  SetHelpId(36000);
  // The groups are only hidden. Their controls still exist, and the position of SidesGrpBx is
  // needed for the new height below.
  for (const char* name : {"RangeGrpBx", "ZoomGrpBx", "SidesGrpBx"})
    if (auto* group = FindComponentAs<TControl>(name)) group->WriteVisible(false);
  auto* copies = FindComponentAs<TControl>("CopiesGrpBx");
  auto* printerGroup = FindComponentAs<TControl>("PrinterGrpBx");
  auto* sides = FindComponentAs<TControl>("SidesGrpBx");
  if (copies && printerGroup && sides) {
    // The copies below the printer, the buttons below the copies.
    const std::int32_t below = ReadClientHeight() - (sides->ReadTop() + sides->ReadHeight());
    copies->SetBounds(printerGroup->ReadLeft(), copies->ReadTop(), printerGroup->ReadWidth(), copies->ReadHeight());
    WriteClientHeight(copies->ReadTop() + copies->ReadHeight() + below);
    if (Buttons) Buttons->RebuildButtons();  // the row follows the new bottom
  }
  PrinterOptions = keptEnvelopes.PrinterOptions;
  fillPrinters(keptEnvelopes.Valid ? keptEnvelopes.Printer : GetDefaultPrinterName());
  Copies->SetTextW(u"1");
  Collate->WriteChecked(keptEnvelopes.Valid ? keptEnvelopes.Collate : true);
  Collate->WriteEnabled(true);
  DialogReady = true;
}

// Brings the enabled state of the collate box back in line with the pages per sheet, without
// touching its check mark.
void TPrintDlgForm::UpdateControls() {
  if (Envelopes) return;
  // While the list is open its selection may be just passing through, so nothing follows it until
  // it closes.
  if (PagesPerSheet->GetDroppedDown()) return;
  const bool several = pagesPerSheetItem() > 0;
  if (!several && !Collate->ReadEnabled() && PageCountWithoutEnvelopes > 1) Collate->WriteEnabled(true);
  if (several && Collate->ReadEnabled()) Collate->WriteEnabled(false);
}

namespace {
// The document dialog while it exists, for UpdatePrintDialogControls. It must be null before the
// form is freed, on the exception path as well.
TPrintDlgForm* openDialog = nullptr;
}

bool CheckPaperSizeForTwoSided(TDoc& Doc) {
  const TPageParams& p = Doc.GetSectionOfPage(0)->PageParams;
  const std::int32_t code = GetPaperCode(p.PageWidth, p.PageHeight);
  // Letter (1) and A4 (9) need no question.
  if (code == 1 || code == 9) return false;
  // True means the user answered No and should pick a paper first. Only the page size of the first
  // page's section is looked at.
  return ShowOptionalMessage(std::string(OptionalMessages[8].Text), mkConfirmation, 8) == mrNo;
}

bool ShowPrintDialog(TDoc& Doc, TPrintJob& Job) {
  auto* form = CreateForm<TPrintDlgForm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Doc, Job);
    openDialog = form;
    // Started to print with "npd": the dialog closes itself through OK.
    if (StartupCommandLine().StartupMode == smPrint && IsSwitchPresent(swNoPrintDialog)) {
      // The dialog is not shown, yet OK runs through the same checks. It depends on Setup having
      // raised DialogReady; if a check fails, ModalResult is not 1 and the call answers false.
      form->PrintDialogHook(1039);
      ok = form->ModalResult == 1;
    } else {
      ok = form->RunModal() == 1;
    }
  } catch (...) {
    openDialog = nullptr;
    form->Free();
    throw;
  }
  openDialog = nullptr;
  // Only OK changes what is kept. The options are copied out of the form, so this has to come
  // before Free.
  if (ok) {
    kept.Valid = true;
    kept.Printer = Job.PrinterName;
    kept.Settings = Job.Settings;
    kept.PrinterOptions = form->PrinterOptions;
  }
  form->Free();
  return ok;
}

bool ShowEnvelopePrintDialog(TPrintJob& Job) {
  auto* form = CreateForm<TPrintDlgForm>(nullptr);
  bool ok = false;
  try {
    form->SetupEnvelopes(Job);
    ok = form->RunModal() == 1;
  } catch (...) {
    form->Free();
    throw;
  }
  if (ok) {
    keptEnvelopes.Valid = true;
    keptEnvelopes.Printer = Job.PrinterName;
    keptEnvelopes.Settings = Job.Settings;
    // Envelope collation is remembered here, as it is not written to the stored options.
    keptEnvelopes.Collate = Job.Collated;
    keptEnvelopes.PrinterOptions = form->PrinterOptions;
  }
  form->Free();
  return ok;
}

void UpdatePrintDialogControls() {
  if (openDialog) openDialog->UpdateControls();
}

// The turn-over prompt.
class TTwoSidePrintFrm : public TStdDlgForm {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTwoSidePrintFrm(TComponent* AOwner) : TStdDlgForm(AOwner) {
    RegisterMethod("TipBtnClick", TNotifyEvent([](TObject*) {
      ShowInformation(
          "Depending on your printer's make and model and on the current printing mode (portrait or landscape), you "
          "might also need to rotate the stack of pages through 180 degrees before reinserting it into the input "
          "tray. To find out about your printer's specific behavior, we suggest that you first print short test "
          "documents both in portrait and landscape mode.");
    }));
  }
  // Fills the texts and pictures of both steps and then shows the one asked for: 0 is the first,
  // any other value the second.
  void Setup(const std::string& Printer, std::int32_t Sheets, int Step, const TTwoSideOptions& Options) {
    SetText(FormatMessage("Two-Sided Printing (%s)", Printer.c_str()));
    FindComponentAs<TLabel>("Step1Lbl")->SetText(FormatMessage(
        "Please place %d blank paper sheet(s) in the input tray of your printer, then click OK.", Sheets));
    // The lowest bit of TrayFlags says that the blank side faces up; the picture of the second
    // step follows the same bit.
    const char* facing = (Options.TrayFlags & 1) ? "UP" : "DOWN";
    FindComponentAs<TLabel>("Step2Lbl")->SetText(
        Sheets == 1 ? FormatMessage("When printing of the first side is complete, please move the sheet of paper back "
                                    "into the input tray with the blank side facing %s, then click OK.",
                                    facing)
                    : FormatMessage("When printing of the %d page(s) is complete, please move the stack of printed "
                                    "pages back into the input tray with the blank side facing %s, then click OK.",
                                    Sheets, facing));
    // The pictures: blank sheets in the tray, then the stack turned with its blank side up or down.
    const std::pair<const char*, std::uint8_t> pictures[] = {{"Step1Img", 16},
                                                             {"Step2Img", (Options.TrayFlags & 1) ? 20 : 24}};
    for (const auto& [name, code] : pictures)
      if (auto* image = FindComponentAs<TImage>(name)) {
        TBitmap picture;
        ComposeDuplexPicture(picture, code);
        // An empty result is not assigned, so the image keeps what it had.
        if (picture.GetWidth() > 0) image->Picture->Assign(&picture);
      }
    FindComponentAs<TControl>("Step1Page")->WriteVisible(Step == 0);
    FindComponentAs<TControl>("Step2Page")->WriteVisible(Step != 0);
  }
};

const TClassInfo& TTwoSidePrintFrm::StaticClass() {
  static const TClassInfo info{"TTwoSidePrintFrm", &TStdDlgForm::StaticClass(), nullptr, {}};
  return info;
}

bool ShowTwoSidePrintStep(const std::string& Printer, std::int32_t Sheets, int Step, const TTwoSideOptions& Options) {
  auto* form = CreateForm<TTwoSidePrintFrm>(nullptr);
  bool ok = false;
  try {
    form->Setup(Printer, Sheets, Step, Options);
    ok = form->RunModal() == 1;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

bool ChoosePrintOutputFile(const std::string& Suggested, std::string& File) {
  static const char16_t filter[] = u"PDF files (*.pdf)\0*.pdf\0All files (*.*)\0*.*\0";
  std::u16string name = Utf8ToWide(Suggested);
  std::vector<WCHAR> buffer(4096, 0);
  // One place of the zero-filled buffer is left free, which keeps a long suggested name
  // terminated.
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), buffer.size() - 1), buffer.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = OPENFILENAME_SIZE_SHORTW;
  ofn.hwndOwner = App && App->MainForm ? App->MainForm->Handle : nullptr;
  ofn.lpstrFilter = reinterpret_cast<const WCHAR*>(filter);
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = reinterpret_cast<const WCHAR*>(u"Print to File");
  ofn.lpstrDefExt = reinterpret_cast<const WCHAR*>(u"pdf");
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  // Cancelling answers false and leaves File unchanged.
  if (!GetSaveFileNameW(&ofn)) return false;
  File = WideToUtf8(std::u16string(reinterpret_cast<const char16_t*>(buffer.data())));
  return !File.empty();
}

void InstallPrintDialog() {
  PassHooks().UpdatePrintDialogControls = UpdatePrintDialogControls;
  // A chooser that is already installed is kept, so a replacement may be set before this call as
  // well as after it.
  if (!PrintHooks().ChooseOutputFile) PrintHooks().ChooseOutputFile = ChoosePrintOutputFile;
}
