#pragma once
// The names shared by the web-page and e-book writers: named HTML colours,
// the characters written as named entities, CSS alignment and page-break
// values, and the HTML text of a colour value.
#include <cstdint>
#include <string>

// A colour value: red in bits 0-7, green in bits 8-15, blue in bits 16-23.
struct THTML_Color {
  std::int32_t Color;
  const char* Name;
};

struct THTML_ReservedChar {
  char16_t Code;
  const char* Entity;
};

inline constexpr int HtmlColorCount = 16;
inline constexpr int HtmlReservedCharCount = 16;
inline constexpr int HtmlAlignNameCount = 4;
inline constexpr int CssBreakValueCount = 2;

extern const THTML_Color HtmlColors[HtmlColorCount];
// Sorted by ascending code.
extern const THTML_ReservedChar HtmlReservedChars[HtmlReservedCharCount];
// Indexed by the paragraph alignment value (0 left, 1 center, 2 right, 3 justify).
extern const char* const HtmlAlignNames[HtmlAlignNameCount];
// Indexed by a boolean: 0 "auto", 1 "avoid".
extern const char* const CssBreakValues[CssBreakValueCount];

// The colour's name when it is one of HtmlColors (compared on all 32 bits),
// else "#rrggbb" in lower case (bits 24-31 ignored).
std::string ColorToHtml(std::int32_t Color);

// The entity text that replaces the character, or nullptr when it has none.
const char* FindHtmlEntity(char16_t C);
