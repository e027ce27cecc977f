#include "core/utils/Locale.h"

#include <algorithm>
#include <cstring>
#include <pwd.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/graphics/Graphics.h"
#include "platform/gdi/Gdi.h"
#include "platform/nls/CodePages.h"
#include "platform/nls/Lcid.h"
#include "platform/nls/Nls.h"

extern char** environ;

UINT DefaultCodePage = 1252;
std::uint8_t DefaultCharset = 0;
bool KeepSpecialsDefault = false;
std::string PendingProgramPath;
std::string PendingProgramParams;

const TLanguageTag LanguageTags[175] = {
    {"af-ZA", 1078},
    {"am-ET", 1118},
    {"ar-AE", 14337},
    {"ar-BH", 15361},
    {"ar-DZ", 5121},
    {"ar-EG", 3073},
    {"ar-IQ", 2049},
    {"ar-JO", 11265},
    {"ar-KW", 13313},
    {"ar-LB", 12289},
    {"ar-LY", 4097},
    {"ar-MA", 6145},
    {"ar-OM", 8193},
    {"ar-QA", 16385},
    {"ar-SA", 1025},
    {"ar-SY", 10241},
    {"ar-TN", 7169},
    {"ar-YE", 9217},
    {"as-IN", 1101},
    {"az-AZ-Cyrl", 2092},
    {"az-AZ-Latn", 1068},
    {"be-BY", 1059},
    {"ber-DZ", 2143},
    {"bg-BG", 1026},
    {"bn-IN", 1093},
    {"bo-BT", 2129},
    {"bo-CN", 1105},
    {"ca-AD", 1027},
    {"cs-CZ", 1029},
    {"cy-GB", 1106},
    {"da-DK", 1030},
    {"de-AT", 3079},
    {"de-CH", 2055},
    {"de-DE", 1031},
    {"de-LI", 5127},
    {"de-LU", 4103},
    {"div-MV", 1125},
    {"el-GR", 1032},
    {"en-AU", 3081},
    {"en-BZ", 10249},
    {"en-CA", 4105},
    {"en-CB", 9225},
    {"en-GB", 2057},
    {"en-IE", 6153},
    {"en-IN", 16393},
    {"en-JA", 8201},
    {"en-MY", 17417},
    {"en-NZ", 5129},
    {"en-PH", 13321},
    {"en-SG", 18441},
    {"en-TT", 11273},
    {"en-US", 1033},
    {"en-ZA", 7177},
    {"en-ZW", 12297},
    {"es-AR", 11274},
    {"es-BO", 16394},
    {"es-CL", 13322},
    {"es-CO", 9226},
    {"es-CR", 5130},
    {"es-DO", 7178},
    {"es-EC", 12298},
    {"es-ES", 3082},
    {"es-ES-ts", 1034},
    {"es-GT", 4106},
    {"es-HN", 18442},
    {"es-MX", 2058},
    {"es-NI", 19466},
    {"es-PA", 6154},
    {"es-PE", 10250},
    {"es-PR", 20490},
    {"es-PY", 15370},
    {"es-SV", 17418},
    {"es-UR", 14346},
    {"es-US", 21514},
    {"es-VE", 8202},
    {"et-EE", 1061},
    {"eu-ES", 1069},
    {"fa-IR", 1065},
    {"fi-FI", 1035},
    {"fil-PH", 1124},
    {"fo-FO", 1080},
    {"fr-BE", 2060},
    {"fr-CA", 3084},
    {"fr-CH", 4108},
    {"fr-FR", 1036},
    {"fr-LU", 5132},
    {"fr-MC", 6156},
    {"fy-NL", 1122},
    {"ga-IE", 2108},
    {"gl-ES", 1110},
    {"gu-IN", 1095},
    {"ha-NG-Latn", 1128},
    {"he-IL", 1037},
    {"hi-IN", 1081},
    {"hr-BA", 4122},
    {"hr-HR", 1050},
    {"hu-HU", 1038},
    {"hy-AM", 1067},
    {"id-ID", 1057},
    {"ii-CN", 1144},
    {"is-IS", 1039},
    {"it-CH", 2064},
    {"it-IT", 1040},
    {"iu-CA-Cans", 1117},
    {"ja-JP", 1041},
    {"ka-GE", 1079},
    {"kk-KZ", 1087},
    {"km-KH", 1107},
    {"kn-IN", 1099},
    {"ko-KR", 1042},
    {"kok-IN", 1111},
    {"ky-KG", 1088},
    {"la-Latn", 1142},
    {"lo-LA", 1108},
    {"lt-LT", 1063},
    {"lv-LV", 1062},
    {"mi-NZ", 1153},
    {"mk-MK", 1071},
    {"ml-IN", 1100},
    {"mn-MN", 2128},
    {"mr-IN", 1102},
    {"ms-BN", 2110},
    {"ms-MY", 1086},
    {"mt-MT", 1082},
    {"nb-NO", 1044},
    {"ne-NP", 1121},
    {"nl-BE", 2067},
    {"nl-NL", 1043},
    {"nn-NO", 2068},
    {"or-IN", 1096},
    {"pa-IN", 1094},
    {"pl-PL", 1045},
    {"ps-AF", 1123},
    {"pt-BR", 1046},
    {"pt-PT", 2070},
    {"quz-BO", 1131},
    {"quz-EC", 2155},
    {"quz-PE", 3179},
    {"ro-RO", 1048},
    {"ru-RU", 1049},
    {"sa-IN", 1103},
    {"se-SE", 1083},
    {"si-LK", 1115},
    {"sk-SK", 1051},
    {"sl-SI", 1060},
    {"sq-AL", 1052},
    {"sr-SP-Cyrl", 3098},
    {"sr-SP-Latn", 2074},
    {"sv-FI", 2077},
    {"sv-SE", 1053},
    {"sw-KE", 1089},
    {"syr-SY", 1114},
    {"ta-IN", 1097},
    {"te-IN", 1098},
    {"tg-TJ-Cyrl", 1064},
    {"th-TH", 1054},
    {"tk-TM", 1090},
    {"tn-ZA", 1074},
    {"tr-IN", 2080},
    {"tr-TR", 1055},
    {"tt-RU", 1092},
    {"ug-CN", 1152},
    {"uk-UA", 1058},
    {"ur-PK", 1056},
    {"uz-UZ-Cyrl", 2115},
    {"uz-UZ-Latn", 1091},
    {"vi-VN", 1066},
    {"xh-ZA", 1076},
    {"yo-NG", 1130},
    {"zh-CN", 2052},
    {"zh-HK", 3076},
    {"zh-MO", 5124},
    {"zh-SG", 4100},
    {"zh-TW", 1028},
    {"zu-ZA", 1077}};

