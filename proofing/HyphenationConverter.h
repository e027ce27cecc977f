#pragma once
// Making the hyphenation module from hyphenation pattern files of the TeX
// kind (the build's converter): an encoding line, option lines and comments,
// then patterns, in two levels when a "NEXTLEVEL" line divides them (the
// second is ordinary hyphenation, the first compound boundaries). Patterns
// are brought into Windows-1252; every line is either kept or counted under
// the reason it was left out.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "proofing/HyphenationModule.h"

struct THyphConversionReport {
  std::int32_t Lines = 0;          // every line of the file
  std::int32_t Kept = 0;           // patterns written
  std::int32_t Encoding = 0;       // the first line
  std::int32_t Options = 0;        // LEFTHYPHENMIN, COMPOUND..., NOHYPHEN, NEXTLEVEL...
  std::int32_t Comments = 0;       // "%" and "#" lines
  std::int32_t Blank = 0;
  std::int32_t OtherLevel = 0;     // patterns of the compound level
  std::int32_t Unconvertible = 0;  // a character Windows-1252 does not hold
  std::int32_t NonStandard = 0;    // the "/" and "=" notation
  // The shortest first and last parts of a hyphenated word
  // (LEFTHYPHENMIN, RIGHTHYPHENMIN; 2 when the file does not say).
  std::int32_t LeftHyphenMin = 2, RightHyphenMin = 2;
  std::int32_t Counted() const {
    return Kept + Encoding + Options + Comments + Blank + OtherLevel + Unconvertible + NonStandard;
  }
};

// The patterns of a pattern file's text. False (with Error) when the
// encoding line names an encoding other than UTF-8 or ISO8859-1 or a line
// does not read in it.
bool ConvertHyphPatterns(std::string_view FileText, std::vector<std::string>& Patterns,
                         THyphConversionReport& Report, std::string& Error);

// Exception words from a list of hyphenated words ("hy-phen-ation", UTF-8,
// one per line): lower case, Windows-1252, with the masks of their hyphens.
// False (with Error) on a word that does not convert or is longer than 32
// letters.
bool ConvertHyphExceptions(std::string_view ListText, std::vector<std::pair<std::string, std::uint32_t>>& Exceptions,
                           std::string& Error);

// The values the engine sees for the TeX values 0..9 of a language whose
// patterns use the values marked in Used. The engine keeps a break of its
// syllable pass unless the largest value at the gap is even (2, 4, 6, 8),
// while TeX allows a break only where the largest value is odd: every gap
// gets a base of 2 (see AdaptHyphPatternsToRule) and each value is raised
// above it with its parity kept. Where the values used leave room below 10
// their order is kept too (en: 1..5, 8, 9 become 3..9); else 0..6 become
// 2..8 and 7, 8, 9 stay, which never turns a forbidden break into an allowed
// one (only a 7 over a 6 is lost).
std::array<std::uint8_t, 10> HyphValueMap(const std::array<bool, 10>& Used);

// Makes a language's TeX patterns right for the engine's rule: every value
// raised through HyphValueMap, "2?" (a base of 2 before every character), and
// 8s at the gaps that would leave fewer than LeftMin letters before or
// RightMin letters after the hyphen (".?8", "8??." and so on).
void AdaptHyphPatternsToRule(std::vector<std::string>& Patterns, std::int32_t LeftMin, std::int32_t RightMin);
