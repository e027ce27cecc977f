// The tests' main: before any test runs, the environment of the test run (the
// project's font configuration, private XDG folders, the headless back end,
// where the sources are) is taken from the file that
// QUILLORA_TEST_ENVIRONMENT names, one NAME=VALUE a line.
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace {
void LoadTestEnvironment() {
  const char* file = std::getenv("QUILLORA_TEST_ENVIRONMENT");
  if (!file || !*file) return;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 1);
  }
}
}  // namespace

int main(int argc, char** argv) {
  LoadTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