const TLanguageTag PrimaryLanguages[71] = {
    {"af", 54},
    {"ar", 1},
    {"as", 77},
    {"az", 44},
    {"be", 35},
    {"bg", 2},
    {"bn", 69},
    {"ca", 3},
    {"cs", 5},
    {"da", 6},
    {"de", 7},
    {"el", 8},
    {"en", 9},
    {"es", 10},
    {"et", 37},
    {"eu", 45},
    {"fa", 41},
    {"fi", 11},
    {"fo", 56},
    {"fr", 12},
    {"gl", 86},
    {"gu", 71},
    {"he", 13},
    {"hi", 57},
    {"hr", 26},
    {"hu", 14},
    {"hy", 43},
    {"id", 33},
    {"is", 15},
    {"it", 16},
    {"ja", 17},
    {"ka", 55},
    {"kk", 63},
    {"kn", 75},
    {"ko", 18},
    {"ks", 96},
    {"ky", 64},
    {"la", 118},
    {"lt", 39},
    {"lv", 38},
    {"mk", 47},
    {"ml", 76},
    {"mn", 80},
    {"mr", 78},
    {"ms", 62},
    {"ne", 97},
    {"nl", 19},
    {"no", 20},
    {"or", 72},
    {"pl", 21},
    {"pt", 22},
    {"ro", 24},
    {"ru", 25},
    {"sa", 79},
    {"sd", 89},
    {"sh", 26},
    {"sk", 27},
    {"sl", 36},
    {"sq", 28},
    {"sv", 29},
    {"sw", 65},
    {"ta", 73},
    {"te", 74},
    {"th", 30},
    {"tr", 31},
    {"tt", 68},
    {"uk", 34},
    {"ur", 32},
    {"uz", 67},
    {"vi", 42},
    {"zh", 4}};

