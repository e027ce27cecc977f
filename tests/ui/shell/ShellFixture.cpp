/*
 * Runs the program's start-up, message handling and shutdown inside the test process, with the
 * hook records and the working folder put back afterwards. Setup copies those records, points the
 * home and runtime folders into one temporary folder, and installs a fresh headless back end and
 * the message-box host, all before a test calls Start. Teardown stops the program first and only
 * then takes away the host, the hooks and the folder, since the shutdown may still use them. The
 * waiting helpers keep handling messages while they poll, so a spawned copy of the program can be
 * waited for without blocking this one.
 */
#include "tests/ui/shell/ShellFixture.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "core/settings/OptionsHolder.h"
#include "core/text/Colors.h"
#include "core/texts/UITexts.h"
#include "core/ui/Folders.h"
#include "core/ui/MessageBox.h"
#include "document/layout/ViewServices.h"
#include "document/model/DocObjects.h"
#include "document/model/DocServices.h"
#include "document/model/Field.h"
#include "document/model/Section.h"
#include "files/FileServices.h"
#include "operations/EditingServices.h"
#include "operations/LocationPreview.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowExtras.h"
#include "ui/commands/CommandHooks.h"
#include "ui/commands/CommandRunners.h"
#include "ui/commands/FileCommands.h"
#include "ui/commands/HotKeyDialogs.h"
#include "ui/commands/HotKeys.h"
#include "ui/commands/ParamCommands.h"
#include "ui/docwindow/DocFormHooks.h"
#include "ui/docwindow/FastNavigation.h"
#include "ui/docwindow/SpellcheckQuery.h"
#include "ui/framework/controls/FrameworkHooks.h"
#include "ui/framework/widgets/Menus.h"
#include "ui/shell/DocDispatcher.h"
#include "ui/shell/MainForm.h"
#include "ui/shell/ShellFeatures.h"
#include "ui/shell/Startup.h"
#include "ui/shell/StatusBarHooks.h"
#include "ui/shell/passes/PassHooks.h"

namespace {
// Gives Record back as it is now when the returned call runs.
template <typename T>
std::function<void()> keep(T& Record) {
  // The copy is made when keep is called, but the record itself is held by reference, so it must
  // still exist when the call runs.
  return [&Record, saved = Record] { Record = saved; };
}
}  // namespace

extern char** environ;

void ShellTest::SetUp() {
  // The start-up fills these records (and chains some hooks to what it
  // finds there); the next test finds them as this one did.
  restorers_ = {keep(DocServices()),      keep(FileServices()),      keep(DocFormHooks()),
                keep(DocWindowHooks()),   keep(CommandHooks()),      keep(CommandRunners()),
                keep(FrameworkHooks()),   keep(MainFormHooks()),     keep(MenuHooks()),
                keep(HotKeyHooks()),      keep(EditingServices()),   keep(OptionsHooks()),
                keep(PassHooks()),        keep(StartupHooks()),      keep(ParamCommandHooks()),
                keep(SectionServices()),  keep(HotKeyDialogHooks()), keep(ViewServices()),
                keep(PreviewServices()),  keep(DocObjectServices()), keep(ColorServices()),
                keep(FieldServices()),    keep(SpellcheckQuery()),   keep(StatusBarHooks()),
                keep(ShellFeatureHooks()), keep(FastNavHooks()),     keep(FileCommandHooks())};
  // With an error code a failure gives an empty path instead of throwing, and TearDown then skips
  // the way back.
  std::error_code cwd;
  workingDir_ = std::filesystem::current_path(cwd).string();
  // A private runtime folder: the instance socket of this test is its own.
  char tmpl[] = "/tmp/quillora-shell-run-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template must be a writable array and not
  // a literal.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  RuntimeDir = tmpl;
  setenv("XDG_RUNTIME_DIR", RuntimeDir.c_str(), 1);
  // A home and settings of its own: the templates folder and the settings
  // file the test writes are its own.
  HomeDir = RuntimeDir + "/home";
  std::filesystem::create_directories(HomeDir + "/config");
  setenv("HOME", HomeDir.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (HomeDir + "/config").c_str(), 1);
  setenv("XDG_DATA_HOME", (HomeDir + "/data").c_str(), 1);
  // Comes after the variables are set, so that folders looked up from here on can follow the new
  // home.
  ResetProgramFolders();
  RegUnloadUserHive();
  SetBackend(std::make_unique<THeadlessBackend>());
  Host.IsQuestion = [](const TMessageDlgInfo& M) { return (M.Buttons & MsgButton(mbYes)) != 0; };
  SetMessageBoxHost(&Host);
}

void ShellTest::TearDown() {
  Stop();
  // The host goes only after Stop, so messages shown during shutdown are still recorded.
  SetMessageBoxHost(nullptr);
  RegUnloadUserHive();
  for (const auto& restore : restorers_) restore();
  restorers_.clear();
  std::error_code ec;
  // The start-up moves to the folder documents were last opened from.
  if (!workingDir_.empty()) std::filesystem::current_path(workingDir_, ec);
  // HomeDir lies inside RuntimeDir, so this removes the home and the settings too. Errors go into
  // ec and do not fail the test.
  std::filesystem::remove_all(RuntimeDir, ec);
}

bool ShellTest::Start(const std::vector<std::string>& Args) {
  // A start that answers false leaves nothing for Stop to shut down.
  Started = StartProgram(Args);
  return Started;
}

void ShellTest::Pump() { PumpPendingMessages(); }

void ShellTest::Stop() {
  if (!Started) return;
  // Cleared first, so the Stop in TearDown does nothing after a test that already stopped the
  // program.
  Started = false;
  ShutdownProgram();
}

bool ShellTest::PumpUntil(const std::function<bool()>& Done, int Ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (std::chrono::steady_clock::now() < end) {
    PumpPendingMessages();
    if (Done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last round after the deadline, so even a limit of 0 ms handles the waiting messages and
  // asks Done once.
  PumpPendingMessages();
  return Done();
}

int ShellTest::Spawn(const std::vector<std::string>& Args, const std::vector<std::string>& Environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& change : Environment) {
    const std::string name = change.substr(0, change.find('='));
    // The name is compared together with its "=", so a change to HOME does not remove HOMEDIR. A
    // change without "=" is all name and only removes; one with "=" is then added, so the last
    // change to a name wins.
    std::erase_if(env, [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  std::string program = QUILLORA_PROGRAM;
  std::vector<std::string> args = Args;
  // These arrays only point into program, args and env, which must not change or go away before
  // the spawn call.
  std::vector<char*> argv{program.data()}, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  return pid;
}

int ShellTest::PumpUntilExit(int Pid, int Ms) {
  int status = 0;
  // The successful waitpid also reaps the child and fills status. PumpUntil returns at the first
  // true, so the child is not waited for twice.
  bool ended = PumpUntil([&] { return waitpid(Pid, &status, WNOHANG) == Pid; }, Ms);
  if (!ended) {
    kill(Pid, SIGKILL);
    waitpid(Pid, &status, 0);
    return -1;
  }
  // A child ended by a signal answers 128 plus its number, as shells do: signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
