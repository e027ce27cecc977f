// fuzz-deps: quillora_shell
// fuzz-mutations: 600
// Reads arbitrary bytes as a sound scheme file: the data plugin, the SOUND
// chains, the EVENT names and the inflation of every WAVE within its bounds,
// then the look-ups the manager makes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "ui/shell/sound/Sounds.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {});
  static const std::string path = [] {
    char name[] = "/tmp/quillora-fuzz-scheme-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TSoundScheme scheme(path);
  for (std::int32_t event : {200, 4200, 12000, 12105, 12500, -1}) {
    scheme.HasEvent(event);
    if (TWaveImage wave = scheme.GetWave(event)) (void)wave->size();
  }
  return 0;
}
