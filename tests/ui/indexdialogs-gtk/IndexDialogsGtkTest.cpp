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

using testsupport::KeysOpeningPopup;
using testsupport::Output;
using testsupport::SettledScreen;
using testsupport::SettledWindow;
using testsupport::WaitFor;
using testsupport::WaitForDialog;
using testsupport::WaitForWindowGone;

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
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  testsupport::PaintedWindow(shots, "opened", window);

  // The caret is on "Parrots": Insert > Index > New Index Entry..., "Mark".
  ASSERT_TRUE(KeysOpeningPopup(pid, "alt+i"));
  ASSERT_TRUE(KeysOpeningPopup(pid, "x"));
  screen("index-menu");
  Output("xdotool key e");
  const std::string mark = WaitForDialog(pid, "Mark Index Entry");
  ASSERT_FALSE(mark.empty()) << "no index entry dialog";
  SettledWindow(shots, "mark-entry", mark);
  Output("xdotool key Return");
  ASSERT_TRUE(WaitForWindowGone(pid, "Mark Index Entry")) << "Mark left the dialog open";

  // To the end, then Insert > Index > Index...
  Output("xdotool windowfocus --sync " + window + " key ctrl+End");
  ASSERT_TRUE(KeysOpeningPopup(pid, "alt+i"));
  ASSERT_TRUE(KeysOpeningPopup(pid, "x"));
  Output("xdotool key i");
  const std::string index = WaitForDialog(pid, "Index");
  ASSERT_FALSE(index.empty()) << "no index dialog";
  const testsupport::TPicture plain = SettledWindow(shots, "index", index);
  // The preview shows the headings.
  Output("xdotool key alt+h");
  bool changed = false;
  testsupport::WindowAfterChange(shots, "index-headings", index, plain, testsupport::StateSeconds, &changed);
  EXPECT_TRUE(changed) << "Alt+H changed nothing in the dialog";
  Output("xdotool key Return");
  ASSERT_TRUE(WaitForWindowGone(pid, "Index")) << "OK left the dialog open";
  SettledScreen(shots, "index-built");

  ASSERT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"))
      << "Ctrl+S wrote nothing";
  const std::string saved = ReadFile(doc);
  EXPECT_NE(saved.find("XE \"Parrots\""), std::string::npos) << saved.substr(0, 1500);
  EXPECT_NE(saved.find("INDEX \\\\h \"A\""), std::string::npos) << saved.substr(0, 1500);

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}
