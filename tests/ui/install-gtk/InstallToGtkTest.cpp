// The installation dialog on the GTK back end under Xvfb: with a memory
// stick in the (scripted) mount table, Next shows the destination page with
// the stick chosen, its folders listed and the folder to make in the edit;
// the page is screenshotted and the dialog closed by its close box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/utils/Utils.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/InProcessX.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/update/DriveControls.h"
#include "ui/dialogs/update/InstallToForm.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/forms/App.h"

namespace fs = std::filesystem;

TEST(InstallToGtk, TheDestinationPageShowsTheStickAndItsFolders) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  SetCommandLineArgs({"-dls"});
  const fs::path root = testsupport::TempDir("install-gtk");
  const std::string stick = (root / "media/STICK").string(), disk = (root / "disk").string();
  for (const char* sub : {"Documents", "Music", "Backups/2026"}) fs::create_directories(fs::path(stick) / sub);
  fs::create_directories(disk);
  DriveSource().MountTable = [&] {
    return "/dev/sda1 " + disk + " ext4 rw 0 0\n/dev/sdb1 " + stick + " vfat rw 0 0\n";
  };
  DriveSource().DriveType = [](const TMountEntry& M) { return M.Device == "/dev/sdb1" ? DRIVE_REMOVABLE : DRIVE_FIXED; };

  const std::string shot = testsupport::ShotPath("quillora-install-destination.png");
  bool taken = false;
  int settled = 0;
  bool next = false;
  std::string edit;
  App->OnIdle = [&] {
    for (TForm* f : App->Forms) {
      auto* form = dynamic_cast<TInstallToForm*>(f);
      if (!form || !form->Visible || (GetQueueStatus(QS_PAINT) & QS_PAINT)) continue;
      if (GetActiveWindow() != form->Handle) continue;
      if (++settled < 10) return;
      if (!next) {
        form->NextBtnClick(nullptr);
        next = true;
        settled = 0;
        return;
      }
      if (!taken) {
        edit = form->DestDirEdt->GetText();
        taken = SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), shot);
      }
      PostMessageW(form->Handle, WM_CLOSE, 0, 0);
    }
  };
  const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  RunInstallToDialog();
  App->OnIdle = nullptr;
  KillTimer(nullptr, tick);
  EXPECT_TRUE(taken);
  EXPECT_EQ(edit, stick + "/Quillora");
  EXPECT_GT(fs::file_size(shot), 1000u);
  std::printf("screenshot: %s\n", shot.c_str());

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
  SetCommandLineArgs({});
}
