// Printing through a private CUPS server (tests/printing/PrivateCups.h,
// CUPS_SERVER naming its socket): the program finds the queue, its paper
// margins reach the margin check (also for a page size it does not list), a
// printed document arrives as one PDF with its pages and right page numbers,
// the queue's own options are offered and the chosen ones go with the job,
// and a server that stops is reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "document/layout/Layout.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/FieldResults.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/files/Files.h"
#include "platform/printing/Printers.h"
#include "printing/DocPrint.h"
#include "printing/MinMargins.h"
#include "printing/PrintDialog.h"
#include "printing/PrintJob.h"
#include "tests/envelopes/ModalDriver.h"
#include "tests/printing/PdfTools.h"
#include "tests/printing/PrivateCups.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/controls/ComboBox.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/DlgButtons.h"
#include "ui/framework/forms/FormBases.h"

namespace fs = std::filesystem;

namespace {

class PrintingInterop : public ::testing::Test {
 protected:
  printtest::TPrivateCups Cups;
  fs::path Dir;
  fs::path Output;
  testsupport::TRecordingHost Host{mrNo};
  TMessageBoxHost* SavedHost = nullptr;

  void SetUp() override {
    std::string why;
    if (!Cups.Start(why)) GTEST_SKIP() << why;
    Dir = Cups.Dir;
    Output = Cups.Output;
    setenv("CUPS_SERVER", (Dir / "cups.sock").c_str(), 1);
    RegisterDocumentFormats();
    RegisterFieldResultWorkers();
    SavedHost = SetMessageBoxHost(&Host);
  }
  void TearDown() override {
    PrintHooks() = TPrintHooks{};
    if (SavedHost) SetMessageBoxHost(SavedHost);
    unsetenv("CUPS_SERVER");
  }

  fs::path nextJob() { return Cups.NextJob(); }
  std::string options(const fs::path& Job) { return Cups.Options(Job); }
  void chooseTest(std::vector<std::pair<std::string, std::string>> JobOptions = {}) {
    PrintHooks().ShowPrintDialog = [JobOptions](TDoc&, TPrintJob& J) {
      J.PrinterName = "Test";
      DocumentProperties(J.PrinterName, J.Settings);
      J.Settings.JobOptions = JobOptions;
      return true;
    };
  }
  void stopServer() { Cups.Stop(); }

  std::unique_ptr<TDoc> load(const std::string& Name) {
    auto doc = std::make_unique<TDoc>(false);
    doc->EnsureFinalMark = 1;
    doc->NoCopyQuestion = 1;
    TDocOpeningOptions o;
    o.FileName = (testsupport::SourceDir() / "tests/fixtures/printing" / Name).string();
    o.Format = dfDetect;
    EXPECT_TRUE(LoadDocument(*doc, o));
    PaginateIfNeeded(*doc);
    return doc;
  }
};

}  // namespace

