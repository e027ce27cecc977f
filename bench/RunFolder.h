#pragma once
// The temporary files of a benchmark run. They live in a folder of the
// process's own under the temporary folder, made with mkdtemp at first use,
// so that two runs started at once never read each other's half-written
// files; the folder goes with everything in it when the run ends. A child
// made by fork() that leaves by _exit() leaves the folder to its parent; ask
// for a path before forking, so that parent and child share one folder.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

namespace bench {

class TRunFolder {
 public:
  TRunFolder() {
    std::string name = (std::filesystem::temp_directory_path() / "quillora-bench-XXXXXX").string();
    if (!mkdtemp(name.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + name);
    Path = name;
  }
  ~TRunFolder() {
    std::error_code e;
    std::filesystem::remove_all(Path, e);
  }
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  std::filesystem::path Path;
};

// The path of the file or folder Name in this run's folder.
inline std::filesystem::path RunTempPath(const std::string& Name) {
  static const TRunFolder folder;
  return folder.Path / Name;
}

}  // namespace bench
