// The program itself under an X server with the Find / Replace and Go To
// windows: Ctrl+F opens the find window, a typed word and Enter select its
// first occurrence (what is typed next replaces it); Ctrl+H and Replace All
// replace every occurrence and report them; Ctrl+G, "3" and Enter put the
// caret on page 3. The saved document's text (qdoc) shows each step, the
// screenshots show the windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Output;
using testsupport::Screen;
using testsupport::SettledScreen;
using testsupport::WaitFor;
using testsupport::WaitForDialog;
using testsupport::WaitForFocus;
using testsupport::WaitForWindowGone;
using testsupport::WaitUntil;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

// The program's main window once it is shown, focused and done painting; "" when none showed.
std::string MainWindow(const fs::path& Shots) {
  const std::string main = Output("timeout 60 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  if (main.empty()) return main;
  Output("xdotool windowfocus --sync " + main);
  SettledScreen(Shots, "started");
  return main;
}

}  // namespace

TEST(FindFormGtk, FindSelectsReplaceAllReportsAndGoToReachesPageThree) {
  const fs::path dir = testsupport::TempDir("findform-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "findform-gtk");
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  const fs::path file = dir / "animals.rtf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi The quick brown fox.\\par A lazy dog sleeps.\\par The end.\\par\\page Page two.\\par"
           "\\page Page three.\\par\\page Page four.}";
  }
  const pid_t pid = Start({"-dss", file.string()});
  ASSERT_GT(pid, 0);
  const std::string main = MainWindow(shots);
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  // (Keys and clicks reach the program in the order they are sent: a step
  // waits only where a window comes or goes or a file is written.)
  auto keys = [&](const std::string& Keys) { Output("xdotool key --delay 80 " + Keys); };
  auto type = [&](const std::string& Text) { Output("xdotool type --delay 80 '" + Text + "'"); };
  auto savedText = [&] {
    EXPECT_TRUE(testsupport::SaveAndWait(file, "xdotool windowfocus --sync " + main + " key ctrl+s")) << "not saved";
    return Output(std::string(QDOC_PROGRAM) + " text " + file.string());
  };

  // Find: the window opens on the hot key; "lazy" and Enter select the word.
  keys("ctrl+f");
  ASSERT_FALSE(WaitForDialog(pid, "Find / Replace").empty()) << "no find window";
  SettledScreen(shots, "find-open");
  type("lazy");
  keys("Return");
  SettledScreen(shots, "find-found");
  // Escape closes the window (a hidden window still counts as mapped here, so
  // the document shows it); what is typed then takes the selection's place.
  keys("Escape");
  Output("xdotool windowfocus --sync " + main);
  type("busy");
  EXPECT_NE(savedText().find("A busy dog sleeps."), std::string::npos);

  // Replace All from the Replace page: the question at the document's end,
  // then the report; every "The" once.
  keys("ctrl+h");
  const std::string find = WaitForDialog(pid, "Find / Replace");
  ASSERT_FALSE(find.empty());
  // Places in the window, as its form lays it out: the Replace box and the
  // Replace All button.
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Position").c_str(),
                        "  Position: %d,%d", &x, &y),
            2);
  auto click = [&](int Dx, int Dy) {
    Output("xdotool mousemove --sync " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " click 1");
  };
  keys("ctrl+a");
  type("The");
  click(140, 109);
  type("One");
  SettledScreen(shots, "replace-filled");
  click(539, 95);
  ASSERT_FALSE(WaitForDialog(pid, "Confirm").empty()) << "no question at the document's end";
  Screen(shots, "replace-question");
  keys("Return");
  ASSERT_FALSE(WaitForDialog(pid, "Information").empty()) << "no report";
  SettledScreen(shots, "replace-report");
  keys("Return");
  ASSERT_TRUE(WaitForWindowGone(pid, "Information"));
  keys("Escape");
  const std::string replaced = savedText();
  EXPECT_NE(replaced.find("One quick brown fox."), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("One end."), std::string::npos) << replaced;
  EXPECT_EQ(replaced.find("The"), std::string::npos) << replaced;

  // Go To: "3" and Enter put the caret on page 3.
  Output("xdotool windowfocus --sync " + main);
  keys("ctrl+g");
  ASSERT_FALSE(WaitForDialog(pid, "Go To").empty()) << "no Go To window";
  type("3");
  keys("Return");
  SettledScreen(shots, "goto-page3");
  keys("Escape");
  Output("xdotool windowfocus --sync " + main);
  type("X");
  const std::string moved = savedText();
  EXPECT_NE(moved.find("XPage three."), std::string::npos) << moved;

  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// The caret's place while the Go To window keeps the focus: a dark bar a
