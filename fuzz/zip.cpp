// fuzz-deps: quillora_formats
// fuzz-mutations: 1500
// Reads arbitrary bytes as a zip archive and extracts every entry it lists
// into a private scratch folder, which must hold everything written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/Exceptions.h"
#include "codecs/zip/Zip.h"

namespace {

const std::string& ScratchFolder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/quillora-fuzz-zip-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    return std::string(made);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  // Small caps keep a hostile archive from filling memory or the disk.
  ZipMaxEntrySize = 1 << 20;
  ZipMaxTotalUnpacked = 4 << 20;
  const std::string box = ScratchFolder();
  const std::string target = box + "/target";
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::create_directories(target, ec);
  {
    TUnpackedZip zip(std::string_view(reinterpret_cast<const char*>(data), size), target);
    for (std::int32_t i = 0; i < zip.Count; ++i) {
      if (zip.Ref(i).rfind(target + "/", 0) != 0) std::abort();  // listed outside its folder
      try {
        ExtractZipEntry(zip, zip.Ref(i), "");
      } catch (const EQuilloraError&) {
      }
    }
  }
  // Nothing may appear beside the target folder.
  for (const auto& e : fs::directory_iterator(box, ec))
    if (e.path().filename() != "target") std::abort();
  return 0;
}
