#pragma once
// Numbers written as ordinal abbreviations, cardinal words and ordinal words.
// Texts are 8-bit in Windows-1252. Lang is a primary language id (the low
// 10 bits of a Windows language id).
#include <cstdint>
#include <string>

constexpr std::int32_t LangCatalan = 3, LangCzech = 5, LangDanish = 6, LangGerman = 7, LangEnglish = 9,
                       LangSpanish = 10, LangFinnish = 11, LangFrench = 12, LangItalian = 16, LangDutch = 19,
                       LangNorwegian = 20, LangPortuguese = 22, LangSwedish = 29;

// The decimal digits of N followed by the language's ordinal ending ("1st", "2.", "3e").
std::string OrdinalSuffix(std::int32_t N, std::int32_t Lang);
// N in words, first letter upper case ("Twenty-one"). German, English,
// Spanish and French; other languages in English. Numbers beyond a
// language's words (German and Spanish above 99,999, French above 999,999)
// and negative numbers are written in digits.
std::string NumberToWords(std::int32_t N, std::int32_t Lang);
// The ordinal in words, first letter upper case ("Twenty-first").
std::string OrdinalToWords(std::int32_t N, std::int32_t Lang);
