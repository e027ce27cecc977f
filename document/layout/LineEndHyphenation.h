#pragma once
// Automatic hyphenation of the word at the end of a line: which word is
// asked about (widened leftwards over separators), when the attempt is not
// made (the paragraph or the document says no, too many hyphenated lines in
// a row, addresses and paths, words with optional hyphens of their own) and
// how the word is put to the hyphenation data of its language. The data
// lives above the document; it answers through LineEndHyphenationServices(),
// which the proofing aids fill at start-up.
#include <cstdint>
#include <string>
#include <vector>

class TDoc;
class TLine;

struct TLineEndHyphenationServices {
  // The language (primary id) has module data or user words.
  bool (*HasData)(std::int32_t Lang) = nullptr;
  // The positions of an 8-bit word (a hyphen may follow its first p letters).
  void (*Hyphenate)(std::int32_t Lang, const std::string& Word, std::vector<std::int32_t>& Positions) = nullptr;
  // Apostrophes end a word in this language (l'homme).
  bool (*IsElisionLang)(std::int32_t Lang) = nullptr;
  // No letter of the 8-bit word is lower case.
  bool (*IsAllUpper)(const std::string& Word) = nullptr;
};
TLineEndHyphenationServices& LineEndHyphenationServices();

// Longer words are not hyphenated.
constexpr std::int32_t MaxHyphenatedWordLength = 48;

// The attempt for the line being built in Doc: WordFrom characters of the
// line lie before the word (up to its last break opportunity); adds the
// paragraph offsets at which the word may end the line with a hyphen.
void HyphenateLineEndWord(TDoc& Doc, const TLine& Line, std::int32_t WordFrom, std::vector<std::int32_t>& Points);
