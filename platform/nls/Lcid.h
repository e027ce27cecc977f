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

// Font character sets are the numbers of the LOGFONT byte (0 ANSI, 1 default,
// 2 symbol, 77 Mac, 128 Shift JIS, 129 Hangul, 130 Johab, 134 GB 2312, 136
// Big5, 161 Greek, 162 Turkish, 163 Vietnamese, 177 Hebrew, 178 Arabic, 186
// Baltic, 204 Russian, 222 Thai, 238 East Europe, 255 OEM); the graphics layer
// names them.
// The character set of a code page and back; false when there is none.
bool CodePageToCharsetInfo(UINT CodePage, BYTE& Charset);
bool CharsetToCodePageInfo(BYTE Charset, UINT& CodePage);

// The character set of a locale's ANSI code page (1, the default set, when it has none).
BYTE LcidCharset(LCID Locale);
