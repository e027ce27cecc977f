#pragma once
// Process-wide character classes and maps over 8-bit character codes (the
// document's character text uses codes 2-21 for its special characters).
// Built once at start-up (InitCharClasses); WordSeparators and
// WordSeparatorsNoSpace can be switched for apostrophes at run time, and
// FormattingMarkChars is changed by line layout.
#include <array>
#include <cstddef>
#include <cstdint>

// A class: 1 for a member, 0 otherwise.
using TCharClass = std::array<std::uint8_t, 256>;
// A map from a character code to a byte.
using TCharMap = std::array<std::uint8_t, 256>;

extern TCharClass WordSeparators;
extern TCharClass WordSeparatorsNoSpace;
extern TCharClass HardBreakChars;
extern TCharClass LineBreakChars;
extern TCharClass SentenceEndChars;
extern TCharClass WhiteSpaceChars;
extern TCharClass DigitChars;
extern TCharClass QuoteChars;
extern TCharClass InvertedMarks;
extern TCharClass UrlChars;
extern TCharClass UrlTrimChars;
extern TCharClass PathTrimChars;
extern TCharClass FileNameBreakChars;
extern TCharClass PlainTextChars;
extern TCharClass LabelEndChars;
extern TCharClass DefaultSepL;
extern TCharClass DefaultSepR;
extern TCharClass DefaultSepLFrench;
extern TCharClass DefaultSepRFrench;

// The value of a hexadecimal digit ("0"-"9", "a"-"f", "A"-"F"), 255 for
// every other byte; fixed, so readable before start-up.
constexpr TCharMap HexDigitValues = [] {
  TCharMap m{};
  for (auto& v : m) v = 255;
  for (int c = '0'; c <= '9'; ++c) m[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c) m[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c) m[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  return m;
}();

extern TCharMap LetterMap;
extern TCharMap SpecialCharCodes;
extern TCharMap FormattingMarkChars;

inline bool InClass(const TCharClass& Class, std::uint8_t C) { return Class[C] != 0; }
// The Windows-1252 byte by which a UTF-16 character is looked up in the
// classes: itself below 128 and from 160 to 255, the 1252 code of the
// punctuation and symbols of 128-159 that the classes list, else 0.
std::uint8_t CharClassByte(char16_t C);

// Builds every class and map; DefaultLanguage is the user's default language
// (Spanish adds the inverted marks to the word and left separators). The
// tables are built with US English before this is called.
void InitCharClasses(std::int32_t DefaultLanguage);
// Makes the apostrophes 39, 96, 145 and 146 word separators.
void DisableApostropheWordChars();
// Makes them word characters again (their state at start-up).
void EnableApostropheWordChars();
// The built-in AutoCorrect separator pair of a language: the French pair for
// French (primary id 12) unless the user's locale is French (Canada), 3084.
void GetDefaultSeparators(std::int32_t LangId, std::int32_t UserLocale, const TCharClass*& SepL,
                          const TCharClass*& SepR);
