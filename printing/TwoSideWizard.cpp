// The two-sided printing options wizard.
#include "printing/TwoSideWizard.h"

#include "core/Exceptions.h"
#include "core/ui/MessageBox.h"
#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "printing/DuplexPictures.h"
#include "printing/PrintJob.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/FormBases.h"

// Runs a small wizard of four panels that asks how a printer handles two-sided sheets and stores
// the answers in Options. Button handlers change Options or Page and then call Refresh, which
// redraws everything from those two. ShowTwoSidePrnOptions copies the caller's options in, runs
// the form and copies them back after OK. EditPrinterTwoSideOptions joins the wizard to the stored
// list, and CheckPrinterTwoSideOptions calls it for a printer the list does not know yet.
class TTwoSidePrnOptFrm : public TFormEx {
  QUILLORA_COMPONENT_CLASS()

 public:
  explicit TTwoSidePrnOptFrm(TComponent* AOwner);
  void AfterLoad() override;
  TTwoSideOptions Options;
  // 0 main, 1 and 2 the trays of a printer without duplex, 3 the binding of a duplex one.
  int Page = 0;
  void Refresh();

 private:
  TPanel* Pages[4] = {};
  TLabel* MainLbl = nullptr;
  TButton *BackBtn = nullptr, *NextBtn = nullptr;
  TRadioButton* radio(const char* Name) { return FindComponentAs<TRadioButton>(Name); }
  void pick(std::uint8_t& Byte, std::uint8_t Value, std::uint8_t Mask = 0xFF);
  void next();
  void back();
};

const TClassInfo& TTwoSidePrnOptFrm::StaticClass() {
  static const TClassInfo info{"TTwoSidePrnOptFrm", &TFormEx::StaticClass(), nullptr, {}};
  return info;
}

TTwoSidePrnOptFrm::TTwoSidePrnOptFrm(TComponent* AOwner) : TFormEx(AOwner) {
  // Wraps an answer's action so that Refresh follows it and the buttons match the bytes again. The
  // action is captured by value because the handler outlives this constructor.
  auto on = [this](std::function<void()> F) { return TNotifyEvent([this, F](TObject*) { F(); Refresh(); }); };
  RegisterMethod("NonDuplexRadBtnClick", on([this] { Options.Duplex = 0; }));
  RegisterMethod("DuplexRadBtnClick", on([this] { Options.Duplex = 1; }));
  RegisterMethod("PrintsToTopRadBtnClick", on([this] { Options.TrayFlags |= 1; }));
  // Clears bit 0 and keeps bit 1, as the two tray questions share one byte: 3 becomes 2.
  RegisterMethod("PrintsToBtmRadBtnClick", on([this] { Options.TrayFlags &= static_cast<std::uint8_t>(~1); }));
  RegisterMethod("OutputTopPrintedRadBtnClick", on([this] { Options.TrayFlags |= 2; }));
  RegisterMethod("OutputTopBlankRadBtnClick", on([this] { Options.TrayFlags &= static_cast<std::uint8_t>(~2); }));
  RegisterMethod("BookRadBtnClick", on([this] { Options.Binding = 0; }));
  RegisterMethod("TabletRadBtnClick", on([this] { Options.Binding = 1; }));
  RegisterMethod("NextBtnClick", TNotifyEvent([this](TObject*) { next(); }));
  RegisterMethod("BackBtnClick", TNotifyEvent([this](TObject*) { back(); }));
  RegisterMethod("HelpBtnClick", TNotifyEvent([](TObject*) {
    ShowInformation(
        "To determine which way your printer works, you might want to conduct this little printing test:\r\r1) place "
        "a sheet of paper in the input tray of your printer. Pencil a cross or any mark on the upper surface of that "
        "sheet.\r2) create a new document in Quillora, and type a few words.\r3) call the Quillora Print dialog up "
        "(File | Print...)\r4) print the document.\r\rNow take a look at the resulting page.\r\ra) Did the document "
        "text get printed on the same side as the pencilled cross or mark? Then this printer prints on the front side "
        "of sheets from the input tray.\r\rb) Did the document text get printed on the blank side of the sheet (no "
        "pencilled cross or mark)? This printer prints on the reverse side of sheets from the input tray.");
  }));
}

void TTwoSidePrnOptFrm::AfterLoad() {
  TFormEx::AfterLoad();
  // The order must match the values of Page, since Refresh shows the panel whose index equals it.
  const char* names[4] = {"MainTabSheet", "NonDuplexTabSheet1", "NonDuplexTabSheet2", "DuplexTabSheet"};
  for (int i = 0; i < 4; ++i) Pages[i] = FindComponentAs<TPanel>(names[i]);
  MainLbl = FindComponentAs<TLabel>("MainLbl");
  BackBtn = FindComponentAs<TButton>("BackBtn");
  NextBtn = FindComponentAs<TButton>("NextBtn");
  // The pictures beside the answers.
  const auto show = [this](const std::string& Name, const std::function<void(TBitmap&)>& Make) {
    auto* image = FindComponentAs<TImage>(Name + "Img");
    if (!image) return;
    // Clicking the picture chooses its answer.
    if (auto* radio = FindComponentAs<TRadioButton>(Name + "RadBtn"))
      image->OnClick = [radio](TObject*) { radio->Click(); };
    TBitmap picture;
    Make(picture);
    // An empty bitmap is not assigned, so the image keeps whatever it had.
    if (picture.GetWidth() > 0) image->Picture->Assign(&picture);
  };
  const std::pair<const char*, std::uint8_t> composed[] = {{"NonDuplex", 1},        {"Duplex", 3},
                                                           {"PrintsToTop", 1},      {"PrintsToBtm", 2},
                                                           {"OutputTopPrinted", 96}, {"OutputTopBlank", 64}};
  for (const auto& [name, code] : composed) show(name, [code](TBitmap& B) { ComposeDuplexPicture(B, code); });
  show("Book", [](TBitmap& B) { LoadBindingPicture(B, 1); });
  show("Tablet", [](TBitmap& B) { LoadBindingPicture(B, 2); });
}

