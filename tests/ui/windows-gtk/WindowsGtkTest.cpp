// The program itself under an X server with three documents: F9 shows the
// active document on the whole screen and gives every document window its
// place back afterwards; the Window menu tiles the windows one above the
// other and cascades them. The windows are told apart by their caption bars
// in one column of the screenshots.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// The caption colours of the active and of an inactive document window.
constexpr std::uint32_t activeCaption = 0x0A246A, inactiveCaption = 0x808080;

// The tops of the caption bars that column X crosses below the toolbars.
std::vector<int> CaptionTops(const TPicture& Screen, int X) {
  std::vector<int> tops;
  int run = 0;
  for (int y = 100; y < Screen.Height - 40; ++y) {
    const std::uint32_t c = Screen.At(X, y);
    if (c == activeCaption || c == inactiveCaption) {
      if (++run == 15) tops.push_back(y - 14);
    } else {
      run = 0;
    }
  }
  return tops;
}

std::string Describe(const std::vector<int>& Tops) {
  std::string s;
  for (int t : Tops) s += std::to_string(t) + " ";
  return s;
}

class WindowsGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = TempDir("windows-gtk");
    const fs::path runtime = Dir / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const fs::path home = Dir / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    // The screenshots stay where the test environment keeps them.
    Shots = Dir;
    if (const char* keep = std::getenv("QUILLORA_SCREENSHOT_DIR")) {
      Shots = fs::path(keep) / "windows-gtk";
      fs::create_directories(Shots);
    }
    for (int i = 1; i <= 3; ++i) {
      const fs::path file = Dir / ("doc" + std::to_string(i) + ".rtf");
      std::ofstream(file) << "{\\rtf1\\ansi Document number " << i << "\\par}";
      Files.push_back(file.string());
    }
  }

  // Keys to Window, then the caption bars in column X once they are as
  // Done wants them (a menu opened by the first key, Alt+W, has closed
  // before that); as they were last when they never are.
  std::vector<int> AfterKeys(pid_t Pid, const std::string& Window, const std::string& Keys, int X,
                             const std::function<bool(const std::vector<int>&)>& Done, const std::string& Name) {
    Output("xdotool windowfocus --sync " + Window);
    const std::size_t space = Keys.find(' ');
    if (space != std::string::npos) {
      EXPECT_TRUE(PickFromPopup(Pid, Keys.substr(0, space), Keys.substr(space + 1))) << Keys;
    } else {
      Output("xdotool key " + Keys);
    }
    std::vector<int> tops;
    WaitUntil([&] { return Done(tops = CaptionTops(Screen(Shots, Name), X)); }, StateSeconds);
    return tops;
  }

  fs::path Dir, Shots;
  std::vector<std::string> Files;
};

}  // namespace

TEST_F(WindowsGtk, FullScreenGivesThePlacesBackAndTheWindowMenuTilesAndCascades) {
  const pid_t counting = StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"}, (Dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0) << ReadFile(Dir / "first-run.txt");
  ASSERT_TRUE(testsupport::OpenWindowsNormal(Dir / "home" / "config"));
  std::vector<std::string> args{"-dss"};
  args.insert(args.end(), Files.begin(), Files.end());
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, args, (Dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string window = WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  // Right of the caption texts, left of their buttons: the Control Board on
  // the left moves the windows' captions right.
  constexpr int column = 1080;

  // The three windows open cascaded.
  PaintedWindow(Shots, "opened-window", window);
  const TPicture openedScreen = Screen(Shots, "opened");
  const std::vector<int> opened = CaptionTops(openedScreen, column);
  ASSERT_EQ(opened.size(), 3u) << Describe(opened);
  // Each step is awaited until its captions show what it is to do, and
  // then judged on that picture.
  auto three = [](const std::vector<int>& Tops, bool Apart) {
    return Tops.size() == 3 && (Apart ? Tops[1] - Tops[0] > 200 && Tops[2] - Tops[1] > 200
                                      : Tops[1] - Tops[0] < 40 && Tops[2] - Tops[1] < 40);
  };

  // Full screen: the active window fills the screen, no caption shows (a
  // screen on its way there shows none either: judged once it is done).
  AfterKeys(pid, window, "F9", column, [](const std::vector<int>& Tops) { return Tops.empty(); }, "full-screen");
  const std::vector<int> full = CaptionTops(SettledScreen(Shots, "full-screen"), column);
  EXPECT_TRUE(full.empty()) << Describe(full);
  const std::vector<int> back = AfterKeys(
      pid, window, "F9", column, [&](const std::vector<int>& Tops) { return Tops == opened; }, "full-screen-off");
  EXPECT_EQ(back, opened) << Describe(back);

  // Window, Tile Horizontally: one above the other, each a third of the height.
  const std::vector<int> tiled = AfterKeys(
      pid, window, "alt+w h", column, [&](const std::vector<int>& Tops) { return three(Tops, true); }, "tiled");
  ASSERT_EQ(tiled.size(), 3u) << Describe(tiled);
  EXPECT_GT(tiled[1] - tiled[0], 200);
  EXPECT_GT(tiled[2] - tiled[1], 200);

  // Window, Cascade: overlapping, each a caption's height below the last.
  const std::vector<int> cascaded = AfterKeys(
      pid, window, "alt+w c", column, [&](const std::vector<int>& Tops) { return three(Tops, false); }, "cascaded");
  ASSERT_EQ(cascaded.size(), 3u) << Describe(cascaded);
  EXPECT_LT(cascaded[1] - cascaded[0], 40);
  EXPECT_LT(cascaded[2] - cascaded[1], 40);

  Output("xdotool windowfocus --sync " + window + " key alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0) << ReadFile(Dir / "errors.txt");
}
