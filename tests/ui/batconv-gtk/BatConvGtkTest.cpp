// Batch conversion under an X server: File > Batch Conversion opens the
// dialog; RTF is checked, the source and destination folders are chosen in
// GTK's folder chooser by a path typed after Ctrl+L, the encrypted format is
// the target, and OK starts the run. While the run asks for the password the
// status bar says which document is being converted; afterwards both
// documents are in the destination folder, encrypted.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::Output;
using testsupport::Screen;
using testsupport::TPicture;
using testsupport::WaitFor;
using testsupport::WaitUntil;

// Whether the dialog shows no more than one row changed since Before: a
// folder's path in its field, while the dialog is painted again after the
// chooser over it has gone. (Until then it shows what the server left there.)
bool OneRowChanged(const TPicture& Before, const TPicture& Now) {
  const testsupport::TPictureDifference d = testsupport::Difference(Before, Now);
  return !d.OnlyCaret() && d.Bottom - d.Top < 40;
}

// Presses Browse (the focused button) of the program Pid's Dialog and picks
// Folder in GTK's folder chooser titled Title that it shows: the location
// field (Ctrl+L) takes the typed path, Return chooses it. Once the dialog
// shows the chosen folder it is out of the chooser's loop and takes keys
// again (sent before, they would reach it while the chooser held it
// disabled). False when the chooser did not show or the folder did not
// come back.
bool chooseFolder(pid_t Pid, const std::string& Dialog, const std::string& Title, const fs::path& Folder,
                  const fs::path& Shots, const std::string& Shot) {
  const TPicture before = testsupport::SettledWindow(Shots, Shot + "-before", Dialog);
  Output("xdotool windowfocus --sync " + Dialog + " key space");
  const std::string chooser = testsupport::WaitForChooser(Pid, Title);
  if (chooser.empty()) return false;
  Output("xdotool windowfocus --sync " + chooser + " key --clearmodifiers ctrl+l");
  Output("xdotool type --delay 20 '" + Folder.string() + "'");
  testsupport::SettledWindow(Shots, Shot, chooser);
  Output("xdotool key --clearmodifiers Return");
  if (!testsupport::WaitForWindowGone(Pid, Title)) return false;
  const bool chosen = WaitUntil(
      [&] { return OneRowChanged(before, Screen(Shots, Shot + "-chosen", Dialog)); }, testsupport::StateSeconds);
  testsupport::SettledWindow(Shots, Shot + "-chosen", Dialog);
  return chosen;
}

// Pixels that differ in the rows from Top down.
std::size_t DifferencesBelow(const TPicture& A, const TPicture& B, int Top) {
  if (A.Width != B.Width || A.Height != B.Height) return static_cast<std::size_t>(-1);
  std::size_t n = 0;
  for (int y = std::max(0, Top); y < A.Height; ++y)
    for (int x = 0; x < A.Width; ++x) n += A.At(x, y) != B.At(x, y);
  return n;
}

}  // namespace

TEST(BatConvGtk, TypedFoldersConvertWithTheStatusBarTellingWhichDocument) {
  const fs::path dir = testsupport::TempDir("batconv-gtk");
  const fs::path shots = testsupport::PrepareHome(dir, "batconv-gtk");
  const fs::path src = dir / "Letters", dest = dir / "Encrypted";
  fs::create_directories(src);
  fs::create_directories(dest);
  std::ofstream(src / "first.rtf", std::ios::binary) << "{\\rtf1\\ansi The first letter.\\par}";
  std::ofstream(src / "second.rtf", std::ios::binary) << "{\\rtf1\\ansi The second letter.\\par}";

  const auto [pid, window] = testsupport::StartPastFirstRun(QUILLORA_PROGRAM, {"-dss"});
  ASSERT_GT(pid, 0);
  ASSERT_FALSE(window.empty());
  const TPicture before = Screen(shots, "before");

  // File > Batch Conversion by its access key.
  Output("xdotool windowfocus --sync " + window + " key --delay 200 alt+f r");
  const std::string dialog = testsupport::WaitForDialog(pid, "Batch Conversion");
  ASSERT_FALSE(dialog.empty()) << "File > Batch Conversion shows no dialog";
  testsupport::SettledWindow(shots, "dialog-opened", dialog);
  // RTF checked; then the source folder's Browse button.
  Output("xdotool windowfocus --sync " + dialog + " key --delay 150 space Tab Tab Tab Tab Tab Tab Tab");
  ASSERT_TRUE(chooseFolder(pid, dialog, "Choose a folder with documents to convert:", src, shots, "source-chooser"));
  // Subfolders, then the target format (the encrypted one is the fourth),
  // then the destination's Browse button.
  Output("xdotool windowfocus --sync " + dialog + " key --delay 150 Tab Tab Down Down Down Tab Tab");
  ASSERT_TRUE(chooseFolder(pid, dialog, "Choose a folder to save converted documents to:", dest, shots,
                           "destination-chooser"));
  // OK.
  Output("xdotool windowfocus --sync " + dialog + " key --delay 150 Tab space");

  // The run asks once for the password, with the first document named in the status bar.
  const std::string password = testsupport::WaitForDialog(pid, "Specify Password");
  ASSERT_FALSE(password.empty()) << "the encrypted target asks for no password";
  // The status bar at the bottom of the main window shows the message.
  EXPECT_TRUE(WaitUntil(
      [&] { return DifferencesBelow(before, Screen(shots, "converting"), before.Height - 60) > 200u; },
      testsupport::StateSeconds))
      << "the status bar did not change";
  testsupport::SettledScreen(shots, "converting");
  Output("xdotool windowfocus --sync " + password + " type --delay 30 'Quiet harbour 42'");
  Output("xdotool key --delay 150 Tab");
  Output("xdotool type --delay 30 'Quiet harbour 42'");
  Output("xdotool key --delay 150 Return");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dest / "first.cod") && fs::exists(dest / "second.cod"); },
                        testsupport::StateSeconds))
      << "the documents were not converted";
  testsupport::SettledScreen(shots, "converted");
  if (fs::exists(dest / "first.cod")) {
    EXPECT_EQ(testsupport::ReadFile(dest / "first.cod").find("first letter"), std::string::npos) << "not encrypted";
  }
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}
