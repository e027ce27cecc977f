// The Options dialog under an X server: Tools > Settings opens it; on the
// Colors page a chosen scheme recolours the window at once, and Cancel puts
// back the colours of before. Tools > Customize Toolbars: a toolbar
// unchecked leaves the band at once, the background colour opens its
// pop-up, and Cancel puts the band back as it was; the red border of the
// toolbar being customized dragged to the right widens it, as the right edge
// of its Font box should widen the box. The Spellcheck
// page's "Spellcheckers & Dictionaries..." opens its dialog; Tools > Install
// to Removable Drive shows its introduction and destination pages.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Screen;
using testsupport::SettledScreen;
using testsupport::TPicture;
using testsupport::WaitFor;
using testsupport::WaitUntil;

pid_t Start(const std::vector<std::string>& Args) { return testsupport::StartProgram(QUILLORA_PROGRAM, Args); }

// The blinking caret may be shown in one picture and not the other.
constexpr std::size_t CaretTolerance = 400;

std::size_t Differences(const TPicture& A, const TPicture& B) {
  if (A.Width != B.Width || A.Height != B.Height) return static_cast<std::size_t>(-1);
  std::size_t n = 0;
  for (std::size_t i = 0; i < A.Pixels.size(); ++i) n += A.Pixels[i] != B.Pixels[i];
  return n;
}

// The red border of the toolbar being customized: the rightmost column of
// the screen's upper part holding a vertical run of at least 12 red pixels
// (-1 when none); Y gets the run's middle.
int RedBorderX(const TPicture& P, int& Y) {
  int found = -1;
  for (int x = 0; x < P.Width; ++x) {
    int run = 0;
    for (int y = 0; y < std::min(P.Height, 320); ++y) {
      run = P.At(x, y) == 0xFF0000u ? run + 1 : 0;
      if (run >= 12) {
        found = x;
        Y = y - run / 2;
      }
    }
  }
  return found;
}

// The first combo box right of the blue left edge of the toolbar being
// customized (its leftmost vertical run of 12 blue pixels): the box's sunken
// border starts grey (0x808080) two columns in; its field is white and its
// arrow button grey (0xD4D0C8, with a white highlight column and a dark
// 0x404040 shadow at its right), after which the box's white outer edge
// follows. Right gets the column of that outer edge, Y the box's middle row;
// false when no such box is found.
bool FirstComboBox(const TPicture& P, int& Right, int& Y) {
  int blue = -1, top = 0;
  for (int x = 0; x < P.Width && blue < 0; ++x) {
    int run = 0;
    for (int y = 0; y < std::min(P.Height, 320); ++y) {
      run = P.At(x, y) == 0x0000FFu ? run + 1 : 0;
      if (run >= 12) {
        blue = x;
        top = y - run + 1;
        break;
      }
    }
  }
  if (blue < 0) return false;
  const int border = blue + 2;
  int first = -1, last = -1;
  for (int y = top; y < std::min(P.Height, top + 80); ++y) {
    if (P.At(border, y) != 0x808080u) {
      if (first >= 0) break;
      continue;
    }
    if (first < 0) first = y;
    last = y;
  }
  if (first < 0 || last - first < 8) return false;
  Y = (first + last) / 2;
  // The arrow button (face grey, right shadow dark grey), then the box's
  // outer frame: Right is its last column, the first white after the shadow.
  bool inArrow = false, shadow = false;
  for (int x = border + 2; x < P.Width; ++x) {
    const std::uint32_t c = P.At(x, Y);
    if (c == 0xD4D0C8u) inArrow = true;
    else if (inArrow && c == 0x404040u) shadow = true;
    else if (shadow && c == 0xFFFFFFu) {
      Right = x;
      return true;
    }
  }
  return false;
}

}  // namespace

