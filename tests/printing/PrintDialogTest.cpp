// The print dialog on the headless back end: booklets and pages a side, the
// collate box, an invalid range, an unknown printer asked to print on two
// sides, and the choices handed to the job.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/graphics/Bitmap.h"
#include "core/graphics/Picture.h"
#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "files/LoadDriver.h"
#include "codecs/images/PictureClasses.h"
#include "formats/documents/DocumentFormats.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/printing/Printers.h"
#include "platform/window/WindowExtras.h"
#include "printing/DuplexPictures.h"
#include "printing/PrintDialog.h"
#include "printing/PrintJob.h"
#include "printing/PrinterProperties.h"
#include "printing/TwoSideWizard.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/ExtCtrls.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/controls/UnicodeEdits.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"
#include "ui/shell/CommandLine.h"

namespace fs = std::filesystem;

namespace {

// Runs Step once the modal loop of the next dialog is running.
class TModalDriver {
 public:
  // Construct the driver before opening the dialog: ShowPrintDialog and its like return only when
  // the dialog closes, so the step has to be waiting beforehand. The window procedure captures
  // this, so the driver has to stay where it was built until the dialog has closed.
  explicit TModalDriver(std::function<void(TForm&)> AStep) : Step(std::move(AStep)) {
    Window = new TForm(nullptr);
    Window->WindowProc = [this, old = Window->WindowProc](TMessage& M) {
      // Ticks that come while no other form is active go to the old procedure, and the timer keeps
      // running until a dialog is there.
      if (M.Msg == WM_TIMER && App->ActiveForm && App->ActiveForm != Window) {
        // The timer stops before the step runs. A step can click OK and start a nested message
        // loop, where another tick would run the step a second time.
        KillTimer(Window->Handle, 1);
        Step(*App->ActiveForm);
        return;
      }
      old(M);
    };
    // With no callback given, the timer arrives as WM_TIMER at the procedure above, every 10 ms.
    // It is delivered only by a running message loop, here the dialog's own.
    SetTimer(Window->GetHandle(), 1, 10, nullptr);
  }
  ~TModalDriver() { Window->Free(); }

 private:
  std::function<void(TForm&)> Step;
  TForm* Window = nullptr;
};

// Finds a component by name and type. A missing name and a wrong type both throw with the name as
// the message, so callers can use the reference without a null check.
template <class T>
T& part(TForm& Form, const char* Name) {
  auto* c = dynamic_cast<T*>(Form.FindComponent(Name));
  if (!c) throw std::runtime_error(Name);
  return *c;
}

// The item texts of a combo box.
std::vector<std::string> items(TComboBox& Box) {
  std::vector<std::string> v;
  for (std::int32_t i = 0; i < Box.Items->GetCount(); ++i) v.push_back(Box.Items->Get(i));
  return v;
}

// Selects the item with this text and then calls OnChange by hand, so the form's handler sees the
// new selection. If no item matches, the selection stays as it was but the handler still runs.
void choose(TComboBox& Box, const std::string& Text) {
  for (std::int32_t i = 0; i < Box.Items->GetCount(); ++i)
    if (Box.Items->Get(i) == Text) Box.SetItemIndex(i);
  if (Box.OnChange) Box.OnChange(&Box);
}

// Calls the form's button handler directly with the OK button. The form may refuse and stay open,
// so callers that care look at ModalResult afterwards. A form that is not a TStdDlgForm makes the
// cast throw.
void clickOk(TForm& Form) {
  auto& dialog = dynamic_cast<TStdDlgForm&>(Form);
  dialog.DlgButtonClick(dialog.Buttons->ButtonsByKind[dbOK]);
}

// GoogleTest builds a new fixture for each test, so the document, job and message list start
// fresh. The options, hooks, message host and environment are global, and have to be put back in
// TearDown.
class PrintDialogTest : public ::testing::Test {
 protected:
  std::unique_ptr<TDoc> Doc;
  TPrintJob Job;
  testsupport::TRecordingHost Host;
  TMessageBoxHost* SavedHost = nullptr;
  // Initialised with the object, before SetUp, which already needs the path for the socket name.
  fs::path Dir = testsupport::TempDir("print-dialog");
  std::uint8_t SavedFlags = 0;
  std::string SavedDuplex;

