// The list dialog of the program under an X server: the text selected,
// the dialog opened from the Format menu, the "Simple numbered" tab clicked,
// "Ж" typed at the end of the level text and a two-line text pasted from the
// X clipboard with Ctrl+V (only its first line goes in), Enter; the saved
// document has its paragraphs in a numbered list whose level text is
// "1.Жab". On the Outline tab a level number chosen in "Insert level number"
// goes again with one Backspace, and a List Gallery entry clicked and loaded
// is what OK applies. QUILLORA_SCREENSHOT_DIR keeps the screenshots of the
// dialog.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::ReadFile;
using testsupport::Screen;
using testsupport::SettledScreen;
using testsupport::TPicture;
using testsupport::WaitFor;
using testsupport::WaitForDialog;
using testsupport::WaitForWindowGone;

// A click at a point of a window's client area. (Clicks and keys reach the
// program in the order they are sent: a step waits only where a window comes
// or goes, the window changes what it shows, or a file is written.)
void ClickIn(const std::string& Window, int X, int Y) {
  Output("xdotool mousemove --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) + " click 1");
}

// A click that changes what the window shows (a tab, a drop-down list): the
// screen once it shows the change and is done painting, kept as Shots/Name.png.
TPicture ClickInAndWait(const std::string& Window, int X, int Y, const fs::path& Shots, const std::string& Name) {
  const TPicture before = Screen(Shots, Name);
  ClickIn(Window, X, Y);
  return testsupport::ScreenAfterChange(Shots, Name, before);
}

// Ctrl+A, then Format, "List...": the list dialog once it is shown and done
// painting (kept as Shots/Name.png); "" when it did not show.
std::string OpenListDialog(pid_t Pid, const fs::path& Shots, const std::string& Name) {
  Output("xdotool key ctrl+a");
  if (!testsupport::KeysOpeningPopup(Pid, "alt+o")) return "";
  Output("xdotool key l");
  const std::string dialog = WaitForDialog(Pid, "List");
  if (!dialog.empty()) SettledScreen(Shots, Name);
  return dialog;
}

TEST(ListDialogGtk, TheListDialogNumbersTheSelectionWithATypedAndPastedText) {
  const fs::path dir = testsupport::TempDir("listdialogs-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "listdialogs-gtk");
  const fs::path doc = dir / "doc.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 one\\par two\\par three\\par}";
  }
  const auto [pid, window] = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty()) << "no window with the application title";

  // The whole text.
  const std::string dialog = OpenListDialog(pid, shots, "list-dialog-no-list");
  ASSERT_FALSE(dialog.empty()) << "no list dialog";

  // The "Simple numbered" tab, then the level text's end.
  ClickInAndWait(dialog, 136 + 200, 16, shots, "list-dialog-simple-numbered");
  ClickIn(dialog, 136 + 10 + 90 + 140, 30 + 52 + 6 + 10);
  Output("xdotool key End");
  Output("xdotool type --delay 100 'Ж'");
  Output("printf 'ab\\ncd\\n' | xclip -selection clipboard >/dev/null 2>&1");
  ASSERT_TRUE(testsupport::WaitUntil(
      [] { return Output("timeout 5 xclip -o -selection clipboard 2>/dev/null") == "ab\ncd"; }, 20));
  Output("xdotool key ctrl+v");
  SettledScreen(shots, "list-dialog-numbered");
  Output("xdotool key Return");
  ASSERT_TRUE(WaitForWindowGone(pid, "List"));
  ASSERT_TRUE(testsupport::SaveAndWait(doc)) << "not saved";

  const std::string saved = ReadFile(doc);
  EXPECT_NE(saved.find("\\listtable"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\levelnfc0"), std::string::npos) << saved;
  // The level text: the number, the full stop, Zhe and the pasted first line.
  EXPECT_NE(saved.find("\\u1046"), std::string::npos) << saved;
  const auto text = saved.find("\\leveltext");
  ASSERT_NE(text, std::string::npos) << saved;
  const std::string level = saved.substr(text, saved.find(';', text) - text);
  EXPECT_NE(level.find("ab"), std::string::npos) << level;
  EXPECT_EQ(level.find("cd"), std::string::npos) << level;
  // The three paragraphs are numbered: each starts with its label "n.Жab" and a tab.
  EXPECT_NE(saved.find("\\ls1"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\u49?\\u46?\\u1046?\\u97?\\u98?\\tab}"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\u51?\\u46?\\u1046?\\u97?\\u98?\\tab}three"), std::string::npos) << saved;

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The text of level Level (0-based) of the first list of a saved document's
// list table, from its "\leveltext" to the closing ";".
std::string SavedLevelText(const std::string& Saved, int Level) {
  std::size_t at = Saved.find("\\listtable");
  for (int i = 0; i <= Level && at != std::string::npos; ++i) at = Saved.find("\\leveltext", at + 1);
  if (at == std::string::npos) return "";
  return Saved.substr(at, Saved.find(';', at) - at);
}

// The outline tab's level 2: a level number inserted from "Insert level
// number" after a typed "Ж" goes again with one Backspace, leaving "Ж" the
// level text's last character; OK applies the outline list. Then, in the
// dialog again, a click on a List Gallery entry and "Load" put the entry in
// place of the edited list, and OK applies it.
TEST(ListDialogGtk, ALevelNumberGoesWithOneBackspaceAndTheGalleryLoadsAnEntry) {
  const fs::path dir = testsupport::TempDir("listdialogs-outline-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "listdialogs-outline-gtk");
  const fs::path doc = dir / "doc.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 one\\par two\\par}";
  }
  const auto [pid, window] = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  std::string dialog = OpenListDialog(pid, shots, "list-dialog");
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  // The "Outline" tab, its level 2, the level text's end.
  ClickInAndWait(dialog, 136 + 330, 16, shots, "list-dialog-outline");
  ClickInAndWait(dialog, 136 + 6 + 22, 6 + 28 + 18 + 17 + 8, shots, "list-dialog-outline-level2");
  Output("xdotool key alt+t");
  Output("xdotool key End");
  Output("xdotool type --delay 100 'Ж'");
  // "Level 1" from the combo box (its arrow, then its first item) goes in at
  // the caret.
  ClickInAndWait(dialog, 136 + 62 + 250 + 90, 6 + 52 + 52 + 10, shots, "list-dialog-level-numbers");
  ClickIn(dialog, 136 + 62 + 250 + 30, 6 + 52 + 52 + 21 + 8);
  SettledScreen(shots, "list-dialog-level-number-inserted");
  Output("xdotool key alt+t");
  Output("xdotool key End BackSpace");
  SettledScreen(shots, "list-dialog-level-number-removed");
  Output("xdotool key Return");
  ASSERT_TRUE(WaitForWindowGone(pid, "List"));
  ASSERT_TRUE(testsupport::SaveAndWait(doc)) << "not saved";
  std::string saved = ReadFile(doc);
  const std::string level2 = SavedLevelText(saved, 1);
  ASSERT_FALSE(level2.empty()) << saved;
  EXPECT_TRUE(std::regex_search(level2, std::regex(R"(\\u1046 ?\?$)"))) << level2;
  EXPECT_NE(saved.find("\\ls1"), std::string::npos) << saved;

  // The gallery's second outline list ("1.", "1.1.", ...), loaded, replaces
  // the edited list.
  dialog = OpenListDialog(pid, shots, "list-dialog-gallery");
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  ClickIn(dialog, 8 + 6 + 240 + 60, 240 + 26 + 85);
  ClickIn(dialog, 8 + 494 + 33, 240 + 45 + 9);
  SettledScreen(shots, "list-dialog-gallery-loaded");
  // OK.
  ClickIn(dialog, 458, 467);
  ASSERT_TRUE(WaitForWindowGone(pid, "List"));
  ASSERT_TRUE(testsupport::SaveAndWait(doc)) << "not saved";
  saved = ReadFile(doc);
  EXPECT_EQ(saved.find("\\u1046"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\ls1"), std::string::npos) << saved;
  EXPECT_NE(SavedLevelText(saved, 1).find("\\'00.\\'01."), std::string::npos) << saved;

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The Lists page: its button on the Control Board, the two lists of the
// document as items; a double click on the first selects its paragraphs,
// which Delete then removes.
TEST(ListDialogGtk, TheListsPageSelectsTheParagraphsOfAList) {
  const fs::path dir = testsupport::TempDir("listpage-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "listpage-gtk");
  const fs::path doc = dir / "lists.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
           "{\\*\\listtable{\\list\\listsimple{\\listlevel\\levelnfc0{\\leveltext \\'02\\'00.;}{\\levelnumbers "
           "\\'01;}\\fi-360\\li720}\\listid1}{\\list\\listsimple{\\listlevel\\levelnfc23{\\leveltext \\'01\\u8226 ?;}"
           "{\\levelnumbers ;}\\fi-360\\li720}\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1"
           "\\listoverridecount0\\ls1}{\\listoverride\\listid2\\listoverridecount0\\ls2}}"
           "\\pard\\f0\\fs20 start\\par\\pard\\ls1 alpha\\par\\pard\\ls1 beta\\par\\pard\\ls2 gamma\\par\\pard end\\par}";
  }
  const auto [pid, window] = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  // The Lists page's button: the first of the board's second row.
  const TPicture page = ClickInAndWait(window, 43, 174, shots, "lists-page");
  // The first item, then a double click on it.
  Output("xdotool mousemove --window " + window + " 90 300 click --repeat 2 --delay 80 1");
  testsupport::ScreenAfterChange(shots, "lists-page-selected", page);
  Output("xdotool key Delete");
  ASSERT_TRUE(testsupport::SaveAndWait(doc)) << "not saved";

  const std::string saved = ReadFile(doc);
  EXPECT_EQ(saved.find("alpha"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("beta"), std::string::npos) << saved;
  EXPECT_NE(saved.find("gamma"), std::string::npos) << saved;
  EXPECT_NE(saved.find("start"), std::string::npos) << saved;

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The outline tab's preview cannot show the nine levels: the mouse resting
// on it brings the full-size preview's button, whose click opens the whole
// list in a window of its own.
TEST(ListDialogGtk, TheOutlinePreviewOpensAtFullSize) {
  const fs::path dir = testsupport::TempDir("listdialogs-fullsize-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "listdialogs-fullsize-gtk");
  const fs::path doc = dir / "doc.rtf";
  {
    std::ofstream out(doc, std::ios::binary);
    out << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 one\\par two\\par}";
  }
  const auto [pid, window] = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss", doc.string()});
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  const std::string dialog = OpenListDialog(pid, shots, "list-dialog");
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  ClickInAndWait(dialog, 136 + 282, 16, shots, "list-dialog-outline");  // "Outline"
  // The mouse on the preview box (120 x 170 at 8, 10), away first.
  Output("xdotool mousemove --sync --window " + dialog + " 300 300");
  const TPicture away = SettledScreen(shots, "outline-preview-away");
  Output("xdotool mousemove --sync --window " + dialog + " 60 100");
  bool shown = false;
  const TPicture hovered = testsupport::ScreenAfterChange(shots, "outline-preview-button", away,
                                                          testsupport::StateSeconds, &shown);
  EXPECT_TRUE(shown) << "no button on the preview";
  // The button lies 32 pixels in from the preview's bottom-right corner.
  const int bx = 8 + 120 - 32 + 8, by = 10 + 170 - 32 + 8;
  Output("xdotool mousemove --window " + dialog + " " + std::to_string(bx) + " " + std::to_string(by) + " click 1");
  const TPicture opened = testsupport::ScreenAfterChange(shots, "outline-full-preview", hovered);
  // The preview window opens at the button and runs right and down, over the dialog.
  const std::string geometry = Output("xdotool getwindowgeometry --shell " + dialog);
  const auto field = [&](const std::string& Name) {
    const std::size_t at = geometry.find(Name + "=");
    return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + Name.size() + 1);
  };
  const int left = field("X") + bx, top = field("Y") + by;
  int changed = 0;
  for (int y = top; y < top + 200; y += 2)
    for (int x = left; x < left + 200; x += 2)
      if (hovered.Has(x, y) && opened.Has(x, y)) changed += hovered.At(x, y) != opened.At(x, y);
  EXPECT_GT(changed, 2000) << "no full-size preview window";
  Output("xdotool key Escape");
  testsupport::ScreenAfterChange(shots, "outline-full-preview-closed", opened);

  Output("xdotool key Escape");
  EXPECT_TRUE(WaitForWindowGone(pid, "List"));
  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

}  // namespace
