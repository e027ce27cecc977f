#pragma once
// The text rules the hyphenation dialogs share: a typed pattern made into a
// user word, its key, and the words between the dialogs' UTF-8 and the
// engine's 8-bit text in the language's code page.
#include <cstdint>
#include <string>

// Blanks removed, each "--" made "-" (one pass), hyphens at either end dropped.
std::string NormalizeHyphPattern(const std::string& Text);
// The pattern without its hyphens.
std::string HyphPatternKey(const std::string& Pattern);

std::string HyphToAnsi(const std::string& Utf8, std::int32_t Language);
std::string HyphToUtf8(const std::string& Ansi, std::int32_t Language);
// The character set of the language's code page, for the dialogs' fonts.
std::uint8_t HyphCharset(std::int32_t Language);
