#pragma once
// Character services of the find module: the classes of the comparison
// without "Exact match" and the locale-aware single-character comparison.
#include <cstdint>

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