// Bytes 0-127 map to themselves; 128-255 to these code page 1252 bytes.
const std::uint8_t MacRomanTable[256] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0xA0, 0xB0, 0xA2, 0xA3, 0xA7, 0xA5, 0xB6, 0xDF, 0xAE, 0xA9, 0xAA, 0xB4, 0xA8, 0xAD, 0xC6, 0xD8,
    0xB0, 0xB1, 0xB2, 0xB3, 0xA5, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xAA, 0xBA, 0xBD, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0xC3, 0xC4, 0xC5, 0xC6, 0xAB, 0xBB, 0xC9, 0xA0, 0xC0, 0xC3, 0xD5, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xF7, 0xD7, 0xFF, 0xD9, 0xDA, 0xA4, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xB7, 0xE2, 0xE3, 0xE4, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0xF0, 0xD2, 0xDA, 0xDB, 0xD9, 0xF5, 0xF6, 0xF7, 0xAF, 0xF9, 0xFA, 0xFB, 0xB8, 0xFD, 0xFE, 0xFF};

namespace {

struct CharRange {
  char16_t first, last;
  UINT codePage;
};

// The characters of each code page that mark a text as written in it.
constexpr CharRange kCharPages[] = {
    {0x0000, 0x00FF, 1252}, {0x0110, 0x0110, 1252}, {0x0152, 0x0153, 1252}, {0x0160, 0x0161, 1252},
    {0x0178, 0x0178, 1252}, {0x017D, 0x017E, 1252}, {0x0189, 0x0189, 1252}, {0x0191, 0x0192, 1252},
    {0x02C6, 0x02C6, 1252}, {0x02C9, 0x02CA, 1252}, {0x02DA, 0x02DA, 1252}, {0x02DC, 0x02DC, 1252},
    {0x0301, 0x0301, 1252}, {0x0304, 0x0305, 1252}, {0x0308, 0x0308, 1252}, {0x030A, 0x030A, 1252},
    {0x0327, 0x0327, 1252}, {0x2018, 0x2019, 1252}, {0x201C, 0x201E, 1252}, {0x2026, 0x2026, 1252},
    {0x20AC, 0x20AC, 1252},
    {0x0102, 0x0107, 1250}, {0x010C, 0x010F, 1250}, {0x0111, 0x0111, 1250}, {0x0118, 0x011B, 1250},
    {0x0139, 0x013A, 1250}, {0x013D, 0x013E, 1250}, {0x0141, 0x0144, 1250}, {0x0147, 0x0148, 1250},
    {0x0150, 0x0151, 1250}, {0x0154, 0x0155, 1250}, {0x0158, 0x015B, 1250}, {0x015E, 0x015F, 1250},
    {0x0162, 0x0165, 1250}, {0x016E, 0x0171, 1250}, {0x0179, 0x017C, 1250}, {0x02BB, 0x02BB, 1250},
    {0x02C7, 0x02C7, 1250}, {0x02D8, 0x02D9, 1250}, {0x02DB, 0x02DB, 1250}, {0x02DD, 0x02DD, 1250},
    {0x0306, 0x0307, 1250}, {0x030C, 0x030C, 1250},
    {0x0401, 0x040C, 1251}, {0x040E, 0x044F, 1251}, {0x0451, 0x045C, 1251}, {0x045E, 0x045F, 1251},
    {0x0490, 0x0491, 1251},
    {0x030D, 0x030D, 1253}, {0x0384, 0x0386, 1253}, {0x0388, 0x038A, 1253}, {0x038C, 0x038C, 1253},
    {0x038E, 0x03CE, 1253},
    {0x011E, 0x011F, 1254}, {0x0130, 0x0131, 1254}, {0x0303, 0x0303, 1254}, {0x030E, 0x030E, 1254},
    {0x05B0, 0x05C3, 1255}, {0x05D0, 0x05EA, 1255}, {0x05F0, 0x05F4, 1255},
    {0x060C, 0x060C, 1256}, {0x061B, 0x061B, 1256}, {0x061F, 0x061F, 1256}, {0x0621, 0x063A, 1256},
    {0x0640, 0x0652, 1256}, {0x0679, 0x0679, 1256}, {0x067E, 0x067E, 1256}, {0x0686, 0x0686, 1256},
    {0x0688, 0x0688, 1256}, {0x0691, 0x0691, 1256}, {0x0698, 0x0698, 1256}, {0x06A9, 0x06A9, 1256},
    {0x06AF, 0x06AF, 1256}, {0x06BA, 0x06BA, 1256}, {0x06BE, 0x06BE, 1256}, {0x06C1, 0x06C1, 1256},
    {0x06CC, 0x06CC, 1256}, {0x06D2, 0x06D2, 1256},
    {0x0100, 0x0101, 1257}, {0x0112, 0x0113, 1257}, {0x0116, 0x0117, 1257}, {0x0122, 0x0123, 1257},
    {0x012A, 0x012B, 1257}, {0x012E, 0x012F, 1257}, {0x0136, 0x0137, 1257}, {0x013B, 0x013C, 1257},
    {0x0145, 0x0146, 1257}, {0x014C, 0x014D, 1257}, {0x0156, 0x0157, 1257}, {0x016A, 0x016B, 1257},
    {0x0172, 0x0173, 1257},
};

std::int32_t FindTag(const TLanguageTag* table, size_t n, const std::string& s) {
  const TLanguageTag* end = table + n;
  const TLanguageTag* it = std::lower_bound(table, end, s, [](const TLanguageTag& e, const std::string& key) {
    return std::strcmp(e.Tag, key.c_str()) < 0;
  });
  return it != end && s == it->Tag ? it->Id : -1;
}

}  // namespace

