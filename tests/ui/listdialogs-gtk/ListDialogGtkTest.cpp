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
using testsupport::TPicture;
using testsupport::WaitFor;

std::string ReadFile(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A click at a point of a window's client area.
void ClickIn(const std::string& Window, int X, int Y) {
  Output("xdotool mousemove --window " + Window + " " + std::to_string(X) + " " + std::to_string(Y) + " click 1");
  Pause(500);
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
  Output("xdotool key ctrl+a");
  Pause(500);
  Output("xdotool key alt+o");
  Pause(800);
  Output("xdotool key l");
  const std::string dialog = Output("timeout 20 xdotool search --sync --name '^List$' | head -1");
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  Pause(1500);
  Screen(shots, "list-dialog-no-list");

  // The "Simple numbered" tab, then the level text's end.
  ClickIn(dialog, 136 + 200, 16);
  Pause(800);
  ClickIn(dialog, 136 + 10 + 90 + 140, 30 + 52 + 6 + 10);
  Output("xdotool key End");
  Output("xdotool type --delay 100 'Ж'");
  Pause(500);
  Output("printf 'ab\\ncd\\n' | xclip -selection clipboard >/dev/null 2>&1; sleep 0.5");
  Output("xdotool key ctrl+v");
  Pause(1000);
  Screen(shots, "list-dialog-numbered");
  Output("xdotool key Return");
  Pause(1000);
  Output("xdotool key ctrl+s");
  Pause(1500);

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

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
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
  auto openDialog = [&] {
    Output("xdotool key ctrl+a");
    Pause(500);
    Output("xdotool key alt+o");
    Pause(800);
    Output("xdotool key l");
    const std::string dialog = Output("timeout 20 xdotool search --sync --name '^List$' | head -1");
    Pause(1500);
    return dialog;
  };

  std::string dialog = openDialog();
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  // The "Outline" tab, its level 2, the level text's end.
  ClickIn(dialog, 136 + 330, 16);
  Pause(800);
  ClickIn(dialog, 136 + 6 + 22, 6 + 28 + 18 + 17 + 8);
  Screen(shots, "list-dialog-outline-level2");
  Output("xdotool key alt+t");
  Pause(500);
  Output("xdotool key End");
  Output("xdotool type --delay 100 'Ж'");
  Pause(500);
  // "Level 1" from the combo box (its arrow, then its first item) goes in at
  // the caret.
  ClickIn(dialog, 136 + 62 + 250 + 90, 6 + 52 + 52 + 10);
  ClickIn(dialog, 136 + 62 + 250 + 30, 6 + 52 + 52 + 21 + 8);
  Screen(shots, "list-dialog-level-number-inserted");
  Output("xdotool key alt+t");
  Pause(500);
  Output("xdotool key End BackSpace");
  Pause(800);
  Screen(shots, "list-dialog-level-number-removed");
  Output("xdotool key Return");
  Pause(1000);
  Output("xdotool key ctrl+s");
  Pause(1500);
  std::string saved = ReadFile(doc);
  const std::string level2 = SavedLevelText(saved, 1);
  ASSERT_FALSE(level2.empty()) << saved;
  EXPECT_TRUE(std::regex_search(level2, std::regex(R"(\\u1046 ?\?$)"))) << level2;
  EXPECT_NE(saved.find("\\ls1"), std::string::npos) << saved;

  // The gallery's second outline list ("1.", "1.1.", ...), loaded, replaces
  // the edited list.
  dialog = openDialog();
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  Screen(shots, "list-dialog-gallery");
  ClickIn(dialog, 8 + 6 + 240 + 60, 240 + 26 + 85);
  ClickIn(dialog, 8 + 494 + 33, 240 + 45 + 9);
  Screen(shots, "list-dialog-gallery-loaded");
  // OK.
  ClickIn(dialog, 458, 467);
  Pause(1000);
  Output("xdotool key ctrl+s");
  Pause(1500);
  saved = ReadFile(doc);
  EXPECT_EQ(saved.find("\\u1046"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\\ls1"), std::string::npos) << saved;
  EXPECT_NE(SavedLevelText(saved, 1).find("\\'00.\\'01."), std::string::npos) << saved;

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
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
  ClickIn(window, 43, 174);
  Pause(1500);
  Screen(shots, "lists-page");
  // The first item, then a double click on it.
  Output("xdotool mousemove --window " + window + " 90 300 click --repeat 2 --delay 80 1");
  Pause(1000);
  Screen(shots, "lists-page-selected");
  Output("xdotool key Delete");
  Pause(500);
  Output("xdotool key ctrl+s");
  Pause(1500);

  const std::string saved = ReadFile(doc);
  EXPECT_EQ(saved.find("alpha"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("beta"), std::string::npos) << saved;
  EXPECT_NE(saved.find("gamma"), std::string::npos) << saved;
  EXPECT_NE(saved.find("start"), std::string::npos) << saved;

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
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
  Output("xdotool key ctrl+a");
  Pause(500);
  Output("xdotool key alt+o");
  Pause(800);
  Output("xdotool key l");
  const std::string dialog = Output("timeout 20 xdotool search --sync --name '^List$' | head -1");
  ASSERT_FALSE(dialog.empty()) << "no list dialog";
  Pause(1500);
  ClickIn(dialog, 136 + 282, 16);  // "Outline"
  Pause(800);
  // The mouse on the preview box (120 x 170 at 8, 10), away first.
  Output("xdotool mousemove --window " + dialog + " 300 300");
  Pause(500);
  Output("xdotool mousemove --window " + dialog + " 60 100");
  Pause(1500);
  const TPicture hovered = Screen(shots, "outline-preview-button");
  // The button lies 32 pixels in from the preview's bottom-right corner.
  const int bx = 8 + 120 - 32 + 8, by = 10 + 170 - 32 + 8;
  Output("xdotool mousemove --window " + dialog + " " + std::to_string(bx) + " " + std::to_string(by) + " click 1");
  Pause(1500);
  const TPicture opened = Screen(shots, "outline-full-preview");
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
  Pause(800);
  Screen(shots, "outline-full-preview-closed");

  Output("xdotool key Escape");
  Pause(500);
  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  Pause(500);
  Output("xdotool key n");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

}  // namespace
