/*
 * Finds and creates the program's data folders and offers operations on whole folder trees.
 * GetProgramFolder asks folderOf, which fills a cache slot through computeFolder, and that may ask
 * folderOf again for the parent kind. The cache and the settings it depends on are shared, so the
 * setters change them under foldersMutex and clear the cache at once. The tree functions work on
 * sorted snapshots from sortedEntries and do not descend into symbolic links to folders. Failures
 * come back as false, an empty text or a partial result.
 */
#include "core/ui/Folders.h"
#include "platform/files/Files.h"

#include <fnmatch.h>
#include <pwd.h>
#include <unistd.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>


namespace fs = std::filesystem;

namespace {

constexpr const char* programFolderName = "Quillora";

std::mutex foldersMutex;
// A slot without a value is not computed yet, while an empty text is a remembered failure that
// stays until the cache is cleared.
std::array<std::optional<std::string>, ProgramFolderKindCount> cachedFolders;
bool portable = false;
std::string portableDataFolder;
std::string installFolder;

// An empty HOME counts as unset; the user database is asked next, and the result is empty when
// neither knows a folder.
std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs ("$HOME/..." or absolute), else the
// home folder, as the XDG user-directory rules say.
std::string documentsFolder() {
  std::string home = homeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules demand.
  std::string configHome = config && config[0] == '/' ? std::string(config) : home + "/.config";
  std::ifstream in(configHome + "/user-dirs.dirs");
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  // The first usable line wins. A missing file or only malformed lines lead to the home folder
  // below.
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') continue;
    v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) {
      // With home "/home/u", "$HOME/Documents" becomes "/home/u/Documents".
      v = home + v.substr(5);
    } else if (v.empty() || v[0] != '/') {
      continue;
    }
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    return v;
  }
  return home;
}

std::string dataHome() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && data[0] == '/') return data;
  std::string home = homeFolder();
  return home.empty() ? std::string() : home + "/.local/share";
}

// On Linux /proc/self/exe links to the running program file, so the result does not depend on the
// working directory.
std::string realInstallFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.parent_path().string();
}

// Program data lies beside the installed program.
std::string programDataBase() {
  fs::path prog(installFolder.empty() ? realInstallFolder() : installFolder);
  if (prog.empty()) return {};
  // "/usr/bin" gives "/usr/share", while "/opt/app" stays itself. The path must not end with "/",
  // because filename() would then be empty and "bin" would not be recognised.
  return prog.filename() == "bin" ? (prog.parent_path() / "share").string() : prog.string();
}

std::string withDelimiter(std::string path) {
  AddTrailingBackslash(path);
  return path;
}

// The folder under a base folder, created; empty when that fails.
std::string subfolderIn(const std::string& base, const std::string& name) {
  if (base.empty()) return {};
  std::string folder = withDelimiter(withDelimiter(base) + name);
  return ForceFolders(folder) ? folder : std::string();
}

// Declared ahead because folderOf and computeFolder call each other.
std::string computeFolder(int kind);

// The caller holds foldersMutex and has checked the range of kind. The recursion ends after one
// step: kinds 1 and 2 need 0, kind 5 needs 4, and those do not come back here.
std::string folderOf(int kind) {
  if (!cachedFolders[kind]) cachedFolders[kind] = computeFolder(kind);
  return *cachedFolders[kind];
}

std::string subfolderOf(int kind, const char* name) {
  std::string base = folderOf(kind);
  if (base.empty()) return {};
  std::string folder = base + name + "/";
  // The result is not tested, so unlike subfolderIn this gives the path even when the folder could
  // not be made.
  ForceFolders(folder);
  return folder;
}

std::string computeFolder(int kind) {
  // Only the base kinds are redirected; 1, 2 and 5 follow because they are built on 0 and 4.
  if (portable && (kind == 0 || kind == 3 || kind == 4)) {
    std::string folder = withDelimiter(portableDataFolder);
    ForceFolders(folder);
    return folder;
  }
  switch (kind) {
    case 0: {
      std::string folder = subfolderIn(programDataBase(), programFolderName);
      return folder.empty() ? subfolderIn(documentsFolder(), programFolderName) : folder;
    }
    case 1:
      return subfolderOf(0, "Hidden");
    case 2:
      return subfolderOf(0, "Public");
    case 3: {
      std::string folder = subfolderIn(dataHome(), programFolderName);
      return folder.empty() ? subfolderIn(documentsFolder(), programFolderName) : folder;
    }
    case 4:
      return subfolderIn(documentsFolder(), programFolderName);
    case 5:
      return subfolderOf(4, "Spellcheck");
    default:
      return {};
  }
}

// Directory order is unspecified, so sorting makes results repeatable. The entries are collected
// before the caller acts, which lets callers create or remove files while looping. A folder that
// cannot be read gives an empty or partial list.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
  return entries;
}

