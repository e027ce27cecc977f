// The program itself under an X server: F7 (the Spellcheck command) opens the
// Spellcheck dialog on the first misspelt word of the document, Change
// replaces it by the first suggestion, Cancel ends the session, and the
// saved document holds the correction. With checking as you type and word
// completion on, typed misspellings get red underlines, and a word typed
// once is offered again: Enter takes it.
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

// Pixels of a screenshot that are plainly red (the wavy underlines).
int RedPixels(const testsupport::TPicture& P) {
  int n = 0;
  for (std::uint32_t px : P.Pixels) {
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    if (r > 200 && g < 90 && b < 90) ++n;
  }
  return n;
}

// Replaces a stored value in the first run's settings (the registry file).
void SetStoredValue(const fs::path& ConfigHome, const std::string& Section, const std::string& Name,
                    const std::string& Value) {
  const fs::path file = ConfigHome / "quillora" / "registry";
  std::string text = testsupport::ReadFile(file);
  const std::size_t section = text.find("[Software\\Quillora Word Processor\\" + Section + "]");
  ASSERT_NE(section, std::string::npos) << Section;
  const std::size_t at = text.find("\"" + Name + "\"=", section);
  ASSERT_NE(at, std::string::npos) << Name;
  const std::size_t end = text.find('\n', at);
  text.replace(at, end - at, "\"" + Name + "\"=" + Value);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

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
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  const testsupport::TPicture started = testsupport::SettledScreen(shots, "before");

  Output("xdotool windowfocus --sync " + window + " key F7");
  const std::string dialog = testsupport::WaitForDialog(pid, "Spellcheck - .*");
  ASSERT_FALSE(dialog.empty()) << "the Spellcheck dialog did not open";
  const testsupport::TPicture first = testsupport::SettledWindow(shots, "dialog", dialog);
  // Change (the default button) takes the first suggestion; the next word
  // asks again, and Cancel ends the session there.
  Output("xdotool windowfocus --sync " + dialog + " key Return");
  bool asked = false;
  testsupport::WindowAfterChange(shots, "second-word", dialog, first, testsupport::StateSeconds, &asked);
  const std::string again = testsupport::WaitForDialog(pid, "Spellcheck - .*");
  ASSERT_TRUE(asked && !again.empty()) << "the dialog did not ask for the second word";
  Output("xdotool windowfocus --sync " + again + " key Escape");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Spellcheck - .*"));

  EXPECT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"));
  const std::string saved = testsupport::ReadFile(doc);
  EXPECT_NE(saved.find("This is wrng"), std::string::npos) << saved;
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0) << testsupport::ReadFile(dir / "errors.txt");
}

TEST(SpellingGtk, TypedMisspellingsAreMarkedAndALearnedWordIsOffered) {
  const fs::path dir = testsupport::TempDir("spelling-typing-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "spelling-typing-gtk");
  const fs::path doc = dir / "doc.rtf";
  std::ofstream(doc) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\lang1033\\fs28 \\par}";
  const pid_t counting = testsupport::StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0) << testsupport::ReadFile(dir / "first-run.txt");
  // Checking as you type (0x80) and word completion (0x1000) on.
  const fs::path config = dir / "home" / "config";
  SetStoredValue(config, "Spellcheck", "Flags2", "d:0000c3ec");
  SetStoredValue(config, "Edit", "Flags", "d:0000b5bf");
  const pid_t pid = testsupport::StartProgram(QUILLORA_PROGRAM, {"-dss", doc.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  const testsupport::TPicture started = testsupport::SettledScreen(shots, "before");
  const int redBefore = RedPixels(started);
  Output("xdotool windowfocus --sync " + window + " type --delay 80 'Thsi is wrng '");
  int redAfter = 0;
  testsupport::WaitUntil([&] { return (redAfter = RedPixels(testsupport::Screen(shots, "marked"))) > redBefore + 20; },
                         testsupport::StateSeconds);
  EXPECT_GT(redAfter, redBefore + 20) << "no red underlines under the typed misspellings";

  // "power" typed once is learned; "Pow" offers "Power", and Enter takes it.
  Output("xdotool windowfocus --sync " + window + " type --delay 80 'power Pow'");
  // The offer comes once typing pauses, after a delay of the program's own:
  // a fixed pause waits for it.
  Pause(1500);
  testsupport::Screen(shots, "completion");
  Output("xdotool windowfocus --sync " + window + " key Return");
  EXPECT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"));
  const std::string saved = testsupport::ReadFile(doc);
  EXPECT_NE(saved.find("power Power"), std::string::npos) << saved;
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0) << testsupport::ReadFile(dir / "errors.txt");
}

}  // namespace
