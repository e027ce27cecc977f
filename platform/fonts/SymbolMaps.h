#pragma once
// The characters that the common symbol fonts (Symbol, Wingdings, Webdings)
// draw at each of their codes, as Unicode. Documents name these fonts for
// bullets, check boxes, arrows and symbol fields; where a font itself is not
// installed, the font layer draws its codes as these characters from the
// installed faces that have them, so a bullet stays a bullet.
#include <cstdint>
#include <string_view>

namespace fonts {

// What one code of a symbol font stands for: its Unicode character and,
// where that character is rare in installed fonts, a common one that looks
// nearly the same (0 when there is none).
struct SymbolChar {
  char32_t Char = 0;
  char32_t Alternative = 0;
};

// The codes 0x20-0xFF of one symbol font.
struct SymbolMap {
  const char* Family;
  SymbolChar Chars[224];
};

// The map of a font family (any case), nil for a font that has none.
const SymbolMap* SymbolMapOf(std::string_view Family);
// Every family that has a map.
const SymbolMap* const* AllSymbolMaps(int& Count);
// What a code of the font stands for: a byte, or the byte + 0xF000 (the
// private-use form symbol fonts are reached by). Empty outside 0x20-0xFF.
SymbolChar MapSymbolCode(const SymbolMap& Map, std::uint32_t Code);

}  // namespace fonts
