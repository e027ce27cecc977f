#pragma once
// Character services of the find module: special characters, character
// classes and the locale-aware single-character comparison.
#include <cstdint>

// The special-character value under which the document stores a typed
// character (tab 9, no-break space 12, non-breaking hyphen 13, em dash 14,
// en dash 15, en space 19, em space 20, quarter-em space 21); 0 for others.
std::uint16_t SpecialCharKindOf(char16_t C);

// Letter or digit; letter; upper-case and lower-case letter (the character
// changes when lower-cased / upper-cased).
bool IsAlphaNumericChar(char16_t C);
bool IsAlphaChar(char16_t C);
bool ChangesWhenLowered(char16_t C);
bool ChangesWhenUppered(char16_t C);

// Equivalence classes of the comparison without "Exact match": 1 space,
// 2 dash, 3 quote, 4 apostrophe, 0 none.
int FindCharClass(char16_t C);

// True when the two characters are equal under the current comparison
// locale, ignoring case and non-spacing marks. Characters that the collation
// ignores altogether (controls, format characters, lone surrogates) are equal
// only to themselves.
bool LocaleCharsEqual(char16_t A, char16_t B);

// The character that byte B is in the ANSI code page of the keyboard
// language (Ansi) or in the OEM code page; 0 when the code page has none.
char16_t ByteToChar(std::uint8_t B, bool Ansi);