// is_directory follows links, so the second test is what keeps recursion inside the tree and out
// of link cycles.
bool isRealFolder(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec) && !e.is_symlink(ec);
}

bool matchesMask(const std::string& name, const std::string& mask) {
  // "*.*" matches every name, with or without a dot.
  std::string m = mask == "*.*" ? std::string("*") : mask;
  // Without FNM_PERIOD "*" also matches names that begin with a dot, and FNM_CASEFOLD lets "*.TXT"
  // find "a.txt".
  return fnmatch(m.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Returns true when the folder holds a subfolder or a matching file. With addEmpty, an empty b
// inside a adds only "a/b/", because a itself counts b as found.
bool findRecursive(const fs::path& folder, const std::string& mask, std::vector<std::string>& list, bool addEmpty) {
  bool foundAny = false;
  auto entries = sortedEntries(folder);
  for (const auto& e : entries) {
    if (!isRealFolder(e)) continue;
    foundAny = true;
    std::size_t before = list.size();
    bool sub = findRecursive(e.path(), mask, list, addEmpty);
    if (addEmpty && !sub && list.size() == before) list.push_back(withDelimiter(e.path().string()));
  }
  for (const auto& e : entries) {
    std::error_code ec;
    // This test follows links, so a link to a folder is neither searched above nor listed as a
    // file.
    if (e.is_directory(ec)) continue;
    if (matchesMask(e.path().filename().string(), mask)) {
      list.push_back(e.path().string());
      foundAny = true;
    }
  }
  return foundAny;
}

void listTree(const fs::path& folder, std::vector<std::string>& list) {
  for (const auto& e : sortedEntries(folder)) {
    list.push_back(e.path().string());
    if (isRealFolder(e)) listTree(e.path(), list);
  }
}

bool sameContents(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  // An unreadable size never passes: one failure gives a size that differs from the other, and two
  // leave ec set.
  if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  std::array<char, 65536> ba{}, bb{};
  while (fa && fb) {
    fa.read(ba.data(), ba.size());
    fb.read(bb.data(), bb.size());
    if (fa.gcount() != fb.gcount() || !std::equal(ba.begin(), ba.begin() + fa.gcount(), bb.begin())) return false;
  }
  // Both streams must have stopped at the end of the file; a file that did not open or a read
  // error gives false.
  return fa.eof() && fb.eof();
}

bool copyTree(const fs::path& source, const fs::path& dest, bool overwrite, bool move,
              const std::vector<std::string>& known) {
  bool ok = true;
  for (const auto& e : sortedEntries(source)) {
    // The list must be sorted and hold paths spelled from the same source root. It keeps out
    // entries that the copy itself creates, such as a new destination inside the source.
    if (!std::binary_search(known.begin(), known.end(), e.path().string())) continue;
    fs::path target = dest / e.path().filename();
    std::error_code ec;
    if (isRealFolder(e)) {
      // An existing target folder is no error, so the two trees merge.
      fs::create_directory(target, ec);
      if (ec || !fs::is_directory(target, ec)) {
        ok = false;
        continue;
      }
      // The recursive call stands first, so an earlier failure does not make && skip the remaining
      // subfolders.
      ok = copyTree(e.path(), target, overwrite, move, known) && ok;
      if (move) fs::remove(e.path(), ec);  // only when empty now
      continue;
    }
    bool exists = fs::exists(target, ec);
    bool copied = false;
    if (!exists || overwrite) {
      copied = fs::copy_file(e.path(), target,
                             overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec) &&
               !ec;
    }
    // Leaving an existing target alone without overwrite is a success for a copy. A move still
    // fails below unless both files have the same contents.
    if (!copied && !(exists && !overwrite)) ok = false;
    // A source is given up only for a copy of itself.
    if (move && (copied || (exists && !overwrite && sameContents(e.path(), target)))) {
      fs::remove(e.path(), ec);
      if (ec) ok = false;
    } else if (move) {
      ok = false;
    }
  }
  return ok;
}

}  // namespace

void GetProgramFolder(int Kind, std::string& Folder) {
  std::lock_guard<std::mutex> lock(foldersMutex);
  // The range test protects folderOf, which indexes the array unchecked.
  Folder = Kind >= 0 && Kind < ProgramFolderKindCount ? folderOf(Kind) : std::string();
}

void SetPortableInstallation(bool Portable, const std::string& DataFolder) {
  std::lock_guard<std::mutex> lock(foldersMutex);
  portable = Portable;
  portableDataFolder = Portable ? DataFolder : std::string();
  cachedFolders = {};
}

std::string GetProgramInstallFolder() {
  std::lock_guard<std::mutex> lock(foldersMutex);
  return installFolder.empty() ? realInstallFolder() : installFolder;
}

void SetProgramInstallFolder(const std::string& Folder) {
  std::lock_guard<std::mutex> lock(foldersMutex);
  // Trailing "/" are cut off for programDataBase, which compares the last path part with "bin"; a
  // lone "/" stays.
  installFolder = Folder;
  while (installFolder.size() > 1 && installFolder.back() == '/') installFolder.pop_back();
  cachedFolders = {};
}

bool IsPortableInstallation() { return portable; }

bool DetectPortableInstallation(bool (*OnRemovable)(const std::string& Path)) {
  // This call locks and releases foldersMutex before SetPortableInstallation locks it again. The
  // mutex is not recursive, so holding it across both would deadlock. OnRemovable is called
  // without a null test.
  const std::string program = GetProgramInstallFolder();
  if (program.empty() || !OnRemovable(program)) return false;
  SetPortableInstallation(true, withDelimiter(program) + programFolderName + "/");
  return true;
}

const std::string& GetPortableDataFolder() { return portableDataFolder; }

void ResetProgramFolders() {
  std::lock_guard<std::mutex> lock(foldersMutex);
  cachedFolders = {};
}

void GetShellFolderPath(int Csidl, std::string& Path) {
  Path = GetSpecialFolderPath(Csidl | CSIDL_FLAG_CREATE);
  if (!Path.empty() && !FolderExists(Path)) Path.clear();
}

bool DeleteToRecycleBin(const std::string& Path) { return !Path.empty() && MoveToTrash(Path); }

void AddTrailingBackslash(std::string& Path) {
  if (!Path.empty() && Path.back() != '/') Path += '/';
}

bool FolderExists(const std::string& Path) {
  std::error_code ec;
  return !Path.empty() && fs::is_directory(Path, ec);
}

bool ForceFolders(const std::string& Path) {
  if (Path.empty()) return false;
  if (FolderExists(Path)) return true;
  std::error_code ec;
  fs::create_directories(Path, ec);
  // The folder is tested afresh because create_directories also reports false when nothing had to
  // be made, for example when another process was faster.
  return FolderExists(Path);
}

bool IsFolderEmpty(const std::string& Path) {
  std::error_code ec;
  fs::directory_iterator it(Path, ec);
  return ec || it == fs::directory_iterator();
}

void SplitFolderPath(const std::string& Path, std::vector<std::string>& List) {
  List.clear();
  std::string path = Path;
  while (!path.empty()) {
    // Path must end with "/", since each round drops the last character as the delimiter. "/a/b/"
    // becomes "/a/b", gives "b" and leaves "/a/", which gives "a".
    path.pop_back();
    std::size_t cut = path.find_last_of('/');
    std::size_t start = cut == std::string::npos ? 0 : cut + 1;
    std::string name = path.substr(start);
    if (!name.empty()) List.insert(List.begin(), name);
    path.erase(start);
  }
}

std::int64_t GetClusterSize(const std::string& Path) {
  struct statvfs vfs {};
  return statvfs(Path.c_str(), &vfs) == 0 && vfs.f_bsize > 0 ? static_cast<std::int64_t>(vfs.f_bsize) : 4096;
}

std::int64_t GetFolderDiskSize(const std::string& Folder) {
  std::int64_t cluster = GetClusterSize(Folder);
  std::int64_t total = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(Folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fec;
    if (!it->is_regular_file(fec)) continue;
    auto size = static_cast<std::int64_t>(it->file_size(fec));
    if (fec) continue;
    // With 4096-byte blocks, 1 byte counts 4096, 4097 bytes count 8192 and an empty file counts 0.
    // GetClusterSize gives a positive value, so the division is valid.
    total += (size + cluster - 1) / cluster * cluster;
  }
  return total;
}

void FindFilesRecursive(const std::string& Folder, const std::string& Mask, std::vector<std::string>& List,
                        bool AddEmptyFolders) {
  findRecursive(fs::path(Folder), Mask, List, AddEmptyFolders);
}

void RemoveEmptySubfolders(const std::string& Folder) {
  for (const auto& e : sortedEntries(Folder)) {
    if (isRealFolder(e) && IsFolderEmpty(e.path().string())) {
      std::error_code ec;
      // IsFolderEmpty is also true for an unreadable folder, but remove fails on a folder with
      // contents, so those stay.
      fs::remove(e.path(), ec);
    }
  }
}

void DeleteFolderTree(const std::string& Folder) {
  std::error_code ec;
  fs::remove_all(Folder, ec);
}

void ListFolderTree(const std::string& Folder, std::vector<std::string>& List) { listTree(fs::path(Folder), List); }

bool CopyFolderTree(const std::string& Source, const std::string& Dest, bool Overwrite, bool Move) {
  std::vector<std::string> known;
  // Listed before ForceFolders, so a destination newly made inside the source is not in the list.
  ListFolderTree(Source, known);
  // Needed for binary_search: paths are ordered part by part, which puts "a/b" before "a-b", while
  // plain text order puts "a-b" first.
  std::sort(known.begin(), known.end());
  if (!ForceFolders(Dest)) return false;
  return copyTree(fs::path(Source), fs::path(Dest), Overwrite, Move, known);
}