void InitLocaleDefaults() {
  const LCID user = GetUserDefaultLCID();
  DefaultCodePage = GetLocaleCodePage(user);
  if (DefaultCodePage == 0) DefaultCodePage = GetACP();
  DefaultCharset = GetLocaleCharset(user, true);
}

UINT GetLocaleCodePage(LCID locale) {
  std::u16string s = GetLocaleString(locale, LOCALE_IDEFAULTANSICODEPAGE);
  if (s.empty()) return 0;
  UINT v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return 0;
    v = v * 10 + (c - u'0');
  }
  return v;
}

std::uint8_t GetLocaleCharset(LCID locale, bool fallbackToACP) {
  CHARSETINFO csi{};
  std::uint8_t charset = 0;
  const UINT cp = GetLocaleCodePage(locale);
  if (cp && TranslateCharsetInfo(cp, &csi, TCI_SRCCODEPAGE)) charset = static_cast<std::uint8_t>(csi.ciCharset);
  if (charset == 0 && fallbackToACP && TranslateCharsetInfo(GetACP(), &csi, TCI_SRCCODEPAGE))
    charset = static_cast<std::uint8_t>(csi.ciCharset);
  return charset;
}

void GetLanguageName(LCID locale, std::string& name) {
  name = WideToAnsi(GetLocaleString(locale, LOCALE_SLANGUAGE));
}

UINT CharsetToCodePage(std::uint8_t charset) {
  CHARSETINFO csi{};
  return TranslateCharsetInfo(charset, &csi, TCI_SRCCHARSET) ? csi.ciACP : DefaultCodePage;
}

