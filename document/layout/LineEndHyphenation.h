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

// The manual hyphenation pass's question about one line: the line is laid
// out again without automatic hyphenation, and the word that does not fit at
// its end is looked at (not widened over separators; optional hyphens of its
// own allowed). A word of more than three characters that starts at least
// two characters before the line end is a hit; every letter but its last may
// then end the line with a hyphen, so the line shows how much of it fits.
struct TLineEndQuery {
  std::int32_t Par = -1, Line = -1;
  std::int32_t LineStart = 0, LineLength = 0;  // the line as laid out with the query
  bool Hit = false;
  std::int32_t WordStart = 0, WordLength = 0;  // in the paragraph, optional hyphens included
  std::u16string Text;                         // the word's letters
  std::vector<std::int32_t> Offsets;           // the paragraph offset of each letter
  std::int32_t Language = 0;
  std::vector<std::int32_t> Positions;  // the hyphenation data's positions in the word
  std::int32_t Fit = 0;                 // letters that fit on the line with a hyphen
};

// Lays paragraph Par out with the query open for its line holding Offset,
// then lays it out again as before; false when the paragraph has no such line.
bool QueryLineEndWord(TDoc& Doc, std::int32_t Par, std::int32_t Offset, TLineEndQuery& Query);
