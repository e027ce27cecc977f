// fuzz-deps: quillora_platform
// fuzz-mutations: 300
// Reads arbitrary bytes as the user's registry file and walks every key.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/registry/Registry.h"

namespace {

// Reads a key's values and then goes down into each subkey it can open, closing the handle on the
// way back. Depth 64 and 10000 items a key bound the walk.
void Walk(HKEY key, int depth) {
  char name[300];
  BYTE data[64];
  for (DWORD i = 0; i < 10000; ++i) {
    // The lengths go in as buffer sizes and come back changed, so they are set afresh for each
    // value.
    DWORD len = sizeof name, type = 0, size = sizeof data;
    // Only the end of the list stops this loop; a value that fails otherwise, such as one too big
    // for the buffers, is passed over.
    if (RegEnumValueA(key, i, name, &len, nullptr, &type, data, &size) == ERROR_NO_MORE_ITEMS) break;
  }
  for (DWORD i = 0; depth < 64 && i < 10000; ++i) {
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      Walk(sub, depth + 1);
      RegCloseKey(sub);
    }
  }
}

std::string HiveFile() {
  static const std::string file = [] {
    char tmpl[] = "/tmp/quillora-fuzz-registry-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    // Set before the hive's file name is asked for, so that the name can follow it.
    setenv("XDG_CONFIG_HOME", dir ? dir : "/tmp", 1);
    const std::string f = RegUserHiveFileName();
    std::filesystem::create_directories(std::filesystem::path(f).parent_path());
    return f;
  }();
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = HiveFile();
  // Unloaded before the write and after the walk, so that keys of one input do not stay for the
  // next.
  RegUnloadUserHive();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  Walk(HKEY_CURRENT_USER, 0);
  RegUnloadUserHive();
  std::filesystem::remove(file + ".damaged");
  return 0;
}