std::uint8_t CodePageToCharset(UINT codePage) {
  CHARSETINFO csi{};
  return TranslateCharsetInfo(codePage, &csi, TCI_SRCCODEPAGE) ? static_cast<std::uint8_t>(csi.ciCharset)
                                                                : DefaultCharset;
}

std::int32_t LanguageIdFromName(const std::string& s) {
  if (s.empty()) return 0;
  if (s[0] >= '0' && s[0] <= '9') {
    std::int64_t v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return 0;
      v = v * 10 + (c - '0');
      if (v > 0x7FFFFFFF) return 0;
    }
    return static_cast<std::int32_t>(v);
  }
  const auto dash = s.find('-');
  if (dash != std::string::npos && dash >= 2) {
    std::int32_t id = FindTag(LanguageTags, 175, s);
    if (id >= 0) return id;
  }
  const std::string primary = dash != std::string::npos && dash >= 2 ? s.substr(0, dash) : s;
  std::int32_t id = FindTag(PrimaryLanguages, 71, primary);
  return id >= 0 ? id + 512 : 0;
}

void LanguageIdToName(std::int32_t id, std::string& s) {
  for (const auto& t : LanguageTags)
    if (t.Id == id) {
      s = t.Tag;
      return;
    }
  s = std::to_string(id);
}

UINT CodePageOfChar(char16_t c, UINT dflt) {
  if (KeepSpecialsDefault && (c == 0x0096 || c == 0x0097 || c == 0x00A0)) return dflt;
  for (const auto& r : kCharPages)
    if (c >= r.first && c <= r.last) return r.codePage;
  return dflt;
}

UINT DetectCodePage(const char16_t* text, std::int32_t len, UINT dflt) {
  std::vector<std::int32_t> counts(2049, 0);
  for (std::int32_t i = 0; i < len; ++i) {
    const char16_t c = text[i];
    if (c <= 0x7E) {
      ++counts[1252];
      continue;
    }
    const UINT cp = CodePageOfChar(c, NoCodePage);
    if (cp <= 2048) ++counts[cp];
  }
  UINT best = 0;
  for (UINT cp = 0; cp <= 2048; ++cp)
    if (cp != 1252 && counts[cp] > 0 && (best == 0 || counts[cp] > counts[best])) best = cp;
  if (best) return best;
  return counts[1252] > 0 ? 1252 : dflt;
}

std::int32_t WideToAnsiCP(std::u16string_view w, UINT codePage, std::string& s) {
  s.assign(w.size(), '\0');
  if (w.empty()) return 0;
  return WideCharToMultiByte(codePage, 0, w.data(), static_cast<int>(w.size()), s.data(), static_cast<int>(s.size()),
                             nullptr, nullptr);
}

void AnsiToWideCP(std::string_view s, UINT codePage, std::u16string& w) {
  w = AnsiToWide(s, codePage);
  // As many characters as bytes: double-byte text leaves zeros at the end.
  w.resize(s.size(), u'\0');
}

namespace {

// One 8-bit byte per character: a character the code page lacks (or one that
// takes two bytes there) becomes "?".
void ConvertRun(const char16_t* text, char* dest, std::int32_t len, UINT codePage) {
  // A single-byte code page converts the whole run at once when no surrogate
  // pair shortens it.
  const bool singleByte = !IsDBCSLeadByteEx(codePage, 0x81);
  const std::string all =
      singleByte ? WideToAnsi(std::u16string_view(text, static_cast<size_t>(len)), codePage) : std::string();
  if (singleByte && all.size() == static_cast<size_t>(len)) {
    std::memcpy(dest, all.data(), all.size());
    return;
  }
  for (std::int32_t i = 0; i < len; ++i) {
    std::string b = WideToAnsi(std::u16string_view(text + i, 1), codePage);
    dest[i] = b.size() == 1 ? b[0] : '?';
  }
}

}  // namespace

UINT WideToAnsiDetect(const char16_t* text, char* dest, std::int32_t len) {
  const UINT cp = DetectCodePage(text, len, DefaultCodePage);
  if (len > 0) ConvertRun(text, dest, len, cp);
  return cp;
}

