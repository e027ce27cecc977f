// "Check for Updates" on the GTK back end under Xvfb: the update server is one
// on 127.0.0.1 that the test starts, whose certificate only this test trusts.
// Continue fetches the information, the dialog shows the page of the newest
// version with what changed, and the page is screenshotted before the dialog
// is closed by its close box.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/backend/gtk/GtkBackend.h"
#include "platform/window/WindowExtras.h"
#include "tests/support/InProcessX.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/downloads/LocalHttpsServer.h"
#include "ui/dialogs/update/CheckUpdate.h"
#include "ui/framework/controls/Edits.h"
#include "ui/framework/controls/StdCtrls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/UpdateCheck.h"

namespace fs = std::filesystem;

// RunUpdateCheck holds control until the dialog closes, so the test works the dialog from inside,
// through App->OnIdle: one pass presses Continue, a later one reads and photographs the page and
// asks the form to close. What was seen is kept in locals and judged afterwards.
TEST(UpdateGtk, ContinueShowsTheNewestVersionFoundOnTheServer) {
  if (!TestCertificate().Made) GTEST_SKIP() << "the openssl tool is needed to make a certificate";
  RegisterGtkBackend();
  ASSERT_STREQ(CurrentBackend().Name(), "gtk");
  InitControlsModule();
  TTrustTestCertificate trust;
  TLocalHttpsServer server;
  ASSERT_TRUE(server.Running());
  TServedFile info;
  // The newest version stands last here, while the details are expected to name it first, so text
  // shown in the server's order would fail.
  info.Body =
      "[General]\r\nUpdate_Count=3\r\nUpdate_URL=files/setup.tar.gz\r\n"
      "[Update_1]\r\nVersion=3.2.13.0\r\nRelease_Date=20250101\r\nDetails=Older fixes\r\n"
      "[Update_2]\r\nVersion=3.2.15.0\r\nRelease_Date=20260301\r\nDetails=Faster saving||Fewer crashes\r\n"
      "[Update_3]\r\nVersion=3.2.16.0\r\nRelease_Date=20260401\r\nDetails=New spellcheckers\r\n";
  server.Serve("/update_quillora_en.txt", info);
  SetUpdateServerAddress(server.Url("/"));

  const std::string shot = testsupport::ShotPath("quillora-update-found.png");
  bool taken = false, continued = false;
  int settled = 0;
  std::string found, details;
  App->OnIdle = [&] {
    for (TForm* f : App->Forms) {
      auto* form = dynamic_cast<TCheckUpdateForm*>(f);
      // A form with painting still pending is passed over, so the screenshot does not catch it
      // half drawn.
      if (!form || !form->Visible || (GetQueueStatus(QS_PAINT) & QS_PAINT)) continue;
      if (GetActiveWindow() != form->Handle) continue;
      // The first nine idle passes only count and the tenth acts. Continue sets the count back to
      // 0, so the page it leads to gets ten passes of its own.
      if (++settled < 10) return;
      if (!continued) {
        form->ContinueBtnClick(nullptr);
        continued = true;
        settled = 0;
        return;
      }
      if (!taken) {
        found = form->NewVerFoundLbl->ReadVisible() ? form->NewVerFoundLbl->GetText() : std::string();
        details = form->DetailsMemo->GetText();
        taken = SaveSurfaceScreenshot(SurfaceOfWindow(form->Handle), shot);
      }
      // Posted, not sent: the close is handled after this handler has returned, not while the loop
      // is still walking App->Forms.
      PostMessageW(form->Handle, WM_CLOSE, 0, 0);
    }
  };
  // The timer's messages wake the message loop about every 20 ms, so idle passes keep coming when
  // nothing else happens.
  const UINT_PTR tick = SetTimer(nullptr, 0, 20, nullptr);
  RunUpdateCheck();
  // The handler holds references to this function's locals and must not outlive them.
  App->OnIdle = nullptr;
  KillTimer(nullptr, tick);
  SetUpdateServerAddress("");

  EXPECT_TRUE(continued);
  EXPECT_TRUE(taken);
  EXPECT_NE(found.find("Version 3.2.16.0 of Quillora is available."), std::string::npos) << found;
  EXPECT_LT(details.find("3.2.16.0"), details.find("3.2.15.0")) << details;
  // An assertion that stops the test, since front() below needs at least one request.
  ASSERT_FALSE(server.Seen().empty());
  EXPECT_EQ(server.Seen().front().Path, "/update_quillora_en.txt");
  EXPECT_GT(fs::file_size(shot), 1000u);
  std::printf("screenshot: %s\n", shot.c_str());

  while (App && !App->Forms.empty()) App->Forms.back()->Free();
  DoneControlsModule();
  PumpPendingMessages();
}
