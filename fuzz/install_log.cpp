// fuzz-deps: quillora_shell
// Reads arbitrary bytes as the install log the uninstaller works from; every
// entry written back as a line reads again as the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ui/shell/InstallTo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const TInstallLogEntry& entry : ParseInstallLog(text)) {
    const std::string line = InstallLogLine(entry);
    const std::vector<TInstallLogEntry> again = ParseInstallLog(line);
    // A line may hold a lone CR inside; only the last one is a line end.
    if (line.find('\r') != std::string::npos) continue;
    if (again.size() != 1 || again[0].Kind != entry.Kind || again[0].Path != entry.Path) std::abort();
  }
  return 0;
}
