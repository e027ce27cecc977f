#pragma once
// Formatting described in words: the line of English items that the style
// editors, the Control Board and the reveal-formatting panel show for a
// character and a paragraph format. Only set fields are described.
#include <cstdint>
#include <string>

#include "document/model/Formats.h"

class TDocRefTable;

// DescribeFormat flags.
constexpr std::uint32_t dfDefaultFontAndSize = 0x01;  // an unset font or size as in DefaultCharFormat
constexpr std::uint32_t dfNegativeStates = 0x02;      // "not strike", "not double strike", "no tab stops"
constexpr std::uint32_t dfColorSamples = 0x04;        // "\023value\023 " before each named colour
constexpr std::uint32_t dfNonBreaking = 0x08;         // spaces inside items become byte 160

// Refs is the reference table in which the format's list id lives (nil: no list item).
void DescribeFormat(const TCharFormat& CharFormat, const TParFormat& ParFormat, const std::string& Separator,
                    std::string& Text, std::uint32_t Flags, const TDocRefTable* Refs = nullptr);