  void SetUp() override {
    // The socket name lies in the test's own folder and no server is started on it, so the tests
    // get the built-in PDF printer whatever printers the machine has.
    setenv("CUPS_SERVER", (Dir / "no-cupsd.sock").c_str(), 1);
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterDocumentFormats();
    SavedHost = SetMessageBoxHost(&Host);
    SavedFlags = Options.Print.Flags;
    SavedDuplex = Options.Print.PrnDuplexInfoEx;
    Options.Print.Flags = 5;
    Doc = std::make_unique<TDoc>(false);
    Doc->EnsureFinalMark = 1;
    Doc->NoCopyQuestion = 1;
    TDocOpeningOptions o;
    o.FileName = (testsupport::SourceDir() / "tests/fixtures/printing/sections.rtf").string();
    o.Format = dfDetect;
    // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_TRUE(LoadDocument(*Doc, o));
    // The dialog checks typed ranges against the number of pages, so the document is laid out
    // before any test opens it.
    PaginateIfNeeded(*Doc);
  }
  void TearDown() override {
    // The hooks go first: a test's lambdas may refer to its local variables, which no longer exist
    // at this point.
    PrintHooks() = TPrintHooks{};
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    // The document goes after the forms, which were opened on it, and before the controls module
    // is shut down.
    Doc.reset();
    // Host is a member of this fixture, so the global pointer must not keep pointing at it once
    // the test object is destroyed.
    SetMessageBoxHost(SavedHost);
    Options.Print.Flags = SavedFlags;
    Options.Print.PrnDuplexInfoEx = SavedDuplex;
    DoneControlsModule();
    unsetenv("CUPS_SERVER");
  }
};

}  // namespace

TEST_F(PrintDialogTest, BookletsOfferTheirPagesASideAndGiveBackTheChoices) {
  std::vector<std::string> withBooklets, after;
  std::string selected, selectedAfter;
  // Each flag starts as the opposite of what is expected below, so the test fails if the step
  // never runs.
  bool twoSidedOn = false, twoSidedAfter = true, collateEnabled = true;
  TModalDriver driver([&](TForm& F) {
    auto& pps = part<TComboBox>(F, "PagesPerSheetCmbBx");
    // Six pages a side is not among the booklet layouts. Turning booklets on therefore has to fall
    // back to "2 pages", and turning them off has to bring "6 pages" back.
    choose(pps, "6 pages");
    // Several pages a side: collated, and the box disabled.
    collateEnabled = part<TCheckBox>(F, "CollateChkBx").ReadEnabled();
    part<TCheckBox>(F, "BookletsChkBx").Toggle();
    withBooklets = items(pps);
    selected = pps.GetText();
    twoSidedOn = part<TCheckBox>(F, "TwoSidedChkBx").ReadChecked();
    part<TCheckBox>(F, "BookletsChkBx").Toggle();
    after = items(pps);
    selectedAfter = pps.GetText();
    twoSidedAfter = part<TCheckBox>(F, "TwoSidedChkBx").ReadChecked();
    // A ModalResult of 2 ends the dialog as cancelled, which is why ShowPrintDialog returns false.
    F.ModalResult = 2;
  });
  EXPECT_FALSE(ShowPrintDialog(*Doc, Job));
  EXPECT_FALSE(collateEnabled);
  EXPECT_EQ(withBooklets, (std::vector<std::string>{"2 pages", "4 pages", "8 pages", "16 pages"}));
  EXPECT_EQ(selected, "2 pages");
  EXPECT_TRUE(twoSidedOn);
  EXPECT_EQ(after.size(), 6u);
  EXPECT_EQ(selectedAfter, "6 pages");
  EXPECT_FALSE(twoSidedAfter);
}

TEST_F(PrintDialogTest, AnInvalidRangeKeepsTheDialogOpen) {
  bool stayed = false, focused = false;
  TModalDriver driver([&](TForm& F) {
    part<TRadioButton>(F, "PagesRadBtn").WriteChecked(true);
    auto& edit = part<TEditW>(F, "PagesEdt");
    // The range runs backwards, so OK has to refuse it.
    edit.SetTextW(u"3-2");
    clickOk(F);
    // Zero means that no result has been set and the modal loop goes on. The same step can then
    // correct the text and click OK again.
    stayed = F.ModalResult == 0;
    focused = GetFocus() == edit.Handle;
    edit.SetTextW(u"2-3");
    part<TEditW>(F, "CopiesEdt").SetTextW(u"2");
    clickOk(F);
  });
  ASSERT_TRUE(ShowPrintDialog(*Doc, Job));
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(focused);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown[0], "Page range is invalid.");
  EXPECT_EQ(Job.PrinterName, BuiltInPdfPrinter);
  ASSERT_EQ(Job.PageRanges.size(), 1u);
  // The box counts pages from one and the job from zero: the typed "2-3" is stored as First 1 and
  // Last 2.
  EXPECT_EQ(Job.PageRanges[0].First, 1);
  EXPECT_EQ(Job.PageRanges[0].Last, 2);
  EXPECT_EQ(Job.TypedCopies, 2);
  EXPECT_EQ(Job.Copies, 2);
  EXPECT_EQ(Job.TwoSideOptions, TTwoSideOptions{});
}

