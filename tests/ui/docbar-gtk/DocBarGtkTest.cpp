// The document bar of the program under an X server: three documents open
// show three buttons in a bar above the status bar, a click on a button
// brings its document to the front, and dragging the first button past the
// last one moves it there. QUILLORA_SCREENSHOT_DIR keeps the screenshots.
#include <cairo.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

pid_t Start(const std::vector<std::string> &Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

void mouseTo(int X, int Y) { Output("xdotool mousemove " + std::to_string(X) + " " + std::to_string(Y)); }

// The pressed look of the active document's button in the lower part of the screen.
struct TBox {
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  bool Found() const { return Right >= 0; }
  int CentreX() const { return (Left + Right) / 2; }
  int CentreY() const { return (Top + Bottom) / 2; }
};

TBox ActiveButton(const TPicture &P) {
  TBox b;
  for (int y = P.Height / 2; y < P.Height; ++y)
    for (int x = 0; x < P.Width; ++x) {
      if (P.At(x, y) != 0xC8DFF7) continue;
      b.Left = std::min(b.Left, x);
      b.Right = std::max(b.Right, x);
      b.Top = std::min(b.Top, y);
      b.Bottom = std::max(b.Bottom, y);
    }
  return b;
}

}  // namespace

TEST(DocBarGtk, ButtonsActivateTheirDocumentsAndADragReordersThem) {
  const fs::path dir = testsupport::TempDir("docbar-gtk");
  const fs::path runtime = dir / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  const fs::path home = dir / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  std::vector<std::string> args{"-dss"};
  for (const char *name : {"apple.rtf", "banana.rtf", "cherry.rtf"}) {
    fs::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf", dir / name);
    args.push_back((dir / name).string());
  }
  const pid_t pid = Start(args);
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);
  const std::string origin =
      Output("xdotool getwindowgeometry " + window + " | sed -n 's/ *Position: \\([0-9]*\\),.*/\\1/p'");
  const int wx = std::atoi(origin.c_str());

  // The last document opened is active: the third button is down, one row
  // of buttons above the status bar. (A busy machine paints it late; the
  // bar is measured once the window is done painting.)
  TBox cherry;
  testsupport::WaitUntil([&] { return ActiveButton(Screen(dir, "bar")).Found(); }, testsupport::StateSeconds);
  const TPicture shown = testsupport::SettledScreen(dir, "bar");
  cherry = ActiveButton(shown);
  ASSERT_GT(shown.Width, 0);
  ASSERT_TRUE(cherry.Found()) << "no pressed document button";
  EXPECT_GT(cherry.Top, shown.Height - 120) << "at the bottom of the window";
  EXPECT_NEAR(cherry.Right - cherry.Left, 156, 6) << "the widest buttons";
  EXPECT_NEAR(cherry.Bottom - cherry.Top, 22, 4) << "one row";
  const int pitch = (cherry.Left - wx) / 2;
  const int appleX = cherry.CentreX() - 2 * pitch, y = cherry.CentreY();

  // The pressed button, once its centre is within a few pixels of X (the
  // click or drop before has been taken); the last one seen after Seconds.
  const auto pressedAt = [&](int X, const std::string &Name) {
    TBox pressed;
    testsupport::WaitUntil(
        [&] {
          pressed = ActiveButton(Screen(dir, Name));
          return pressed.Found() && std::abs(pressed.CentreX() - X) <= 4;
        },
        testsupport::StateSeconds);
    return pressed;
  };

  // A click on the first button brings its document to the front. Resting
  // on it shows its close button.
  mouseTo(appleX, y);
  testsupport::ScreenAfterChange(dir, "hover", shown, 10);
  Output("xdotool click 1");
  mouseTo(640, 500);
  const TBox apple = pressedAt(appleX, "apple-active");
  ASSERT_TRUE(apple.Found());
  EXPECT_NEAR(apple.CentreX(), appleX, 4) << "the first document is active";

  // Dragging it past the last button makes it the last. (The pointer rests
  // before the press and the release and moves in steps, as a hand drags:
  // the bar follows the motion as it comes.)
  mouseTo(appleX, y);
  Pause(200);
  Output("xdotool mousedown 1");
  for (int x = appleX + 20; x <= cherry.Right - 10; x += 40) {
    mouseTo(x, y);
    Pause(60);
  }
  mouseTo(cherry.Right - 10, y);
  Pause(300);
  Screen(dir, "dragging");
  Output("xdotool mouseup 1");
  mouseTo(640, 500);
  const TBox moved = pressedAt(cherry.CentreX(), "reordered");
  ASSERT_TRUE(moved.Found());
  EXPECT_NEAR(moved.CentreX(), cherry.CentreX(), 4) << "the dragged button went last";

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
  if (const char *keep = std::getenv("QUILLORA_SCREENSHOT_DIR"))
    for (const auto &f : fs::directory_iterator(dir))
      if (f.path().extension() == ".png")
        fs::copy_file(f.path(), fs::path(keep) / ("docbar-gtk-" + f.path().filename().string()),
                      fs::copy_options::overwrite_existing);
}