TEST_F(PrintingInterop, TheQueueGetsOnePdfAndItsMarginsReachTheMarginCheck) {
  const std::vector<std::string> printers = EnumPrinterNames();
  ASSERT_NE(std::find(printers.begin(), printers.end(), "Test"), printers.end());
  EXPECT_EQ(GetDefaultPrinterName(), "Test");
  // Half an inch of the A4 paper is out of reach on every side.
  DEVMODE settings{};
  ASSERT_TRUE(DocumentProperties("Test", settings));
  RECT margins{};
  ASSERT_TRUE(GetPrinterMinMargins("Test", settings, margins));
  EXPECT_NEAR(margins.left, 720, 2);
  EXPECT_NEAR(margins.top, 720, 2);
  // The fixture's margins are a quarter of an inch: the check asks, No keeps the size.
  auto doc = load("sections.rtf");
  for (std::int32_t i = 0; i < doc->Sections->Count; ++i) {
    TPageParams& p = doc->Sections->Get<TSection>(i)->PageParams;
    p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 360;
  }
  PrintHooks().ShowPrintDialog = [](TDoc&, TPrintJob& J) {
    J.PrinterName = "Test";
    DocumentProperties(J.PrinterName, J.Settings);
    return true;
  };
  Host.Answer = mrNo;
  PrintDocument(*doc);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown[0].rfind("The margins of section 1 are set outside", 0), 0u) << Host.Shown[0];
  // The job reaches the queue's file: one PDF with the document's pages.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string pages;
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(Output) && fs::file_size(Output) > 0) {
      pages = printtest::run("pdfinfo '" + Output.string() + "' 2>/dev/null | sed -n 's/^Pages: *//p'");
      while (!pages.empty() && (pages.back() == '\n' || pages.back() == ' ')) pages.pop_back();
      if (!pages.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  EXPECT_EQ(pages, std::to_string(doc->Pages->Count)) << testsupport::ReadFile(Dir / "log" / "error_log");
  ASSERT_FALSE(pages.empty());
  const std::string text = printtest::text(Output);
  for (const char* word : {"Alpha", "Beta", "Gamma", "Delta"}) EXPECT_NE(text.find(word), std::string::npos) << word;
}

TEST_F(PrintingInterop, HeaderNumbersAreRightOnTheFirstPrint) {
  auto doc = load("header-fields.rtf");
  ASSERT_EQ(doc->Pages->Count, 3);
  chooseTest();
  PrintDocument(*doc);
  const fs::path job = nextJob();
  ASSERT_FALSE(job.empty()) << testsupport::ReadFile(Dir / "log" / "error_log");
  const std::string text = printtest::text(job);
  EXPECT_EQ(printtest::headerNumbers(text), "1 2 3") << text;
}

TEST_F(PrintingInterop, ThePrintersOwnOptionsAndTheChosenOnesGoWithTheJob) {
  std::vector<TPrinterOption> offered;
  ASSERT_TRUE(GetPrinterOptions("Test", offered));
  auto find = [&](const std::string& Name) -> const TPrinterOption* {
    for (const TPrinterOption& o : offered)
      if (o.Name == Name) return &o;
    return nullptr;
  };
  auto values = [](const TPrinterOption* O) {
    std::string v;
    for (const auto& [value, caption] : O->Choices) v += value + ";";
    return v;
  };
  const TPrinterOption* sides = find("sides");
  ASSERT_NE(sides, nullptr);
  EXPECT_NE(values(sides).find("two-sided-long-edge;"), std::string::npos) << values(sides);
  EXPECT_EQ(sides->Default, "one-sided");
  const TPrinterOption* media = find("media");
  ASSERT_NE(media, nullptr);
  EXPECT_NE(values(media).find("iso_a5_148x210mm;"), std::string::npos) << values(media);
  EXPECT_NE(find("print-color-mode"), nullptr);
  EXPECT_EQ(find("copies"), nullptr);
  // The built-in printer has none; a printer out of reach cannot say.
  EXPECT_TRUE(GetPrinterOptions(BuiltInPdfPrinter, offered));
  EXPECT_TRUE(offered.empty());
  EXPECT_FALSE(GetPrinterOptions("Nowhere", offered));

  auto doc = load("sections.rtf");
  chooseTest({{"media", "iso_a5_148x210mm"}, {"sides", "two-sided-long-edge"}});
  PrintDocument(*doc);
  const fs::path job = nextJob();
  ASSERT_FALSE(job.empty()) << testsupport::ReadFile(Dir / "log" / "error_log");
  const std::string chosen = options(job);
  EXPECT_NE(chosen.find("media=iso_a5_148x210mm"), std::string::npos) << chosen;
  EXPECT_NE(chosen.find("sides=two-sided-long-edge"), std::string::npos) << chosen;
}

// "Properties..." in the print dialog: the queue's own options, the choice
// going with the job and kept for the printer when the dialog opens again.
TEST_F(PrintingInterop, PropertiesChosenInThePrintDialogReachTheQueue) {
  SetBackend(std::make_unique<THeadlessBackend>());
  FormTextHeight = 0;
  SetInterfaceTextHeight(DesignTextHeight);
  InitControlsModule();
  struct TDone {
    ~TDone() {
      while (App && !App->Forms.empty()) App->Forms.back()->Free();
      DoneControlsModule();
    }
  } done;
  auto doc = load("sections.rtf");
  auto pick = [](TForm& F, const char* Name, const std::string& Caption) {
    auto* list = dynamic_cast<TComboBox*>(F.FindComponent(Name));
    if (!list) return std::string("no list ") + Name;
    const std::string was = list->GetText();
    for (std::int32_t i = 0; i < list->Items->GetCount(); ++i)
      if (list->Items->Get(i) == Caption) list->SetItemIndex(i);
    return was;
  };
  auto ok = [](TForm& F) { dynamic_cast<TStdDlgForm&>(F).Buttons->ButtonsByKind[dbOK]->Click(); };
  std::string mediaBefore, mediaAgain;
  for (std::string* seen : {&mediaBefore, &mediaAgain}) {
    TPrintJob job;
    TModalDriver<> dialog([&](TForm& F) {
      auto* printers = dynamic_cast<TComboBox*>(F.FindComponent("PrinterCmbBx"));
      ASSERT_NE(printers, nullptr);
      EXPECT_EQ(printers->GetText(), "Test");
      TModalDriver<> properties([&](TForm& P) {
        *seen = pick(P, "media", "A5");
        ok(P);
      });
      dynamic_cast<TButton*>(F.FindComponent("PropertiesBtn"))->Click();
      dynamic_cast<TStdDlgForm&>(F).DlgButtonClick(dynamic_cast<TStdDlgForm&>(F).Buttons->ButtonsByKind[dbOK]);
    });
    ASSERT_TRUE(ShowPrintDialog(*doc, job));
    EXPECT_EQ(job.PrinterName, "Test");
    EXPECT_EQ(job.Settings.JobOptions, (std::vector<std::pair<std::string, std::string>>{{"media", "iso_a5_148x210mm"}}));
    if (seen == &mediaAgain) {
      PrintHooks().ShowPrintDialog = [&job](TDoc&, TPrintJob& J) {
        J.PrinterName = job.PrinterName;
        J.Settings = job.Settings;
        return true;
      };
      PrintDocument(*doc);
      const fs::path printed = nextJob();
      ASSERT_FALSE(printed.empty()) << testsupport::ReadFile(Dir / "log" / "error_log");
      EXPECT_NE(options(printed).find("media=iso_a5_148x210mm"), std::string::npos) << options(printed);
    }
  }
  EXPECT_EQ(mediaBefore, "A4") << mediaAgain;
  EXPECT_EQ(mediaAgain, "A5");
}

// The server stops while the pages go out: the message names the printer,
// nothing is left running, and the job's file is gone.
TEST_F(PrintingInterop, AServerThatStopsWhilePrintingIsReported) {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string savedCache = cache ? cache : "";
  fs::create_directories(Dir / "private");
  setenv("XDG_CACHE_HOME", (Dir / "private").c_str(), 1);
  auto doc = load("sections.rtf");
  chooseTest();
  PrintHooks().CellPrinted = [this](std::int32_t Cells) {
    if (Cells == 2) stopServer();
  };
  PrintDocument(*doc);
  PrintHooks().CellPrinted = nullptr;
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0].rfind("Printing on \"Test\" failed: ", 0), 0u) << Host.Shown[0];
  EXPECT_FALSE(IsPrinting());
  EXPECT_EQ(CurrentPrintJob(), nullptr);
  for (const auto& e : fs::directory_iterator(GetPrivateTempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("print-", 0), std::string::npos) << e.path();
  // With no server at all the printer cannot even be set up.
  Host.Shown.clear();
  PrintDocument(*doc);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Cannot initialize printer.");
  if (cache) setenv("XDG_CACHE_HOME", savedCache.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
}

// A page of 200 x 290 mm, which the queue does not list: it goes on A4, the
// smallest of its papers that holds it, with A4's minimum margins, both in
// print preview and in the margin check of a print.
TEST_F(PrintingInterop, AnUnlistedPageSizeTakesTheSmallestPaperThatHoldsIt) {
  auto doc = load("unlisted-paper.rtf");
  ASSERT_EQ(doc->Sections->Get<TSection>(0)->PageParams.PageWidth, 11339);
  RECT margins{};
  ASSERT_TRUE(DefaultPrinterMinMargins(doc->Sections->Get<TSection>(0)->PageParams, margins));
  EXPECT_NEAR(margins.left, 720, 2);
  EXPECT_NEAR(margins.top, 720, 2);
  EXPECT_NEAR(margins.right, 720, 2);
  EXPECT_NEAR(margins.bottom, 720, 2);
  chooseTest();
  Host.Answer = mrNo;
  PrintDocument(*doc);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown[0].rfind("The margins of section 1 are set outside", 0), 0u) << Host.Shown[0];
  const fs::path job = nextJob();
  ASSERT_FALSE(job.empty()) << testsupport::ReadFile(Dir / "log" / "error_log");
  for (const std::string& box : printtest::mediaBoxes(job)) EXPECT_EQ(box, "595 x 842");
  EXPECT_NE(options(job).find("media=iso_a4_210x297mm"), std::string::npos) << options(job);
}
