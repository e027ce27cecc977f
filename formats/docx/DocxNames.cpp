// The shared DOCX name tables and value conversions.
#include "formats/docx/DocxNames.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "document/model/Formats.h"

namespace {

// Turns the names and numbers found in DOCX attributes into the integers of the model.
// FindDocxName searches a table by halving it, with compareName setting the order, so a table
// given to it must stay sorted by byte value. VML colours and table-style conditions are walked
// from the start instead. Colours are packed with red in the low byte, and the look-ups with an
// output parameter and ParseDocxNumber write it only on success.
constexpr std::int32_t rgb(std::int32_t R, std::int32_t G, std::int32_t B) { return R | G << 8 | B << 16; }

// Compares a UTF-16 name with an ASCII one in byte order.
int compareName(std::u16string_view A, const char* B) {
  // Both sides are compared as unsigned values, so a byte above 127 cannot turn negative. When one
  // name is the start of the other, the shorter one sorts first: "dash" comes before "dashLong".
  std::size_t i = 0;
  for (; i < A.size() && B[i]; ++i) {
    const auto a = static_cast<std::uint32_t>(A[i]);
    const auto b = static_cast<std::uint32_t>(static_cast<unsigned char>(B[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  if (i < A.size()) return 1;
  return B[i] ? -1 : 0;
}

}  // namespace

const TDocxNamedValue TDOCX_HiliteColor[17] = {
    {"black", rgb(0, 0, 0)},          {"blue", rgb(0, 0, 255)},          {"cyan", rgb(0, 255, 255)},
    {"darkBlue", rgb(0, 0, 128)},     {"darkCyan", rgb(0, 128, 128)},    {"darkGray", rgb(128, 128, 128)},
    {"darkGreen", rgb(0, 128, 0)},    {"darkMagenta", rgb(128, 0, 128)}, {"darkRed", rgb(128, 0, 0)},
    {"darkYellow", rgb(128, 128, 0)}, {"green", rgb(0, 255, 0)},         {"lightGray", rgb(192, 192, 192)},
    {"magenta", rgb(255, 0, 255)},    {"none", AutoColor},               {"red", rgb(255, 0, 0)},
    {"white", rgb(255, 255, 255)},    {"yellow", rgb(255, 255, 0)},
};

// Capitals sort before small letters in byte order, which is why "dashLongHeavy" stands before
// "dashedHeavy"; a new row in the wrong place can make the search miss names.
const TDocxNamedValue TDOCX_UnderlineType[18] = {
    {"dash", 7},         {"dashDotDotHeavy", 26}, {"dashDotHeavy", 25}, {"dashLong", 39}, {"dashLongHeavy", 55},
    {"dashedHeavy", 23}, {"dotDash", 9},          {"dotDotDash", 10},   {"dotted", 4},    {"dottedHeavy", 20},
    {"double", 3},       {"none", 0},             {"single", 1},        {"thick", 6},     {"wave", 11},
    {"wavyDouble", 43},  {"wavyHeavy", 27},       {"words", 2},
};

// "nil" and "none" share 255, so the value alone does not tell which of the two was read.
const TDocxNamedValue TDOCX_BorderType[27] = {
    {"dashDotStroked", 23},        {"dashSmallGap", 22},          {"dashed", 7},
    {"dotDash", 8},                {"dotDotDash", 9},             {"dotted", 6},
    {"double", 3},                 {"doubleWave", 21},            {"inset", 27},
    {"nil", 255},                  {"none", 255},                 {"outset", 26},
    {"single", 1},                 {"thick", 2},                  {"thickThinLargeGap", 18},
    {"thickThinMediumGap", 15},    {"thickThinSmallGap", 12},     {"thinThickLargeGap", 17},
    {"thinThickMediumGap", 14},    {"thinThickSmallGap", 11},     {"thinThickThinLargeGap", 19},
    {"thinThickThinMediumGap", 16}, {"thinThickThinSmallGap", 13}, {"threeDEmboss", 24},
    {"threeDEngrave", 25},         {"triple", 10},                {"wave", 20},
};

const char* const DocxTableStyleConditions[13] = {"band1Horz", "band1Vert", "band2Horz", "band2Vert", "firstCol",
                                                  "firstRow",  "lastCol",   "lastRow",   "neCell",    "nwCell",
                                                  "seCell",    "swCell",    "wholeTable"};

// Not sorted ("silver" stands before "gray"), so FindDocxName cannot search it. "green" is 0, 128,
// 0 here but 0, 255, 0 among the highlight colours, so the two tables are not interchangeable.
const TDocxNamedValue VmlColorNames[16] = {
    {"black", rgb(0, 0, 0)},     {"silver", rgb(192, 192, 192)}, {"gray", rgb(128, 128, 128)},
    {"white", rgb(255, 255, 255)}, {"maroon", rgb(128, 0, 0)},   {"red", rgb(255, 0, 0)},
    {"purple", rgb(128, 0, 128)}, {"fuchsia", rgb(255, 0, 255)}, {"green", rgb(0, 128, 0)},
    {"lime", rgb(0, 255, 0)},    {"olive", rgb(128, 128, 0)},    {"yellow", rgb(255, 255, 0)},
    {"navy", rgb(0, 0, 128)},    {"blue", rgb(0, 0, 255)},       {"teal", rgb(0, 128, 128)},
    {"aqua", rgb(0, 255, 255)},
};

bool FindDocxName(const TDocxNamedValue* Table, std::size_t Count, std::u16string_view Name, std::int32_t& Value) {
  const TDocxNamedValue* end = Table + Count;
  const TDocxNamedValue* it = std::lower_bound(
      Table, end, Name, [](const TDocxNamedValue& e, std::u16string_view n) { return compareName(n, e.Name) > 0; });
  // The search stops at the first name not below Name, which may be the end or a neighbour:
  // "dashX" lands on "dashedHeavy" in the underline table and is refused here.
  if (it == end || compareName(Name, it->Name) != 0) return false;
  Value = it->Value;
  return true;
}

bool FindVmlColorName(std::u16string_view Name, std::int32_t& Color) {
  std::u16string lower(Name);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  for (const TDocxNamedValue& e : VmlColorNames)
    if (compareName(lower, e.Name) == 0) {
      Color = e.Value;
      return true;
    }
  return false;
}

std::int32_t DocxTableStyleConditionIndex(std::u16string_view Name) {
  for (std::int32_t i = 0; i < 13; ++i)
    if (compareName(Name, DocxTableStyleConditions[i]) == 0) return i;
  return -1;
}

bool IsDocxTrue(std::u16string_view Value) { return Value == u"on" || Value == u"1" || Value == u"true"; }

std::int32_t ParseDocxColor(std::u16string_view Value) {
  // "auto" leaves here because it has four characters.
  if (Value.size() != 6) return AutoColor;
  std::int32_t v[6];
  for (std::size_t i = 0; i < 6; ++i) {
    const char16_t c = Value[i];
    if (c >= u'0' && c <= u'9') v[i] = c - u'0';
    else if (c >= u'a' && c <= u'f') v[i] = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F') v[i] = c - u'A' + 10;
    else return AutoColor;
  }
  // "FF8000" gives the digits 15, 15, 8, 0, 0, 0, thus rgb(255, 128, 0), which is 33023.
  return rgb(v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]);
}

bool ParseDocxNumber(std::u16string_view Value, std::int32_t& Number) {
  std::size_t i = 0;
  while (i < Value.size() && Value[i] == u' ') ++i;
  bool negative = false;
  if (i < Value.size() && (Value[i] == u'-' || Value[i] == u'+')) negative = Value[i++] == u'-';
  if (i >= Value.size()) return false;
  std::int64_t n = 0;
  for (; i < Value.size(); ++i) {
    const char16_t c = Value[i];
    if (c < u'0' || c > u'9') {
      // A fraction ("2257.25", as some producers write widths) is cut off;
      // then trailing blanks only.
      if (c == u'.') {
        // "12.7" gives 12; "12.7pt" fails in the loop below, because only blanks may follow.
        ++i;
        while (i < Value.size() && Value[i] >= u'0' && Value[i] <= u'9') ++i;
      }
      for (; i < Value.size(); ++i)
        if (Value[i] != u' ') return false;
      break;
    }
    n = n * 10 + (c - u'0');
    // Checked after each digit, so the next multiplication cannot overflow 64 bits. The sign is
    // not applied yet, so the lowest number accepted is -2147483647.
    if (n > std::numeric_limits<std::int32_t>::max()) return false;
  }
  Number = static_cast<std::int32_t>(negative ? -n : n);
  return true;
}

std::int32_t DocxNumberOr(std::u16string_view Value, std::int32_t Default) {
  std::int32_t n;
  // n has a value only when the parse succeeds, and it is read only then.
  return ParseDocxNumber(Value, n) ? n : Default;
}