// Derives what is shown from Page and Options and changes neither, so it can be called again after
// any change to them.
void TTwoSidePrnOptFrm::Refresh() {
  for (int i = 0; i < 4; ++i)
    if (Pages[i]) Pages[i]->WriteVisible(i == Page);
  MainLbl->SetText(Page == 3 ? "Duplex printers allow to print double-sided documents in two ways. Please select the "
                               "appropriate radio button below."
                             : "In order to print the document pages in the correct order, Quillora requires the "
                               "following information about your printer (please click on the appropriate radio "
                               "button below).");
  // A Duplex value other than 1 shows as a printer without duplex; next() applies the same test,
  // so the button and the path agree.
  radio(Options.Duplex == 1 ? "DuplexRadBtn" : "NonDuplexRadBtn")->WriteChecked(true);
  radio((Options.TrayFlags & 1) ? "PrintsToTopRadBtn" : "PrintsToBtmRadBtn")->WriteChecked(true);
  radio((Options.TrayFlags & 2) ? "OutputTopPrintedRadBtn" : "OutputTopBlankRadBtn")->WriteChecked(true);
  radio(Options.Binding == 1 ? "TabletRadBtn" : "BookRadBtn")->WriteChecked(true);
  BackBtn->WriteEnabled(Page != 0);
  // Pages 2 and 3 end their paths, so the button there reads OK.
  NextBtn->SetText(Page == 0 || Page == 1 ? "&Next >" : "OK");
}

void TTwoSidePrnOptFrm::next() {
  // A duplex printer goes from 0 to 3, another from 0 to 1 and then 2. On page 2 or 3 the form
  // closes with result 1, the value ShowTwoSidePrnOptions takes as OK.
  if (Page == 0) Page = Options.Duplex == 1 ? 3 : 1;
  else if (Page == 1) Page = 2;
  else {
    ModalResult = 1;
    return;
  }
  Refresh();
}

void TTwoSidePrnOptFrm::back() {
  // Page 2 returns to 1, while 1 and 3 both return to the first question.
  Page = Page == 2 ? 1 : 0;
  Refresh();
}

bool ShowTwoSidePrnOptions(TTwoSideOptions& Options, const std::string& Printer) {
  // A hook that is set replaces the whole dialog, and its result is passed on unchanged.
  if (PrintHooks().ShowTwoSidePrnOptions) return PrintHooks().ShowTwoSidePrnOptions(Options, Printer);
  auto* form = CreateForm<TTwoSidePrnOptFrm>(nullptr);
  bool ok = false;
  try {
    form->Options = Options;
    form->SetText(FormatMessage("Two-sided Printing Options for \"%s\"", Printer.c_str()));
    // Has to follow the assignment of Options, or the first page would show the default bytes in
    // place of the caller's.
    form->Refresh();
    ok = form->RunModal() == 1;
    if (ok) Options = form->Options;
  } catch (...) {
    form->Free();
    throw;
  }
  form->Free();
  return ok;
}

bool EditPrinterTwoSideOptions(const std::string& Printer, TDuplexInfo& Info) {
  std::string text;
  // The result is not needed: for an unlisted printer text stays empty, decodes to zeros, and the
  // wizard starts from those.
  Info.Find(Printer, text);
  TTwoSideOptions options = DecodeTwoSideOptions(text);
  if (!ShowTwoSidePrnOptions(options, Printer)) return false;
  // Reached after OK, so a cancelled wizard changes neither the entry nor the order of the list.
  Info.Set(Printer, options);
  return true;
}

bool CheckPrinterTwoSideOptions(const std::string& Printer, bool TwoSided, TDuplexInfo& Info, TTwoSideOptions& Job) {
  // A job without two-sided printing takes no printer's options.
  Job = TTwoSideOptions{};
  if (!TwoSided) return true;
  std::string text;
  // Being listed is what counts. A printer listed with a text that is too short is not asked about
  // and gets zeros.
  if (!Info.Find(Printer, text)) {
    ShowInformation(FormatMessage(
        "The Two-Sided Printing options are printer-dependent. These have not been defined for \"%s\" yet.\rPlease "
        "click on OK to specify adequate settings for your printer.\rQuillora will memorize them once and for all.",
        Printer.c_str()));
    if (!EditPrinterTwoSideOptions(Printer, Info)) return false;
    // Looks again because the wizard has just stored its answer in Info, and text is still empty.
    Info.Find(Printer, text);
  }
  Job = DecodeTwoSideOptions(text);
  return true;
}
