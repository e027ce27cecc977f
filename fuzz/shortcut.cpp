// fuzz-deps: quillora_core
// fuzz-mutations: 1000
// Reads arbitrary bytes as a favourite's shortcut file (".lnk", a desktop
// entry) and resolves its target, as "Remove Obsolete" does for every link of
// the Favorites folder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "core/shell/URL.h"

namespace {
std::string ScratchFile() {
  static const std::string name = [] {
    char tmpl[] = "/tmp/quillora-fuzz-shortcut-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    // Removed again when the run ends.
    static std::string made = tmpl;
    std::atexit([] { unlink(made.c_str()); });
    return std::string(tmpl);
  }();
  return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = ScratchFile();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::string target;
  ResolveShortcut(file, target);
  std::string url;
  ReadInternetShortcutURL(file, "", url);
  return 0;
}
