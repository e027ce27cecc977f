/*
 * Trashing here is a rename and never a copy, so everything hangs on finding a trash folder on the
 * path's own file system. TrashFolderFor makes that choice, and MoveToTrash then creates the
 * folders, writes the record under "info" and last renames the path into "files" under the same
 * name. The record comes first because creating it exclusively claims the name; each later failure
 * removes it again. No state is kept between calls: the environment and the disk are read anew
 * each time.
 */
#include "platform/shell/Trash.h"

#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string homeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as if it were unset.
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) h = pw->pw_dir;
  }
  return h.empty() ? std::string() : h + "/.local/share/Trash";
}

// The top folder of the file system that holds Path.
std::string topFolderOf(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  dev_t dev = st.st_dev;
  fs::path top = path.parent_path();
  // Climbs while the parent is on the same device. With a disk mounted at /mnt/usb,
  // /mnt/usb/a/b.txt starts at /mnt/usb/a and stops at /mnt/usb, since /mnt is on another device.
  while (top.has_relative_path()) {
    struct stat up {};
    if (::stat(top.parent_path().c_str(), &up) != 0 || up.st_dev != dev) break;
    top = top.parent_path();
  }
  return top.string();
}

bool sameDevice(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  // lstat judges a symbolic link by where the link itself lies, because the link is what gets
  // moved; the trash folder may be reached through a link, so stat follows it.
  return ::lstat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev;
}

// Percent-escapes everything but unreserved characters and "/".
std::string escapePath(const std::string& s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127. A space becomes %20, and a
  // two-byte UTF-8 letter becomes two escapes.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

bool makePrivateFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // The outcome is judged by whether the folder is there now, so one that already existed also
  // counts as success.
  if (!fs::is_directory(folder, ec)) return false;
  ::chmod(folder.c_str(), 0700);
  return true;
}

}  // namespace

std::string TrashFolderFor(const std::string& Path) {
  fs::path abs = fs::absolute(Path).lexically_normal();
  std::string home = homeTrash();
  // The folder must be made before the devices are compared, as stat fails on a missing one.
  // Asking for the trash folder can therefore create the home trash.
  if (!home.empty() && makePrivateFolder(home) && sameDevice(abs.string(), home)) return home;
  std::string top = topFolderOf(abs);
  if (top.empty()) return {};
  return (fs::path(top) / (".Trash-" + std::to_string(getuid()))).string();
}

int MoveToTrash(const std::string& Path) {
  if (Path.empty()) return ENOENT;
  fs::path abs = fs::absolute(Path).lexically_normal();
  // "/a/b/" has an empty last part after normalizing; its parent path is "/a/b", which gives the
  // name needed below.
  if (!abs.has_filename()) abs = abs.parent_path();
  struct stat st {};
  if (::lstat(abs.c_str(), &st) != 0) return errno;

  std::string trash = TrashFolderFor(abs.string());
  if (trash.empty()) return EXDEV;
  std::string files = trash + "/files", info = trash + "/info";
  if (!makePrivateFolder(trash) || !makePrivateFolder(files) || !makePrivateFolder(info)) return EACCES;

  // In a home trash the record holds the absolute path; in a trash at the top
  // of another file system, the path relative to that top.
  fs::path top = fs::path(trash).parent_path();
  bool homeOne = fs::path(trash) == fs::path(homeTrash());
  // For /mnt/usb/docs/a.txt and the trash /mnt/usb/.Trash-1000 this records docs/a.txt.
  std::string recorded = homeOne ? abs.string() : abs.lexically_relative(top).string();

  std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::string record = "[Trash Info]\nPath=" + escapePath(recorded) + "\nDeletionDate=" + date + "\n";

  std::string base = abs.filename().string();
  for (int n = 1; n < 10000; ++n) {
    // The names tried are a.txt, a.txt.2, a.txt.3 and so on up to a.txt.9999.
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string infoFile = info + "/" + name + ".trashinfo";
    // The record reserves the name: made only when it does not exist yet.
    int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    bool written = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ::close(fd);
    if (!written) {
      ::unlink(infoFile.c_str());
      return EIO;
    }
    std::string target = files + "/" + name;
    struct stat existing {};
    // rename would silently replace an existing file, so the target is checked first.
    if (::lstat(target.c_str(), &existing) == 0) {
      // "files" has that name without a record: try the next one.
      ::unlink(infoFile.c_str());
      continue;
    }
    if (::rename(abs.c_str(), target.c_str()) == 0) return 0;
    // Saved before unlink, which may overwrite errno.
    int err = errno;
    ::unlink(infoFile.c_str());
    return err;
  }
  return EEXIST;
}
