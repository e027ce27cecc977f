#pragma once
// The table of locale identifiers the program knows: for each one its ICU
// locale, its ANSI and OEM code pages and the font character set of the ANSI
// code page. Names come from ICU's display names.
#include <span>
#include <string>

#include "platform/WinTypes.h"

struct TLcidInfo {
  LCID Id;
  const char* IcuLocale;  // "en_US"; may carry keywords ("es_ES@collation=traditional")
  UINT AnsiCodePage;      // 0 for a locale that has no 8-bit code page
  UINT OemCodePage;       // 1 for a locale that has no OEM code page
};

// Every entry, sorted by identifier.
std::span<const TLcidInfo> LcidTable();

// The user's default locale as an identifier of the table: the process locale
// (LC_ALL, LC_COLLATE, LANG) mapped to its entry; 1033 when nothing matches.
LCID UserDefaultLcid();

// The entry of an identifier: the exact one, else the first entry of the same
// primary language; the user default (0x400) and the system default (0x800)
// are resolved first. Null for an identifier the table does not know.
const TLcidInfo* FindLcidInfo(LCID Locale);

// The ICU locale name for a locale identifier ("en_US" for 1033). The user's
// default (0x400) and the system default (0x800) follow the process locale
// (LC_ALL, LC_COLLATE, LANG); unknown identifiers give the root locale "".
std::string LcidToIcuLocale(LCID Locale);

// The ANSI code page of a locale identifier (1252 for Western languages, and
// for identifiers the table lacks).
UINT LcidAnsiCodePage(LCID Locale);
// The OEM code page (437 for US English, 850 for Western Europe).
UINT LcidOemCodePage(LCID Locale);

// The identifier of an ICU or POSIX locale name ("de_DE", "de-DE", "de");
// 0 when the table has no entry for its language.
LCID IcuLocaleToLcid(const std::string& Name);

// Display names as UTF-8: the language with its region, in English and in the
// locale's own language ("German (Germany)", "Deutsch (Deutschland)").
std::string LcidEnglishName(LCID Locale);
std::string LcidNativeName(LCID Locale);
// Only the language ("German", "Deutsch").
std::string LcidEnglishLanguageName(LCID Locale);
std::string LcidNativeLanguageName(LCID Locale);

// Font character sets (the byte of LOGFONT) and their code pages.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE MAC_CHARSET = 77;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE JOHAB_CHARSET = 130;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE VIETNAMESE_CHARSET = 163;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr BYTE OEM_CHARSET = 255;

// The character set of a code page and back; false when there is none.
bool CodePageToCharsetInfo(UINT CodePage, BYTE& Charset);
bool CharsetToCodePageInfo(BYTE Charset, UINT& CodePage);

// The character set of a locale's ANSI code page (DEFAULT_CHARSET when it has none).
BYTE LcidCharset(LCID Locale);
