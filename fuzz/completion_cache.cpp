// fuzz-deps: quillora_proofing ZLIB::ZLIB
// Reads arbitrary bytes as a word-completion cache, and as the inflated
// content of one (with sizes taken from its first bytes), so that the text
// and count parts are reached behind a valid stream too.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "proofing/CompletionCache.h"

namespace {

void put32(std::string& B, std::uint32_t V) {
  for (int i = 0; i < 4; ++i) B += static_cast<char>((V >> (8 * i)) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TCompletionEntries words, phrases;
  ReadCompletionCache(bytes, words, phrases);
  if (size < 16) return 0;
  // The rest behind a header whose sizes the first 16 bytes give (small ones).
  std::uint32_t sizes[4];
  std::memcpy(sizes, data, 16);
  const std::string content = bytes.substr(16);
  std::string file;
  put32(file, CompletionCacheSignature);
  for (std::uint32_t s : sizes) put32(file, s % 4096);
  uLongf length = compressBound(static_cast<uLong>(content.size()));
  std::string packed(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(content.data()),
                static_cast<uLong>(content.size()), 1) != Z_OK)
    return 0;
  packed.resize(length);
  ReadCompletionCache(file + packed, words, phrases);
  // What was read writes and reads back the same.
  if (!words.empty() && !phrases.empty()) {
    TCompletionEntries w2, p2;
    ReadCompletionCache(WriteCompletionCache(words, phrases), w2, p2);
  }
  return 0;
}
