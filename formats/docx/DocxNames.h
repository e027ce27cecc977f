#pragma once
// The name tables of the DOCX format that the reader and the writer share
// (highlight colours, underline kinds, border kinds, table-style conditions,
// VML colour names) and the conversions of attribute values into the
// model's values.
#include <cstdint>
#include <string_view>

struct TDocxNamedValue {
  const char* Name;
  std::int32_t Value;
};

// Sorted by name (byte order), so that look-ups can search them.
extern const TDocxNamedValue TDOCX_HiliteColor[17];
extern const TDocxNamedValue TDOCX_UnderlineType[18];
extern const TDocxNamedValue TDOCX_BorderType[27];
// In the order whose index the table-style reader uses.
extern const char* const DocxTableStyleConditions[13];
// In their published order; colours with red in the low byte.
extern const TDocxNamedValue VmlColorNames[16];

// The value of Name in a sorted table; false when it is not there.
bool FindDocxName(const TDocxNamedValue* Table, std::size_t Count, std::u16string_view Name, std::int32_t& Value);
template <std::size_t N>
bool FindDocxName(const TDocxNamedValue (&Table)[N], std::u16string_view Name, std::int32_t& Value) {
  return FindDocxName(Table, N, Name, Value);
}
// A VML colour name (any case); false for a name not in the table.
bool FindVmlColorName(std::u16string_view Name, std::int32_t& Color);
// The index of a table-style condition name, -1 when unknown.
std::int32_t DocxTableStyleConditionIndex(std::u16string_view Name);

// "on", "1" and "true".
bool IsDocxTrue(std::u16string_view Value);
// "auto" and unreadable values are the automatic colour; RRGGBB becomes R + G*256 + B*65536.
std::int32_t ParseDocxColor(std::u16string_view Value);
// A decimal number (optional sign; a fraction is cut off); false when the text is not a number.
bool ParseDocxNumber(std::u16string_view Value, std::int32_t& Number);
// The number, or Default when the text is not one.
std::int32_t DocxNumberOr(std::u16string_view Value, std::int32_t Default);
