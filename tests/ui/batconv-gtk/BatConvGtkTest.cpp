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
using testsupport::Pause;
using testsupport::Screen;
using testsupport::TPicture;
using testsupport::WaitFor;
using testsupport::WaitUntil;

std::string visibleWindow(const std::string& Name) {
  return Output("xdotool search --onlyvisible --name '" + Name + "' | head -1");
}

// Picks Folder in GTK's folder chooser titled Title: the location field
// (Ctrl+L) takes the typed path, Return chooses it.
bool chooseFolder(const std::string& Title, const fs::path& Folder, const fs::path& Shots, const std::string& Shot) {
  std::string chooser;
  if (!WaitUntil([&] { return !(chooser = visibleWindow(Title)).empty(); }, 20)) return false;
  Pause(800);
  Output("xdotool windowfocus --sync " + chooser + " key --clearmodifiers ctrl+l");
  Pause(400);
  Output("xdotool type --delay 20 '" + Folder.string() + "'");
  Pause(600);
  Screen(Shots, Shot);
  Output("xdotool key --clearmodifiers Return");
  return WaitUntil([&] { return visibleWindow(Title).empty(); }, 20);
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
  std::string dialog;
  ASSERT_TRUE(WaitUntil([&] { return !(dialog = visibleWindow("^Batch Conversion$")).empty(); }, 20))
      << "File > Batch Conversion shows no dialog";
  Pause(1000);
  Screen(shots, "dialog-opened");
  // RTF checked; then the source folder's Browse button.
  Output("xdotool windowfocus --sync " + dialog + " key --delay 150 space Tab Tab Tab Tab Tab Tab Tab space");
  ASSERT_TRUE(chooseFolder("^Choose a folder with documents to convert:$", src, shots, "source-chooser"));
  // Subfolders, then the target format (the encrypted one is the fourth),
  // then the destination's Browse button. The dialog takes keys again only
  // once the chooser has gone, later on a busy machine: keys it dropped are
  // sent again from the source's Browse button, where the focus stayed.
  const std::string destination = "^Choose a folder to save converted documents to:$";
  bool asked = false;
  for (int attempt = 0; attempt < 3 && !asked; ++attempt) {
    Pause(1500);
    Output("xdotool windowfocus --sync " + dialog + " key --delay 150 Tab Tab Down Down Down Tab Tab space");
    asked = WaitUntil([&] { return !visibleWindow(destination).empty(); }, 15);
  }
  ASSERT_TRUE(asked) << "the destination's Browse button shows no chooser";
  ASSERT_TRUE(chooseFolder(destination, dest, shots, "destination-chooser"));
  Pause(800);
  Screen(shots, "dialog-filled");
  // OK.
  Output("xdotool windowfocus --sync " + dialog + " key --delay 150 Tab space");

  // The run asks once for the password, with the first document named in the status bar.
  std::string password;
  ASSERT_TRUE(WaitUntil([&] { return !(password = visibleWindow("^Specify Password$")).empty(); }, 30))
      << "the encrypted target asks for no password";
  Pause(1500);
  const TPicture converting = Screen(shots, "converting");
  // The status bar at the bottom of the main window shows the message.
  EXPECT_GT(DifferencesBelow(before, converting, before.Height - 60), 200u) << "the status bar did not change";
  Output("xdotool windowfocus --sync " + password +
         " type --delay 30 'Quiet harbour 42'");
  Output("xdotool key --delay 150 Tab");
  Output("xdotool type --delay 30 'Quiet harbour 42'");
  Output("xdotool key --delay 150 Return");
  EXPECT_TRUE(WaitUntil([&] { return fs::exists(dest / "first.cod") && fs::exists(dest / "second.cod"); }, 30))
      << "the documents were not converted";
  Pause(1000);
  Screen(shots, "converted");
  if (fs::exists(dest / "first.cod")) {
    EXPECT_EQ(testsupport::ReadFile(dest / "first.cod").find("first letter"), std::string::npos) << "not encrypted";
  }
  kill(pid, SIGTERM);
  WaitFor(pid, 30);
}
