#include "platform/shell/Shell.h"

#include <errno.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace {

std::mutex spawnerMutex;
TShellSpawner currentSpawner;

std::mutex programFolderMutex;
std::string programFolderOverride;

bool equalsNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string envFolder(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // The base-directory rules ignore relative paths.
  if (v && v[0] == '/') return v;
  return fallback;
}

// Reads XDG_<Name>_DIR from user-dirs.dirs: lines NAME="$HOME/rest" or NAME="/abs".
std::string userDir(const char* key, const char* fallbackName) {
  std::string home = homeFolder();
  std::string configHome = envFolder("XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config");
  if (!configHome.empty()) {
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    std::string prefix = std::string(key) + "=";
    while (std::getline(in, line)) {
      if (line.compare(0, prefix.size(), prefix) != 0) continue;
      std::string v = line.substr(prefix.size());
      if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
      v = v.substr(1, v.size() - 2);
      if (v.compare(0, 5, "$HOME") == 0) {
        v = home + v.substr(5);
      } else if (v.empty() || v[0] != '/') {
        continue;
      }
      while (v.size() > 1 && v.back() == '/') v.pop_back();
      // "$HOME/" alone means the feature is off; the home folder stands in.
      return v;
    }
  }
  return home.empty() ? std::string() : home + "/" + fallbackName;
}

std::string realProgramFolder() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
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
  return i < File.size() && File[i] == ':' && i >= 2;
}

int SpawnDetached(const std::vector<std::string>& Argv, const std::string& Directory) {
  if (Argv.empty() || Argv[0].empty()) return EINVAL;
  std::vector<char*> args;
  args.reserve(Argv.size() + 1);
  for (const std::string& a : Argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!Directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, Directory.c_str());
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return rc;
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

  if (!ShellTargetHasScheme(target)) {
    // A local file: it must exist, seen from the working folder.
    std::filesystem::path p(target);
    if (p.is_relative() && !dir.empty()) p = std::filesystem::path(dir) / p;
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? SE_ERR_FNF : SE_ERR_PNF;
    // xdg-open takes a leading "-" for one of its own options.
    if (target[0] == '-') target = "./" + target;
  }

  TShellSpawner spawner;
  {
    std::lock_guard<std::mutex> lock(spawnerMutex);
    spawner = currentSpawner;
  }
  std::vector<std::string> argv = {"xdg-open", target};
  int rc = spawner ? spawner(argv, dir) : SpawnDetached(argv, dir);
  if (rc == 0) return SHELL_EXECUTE_OK;
  if (rc == ENOMEM) return SE_ERR_OOM;
  if (rc == EACCES) return SE_ERR_ACCESSDENIED;
  return SE_ERR_NOASSOC;
}

std::string GetProgramFileFolder() {
  {
    std::lock_guard<std::mutex> lock(programFolderMutex);
    if (!programFolderOverride.empty()) return programFolderOverride;
  }
  return realProgramFolder();
}

void SetProgramFileFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> lock(programFolderMutex);
  programFolderOverride = Folder;
  while (programFolderOverride.size() > 1 && programFolderOverride.back() == '/') programFolderOverride.pop_back();
}

HRESULT SHGetFolderPathA(void* /*Owner*/, int Folder, HANDLE /*Token*/, DWORD Flags, std::string& Path) {
  constexpr HRESULT failure = static_cast<HRESULT>(0x80004005u);
  Path.clear();
  bool create = (Folder & CSIDL_FLAG_CREATE) != 0 || (Flags & CSIDL_FLAG_CREATE) != 0;
  std::string home = homeFolder();
  std::string folder;
  switch (Folder & 0xFF) {
    case CSIDL_PERSONAL:
      folder = userDir("XDG_DOCUMENTS_DIR", "Documents");
      break;
    case CSIDL_MYPICTURES:
      folder = userDir("XDG_PICTURES_DIR", "Pictures");
      break;
    case CSIDL_APPDATA:
      folder = envFolder("XDG_DATA_HOME", home.empty() ? std::string() : home + "/.local/share");
      break;
    case CSIDL_COMMON_APPDATA: {
      std::filesystem::path prog(GetProgramFileFolder());
      if (prog.empty()) return failure;
      folder = prog.filename() == "bin" ? (prog.parent_path() / "share").string() : prog.string();
      break;
    }
    default:
      return failure;
  }
  if (folder.empty()) return failure;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    if (!create) return failure;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec)) return failure;
  }
  Path = folder;
  return 0;
}
