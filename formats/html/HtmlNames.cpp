/*
 * Holds the HTML names for colours, reserved characters, alignments and CSS break values, and
 * turns colours and characters into HTML text. Both functions search their table in order: a
 * colour without a name becomes a hex triplet, and a character without an entity gives null.
 */
#include "formats/html/HtmlNames.h"

const THTML_Color HtmlColors[HtmlColorCount] = {
    {0x000000, "black"},  {0x008000, "green"},  {0xC0C0C0, "silver"}, {0x00FF00, "lime"},
    {0x808080, "gray"},   {0x008080, "olive"},  {0xFFFFFF, "white"},  {0x00FFFF, "yellow"},
    {0x000080, "maroon"}, {0x800000, "navy"},   {0x0000FF, "red"},    {0xFF0000, "blue"},
    {0x800080, "purple"}, {0x808000, "teal"},   {0xFF00FF, "fuchsia"}, {0xFFFF00, "aqua"},
};

// Must stay sorted by code, because FindHtmlEntity stops at the first larger one.
const THTML_ReservedChar HtmlReservedChars[HtmlReservedCharCount] = {
    {0x0022, "&quot;"},  {0x0026, "&amp;"},   {0x003C, "&lt;"},    {0x003E, "&gt;"},
    {0x0084, "&bdquo;"}, {0x0085, "&hellip;"}, {0x0091, "&lsquo;"}, {0x0092, "&rsquo;"},
    {0x0093, "&ldquo;"}, {0x0094, "&rdquo;"}, {0x00A0, "&nbsp;"},  {0x2018, "&lsquo;"},
    {0x2019, "&rsquo;"}, {0x201C, "&ldquo;"}, {0x201D, "&rdquo;"}, {0x201E, "&bdquo;"},
};

const char* const HtmlAlignNames[HtmlAlignNameCount] = {"left", "center", "right", "justify"};

const char* const CssBreakValues[CssBreakValueCount] = {"auto", "avoid"};

std::string ColorToHtml(std::int32_t Color) {
  for (const THTML_Color& row : HtmlColors)
    if (row.Color == Color) return row.Name;
  static const char digits[] = "0123456789abcdef";
  const auto value = static_cast<std::uint32_t>(Color);
  std::string text = "#";
  // Red is the low byte and is written first, so 0x332211 becomes "#112233".
  for (int shift : {0, 8, 16}) {
    const unsigned byte = (value >> shift) & 0xFF;
    text += digits[byte >> 4];
    text += digits[byte & 0xF];
  }
  return text;
}

const char* FindHtmlEntity(char16_t C) {
  for (const THTML_ReservedChar& row : HtmlReservedChars) {
    if (row.Code > C) break;
    if (row.Code == C) return row.Entity;
  }
  return nullptr;
}
