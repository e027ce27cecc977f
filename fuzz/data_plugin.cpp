// fuzz-deps: quillora_shell
// fuzz-mutations: 1000
// Reads arbitrary bytes as a data plugin file (the container of sound
// schemes): the top-level chain, then every element's data as a nested chain
// two levels down, with the look-ups and reads a scheme reader makes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "fuzz/FuzzSupport.h"
#include "ui/shell/sound/DataPlugin.h"

namespace {

void walk(const TDPElementList& List, int Depth) {
  List.ReadText("Name", "");
  List.Find("Wav");
  for (const auto& e : List.Items) {
    std::string text;
    if (e->DataSize() <= 4096) e->ReadText(text);
    char head[16];
    e->ReadDataAt(e->DataSize() / 2, head, sizeof head);
    if (Depth >= 2) continue;
    try {
      TDPElementList inner(*e);
      walk(inner, Depth + 1);
    } catch (const EAbort&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SetUpQuietly([] {});
  static const std::string path = [] {
    char name[] = "/tmp/quillora-fuzz-plugin-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    return std::string(name);
  }();
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TDataPlugin plugin;
  if (plugin.Open(path, 0xAFE54C04) && plugin.Elements) walk(*plugin.Elements, 0);
  return 0;
}
