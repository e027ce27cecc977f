#pragma once
// A restart queued for after the program has ended: the program's own file
// (never a path from settings) started again with an argument vector once
// the main window has closed and everything was saved. "Load from File..."
// of the options and "Factory settings" queue one; a close that the user
// refuses clears the queue.
#include <string>
#include <vector>

// The file of the running program.
std::string OwnProgramFile();
void QueueRunAfterExit(const std::vector<std::string>& Arguments);
void ClearRunAfterExit();
bool RunAfterExitQueued();
// Starts the queued restart, if any (through SpawnProgram) and clears the
// queue; false when nothing was queued or the start failed.
bool RunQueuedAfterExit();
// The settings file this instance writes its settings to on exit ("" when
// they go elsewhere or are not saved).
std::string CurrentSettingsIniFile();
// Fills the tool commands' hooks: closing the main window, the restart, the
// settings file.
void InstallAfterExitHooks();
