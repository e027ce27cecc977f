/*
 * Feeds randomly damaged hive files to the registry. Each round writes a mutated copy of a good
 * file, lets the first access load it, walks all it can reach and unloads the hive so that the
 * next round reads its own file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

namespace {

// Reads everything below a key, as far as the hive holds it.
int Walk(HKEY key, int depth) {
  int seen = 0;
  char name[300];
  BYTE data[64];
  for (DWORD i = 0;; ++i) {
    // The lengths go in as capacities and come out as sizes, so they are set again for each value.
    DWORD len = sizeof name, type = 0, size = sizeof data;
    LSTATUS s = RegEnumValueA(key, i, name, &len, nullptr, &type, data, &size);
    if (s == ERROR_NO_MORE_ITEMS) break;
    // A damaged value may be longer than the 64 bytes of data, which is no failure here.
    EXPECT_TRUE(s == ERROR_SUCCESS || s == ERROR_MORE_DATA);
    ++seen;
  }
  // The depth limit bounds the recursion whatever nesting the file yields.
  for (DWORD i = 0; depth < 64; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      seen += Walk(sub, depth + 1);
      RegCloseKey(sub);
    }
  }
  return seen;
}

}  // namespace

// A damaged hive file is read as far as it makes sense, kept beside the
// new one, and never crashes the program.
TEST(RegistryFile, DamagedFilesReadSafely) {
  RegUnloadUserHive();
  setenv("XDG_CONFIG_HOME", testsupport::TempDir("config-damaged").c_str(), 1);
  const std::string seed =
      "Quillora registry 1\n"
      "[Software\\Quillora Word Processor\\General]\n"
      "\"Zoom\"=d:00000064\n"
      "\"Name\"=s:\"a \\\"b\\\" \\\\ \\x01\"\n"
      "\"Path\"=e:\"%HOME%\"\n"
      "\"Bin\"=x3:00ff10\n"
      "[Software\\Quillora Word Processor\\Recent%0A]\n"
      "\"A\"=s:\"x\"\n";
  const std::string file = RegUserHiveFileName();
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  // The fixed seed makes each run produce the same files.
  std::mt19937 rng(54321);
  for (int round = 0; round < 60; ++round) {
    std::string data = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    // Stops once the text is empty, since rng() % 0 is undefined.
    for (int e = 0; e < edits && !data.empty(); ++e) {
      const size_t at = rng() % data.size();
      switch (rng() % 4) {
        case 0: data[at] = static_cast<char>(rng() & 0xFF); break;
        case 1: data.insert(at, 1, "[]\"=\\%:x\n"[rng() % 9]); break;
        case 2: data.erase(at, 1 + rng() % 5); break;
        case 3: data.resize(at); break;
      }
    }
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // walk.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << data;
    // Any count passes: the test is that the walk ends, with the status checks inside it.
    EXPECT_GE(Walk(HKEY_CURRENT_USER, 0), 0);
    RegUnloadUserHive();
  }
  std::filesystem::remove(file + ".damaged");
}
