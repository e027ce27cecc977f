// The printers of the platform layer: the built-in PDF printer always exists,
// its jobs reach the chosen file only when they end well, and pages take the
// paper set for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files/Files.h"
#include "platform/gdi/Gdi.h"
#include "platform/printing/Printers.h"
#include "platform/system/Errors.h"
#include "tests/printing/PdfTools.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// No scheduler answers: only the built-in printer is there.
class PrintersTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("CUPS_SERVER", (Dir / "no-cupsd.sock").c_str(), 1); }
  void TearDown() override { unsetenv("CUPS_SERVER"); }
  fs::path Dir = testsupport::TempDir("printers");
};

DOCINFOW docInfo(const std::u16string& Output) {
  DOCINFOW info;
  info.lpszDocName = u"Letter";
  info.lpszOutput = Output.empty() ? nullptr : Output.c_str();
  return info;
}

}  // namespace

TEST_F(PrintersTest, TheBuiltInPrinterIsAlwaysThere) {
  const std::vector<std::string> names = EnumPrinterNames(1000);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], BuiltInPdfPrinter);
  EXPECT_EQ(GetDefaultPrinterName(), BuiltInPdfPrinter);
  DEVMODE settings;
  EXPECT_TRUE(DocumentProperties(BuiltInPdfPrinter, settings));
  RECT margins{1, 1, 1, 1};
  EXPECT_TRUE(GetPrinterMinMargins(BuiltInPdfPrinter, settings, margins));
  EXPECT_EQ(margins.left + margins.top + margins.right + margins.bottom, 0);
  EXPECT_FALSE(GetPrinterPaperSizes(BuiltInPdfPrinter).empty());
  EXPECT_FALSE(DocumentProperties("Nowhere", settings));
  EXPECT_EQ(CreatePrinterDC("Nowhere", settings), nullptr);
}

TEST_F(PrintersTest, PagesTakeTheirPaperAndReachTheFileAtTheEnd) {
  DEVMODE a4;
  DocumentProperties(BuiltInPdfPrinter, a4);
  HDC dc = CreatePrinterDC(BuiltInPdfPrinter, a4);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);
  const fs::path out = Dir / "two pages.pdf";
  const std::u16string name = out.u16string();
  const DOCINFOW info = docInfo(name);
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  RECT r{600, 600, 1200, 1200};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EndPage(dc);
  DEVMODE a5 = a4;
  a5.dmPaperSize = 0;
  a5.dmPaperWidth = 1480;
  a5.dmPaperLength = 2100;
  a5.dmOrientation = DMORIENT_LANDSCAPE;
  ASSERT_EQ(ResetDC(dc, a5), dc);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALWIDTH), 4961);  // A5 across is A4's width
  StartPage(dc);
  EndPage(dc);
  EXPECT_FALSE(fs::exists(out));
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_EQ(printtest::mediaBoxes(out), (std::vector<std::string>{"595 x 842", "595 x 420"}));
  DeleteDC(dc);
}

TEST_F(PrintersTest, AnAbortedOrUnstartedJobLeavesNoFile) {
  // A private temporary folder of this test's own: other tests printing at
  // the same time leave their jobs' files in the shared one for a moment.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const std::string savedCache = cache ? cache : "";
  setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
  struct TRestore {
    std::string Value;
    bool Had;
    ~TRestore() { Had ? setenv("XDG_CACHE_HOME", Value.c_str(), 1) : unsetenv("XDG_CACHE_HOME"); }
  } restore{savedCache, cache != nullptr};
  DEVMODE a4;
  DocumentProperties(BuiltInPdfPrinter, a4);
  const fs::path out = Dir / "aborted.pdf";
  {
    HDC dc = CreatePrinterDC(BuiltInPdfPrinter, a4);
    const std::u16string name = out.u16string();
    const DOCINFOW info = docInfo(name);
    ASSERT_GT(StartDocW(dc, &info), 0);
    StartPage(dc);
    EndPage(dc);
    EXPECT_GT(AbortDoc(dc), 0);
    DeleteDC(dc);
  }
  EXPECT_FALSE(fs::exists(out));
  // An existing file survives a job deleted before its end.
  {
    FILE* f = std::fopen(out.c_str(), "w");
    std::fputs("keep", f);
    std::fclose(f);
    HDC dc = CreatePrinterDC(BuiltInPdfPrinter, a4);
    const std::u16string name = out.u16string();
    const DOCINFOW info = docInfo(name);
    ASSERT_GT(StartDocW(dc, &info), 0);
    StartPage(dc);
    EndPage(dc);
    DeleteDC(dc);
    EXPECT_EQ(testsupport::ReadFile(out), "keep");
  }
  // The built-in printer needs a file.
  HDC dc = CreatePrinterDC(BuiltInPdfPrinter, a4);
  const DOCINFOW none = docInfo(u"");
  EXPECT_LE(StartDocW(dc, &none), 0);
  EXPECT_FALSE(GetPrintJobError(dc).empty());
  DeleteDC(dc);
  // A folder that does not exist: the job ends in an error, not in success.
  dc = CreatePrinterDC(BuiltInPdfPrinter, a4);
  const std::u16string missing = (Dir / "no such folder" / "x.pdf").u16string();
  const DOCINFOW info = docInfo(missing);
  ASSERT_GT(StartDocW(dc, &info), 0);
  StartPage(dc);
  EndPage(dc);
  EXPECT_LE(EndDoc(dc), 0);
  EXPECT_FALSE(GetPrintJobError(dc).empty());
  DeleteDC(dc);
  // Nothing is left in the private temporary folder.
  for (const auto& e : fs::directory_iterator(GetPrivateTempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("print-", 0), std::string::npos) << e.path();
}
