#pragma once
// National-language services: string comparison under a locale. ICU underneath.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// Locale identifiers with a meaning of their own.
constexpr LCID LOCALE_NEUTRAL = 0x0000;
constexpr LCID LOCALE_INVARIANT = 0x007F;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

// CompareString flags and results.
constexpr DWORD NORM_IGNORECASE = 0x00000001;
constexpr DWORD NORM_IGNORENONSPACE = 0x00000002;
constexpr DWORD NORM_IGNORESYMBOLS = 0x00000004;
constexpr DWORD NORM_IGNOREKANATYPE = 0x00010000;
constexpr DWORD NORM_IGNOREWIDTH = 0x00020000;
constexpr DWORD SORT_STRINGSORT = 0x00001000;
constexpr int CSTR_LESS_THAN = 1;
constexpr int CSTR_EQUAL = 2;
constexpr int CSTR_GREATER_THAN = 3;

// Compares two UTF-16 strings under the collation of Locale. A length of -1
// means the string ends at its first NUL. Returns CSTR_LESS_THAN, CSTR_EQUAL or
// CSTR_GREATER_THAN, or 0 on an invalid argument.
int CompareStringW(LCID Locale, DWORD Flags, const WCHAR* S1, int Len1, const WCHAR* S2, int Len2);
// The same for 8-bit strings in the ANSI code page of Locale.
int CompareStringA(LCID Locale, DWORD Flags, const char* S1, int Len1, const char* S2, int Len2);

// Convenience forms on views.
int CompareStringW(LCID Locale, DWORD Flags, std::u16string_view S1, std::u16string_view S2);
// A key of a text under the collation of Locale: comparing two keys byte by
// byte orders their texts as CompareStringW with the same flags does (for
// sorting many texts, each key made once).
std::string CollationSortKey(LCID Locale, DWORD Flags, std::u16string_view Text);
// The keys of CollationSortKey for one locale and set of flags, the collation
// looked up once: for making the keys of many texts in a row.
class TCollationKeys {
 public:
  TCollationKeys(LCID Locale, DWORD Flags);
  std::string Key(std::u16string_view Text) const;
  // Whether the keys of both are alike: the same collation and flags.
  bool SameAs(const TCollationKeys& Other) const {
    return Collator == Other.Collator && Flags == Other.Flags;
  }

 private:
  const void* Collator = nullptr;  // the collation, shared; none when it could not be made
  DWORD Flags = 0;
};
int CompareStringA(LCID Locale, DWORD Flags, std::string_view S1, std::string_view S2);

// Many comparisons of 8-bit texts with one text (a sorted search): Compare
// (Other) is CompareStringA(Locale, Flags, Other, Text), with the text
// converted and the collator found once.
class TAnsiComparison {
 public:
  TAnsiComparison(LCID Locale, DWORD Flags, std::string_view Text);
  int Compare(std::string_view Other) const;

 private:
  DWORD flags;
  UINT codePage;
  const void* collator;  // the collator of Locale and Flags (nil: every comparison gives 0)
  std::u16string text;
};

// ---- case mapping --------------------------------------------------------------
constexpr DWORD LCMAP_LOWERCASE = 0x00000100;
constexpr DWORD LCMAP_UPPERCASE = 0x00000200;
constexpr DWORD LCMAP_LINGUISTIC_CASING = 0x01000000;

// Upper- or lower-cases character by character (the length never changes:
// "ß" stays). With LCMAP_LINGUISTIC_CASING, Turkish and Azeri map i to İ and
// ı to I. Win32 shape: DstLen 0 asks for the size; returns the units written
// (the NUL included when SrcLen is -1), 0 on failure.
int LCMapStringW(LCID Locale, DWORD Flags, const WCHAR* Src, int SrcLen, WCHAR* Dst, int DstLen);
int LCMapStringA(LCID Locale, DWORD Flags, const char* Src, int SrcLen, char* Dst, int DstLen);
std::u16string LCMapStringW(LCID Locale, DWORD Flags, std::u16string_view Text);
std::string LCMapStringA(LCID Locale, DWORD Flags, std::string_view Text);
// The whole buffer in place, under the user's locale without linguistic casing.
DWORD CharUpperBuffW(WCHAR* Text, DWORD Len);
DWORD CharLowerBuffW(WCHAR* Text, DWORD Len);
WCHAR CharUpperW(WCHAR C);
WCHAR CharLowerW(WCHAR C);

