// The program's dialogs in the desktop's theme: the Font, Paragraph,
// Settings and Backup Options dialogs opened from the menus with GTK's
// Adwaita theme, with its dark variant (GTK_THEME) and with the classic look
// chosen in the settings ("VisualStyles" off). The themed push buttons,
// checks, group boxes, edits, scroll bars, combo boxes, tabs, track bars and
// up-down arrows differ from the classic ones and between light and dark;
// checked boxes show the theme's accent only when themed. The dialogs and
// the main window (toolbar, status bar, scroll bar) are kept as screenshots.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace testsupport;

struct TLook {
  const char* Name;
  const char* GtkTheme;
  bool Classic;
};

struct TDialog {
  const char* Name;
  // From the main window: each but the last opens a menu, the last the dialog.
  std::vector<std::string> Keys;
};

const TDialog dialogs[] = {
    {"font", {"alt+o", "f"}},
    {"paragraph", {"alt+o", "p"}},
    // "S&ettings..." shares its key with "&Envelopes...": the second press reaches it.
    {"settings", {"alt+t", "e e Return"}},
    // File > Backups > Backup Options: a track bar and up-down arrows.
    {"backups", {"alt+f", "k", "o"}},
};

// A titled window of the program Pid on the screen other than Main; "" when none.
std::string OtherWindow(pid_t Pid, const std::string& Main) {
  std::istringstream ids(
      Output("xdotool search --onlyvisible --pid " + std::to_string(Pid) + " --name '.+' 2>/dev/null"));
  for (std::string id; std::getline(ids, id);)
    if (!id.empty() && id != Main) return id;
  return "";
}

// Pixels in the blue of the theme's checked boxes and focus rings.
int AccentPixels(const TPicture& P) {
  int n = 0;
  for (std::uint32_t px : P.Pixels) {
    const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
    if (b > 180 && r < 120 && g > 100 && g < 180) ++n;
  }
  return n;
}

// Every dialog of one look, by name.
std::map<std::string, TPicture> ShowDialogs(const TLook& Look, std::string& Failure) {
  std::map<std::string, TPicture> shots;
  const fs::path dir = TempDir(std::string("themes-gtk-") + Look.Name);
  const fs::path keep = PrepareHome(dir, std::string("themes-gtk/") + Look.Name);
  setenv("GTK_THEME", Look.GtkTheme, 1);
  const pid_t first = StartProgram(QUILLORA_PROGRAM, {"-sd", "-n"});
  if (first <= 0 || WaitFor(first, 60) != 0) {
    Failure = "the first run failed";
    return shots;
  }
  if (Look.Classic) {
    std::ofstream(fs::path(std::getenv("XDG_CONFIG_HOME")) / "quillora" / "registry", std::ios::app)
        << "[Software\\Quillora Word Processor\\Appearance]\n\"VisualStyles\"=d:00000000\n";
  }
  const fs::path doc = dir / "doc.rtf";
  std::ofstream(doc, std::ios::binary) << "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 Hello world\\par}";
  const pid_t pid = StartProgram(QUILLORA_PROGRAM, {"-dss", doc.string()});
  const std::string main = WaitForWindow(pid, "Quillora Word Processor.*");
  if (main.empty()) {
    Failure = "no main window";
    WaitFor(pid, 1);
    return shots;
  }
  Output("xdotool windowfocus --sync " + main);
  SettledScreen(keep, "main");
  // (A search that meets a window closing under it counts none: asked again.)
  int mainWindows = 0;
  WaitUntil([&] { return (mainWindows = VisibleWindows(pid)) > 0; }, StateSeconds);
  for (const TDialog& d : dialogs) {
    Output("xdotool windowfocus --sync " + main);
    bool menus = true;
    for (std::size_t k = 0; k + 1 < d.Keys.size() && menus; ++k) menus = KeysOpeningPopup(pid, d.Keys[k]);
    if (!menus) {
      Failure = std::string("no menu on the way to the ") + d.Name + " dialog";
      break;
    }
    Output("xdotool key " + d.Keys.back());
    std::string dialog;
    const bool opened = WaitUntil([&] { return !(dialog = OtherWindow(pid, main)).empty(); }, StateSeconds);
    if (!opened) {
      Failure = std::string("the ") + d.Name + " dialog did not open";
      break;
    }
    // The menus that led there have gone, and the dialog is done painting.
    if (!WaitUntil([&] { return VisibleWindows(pid) == mainWindows + 1; }, StateSeconds)) {
      Failure = std::string("the menus stayed over the ") + d.Name + " dialog";
      break;
    }
    dialog = OtherWindow(pid, main);
    shots[d.Name] = SettledWindow(keep, d.Name, dialog);
    Output("xdotool windowfocus --sync " + dialog + " key Escape");
    WaitUntil([&] { return OtherWindow(pid, main).empty(); }, StateSeconds);
  }
  if (CloseAnswering(pid, main) != 0 && Failure.empty()) Failure = "the program did not end";
  unsetenv("GTK_THEME");
  return shots;
}

TEST(ThemesGtk, DialogsInTheDesktopThemeAndInTheClassicLook) {
  const TLook looks[] = {{"adwaita", "Adwaita", false}, {"adwaita-dark", "Adwaita:dark", false},
                         {"classic", "Adwaita", true}};
  std::map<std::string, std::map<std::string, TPicture>> shots;
  for (const TLook& look : looks) {
    std::string failure;
    shots[look.Name] = ShowDialogs(look, failure);
    ASSERT_EQ(failure, "") << look.Name;
  }
  for (const TDialog& d : dialogs) {
    SCOPED_TRACE(d.Name);
    const TPicture& light = shots["adwaita"][d.Name];
    const TPicture& dark = shots["adwaita-dark"][d.Name];
    const TPicture& classic = shots["classic"][d.Name];
    ASSERT_GT(light.Width, 0);
    ASSERT_EQ(light.Width, classic.Width) << "controls keep their sizes, and so do the dialogs";
    ASSERT_EQ(light.Height, classic.Height);
    const int area = light.Width * light.Height;
    EXPECT_GT(Difference(light, classic).Differing, area / 50) << "themed controls against classic ones";
    EXPECT_GT(Difference(light, dark).Differing, area / 50) << "the dark theme against the light one";
    EXPECT_EQ(AccentPixels(classic), 0) << "the classic look shows nothing of the theme";
  }
  // The Settings dialog opens with checked boxes: the theme's accent shows.
  EXPECT_GT(AccentPixels(shots["adwaita"]["settings"]), 20);
  EXPECT_GT(AccentPixels(shots["adwaita-dark"]["settings"]), 20);
}

}  // namespace