// line of 14-point text high (taller than any letter's stem), with nothing
// dark on its left, outside the Go To window (Left, Top, Right, Bottom). Its
// top edge, or -1.
int InactiveCaretTop(const testsupport::TPicture& P, int Left, int Top, int Right, int Bottom) {
  auto dark = [&](int X, int Y) {
    const std::uint32_t c = P.At(X, Y);
    return ((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255) < 200;
  };
  for (int x = 30; x + 4 < P.Width; ++x)
    for (int y = 120; y + 1 < P.Height; ++y) {
      if (x >= Left - 4 && x <= Right + 4 && y >= Top - 40 && y <= Bottom) continue;
      if (!dark(x, y) || dark(x, y - 1)) continue;
      int h = 0;
      while (y + h < P.Height && dark(x, y + h)) ++h;
      if (h < 18 || h > 40) continue;
      int w = 1;
      while (w < 6 && dark(x + w, y + h / 2)) ++w;
      if (w > 5) continue;
      bool clear = true;
      for (int d = 0; d < h && clear; ++d) clear = !dark(x - 2, y + d);
      if (clear) return y;
    }
  return -1;
}

TEST(FindFormGtk, GoToLeavesTheCaretsPlaceVisibleWhileItKeepsTheFocus) {
  const fs::path dir = testsupport::TempDir("findform-gtk-caret");
  const fs::path shots = testsupport::PrepareHome(dir, "findform-gtk-caret");
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  const fs::path file = dir / "pages.rtf";
  std::ofstream(file, std::ios::binary)
      << "{\\rtf1\\ansi\\pard\\plain\\fs28 Page one.\\par\\page Page two.\\par\\page Page three.\\par"
         "\\page Page four.\\par}";
  const pid_t pid = Start({"-dss", file.string()});
  ASSERT_GT(pid, 0);
  const std::string main = MainWindow(shots);
  ASSERT_FALSE(main.empty());
  Output("xdotool key ctrl+g");
  const std::string goTo = WaitForDialog(pid, "Go To");
  ASSERT_FALSE(goTo.empty()) << "no Go To window";
  // Away from the bottom of the page, where the caret will stand.
  Output("xdotool windowmove --sync " + goTo + " 820 140");
  Output("xdotool windowfocus --sync " + goTo);
  const testsupport::TPicture before = SettledScreen(shots, "goto-moved");
  Output("xdotool type --delay 80 3");
  Output("xdotool key Return");
  const testsupport::TPicture shot = testsupport::ScreenAfterChange(shots, "goto-page3-inactive-caret", before);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + goTo + " | grep Position").c_str(), "  Position: %d,%d",
                        &x, &y),
            2);
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + goTo + " | grep Geometry").c_str(),
                        "  Geometry: %dx%d", &w, &h),
            2);
  EXPECT_GE(InactiveCaretTop(shot, x, y, x + w, y + h), 0) << "no caret drawn where the caret went";
  Output("xdotool key Escape");
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// A format criterion: More, the Format box, the font button and its dialog's
// Bold make the search find only the bold one of three equal words.
TEST(FindFormGtk, ABoldCriterionFindsOnlyTheBoldWord) {
  const fs::path dir = testsupport::TempDir("findform-bold-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "findform-bold-gtk");
  // A first start answers the welcome questions of a new installation.
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path file = dir / "words.rtf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi One word, {\\b word} and word.\\par}";
  }
  const pid_t pid = Start({"-dss", file.string()});
  ASSERT_GT(pid, 0);
  const std::string main = MainWindow(shots);
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  auto keys = [&](const std::string& Keys) { Output("xdotool key --delay 80 " + Keys); };
  auto type = [&](const std::string& Text) { Output("xdotool type --delay 80 '" + Text + "'"); };
  keys("ctrl+f");
  const std::string find = WaitForDialog(pid, "Find / Replace");
  ASSERT_FALSE(find.empty()) << "no find window";
  int x = 0, y = 0;
  auto locate = [&] {
    ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Position").c_str(),
                          "  Position: %d,%d", &x, &y),
              2);
  };
  auto height = [&] {
    int w = 0, h = 0;
    std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Geometry").c_str(), "  Geometry: %dx%d", &w, &h);
    return h;
  };
  auto click = [&](int Dx, int Dy) {
    Output("xdotool mousemove --sync " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " click 1");
  };
  locate();
  // "More" (the window grows, and may move up), then the Format box under
  // the Find box, which shows the format bar.
  // (A busy machine may still be placing the window when the click comes: a
  // click that changed nothing in a while is made again.)
  const int small = height();
  bool grown = false;
  for (int attempt = 0; attempt < 3 && !grown; ++attempt) {
    locate();
    click(510, 125);
    grown = WaitUntil([&] { return height() > small; }, 8);
  }
  ASSERT_TRUE(grown) << "More did not grow the window";
  locate();
  const testsupport::TPicture more = SettledScreen(shots, "more");
  click(40, 86);
  testsupport::ScreenAfterChange(shots, "format-bar", more);
  // The font button opens the Font Format dialog; Bold, then OK.
  click(135, 87);
  ASSERT_FALSE(WaitForDialog(pid, "Font Format").empty()) << "no font dialog";
  keys("alt+b");
  Screen(shots, "font-bold");
  keys("Return");
  ASSERT_TRUE(WaitForWindowGone(pid, "Font Format"));
  // The word, then Enter: the bold one is selected; typing replaces it.
  Output("xdotool windowactivate --sync " + find);
  click(140, 63);
  keys("ctrl+a");
  type("word");
  keys("Return");
  SettledScreen(shots, "bold-found");
  keys("Escape");
  // (The window closing gives the focus back to the document: a moment.)
  testsupport::Pause(700);
  Output("xdotool windowfocus --sync " + main);
  type("X");
  EXPECT_TRUE(testsupport::SaveAndWait(file, "xdotool windowfocus --sync " + main + " key ctrl+s")) << "not saved";
  const std::string text = Output(std::string(QDOC_PROGRAM) + " text " + file.string());
  EXPECT_NE(text.find("One word, X and word."), std::string::npos) << text;
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// "More" makes the window taller by the options it shows, "Less" gives the
// height back: the window on the display follows, as the screenshots show.
TEST(FindFormGtk, MoreGrowsTheWindowByTheOptionsAndLessShrinksIt) {
  const fs::path dir = testsupport::TempDir("findform-more-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "findform-more-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path file = dir / "one.rtf";
  {
    std::ofstream out(file, std::ios::binary);
    out << "{\\rtf1\\ansi One line.\\par}";
  }
  const pid_t pid = Start({"-dss", file.string()});
  ASSERT_GT(pid, 0);
  const std::string main = MainWindow(shots);
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  Output("xdotool key --delay 80 ctrl+f");
  const std::string find = WaitForDialog(pid, "Find / Replace");
  ASSERT_FALSE(find.empty()) << "no find window";
  int x = 0, y = 0;
  auto locate = [&] {
    ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Position").c_str(),
                          "  Position: %d,%d", &x, &y),
              2);
  };
  auto height = [&] {
    int w = 0, h = 0;
    std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Geometry").c_str(), "  Geometry: %dx%d", &w, &h);
    return h;
  };
  // (A window that grows past the main window's bottom moves up: the button
  // is looked for where the window now is.)
  // A busy machine may still be placing the window when the click comes: a
  // click that changed nothing in a while is made again where it now is.
  auto clickMoreLessUntil = [&](int Height) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      locate();
      Output("xdotool mousemove --sync " + std::to_string(x + 510) + " " + std::to_string(y + 125) + " click 1");
      if (WaitUntil([&] { return height() == Height; }, 8)) return true;
    }
    return false;
  };
  const int small = height();
  ASSERT_GT(small, 0);
  Screen(shots, "find-less");
  EXPECT_TRUE(clickMoreLessUntil(small + 80)) << small << " -> " << height();
  testsupport::Pause(500);
  EXPECT_EQ(height(), small + 80) << "the window keeps its new height";
  Screen(shots, "find-more");
  EXPECT_TRUE(clickMoreLessUntil(small)) << small << " -> " << height();
  testsupport::Pause(500);
  EXPECT_EQ(height(), small);
  Screen(shots, "find-less-again");
  Output("xdotool key Escape");
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

