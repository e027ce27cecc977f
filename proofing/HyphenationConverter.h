#pragma once
// Making the hyphenation module from hyphenation pattern files of the TeX
// kind (the build's converter): an encoding line, option lines and comments,
// then patterns, in two levels when a "NEXTLEVEL" line divides them (the
// second is ordinary hyphenation, the first compound boundaries). Patterns
// are brought into Windows-1252; every line is either kept or counted under
// the reason it was left out.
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
