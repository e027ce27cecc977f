// The program's menu bar under an X server: Alt+F drops the File menu down
// and Escape takes it away, Edit > Undo chosen with the keyboard runs the
// Undo command (the typed letters go), a right click in the document and
// Shift+F10 show its context menu, and the status bar and the toolbar band
// show theirs on a right click. Captions follow the program's state: the
// Window menu's first item closes side-by-side viewing once it runs, and
// Edit > Didora Vozo offers to hide its window once F8 showed it.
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
using testsupport::Screen;
using testsupport::TPicture;
using testsupport::PrepareHome;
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
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  auto keys = [&](const std::string& Keys) {
    Output("xdotool windowfocus --sync " + window + " key --delay 80 " + Keys);
  };
  // The screen compared with Base (rows FromY to ToY) once Ready holds for
  // the comparison, or when the wait for a state ran out.
  auto compareWhen = [&](const TPicture& Base, const std::string& Name, auto Ready, int FromY = 0, int ToY = -1) {
    TDifference d;
    testsupport::WaitUntil([&] { return Ready(d = Compare(Base, Screen(dir, Name), FromY, ToY)); },
                           testsupport::StateSeconds);
    return d;
  };
  auto isMenu = [](int Width, int Height) {
    return [=](const TDifference& D) { return D.Width() > Width && D.Height() > Height; };
  };
  Output("xdotool windowfocus --sync " + window);
  // The window painted (the screen no longer mostly the server's black), then done painting.
  testsupport::WaitUntil(
      [&] {
        const TPicture p = Screen(dir, "before");
        return std::count(p.Pixels.begin(), p.Pixels.end(), 0u) < static_cast<long>(p.Pixels.size() / 2);
      },
      testsupport::StateSeconds);
  const TPicture before = testsupport::SettledScreen(dir, "before");
  ASSERT_GT(before.Width, 0);

  // Alt+F drops a menu down: a tall box of new pixels below the bar.
  EXPECT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+f"));
  const TDifference dropped = compareWhen(before, "file-menu", isMenu(120, 300));
  EXPECT_GT(dropped.Width(), 120);
  EXPECT_GT(dropped.Height(), 300);
  keys("Escape Escape");
  // The status bar is left out: its panels (the spelling state among them)
  // change when background work ends, which on a loaded machine comes late.
  const int pageBottom = before.Height - StatusBarRows;
  const TDifference closed = compareWhen(before, "closed", OnlyCaret, 0, pageBottom);
  EXPECT_TRUE(OnlyCaret(closed)) << closed.Differing << " pixels differ in " << closed.Left << "," << closed.Top
                                 << " - " << closed.Right << "," << closed.Bottom;

  // Typed letters change the page; Edit > Undo by its keys takes them away.
  Output("xdotool windowfocus --sync " + window + " type --delay 80 Hey");
  EXPECT_GT(compareWhen(before, "typed", [](const TDifference& D) { return D.Differing > 100; }).Differing, 100);
  EXPECT_TRUE(testsupport::PickFromPopup(pid, "alt+e", "u"));
  const TDifference undone = compareWhen(before, "undone", OnlyCaret, BelowToolbars, pageBottom);
  EXPECT_TRUE(OnlyCaret(undone)) << undone.Differing << " pixels differ in " << undone.Left << "," << undone.Top
                                 << " - " << undone.Right << "," << undone.Bottom;

  // A right click in the document shows the context menu where it was
  // clicked; Escape takes it away.
  EXPECT_TRUE(testsupport::CommandOpeningPopup(
      pid, "xdotool windowfocus --sync " + window + " mousemove --window " + window + " 400 400 click 3"));
  const TDifference menu = compareWhen(before, "context-menu", isMenu(120, 100));
  EXPECT_GT(menu.Width(), 120);
  EXPECT_GT(menu.Height(), 100);
  keys("Escape");
  const TDifference gone = compareWhen(before, "context-closed", OnlyCaret, BelowToolbars, pageBottom);
  EXPECT_TRUE(OnlyCaret(gone)) << gone.Differing << " pixels differ";

  // Shift+F10 shows the same menu at the caret.
  EXPECT_TRUE(testsupport::KeysOpeningPopup(pid, "shift+F10"));
  const TDifference byKey = compareWhen(before, "context-key", isMenu(120, 100));
  EXPECT_GT(byKey.Width(), 120);
  EXPECT_GT(byKey.Height(), 100);
  keys("Escape");
  compareWhen(before, "context-key-closed", OnlyCaret, BelowToolbars, pageBottom);

  // A right click on the status bar and on the free part of the toolbar
  // band shows their menus.
  const struct {
    const char* Name;
    int X, Y;
  } bars[] = {{"status-bar-menu", 400, before.Height - 8}, {"toolbar-band-menu", before.Width - 300, 60}};
  for (const auto& bar : bars) {
    SCOPED_TRACE(bar.Name);
    const TPicture base = testsupport::SettledScreen(dir, std::string(bar.Name) + "-before");
    EXPECT_TRUE(testsupport::CommandOpeningPopup(pid, "xdotool windowfocus --sync " + window + " mousemove --window " +
                                                          window + " " + std::to_string(bar.X) + " " +
                                                          std::to_string(bar.Y) + " click 3"));
    const TDifference shown = compareWhen(base, bar.Name, isMenu(100, 30));
    EXPECT_GT(shown.Width(), 100);
    EXPECT_GT(shown.Height(), 30);
    keys("Escape");
  }

  EXPECT_EQ(testsupport::CloseAnswering(pid, window), 0);
}

