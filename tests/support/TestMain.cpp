// The tests' main: before any test runs, the environment of the test run (the
// project's font configuration, the headless back end, where the sources are)
// is taken from the file that QUILLORA_TEST_ENVIRONMENT names, one NAME=VALUE
// a line. Each test program then gets a home and XDG folders of its own next
// to that file, removed when it ends: CTest runs the tests as parallel
// processes, and two that write or remove the same settings, cache or
// documents file would change what the other reads; nor does a test touch
// the home of the user who runs it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

fs::path LoadTestEnvironment() {
  const char* file = std::getenv("QUILLORA_TEST_ENVIRONMENT");
  if (!file || !*file) return {};
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
  }
  return fs::path(file).parent_path();
}

// The private folders of this process, or an empty path when they could not
// be made (the shared ones from the file stay in use then).
fs::path MakeProcessFolders(const fs::path& TestEnv) {
  if (TestEnv.empty()) return {};
  std::error_code ec;
  // Folders of processes that ended without coming back here (a test that
  // exits the program, one killed by a time-out) are swept up by the next.
  for (fs::directory_iterator it(TestEnv / "run", ec), end; !ec && it != end; it.increment(ec))
    if (!fs::exists(fs::path("/proc") / it->path().filename(), ec)) fs::remove_all(it->path(), ec);
  const fs::path root = TestEnv / "run" / std::to_string(::getpid());
  fs::remove_all(root, ec);  // left by an earlier process of the same number
  for (const char* sub : {"home", "config", "data", "cache"}) {
    fs::create_directories(root / sub, ec);
    if (ec) return {};
  }
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  return root;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path folders = MakeProcessFolders(LoadTestEnvironment());
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ec;
  if (!folders.empty()) fs::remove_all(folders, ec);
  return result;
}
