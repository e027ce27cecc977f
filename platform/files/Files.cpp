/*
 * Carries out Windows-style file services with POSIX calls: opening with share modes, reading and
 * replacing whole files, temporary and special folders, mount and drive queries, and the trash.
 * Functions with an error pointer report through SetError, which also sets the thread's last
 * error, with errno translated by ErrnoToError. The folder functions build on each other: the
 * environment or the password entry gives the home, the home gives the XDG folders, and these give
 * the special, temporary and trash folders. The drive queries parse the mount table, choose the
 * entry that covers a path and then look its disk up in sysfs.
 */
#include "platform/files/Files.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "platform/system/SystemTime.h"

namespace {

// The pointer is optional, but the last error is set either way, on success too, so that an old
// code does not linger.
void SetError(DWORD* error, DWORD value) {
  if (error) *error = value;
  SetLastError(value);
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "b" gives "." so that the
// result can always be opened as a folder.
std::string Folder(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A write may take only part of the data, so the loop goes on from where it stopped: if 4096 of
// 10000 bytes are taken, 5904 are left. A signal before any byte was written just repeats the
// call. On false, errno still holds the reason, which callers use.
bool WriteAll(int fd, std::string_view data) {
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string EnvOr(const char* var, const std::string& fallback) {
  const char* v = std::getenv(var);
  // Relative paths in these variables are ignored, as the XDG base directories have it.
  if (v && *v == '/') return v;
  return fallback;
}

// A folder that only this user may enter: created with 0700 when missing,
// rejected when it is a link, not a folder, or someone else's.
bool EnsurePrivateFolder(const std::string& path) {
  // Only the parents are made here; the last folder is made below, so that it can be checked by
  // itself.
  if (!CreateFolderPath(Folder(path), 0700)) return false;
  // An existing entry is let through for now; what it really is gets decided by the lstat below,
  // whoever created it.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // lstat does not follow a link, so a link shows up as one and fails the S_ISDIR test, even when
  // it points to a folder.
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  // An own folder that group or others may enter, say with 0755, is narrowed to 0700; it is
  // refused only if that fails.
  if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

// Byte offsets of the share-mode locks, far beyond any real data. Every
// opener holds a shared lock on the byte of each access it uses and of each
// access it denies to others; before that it checks that nobody holds the
// opposite byte.
constexpr off_t kUseRead = 0x7FFFFFFF00000000LL;
constexpr off_t kUseWrite = kUseRead + 1;
constexpr off_t kDenyRead = kUseRead + 2;
constexpr off_t kDenyWrite = kUseRead + 3;

// Asks whether a write lock could be placed, as that clashes even with shared locks; nothing is
// locked by asking. The locks belong to the open file description, so another descriptor from a
// separate open in this same process counts as another holder. If the query itself fails, the byte
// counts as free.
bool IsLockedByOthers(int fd, off_t start) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// Shared, so that many openers can hold the same byte at once: two readers both lock kUseRead
// without disturbing each other. The kernel drops the lock when the last descriptor of this open
// file is closed.
bool TakeSharedLock(int fd, off_t start) {
  struct flock fl {};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// The mount table writes a space in a name as "\040", which gives 0*64 + 4*8 + 0 = 32. The first
// digit may be 3 at most, which keeps the value within a byte. A backslash without three such
// digits after it is copied as it stands.
std::string DecodeMountField(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size()) {
      const char a = s[i + 1], b = s[i + 2], c = s[i + 3];
      if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && c >= '0' && c <= '7') {
        out += static_cast<char>((a - '0') * 64 + (b - '0') * 8 + (c - '0'));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// For one-line files such as those in sysfs, where "1\n" is to compare equal to "1". A file that
// cannot be opened gives an empty string.
std::string ReadSmallFile(const std::string& path) {
  std::string data;
  ReadWholeFile(path, data, nullptr, 1 << 20);
  while (!data.empty() && (data.back() == '\n' || data.back() == ' ')) data.pop_back();
  return data;
}

std::string PercentEncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and index
  // outside the hex table. The two bytes C3 A4 become "%C3%A4".
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string FileUriOfPath(const std::string& Path) { return "file://" + PercentEncodePath(Path); }

std::string PathOfFileUri(const std::string& Uri) {
  std::string rest;
  if (Uri.rfind("file:///", 0) == 0) rest = Uri.substr(7);
  else if (Uri.rfind("file://localhost/", 0) == 0) rest = Uri.substr(16);
  else return "";
  std::string out;
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    // A percent sign without two hex digits after it is taken literally: "100%" stays "100%",
    // while "%20" becomes a space.
    if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) && hex(rest[i + 2])) {
      out.push_back(static_cast<char>(std::stoi(rest.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(rest[i]);
    }
  }
  // "%00" decodes to a NUL, at which the system calls would cut the path short, so such an address
  // gives no path at all.
  return out.find('\0') == std::string::npos ? out : std::string();
}

// ---- opening with share modes ------------------------------------------------

int OpenSharedFile(const std::string& path, DWORD access, DWORD shareMode, DWORD disposition, DWORD* error) {
  int flags = O_CLOEXEC;
  const bool wantRead = (access & GENERIC_READ) != 0, wantWrite = (access & GENERIC_WRITE) != 0;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    // O_TRUNC is left out on purpose: the file must keep its contents until the share check has
    // passed. The emptying is done by ftruncate further down.
    case CREATE_ALWAYS: flags |= O_CREAT; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: break;
    default: SetError(error, ERROR_INVALID_PARAMETER); return -1;
  }
  // The share locks are shared locks, which need a descriptor that can read.
  int fd = ::open(path.c_str(), flags | (wantWrite ? O_RDWR : O_RDONLY), 0666);
  // A file that may be written but not read refuses O_RDWR. A caller who asked for writing alone
  // gets a write-only descriptor instead.
  if (fd < 0 && wantWrite && !wantRead && errno == EACCES) fd = ::open(path.c_str(), flags | O_WRONLY, 0666);
  if (fd < 0) {
    SetError(error, ErrnoToError(errno));
    return -1;
  }
  // Each access is checked against what others deny, and each denial against what others use. If
  // one opener reads and shares only reading, it holds kUseRead and kDenyWrite; a second one
  // asking for GENERIC_WRITE then meets kDenyWrite and fails, while a reader that shares reading
  // and writing gets in.
  const bool denyRead = !(shareMode & FILE_SHARE_READ), denyWrite = !(shareMode & FILE_SHARE_WRITE);
  bool conflict = (wantRead && IsLockedByOthers(fd, kDenyRead)) || (wantWrite && IsLockedByOthers(fd, kDenyWrite)) ||
                  (denyRead && IsLockedByOthers(fd, kUseRead)) || (denyWrite && IsLockedByOthers(fd, kUseWrite));
  if (!conflict) {
    // A write-only descriptor cannot hold shared locks: it then only checks.
    if (wantRead) TakeSharedLock(fd, kUseRead);
    if (wantWrite) TakeSharedLock(fd, kUseWrite);
    if (denyRead) TakeSharedLock(fd, kDenyRead);
    if (denyWrite) TakeSharedLock(fd, kDenyWrite);
  }
  if (conflict) {
    ::close(fd);
    SetError(error, ERROR_SHARING_VIOLATION);
    return -1;
  }
  // Reached only without a conflict, so a file in use by others is never emptied by an opener that
  // is then turned away.
  if (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING) {
    if (::ftruncate(fd, 0) != 0) {
      ::close(fd);
      SetError(error, ErrnoToError(errno));
      return -1;
    }
  }
  SetError(error, ERROR_SUCCESS);
  return fd;
}

void CloseSharedFile(int fd) {
  if (fd >= 0) ::close(fd);
}

// ---- whole files ------------------------------------------------------------------

bool ReadWholeFile(const std::string& path, std::string& data, DWORD* error, std::uint64_t maxSize) {
  data.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, ErrnoToError(errno));
    return false;
  }
  // Asks the open descriptor, not the path, so the answer is about the very file that is read. The
  // test for a folder is needed because opening one for reading succeeds.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(error, ERROR_ACCESS_DENIED);
    return false;
  }
  // Refuses a large file before anything is read. The size is only a first hint, though: files in
  // /proc report 0 and a file may grow, so the loop checks the limit again with the bytes really
  // read.
  if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
    ::close(fd);
    SetError(error, ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept before close, which may change errno.
      int e = errno;
      ::close(fd);
      SetError(error, ErrnoToError(e));
      return false;
    }
    if (n == 0) break;
    if (data.size() + static_cast<size_t>(n) > maxSize) {
      ::close(fd);
      SetError(error, ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  SetError(error, ERROR_SUCCESS);
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, DWORD* error, std::string* message,
                         unsigned mode) {
  // Shared way out for the failures: closes fd unless it is -1, removes the temporary file unless
  // its name is empty, and reports. The error number comes in by value, because close and unlink
  // may change errno before it is used.
  auto fail = [&](int e, const char* what, const std::string& temp, int fd) {
    if (fd >= 0) ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
    SetError(error, ErrnoToError(e));
    if (message) *message = std::string(what) + ": " + std::strerror(e);
    return false;
  };
  // A link is kept: the file it points to is the one replaced.
  std::string target = path;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) target = real;
  }
  const std::string folder = Folder(target);
  // In the same folder as the target, since rename works only within one file system. "/a/x.ini"
  // gets a name like "/a/.x.ini.XXXXXX", and mkostemp replaces the six X in place.
  std::string temp = folder + "/." + BaseName(target) + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(errno, "cannot create a temporary file", "", -1);
  // A replaced file keeps its permissions; a new one gets Mode.
  struct stat old {};
  const unsigned newMode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : mode;
  // mkostemp creates the file with 0600. fchmod sets the exact mode and, unlike a mode given to
  // open, is not reduced by the umask.
  if (::fchmod(fd, newMode) != 0) return fail(errno, "cannot set the file mode", temp, fd);
  if (!WriteAll(fd, data)) return fail(errno, "cannot write", temp, fd);
  // Must come before the rename: otherwise, after a crash, the name could already lead to the new
  // file while its data had not reached the disk.
  if (::fsync(fd) != 0) return fail(errno, "cannot flush", temp, fd);
  // After a failed close the descriptor must not be closed again, hence the -1; the temporary file
  // is still removed.
  if (::close(fd) != 0) return fail(errno, "cannot close", temp, -1);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail(errno, "cannot replace the file", temp, -1);
  // The rename itself reaches the disk with the folder.
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A failure here is not reported, since the file has already been replaced by now.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  SetError(error, ERROR_SUCCESS);
  if (message) message->clear();
  return true;
}

// Works from the top down by recursion: for "/a/b/c" with only "/a" present, the call for "/a/b"
// makes that folder first, then "c" is made. An existing path succeeds only if it is a folder, and
// its mode is left alone. The mode applies to each folder made and is reduced by the umask.
bool CreateFolderPath(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::string parent = Folder(path);
  if (parent != path && parent != "." && parent != "/" && !CreateFolderPath(parent, mode)) return false;
  // Another process may have made the folder since the check above. EEXIST is therefore accepted,
  // and the last stat tells whether it really is a folder.
  if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- temporary files -----------------------------------------------------------------

std::string GetPrivateTempFolder() {
  std::string cache = XdgCacheHome();
  if (!cache.empty()) {
    std::string path = cache + "/quillora/temp";
    if (EnsurePrivateFolder(path)) return path + "/";
  }
  // The user number in the name keeps users apart in the shared /tmp. EnsurePrivateFolder still
  // checks the owner, as anyone could have made a folder of that name.
  std::string path = "/tmp/quillora-" + std::to_string(::geteuid());
  if (EnsurePrivateFolder(path)) return path + "/";
  return {};
}

std::string CreateUniqueFile(const std::string& folder, const std::string& prefix, const std::string& suffix,
                             int* fdOut) {
  if (folder.empty()) return {};
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += prefix + "XXXXXX" + suffix;
  // Needs the length of the suffix to find the X before it: with prefix "img" and suffix ".png"
  // the template ends in "imgXXXXXX.png" and the length is 4.
  int fd = ::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return {};
  // With fdOut the open descriptor passes to the caller, who has to close it; otherwise just the
  // empty file stays.
  if (fdOut)
    *fdOut = fd;
  else
    ::close(fd);
  return path;
}

std::string CreateUniqueFolder(const std::string& folder, const std::string& prefix) {
  if (folder.empty()) return {};
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += prefix + "XXXXXX";
  if (!::mkdtemp(path.data())) return {};
  return path;
}

// ---- environment and special folders ----------------------------------------------------

std::string HomeFolder() {
  // An empty HOME counts as unset. Next comes the password entry of the effective user, and "/" if
  // there is none, so the result is not empty in the first and last case.
  const char* h = std::getenv("HOME");
  if (h && *h) return h;
  if (const passwd* pw = ::getpwuid(::geteuid())) return pw->pw_dir;
  return "/";
}

std::string XdgConfigHome() { return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config"); }
std::string XdgDataHome() { return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share"); }
std::string XdgCacheHome() { return EnvOr("XDG_CACHE_HOME", HomeFolder() + "/.cache"); }

namespace {

// A folder of user-dirs.dirs (XDG_DOCUMENTS_DIR="$HOME/Documents").
std::string UserDir(const char* key, const char* fallback) {
  std::string text;
  if (ReadWholeFile(XdgConfigHome() + "/user-dirs.dirs", text, nullptr, 1 << 16)) {
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      std::string k = std::string(key) + "=\"";
      // The length test rejects a line that ends right after the opening quote, which would
      // otherwise serve as the closing quote too.
      if (line.compare(0, k.size(), k) != 0 || line.size() < k.size() + 1 || line.back() != '"') continue;
      std::string v = line.substr(k.size(), line.size() - k.size() - 1);
      if (v.compare(0, 5, "$HOME") == 0) v = HomeFolder() + v.substr(5);
      if (!v.empty() && v[0] == '/') return v;
    }
  }
  // An empty fallback means the home folder itself, which is what CSIDL_PERSONAL gets when
  // user-dirs.dirs names no documents folder.
  return HomeFolder() + (fallback[0] ? std::string("/") + fallback : std::string());
}

}  // namespace

std::string GetSpecialFolderPath(int csidl) {
  const bool create = (csidl & CSIDL_FLAG_CREATE) != 0;
  std::string path;
  // The low byte is the folder, the create flag lies above it: 0x801A is CSIDL_APPDATA with
  // creation.
  switch (csidl & 0xFF) {
    case CSIDL_PERSONAL: path = UserDir("XDG_DOCUMENTS_DIR", ""); break;
    case CSIDL_DESKTOPDIRECTORY: path = UserDir("XDG_DESKTOP_DIR", "Desktop"); break;
    case CSIDL_TEMPLATES: path = UserDir("XDG_TEMPLATES_DIR", "Templates"); break;
    case CSIDL_FONTS: path = XdgDataHome() + "/fonts"; break;
    case CSIDL_APPDATA: path = XdgConfigHome(); break;
    case CSIDL_LOCAL_APPDATA: path = XdgDataHome(); break;
    case CSIDL_COMMON_APPDATA: {
      const char* dirs = std::getenv("XDG_DATA_DIRS");
      // The variable is a list separated by colons: "/opt/share:/usr/share" gives "/opt/share". A
      // first entry that is not absolute is ignored.
      std::string first = dirs && *dirs == '/' ? std::string(dirs).substr(0, std::string(dirs).find(':')) : "";
      path = first.empty() ? "/usr/local/share" : first;
      break;
    }
    case CSIDL_PROFILE: path = HomeFolder(); break;
    default: return {};
  }
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The result is not checked: the path is returned even if the folder could not be made, so
  // callers must expect that.
  if (create) CreateFolderPath(path, 0700);
  return path;
}

std::string GetDownloadFolderPath() {
  std::string path = UserDir("XDG_DOWNLOAD_DIR", "Downloads");
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  CreateFolderPath(path, 0700);
  return path;
}

// ---- drives ----------------------------------------------------------------------------------

std::vector<TMountEntry> ParseMountTable(std::string_view text) {
  std::vector<TMountEntry> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // Only device, mount point and type are used; the options after them are left unread. The line
    // is split before decoding, because a space inside a name is still written as "\040" at that
    // point. Lines with fewer than three fields are dropped.
    std::string_view fields[3];
    size_t f = 0, i = 0;
    while (f < 3 && i < line.size()) {
      while (i < line.size() && line[i] == ' ') ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ') ++i;
      if (i > start) fields[f++] = line.substr(start, i - start);
    }
    if (f < 3) continue;
    out.push_back({DecodeMountField(fields[0]), DecodeMountField(fields[1]), std::string(fields[2])});
  }
  return out;
}

// Compares whole path components: "/mnt/a" covers "/mnt/a" and "/mnt/a/x" but not "/mnt/ab". The
// result points into the given vector and is valid only as long as that is neither changed nor
// destroyed; null when no entry covers the path.
const TMountEntry* FindMountOf(const std::vector<TMountEntry>& mounts, const std::string& path) {
  const TMountEntry* best = nullptr;
  for (const auto& m : mounts) {
    const std::string& mp = m.MountPoint;
    bool prefix = path.compare(0, mp.size(), mp) == 0 &&
                  (mp == "/" || path.size() == mp.size() || path[mp.size()] == '/');
    // The last of equal mount points is the one on top.
    if (prefix && (!best || mp.size() >= best->MountPoint.size())) best = &m;
  }
  return best;
}

namespace {

// The disk under a mounted block device ("sdb" for /dev/sdb1); "" when none.
std::string DiskOfMount(const TMountEntry& m, const std::string& sysBlock) {
  if (m.Device.compare(0, 5, "/dev/") != 0) return {};
  const std::string dev = m.Device.substr(5);
  // Names under mapper/ are not traced to a disk, so such mounts count as fixed and as not
  // external.
  if (dev.compare(0, 7, "mapper/") == 0) return {};
  struct stat st {};
  // The name is a whole disk if it stands directly in sysBlock, as for a stick formatted without
  // partitions.
  if (::stat((sysBlock + "/" + dev).c_str(), &st) == 0) return dev;
  // Strip the partition number (sdb1 -> sdb, nvme0n1p2 -> nvme0n1, mmcblk0p1 -> mmcblk0).
  std::string d = dev;
  while (!d.empty() && d.back() >= '0' && d.back() <= '9') d.pop_back();
  // Tries the name without its digits, then also without a final "p": nvme0n1p2 becomes nvme0n1p,
  // then nvme0n1. A candidate counts only if sysfs has the partition as a folder below it, so a
  // wrong guess is not returned.
  for (const std::string& cand : {d, d.size() > 1 && d.back() == 'p' ? d.substr(0, d.size() - 1) : d})
    if (!cand.empty() && ::stat((sysBlock + "/" + cand + "/" + dev).c_str(), &st) == 0) return cand;
  return {};
}

// Sets type only when it returns true; otherwise the caller's value stays.
bool IsNetworkOrMemoryOrOptical(const TMountEntry& m, UINT& type) {
  static const char* remote[] = {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "9p", "afs", "ceph",
                                 "glusterfs", "davfs", "fuse.davfs2", "fuse.rclone"};
  static const char* optical[] = {"iso9660", "udf"};
  static const char* memory[] = {"tmpfs", "ramfs"};
  for (const char* t : remote)
    if (m.FsType == t) {
      type = DRIVE_REMOTE;
      return true;
    }
  for (const char* t : optical)
    if (m.FsType == t) {
      type = DRIVE_CDROM;
      return true;
    }
  for (const char* t : memory)
    if (m.FsType == t) {
      type = DRIVE_RAMDISK;
      return true;
    }
  return false;
}

}  // namespace

UINT DriveTypeOfMount(const TMountEntry& m, const std::string& sysBlock) {
  UINT type = DRIVE_FIXED;
  // The file system type comes first because network and memory file systems have no block device
  // to look up.
  if (IsNetworkOrMemoryOrOptical(m, type)) return type;
  const std::string disk = DiskOfMount(m, sysBlock);
  // Without a known disk the answer is the ordinary case, a fixed drive.
  if (disk.empty()) return DRIVE_FIXED;
  // Optical drives are named sr0, sr1 and so on, and are told by name before the removable flag,
  // which they may carry too.
  if (disk.compare(0, 2, "sr") == 0) return DRIVE_CDROM;
  if (ReadSmallFile(sysBlock + "/" + disk + "/removable") == "1") return DRIVE_REMOVABLE;
  return DRIVE_FIXED;
}

bool IsMountOnExternalBus(const TMountEntry& m, const std::string& sysBlock) {
  const std::string disk = DiskOfMount(m, sysBlock);
  if (disk.empty()) return false;
  char target[4096];
  // The entry in /sys/block is a link into the device tree, and its target names each bus on the
  // way, such as "/usb1/". readlink adds no closing NUL, so one byte is kept back for it.
  ssize_t n = ::readlink((sysBlock + "/" + disk).c_str(), target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = 0;
  const std::string t(target);
  return t.find("/usb") != std::string::npos || t.find("/fw") != std::string::npos ||
         t.find("firewire") != std::string::npos;
}

std::string GetMountPointOf(const std::string& path) {
  std::string table;
  if (!ReadWholeFile("/proc/self/mounts", table, nullptr, 1 << 24)) return {};
  auto mounts = ParseMountTable(table);
  char real[PATH_MAX];
  // Links are resolved first, since the file system is that of the target. A path that cannot be
  // resolved is compared as given, whereas GetDriveTypeOf answers DRIVE_NO_ROOT_DIR for it.
  std::string p = ::realpath(path.c_str(), real) ? std::string(real) : path;
  const TMountEntry* m = FindMountOf(mounts, p);
  return m ? m->MountPoint : std::string();
}

UINT GetDriveTypeOf(const std::string& path) {
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return DRIVE_NO_ROOT_DIR;
  std::string table;
  if (!ReadWholeFile("/proc/self/mounts", table, nullptr, 1 << 24)) return DRIVE_UNKNOWN;
  auto mounts = ParseMountTable(table);
  const TMountEntry* m = FindMountOf(mounts, real);
  return m ? DriveTypeOfMount(*m) : DRIVE_UNKNOWN;
}

bool GetDiskFreeSpaceOf(const std::string& path, std::uint64_t& freeBytes, std::uint64_t& totalBytes,
                        std::uint32_t& clusterSize) {
  struct statvfs st {};
  if (::statvfs(path.c_str(), &st) != 0) return false;
  // f_bavail counts the blocks open to ordinary users, without those reserved for root. Block
  // counts are in units of f_frsize, not f_bsize; the cast makes the product 64 bits wide: 2000000
  // blocks of 4096 bytes are 8192000000 bytes.
  freeBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
  clusterSize = static_cast<std::uint32_t>(st.f_bsize ? st.f_bsize : st.f_frsize);
  return true;
}

// ---- trash --------------------------------------------------------------------------------------

bool MoveToTrash(const std::string& path, DWORD* error) {
  // The folder is resolved, not the entry: a link goes to the trash, not its target.
  struct stat st {};
  char folderReal[PATH_MAX];
  if (::lstat(path.c_str(), &st) != 0 || !::realpath(Folder(path).c_str(), folderReal)) {
    SetError(error, ErrnoToError(errno));
    return false;
  }
  // A folder of "/" already ends in the slash, so none is added: "/x" does not become "//x".
  const std::string realPath = std::string(folderReal) + (std::strcmp(folderReal, "/") == 0 ? "" : "/") + BaseName(path);
  const char* real = realPath.c_str();
  const std::string trash = XdgDataHome() + "/Trash";
  if (!CreateFolderPath(trash + "/files", 0700) || !CreateFolderPath(trash + "/info", 0700)) {
    SetError(error, ERROR_ACCESS_DENIED);
    return false;
  }
  const std::string base = BaseName(real);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char date[64];
  std::snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  const std::string record =
      "[Trash Info]\nPath=" + PercentEncodePath(real) + "\nDeletionDate=" + date + "\n";
  // The info file is created exclusively first: it reserves the name.
  for (int i = 0; i < 10000; ++i) {
    // Names are tried in turn: "a.txt", then "a.txt.1", "a.txt.2" and so on. The same name serves
    // for the record and for the moved entry, which is how the two are matched.
    std::string name = i == 0 ? base : base + "." + std::to_string(i);
    std::string info = trash + "/info/" + name + ".trashinfo";
    // O_EXCL makes the check and the creation one step, so two processes trashing files of the
    // same name cannot both get it.
    int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      SetError(error, ErrnoToError(errno));
      return false;
    }
    bool ok = WriteAll(fd, record);
    // close stands first so that it runs even after a failed write. A record that was not fully
    // written stops the move.
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(real, (trash + "/files/" + name).c_str()) == 0) {
      SetError(error, ERROR_SUCCESS);
      return true;
    }
    // errno is read before unlink can change it; EIO stands for a record that failed to be
    // written. The record is then removed, so no entry is left without its file.
    int e = ok ? errno : EIO;
    ::unlink(info.c_str());
    // EXDEV means the trash lies on another file system. The entry is not copied there but stays
    // where it is, and the caller sees access denied.
    SetError(error, e == EXDEV ? ERROR_ACCESS_DENIED : ErrnoToError(e));
    return false;
  }
  SetError(error, ERROR_FILE_EXISTS);
  return false;
}