// ---- character classes -----------------------------------------------------
constexpr DWORD CT_CTYPE1 = 0x0001;
constexpr DWORD CT_CTYPE2 = 0x0002;
constexpr DWORD CT_CTYPE3 = 0x0004;
constexpr WORD C1_UPPER = 0x0001;
constexpr WORD C1_LOWER = 0x0002;
constexpr WORD C1_DIGIT = 0x0004;
constexpr WORD C1_SPACE = 0x0008;
constexpr WORD C1_PUNCT = 0x0010;
constexpr WORD C1_CNTRL = 0x0020;
constexpr WORD C1_BLANK = 0x0040;
constexpr WORD C1_XDIGIT = 0x0080;
constexpr WORD C1_ALPHA = 0x0100;
constexpr WORD C1_DEFINED = 0x0200;
constexpr WORD C2_LEFTTORIGHT = 1;
constexpr WORD C2_RIGHTTOLEFT = 2;
constexpr WORD C2_EUROPENUMBER = 3;
constexpr WORD C2_EUROPESEPARATOR = 4;
constexpr WORD C2_EUROPETERMINATOR = 5;
constexpr WORD C2_ARABICNUMBER = 6;
constexpr WORD C2_COMMONSEPARATOR = 7;
constexpr WORD C2_BLOCKSEPARATOR = 8;
constexpr WORD C2_SEGMENTSEPARATOR = 9;
constexpr WORD C2_WHITESPACE = 10;
constexpr WORD C2_OTHERNEUTRAL = 11;
constexpr WORD C2_NOTAPPLICABLE = 0;
constexpr WORD C3_NONSPACING = 0x0001;
constexpr WORD C3_DIACRITIC = 0x0002;
constexpr WORD C3_VOWELMARK = 0x0004;
constexpr WORD C3_SYMBOL = 0x0008;
constexpr WORD C3_KATAKANA = 0x0010;
constexpr WORD C3_HIRAGANA = 0x0020;
constexpr WORD C3_HALFWIDTH = 0x0040;
constexpr WORD C3_FULLWIDTH = 0x0080;
constexpr WORD C3_IDEOGRAPH = 0x0100;
constexpr WORD C3_KASHIDA = 0x0200;
constexpr WORD C3_ALPHA = 0x8000;

// One type word per UTF-16 unit (Len -1: up to the NUL). FALSE on a bad argument.
BOOL GetStringTypeW(DWORD InfoType, const WCHAR* Src, int Len, WORD* CharType);
WORD GetCharType1(WCHAR C);
BOOL IsCharAlphaW(WCHAR C);
BOOL IsCharAlphaNumericW(WCHAR C);
BOOL IsCharUpperW(WCHAR C);
BOOL IsCharLowerW(WCHAR C);

// ---- locale information ------------------------------------------------------
using LCTYPE = DWORD;
constexpr LCTYPE LOCALE_NOUSEROVERRIDE = 0x80000000;
constexpr LCTYPE LOCALE_RETURN_NUMBER = 0x20000000;
constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
constexpr LCTYPE LOCALE_SLANGUAGE = 0x0002;
constexpr LCTYPE LOCALE_SNATIVELANGNAME = 0x0004;
constexpr LCTYPE LOCALE_SCOUNTRY = 0x0006;
constexpr LCTYPE LOCALE_SNATIVECTRYNAME = 0x0008;
constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
constexpr LCTYPE LOCALE_SLIST = 0x000C;
constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
constexpr LCTYPE LOCALE_STHOUSAND = 0x000F;
constexpr LCTYPE LOCALE_SGROUPING = 0x0010;
constexpr LCTYPE LOCALE_IDIGITS = 0x0011;
constexpr LCTYPE LOCALE_SCURRENCY = 0x0014;
constexpr LCTYPE LOCALE_SDATE = 0x001D;
constexpr LCTYPE LOCALE_STIME = 0x001E;
constexpr LCTYPE LOCALE_SSHORTDATE = 0x001F;
constexpr LCTYPE LOCALE_SLONGDATE = 0x0020;
constexpr LCTYPE LOCALE_S1159 = 0x0028;
constexpr LCTYPE LOCALE_S2359 = 0x0029;
constexpr LCTYPE LOCALE_SDAYNAME1 = 0x002A;        // Monday; ..7 = Sunday
constexpr LCTYPE LOCALE_SABBREVDAYNAME1 = 0x0031;
constexpr LCTYPE LOCALE_SMONTHNAME1 = 0x0038;      // ..12 = 0x0043
constexpr LCTYPE LOCALE_SABBREVMONTHNAME1 = 0x0044;
constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
constexpr LCTYPE LOCALE_SNAME = 0x005C;
constexpr LCTYPE LOCALE_SSHORTTIME = 0x0079;
constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
constexpr LCTYPE LOCALE_STIMEFORMAT = 0x1003;
constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
constexpr LCTYPE LOCALE_SYEARMONTH = 0x1006;
constexpr LCTYPE LOCALE_IFIRSTDAYOFWEEK = 0x100C;
constexpr LCTYPE LOCALE_IDEFAULTMACCODEPAGE = 0x1011;

