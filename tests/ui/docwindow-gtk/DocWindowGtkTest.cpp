// The program itself under an X server with a document: page 1 on the screen
// is the render tool's page 1, typed letters change it and Ctrl+Z restores
// it, Ctrl+F4 asks the save question and "n" closes without writing, a
// second start hands its file to the first window, and Alt+F4 ends the
// program with status 0. With the rulers shown, dragging the horizontal
// ruler's left boundary moves the section's left margin.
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
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ExitSeconds;
using testsupport::Output;
using testsupport::ReadPng;
using testsupport::Screen;
using testsupport::ScreenAfterChange;
using testsupport::SettledScreen;
using testsupport::StateSeconds;
using testsupport::TPicture;
using testsupport::WaitFor;
using testsupport::WaitUntil;

pid_t Start(const std::string& Program, const std::vector<std::string>& Args, const std::string& ErrorFile = "") {
  return testsupport::StartProgram(Program, Args, ErrorFile);
}

// The part of page 1 that the program's first window shows whole: its top
// left, with the title and the first lines.
constexpr int shownWidth = 450, shownHeight = 260;

// Where the render's page lies on the screen: the offset at which the inked
// pixels of the shown part match. False when none matches.
bool FindPage(const TPicture& Page, const TPicture& Screen, int& Dx, int& Dy) {
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < std::min(Page.Height, shownHeight); y += 2)
    for (int x = 0; x < std::min(Page.Width, shownWidth); x += 2)
      if (Page.At(x, y) != 0xFFFFFF) ink.push_back({x, y});
  if (ink.empty()) return false;
  // The page's corner lies near the window's, which is near the screen's.
  for (int dy = -300; dy < 600; ++dy)
    for (int dx = -300; dx < 600; ++dx) {
      int seen = 0, wrong = 0;
      for (const auto& [x, y] : ink) {
        if (!Screen.Has(x + dx, y + dy)) continue;
        ++seen;
        if (Screen.At(x + dx, y + dy) != Page.At(x, y) && ++wrong > 8 && wrong * 10 > seen) break;
      }
      // A typed letter or two may move a line: a tenth of the ink may differ.
      if (seen >= 300 && wrong * 10 <= seen) {
        Dx = dx;
        Dy = dy;
        return true;
      }
    }
  return false;
}

// Pixels of the page's visible part that differ from the screen, leaving out
// the caret (one strip at most 3 pixels wide) and the dot phase of dotted
// lines (the colour drawn within 2 pixels on the row).
struct TDifference {
  int Compared = 0, Differing = 0;
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
};

TDifference Compare(const TPicture& Page, const TPicture& Screen, int Dx, int Dy) {
  TDifference d;
  for (int y = 0; y < std::min(Page.Height, shownHeight); ++y)
    for (int x = 0; x < std::min(Page.Width, shownWidth); ++x) {
      if (!Screen.Has(x + Dx, y + Dy)) continue;
      ++d.Compared;
      const std::uint32_t shown = Screen.At(x + Dx, y + Dy);
      bool near = false;
      for (int k = -2; k <= 2 && !near; ++k) near = Page.Has(x + k, y) && Page.At(x + k, y) == shown;
      if (near) continue;
      ++d.Differing;
      d.Left = std::min(d.Left, x);
      d.Top = std::min(d.Top, y);
      d.Right = std::max(d.Right, x);
      d.Bottom = std::max(d.Bottom, y);
    }
  return d;
}

// Pixels of the shown part of the page that differ between two screens.
TDifference CompareScreens(const TPicture& A, const TPicture& B, int Dx, int Dy) {
  TDifference d;
  for (int y = Dy; y < Dy + shownHeight; ++y)
    for (int x = Dx; x < Dx + shownWidth; ++x) {
      if (!A.Has(x, y) || !B.Has(x, y)) continue;
      ++d.Compared;
      if (A.At(x, y) == B.At(x, y)) continue;
      ++d.Differing;
      d.Left = std::min(d.Left, x);
      d.Top = std::min(d.Top, y);
      d.Right = std::max(d.Right, x);
      d.Bottom = std::max(d.Bottom, y);
    }
  return d;
}

// Differences no wider than a caret count as the caret.
bool OnlyCaret(const TDifference& D) { return D.Differing == 0 || (D.Right - D.Left < 3 && D.Bottom - D.Top < 60); }

class DocWindowGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = testsupport::TempDir("docwindow-gtk");
    // A runtime folder of its own, so that no running instance takes the start.
    const fs::path runtime = Dir / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // Settings of its own too, counted past the first run by a start that
    // shuts down at once, so that no first-run question stands in the way.
    const fs::path home = Dir / "home";
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    const fs::path fixtures = testsupport::SourceDir() / "tests/fixtures/docwindow";
    fs::copy_file(fixtures / "letter.rtf", Dir / "doc.rtf");
    fs::copy_file(fixtures / "other.rtf", Dir / "other.rtf");
  }

  TPicture Render(const std::string& Name) {
    const fs::path out = Dir / (Name + "-page1.png");
    Output(std::string(QDOC_PROGRAM) + " render " + (Dir / Name).string() + " --page 1 --zoom 100 --out " +
           out.string());
    return ReadPng(out);
  }

  void Keys(const std::string& Window, const std::string& Keys) {
    Output("xdotool windowfocus --sync " + Window + " key --delay 80 " + Keys);
  }

  // Waits until the screen, once done painting, shows Page; the screen, with
  // the page's offset in Dx, Dy (Found false when it never showed).
  TPicture WaitForPage(const TPicture& Page, const std::string& Name, int& Dx, int& Dy, bool& Found) {
    TPicture shown;
    Found = WaitUntil([&] { return FindPage(Page, shown = SettledScreen(Dir, Name), Dx, Dy); }, StateSeconds);
    return shown;
  }

  // Waits until the settled screen no longer shows Page; false when it stays.
  bool WaitForPageGone(const TPicture& Page, const std::string& Name) {
    int x = 0, y = 0;
    return WaitUntil([&] { return !FindPage(Page, SettledScreen(Dir, Name), x, y); }, StateSeconds);
  }

  fs::path Dir;
};

