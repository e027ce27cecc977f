// The message dialog shown on the GTK back end under Xvfb: a question with
// Yes, No and Cancel is answered by typing the access key of No, as a user
// would. A screenshot of the dialog is kept.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "core/ui/MessageBox.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/framework/forms/MessageDlg.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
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

}  // namespace

TEST(MessageDlgGtk, AQuestionIsAnsweredByAnAccessKey) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  InstallMessageDialog();

  // Once the dialog is painted: a screenshot, then xdotool finds it by its
  // caption, activates it and types "n" (the access key of "&No").
  const std::string shot = ShotPath("quillora-message-dialog.png");
  bool shotTaken = false;
  int settled = 0;  // idle turns since the dialog was up and painted
  std::future<std::string> typing;
  App->OnIdle = [&] {
    for (TForm* f : App->Forms) {
      auto* d = dynamic_cast<TMessageDlgForm*>(f);
      if (!d || !d->Visible || GetActiveWindow() != d->Handle || (GetQueueStatus(QS_PAINT) & QS_PAINT)) continue;
      // The desktop shows what was painted a moment later.
      if (++settled < 10) return;
      if (!shotTaken) shotTaken = SaveSurfaceScreenshot(SurfaceOfWindow(d->Handle), shot);
      if (!typing.valid()) {
        typing = std::async(std::launch::async, [] {
          return Shell("xdotool search --sync --name 'Quillora message test' windowfocus --sync key n");
        });
      } else if (typing.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready && ++settled > 200) {
        // xdotool is done and the dialog is still up: fail instead of waiting forever.
        PostMessageW(d->Handle, WM_CLOSE, 0, 0);
      }
    }
  };
  // Keeps the loop turning while xdotool runs in the other thread.
  const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  MessageRequest.Caption = "Quillora message test";
  const TModalResult result = ShowMessageBox("Document \"Letter.rtf\" has been modified. Save changes?", mkConfirmation,
                                             mbYesNoCancel);
  App->OnIdle = nullptr;
  KillTimer(nullptr, tick);
  EXPECT_EQ(result, mrNo);
  EXPECT_TRUE(shotTaken);
  if (shotTaken) std::printf("screenshot: %s\n", shot.c_str());
  if (typing.valid()) typing.get();

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}
