// fuzz-deps: quillora_proofing
// Reads arbitrary bytes as an AutoCorrect pair file (what "Load From File"
// reads), then looks every key up again and writes the pairs back out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "proofing/AutocorrectOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TAutocorrectLangOptions options;
  options.Lang = size > 0 && (data[0] & 1) ? 12 : 9;
  LoadPairsFromText(options, std::string(reinterpret_cast<const char*>(data), size));
  TReplaceTextPair pair;
  for (std::int32_t i = 0; i < options.RplcTxt.GetCount(); ++i) {
    GetPair(options, i, pair);
    FindPair(options, pair.Key);
  }
  PairsFileText(options);
  return 0;
}
