// Printing a document to PDF files end to end, with the dialog's choices
// scripted: the pages, their paper and their text as poppler reads them back.
#include <gtest/gtest.h>

#include <optional>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/settings/Options.h"
#include "core/text/Units.h"
#include "core/ui/MessageBox.h"
#include "document/model/Doc.h"
#include "document/model/Section.h"
#include "document/model/Selection.h"
#include "document/layout/Box.h"
#include "document/layout/Layout.h"
#include "files/LoadDriver.h"
#include "formats/documents/DocumentFormats.h"
#include "operations/FieldResults.h"
#include "platform/files/Files.h"
#include "platform/printing/Printers.h"
#include "printing/DocPrint.h"
#include "printing/PrintJob.h"
#include "tests/printing/PdfTools.h"
#include "tests/support/RecordingHost.h"
#include "tests/support/TestSupport.h"
#include "ui/commands/CommandManagerFlags.h"

namespace fs = std::filesystem;

namespace {

class PrintDocumentTest : public ::testing::Test {
 protected:
  fs::path Dir = testsupport::TempDir("print-document");
  testsupport::TRecordingHost Host;
  TMessageBoxHost* SavedHost = nullptr;
  std::uint8_t SavedFlags = 0;
  // The dialog's choices, applied to each job.
  std::function<void(TPrintJob&)> Choose;
  std::vector<std::string> Files;  // the files the chooser hands out, in order
  std::size_t NextFile = 0;
  std::optional<std::string> SavedCache;

