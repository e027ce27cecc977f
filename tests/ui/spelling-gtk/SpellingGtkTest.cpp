// The program itself under an X server: F7 (the Spellcheck command) opens the
// Spellcheck dialog on the first misspelt word of the document, Change
// replaces it by the first suggestion, Cancel ends the session, and the
// saved document holds the correction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::WaitFor;

TEST(SpellingGtk, TheSpellcheckDialogCorrectsTheFirstMarkedWord) {
  const fs::path dir = testsupport::TempDir("spelling-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "spelling-gtk");
  const fs::path doc = dir / "doc.rtf";
  std::ofstream(doc) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033\\fs28 Thsi is wrng\\par}";
  const pid_t counting = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0) << testsupport::ReadFile(dir / "first-run.txt");
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", doc.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);

  Output("xdotool windowfocus --sync " + window + " key F7");
  const std::string dialog = Output("timeout 20 xdotool search --sync --onlyvisible --name 'Spellcheck - ' | head -1");
  ASSERT_FALSE(dialog.empty()) << "the Spellcheck dialog did not open";
  Output("import -window root " + (shots / "dialog.png").string());
  // Change (the default button) takes the first suggestion; the next word
  // asks again, and Cancel ends the session there.
  Output("xdotool windowfocus --sync " + dialog + " key Return");
  Pause(1500);
  const std::string again = Output("timeout 10 xdotool search --sync --onlyvisible --name 'Spellcheck - ' | head -1");
  ASSERT_FALSE(again.empty()) << "the dialog did not ask for the second word";
  Output("xdotool windowfocus --sync " + again + " key Escape");
  Pause(1000);

  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  Pause(1500);
  const std::string saved = testsupport::ReadFile(doc);
  EXPECT_NE(saved.find("This is wrng"), std::string::npos) << saved;
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0) << testsupport::ReadFile(dir / "errors.txt");
}

}  // namespace