namespace {

// Whether a code page of 1250-1258 has a byte of its own for a character:
// the table of which characters mark a code page also names a few that the
// code page only approximates (U+02DA under 1252), and those would become
// "?" in it.
bool codePageHolds(UINT codePage, char16_t c) {
  if (c < 0x80) return true;
  if (codePage < 1250 || codePage > 1258) return true;
  static std::vector<bool> held[9];
  std::vector<bool>& set = held[codePage - 1250];
  if (set.empty()) {
    set.assign(0x10000, false);
    for (int b = 0x80; b < 0x100; ++b) {
      const char byte = static_cast<char>(b);
      const std::u16string w = AnsiToWide(std::string_view(&byte, 1), codePage);
      if (w.size() == 1 && w[0] != 0xFFFD) {
        bool lost = false;
        const std::string back = WideToAnsi(w, codePage, &lost);
        if (!lost && back.size() == 1 && back[0] == byte) set[w[0]] = true;
      }
    }
  }
  return set[c];
}

// The code page of a run that holds the character, else NoCodePage.
UINT runCodePage(char16_t c) {
  const UINT cp = CodePageOfChar(c, NoCodePage);
  return cp != NoCodePage && !codePageHolds(cp, c) ? NoCodePage : cp;
}

}  // namespace

void SplitTextByCodePage(const char16_t* text, char* dest, std::int32_t len, TList& runEnds, TList& runCodePages) {
  runEnds.Clear();
  runCodePages.Clear();
  if (len <= 0) return;
  std::int32_t start = 0;
  while (start < len) {
    const UINT cp = runCodePage(text[start]);
    std::int32_t end = start + 1;
    while (end < len && runCodePage(text[end]) == cp) ++end;
    ConvertRun(text + start, dest + start, end - start, cp == NoCodePage ? DefaultCodePage : cp);
    runEnds.AddInt(end);
    runCodePages.AddInt(static_cast<std::intptr_t>(cp));
    start = end;
  }
}

void MacRomanToAnsi(const std::uint8_t* source, std::uint8_t* dest, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) dest[i] = MacRomanTable[source[i]];
}

std::int32_t WideToUtf8Buf(const char16_t* source, char* dest, std::int32_t byteLen) {
  if (byteLen <= 0) return 0;
  std::string s = ::WideToUtf8(std::u16string_view(source, static_cast<size_t>(byteLen / 2)));
  std::memcpy(dest, s.data(), s.size());
  return static_cast<std::int32_t>(s.size());
}

void WideToUtf8(std::u16string_view w, std::string& s) { s = ::WideToUtf8(w); }

void Utf8ToWide(std::string_view s, std::u16string& w) {
  const auto zero = s.find('\0');
  w = ::Utf8ToWide(zero == std::string_view::npos ? s : s.substr(0, zero));
}

void GetWindowsUserName(std::string& s) {
  s.clear();
  char buf[1024];
  passwd pw{};
  passwd* result = nullptr;
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_name)
    s = result->pw_name;
  if (s.size() > 256) s.resize(256);
}

bool IsProcessElevated() { return ::geteuid() == 0; }

void RelaunchElevated() {}

bool RunPendingProgram() {
  if (PendingProgramPath.empty()) return false;
  std::vector<std::string> args{PendingProgramPath};
  // Parameters split like a command line: blanks separate, quotes group.
  std::string current;
  bool quoted = false, any = false;
  for (char c : PendingProgramParams) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !current.empty()) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
    }
  }
  if (any || !current.empty()) args.push_back(current);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return ::posix_spawn(&pid, PendingProgramPath.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

void SetFontCharsetForLocale(TFont& Font, LCID Locale) { Font.WriteCharset(GetLocaleCharset(Locale, false)); }

std::int32_t GetCharWidthABC(HDC__* DC, char16_t C) {
  ABC abc;
  if (!GetCharABCWidthsW(DC, C, C, &abc)) return 0;
  return abc.abcA + static_cast<std::int32_t>(abc.abcB) + abc.abcC;
}
