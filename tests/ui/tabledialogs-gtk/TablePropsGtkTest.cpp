// The Table Properties dialog of the program under an X server: the caret in
// the first cell of a table, Table > Properties (Alt+A, Enter), "Center" on the Table page,
// the Borders page shown, Enter; the saved document has its rows centred.
// QUILLORA_SCREENSHOT_DIR keeps the screenshots of the dialog.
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

TEST(TablePropsGtk, TheDialogCentresTheTable) {
  const fs::path dir = testsupport::TempDir("tabledialogs-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "tabledialogs-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "table.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 "
           "\\trowd\\clbrdrt\\brdrs\\brdrw45\\clbrdrl\\brdrs\\brdrw10\\cellx2000\\cellx4000 a\\cell b\\cell \\row "
           "\\trowd\\cellx2000\\cellx4000 c\\cell d\\cell \\row \\pard after\\par}";
  }
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);

  Output("xdotool key ctrl+Home");
  Pause(300);
  Output("xdotool key alt+a");
  Pause(800);
  // "Properties..." is the menu's first enabled item.
  Output("xdotool key Return");
  const std::string dialog = Output("timeout 20 xdotool search --sync --name '^Table Properties$' | head -1");
  ASSERT_FALSE(dialog.empty()) << "no Table Properties dialog";
  Pause(1500);
  Screen(shots, "table-properties-table");
  // "Center" gets the focus and is pressed.
  Output("xdotool key alt+c");
  Pause(300);
  Output("xdotool key space");
  Pause(500);
  // The Borders page: the fifth.
  for (int i = 0; i < 4; ++i) {
    Output("xdotool key ctrl+Tab");
    Pause(300);
  }
  Pause(800);
  Screen(shots, "table-properties-borders");
  Output("xdotool key Return");
  Pause(1000);
  Output("xdotool key ctrl+s");
  Pause(1500);

  const std::string saved = ReadFile(doc);
  EXPECT_NE(saved.find("\\trqc"), std::string::npos) << saved;

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

}  // namespace
