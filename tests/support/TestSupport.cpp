/*
 * Finds the source and shared folders, letting an environment variable override a built-in path,
 * and reads whole files. Scratch folders share one root per process, made by the first TempDir
 * call.
 */
#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {
namespace fs = std::filesystem;

namespace {
fs::path FromEnv(const char* name, const fs::path& fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? fs::path(v) : fallback;
}

// The folder of a test process's temporary files, removed when the process
// ends; a forked child that exits leaves it to its parent.
struct TempRoot {
  fs::path root;
  pid_t owner = getpid();
  TempRoot() {
    std::string tmpl = (fs::temp_directory_path() / "quillora-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so root can be taken from tmpl only after
    // this call.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    root = tmpl;
  }
  ~TempRoot() {
    if (getpid() != owner) return;
    // With an error code a failed removal does not throw, which in a destructor would end the
    // process.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};
}  // namespace

fs::path SourceDir() { return FromEnv("QUILLORA_SOURCE_DIR", fs::path(QUILLORA_SOURCE_ROOT)); }

fs::path SharedDir() { return FromEnv("QUILLORA_SHARED_DIR", SourceDir() / ".." / "shared"); }

fs::path TempDir(const std::string& name) {
  static TempRoot root;
  fs::path p = root.root / name;
  // A second call with the same name empties the folder, so files of the first call are gone.
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testsupport
