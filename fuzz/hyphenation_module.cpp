// fuzz-deps: quillora_proofing
// Reads arbitrary bytes as a hyphenation module (directory, blocks, patterns,
// exception words and masks) and as one inflated language block, and
// hyphenates a few words with whatever patterns come out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proofing/Hyphenation.h"
#include "proofing/HyphenationModule.h"

namespace {

void hyphenateWith(THyphBlock Block, std::int32_t Lang) {
  TLangHyphData data(Lang);
  data.SetModuleData(std::move(Block));
  data.HasModuleData = true;
  std::vector<std::int32_t> positions;
  for (const char* word : {"hyphenation", "undertake", "a", "", "extraordinarily", "\xE9t\xE9"}) data.Hyphenate(word, positions);
  for (const auto& [word, mask] : data.HyphExceptions) data.Hyphenate(word, positions);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  THyphBlock block;
  if (UnpackHyphBlockText(bytes, block)) hyphenateWith(std::move(block), 7);
  std::vector<THyphDirEntry> dir;
  if (!ReadHyphModuleDirectory(bytes, dir)) return 0;
  for (const THyphDirEntry& e : dir) {
    if (e.Size <= 0) continue;
    std::string text;
    // A smaller limit than the reader's keeps each run short.
    if (InflateHyphBlock(bytes.substr(static_cast<std::size_t>(e.Offset), static_cast<std::size_t>(e.Size)), text,
                         1u << 20) &&
        UnpackHyphBlockText(text, block))
      hyphenateWith(std::move(block), 9);
  }
  return 0;
}
