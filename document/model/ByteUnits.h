#pragma once
// The UTF-16 units of 8-bit text: each byte of a font's text as the
// character it stands for in the font's code page (CodePageOfFont).
#include <array>
#include <cstdint>

const std::array<char16_t, 256>& ByteUnitsOfFont(std::int32_t Font);
