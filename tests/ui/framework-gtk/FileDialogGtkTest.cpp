// The file dialogs on the GTK back end under Xvfb: the desktop's chooser
// comes up over the program, a path typed into its location field after
// Ctrl+L is confirmed with Enter and comes back as the dialog's file name; a
// name typed for saving gets the default extension and, when the file
// exists, the question whether to replace it. The plain notice is GTK's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/ProgramUnderX.h"
#include "tests/support/TestSupport.h"
#include "ui/framework/dialogs/Dialogs.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/Form.h"

namespace {

std::string Shell(const std::string& Command) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string ShotPath(const char* Name) {
  const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
  return (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / Name).string();
}

// Asks the UI thread (which runs the dialog's loop) for a screenshot.
std::atomic<int> shotState{0};  // 1 asked, 2 taken
std::string shotFile;
int ticks = 0;
void ShotTimer(HWND, UINT, UINT_PTR, DWORD) {
  if (shotState == 1) {
    SaveScreenScreenshot(shotFile);
    shotState = 2;
  }
  // A chooser that never took the keys: give up after half a minute (the
  // dialog's loop ends as cancelled).
  if (++ticks == 600) PostQuitMessage(0);
}

class FileDialogGtk : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGtkBackend();
    ASSERT_STREQ(CurrentBackend().Name(), "gtk");
    InitControlsModule();
    form = new TForm(nullptr);
    form->SetBounds(80, 80, 400, 300);
    form->SetText("Quillora");
    App->MainForm = form;
    form->Show();
    PumpPendingMessages();
    shotState = 0;
    ticks = 0;
  }
  void TearDown() override {
    form->Free();
    DoneControlsModule();
    PumpPendingMessages();
  }
  TForm* form = nullptr;
};

// The window of this process with that title, activated and taking the
// keys; empty when none came up.
std::string ActivateWindow(const std::string& Title) {
  const std::string win = testsupport::WaitForWindow(getpid(), Title, 30);
  if (win.empty()) return win;
  Shell("xdotool windowactivate --sync " + win + " 2>/dev/null; xdotool windowfocus --sync " + win);
  testsupport::WaitForFocus(win, 5);
  return win;
}

// The ids of this process's shown windows, a line each.
std::string ShownWindows() {
  return Shell("xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null");
}

// Where the pictures the waits take go.
std::filesystem::path StepShots() { return std::filesystem::path(ShotPath("")).parent_path(); }

// Takes a screenshot on the UI thread and waits for it.
void Screenshot(const char* Name) {
  shotFile = ShotPath(Name);
  shotState = 1;
  for (int i = 0; i < 100 && shotState != 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

TEST_F(FileDialogGtk, APathTypedAfterCtrlLComesBackAsTheFileName) {
  const std::string folder = testsupport::TempDir("file-dialog-gtk").string();
  const std::string wanted = folder + "/Letter to Ann.rtf";
  std::ofstream(wanted) << "{\\rtf1 }";
  shotFile = ShotPath("quillora-open-dialog-gtk.png");

  TOwned<TOpenDialog> dialog(new TOpenDialog(nullptr));
  dialog->Title = "Open a document";
  dialog->Filter = "Rich Text Format|*.rtf|All files|*.*";
  dialog->WriteInitialDir(folder);
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ShotTimer);

  // The user's part, in another thread while this one runs the dialog.
  auto user = std::async(std::launch::async, [&] {
    const std::string chooser = ActivateWindow("Open a document");
    if (chooser.empty()) return std::string("no chooser window");
    const testsupport::TPicture shown = testsupport::SettledWindow(StepShots(), "open-dialog-shown", chooser);
    Shell("xdotool key --clearmodifiers ctrl+l");
    bool located = false;
    testsupport::ChangedWindow(StepShots(), "open-dialog-location", chooser, shown, &located);
    if (!located) return std::string("Ctrl+L showed no location field");
    Shell("xdotool type --delay 5 '" + wanted + "'");
    // The path typed in full and the chooser's completion done.
    testsupport::SettledWindow(StepShots(), "open-dialog-typed", chooser);
    Screenshot("quillora-open-dialog-gtk.png");
    Shell("xdotool key --clearmodifiers Return");
    return std::string();
  });

  const bool chosen = dialog->Execute();
  const std::string problem = user.get();
  KillTimer(nullptr, timer);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog->FileName, wanted);
  EXPECT_EQ(dialog->FilterIndex, 1);
  std::printf("screenshot: %s\n", shotFile.c_str());
}

TEST_F(FileDialogGtk, ASavedNameGetsTheExtensionAndTheReplaceQuestion) {
  const std::string folder = testsupport::TempDir("save-dialog-gtk").string();
  const std::string existing = folder + "/notes.rtf";
  std::ofstream(existing) << "{\\rtf1 }";
  TOwned<TSaveDialog> dialog(new TSaveDialog(nullptr));
  dialog->Title = "Save the document";
  dialog->Filter = "Rich Text Format|*.rtf";
  dialog->DefaultExt = "rtf";
  dialog->Options |= OpenOption(ofOverwritePrompt);
  dialog->WriteInitialDir(folder);
  dialog->Area = std::make_unique<TFileDialogArea>();
  dialog->Area->ComboLabel = u"_Encoding:";
  dialog->Area->ComboItems = {u"Western", u"UTF-8"};
  dialog->Area->ComboIndex = 1;
  dialog->Area->CheckLabel = u"_Keep a backup";
  dialog->Area->Checked = true;
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, ShotTimer);
  auto user = std::async(std::launch::async, [&] {
    const std::string chooser = ActivateWindow("Save the document");
    if (chooser.empty()) return std::string("no chooser window");
    // The name field has the focus and holds nothing yet.
    Shell("xdotool type --delay 5 notes");
    testsupport::SettledWindow(StepShots(), "save-dialog-typed", chooser);
    // The question comes in a window of its own, over the chooser (the
    // name's completion list, shown now, may go meanwhile).
    const std::string shown = ShownWindows();
    Shell("xdotool key --clearmodifiers Return");
    if (!testsupport::WaitUntil(
            [&] {
              std::istringstream now(ShownWindows());
              for (std::string id; std::getline(now, id);)
                if (shown.find(id + "\n") == std::string::npos) return true;
              return false;
            },
            30))
      return std::string("no question whether to replace the file");
    testsupport::SettledScreen(StepShots(), "save-dialog-question");
    Screenshot("quillora-save-replace-gtk.png");
    // "Yes" replaces the file.
    Shell("xdotool key --clearmodifiers alt+y");
    return std::string();
  });
  const bool chosen = dialog->Execute();
  const std::string problem = user.get();
  KillTimer(nullptr, timer);
  EXPECT_EQ(problem, "");
  EXPECT_TRUE(chosen);
  EXPECT_EQ(dialog->FileName, existing);
  EXPECT_EQ(dialog->Area->ComboIndex, 1);
  EXPECT_TRUE(dialog->Area->Checked);
  std::printf("screenshot: %s\n", shotFile.c_str());
}

TEST_F(FileDialogGtk, ThePlainNoticeIsAnsweredWithEnter) {
  auto user = std::async(std::launch::async, [&] {
    if (ActivateWindow("Quillora notice").empty()) return std::string("no notice window");
    Shell("xdotool key --clearmodifiers Return");
    return std::string();
  });
  EXPECT_EQ(MessageBoxW(form->Handle, u"The disk is full.", u"Quillora notice", MB_OK), IDOK);
  EXPECT_EQ(user.get(), "");
}
