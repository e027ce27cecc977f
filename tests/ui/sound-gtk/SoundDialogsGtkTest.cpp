// The About box and the Sounds dialog shown on the GTK back end under Xvfb:
// each is screenshotted once it is up and painted, then closed by its close
// box. The Sounds dialog shows the built-in scheme, so its list has marks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/utils/Utils.h"
#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "ui/dialogs/about/About.h"
#include "ui/dialogs/sound/SoundSettings.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/sound/Sounds.h"

namespace {

std::string shotPath(const char* Name) {
  const char* dir = std::getenv("QUILLORA_SCREENSHOT_DIR");
  return (std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / Name).string();
}

// Runs Show (a modal dialog); once a form of class T is up, active and
// painted, its screenshot goes to File and the form is closed.
template <class T>
bool screenshotWhileShown(const std::string& File, const std::function<void()>& Show) {
  bool taken = false;
  int settled = 0;
  App->OnIdle = [&] {
    for (TForm* f : App->Forms) {
      auto* form = dynamic_cast<T*>(f);
      if (!form || !form->Visible || (GetQueueStatus(QS_PAINT) & QS_PAINT)) continue;
      if (GetActiveWindow() != form->Handle) continue;
      if (++settled < 10) return;
      if (!taken) taken = SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), File);
      PostMessageW(form->Handle, WM_CLOSE, 0, 0);
    }
  };
  const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  Show();
  App->OnIdle = nullptr;
  KillTimer(nullptr, tick);
  return taken;
}

}  // namespace

TEST(SoundDialogsGtk, AboutAndSoundsAreShownAndClosedByTheirCloseBox) {
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  SetCommandLineArgs({"-dls"});

  const std::string aboutShot = shotPath("quillora-about-box.png");
  EXPECT_TRUE(screenshotWhileShown<TAboutForm>(aboutShot, [] { ShowAboutDialog(); }));
  EXPECT_GT(std::filesystem::file_size(aboutShot), 1000u);
  std::printf("screenshot: %s\n", aboutShot.c_str());

  CreateSoundManager();
  ASSERT_TRUE(WriteBasicSchemeWhenMissing());
  GetSoundManager()->Settings.SchemeFile = BasicSchemeName;
  GetSoundManager()->Settings.DisabledEvents = {220};
  const std::string soundsShot = shotPath("quillora-sounds-dialog.png");
  EXPECT_TRUE(screenshotWhileShown<TSoundSettingsForm>(soundsShot, [] { ShowSoundSettingsDialog(); }));
  EXPECT_GT(std::filesystem::file_size(soundsShot), 1000u);
  std::printf("screenshot: %s\n", soundsShot.c_str());
  // Closed by its close box: Cancel, so the settings are those it opened with.
  EXPECT_EQ(GetSoundManager()->Settings.SchemeFile, BasicSchemeName);
  FreeSoundManager();

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
  SetCommandLineArgs({});
}
