/*
 * Starts other programs with posix_spawnp, and turns a document name or address into such a
 * launch. ShellExecuteA checks the target and passes it to xdg-open through the spawner in force,
 * which SpawnProgram uses for other argument vectors. The spawner is shared state: callers copy it
 * under its mutex and run the copy unlocked, or use SpawnDetached when it is empty.
 * RunProgramWithOutput bypasses it, since its caller needs the tool's output and exit status. The
 * task bar answers at the end are worked out from monitor geometry alone.
 */
#include "platform/shell/Shell.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

// POSIX leaves this declaration to the program; both spawn calls pass it on so that children get
// our environment.
extern char** environ;

namespace {

// Guards currentSpawner, and is held only while that is copied or replaced, never while a spawner
// runs.
std::mutex spawnerMutex;
TShellSpawner currentSpawner;

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // The loop ends at the first NUL of either string, so the two match only if both ended there:
  // "open" against "opens" compares NUL with "s" and fails.
  return *a == *b;
}

// The local path of a "file:" URL ("file:///p", "file://localhost/p",
// "file:/p"), percent-decoded and without its query and fragment (a "#" of
// the file's name is written "%23"); empty for another host or a bad escape.
std::string localPathOfFileURL(const std::string& url) {
  // The caller has already checked for the five characters "file:". In "file:/a#b" the "#" is at
  // 7, so 7 - 5 = 2 characters remain, "/a". Cutting before decoding lets "%23" survive as part of
  // a name.
  std::string rest = url.substr(5, url.find_first_of("?#") == std::string::npos ? std::string::npos
                                                                                 : url.find_first_of("?#") - 5);
  if (rest.compare(0, 2, "//") == 0) {
    // The search starts behind the two slashes. For "//localhost/p" it finds 11, so the host is
    // the 9 characters from 2 and rest becomes "/p".
    std::size_t slash = rest.find('/', 2);
    std::string host = rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
    if (!host.empty() && host != "localhost") return {};
    rest = slash == std::string::npos ? std::string() : rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return {};
  std::string out;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      out += rest[i];
      continue;
    }
    // Two hex digits must follow the "%". This check also means that std::stoi below has valid
    // input and does not throw.
    if (i + 2 >= rest.size() || !std::isxdigit(static_cast<unsigned char>(rest[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
      return {};
    }
    out += static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
    i += 2;
  }
  return out;
}

}  // namespace

bool ShellTargetHasScheme(const std::string& File) {
  // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":" ; one letter is a drive.
  if (File.empty() || !std::isalpha(static_cast<unsigned char>(File[0]))) return false;
  std::size_t i = 1;
  while (i < File.size() && (std::isalnum(static_cast<unsigned char>(File[i])) || File[i] == '+' || File[i] == '-' ||
                             File[i] == '.')) {
    ++i;
  }
  // "mailto:x" stops at 6 on the colon and passes; "C:\x" stops at 1 and fails the i >= 2 test;
  // "notes.txt" runs to its end without a colon.
  return i < File.size() && File[i] == ':' && i >= 2;
}

int SpawnDetached(const std::vector<std::string>& Argv, const std::string& Directory) {
  if (Argv.empty() || Argv[0].empty()) return EINVAL;
  std::vector<char*> args;
  args.reserve(Argv.size() + 1);
  // The pointers refer to the strings in Argv, which outlive the spawn call. The cast is needed
  // because posix_spawnp takes char* but does not modify the text.
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The change of folder happens in the child, so our own working folder stays the same.
  if (!Directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, Directory.c_str());
  // The launched program gets none of our descriptors: an inherited one would
  // keep open documents locked and sockets alive for as long as it runs.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  // The error comes back as the return value, not through errno.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc;
  // A child that is not waited for stays a zombie until we exit. The thread takes pid by value
  // because this function returns before the child ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return 0;
}

TShellSpawner SetShellSpawner(TShellSpawner Spawner) {
  std::lock_guard<std::mutex> lock(spawnerMutex);
  TShellSpawner old = std::move(currentSpawner);
  currentSpawner = std::move(Spawner);
  return old;
}

std::intptr_t ShellExecuteA(void* /*Wnd*/, const char* Operation, const char* File, const char* Parameters,
                            const char* Directory, int /*ShowCmd*/) {
  if (Operation && *Operation && !equalsNoCase(Operation, "open")) return SE_ERR_NOASSOC;
  if (Parameters && *Parameters) return SE_ERR_NOASSOC;
  std::string target = File ? File : "";
  std::string dir = Directory ? Directory : "";
  if (target.empty()) return SE_ERR_FNF;

  bool hasScheme = ShellTargetHasScheme(target);
  std::string localPath;
  if (!hasScheme) {
    localPath = target;
  } else if (target.size() > 5 && equalsNoCase(target.substr(0, 5).c_str(), "file:")) {
    // An empty result, as for another host, skips the file check below, and the URL goes to
    // xdg-open unchanged.
    localPath = localPathOfFileURL(target);
  }
  if (!localPath.empty()) {
    // A local file: it must exist, seen from the working folder.
    std::filesystem::path p(localPath);
    if (p.is_relative() && !dir.empty()) p = std::filesystem::path(dir) / p;
    struct stat st {};
    // ENOTDIR means that a parent in the path is not a folder, which also counts as not found.
    // Other failures, such as a folder that may not be searched, give SE_ERR_PNF.
    if (::stat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? SE_ERR_FNF : SE_ERR_PNF;
    // xdg-open takes a leading "-" for one of its own options.
    if (!hasScheme && target[0] == '-') target = "./" + target;
  }

  TShellSpawner spawner;
  {
    // Calling a copy after unlocking lets a spawner call SetShellSpawner itself without
    // deadlocking on this non-recursive mutex.
    std::lock_guard<std::mutex> lock(spawnerMutex);
    spawner = currentSpawner;
  }
  std::vector<std::string> argv = {"xdg-open", target};
  int rc = spawner ? spawner(argv, dir) : SpawnDetached(argv, dir);
  // Success means that the launcher started, not that a document opened. A missing xdg-open
  // (ENOENT) ends in SE_ERR_NOASSOC.
  if (rc == 0) return SHELL_EXECUTE_OK;
  if (rc == ENOMEM) return SE_ERR_OOM;
  if (rc == EACCES) return SE_ERR_ACCESSDENIED;
  return SE_ERR_NOASSOC;
}

int RunProgramWithOutput(const std::vector<std::string>& Argv, std::string& Output) {
  Output.clear();
  if (Argv.empty()) return -1;
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of started programs; the copy that dup2 makes as descriptor
  // 1 does not carry the flag.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  char buffer[4096];
  // Reading ends once no write end is open. Ours was closed after the spawn; otherwise read would
  // wait forever.
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Text beyond the limit is still read and dropped, so the tool does not block on a full pipe.
    if (Output.size() < (1u << 20)) Output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int SpawnProgram(const std::vector<std::string>& Argv, const std::string& Directory) {
  TShellSpawner spawner;
  {
    std::lock_guard<std::mutex> lock(spawnerMutex);
    spawner = currentSpawner;
  }
  return spawner ? spawner(Argv, Directory) : SpawnDetached(Argv, Directory);
}

UINT_PTR SHAppBarMessage(DWORD Message, APPBARDATA* Data) {
  switch (Message) {
    case ABM_GETSTATE: return ABS_ALWAYSONTOP;
    case ABM_GETTASKBARPOS: {
      if (!Data) return FALSE;
      MONITORINFO info{};
      info.cbSize = sizeof info;
      if (!GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) return FALSE;
      const RECT& m = info.rcMonitor;
      const RECT& w = info.rcWork;
      // The widest strip left between the work area and the monitor's edge.
      struct {
        UINT Edge;
        LONG Size;
        RECT Strip;
      } edges[] = {{ABE_BOTTOM, m.bottom - w.bottom, RECT{m.left, w.bottom, m.right, m.bottom}},
                   {ABE_TOP, w.top - m.top, RECT{m.left, m.top, m.right, w.top}},
                   {ABE_LEFT, w.left - m.left, RECT{m.left, m.top, w.left, m.bottom}},
                   {ABE_RIGHT, m.right - w.right, RECT{w.right, m.top, m.right, m.bottom}}};
      // Only a strictly wider strip replaces the bottom edge, so it wins ties and the case of no
      // strip. With a monitor of 1920 by 1080 and a work area starting at y = 32, the top edge
      // wins with the strip 0, 0, 1920, 32.
      auto* best = &edges[0];
      for (auto& e : edges)
        if (e.Size > best->Size) best = &e;
      Data->uEdge = best->Edge;
      Data->rc = best->Strip;
      return TRUE;
    }
    default: return 0;
  }
}