// The user's and the system's default locale (from the process locale).
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetUserDefaultUILanguage();
constexpr DWORD LCID_INSTALLED = 0x1;
constexpr DWORD LCID_SUPPORTED = 0x2;
BOOL IsValidLocale(LCID Locale, DWORD Flags);

// Win32 shape: the text with its NUL (Len 0 asks for the size); with
// LOCALE_RETURN_NUMBER a DWORD is written into the buffer (Len >= 2). 0 on an
// unknown locale or type. The A form converts to the locale's ANSI code page.
// Separators, date and time pictures and names come from ICU's data for the
// locale; pictures are in the system's notation (d, MM, yyyy, HH, tt, 'text').
int GetLocaleInfoW(LCID Locale, LCTYPE Type, WCHAR* Data, int Len);
int GetLocaleInfoA(LCID Locale, LCTYPE Type, char* Data, int Len);
// The text alone; empty for an unknown locale or type.
std::u16string GetLocaleString(LCID Locale, LCTYPE Type);

// ---- character sets ----------------------------------------------------------
struct FONTSIGNATURE {
  DWORD fsUsb[4];
  DWORD fsCsb[2];
};
struct CHARSETINFO {
  UINT ciCharset;
  UINT ciACP;
  FONTSIGNATURE fs;
};
constexpr DWORD TCI_SRCCHARSET = 1;
constexpr DWORD TCI_SRCCODEPAGE = 2;
constexpr DWORD TCI_SRCFONTSIG = 3;
// Src is the value itself (a character set or a code page), as the system takes
// it in place of a pointer; TCI_SRCFONTSIG reads fsCsb[0] from it as a pointer.
BOOL TranslateCharsetInfo(std::uintptr_t Src, CHARSETINFO* Info, DWORD Flags);

// ---- dates and times -----------------------------------------------------------
struct SYSTEMTIME;
constexpr DWORD DATE_SHORTDATE = 0x00000001;
constexpr DWORD DATE_LONGDATE = 0x00000002;
constexpr DWORD TIME_NOMINUTESORSECONDS = 0x00000001;
constexpr DWORD TIME_NOSECONDS = 0x00000002;
constexpr DWORD TIME_NOTIMEMARKER = 0x00000004;
constexpr DWORD TIME_FORCE24HOURFORMAT = 0x00000008;

// Pictures: d dd (day), ddd dddd (day name), M MM (month), MMM MMMM (month
// name; the genitive form where the picture also holds a day), y yy yyyy
// (year), gg (era); h hh H HH (hour), m mm, s ss, t tt (AM/PM); 'quoted'
// text, '' for a quote. Other characters are copied. Time (null: now), Format
// (null: the locale's short or long date / time picture). Win32 shape.
int GetDateFormatW(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, const WCHAR* Format, WCHAR* Out, int Len);
int GetTimeFormatW(LCID Locale, DWORD Flags, const SYSTEMTIME* Time, const WCHAR* Format, WCHAR* Out, int Len);
// Date and time letters of one picture in one pass ("dd/MM/yyyy HH:mm tt").
std::u16string FormatDateTimePicture(LCID Locale, const SYSTEMTIME& Time, std::u16string_view Picture);
