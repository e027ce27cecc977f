// The Font Format dialog of the program under an X server: the last word of
// a one-line document selected with the keyboard, the dialog opened from the
// Format menu, 10.3 typed into "Size" and "Bold" checked by its access key,
// Enter; the saved document holds the word bold at 21 half-points.
// QUILLORA_SCREENSHOT_DIR keeps the screenshot of the dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::ReadFile;
using testsupport::WaitFor;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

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
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  testsupport::SettledScreen(shots, "started");

  // The word "world", selected from the end of the line. (Keys and clicks
  // reach the program in the order they are sent.)
  Output("xdotool key ctrl+Home End ctrl+shift+Left");
  // Format, then "Font...".
  ASSERT_TRUE(testsupport::CommandOpeningPopup(pid, "xdotool mousemove 192 8 click 1")) << "no Format menu";
  Output("xdotool mousemove 211 31 click 1");
  const std::string dialog = testsupport::WaitForDialog(pid, "Font Format");
  ASSERT_FALSE(dialog.empty()) << "no Font Format dialog";
  Output("xdotool key alt+z ctrl+a");
  Output("xdotool type --delay 60 10.3");
  Output("xdotool key alt+b");
  testsupport::SettledWindow(shots, "font-dialog", dialog);
  Output("xdotool key Return");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Font Format"));
  ASSERT_TRUE(testsupport::SaveAndWait(doc)) << "not saved";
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

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

}  // namespace
