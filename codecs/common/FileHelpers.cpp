/*
 * Saves a block of bytes in one go: SaveBytesReplacing first has ForceFolderOf make the folder, so
 * that CreateTempBeside can open a file in it, then writes, flushes, closes and renames in that
 * order. The ok flag carries a failure past the remaining steps to a single cleanup point.
 */
#include "codecs/common/FileHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Exceptions.h"

namespace codecs {

void ForceFolderOf(const std::string& FileName) {
  const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
  // A bare name such as a.bin has no parent path, so there is no folder to make.
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw EFileError(FormatMessage("Cannot create folder \"%s\". %s", folder.string(), ec.message()));
}

int CreateTempBeside(const std::string& Target, std::string& TempName) {
  std::vector<char> name(Target.begin(), Target.end());
  // mkostemp needs a writable, null-terminated buffer ending in six X, which it overwrites with
  // the name it picked.
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  // mkostemp creates the file 0600; give it the mode an ordinary new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  TempName.assign(name.data());
  return fd;
}

void SaveBytesReplacing(const std::string& FileName, const void* Data, std::size_t Size) {
  if (FileName.empty()) throw EFileError("Cannot create file \"\".");
  ForceFolderOf(FileName);
  std::string tempName;
  const int fd = CreateTempBeside(FileName, tempName);
  if (fd < 0) throw EFileError(FormatMessage("Cannot create file \"%s\". %s", FileName, std::strerror(errno)));
  const auto* bytes = static_cast<const unsigned char*>(Data);
  std::size_t done = 0;
  bool ok = true;
  while (done < Size) {
    const ssize_t n = ::write(fd, bytes + done, Size - done);
    // A signal can interrupt write before a byte is moved; the same range is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Flushing before the rename keeps the new name from reaching the disk ahead of the bytes.
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(tempName.c_str(), FileName.c_str()) != 0) ok = false;
  if (!ok) {
    ::unlink(tempName.c_str());
    throw EFileError(FormatMessage("Cannot write file \"%s\".", FileName));
  }
}

}  // namespace codecs
