// Restarts with a recording spawner: "Load from File..." answered Yes queues
// the program's own file with ["-lsi", "-sfn", file] for after exit and No
// queues nothing; the factory settings' test copy gets ["-dls", "-dss"] and
// the switch needs a Yes; a queued restart runs once; a test copy already
// running is brought forward instead of a second one started.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/settings/Options.h"
#include "core/ui/MessageBox.h"
#include "core/ui/Scaling.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/shell/Shell.h"
#include "platform/window/SingleInstance.h"
#include "tests/support/RecordingHost.h"
#include "tests/ui/shell/ShellFixture.h"
#include "ui/commands/ToolCommands.h"
#include "ui/dialogs/options/FactorySettings.h"
#include "ui/dialogs/options/OptEdFrm.h"
#include "ui/framework/controls/GraphicControls.h"
#include "ui/framework/forms/App.h"
#include "ui/shell/AfterExit.h"
#include "ui/shell/ColorPalette.h"
#include "ui/shell/Instance.h"

namespace {

class Restart : public ::testing::Test {
 protected:
  void SetUp() override {
    // A runtime folder of this test's own: tests run side by side and the
    // markers of running instances live there.
    char pattern[] = "/tmp/quillora-restart-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Runtime = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    OldRuntime = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("XDG_RUNTIME_DIR", Runtime.c_str(), 1);
    SetBackend(std::make_unique<THeadlessBackend>());
    FormTextHeight = 0;
    SetInterfaceTextHeight(DesignTextHeight);
    InitControlsModule();
    RegisterColorPalComboBox();
    Previous = SetMessageBoxHost(&Host);
    SetShellSpawner([this](const std::vector<std::string>& Argv, const std::string&) {
      Spawned.push_back(Argv);
      return 0;
    });
    ToolCommandHooks().CloseMainWindow = [this] { return CloseAccepted; };
    ToolCommandHooks().RunAfterExit = QueueRunAfterExit;
  }
  void TearDown() override {
    while (App && !App->Forms.empty()) App->Forms.back()->Free();
    ToolCommandHooks().CloseMainWindow = nullptr;
    ToolCommandHooks().RunAfterExit = nullptr;
    ClearRunAfterExit();
    SetShellSpawner(nullptr);
    SetMessageBoxHost(Previous);
    DoneControlsModule();
    if (OldRuntime)
      setenv("XDG_RUNTIME_DIR", OldRuntime->c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    std::error_code ignored;
    std::filesystem::remove_all(Runtime, ignored);
  }
  std::string Runtime;
  std::optional<std::string> OldRuntime;
  testsupport::TRecordingHost Host{mrYes};
  TMessageBoxHost* Previous = nullptr;
  std::vector<std::vector<std::string>> Spawned;
  bool CloseAccepted = true;
};

}  // namespace

TEST_F(Restart, LoadFromFileRestartsTheOwnProgramOnceAfterExit) {
  const std::string file = "/tmp/odd \"name\".ini";
  struct {
    TModalResult Answer;
    bool Closes, Queued;
  } cases[] = {{mrNo, true, false}, {mrYes, false, false}, {mrYes, true, true}};
  for (const auto& c : cases) {
    Host.Answer = c.Answer;
    CloseAccepted = c.Closes;
    auto* form = CreateForm<TOptionsEditorForm>(nullptr);
    form->ModalResult = 0;
    form->LoadSettingsFrom(file);
    EXPECT_EQ(form->ModalResult, c.Answer == mrYes ? 2 : 0);
    form->Free();
    EXPECT_EQ(RestartOnPendingSettings(), c.Queued);
    EXPECT_EQ(RunAfterExitQueued(), c.Queued);
    EXPECT_TRUE(Spawned.empty());  // nothing starts before the program has ended
    EXPECT_EQ(RunQueuedAfterExit(), c.Queued);
    if (c.Queued) {
      ASSERT_EQ(Spawned.size(), 1u);
      EXPECT_EQ(Spawned[0], (std::vector<std::string>{OwnProgramFile(), "-lsi", "-sfn", file}));
    }
    EXPECT_FALSE(RunQueuedAfterExit());
    Spawned.clear();
  }
}

TEST_F(Restart, FactorySettingsStartATestCopyOrAskToSwitch) {
  auto* form = CreateForm<TFactSettingsForm>(nullptr);
  EXPECT_EQ(form->HelpId, 233000);
  form->TestBtnClick(nullptr);
  ASSERT_EQ(Spawned.size(), 1u);
  EXPECT_EQ(Spawned[0], (std::vector<std::string>{OwnProgramFile(), "-dls", "-dss"}));
  Host.Answer = mrNo;
  form->ModalResult = 0;
  form->SwitchBtnClick(nullptr);
  EXPECT_EQ(form->ModalResult, 0);
  Host.Answer = mrYes;
  form->SwitchBtnClick(nullptr);
  EXPECT_EQ(form->ModalResult, FactorySettingsChosen);
  EXPECT_EQ(Host.Shown.back(), "Are you sure that you want to switch to factory settings of Quillora?");
  form->Free();
  // What 647 queues: the factory settings, over the ini file when there is one.
  EXPECT_EQ(FactorySettingsArguments(""), std::vector<std::string>{"-dls"});
  EXPECT_EQ(FactorySettingsArguments("/s/Q.ini"), (std::vector<std::string>{"-dls", "-ssi", "-sfn", "/s/Q.ini"}));
}

TEST_F(Restart, FactorySettingsRefuseWhileAnotherInstanceRuns) {
  const std::string dir = InstanceMarkerFolder();
  if (dir.empty()) GTEST_SKIP() << "no private runtime folder";
  ASSERT_TRUE(MarkRunningInstance());
  EXPECT_EQ(CountRunningInstances(), 1);
  // Another instance: a marker whose lock is held. A marker left behind by
  // an instance that ended holds none and is cleared away.
  const std::string other = dir + "/other-instance", stale = dir + "/ended-instance";
  const int fd = open(other.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  close(open(stale.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
  EXPECT_EQ(CountRunningInstances(), 2);
  EXPECT_FALSE(std::filesystem::exists(stale));
  auto* form = CreateForm<TFactSettingsForm>(nullptr);
  Host.Answer = mrYes;
  form->ModalResult = 0;
  form->SwitchBtnClick(nullptr);
  EXPECT_EQ(form->ModalResult, 0);
  ASSERT_FALSE(Host.Shown.empty());
  EXPECT_EQ(Host.Shown.back(), "Please close other running instances of Quillora.");
  // Once it has ended the switch asks as usual.
  close(fd);
  unlink(other.c_str());
  form->SwitchBtnClick(nullptr);
  EXPECT_EQ(form->ModalResult, FactorySettingsChosen);
  form->Free();
  UnmarkRunningInstance();
  EXPECT_EQ(CountRunningInstances(), 0);
}

// The started program with a real test copy of it running beside.
TEST_F(ShellTest, ARunningTestCopyIsBroughtForwardInsteadOfASecondOne) {
  // Both instances must name the same display for their sockets.
  const char* backend = std::getenv("QUILLORA_BACKEND");
  const std::optional<std::string> oldBackend = backend ? std::optional<std::string>(backend) : std::nullopt;
  setenv("QUILLORA_BACKEND", "headless", 1);
  struct TRestoreBackend {
    std::optional<std::string> Old;
    ~TRestoreBackend() {
      if (Old) setenv("QUILLORA_BACKEND", Old->c_str(), 1);
      else unsetenv("QUILLORA_BACKEND");
    }
  } restoreBackend{oldBackend};
  ASSERT_TRUE(Start({"-dss", "-n"}));
  if (OwnInstanceSocketPath().empty()) GTEST_SKIP() << "no private runtime folder";
  std::vector<std::vector<std::string>> spawned;
  SetShellSpawner([&](const std::vector<std::string>& Argv, const std::string&) {
    spawned.push_back(Argv);
    return 0;
  });
  struct TRestoreSpawner {
    ~TRestoreSpawner() { SetShellSpawner(nullptr); }
  } restoreSpawner;
  EXPECT_FALSE(FindOtherInstance(3)) << "this instance is not asked about itself";
  // The programs started here end with the test, also when it stops early.
  const std::function<void(int)> endProgram = [this](int Pid) {
    kill(Pid, SIGTERM);
    PumpUntilExit(Pid, 10000);
  };
  struct TEnded {
    const std::function<void(int)>& EndProgram;
    int Pid = -1;
    void End() {
      if (Pid > 0) EndProgram(Pid);
      Pid = -1;
    }
    ~TEnded() { End(); }
  };

  // An ordinary second instance is no test copy.
  TEnded plain{endProgram, Spawn({"-dss"}, {})};
  ASSERT_GT(plain.Pid, 0);
  ASSERT_TRUE(PumpUntil([] { return OtherInstanceSockets().size() == 1; }));
  EXPECT_FALSE(FindOtherInstance(3));
  plain.End();

  TEnded copy{endProgram, Spawn({"-dls", "-dss"}, {})};
  ASSERT_GT(copy.Pid, 0);
  ASSERT_TRUE(PumpUntil([] { return OtherInstanceSockets().size() == 1; }));
  auto* form = CreateForm<TFactSettingsForm>(nullptr);
  form->TestBtnClick(nullptr);
  EXPECT_TRUE(spawned.empty()) << "the running copy came forward";

  // Once it has ended, the button starts one.
  copy.End();
  form->TestBtnClick(nullptr);
  ASSERT_EQ(spawned.size(), 1u);
  EXPECT_EQ(spawned[0], (std::vector<std::string>{OwnProgramFile(), "-dls", "-dss"}));
  form->Free();
}