  void SetUp() override {
    setenv("CUPS_SERVER", (Dir / "no-cupsd.sock").c_str(), 1);
    // A temporary folder of this test's own: the tests of other processes
    // print at the same time, and their files must not count as left over.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) SavedCache = cache;
    fs::create_directories(Dir / "cache");
    setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
    RegisterDocumentFormats();
    RegisterFieldResultWorkers();
    SavedHost = SetMessageBoxHost(&Host);
    SavedFlags = Options.Print.Flags;
    Options.Print.Flags = 5;
    PrintHooks().ShowPrintDialog = [this](TDoc&, TPrintJob& J) {
      J.PrinterName = BuiltInPdfPrinter;
      DocumentProperties(J.PrinterName, J.Settings);
      if (Choose) Choose(J);
      return true;
    };
    PrintHooks().ChooseOutputFile = [this](const std::string&, std::string& File) {
      if (NextFile >= Files.size()) return false;
      File = Files[NextFile++];
      return true;
    };
    PrintHooks().ShowTwoSidePrintStep = [](const std::string&, std::int32_t, int, const TTwoSideOptions&) { return true; };
  }
  void TearDown() override {
    PrintHooks() = TPrintHooks{};
    SetMessageBoxHost(SavedHost);
    Options.Print.Flags = SavedFlags;
    unsetenv("CUPS_SERVER");
    if (SavedCache) setenv("XDG_CACHE_HOME", SavedCache->c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
  }

  std::unique_ptr<TDoc> load(const std::string& Name) {
    auto doc = std::make_unique<TDoc>(false);
    doc->EnsureFinalMark = 1;
    doc->NoCopyQuestion = 1;  // the tests running side by side read one fixture
    TDocOpeningOptions o;
    o.FileName = (testsupport::SourceDir() / "tests/fixtures/printing" / Name).string();
    o.Format = dfDetect;
    EXPECT_TRUE(LoadDocument(*doc, o));
    PaginateIfNeeded(*doc);
    return doc;
  }
  // Prints the fixture with the choices to one file and gives its path.
  fs::path print(TDoc& Doc, const std::string& Name) {
    const fs::path out = Dir / Name;
    Files.push_back(out.string());
    PrintDocument(Doc);
    return out;
  }
  static std::vector<std::string> words(const fs::path& Pdf) {
    std::vector<std::string> w;
    const std::string t = printtest::text(Pdf);
    for (const char* k : {"Alpha", "Beta", "Gamma", "Delta"})
      if (t.find(k) != std::string::npos) w.push_back(k);
    return w;
  }
  // The fixture's words in the order they appear in the file.
  static std::string order(const fs::path& Pdf) {
    const std::string t = printtest::text(Pdf);
    std::vector<std::pair<std::size_t, std::string>> at;
    for (const char* k : {"Alpha", "Beta", "Gamma", "Delta"})
      for (std::size_t p = t.find(k); p != std::string::npos; p = t.find(k, p + 1)) at.emplace_back(p, k);
    std::sort(at.begin(), at.end());
    std::string s;
    for (auto& [p, k] : at) s += (s.empty() ? "" : " ") + k;
    return s;
  }
};

using Boxes = std::vector<std::string>;

}  // namespace

TEST_F(PrintDocumentTest, EveryPageOnItsOwnPaper) {
  auto doc = load("sections.rtf");
  ASSERT_EQ(doc->Pages->Count, 4);
  const std::int32_t zoom = doc->Zoom;
  const std::uint8_t view = doc->ViewMode;
  const fs::path out = print(*doc, "plain.pdf");
  EXPECT_EQ(printtest::mediaBoxes(out), (Boxes{"595 x 842", "595 x 842", "842 x 595", "420 x 595"}));
  EXPECT_EQ(order(out), "Alpha Beta Gamma Delta");
  EXPECT_EQ(doc->Zoom, zoom);
  EXPECT_EQ(doc->ViewMode, view);
  EXPECT_FALSE(IsPrinting());
  EXPECT_GT(doc->Props.LastPrinted, 0);
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(PrintDocumentTest, RangesFilterAndOrder) {
  auto doc = load("sections.rtf");
  Choose = [](TPrintJob& J) { J.ReversePageOrder = true; };
  fs::path out = print(*doc, "reverse.pdf");
  EXPECT_EQ(printtest::mediaBoxes(out), (Boxes{"420 x 595", "842 x 595", "595 x 842", "595 x 842"}));
  EXPECT_EQ(order(out), "Delta Gamma Beta Alpha");
  Choose = [](TPrintJob& J) { J.PageFilter = pfOddPages; };
  out = print(*doc, "odd.pdf");
  EXPECT_EQ(order(out), "Alpha Gamma");
  Choose = [](TPrintJob& J) { J.PageRanges = {{2, 3}, {0, 0}}; };
  out = print(*doc, "range.pdf");
  EXPECT_EQ(order(out), "Gamma Delta Alpha");
  Choose = [](TPrintJob& J) {
    J.Copies = 2;
    J.Collated = false;
    J.PageRanges = {{0, 1}};
  };
  out = print(*doc, "copies.pdf");
  EXPECT_EQ(order(out), "Alpha Alpha Beta Beta");
}

TEST_F(PrintDocumentTest, SeveralPagesASheet) {
  auto doc = load("sections.rtf");
  // Two a side: the first page's A4 sheet turned, two columns.
  Choose = [](TPrintJob& J) { J.PagesPerSheetItem = 1; };
  fs::path out = print(*doc, "two.pdf");
  EXPECT_EQ(printtest::mediaBoxes(out), (Boxes{"842 x 595", "842 x 595"}));
  EXPECT_EQ(order(out), "Alpha Beta Gamma Delta");
  // The landscape page of a mixed document is turned: its words stand upright.
  const std::string bbox = printtest::run("pdftotext -bbox '" + out.string() + "' - 2>/dev/null");
  const std::size_t gamma = bbox.find(">Gamma<");
  ASSERT_NE(gamma, std::string::npos);
  const std::size_t tag = bbox.rfind("<word", gamma);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_EQ(std::sscanf(bbox.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1), 4);
  EXPECT_GT(y1 - y0, x1 - x0);
  Choose = [](TPrintJob& J) { J.PagesPerSheetItem = 2; };
  out = print(*doc, "four.pdf");
  EXPECT_EQ(printtest::mediaBoxes(out), (Boxes{"595 x 842"}));
  EXPECT_EQ(words(out), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
}

TEST_F(PrintDocumentTest, AChosenPaper) {
  auto doc = load("sections.rtf");
  std::int32_t letter = 0;
  while (letter < PaperSizeCount && PaperSizes[static_cast<std::size_t>(letter)].PaperCode != 1) ++letter;
  ASSERT_LT(letter, PaperSizeCount);
  Choose = [letter](TPrintJob& J) { J.PaperSizeItem = letter + 1; };
  const fs::path out = print(*doc, "letter.pdf");
  EXPECT_EQ(printtest::mediaBoxes(out), (Boxes{"612 x 792", "612 x 792", "792 x 612", "612 x 792"}));
}

TEST_F(PrintDocumentTest, Booklets) {
  auto doc = load("sections.rtf");
  // The dialog keeps the user's two-sided choice and switches it on for booklets.
  Choose = [](TPrintJob& J) {
    J.SavedTwoSided = false;
    Options.Print.Flags |= 2;
    J.PageRanges = {{0, 1}};
    J.PrintBooklets = true;
    J.PagesPerSheetItem = 1;
    J.TwoSideOptions = {0, 0, 1};
  };
  // Manual two-sided: the fronts, then the backs, each pass its own file.
  Files = {(Dir / "fronts.pdf").string(), (Dir / "backs.pdf").string()};
  PrintDocument(*doc);
  EXPECT_EQ(printtest::mediaBoxes(Dir / "fronts.pdf"), (Boxes{"842 x 595"}));
  EXPECT_EQ(order(Dir / "fronts.pdf"), "Alpha");
  EXPECT_EQ(order(Dir / "backs.pdf"), "Beta");
  // Booklets switch two-sided printing on only for the job.
  EXPECT_EQ(Options.Print.Flags & 2, 0);
}

TEST_F(PrintDocumentTest, ManualTwoSidedPassesGoToTwoFiles) {
  auto doc = load("sections.rtf");
  Options.Print.Flags |= 2;
  Choose = [](TPrintJob& J) {
    J.PageRanges = {{0, 2}};
    J.TwoSideOptions = {0, 0, 2};
  };
  Files = {(Dir / "pass1.pdf").string(), (Dir / "pass2.pdf").string()};
  PrintDocument(*doc);
  // TrayFlags 2: the backs first to last with the blank side at the end,
  // then the fronts last to first.
  EXPECT_EQ(printtest::mediaBoxes(Dir / "pass1.pdf").size(), 2u);
  EXPECT_EQ(order(Dir / "pass1.pdf"), "Beta");
  EXPECT_EQ(order(Dir / "pass2.pdf"), "Gamma Alpha");
}

TEST_F(PrintDocumentTest, EscapeOrACancelledFileLeavesNothing) {
  auto doc = load("sections.rtf");
  const std::int32_t zoom = doc->Zoom;
  PrintHooks().CellPrinted = [](std::int32_t Cells) {
    if (Cells == 2) CommandManagerFlags |= cmfCancelRequested;
  };
  const fs::path out = print(*doc, "escaped.pdf");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(doc->Zoom, zoom);
  EXPECT_EQ(CommandManagerFlags & cmfCancelRequested, 0u);
  PrintHooks().CellPrinted = nullptr;
  // The file chooser cancelled: nothing drawn, nothing said.
  PrintDocument(*doc);
  EXPECT_TRUE(Host.Shown.empty());
  EXPECT_EQ(doc->Zoom, zoom);
  for (const auto& e : fs::directory_iterator(GetPrivateTempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("print-", 0), std::string::npos) << e.path();
}

TEST_F(PrintDocumentTest, AFailedEndIsReported) {
  auto doc = load("sections.rtf");
  const fs::path out = print(*doc, "missing folder/x.pdf");
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_NE(Host.Shown[0].find("Save as PDF"), std::string::npos) << Host.Shown[0];
}

TEST_F(PrintDocumentTest, MarginsOutsideThePrintableArea) {
  auto doc = load("sections.rtf");
  // A left margin of 0.1 inch in the second section, a printer that needs 0.25 inch.
  doc->GetSectionOfPage(2)->PageParams.LeftMargin = 144;
  PrintHooks().PrinterMinMargins = [](const std::string&, const DEVMODE&, RECT& M) {
    M = RECT{360, 360, 360, 360};
    return true;
  };
  auto check = [&](TModalResult Answer, double& Scale) {
    TPrintJob job;
    job.Doc = job.PrintedDoc = doc.get();
    job.PrinterName = BuiltInPdfPrinter;
    DocumentProperties(job.PrinterName, job.Settings);
    job.PageList = {0, 1, 2, 3};
    Host.Answer = Answer;
    Host.Shown.clear();
    const bool go = CheckPrintMargins(job);
    Scale = job.ExtraScale;
    return go;
  };
  double scale = 0;
  EXPECT_TRUE(check(mrYes, scale));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0].rfind("The margins of section 2 are set outside", 0), 0u) << Host.Shown[0];
  // Landscape A4 across: (16838 + 2 x 144 - 2 x 360) / 16838.
  EXPECT_NEAR(scale, (16838.0 + 288 - 720) / 16838, 1e-4);
  EXPECT_TRUE(check(mrNo, scale));
  EXPECT_EQ(scale, 1.0);
  EXPECT_FALSE(check(mrCancel, scale));
  // Printed with Yes: the page shrinks about the sheet's centre.
  Host.Answer = mrYes;
  Choose = [](TPrintJob& J) { J.PageRanges = {{2, 2}}; };
  const fs::path out = print(*doc, "shrunk.pdf");
  EXPECT_EQ(printtest::mediaBoxes(out), (Boxes{"842 x 595"}));
  // The built-in printer prints to the edge: without the stand-in no question.
  PrintHooks().PrinterMinMargins = nullptr;
  Host.Shown.clear();
  EXPECT_TRUE(check(mrCancel, scale));
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(PrintDocumentTest, PrintingToANamedPrinterFromTheCommandLine) {
  auto doc = load("sections.rtf");
  PrintHooks().ShowPrintDialog = nullptr;  // print-to mode shows no dialog
  Options.Print.Flags |= 2;
  const fs::path out = Dir / "print-to.pdf";
  Files.push_back(out.string());
  PrintDocumentFromShell(*doc, BuiltInPdfPrinter);
  EXPECT_EQ(printtest::mediaBoxes(out).size(), 4u);
  // Two-sided printing was off for the job only.
  EXPECT_EQ(Options.Print.Flags & 2, 2);
  // An unknown printer cannot be set up.
  PrintDocumentFromShell(*doc, "Nowhere");
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Cannot initialize printer.");
}

TEST_F(PrintDocumentTest, TheSelectionPrintsFromAWorkingCopy) {
  auto doc = load("sections.rtf");
  SelectAll(*doc);
  Choose = [](TPrintJob& J) { J.Range = TRangeChoice::Selection; };
  const fs::path out = print(*doc, "selection.pdf");
  EXPECT_EQ(words(out), (std::vector<std::string>{"Alpha", "Beta", "Gamma", "Delta"}));
  EXPECT_EQ(doc->Pages->Count, 4);
  EXPECT_TRUE(Host.Shown.empty());
}

TEST_F(PrintDocumentTest, CutLinesAreDotsOnTheFronts) {
  // Two A4 pages four times over, as booklets four pages a side on a duplex
  // printer: the front has a horizontal cut line between its rows.
  auto doc = load("sections.rtf");
  auto darkDots = [&](const fs::path& Pdf, int Page) {
    // A strip across the middle of the A4 sheet at 600 dpi (7016 pixels high).
    const std::string pgm = printtest::run("pdftoppm -r 600 -gray -f " + std::to_string(Page) + " -l " +
                                           std::to_string(Page) + " -x 2000 -y 3498 -W 300 -H 20 '" + Pdf.string() +
                                           "' 2>/dev/null");
    std::size_t at = 0;
    for (int i = 0; i < 3 && at != std::string::npos; ++i) at = pgm.find('\n', at + 1);
    int dark = 0;
    if (at != std::string::npos)
      for (std::size_t i = at + 1; i < pgm.size(); ++i) dark += static_cast<unsigned char>(pgm[i]) < 128;
    return dark;
  };
  for (const bool cut : {true, false}) {
    Options.Print.Flags = static_cast<std::uint8_t>(cut ? 5 | 2 : 1 | 2);
    Choose = [](TPrintJob& J) {
      J.SavedTwoSided = true;
      J.PageRanges = {{0, 1}, {0, 1}, {0, 1}, {0, 1}};
      J.PrintBooklets = true;
      J.PagesPerSheetItem = 2;
      J.TwoSideOptions = {1, 0, 0};
    };
    const fs::path out = print(*doc, cut ? "cut.pdf" : "uncut.pdf");
    ASSERT_EQ(printtest::mediaBoxes(out).size(), 2u);
    // Every third pixel of the 300 across.
    EXPECT_EQ(darkDots(out, 1), cut ? 100 : 0) << cut;
    EXPECT_EQ(darkDots(out, 2), 0) << cut;
  }
}

TEST_F(PrintDocumentTest, AttachedEnvelopesAreLeftOutAndOffered) {
  auto doc = load("envelope.rtf");
  ASSERT_EQ(doc->Pages->Count, 2);
  const fs::path out = print(*doc, "letter-only.pdf");
  EXPECT_EQ(order(out), "Alpha");
  EXPECT_EQ(printtest::text(out).find("Omega"), std::string::npos);
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "The active document has envelope(s) attached. Would you like to print the attached envelope(s) too?");
  // Yes: the envelope command runs on them, then the caret ends the main text.
  Host.Answer = mrYes;
  print(*doc, "again.pdf");
  const std::int32_t last = doc->GetStoryLastPar(StoryMain);
  EXPECT_EQ(doc->Caret.Par, last);
  EXPECT_EQ(doc->Caret.Offset, doc->GetPar(last)->GetLength() - 1);
}

// Cancel (or Escape) in the file chooser ends the whole command: nothing is
// printed and nothing more is asked, not even about attached envelopes.
TEST_F(PrintDocumentTest, ACancelledFileChooserEndsTheWholeCommand) {
  auto doc = load("envelope.rtf");
  int chooserRuns = 0;
  PrintHooks().ChooseOutputFile = [&](const std::string&, std::string&) {
    ++chooserRuns;
    return false;
  };
  Host.Answer = mrYes;
  PrintDocument(*doc);
  EXPECT_EQ(chooserRuns, 1);
  EXPECT_TRUE(Host.Shown.empty()) << Host.Shown[0];
  EXPECT_FALSE(IsPrinting());
}

// An error while the pages go out: the job is dropped, leaving no file, the
// message names the printer and the reason, and the document is as it was.
TEST_F(PrintDocumentTest, AnErrorWhilePrintingIsReportedAndPutsEverythingBack) {
  auto doc = load("envelope.rtf");
  const std::int32_t zoom = doc->Zoom;
  const std::uint8_t view = doc->ViewMode;
  PrintHooks().CellPrinted = [](std::int32_t) { throw std::runtime_error("the disk is full"); };
  const fs::path out = print(*doc, "failed.pdf");
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(Host.Shown.size(), 1u);
  EXPECT_EQ(Host.Shown[0], "Printing on \"Save as PDF\" failed: the disk is full");
  EXPECT_FALSE(IsPrinting());
  EXPECT_EQ(CurrentPrintJob(), nullptr);
  EXPECT_EQ(doc->Zoom, zoom);
  EXPECT_EQ(doc->ViewMode, view);
  for (const auto& e : fs::directory_iterator(GetPrivateTempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("print-", 0), std::string::npos) << e.path();
  // The next print goes out whole.
  PrintHooks().CellPrinted = nullptr;
  Host.Shown.clear();
  Host.Answer = mrNo;
  EXPECT_EQ(order(print(*doc, "after.pdf")), "Alpha");
}

// A header whose print date comes before the page number: the date changes
// when the print begins, and still every page shows its own number, with
// "&Update fields on print" on or off.
TEST_F(PrintDocumentTest, HeaderFieldsAreRightOnTheFirstPrint) {
  const std::uint8_t general = Options.General.Flags;
  for (const bool update : {true, false}) {
    Options.General.Flags = static_cast<std::uint8_t>(update ? general | 0x20 : general & ~0x20);
    auto doc = load("header-fields.rtf");
    ASSERT_EQ(doc->Pages->Count, 3);
    const fs::path out = print(*doc, update ? "updated.pdf" : "not-updated.pdf");
    const std::string t = printtest::text(out);
    EXPECT_EQ(printtest::headerNumbers(t), "1 2 3") << (update ? "updating fields\n" : "not updating fields\n") << t;
    EXPECT_EQ(t.find("(None)"), std::string::npos) << t;
    // The headers' new results are a step of the history.
    int steps = 0;
    for (; doc->CanUndo() && steps < 5; ++steps) doc->UndoStep(true);
    EXPECT_EQ(steps, 1);
  }
  Options.General.Flags = general;
}
