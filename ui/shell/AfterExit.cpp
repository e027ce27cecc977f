// The restart after exit (see AfterExit.h).
#include "ui/shell/AfterExit.h"

#include <unistd.h>

#include <climits>
#include <optional>

#include "core/settings/OptionsHolder.h"
#include "core/ui/Folders.h"
#include "core/utils/Utils.h"
#include "platform/shell/Shell.h"
#include "ui/commands/ToolCommands.h"
#include "ui/shell/MainForm.h"

namespace {

// Holds the arguments of one restart until the main window has closed, then starts the running
// executable again with them. The close hook empties it when the window refuses to close, so a
// later ordinary exit starts nothing.
std::optional<std::vector<std::string>> queued;

}  // namespace

std::string OwnProgramFile() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  // readlink adds no terminating zero, so the count sets the length; a failure gives an empty
  // name.
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

void QueueRunAfterExit(const std::vector<std::string>& Arguments) { queued = Arguments; }

void ClearRunAfterExit() { queued.reset(); }

bool RunAfterExitQueued() { return queued.has_value(); }

bool RunQueuedAfterExit() {
  if (!queued) return false;
  std::vector<std::string> argv{OwnProgramFile()};
  argv.insert(argv.end(), queued->begin(), queued->end());
  // Emptied before the start, so a second call does not repeat a failed one.
  queued.reset();
  if (argv[0].empty()) return false;
  return SpawnProgram(argv, std::string()) == 0;
}

std::string CurrentSettingsIniFile() {
  if (FindSwitchArg("dss")) return std::string();
  // ssi forces the settings file, ssr only cancels the portable default, and dss above overrides
  // both.
  if (FindSwitchArg("ssi") || (!FindSwitchArg("ssr") && IsPortableInstallation()))
    return TOptionsHolder::SettingsFileName();
  return std::string();
}

void InstallAfterExitHooks() {
  TToolCommandHooks& h = ToolCommandHooks();
  h.CloseMainWindow = [] {
    TMainForm* m = GetMainForm();
    if (!m) return false;
    m->Close();
    if (!m->CloseAccepted) ClearRunAfterExit();
    return m->CloseAccepted;
  };
  h.RunAfterExit = QueueRunAfterExit;
  h.SettingsIniFile = CurrentSettingsIniFile;
}
