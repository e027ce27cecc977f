// The index dialogs of the program under an X server: on a document of a few
// words, Insert > Index > New Index Entry... opens "Mark Index Entry" on the
// word at the caret and
// "Mark" marks it; Insert > Index > Index... opens "Index" with its preview,
// "Index headings" is switched on and OK builds the index at the end. The
// saved document holds the entry and the index with its options.
// QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Pause;
using testsupport::WaitFor;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

std::string ReadFile(const fs::path& File) {
  std::stringstream text;
  text << std::ifstream(File, std::ios::binary).rdbuf();
  return text.str();
}

}  // namespace

TEST(IndexDialogsGtk, MarkAnEntryAndBuildTheIndex) {
  const fs::path dir = testsupport::TempDir("indexdialogs-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "indexdialogs-gtk");
  auto screen = [&](const std::string& Name) { return testsupport::Screen(shots, Name); };
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "index.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\plain Parrots talk.\\par\\pard\\plain The end.\\par}";
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  Pause(2000);

  // The caret is on "Parrots": Insert > Index > New Index Entry..., "Mark".
  Output("xdotool key alt+i");
  Pause(800);
  Output("xdotool key x");
  Pause(600);
  screen("index-menu");
  Output("xdotool key e");
  Pause(1500);
  screen("after-new-entry");
  const std::string mark = Output("timeout 10 xdotool search --sync --name '^Mark Index Entry$' | head -1");
  ASSERT_FALSE(mark.empty()) << "no index entry dialog";
  screen("mark-entry");
  Output("xdotool key Return");
  Pause(1200);

  // To the end, then Insert > Index > Index...
  Output("xdotool windowfocus --sync " + window + " key ctrl+End");
  Pause(500);
  Output("xdotool key alt+i");
  Pause(800);
  Output("xdotool key x");
  Pause(600);
  Output("xdotool key i");
  Pause(2500);
  const std::string index = Output("timeout 10 xdotool search --sync --name '^Index$' | head -1");
  ASSERT_FALSE(index.empty()) << "no index dialog";
  screen("index");
  Output("xdotool key alt+h");
  Pause(1500);
  screen("index-headings");
  Output("xdotool key Return");
  Pause(2000);
  screen("index-built");

  Output("xdotool windowfocus --sync " + window + " key ctrl+s");
  Pause(1500);
  const std::string saved = ReadFile(doc);
  EXPECT_NE(saved.find("XE \"Parrots\""), std::string::npos) << saved.substr(0, 1500);
  EXPECT_NE(saved.find("INDEX \\\\h \"A\""), std::string::npos) << saved.substr(0, 1500);

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(800);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}
