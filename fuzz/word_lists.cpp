// fuzz-deps: quillora_proofing
// Decodes arbitrary bytes as front-coded word lists and replacement values,
// and as the user's stored differences of a list: the first byte chooses.
#include <cstddef>
#include <cstdint>
#include <string>

#include "proofing/WordListResources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 3) {
    case 0: {
      TStringList pairs, groups;
      pairs.SetTextStr(text);
      groups.SetTextStr(text);
      ExpandPrefixedPairs(pairs);
      ExpandPrefixedForms(groups);
      break;
    }
    case 1:
      DecodeReplacementValue(text, 1252);
      EncodeReplacementLine(text, 1252);
      break;
    default: {
      const auto split = text.find('\0');
      const std::string additions = text.substr(0, split);
      const std::string removals = split == std::string::npos ? std::string() : text.substr(split + 1);
      auto list = LoadAdjustedWordList(additions, "NoSuchList_9", removals, (data[0] & 4) != 0, (data[0] & 8) != 0, 9);
      list->IndexOf("x");
      break;
    }
  }
  return 0;
}
