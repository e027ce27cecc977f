// The Font Format dialog of the program under an X server: the last word of
// a one-line document selected with the keyboard, the dialog opened from the
// Format menu, 10.3 typed into "Size" and "Bold" checked by its access key,
// Enter; the saved document holds the word bold at 21 half-points.
// QUILLORA_SCREENSHOT_DIR keeps the screenshot of the dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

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
using testsupport::Screen;
using testsupport::WaitFor;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FormatDialogsGtk, FontDialogFromTheMenuBoldsAndSizesTheSelection) {
  const fs::path dir = testsupport::TempDir("fmtdialogs-gtk-font");
  const fs::path shots = testsupport::PrepareHome(dir, "fmtdialogs-gtk-font");
  // A first run stores the settings, so that the real run asks nothing.
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "doc.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 Hello world\\par}";
  }
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window =
      Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);

  // The word "world", selected from the end of the line.
  Output("xdotool key ctrl+Home End ctrl+shift+Left");
  Pause(500);
  // Format, then "Font...".
  Output("xdotool mousemove 192 8 click 1");
  Pause(800);
  Output("xdotool mousemove 211 31 click 1");
  Pause(2000);
  Output("xdotool key alt+z ctrl+a");
  Output("xdotool type --delay 60 10.3");
  Pause(300);
  Output("xdotool key alt+b");
  Pause(800);
  Screen(shots, "font-dialog");
  Output("xdotool key Return");
  Pause(1000);
  Output("xdotool key ctrl+s");
  Pause(1500);
  const std::string saved = ReadFile(doc);
  // "world" alone is bold at 10.5 pt; "Hello " keeps 10 pt.
  const auto at = saved.find("world");
  ASSERT_NE(at, std::string::npos) << saved;
  const std::string before = saved.substr(0, at);
  const auto group = before.rfind("Hello");
  ASSERT_NE(group, std::string::npos) << saved;
  const std::string codes = before.substr(group);
  EXPECT_NE(codes.find("\\b"), std::string::npos) << saved;
  EXPECT_NE(codes.find("\\fs21"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("\\fs21"), saved.find("\\fs21", group)) << "only the word is resized: " << saved;

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

}  // namespace
