#pragma once
// Making compressed lexicons from word lists (the build's converter): UTF-8
// words brought into the language's ANSI code page, sorted in the order the
// reader's binary search assumes (the locale's case-insensitive string
// sort), written, and read back to prove that every word is found.
#include <cstdint>
#include <string>
#include <vector>

struct TLexiconSource {
  std::vector<std::string> Words;                                 // UTF-8
  std::vector<std::pair<std::string, std::string>> Replacements;  // UTF-8 misspelling, correction
};

struct TLexiconReport {
  std::int32_t Written = 0;
  std::int32_t Unconvertible = 0;  // words the code page cannot hold
  std::int32_t Duplicates = 0;
  std::int32_t Possessives = 0;    // English "'s" forms of listed words
  std::int32_t Missing = 0;        // words the read-back did not find
};

// The entries of a lexicon for Lcid: converted, without duplicates and (for
// English) without the possessives of words in Listed (UTF-8; the ending
// rule of the word check accepts them), sorted. Counts go to Report.
std::vector<std::string> PrepareLexiconEntries(const TLexiconSource& Source, const std::vector<std::string>& Listed,
                                               std::uint32_t Lcid, TLexiconReport& Report);
// Sorts entries (8-bit, code page of Lcid) as the reader requires.
void SortLexiconEntries(std::vector<std::string>& Entries, std::uint32_t Lcid);
// How many of the entries' words an exact lookup in the lexicon's bytes does
// not reach; -1 when the bytes do not read as a compressed lexicon.
std::int32_t CountUnreachableWords(const std::string& Bytes, const std::vector<std::string>& Entries);
