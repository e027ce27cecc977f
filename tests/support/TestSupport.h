#pragma once
// Small helpers shared by the tests.
#include <filesystem>
#include <string>

namespace testsupport {

// The project's source root (tests read fixtures below tests/fixtures/).
std::filesystem::path SourceDir();
// The shared folder beside the project (corpus of outside documents).
std::filesystem::path SharedDir();
// A fresh empty folder for one test, removed when the process ends.
std::filesystem::path TempDir(const std::string& name);
// Whole file as bytes.
std::string ReadFile(const std::filesystem::path& path);

}  // namespace testsupport
