// fuzz-deps: quillora_proofing
// Reads arbitrary bytes as the inflated content of a word-forms cache file
// ("infl9.tmp"); what it accepts must be written back byte for byte.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "proofing/OverusedWords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  TStringList lines, index;
  if (!ReadWordFormsCache(bytes, lines, index)) {
    if (lines.Count != 0 || index.Count != 0) std::abort();
    return 0;
  }
  const std::vector<std::uint8_t> again = WriteWordFormsCache(lines, index);
  // The reserved first word is written 0; trailing bytes are not read.
  if (again.size() > bytes.size() || !std::equal(again.begin() + 4, again.end(), bytes.begin() + 4)) std::abort();
  return 0;
}
