// fuzz-deps: quillora_proofing
// fuzz-mutations: 1000
// Reads arbitrary bytes as a user dictionary and searches it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "proofing/Lexicon.h"

namespace {
std::string ScratchFile() {
  static const std::string name = [] {
    char tmpl[] = "/tmp/quillora-fuzz-tlx-XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0) close(fd);
    return std::string(tmpl);
  }();
  return name;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file = ScratchFile();
  if (FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  TSpellcheckLexicon lexicon;
  if (!lexicon.LoadText(file, 1033)) return 0;
  TStringList alphabet;
  for (const char* c : {"a", "e", "o"}) alphabet.Add(c);
  alphabet.SetSorted(true);
  std::int32_t first = 0, last = 0;
  for (std::int32_t i = 0; i < lexicon.Words.Count && i < 32; ++i) {
    std::string word = lexicon.Words.Get(i);
    lexicon.FindEntries(word, first, last);
    if (!word.empty()) {
      word[0] = LexiconPlaceholder;
      lexicon.MatchWildcard(word, 0, alphabet, [](const std::string&) {});
    }
  }
  return 0;
}
