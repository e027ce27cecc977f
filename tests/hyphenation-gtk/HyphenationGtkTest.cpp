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
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Quillora Word Processor.*").empty(); }, 60));
  Pause(1500);
  // Tools, Hyphenation...: the settings dialog, then "&Manual...".
  Output("xdotool key alt+t");
  Pause(500);
  Output("xdotool key h");
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Hyphenation: .*").empty(); }, 30));
  Pause(500);
  Screen(shots, "hyphenation-dialog");
  Output("xdotool key alt+m");
  ASSERT_TRUE(WaitUntil([&] { return !WindowOf(pid, "Manual Hyphenation: .*").empty(); }, 30));
  Pause(800);
  // The suggestions are red vertical lines in the word's box: a click on the
  // first one chooses its gap (the dialog opens with the last one chosen).
  const TPicture screen = Screen(shots, "manual-hyphenation-dialog");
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
  Output("xdotool mousemove " + std::to_string(redX) + " " + std::to_string(redY + 3) + " click 1");
  Pause(500);
  Screen(shots, "manual-hyphenation-gap-chosen");
  Output("xdotool key alt+h");
  // "Hyphenation is complete."
  Pause(1500);
  Output("xdotool key Return");
  Pause(800);
  // Saved as RTF: the word holds an optional hyphen.
  Output("xdotool key ctrl+s");
  Pause(2000);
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
  Output("xdotool key alt+F4");
  if (WaitFor(pid, 20) != 0) ADD_FAILURE() << "the program did not end";
}
