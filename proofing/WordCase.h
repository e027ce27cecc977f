#pragma once
// Case of 8-bit words under the current comparison locale: the mapped forms of
// a character and the case tests that the spelling code builds on. A character
// is lower case when its upper-case form differs from it and upper case when
// its lower-case form differs from it.
#include <cstdint>
#include <string>
#include <string_view>

std::uint8_t UpperChar8(std::uint8_t C);
std::uint8_t LowerChar8(std::uint8_t C);
inline bool IsUpperChar8(std::uint8_t C) { return LowerChar8(C) != C; }
inline bool IsLowerChar8(std::uint8_t C) { return UpperChar8(C) != C; }
std::string UpperCase8(std::string_view S);
std::string LowerCase8(std::string_view S);

// No letter is upper case (a word without letters counts as all-lower).
bool IsAllLower(std::string_view S);
// No letter is lower case.
bool IsAllUpper(std::string_view S);
// The first character is upper case and the rest is all-lower.
bool IsCapitalised(std::string_view Part);
// Split at blanks, apostrophes (39) and hyphens, one part is capitalised.
bool HasCapitalisedPart(std::string_view S);
// One part (split as above) has upper- and lower-case letters and either its
// first letter is lower case or it has more than one upper-case letter.
bool IsMixedCase(std::string_view S);
std::int32_t CountUpperChars(std::string_view S);