TEST_F(PrintDialogTest, AnUnknownPrinterIsAskedAboutBeforeTwoSidedPrinting) {
  int wizards = 0;
  bool stayed = false;
  // The hook stands in for the wizard: the first call is a cancel, the second supplies the
  // options. The dialog has to ask again because a cancelled wizard leaves the printer unknown.
  PrintHooks().ShowTwoSidePrnOptions = [&](TTwoSideOptions& O, const std::string& Printer) {
    EXPECT_EQ(Printer, BuiltInPdfPrinter);
    if (++wizards == 1) return false;
    O = TTwoSideOptions{0, 1, 3};
    return true;
  };
  TModalDriver driver([&](TForm& F) {
    part<TCheckBox>(F, "TwoSidedChkBx").Toggle();
    // The ampersand marks the mnemonic letter and is part of the text that GetText returns.
    EXPECT_EQ(part<TLabel>(F, "PagesPerSheetLbl").GetText(), "Pages per s&heet side:");
    clickOk(F);  // the wizard cancelled: the dialog stays
    stayed = F.ModalResult == 0;
    clickOk(F);
  });
  ASSERT_TRUE(ShowPrintDialog(*Doc, Job));
  EXPECT_TRUE(stayed);
  EXPECT_EQ(wizards, 2);
  ASSERT_GE(Host.Shown.size(), 2u);
  EXPECT_EQ(Host.Shown[0].rfind("The Two-Sided Printing options are printer-dependent.", 0), 0u);
  EXPECT_EQ(Job.TwoSideOptions, (TTwoSideOptions{0, 1, 3}));
  // The three options are stored as digits after the printer's name and two bars, so {0, 1, 3}
  // becomes "||013".
  EXPECT_EQ(Options.Print.PrnDuplexInfoEx, std::string(BuiltInPdfPrinter) + "||013");
  // SetUp set the flags to 5, which is 4 + 1, so the bit of value 2 was clear and has been set by
  // the dialog.
  EXPECT_EQ(Options.Print.Flags & 2, 2);
}

TEST_F(PrintDialogTest, StartedToPrintWithoutTheDialogItClosesThroughOk) {
  const std::string file = (testsupport::SourceDir() / "tests/fixtures/printing/sections.rtf").string();
  // No driver is needed here: with this command line the dialog closes by itself.
  StartupCommandLine() = ParseCommandLine({"-p", file, "-npd"});
  const bool ok = ShowPrintDialog(*Doc, Job);
  // The command line is global, so it is reset before the checks. A failing ASSERT would leave the
  // test early and the next dialogs would close by themselves too.
  StartupCommandLine() = ParseCommandLine({});
  EXPECT_TRUE(ok);
  EXPECT_EQ(Job.PrinterName, BuiltInPdfPrinter);
  EXPECT_EQ(Job.Range, TRangeChoice::AllPages);
  ASSERT_EQ(Job.PageRanges.size(), 1u);
  // All four pages make one range, and the last page counted from zero is 3.
  EXPECT_EQ(Job.PageRanges[0].Last, 3);
}

TEST_F(PrintDialogTest, TheTurnOverPromptSaysHowToPutTheStackBack) {
  // Step 0 is the prompt before the first pass and step 1 the one between the passes. Tray 1 asks
  // for the blank side up and tray 2 for it down; a single sheet has a wording of its own.
  struct TCase {
    std::int32_t Sheets;
    int Step;
    std::uint8_t Tray;
    const char* Label;
    const char* Text;
    bool Ok;
  } const cases[] = {
      {3, 0, 0, "Step1Lbl", "Please place 3 blank paper sheet(s) in the input tray of your printer, then click OK.", true},
      {3, 1, 1, "Step2Lbl",
       "When printing of the 3 page(s) is complete, please move the stack of printed pages back into the input tray "
       "with the blank side facing UP, then click OK.",
       true},
      {1, 1, 2, "Step2Lbl",
       "When printing of the first side is complete, please move the sheet of paper back into the input tray with "
       "the blank side facing DOWN, then click OK.",
       false},
  };
  for (const TCase& c : cases) {
    std::string text, caption;
    bool otherHidden = false;
    TModalDriver driver([&](TForm& F) {
      text = part<TLabel>(F, c.Label).GetText();
      caption = F.GetText();
      // The form holds a page for each step, and the one that does not belong to this step has to
      // be hidden.
      otherHidden = !part<TControl>(F, c.Step == 0 ? "Step2Page" : "Step1Page").ReadVisible();
      F.ModalResult = c.Ok ? 1 : 2;
    });
    EXPECT_EQ(ShowTwoSidePrintStep("Laser", c.Sheets, c.Step, TTwoSideOptions{0, 0, c.Tray}), c.Ok);
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(caption, "Two-Sided Printing (Laser)");
    EXPECT_TRUE(otherHidden);
  }
}

