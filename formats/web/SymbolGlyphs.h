#pragma once
// Characters of symbol fonts as small pictures: a web page or a book cannot
// count on the reader having the font, so each distinct character (in its
// font, size, boldness, slant and colour) is drawn once on white, exactly as
// large as its text extent, its colours reduced to a palette, and saved as
// PNG. The cache hands out the file name a character got the first time.
#include <cstdint>
#include <string>
#include <vector>

#include "document/model/Formats.h"

// Whether font number Font is registered with the symbol character set.
bool IsSymbolFont(std::int32_t Font);

// The PNG bytes of character Code (symbol-font bytes as 0xF000 + byte) drawn
// in Format's face (with the character set it was first registered with),
// max(1, size / 2) points, bold and italic as set, in Format's colour when
// it is set and not automatic (else black). ForcePalette8 writes pictures of
// 3 to 16 colours with an 8-bit palette. Empty when nothing can be drawn.
std::string RenderSymbolGlyph(const TCharFormat& Format, std::uint32_t Code, bool ForcePalette8 = false);

class TSymbolGlyphCache {
 public:
  // The name given to (Format, Code) before, or nullptr.
  const std::string* Find(const TCharFormat& Format, std::uint32_t Code) const;
  void Add(const TCharFormat& Format, std::uint32_t Code, std::string Name);
  std::int32_t Count() const { return static_cast<std::int32_t>(Glyphs.size()); }

 private:
  struct TGlyph {
    TCharFormat Key;
    std::uint32_t Code;
    std::string Name;
  };
  std::vector<TGlyph> Glyphs;
};
