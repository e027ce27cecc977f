// fuzz-deps: quillora_proofing
// Reads arbitrary bytes as a compressed lexicon and searches it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "proofing/Lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSpellcheckLexicon lexicon;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Bytes that are not accepted as a lexicon end the run here, since there is nothing to search.
  if (lexicon.LoadCompressed(bytes) != TSpellcheckLexicon::TLoad::Loaded) return 0;
  std::int32_t first = 0, last = 0;
  TStringList none;
  for (std::int32_t i = 0; i < lexicon.WordCount && i < 64; ++i) {
    const std::string entry(lexicon.Entry(i));
    // The range found includes its last index, hence the loop up to and including it.
    if (lexicon.FindEntries(entry, first, last))
      for (std::int32_t k = first; k <= last; ++k) lexicon.EntryReplacements(k);
    if (!entry.empty()) {
      std::string candidate = entry;
      // The placeholder goes in the middle, at index 2 of a five-character entry, and the same
      // index is passed on with an empty alphabet.
      candidate[entry.size() / 2] = LexiconPlaceholder;
      lexicon.MatchWildcard(candidate, entry.size() / 2, none, [](const std::string&) {});
    }
  }
  return 0;
}
