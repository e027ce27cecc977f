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
using testsupport::Pause;
using testsupport::Screen;
using testsupport::WaitFor;
using testsupport::WaitUntil;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

// The newest visible window of the program whose name is Name ("" when none).
std::string WindowNamed(pid_t Pid, const std::string& Name) {
  return Output("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " --name '^" + Name +
                "$' 2>/dev/null | tail -1");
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
  const std::string main = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + main);
  Pause(1500);
  auto keys = [&](const std::string& Keys) {
    Output("xdotool key --delay 80 " + Keys);
    Pause(700);
  };
  auto type = [&](const std::string& Text) {
    Output("xdotool type --delay 80 '" + Text + "'");
    Pause(500);
  };
  auto savedText = [&] {
    Output("xdotool windowfocus --sync " + main + " key ctrl+s");
    Pause(1500);
    return Output(std::string(QDOC_PROGRAM) + " text " + file.string());
  };

  // Find: the window opens on the hot key; "lazy" and Enter select the word.
  keys("ctrl+f");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Find / Replace").empty(); }, 20)) << "no find window";
  Screen(shots, "find-open");
  type("lazy");
  keys("Return");
  Screen(shots, "find-found");
  // Escape closes the window (a hidden window still counts as mapped here, so
  // the document shows it); what is typed then takes the selection's place.
  keys("Escape");
  Output("xdotool windowfocus --sync " + main);
  type("busy");
  EXPECT_NE(savedText().find("A busy dog sleeps."), std::string::npos);

  // Replace All from the Replace page: the question at the document's end,
  // then the report; every "The" once.
  keys("ctrl+h");
  Pause(1000);
  const std::string find = WindowNamed(pid, "Find / Replace");
  ASSERT_FALSE(find.empty());
  // Places in the window, as its form lays it out: the Replace box and the
  // Replace All button.
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Position").c_str(),
                        "  Position: %d,%d", &x, &y),
            2);
  auto click = [&](int Dx, int Dy) {
    Output("xdotool mousemove --sync " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " click 1");
    Pause(500);
  };
  keys("ctrl+a");
  type("The");
  click(140, 109);
  type("One");
  Screen(shots, "replace-filled");
  click(539, 95);
  Pause(1000);
  Screen(shots, "replace-question");
  keys("Return");
  Pause(1000);
  Screen(shots, "replace-report");
  keys("Return");
  keys("Escape");
  const std::string replaced = savedText();
  EXPECT_NE(replaced.find("One quick brown fox."), std::string::npos) << replaced;
  EXPECT_NE(replaced.find("One end."), std::string::npos) << replaced;
  EXPECT_EQ(replaced.find("The"), std::string::npos) << replaced;

  // Go To: "3" and Enter put the caret on page 3.
  Output("xdotool windowfocus --sync " + main);
  keys("ctrl+g");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Go To").empty(); }, 20)) << "no Go To window";
  type("3");
  keys("Return");
  Screen(shots, "goto-page3");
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
  const std::string main = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty());
  Output("xdotool windowfocus --sync " + main);
  Pause(1500);
  Output("xdotool key ctrl+g");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Go To").empty(); }, 20)) << "no Go To window";
  const std::string goTo = WindowNamed(pid, "Go To");
  // Away from the bottom of the page, where the caret will stand.
  Output("xdotool windowmove --sync " + goTo + " 820 140");
  Pause(700);
  Output("xdotool windowfocus --sync " + goTo);
  Output("xdotool type --delay 80 3");
  Output("xdotool key Return");
  Pause(1500);
  int x = 0, y = 0, w = 0, h = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + goTo + " | grep Position").c_str(), "  Position: %d,%d",
                        &x, &y),
            2);
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + goTo + " | grep Geometry").c_str(),
                        "  Geometry: %dx%d", &w, &h),
            2);
  const testsupport::TPicture shot = Screen(shots, "goto-page3-inactive-caret");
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
  const std::string main = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + main);
  Pause(1500);
  auto keys = [&](const std::string& Keys) {
    Output("xdotool key --delay 80 " + Keys);
    Pause(700);
  };
  auto type = [&](const std::string& Text) {
    Output("xdotool type --delay 80 '" + Text + "'");
    Pause(500);
  };
  keys("ctrl+f");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Find / Replace").empty(); }, 20)) << "no find window";
  const std::string find = WindowNamed(pid, "Find / Replace");
  int x = 0, y = 0;
  auto locate = [&] {
    ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + find + " | grep Position").c_str(),
                          "  Position: %d,%d", &x, &y),
              2);
  };
  auto click = [&](int Dx, int Dy) {
    Output("xdotool mousemove --sync " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " click 1");
    Pause(700);
  };
  locate();
  // "More", then the Format box under the Find box.
  click(510, 125);
  locate();
  click(40, 86);
  Screen(shots, "format-bar");
  // The font button opens the Font Format dialog; Bold, then OK.
  click(135, 87);
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Font Format").empty(); }, 20)) << "no font dialog";
  keys("alt+b");
  Screen(shots, "font-bold");
  keys("Return");
  Pause(500);
  // The word, then Enter: the bold one is selected; typing replaces it.
  Output("xdotool windowactivate --sync " + find);
  click(140, 63);
  keys("ctrl+a");
  type("word");
  keys("Return");
  Screen(shots, "bold-found");
  keys("Escape");
  Output("xdotool windowfocus --sync " + main);
  type("X");
  Output("xdotool windowfocus --sync " + main + " key ctrl+s");
  Pause(1500);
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
  const std::string main = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + main);
  Pause(1500);
  Output("xdotool key --delay 80 ctrl+f");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Find / Replace").empty(); }, 20)) << "no find window";
  Pause(700);
  const std::string find = WindowNamed(pid, "Find / Replace");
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
  Pause(500);
  EXPECT_EQ(height(), small + 80) << "the window keeps its new height";
  Screen(shots, "find-more");
  EXPECT_TRUE(clickMoreLessUntil(small)) << small << " -> " << height();
  Pause(500);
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
  const std::string main = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(main.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + main);
  Pause(1500);
  auto keys = [&](const std::string& Keys) {
    Output("xdotool key --delay 80 " + Keys);
    Pause(700);
  };
  auto type = [&](const std::string& Text) {
    Output("xdotool type --delay 60 '" + Text + "'");
    Pause(500);
  };
  keys("alt+f");
  keys("r");
  ASSERT_TRUE(WaitUntil([&] { return !WindowNamed(pid, "Batch Conversion").empty(); }, 20)) << "no dialog";
  const std::string dialog = WindowNamed(pid, "Batch Conversion");
  int x = 0, y = 0;
  ASSERT_EQ(std::sscanf(Output("xdotool getwindowgeometry " + dialog + " | grep Position").c_str(),
                        "  Position: %d,%d", &x, &y),
            2);
  auto click = [&](int Dx, int Dy) {
    Output("xdotool mousemove --sync " + std::to_string(x + Dx) + " " + std::to_string(y + Dy) + " click 1");
    Pause(700);
  };
  auto chooseFolder = [&](int Dx, int Dy, const fs::path& Folder) {
    click(Dx, Dy);
    Pause(1500);
    keys("ctrl+l");
    type(Folder.string() + "/");
    keys("Return");
    Pause(1000);
  };
  click(30, 34);  // RTF
  chooseFolder(312, 78, src);
  chooseFolder(312, 176, dest);
  Screen(shots, "batch-dialog");
  click(240, 230);  // OK
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(dest / "two.rtf"); }, 30)) << "nothing converted";
  Screen(shots, "batch-done");
  EXPECT_NE(Output(std::string(QDOC_PROGRAM) + " text " + (dest / "one.rtf").string()).find("Document one."),
            std::string::npos);
  Output("xdotool windowfocus --sync " + main + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}
