// fuzz-deps: quillora_proofing
// Reads arbitrary bytes as a user dictionary and searches it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "proofing/Lexicon.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TSpellcheckLexicon lexicon;
  lexicon.LoadTextBytes(std::string_view(reinterpret_cast<const char*>(data), size), 1033);
  TStringList alphabet;
  for (const char* c : {"a", "e", "o"}) alphabet.Add(c);
  alphabet.SetSorted(true);
  std::int32_t first = 0, last = 0;
  // Only the first 32 words are searched, which bounds the time spent on a large input.
  for (std::int32_t i = 0; i < lexicon.Words.Count && i < 32; ++i) {
    std::string word = lexicon.Words.Get(i);
    lexicon.FindEntries(word, first, last);
    if (!word.empty()) {
      // The placeholder overwrites the first character of a copy, and the 0 passed below is its
      // position. An empty word has no character to replace.
      word[0] = LexiconPlaceholder;
      lexicon.MatchWildcard(word, 0, alphabet, [](const std::string&) {});
    }
  }
  return 0;
}
