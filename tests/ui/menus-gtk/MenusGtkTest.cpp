// The program's menu bar under an X server: Alt+F drops the File menu down
// and Escape takes it away, Edit > Undo chosen with the keyboard runs the
// Undo command (the typed letters go), a right click in the document and
// Shift+F10 show its context menu, and the status bar and the toolbar band
// show theirs on a right click.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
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

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

// The box of the pixels that differ between two screens.
struct TDifference {
  int Differing = 0;
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  int Width() const { return Right - Left + 1; }
  int Height() const { return Bottom - Top + 1; }
};

// Rows above FromY and from ToY on (when given) are left out.
TDifference Compare(const TPicture& A, const TPicture& B, int FromY = 0, int ToY = -1) {
  TDifference d;
  if (A.Width != B.Width || A.Height != B.Height) {
    d.Differing = -1;
    return d;
  }
  for (int y = FromY; y < (ToY < 0 ? A.Height : ToY); ++y)
    for (int x = 0; x < A.Width; ++x) {
      if (A.At(x, y) == B.At(x, y)) continue;
      ++d.Differing;
      d.Left = std::min(d.Left, x);
      d.Top = std::min(d.Top, y);
      d.Right = std::max(d.Right, x);
      d.Bottom = std::max(d.Bottom, y);
    }
  return d;
}

// The menu bar and the toolbar band above the documents: their Undo and Redo
// buttons follow the document's history.
constexpr int BelowToolbars = 140;

// The status bar at the bottom: a panel widened for "Modified" stays wide
// after the change is undone, so comparisons after edits stop above it.
constexpr int StatusBarRows = 40;

// Differences no wider than a caret count as the caret.
bool OnlyCaret(const TDifference& D) { return D.Differing == 0 || (D.Width() <= 3 && D.Height() < 60); }

TEST(MenusGtk, AltFOpensFileAndUndoChosenByKeysUndoesTyping) {
  const fs::path dir = testsupport::TempDir("menus-gtk");
  const fs::path runtime = dir / "runtime";
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  // Settings of its own, counted past the first run by a start that shuts
  // down at once, so that no first-run question stands in the way.
  const fs::path home = dir / "home";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  fs::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf", dir / "doc.rtf");

  const pid_t pid = Start({"-dss", (dir / "doc.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = Output("timeout 30 xdotool search --sync --name 'Quillora Word Processor' | head -1");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  auto keys = [&](const std::string& Keys) {
    Output("xdotool windowfocus --sync " + window + " key --delay 80 " + Keys);
    Pause(800);
  };
  Output("xdotool windowfocus --sync " + window);
  Pause(1500);
  const TPicture before = Screen(dir, "before");
  ASSERT_GT(before.Width, 0);

  // Alt+F drops a menu down: a tall box of new pixels below the bar.
  keys("alt+f");
  const TDifference dropped = Compare(before, Screen(dir, "file-menu"));
  EXPECT_GT(dropped.Width(), 120);
  EXPECT_GT(dropped.Height(), 300);
  keys("Escape Escape");
  const TDifference closed = Compare(before, Screen(dir, "closed"));
  EXPECT_TRUE(OnlyCaret(closed)) << closed.Differing << " pixels differ in " << closed.Left << "," << closed.Top
                                 << " - " << closed.Right << "," << closed.Bottom;

  // Typed letters change the page; Edit > Undo by its keys takes them away.
  Output("xdotool windowfocus --sync " + window + " type --delay 80 Hey");
  Pause(700);
  EXPECT_GT(Compare(before, Screen(dir, "typed")).Differing, 100);
  keys("alt+e");
  keys("u");
  const TDifference undone = Compare(before, Screen(dir, "undone"), BelowToolbars, before.Height - StatusBarRows);
  EXPECT_TRUE(OnlyCaret(undone)) << undone.Differing << " pixels differ in " << undone.Left << "," << undone.Top
                                 << " - " << undone.Right << "," << undone.Bottom;

  // A right click in the document shows the context menu where it was
  // clicked; Escape takes it away.
  Output("xdotool windowfocus --sync " + window + " mousemove --window " + window + " 400 400 click 3");
  Pause(800);
  const TDifference menu = Compare(before, Screen(dir, "context-menu"));
  EXPECT_GT(menu.Width(), 120);
  EXPECT_GT(menu.Height(), 100);
  keys("Escape");
  const TDifference gone = Compare(before, Screen(dir, "context-closed"), BelowToolbars, before.Height - StatusBarRows);
  EXPECT_TRUE(OnlyCaret(gone)) << gone.Differing << " pixels differ";

  // Shift+F10 shows the same menu at the caret.
  keys("shift+F10");
  const TDifference byKey = Compare(before, Screen(dir, "context-key"));
  EXPECT_GT(byKey.Width(), 120);
  EXPECT_GT(byKey.Height(), 100);
  keys("Escape");

  // A right click on the status bar and on the free part of the toolbar
  // band shows their menus.
  const struct {
    const char* Name;
    int X, Y;
  } bars[] = {{"status-bar-menu", 400, before.Height - 8}, {"toolbar-band-menu", before.Width - 300, 60}};
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.Name);
    const TPicture base = Screen(dir, std::string(bar.Name) + "-before");
    Output("xdotool windowfocus --sync " + window + " mousemove --window " + window + " " + std::to_string(bar.X) + " " +
           std::to_string(bar.Y) + " click 3");
    Pause(800);
    const TDifference shown = Compare(base, Screen(dir, bar.Name));
    EXPECT_GT(shown.Width(), 100);
    EXPECT_GT(shown.Height(), 30);
    keys("Escape");
  }

  keys("alt+F4");
  EXPECT_EQ(WaitFor(pid, 30), 0);
}

}  // namespace
