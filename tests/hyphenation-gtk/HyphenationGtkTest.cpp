// The program itself hyphenates by hand under an X server: Tools, Hyphenation,
// "&Manual...", a click on a gap of the word and "&Hyphenate"; the saved
// document has the optional hyphen in the word.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "proofing/Hyphenation.h"
#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

TEST(HyphenationGtk, AClickOnAGapAndHyphenatePutsAnOptionalHyphenIntoTheWord) {
  const fs::path dir = TempDir("hyphenation-gtk");
  const fs::path shots = PrepareHome(dir, "hyphenation-gtk");
  // A first run counts itself, so that the second asks no first-run question.
  const pid_t counting = StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  // "aaa hyphenation" in 24 points on a page 2 inches wide: the word does not fit after "aaa".
  const fs::path document = dir / "manual.rtf";
  fs::copy_file(SourceDir() / "tests/fixtures/hyphenation/manual.rtf", document, fs::copy_options::overwrite_existing);
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {document.string()}, (dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string main = WaitForDialog(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(main.empty()) << "no main window";
  SettledScreen(shots, "started");
  // Tools, Hyphenation...: the settings dialog, then "&Manual...".
  ASSERT_TRUE(KeysOpeningPopup(pid, "alt+t")) << "no Tools menu";
  Output("xdotool key h");
  ASSERT_FALSE(WaitForDialog(pid, "Hyphenation: .*").empty()) << "no hyphenation dialog";
  SettledScreen(shots, "hyphenation-dialog");
  Output("xdotool key alt+m");
  ASSERT_FALSE(WaitForDialog(pid, "Manual Hyphenation: .*").empty()) << "no manual hyphenation dialog";
  // The suggestions are red vertical lines in the word's box: a click on the
  // first one chooses its gap (the dialog opens with the last one chosen).
  const TPicture screen = SettledScreen(shots, "manual-hyphenation-dialog");
  int redX = -1, redY = -1;
  for (int x = 0; x < screen.Width && redX < 0; ++x)
    for (int y = 0; y + 10 < screen.Height; ++y) {
      int run = 0;
      while (run < 10 && screen.At(x, y + run) == 0xFF0000) ++run;
      if (run == 10) {
        redX = x;
        redY = y + 5;
        break;
      }
    }
  ASSERT_GE(redX, 0) << "no suggestion shown";
  Output("xdotool mousemove --sync " + std::to_string(redX) + " " + std::to_string(redY + 3) + " click 1");
  SettledScreen(shots, "manual-hyphenation-gap-chosen");
  Output("xdotool key alt+h");
  // "Hyphenation is complete."
  ASSERT_FALSE(WaitForDialog(pid, "Information").empty()) << "no closing note";
  ASSERT_TRUE(testsupport::DismissDialog(pid, "Information"));
  // Saved as RTF: the word holds an optional hyphen.
  ASSERT_TRUE(SaveAndWait(document, "xdotool windowfocus --sync " + main + " key ctrl+s")) << "not saved";
  const std::string rtf = ReadFile(document);
  const std::size_t at = rtf.find("\\-");
  ASSERT_NE(at, std::string::npos) << rtf;
  std::string word;
  for (std::size_t i = rtf.rfind(' ', at) + 1; i < rtf.size() && rtf[i] != '\\' && rtf[i] != '}'; ++i) word += rtf[i];
  // The first suggestion of the English data, where the click was.
  THyphManager module(QUILLORA_HYPHENATION_MODULE);
  std::vector<std::int32_t> positions;
  module.GetLangData(1033)->Hyphenate("hyphenation", positions);
  ASSERT_FALSE(positions.empty());
  EXPECT_EQ(word, std::string("hyphenation").substr(0, static_cast<std::size_t>(positions.front()))) << rtf;
  if (CloseAnswering(pid, main) != 0) ADD_FAILURE() << "the program did not end";
}
