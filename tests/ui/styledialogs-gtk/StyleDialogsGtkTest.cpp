// The style list editor of the program under an X server: Format > Style
// opens it on a document whose first paragraph is in "Sub" (Normal > Heading
// 1 > Sub, Normal > Other); "Heading 1" dragged onto its own child "Sub"
// changes nothing; "Sub" dragged onto "Other" takes it as its base;
// "Modify..." opens the style dialog, a hot key is pressed into its hot-key
// box, OK, OK. The saved document holds the new base and the key; one undo
// takes the change back. QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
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

void mouseTo(int X, int Y) { Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y)); }

std::string ReadFile(const fs::path& File) {
  std::stringstream text;
  text << std::ifstream(File, std::ios::binary).rdbuf();
  return text.str();
}

// The base ("\sbasedonN") of the style named Name in a saved style sheet; -1 when none.
int BaseOf(const std::string& Rtf, const std::string& Name) {
  std::smatch m;
  const std::regex entry("\\{((?:[^{}]|\\{[^{}]*\\})*)" + Name + ";\\}");
  if (!std::regex_search(Rtf, m, entry)) return -2;
  const std::string head = m[1];
  std::smatch b;
  if (!std::regex_search(head, b, std::regex("\\\\sbasedon(\\d+)"))) return -1;
  return std::stoi(b[1]);
}

// The number ("\sN") of the style named Name.
int NumberOf(const std::string& Rtf, const std::string& Name) {
  std::smatch m;
  if (!std::regex_search(Rtf, m, std::regex("\\{\\\\s(\\d+)(?:[^{}]|\\{[^{}]*\\})*" + Name + ";\\}")))
    return -1;
  return std::stoi(m[1]);
}

// Drags with the left button from one point to another in small steps. The
// tree follows the pointer's motion (a step it skips is not seen) and marks
// the row under it before the drop, and nothing says when: the pointer rests
// before it goes down, between steps and before it comes up, as a hand's would.
void drag(int FromX, int FromY, int ToX, int ToY) {
  mouseTo(FromX, FromY);
  Pause(200);
  Output("xdotool mousedown 1");
  for (int i = 1; i <= 8; ++i) {
    mouseTo(FromX + (ToX - FromX) * i / 8, FromY + (ToY - FromY) * i / 8);
    Pause(80);
  }
  Pause(300);
  Output("xdotool mouseup 1");
}

struct TGeometry {
  int X = 0, Y = 0;
};

TGeometry WindowPosition(const std::string& Window) {
  TGeometry g;
  const std::string text = Output("xdotool getwindowgeometry --shell " + Window);
  std::smatch m;
  if (std::regex_search(text, m, std::regex("X=(-?\\d+)"))) g.X = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex("Y=(-?\\d+)"))) g.Y = std::stoi(m[1]);
  return g;
}

}  // namespace

TEST(StyleDialogsGtk, DragOntoAnotherStyleAndAHotKeyFromModify) {
  const fs::path dir = testsupport::TempDir("styledialogs-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "styledialogs-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path doc = dir / "styles.rtf";
  std::ofstream(doc, std::ios::binary)
      << "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}{\\s1\\sbasedon0 heading 1;}"
         "{\\s2\\sbasedon1 Sub;}{\\s3\\sbasedon0 Other;}}\\pard\\plain\\s2 First paragraph\\par\\pard\\plain\\s0 "
         "Second\\par}";
  const pid_t pid = Start({"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  testsupport::SettledScreen(shots, "started");

  // Format > Style: the editor, with the caret's style "Sub" highlighted,
  // so its bases are expanded: Normal, Heading 1, Sub, Other.
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+o"));
  Output("xdotool key y Return");
  const std::string editor = testsupport::WaitForDialog(pid, "Style");
  ASSERT_FALSE(editor.empty()) << "no style list editor";
  const TGeometry at = WindowPosition(editor);
  testsupport::SettledWindow(shots, "editor", editor);
  // Rows of the tree, 12 pixels apart from 38 below the dialog's top; the
  // names start 20 pixels further right a level.
  auto rowY = [&](int Row) { return at.Y + 38 + 12 * Row; };
  auto nameX = [&](int Level) { return at.X + 45 + 20 * Level; };

  // Heading 1 onto its own child Sub: refused, nothing changes.
  drag(nameX(1), rowY(1), nameX(2), rowY(2));
  const testsupport::TPicture refused = testsupport::SettledWindow(shots, "refused-drop", editor);
  // Sub onto Other: Sub is based on Other now, and the tree shows it.
  drag(nameX(2), rowY(2), nameX(1), rowY(3));
  bool moved = false;
  testsupport::WindowAfterChange(shots, "dropped", editor, refused, testsupport::StateSeconds, &moved);
  EXPECT_TRUE(moved) << "the tree did not change after the drop";

  // "&Modify..." on the highlighted Sub: a hot key, OK.
  Output("xdotool key alt+m");
  const std::string styleDialog = testsupport::WaitForDialog(pid, "Edit Style");
  ASSERT_FALSE(styleDialog.empty()) << "no style dialog";
  const TGeometry dialogAt = WindowPosition(styleDialog);
  Output("xdotool key alt+h ctrl+alt+5");
  testsupport::SettledWindow(shots, "hot-key", styleDialog);
  // The hot-key box records Enter too: OK is clicked (the row's first
  // button, 74 x 22, 8 pixels from the corner of the 380 x 282 dialog).
  // The pointer rests a moment before the click: the button lights up under
  // it first, and nothing says when.
  mouseTo(dialogAt.X + 380 - 8 - 74 - 6 - 37, dialogAt.Y + 282 - 8 - 11);
  Pause(200);
  Output("xdotool click 1");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Edit Style")) << "OK did not close the style dialog";
  ASSERT_FALSE(testsupport::WaitForDialog(pid, "Style").empty());
  testsupport::SettledWindow(shots, "after-modify", editor);
  Output("xdotool key Return");
  ASSERT_TRUE(testsupport::WaitForWindowGone(pid, "Style")) << "Enter did not close the style list editor";

  // Saved as RTF: Sub is based on Other.
  // (An RTF document is saved as it is, without a question.)
  ASSERT_TRUE(testsupport::SaveAndWait(doc, "xdotool windowfocus --sync " + window + " key ctrl+s"));
  testsupport::SettledScreen(shots, "saved");
  std::string saved = ReadFile(doc);
  const int other = NumberOf(saved, "Other");
  ASSERT_GE(other, 0) << saved.substr(0, 600);
  EXPECT_EQ(BaseOf(saved, "Sub"), other) << saved.substr(0, 600);
  EXPECT_NE(saved.find("{\\*\\keycode \\ctrl\\alt 5}"), std::string::npos) << "the hot key of Sub";

  // One undo takes the whole change back: the Edit menu offers to redo
  // "format document styles" (the screenshot); the headless tests compare
  // the documents.
  Output("xdotool windowfocus --sync " + window + " key ctrl+z");
  const int windows = testsupport::VisibleWindows(pid);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+e"));
  testsupport::SettledScreen(shots, "undone");
  Output("xdotool key Escape Escape");
  EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::VisibleWindows(pid) == windows; },
                                     testsupport::StateSeconds))
      << "the Edit menu stayed";

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}