TEST_F(DocWindowGtk, ShowsTypesUndoesClosesHandsOverAndEnds) {
  const std::string original = testsupport::ReadFile(Dir / "doc.rtf");
  const TPicture page = Render("doc.rtf");
  ASSERT_GT(page.Width, 0);
  const pid_t counting = Start(QUILLORA_PROGRAM, {"-sd", "-n"}, (Dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0) << testsupport::ReadFile(Dir / "first-run.txt");
  // "-dss": the test's settings stay as they are.
  const pid_t pid = Start(QUILLORA_PROGRAM, {"-dss", (Dir / "doc.rtf").string()}, (Dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);

  // Page 1 as the render tool draws it.
  int dx = 0, dy = 0;
  bool found = false;
  const TPicture before = WaitForPage(page, "before", dx, dy, found);
  ASSERT_TRUE(found) << "page 1 is not on the screen";
  const TDifference shown = Compare(page, before, dx, dy);
  EXPECT_GT(shown.Compared, 50000);
  EXPECT_TRUE(OnlyCaret(shown)) << shown.Differing << " pixels differ in " << shown.Left << "," << shown.Top << " - "
                                << shown.Right << "," << shown.Bottom;

  // Typed letters change the page; Ctrl+Z restores it exactly.
  Output("xdotool windowfocus --sync " + window + " type --delay 80 Hey");
  const TPicture typedScreen = ScreenAfterChange(Dir, "typed", before);
  const TDifference typed = Compare(page, typedScreen, dx, dy);
  EXPECT_GT(typed.Differing, 100);
  Keys(window, "ctrl+z");
  const TPicture undoneScreen = ScreenAfterChange(Dir, "undone", typedScreen);
  const TDifference undone = Compare(page, undoneScreen, dx, dy);
  EXPECT_TRUE(OnlyCaret(undone)) << undone.Differing << " pixels differ in " << undone.Left << "," << undone.Top
                                 << " - " << undone.Right << "," << undone.Bottom;

  // Ctrl+F4 on a changed document asks whether to save; "n" closes it
  // without writing. Where the program has no message dialog on the screen,
  // the question goes to the error output and is answered Cancel: the window
  // stays, and closes without a question once the change is undone.
  Output("xdotool windowfocus --sync " + window + " type --delay 80 x");
  const TPicture changed = ScreenAfterChange(Dir, "changed", undoneScreen);
  auto windows = [] { return Output("xdotool search --onlyvisible --name '' 2>/dev/null | wc -l"); };
  const std::string alone = windows();
  const std::string question = "\"" + (Dir / "doc.rtf").string() + "\" has been modified. Save changes?";
  Keys(window, "ctrl+F4");
  // The question shows as a window, or goes to the error output.
  ASSERT_TRUE(WaitUntil(
      [&] { return windows() != alone || testsupport::ReadFile(Dir / "errors.txt").find(question) != std::string::npos; },
      StateSeconds))
      << "no save question";
  if (windows() != alone) {
    Output("xdotool key --delay 80 n");
  } else {
    const TDifference kept = CompareScreens(changed, SettledScreen(Dir, "kept"), dx, dy);
    EXPECT_TRUE(OnlyCaret(kept)) << "the window did not stay: " << kept.Differing << " pixels differ";
    Keys(window, "ctrl+z");
    ScreenAfterChange(Dir, "undone-again", changed);
    Keys(window, "ctrl+F4");
  }
  EXPECT_TRUE(WaitForPageGone(page, "closed")) << "the document window is still open";
  EXPECT_EQ(testsupport::ReadFile(Dir / "doc.rtf"), original);

  // A second start hands its file to the first window and ends with 0.
  const pid_t second = Start(QUILLORA_PROGRAM, {(Dir / "other.rtf").string()});
  ASSERT_GT(second, 0);
  EXPECT_EQ(WaitFor(second, ExitSeconds), 0);
  const TPicture otherPage = Render("other.rtf");
  int ox = 0, oy = 0;
  WaitForPage(otherPage, "handed", ox, oy, found);
  EXPECT_TRUE(found) << "other.rtf's page is not on the screen";

  // Alt+F4 ends the program with status 0.
  Keys(window, "alt+F4");
  EXPECT_EQ(WaitFor(pid, ExitSeconds), 0);
}

// The rulers shown through the settings: dragging the horizontal ruler's
// left boundary zone an inch to the right moves the section's left margin by
// an inch, which Ctrl+S writes to the file.
TEST_F(DocWindowGtk, DraggingTheRulersLeftMarginChangesTheSection) {
  const pid_t counting = Start(QUILLORA_PROGRAM, {"-sd", "-n"}, (Dir / "first-run.txt").string());
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0) << testsupport::ReadFile(Dir / "first-run.txt");
  const fs::path registry = Dir / "home/config/quillora/registry";
  std::string settings = testsupport::ReadFile(registry);
  const std::string hidden = "\"Ruler\"=d:00000000", shown = "\"Ruler\"=d:00000001";
  ASSERT_NE(settings.find(hidden), std::string::npos);
  for (std::size_t at = 0; (at = settings.find(hidden, at)) != std::string::npos;) settings.replace(at, hidden.size(), shown);
  {
    std::ofstream out(registry, std::ios::binary | std::ios::trunc);
    out << settings;
  }
  const std::string original = testsupport::ReadFile(Dir / "doc.rtf");
  ASSERT_NE(original.find("\\margl1440"), std::string::npos);

  const pid_t pid = Start(QUILLORA_PROGRAM, {"-dss", (Dir / "doc.rtf").string()}, (Dir / "errors.txt").string());
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty()) << "no window with the application title";
  Output("xdotool windowfocus --sync " + window);

  // The horizontal ruler: the only place where the margin's grey meets the
  // white of the text area from the left.
  int textX = -1, rulerY = -1;
  TPicture before;
  const bool ruler = WaitUntil(
      [&] {
        before = SettledScreen(Dir, "ruler-before");
        for (int y = 0; y < std::min(before.Height, 400) && textX < 0; ++y)
          for (int x = 1; x < before.Width; ++x)
            if (before.At(x - 1, y) == 0xAAAAAA && before.At(x, y) == 0xFFFFFF) {
              textX = x;
              rulerY = y;
              break;
            }
        return textX >= 0;
      },
      StateSeconds);
  ASSERT_TRUE(ruler) << "no ruler on the screen";
  // Halfway down the ruler, between the indent markers above and below. Each
  // move waits for the drag to show it.
  const std::string at = std::to_string(rulerY + 8);
  Output("xdotool mousemove --sync " + std::to_string(textX - 2) + " " + at + " mousedown 1");
  const TPicture pressed = SettledScreen(Dir, "ruler-pressed");
  Output("xdotool mousemove --sync " + std::to_string(textX + 40) + " " + at);
  const TPicture moving = ScreenAfterChange(Dir, "ruler-moving", pressed);
  Output("xdotool mousemove --sync " + std::to_string(textX + 94) + " " + at);
  ScreenAfterChange(Dir, "ruler-dragging", moving);
  Output("xdotool mouseup 1");
  SettledScreen(Dir, "ruler-after");
  Keys(window, "ctrl+s");
  EXPECT_TRUE(testsupport::WaitForFileChange(Dir / "doc.rtf", original)) << "nothing was saved";
  // The file is written whole before it is read (a partly written one would not hold the word).
  const bool moved =
      WaitUntil([&] { return testsupport::ReadFile(Dir / "doc.rtf").find("\\margl2880") != std::string::npos; }, 10);
  EXPECT_TRUE(moved) << "the left margin did not move by an inch";
  Keys(window, "alt+F4");
  EXPECT_EQ(WaitFor(pid, ExitSeconds), 0);
}

}  // namespace