TEST(OptionsGtk, ASchemeIsPreviewedAndCancelRestoresTheColours) {
  const fs::path dir = testsupport::TempDir("options-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "options-gtk");
  // A first run that shuts down at once, so that no first-run question stands in the way.
  const testsupport::TProgramWindow run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TPicture before = Screen(shots, "before");
  // Tools opens on its first item; going up wraps to its last two items,
  // "Factory Settings..." and then "Settings...".
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key Up Up Return");
  const std::string options = testsupport::WaitForDialog(pid, "Options");
  ASSERT_FALSE(options.empty()) << "Tools > Settings shows no Options dialog";
  SettledScreen(shots, "general-page");
  // The Colors page, its scheme list, two schemes down, the list closed.
  Output("xdotool key --delay 200 ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab");
  testsupport::SettledWindow(shots, "colors-page", options);
  Output("xdotool key --delay 200 alt+s Down Down");
  SettledScreen(shots, "scheme-chosen");
  Output("xdotool key Escape");
  TPicture previewed;
  WaitUntil([&] { return Differences(before, previewed = Screen(shots, "scheme-previewed")) > 100000u; },
            testsupport::StateSeconds);
  EXPECT_GT(Differences(before, previewed), 100000u) << "the chosen scheme was not shown";
  // Cancel: the dialog closes and every pixel is as it was.
  Output("xdotool key Escape");
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Options"));
  TPicture after;
  WaitUntil([&] { return Differences(before, after = Screen(shots, "cancelled")) < CaretTolerance; },
            testsupport::StateSeconds);
  EXPECT_LT(Differences(before, after), CaretTolerance) << "Cancel did not restore the colours";
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

TEST(OptionsGtk, CustomizeToolbarsSwitchesAToolbarOffAndCancelBringsItBack) {
  const fs::path dir = testsupport::TempDir("toolbars-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "toolbars-gtk");
  const testsupport::TProgramWindow run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key b");
  const std::string customize = testsupport::WaitForDialog(pid, "Customize Toolbars");
  ASSERT_FALSE(customize.empty()) << "Tools > Customize Toolbars shows no window";
  const TPicture opened = SettledScreen(shots, "customize-opened");
  // The enabled-toolbars list, its first row ("File") unchecked. The keys
  // for the list wait until it has the focus (its focus mark shows): sent at
  // once, they can reach the control that had it.
  Output("xdotool windowfocus --sync " + customize + " key alt+e");
  testsupport::ScreenAfterChange(shots, "toolbar-list-focused", opened);
  Output("xdotool windowfocus --sync " + customize + " key --delay 200 Home space");
  const TPicture unchecked = testsupport::ScreenWhen(
      shots, "file-toolbar-off", [&](const TPicture& Now) { return Differences(opened, Now) > 2000u; });
  EXPECT_GT(Differences(opened, unchecked), 2000u) << "the File toolbar did not leave the band";
  // The background colour's pop-up.
  Output("xdotool key --delay 200 alt+g alt+Down");
  const TPicture popup = testsupport::ScreenAfterChange(shots, "colour-popup", unchecked);
  EXPECT_GT(Differences(unchecked, popup), 2000u) << "no colour pop-up";
  // (The pop-up does not take the keys: this Escape changes nothing on the
  // screen, and the one to the window below closes the pop-up and the window.)
  Output("xdotool key Escape");
  // Cancel: the window closes and the band is as it was at opening.
  Output("xdotool windowfocus --sync " + customize + " key Escape");
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Customize Toolbars"));
  const TPicture cancelled = SettledScreen(shots, "customize-cancelled");
  EXPECT_GT(Differences(unchecked, cancelled), 2000u) << "Cancel did not bring the File toolbar back";
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

// Settings > Spellcheck > "Spellcheckers & Dictionaries..." opens the dialog
// with the program's spellcheckers listed; Cancel closes it and leaves the
// Options dialog open.
TEST(OptionsGtk, TheSpellcheckersDialogOpensFromTheSpellcheckPage) {
  const fs::path dir = testsupport::TempDir("spellers-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "spellers-gtk");
  const testsupport::TProgramWindow run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key Up Up Return");
  const std::string options = testsupport::WaitForDialog(pid, "Options");
  ASSERT_FALSE(options.empty());
  testsupport::SettledWindow(shots, "general-page", options);
  Output("xdotool key --delay 200 ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab ctrl+Tab");
  testsupport::SettledWindow(shots, "spellcheck-page", options);
  Output("xdotool key --delay 200 alt+s");
  ASSERT_FALSE(testsupport::WaitForDialog(pid, "Spellcheckers & Dictionaries").empty())
      << "the button shows no Spellcheckers & Dictionaries dialog";
  SettledScreen(shots, "spellcheckers-dialog");
  Output("xdotool key Escape");
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Spellcheckers & Dictionaries"));
  EXPECT_FALSE(testsupport::WindowOf(pid, "Options").empty());
  Output("xdotool key Escape");
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

// Tools > Install to Removable Drive: the introduction, then with Next the
// destination page (without a removable drive, the prompt to connect one).
TEST(OptionsGtk, InstallToRemovableDriveShowsItsPages) {
  const fs::path dir = testsupport::TempDir("installto-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "installto-gtk");
  const testsupport::TProgramWindow run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  // Going up from the top of Tools wraps to its end: the eighth item from the bottom.
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key Up Up Up Up Up Up Up Up Return");
  const std::string dialog = testsupport::WaitForDialog(pid, "Install to Removable Drive");
  ASSERT_FALSE(dialog.empty()) << "Tools > Install to Removable Drive shows no dialog";
  const TPicture intro = SettledScreen(shots, "install-intro");
  Output("xdotool windowfocus --sync " + dialog + " key Return");
  const TPicture destination = testsupport::ScreenAfterChange(shots, "install-destination", intro);
  EXPECT_GT(Differences(intro, destination), 2000u) << "Next did not show the destination page";
  Output("xdotool windowfocus --sync " + dialog + " key Escape");
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Install to Removable Drive"));
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

// Tools > File Associations: "txt" typed and associated (Yes to the
// question, OK to the note) is listed, and the desktop's database now opens
// plain text with the program. The desktop's tools are needed.
TEST(OptionsGtk, FileAssociationsAssociatesTxt) {
  if (Output("command -v xdg-mime").empty() || Output("command -v update-mime-database").empty())
    GTEST_SKIP() << "xdg-mime and update-mime-database are needed";
  const fs::path dir = testsupport::TempDir("assoc-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "assoc-gtk");
  setenv("PKGSYSTEM_ENABLES_FSYNC", "0", 1);
  const testsupport::TProgramWindow run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  // The ninth item from the bottom of Tools.
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key Up Up Up Up Up Up Up Up Up Return");
  const std::string dialog = testsupport::WaitForDialog(pid, "File Associations");
  ASSERT_FALSE(dialog.empty()) << "Tools > File Associations shows no dialog";
  SettledScreen(shots, "assoc-opened");
  Output("xdotool windowfocus --sync " + dialog + " type --delay 100 txt");
  Output("xdotool key Return");  // Associate...
  ASSERT_FALSE(testsupport::WaitForDialog(pid, "Confirm").empty()) << "no question";
  SettledScreen(shots, "assoc-question");
  Output("xdotool key y");  // Yes
  // The desktop's database tools take a while.
  ASSERT_TRUE(WaitUntil([&] { return Output("xdg-mime query default text/plain") == "quillora.desktop"; }, 60))
      << "plain text is not opened with the program";
  ASSERT_FALSE(testsupport::WaitForDialog(pid, "Information").empty()) << "no note";
  Output("xdotool key Return");  // the note
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Information"));
  SettledScreen(shots, "assoc-txt-listed");
  Output("xdotool windowfocus --sync " + dialog + " key Escape");
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

TEST(OptionsGtk, DraggingTheRedBorderWidensTheToolbarBeingCustomized) {
  const fs::path dir = testsupport::TempDir("toolbar-border-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "toolbar-border-gtk");
  const testsupport::TProgramWindow run = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  const pid_t pid = run.Pid;
  const std::string window = run.Window;
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key b");
  const std::string customize = testsupport::WaitForDialog(pid, "Customize Toolbars");
  ASSERT_FALSE(customize.empty()) << "Tools > Customize Toolbars shows no window";
  const TPicture opened = SettledScreen(shots, "customize-opened");
  // The second row of the enabled toolbars, "Edit", becomes the one customized.
  Output("xdotool windowfocus --sync " + customize + " key --delay 200 alt+e Home Down");
  const TPicture chosen = testsupport::ScreenAfterChange(shots, "edit-customized", opened);
  int y = 0;
  const int border = RedBorderX(chosen, y);
  ASSERT_GE(border, 0) << "no red border on the band";
  // Pressed on the border, dragged 60 pixels to the right and let go.
  Output("xdotool mousemove " + std::to_string(border) + " " + std::to_string(y) + " sleep 0.3 mousedown 1 sleep 0.3" +
         " mousemove " + std::to_string(border + 30) + " " + std::to_string(y) + " sleep 0.3 mousemove " +
         std::to_string(border + 60) + " " + std::to_string(y) + " sleep 0.5");
  Screen(shots, "border-dragging");
  Output("xdotool mouseup 1");
  int y2 = 0, moved = -1;
  WaitUntil([&] { return std::abs((moved = RedBorderX(Screen(shots, "edit-widened"), y2)) - (border + 60)) <= 3; },
            testsupport::StateSeconds);
  EXPECT_NEAR(moved, border + 60, 3) << "the border follows the drop: the toolbar is 60 pixels wider";
  // Cancel takes the width back.
  Output("xdotool windowfocus --sync " + customize + " key Escape");
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Customize Toolbars"));
  int y3 = 0, left = 0;
  WaitUntil([&] { return (left = RedBorderX(Screen(shots, "border-cancelled"), y3)) == -1; },
            testsupport::StateSeconds);
  EXPECT_EQ(left, -1) << "no red border once customizing ended";
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}

// The Font toolbar customized: its Font box is resized by dragging its right
// edge 40 pixels to the right; "%d pixels" shows under the line meanwhile
// and the box is wider once the mouse is let go (the toolbars are rebuilt at
// idle); Cancel takes the width back. The box is found in the screenshot by
// its border and arrow right of the toolbar's blue left outline, in the
// classic look (chosen in the settings), whose colours do not depend on the
// desktop's theme.
TEST(OptionsGtk, DraggingAComboBoxEdgeWidensTheBoxOnTheToolbarBeingCustomized) {
  const fs::path dir = testsupport::TempDir("toolbar-combo-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "toolbar-combo-gtk");
  const pid_t counting = Start({"-sd", "-n"});
  ASSERT_GT(counting, 0);
  ASSERT_EQ(WaitFor(counting, 60), 0);
  std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "quillora" / "registry", std::ios::app)
      << "[Software\\Quillora Word Processor\\Appearance]\n\"VisualStyles\"=d:00000000\n";

  const pid_t pid = Start({"-dss"});
  ASSERT_GT(pid, 0);
  const std::string window = testsupport::WaitForWindow(pid, "Quillora Word Processor.*");
  ASSERT_FALSE(window.empty());
  Output("xdotool windowfocus --sync " + window);
  SettledScreen(shots, "started");
  Output("xdotool windowfocus --sync " + window);
  ASSERT_TRUE(testsupport::KeysOpeningPopup(pid, "alt+t"));
  Output("xdotool key b");
  const std::string customize = testsupport::WaitForDialog(pid, "Customize Toolbars");
  ASSERT_FALSE(customize.empty()) << "Tools > Customize Toolbars shows no window";
  const TPicture opened = SettledScreen(shots, "customize-opened");
  // The third row of the enabled toolbars, "Font", becomes the one customized.
  Output("xdotool windowfocus --sync " + customize + " key --delay 200 alt+e Home Down Down");
  const TPicture chosen = testsupport::ScreenAfterChange(shots, "font-customized", opened);
  int right = 0, y = 0;
  ASSERT_TRUE(FirstComboBox(chosen, right, y)) << "no Font box on the customized toolbar";
  // Pressed on the box's right edge (its outer frame), dragged 40 pixels to
  // the right and let go.
  const int grip = right;
  Output("xdotool mousemove " + std::to_string(grip) + " " + std::to_string(y) + " sleep 0.3 mousedown 1 sleep 0.3" +
         " mousemove " + std::to_string(grip + 20) + " " + std::to_string(y) + " sleep 0.3 mousemove " +
         std::to_string(grip + 40) + " " + std::to_string(y) + " sleep 0.5");
  Screen(shots, "box-edge-dragging");
  Output("xdotool mouseup 1");
  // (The toolbars are rebuilt at idle.)
  int right2 = 0, y2 = 0;
  bool found = false;
  WaitUntil(
      [&] {
        found = FirstComboBox(Screen(shots, "font-box-widened"), right2, y2);
        return found && std::abs(right2 - (right + 40)) <= 3;
      },
      testsupport::StateSeconds);
  ASSERT_TRUE(found) << "no Font box after the drag";
  EXPECT_NEAR(right2, right + 40, 3) << "the box is 40 pixels wider";
  // Cancel takes the box's width back.
  Output("xdotool windowfocus --sync " + customize + " key Escape");
  EXPECT_TRUE(testsupport::WaitForWindowGone(pid, "Customize Toolbars"));
  SettledScreen(shots, "font-box-cancelled");
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}
