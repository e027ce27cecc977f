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

// The window of the program's own whose title is Title, or "".
std::string WindowOf(pid_t Pid, const std::string& Title) {
  return Output("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " --name '^" + Title +
                "$' 2>/dev/null | head -1");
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
  const fs::path fixture = SourceDir() / "tests/fixtures/printing/sections.rtf";
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {fixture.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Quillora Word Processor.*").empty(); }, 60));
  Pause(1500);
  // Ctrl+P: the print dialog.
  Output("xdotool key ctrl+p");
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Print").empty(); }, 30));
  Pause(500);
  Output("import -window root '" + (shots / "print-dialog.png").string() + "'");
  // The two-sided options of the printer: the wizard, cancelled.
  Output("xdotool key alt+t");
  const bool wizard = WaitUntil([&] { return !WindowOf(pid, "Two-sided Printing Options for .*").empty(); }, 20);
  Output("import -window root '" + (shots / "two-sided-wizard.png").string() + "'");
  Output("xdotool key Escape");
  if (wizard) WaitUntil([&] { return WindowOf(pid, "Two-sided Printing Options for .*").empty(); }, 20);
  Pause(500);
  // "2-3" in the page box (the box's mnemonic), then Enter.
  Output("xdotool key alt+g Tab");
  Pause(300);
  Output("xdotool type '2-3'");
  Pause(300);
  Output("xdotool key Return");
  // The save chooser: the file's name typed, Enter.
  const fs::path out = dir / "two pages.pdf";
  // (A busy machine may take a while to show the chooser: typing waits for it.)
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Print to File").empty(); }, 60)) << "no Print to File chooser";
  Pause(1000);
  Output("xdotool key ctrl+a");
  Output("xdotool type '" + out.string() + "'");
  Pause(300);
  Output("xdotool key Return");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(out); }, 30));
  Pause(1000);
  EXPECT_EQ(Output("pdfinfo '" + out.string() + "' | sed -n 's/^Pages: *//p'"), "2");
  const std::string text = Output("pdftotext '" + out.string() + "' -");
  EXPECT_NE(text.find("Beta"), std::string::npos);
  EXPECT_NE(text.find("Gamma"), std::string::npos);
  EXPECT_EQ(text.find("Alpha"), std::string::npos);
  EXPECT_TRUE(wizard);
  Output("xdotool key alt+F4");
  if (WaitFor(pid, 20) != 0) ADD_FAILURE() << "the program did not end after printing";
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
  const fs::path fixture = SourceDir() / "tests/fixtures/printing/header-fields.rtf";
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {fixture.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Quillora Word Processor.*").empty(); }, 60));
  Pause(1500);
  Output("xdotool key ctrl+p");
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Print").empty(); }, 30));
  Pause(500);
  // The queue's options: the last list is two-sided printing; its next
  // entry is the long edge.
  Output("xdotool key alt+p");
  const bool properties = WaitUntil([&] { return !WindowOf(pid, "Properties of Test").empty(); }, 20);
  Pause(500);
  Output("import -window root '" + (shots / "printer-properties.png").string() + "'");
  Output("xdotool key Tab Tab Tab Tab Down");
  Pause(300);
  Output("xdotool key Return");
  if (properties) WaitUntil([&] { return WindowOf(pid, "Properties of Test").empty(); }, 20);
  Pause(500);
  Output("xdotool key Return");
  const fs::path job = cups.NextJob(60);
  ASSERT_TRUE(properties);
  ASSERT_FALSE(job.empty()) << cups.ErrorLog();
  EXPECT_NE(cups.Options(job).find("sides=two-sided-long-edge"), std::string::npos) << cups.Options(job);
  const std::string text = printtest::text(job);
  EXPECT_EQ(printtest::headerNumbers(text), "1 2 3") << text;
  // The print date changed the document: it is closed without saving.
  kill(pid, SIGTERM);
  WaitFor(pid, 10);
  unsetenv("CUPS_SERVER");
}
