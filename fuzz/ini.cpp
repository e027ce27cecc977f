// fuzz-deps: quillora_core
// fuzz-mutations: 1000
// Reads arbitrary bytes as the program's ini file and reads values from it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "core/settings/Settings.h"

namespace {
// The file is made on the first call, and later calls return the same path, so a long run reuses
// one file per process.
std::string ScratchFile() {
  static const std::string name = [] {
    char tmpl[] = "/tmp/quillora-fuzz-ini-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    return std::string(tmpl);
  }();
  return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = ScratchFile();
  // Mode "wb" empties the file first, so no tail of a longer earlier input survives; a zero-size
  // input still leaves an empty file to parse.
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TIniFile ini(file, 0);
  for (const char* section : {"General", "Internal", "View", "["}) {
    if (!ini.SectionExists(section)) continue;
    ini.OpenSection(section);
    ini.ReadInteger("Count", 0, 30, 5);
    ini.ReadString("A", "");
    ini.ReadBool("Flag", false);
  }
  return 0;
}