// The differing pixels of the top Rows rows of box BoxA of A and box BoxB of
// B (the narrower width of the two); -1 when a box is empty.
int DifferingRows(const TPicture& A, const TDifference& BoxA, const TPicture& B, const TDifference& BoxB, int Rows) {
  if (BoxA.Differing <= 0 || BoxB.Differing <= 0) return -1;
  const int width = std::min(BoxA.Width(), BoxB.Width());
  int n = 0;
  for (int y = 0; y < Rows; ++y)
    for (int x = 0; x < width; ++x) n += A.At(BoxA.Left + x, BoxA.Top + y) != B.At(BoxB.Left + x, BoxB.Top + y);
  return n;
}

// The first row of Box whose pixel 5 from its right edge differs between A
// and B (the top of a submenu, which reaches furthest right); -1 none.
int TopAtRightEdge(const TPicture& A, const TPicture& B, const TDifference& Box) {
  for (int y = Box.Top; y <= Box.Bottom; ++y)
    if (A.At(Box.Right - 5, y) != B.At(Box.Right - 5, y)) return y;
  return -1;
}

TEST(MenusGtk, SideBySideAndTheDidoraVozoChangeTheirMenuCaptions) {
  const fs::path dir = testsupport::TempDir("menus-gtk-captions");
  const fs::path shots = PrepareHome(dir, "menus-gtk-captions");
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  for (const char* name : {"first.rtf", "second.rtf"})
    fs::copy_file(testsupport::SourceDir() / "tests/fixtures/docwindow/letter.rtf", dir / name);

  const pid_t pid = Start({"-dss", (dir / "first.rtf").string(), (dir / "second.rtf").string()});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  auto keys = [&](const std::string& Keys) {
    Output("xdotool windowfocus --sync " + window + " key --delay 80 " + Keys);
  };
  Output("xdotool windowfocus --sync " + window);
  testsupport::SettledScreen(shots, "started");
  int windows = 0;
  testsupport::WaitUntil([&] { return (windows = testsupport::VisibleWindows(pid)) > 0; }, testsupport::StateSeconds);
  // Escape as many times as menus are open, and until they have gone.
  auto closeMenus = [&](const std::string& Escapes) {
    keys(Escapes);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return testsupport::VisibleWindows(pid) == windows; },
                                       testsupport::StateSeconds))
        << "a menu stayed";
  };

  // The Window menu as it drops down: the box of the pixels it changes.
  auto windowMenu = [&](const std::string& Name) {
    const TPicture base = testsupport::SettledScreen(shots, Name + "-before");
    EXPECT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+w"));
    return Compare(base, testsupport::SettledScreen(shots, Name));
  };
  // "View Side by Side With "first.rtf"" is its widest caption; chosen, the
  // item reads "Close Side by Side" and the menu narrows.
  const TDifference viewItem = windowMenu("window-menu");
  EXPECT_GT(viewItem.Width(), 150);
  closeMenus("Return");
  const TDifference closeItem = windowMenu("window-menu-side-by-side");
  EXPECT_GT(closeItem.Height(), 100);
  EXPECT_LT(closeItem.Width() + 40, viewItem.Width())
      << "the menu is " << viewItem.Width() << " then " << closeItem.Width() << " pixels wide";
  closeMenus("Escape Escape");

  // Edit > Didora Vozo before and after F8: the submenu's first item changes
  // from "Show" to "Hide".
  auto bankMenu = [&](const std::string& Name, TDifference& Submenu) {
    EXPECT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+e"));
    const TPicture edit = testsupport::SettledScreen(shots, Name + "-edit");
    EXPECT_TRUE(testsupport::KeysOpeningPopup(pid, "z"));
    const TPicture shown = testsupport::SettledScreen(shots, Name);
    Submenu = Compare(edit, shown);
    // From the submenu's top down.
    if (Submenu.Differing > 0) Submenu.Top = TopAtRightEdge(edit, shown, Submenu);
    closeMenus("Escape Escape Escape");
    return shown;
  };
  TDifference before, after;
  const TPicture showShot = bankMenu("didora-vozo-menu", before);
  keys("F8");
  testsupport::SettledScreen(shots, "didora-vozo-shown");
  // (Its window may be one more of the program's.)
  testsupport::WaitUntil([&] { return (windows = testsupport::VisibleWindows(pid)) > 0; }, testsupport::StateSeconds);
  const TPicture hideShot = bankMenu("didora-vozo-menu-shown", after);
  ASSERT_GT(before.Height(), 100);
  ASSERT_GE(before.Top, 0);
  ASSERT_GE(after.Top, 0);
  // The same submenu (a maximized window may move the menu bar's items),
  // but for the first item's caption.
  EXPECT_EQ(before.Width(), after.Width());
  EXPECT_EQ(before.Height(), after.Height());
  EXPECT_GT(DifferingRows(showShot, before, hideShot, after, 20), 20);

  // Closing asks about nothing: the documents were not changed.
  keys("alt+F4");
  EXPECT_EQ(WaitFor(pid, testsupport::ExitSeconds), 0);
  std::printf("screenshots: %s\n", shots.c_str());
}

}  // namespace
