// fuzz-deps: quillora_platform
// Reads arbitrary bytes as a compound file: opens it, walks every storage,
// opens and reads every stream whole and in pieces, and reads the summary
// information. Damage must give an error, never a crash, a hang or a read
// outside the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/CompoundFile.h"
#include "platform/storage/PropertySet.h"

namespace {

void walk(const TCompoundFile& file, std::uint32_t storage, int depth) {
  if (depth > 64) return;  // the tree check allows each entry once, so this only bounds recursion
  for (std::uint32_t id : file.Children(storage)) {
    const TCompoundEntry& e = file.Entry(id);
    if (e.Type == CompoundEntryStorage) {
      walk(file, id, depth + 1);
      continue;
    }
    // A recovered stream gives its readable part and zeros for the rest.
    if (const auto part = file.RecoverStreamOf(id)) {
      if (part->Lost() > part->Size()) std::abort();
      if (part->ReadWithGaps().size() != part->Size()) std::abort();
    }
    const auto stream = file.StreamOf(id);
    if (!stream) continue;
    if (stream->Lost() != 0) std::abort();  // a stream that opens is whole
    const std::string all = stream->ReadAll();
    if (all.size() != stream->Size()) std::abort();  // a read gives the whole count or fails
    char buf[700];
    for (std::uint64_t at = 0; at < stream->Size(); at += 613) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, stream->Size() - at));
      if (!stream->ReadAt(at, buf, n) || std::string_view(buf, n) != std::string_view(all).substr(at, n))
        std::abort();
    }
    if (stream->ReadAt(stream->Size(), buf, 1)) std::abort();
    file.OpenStream(storage, e.Name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TCompoundFile file;
  if (!file.Open(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
  walk(file, CompoundRoot, 0);
  TSummaryInformation info;
  ReadSummaryInformation(file, info);
  return 0;
}
