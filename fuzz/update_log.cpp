// fuzz-deps: quillora_shell
// Reads arbitrary bytes as the installer's update log.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/shell/UpdateCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const TUpdateLogSection& section : ParseUpdateLog(text))
    for (const std::string& file : section.Files) (void)file.size();
  return 0;
}
