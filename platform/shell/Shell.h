#pragma once
// Shell services: opening documents and addresses with the desktop's
// associated program.
//
// On Linux "open" hands the target to xdg-open, started with an argument
// vector through posix_spawn; no shell ever parses the target.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/WinUser.h"

// Results of ShellExecuteA at or below 32 are errors.
constexpr std::intptr_t SE_ERR_FNF = 2;            // file not found
constexpr std::intptr_t SE_ERR_PNF = 3;            // path not found
constexpr std::intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr std::intptr_t SE_ERR_OOM = 8;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;       // no program to open it with
// The value ShellExecuteA returns on success (any value above 32 means success).
constexpr std::intptr_t SHELL_EXECUTE_OK = 42;

// Opens File with the desktop's program for it. Operation must be "open" or
// empty (other verbs give SE_ERR_NOASSOC). Parameters must be empty: the
// program never passes arguments to a launched program. Directory, when set,
// is the launcher's working folder (relative file names are taken from it).
// ShowCmd is accepted for the interface's sake and ignored. A local file (or a
// "file:" URL of this machine) that does not exist gives SE_ERR_FNF; a
// launcher that cannot be started gives SE_ERR_NOASSOC. Returns at once: the
// launcher runs detached and is reaped in the background.
std::intptr_t ShellExecuteA(void* Wnd, const char* Operation, const char* File, const char* Parameters,
                            const char* Directory, int ShowCmd);

// Whether File is an address with a scheme ("https://...", "mailto:...",
// "file:///...") rather than a local path. A one-letter scheme is a drive
// letter, not a scheme.
bool ShellTargetHasScheme(const std::string& File);

// Starts a program with an argument vector (Argv[0] is looked up on PATH) in
// the working folder Directory (empty: the current one) and returns at once.
// Returns 0 or the errno of the failure.
using TShellSpawner = std::function<int(const std::vector<std::string>& Argv, const std::string& Directory)>;
// Replaces the spawner (tests put one in that records instead of running);
// returns the previous one. An empty function restores the real spawner.
TShellSpawner SetShellSpawner(TShellSpawner Spawner);
// Starts Argv through the spawner in force (the real one unless a test put
// another in); 0 or the errno of the failure.
int SpawnProgram(const std::vector<std::string>& Argv, const std::string& Directory);
// The real spawner: posix_spawnp with the process's environment and none of
// its descriptors beyond the standard three; the child is reaped by a
// background thread.
int SpawnDetached(const std::vector<std::string>& Argv, const std::string& Directory);
// Runs a tool with an argument vector (Argv[0] looked up on PATH), waits for
// it and returns its exit status (-1 when it could not be started or was
// killed); Output receives its standard output, at most 1 MiB. The tool's
// standard input and error go to /dev/null. The test spawner is not used:
// the tool always runs.
int RunProgramWithOutput(const std::vector<std::string>& Argv, std::string& Output);

// ---- the desktop's task bar ------------------------------------------------------
// SHAppBarMessage with ABM_GETSTATE and ABM_GETTASKBARPOS. The panels of a
// Linux desktop do not tell whether they hide themselves: the state is
// always ABS_ALWAYSONTOP (never ABS_AUTOHIDE). The position is the edge of
// the primary monitor where its work area leaves room for a panel (the bottom
// edge when none does), with that strip as the rectangle.
struct APPBARDATA {
  DWORD cbSize;
  HWND hWnd;
  UINT uCallbackMessage;
  UINT uEdge;
  RECT rc;
  LPARAM lParam;
};
constexpr DWORD ABM_GETSTATE = 0x00000004;
constexpr DWORD ABM_GETTASKBARPOS = 0x00000005;
constexpr UINT_PTR ABS_AUTOHIDE = 0x0000001;
constexpr UINT_PTR ABS_ALWAYSONTOP = 0x0000002;
constexpr UINT ABE_LEFT = 0;
constexpr UINT ABE_TOP = 1;
constexpr UINT ABE_RIGHT = 2;
constexpr UINT ABE_BOTTOM = 3;
// Other messages answer 0.
UINT_PTR SHAppBarMessage(DWORD Message, APPBARDATA* Data);
