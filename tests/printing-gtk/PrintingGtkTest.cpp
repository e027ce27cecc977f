// The program itself prints under an X server: Ctrl+P, the page box, Enter,
// the save chooser, and a PDF of the chosen pages; and to a queue of a
// private print server, with an option chosen among the printer's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/printing/PdfTools.h"
#include "tests/printing/PrivateCups.h"
#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// Ctrl+P in the program Pid's Main window: the print dialog's id, or "". A
// program that has painted its window may still be starting up, and a key
// it takes before it has its shortcuts does nothing: while no dialog shows,
// the key goes again.
std::string OpenPrintDialog(pid_t Pid, const std::string& Main) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    Output("xdotool windowfocus --sync " + Main + " key ctrl+p");
    const std::string print = WaitForDialog(Pid, "Print", 20);
    if (!print.empty()) return print;
  }
  return "";
}

}  // namespace

TEST(PrintingGtk, CtrlPPrintsTheTypedPagesToAFile) {
  const fs::path dir = TempDir("printing-gtk");
  const fs::path shots = PrepareHome(dir, "printing-gtk");
  // No printing system answers: the built-in PDF printer is the default.
  setenv("CUPS_SERVER", (dir / "no-cupsd.sock").c_str(), 1);
  // A first run counts itself, so that the second asks no first-run question.
  const pid_t counting = StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  // A copy of its own: the program locks the file it opens, and another run
  // of the test (or of a test sharing the fixture) may have it open.
  const fs::path fixture = dir / "sections.rtf";
  fs::copy_file(SourceDir() / "tests/fixtures/printing/sections.rtf", fixture);
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {fixture.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string main = WaitForDialog(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(main.empty()) << "no main window";
  SettledScreen(shots, "started");
  // Ctrl+P: the print dialog.
  const std::string print = OpenPrintDialog(pid, main);
  ASSERT_FALSE(print.empty()) << "no print dialog";
  SettledScreen(shots, "print-dialog");
  // The two-sided options of the printer: the wizard, cancelled.
  Output("xdotool key alt+t");
  const bool wizard = !WaitForDialog(pid, "Two-sided Printing Options for .*").empty();
  SettledScreen(shots, "two-sided-wizard");
  Output("xdotool key Escape");
  if (wizard) {
    EXPECT_TRUE(WaitForWindowGone(pid, "Two-sided Printing Options for .*"));
  }
  // The dialog takes keys again a moment after the wizard has gone (nothing
  // on the screen tells when).
  Pause(500);
  // "2-3" in the page box (the box's mnemonic), then Enter.
  Output("xdotool key alt+g Tab");
  Output("xdotool type '2-3'");
  Output("xdotool key Return");
  // The save chooser: the file's name typed, Enter.
  const fs::path out = dir / "two pages.pdf";
  ASSERT_FALSE(WaitForChooser(pid, "Print to File").empty()) << "no Print to File chooser";
  SettledScreen(shots, "print-to-file");
  Output("xdotool key ctrl+a");
  Output("xdotool type '" + out.string() + "'");
  Output("xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(out); }, StateSeconds));
  EXPECT_TRUE(WaitForWindowGone(pid, "Print"));
  EXPECT_EQ(Output("pdfinfo '" + out.string() + "' | sed -n 's/^Pages: *//p'"), "2");
  const std::string text = Output("pdftotext '" + out.string() + "' -");
  EXPECT_NE(text.find("Beta"), std::string::npos);
  EXPECT_NE(text.find("Gamma"), std::string::npos);
  EXPECT_EQ(text.find("Alpha"), std::string::npos);
  EXPECT_TRUE(wizard);
  Output("xdotool key alt+F4");
  const int status = WaitFor(pid, ExitSeconds);
  if (status != 0)
    ADD_FAILURE() << "the program did not end after printing (" << status << "): " << ReadFile(dir / "errors.txt");
  unsetenv("CUPS_SERVER");
}

// A queue of the private print server: "Properties..." lists its own options,
// two-sided printing chosen there reaches the queue with the job, and the
// first print of a document whose header shows the print date before the
// page number numbers its pages 1, 2, 3.
TEST(PrintingGtk, TheQueuesOwnOptionsAndTheFirstPrintsPageNumbers) {
  printtest::TPrivateCups cups;
  std::string why;
  if (!cups.Start(why)) GTEST_SKIP() << why;
  const fs::path dir = TempDir("printing-gtk-queue");
  const fs::path shots = PrepareHome(dir, "printing-gtk-queue");
  setenv("CUPS_SERVER", cups.Socket().c_str(), 1);
  const pid_t counting = StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  // A copy of its own: the program locks the file it opens, and another run
  // of the test (or of a test sharing the fixture) may have it open.
  const fs::path fixture = dir / "header-fields.rtf";
  fs::copy_file(SourceDir() / "tests/fixtures/printing/header-fields.rtf", fixture);
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {fixture.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string main = WaitForDialog(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(main.empty()) << "no main window";
  SettledScreen(shots, "started");
  const std::string print = OpenPrintDialog(pid, main);
  ASSERT_FALSE(print.empty()) << "no print dialog";
  SettledScreen(shots, "print-dialog");
  // The queue's options: the last list is two-sided printing; its next
  // entry is the long edge. (The keys go to the window they are meant for,
  // whichever has the focus.)
  Output("xdotool windowfocus --sync " + print + " key alt+p");
  const std::string properties = WaitForDialog(pid, "Properties of Test", 20);
  ASSERT_FALSE(properties.empty()) << "no printer properties";
  const TPicture offered = SettledScreen(shots, "printer-properties");
  Output("xdotool windowfocus --sync " + properties + " key Tab Tab Tab Tab Down");
  ScreenAfterChange(shots, "two-sided-chosen", offered);
  Output("xdotool windowfocus --sync " + properties + " key Return");
  EXPECT_TRUE(WaitForWindowGone(pid, "Properties of Test", 20));
  // The dialog takes keys again a moment after the properties have gone
  // (nothing on the screen tells when).
  Pause(500);
  Output("xdotool windowfocus --sync " + print + " key Return");
  const fs::path job = cups.NextJob(60);
  ASSERT_FALSE(job.empty()) << cups.ErrorLog();
  EXPECT_NE(cups.Options(job).find("sides=two-sided-long-edge"), std::string::npos) << cups.Options(job);
  const std::string text = printtest::text(job);
  EXPECT_EQ(printtest::headerNumbers(text), "1 2 3") << text;
  // The print date changed the document: it is closed without saving.
  kill(pid, SIGTERM);
  WaitFor(pid, 10);
  unsetenv("CUPS_SERVER");
}