// The composed pictures, against what the drawing script composes on its own
// (resources/tools/make_duplex_pictures.py --golden tests/printing/golden).
TEST_F(PrintDialogTest, DuplexPicturesAreTheBaseWithTheOverlaysOfTheirCode) {
  for (const std::uint8_t code : {1, 2, 3, 16, 20, 24, 64, 96}) {
    // The cast is needed because a uint8_t would be written to the trace as a character.
    SCOPED_TRACE(static_cast<int>(code));
    TBitmap composed;
    ComposeDuplexPicture(composed, code);
    TPNGImage golden;
    std::ifstream file(testsupport::SourceDir() / "tests/printing/golden" / ("duplex-" + std::to_string(code) + ".png"),
                       std::ios::binary);
    golden.LoadFromStream(file);
    TBitmap* expected = &golden;
    // The sizes are asserted first, because the loop below reads both pictures at the same
    // coordinates.
    ASSERT_EQ(composed.GetWidth(), expected->GetWidth());
    ASSERT_EQ(composed.GetHeight(), expected->GetHeight());
    // Differences are counted, so a wrong picture gives one failure with its extent instead of one
    // for each pixel.
    int differing = 0;
    for (std::int32_t y = 0; y < composed.GetHeight(); ++y)
      for (std::int32_t x = 0; x < composed.GetWidth(); ++x)
        if (composed.GetCanvas()->ReadPixel(x, y) != expected->GetCanvas()->ReadPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
  }
}

TEST_F(PrintDialogTest, TheWizardAndThePromptShowTheirPictures) {
  // An image without a graphic gives 0, so a missing picture shows up in the compared list at its
  // own position.
  const auto pictureWidth = [](TForm& F, const char* Name) {
    TGraphic* g = part<TImage>(F, Name).Picture->Graphic();
    return g ? g->GetWidth() : 0;
  };
  std::vector<int> widths;
  bool duplexChosen = false;
  TModalDriver wizard([&](TForm& F) {
    for (const char* name : {"NonDuplexImg", "DuplexImg", "PrintsToTopImg", "PrintsToBtmImg", "OutputTopPrintedImg",
                             "OutputTopBlankImg", "BookImg", "TabletImg"})
      widths.push_back(pictureWidth(F, name));
    // A click on a picture chooses its answer.
    part<TImage>(F, "DuplexImg").Click();
    duplexChosen = part<TRadioButton>(F, "DuplexRadBtn").ReadChecked();
    F.ModalResult = 2;
  });
  TTwoSideOptions options;
  EXPECT_FALSE(ShowTwoSidePrnOptions(options, "Laser"));
  // The widths follow the order of the names above: six pictures of 128, then BookImg and
  // TabletImg at 96.
  EXPECT_EQ(widths, (std::vector<int>{128, 128, 128, 128, 128, 128, 96, 96}));
  EXPECT_TRUE(duplexChosen);
  // The prompt between the passes: the stack turned blank side up.
  std::uint32_t shown = 0, expected = 0;
  TBitmap up;
  ComposeDuplexPicture(up, 20);
  expected = up.GetCanvas()->ReadPixel(110, 70);
  // The first driver still exists, but its timer was stopped before its step ran, so only this one
  // acts on the prompt.
  TModalDriver prompt([&](TForm& F) {
    auto* g = dynamic_cast<TBitmap*>(part<TImage>(F, "Step2Img").Picture->Graphic());
    if (g) shown = g->GetCanvas()->ReadPixel(110, 70);
    F.ModalResult = 2;
  });
  // The last option, 1, is the tray value for blank side up, so the prompt has to show the picture
  // of code 20. One pixel is compared.
  EXPECT_FALSE(ShowTwoSidePrintStep("Laser", 2, 1, TTwoSideOptions{0, 0, 1}));
  EXPECT_EQ(shown, expected);
}

// Two-sided printing asks about the paper in the tray only for pages that are
// neither US Letter nor A4.
TEST_F(PrintDialogTest, ThePaperQuestionOnlyOffLetterAndA4) {
  // Sizes are in twips, 1440 to the inch: 12240 x 15840 is 8.5 x 11 inches. A4 turned on its side
  // has to pass without a question as well.
  const struct {
    const char* Name;
    std::int32_t Width, Height;
    bool Asked;
  } cases[] = {
      {"US Letter", 12240, 15840, false},
      {"A4", 11905, 16838, false},
      {"A4 landscape", 16838, 11905, false},
      {"A5", 8391, 11906, true},
  };
  // This refers to the document's own section, so the sizes set below are what the check reads.
  TPageParams& page = Doc->GetSectionOfPage(0)->PageParams;
  const TPageParams saved = page;
  for (const auto& c : cases) {
    page.PageWidth = c.Width;
    page.PageHeight = c.Height;
    // Without this, a message from an earlier case would count for the next one.
    Host.Shown.clear();
    // The recording host answers OK (Ignore): the job goes on with the page's own size.
    EXPECT_FALSE(CheckPaperSizeForTwoSided(*Doc)) << c.Name;
    EXPECT_EQ(!Host.Shown.empty(), c.Asked) << c.Name;
    if (c.Asked && !Host.Shown.empty()) {
      EXPECT_EQ(Host.Shown[0].rfind("Quillora has detected potential problems regarding the page size", 0), 0u);
    }
  }
  page = saved;
}

// The printer's own options: a list each, the earlier choices selected, and
// only the choices that differ from the printer's defaults kept on OK.
TEST_F(PrintDialogTest, PrinterOptionsKeepTheChoicesThatDifferFromTheDefaults) {
  // An option is its name, its caption, the default value and the choices as pairs of value and
  // caption. The dialog shows the captions, and the job gets the values.
  const std::vector<TPrinterOption> offered = {
      {"sides", "Two-Sided", "one-sided", {{"one-sided", "Off"}, {"two-sided-long-edge", "Long Edge"}}},
      {"media", "Media", "iso_a4_210x297mm", {{"iso_a4_210x297mm", "A4"}, {"iso_a5_148x210mm", "A5"}}}};
  TJobOptions chosen = {{"media", "iso_a5_148x210mm"}};
  std::string media, sides, caption;
  TModalDriver driver([&](TForm& F) {
    caption = F.GetText();
    // Each list is a component named after its option, which is how it is found here.
    media = part<TComboBox>(F, "media").GetText();
    sides = part<TComboBox>(F, "sides").GetText();
    // Sides moves away from its default and media back to its own. On OK the job must therefore
    // gain the sides entry and lose the media entry it came with.
    choose(part<TComboBox>(F, "sides"), "Long Edge");
    choose(part<TComboBox>(F, "media"), "A4");
    auto& dialog = dynamic_cast<TStdDlgForm&>(F);
    dialog.Buttons->ButtonsByKind[dbOK]->Click();
  });
  ASSERT_TRUE(ShowPrinterOptionsDialog("Office", offered, chosen));
  EXPECT_EQ(caption, "Properties of Office");
  EXPECT_EQ(media, "A5");
  EXPECT_EQ(sides, "Off");
  EXPECT_EQ(chosen, (TJobOptions{{"sides", "two-sided-long-edge"}}));
  // Cancel changes nothing.
  TModalDriver cancel([&](TForm& F) {
    choose(part<TComboBox>(F, "media"), "A5");
    F.ModalResult = 2;
  });
  // The choices are passed in and out through the same variable, so a cancelled dialog has to
  // leave the result of the first one untouched.
  EXPECT_FALSE(ShowPrinterOptionsDialog("Office", offered, chosen));
  EXPECT_EQ(chosen, (TJobOptions{{"sides", "two-sided-long-edge"}}));
}

// A printer out of reach cannot list its options: the message names it.
TEST_F(PrintDialogTest, PropertiesOfAPrinterOutOfReachSaySo) {
  TJobOptions chosen;
  // No driver waits here, since the call has to fail with a message before any options dialog
  // opens.
  EXPECT_FALSE(EditPrinterOptions("Nowhere", chosen));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("\"Nowhere\""), std::string::npos) << Host.Shown[0];
}
