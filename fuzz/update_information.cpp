// fuzz-deps: quillora_shell
// fuzz-mutations: 1000
// Reads arbitrary bytes as the update server's information file and
// evaluates it against the program's version.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "ui/shell/UpdateCheck.h"

namespace {
std::string ScratchFile() {
  static const std::string name = [] {
    char tmpl[] = "/tmp/quillora-fuzz-update-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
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
  const TUpdateInformation info = ReadUpdateInformation(file);
  EvaluateUpdateInformation(info);
  std::string host, path;
  UpdatePackageAddress(info.UpdateUrl, host, path);
  VersionNumber(info.BetaVersion);
  return 0;
}