// Batch conversion from the File menu: the two folders typed into the
// desktop's folder chooser (Ctrl+L), RTF checked, OK converts into the
// destination.
TEST(FindFormGtk, BatchConversionConvertsAFolderChosenInTheFolderChooser) {
  const fs::path dir = testsupport::TempDir("batchconv-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "batchconv-gtk");
  const pid_t first = Start({"-sd", "-n"});
  ASSERT_GT(first, 0);
  ASSERT_EQ(WaitFor(first, 60), 0);
  const fs::path src = dir / "src", dest = dir / "dest";
  fs::create_directories(src);
  fs::create_directories(dest);
  for (const char* name : {"one", "two"}) {
    std::ofstream out(src / (std::string(name) + ".rtf"), std::ios::binary);
    out << "{\\rtf1\\ansi Document " << name << ".\\par}";
  }
  const pid_t pid = Start({"-dss", "-n"});
  ASSERT_GT(pid, 0);
  const std::string main = MainWindow(shots);
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  auto keys = [&](const std::string& Keys) { Output("xdotool key --delay 80 " + Keys); };
  auto type = [&](const std::string& Text) { Output("xdotool type --delay 60 '" + Text + "'"); };
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+f")) << "no File menu";
  keys("r");
  const std::string dialog = WaitForDialog(pid, "Batch Conversion");
  ASSERT_FALSE(dialog.empty()) << "no dialog";
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + dialog + " | grep Position").c_str(),
                        "  Position: %d,%d", &x, &y),
            2);
  auto click = [&](int Dx, int Dy) {
    Output("xdotool mousemove --sync " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " click 1");
  };
  // The folder chooser: a window more while it is open, the path typed once
  // it is done painting.
  auto chooseFolder = [&](int Dx, int Dy, const fs::path& Folder) {
    const int windows = testsupport::VisibleWindows(pid);
    click(Dx, Dy);
    ASSERT_TRUE(WaitUntil([&] { return testsupport::VisibleWindows(pid) > windows; }, testsupport::StateSeconds))
        << "no folder chooser";
    SettledScreen(shots, "folder-chooser");
    keys("ctrl+l");
    type(Folder.string() + "/");
    keys("Return");
    ASSERT_TRUE(WaitUntil([&] { return testsupport::VisibleWindows(pid) <= windows; }, testsupport::StateSeconds))
        << "the folder chooser stayed";
  };
  click(30, 34);  // RTF
  chooseFolder(312, 78, src);
  chooseFolder(312, 176, dest);
  SettledScreen(shots, "batch-dialog");
  click(240, 230);  // OK
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dest / "two.rtf"); }, testsupport::StateSeconds)) << "nothing converted";
  Screen(shots, "batch-done");
  EXPECT_NE(Output(std::string(QDOC_PROGRAM) + " text " + (dest / "one.rtf").string()).find("Document one."),
            std::string::npos);
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}
