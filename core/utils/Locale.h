#pragma once
// Code pages and character sets of locales and characters, conversions between
// 8-bit text, UTF-16 and UTF-8, language tags, and the process-level helpers of
// the same module (user name, elevation, the program run after exit).
#include <cstdint>
#include <string>
#include <string_view>

#include "core/containers/List.h"
#include "platform/WinTypes.h"

// The ANSI code page and character set of the user's default locale.
extern UINT DefaultCodePage;
extern std::uint8_t DefaultCharset;
// While true, CodePageOfChar gives the caller's default for U+0096, U+0097 and U+00A0.
extern bool KeepSpecialsDefault;
constexpr UINT NoCodePage = 0x80000000u;
// A program to run after the program has ended, and its parameters.
extern std::string PendingProgramPath;
extern std::string PendingProgramParams;

// Sets DefaultCodePage and DefaultCharset from the user's locale (start-up).
void InitLocaleDefaults();

// ---- locales and character sets ------------------------------------------------
UINT GetLocaleCodePage(LCID Locale);  // 0 when the locale has none
std::uint8_t GetLocaleCharset(LCID Locale, bool FallbackToACP);
class TFont;
struct HDC__;
// The font's character set becomes that of the locale (without falling back to the ANSI one).
void SetFontCharsetForLocale(TFont& Font, LCID Locale);
// The A + B + C width of the UTF-16 character C in the font selected into DC; 0 when that fails.
std::int32_t GetCharWidthABC(HDC__* DC, char16_t C);
// The language's name in the interface language, as 8-bit text; "" when none.
void GetLanguageName(LCID Locale, std::string& Name);
UINT CharsetToCodePage(std::uint8_t Charset);
std::uint8_t CodePageToCharset(UINT CodePage);

// ---- languages --------------------------------------------------------------------
struct TLanguageTag {
  const char* Tag;
  std::int32_t Id;
};
// The 175 tags and 71 primary languages, in byte order.
extern const TLanguageTag LanguageTags[175];
extern const TLanguageTag PrimaryLanguages[71];
std::int32_t LanguageIdFromName(const std::string& S);
void LanguageIdToName(std::int32_t Id, std::string& S);

// ---- code pages of characters ---------------------------------------------------------
UINT CodePageOfChar(char16_t C, UINT Default);
UINT DetectCodePage(const char16_t* Text, std::int32_t Len, UINT Default);

// ---- conversions ------------------------------------------------------------------------
// S gets one byte per character of W; returns the bytes converted.
std::int32_t WideToAnsiCP(std::u16string_view W, UINT CodePage, std::string& S);
// W gets the characters of S (one per byte for single-byte code pages).
void AnsiToWideCP(std::string_view S, UINT CodePage, std::u16string& W);
// Dest (Len bytes) in the code page DetectCodePage chooses, which is returned.
UINT WideToAnsiDetect(const char16_t* Text, char* Dest, std::int32_t Len);
// Converts in runs of characters of one code page; each run's end (exclusive)
// and code page (NoCodePage included) are added to the lists as integers. A
// character its code page has no byte for is in a NoCodePage run.
void SplitTextByCodePage(const char16_t* Text, char* Dest, std::int32_t Len, TList& RunEnds, TList& RunCodePages);
extern const std::uint8_t MacRomanTable[256];
void MacRomanToAnsi(const std::uint8_t* Source, std::uint8_t* Dest, std::int32_t Count);

// ---- UTF-8 ---------------------------------------------------------------------------------
// Standard UTF-8: a surrogate pair is one four-byte sequence and a lone
// surrogate becomes U+FFFD. Dest must hold four bytes per unit (ByteLen div 2
// units). Returns the bytes written.
std::int32_t WideToUtf8Buf(const char16_t* Source, char* Dest, std::int32_t ByteLen);
void WideToUtf8(std::u16string_view W, std::string& S);
// Decodes up to the first zero byte; a four-byte sequence becomes a surrogate
// pair, a malformed or cut sequence U+FFFD.
void Utf8ToWide(std::string_view S, std::u16string& W);

// ---- process --------------------------------------------------------------------------------
void GetWindowsUserName(std::string& S);
bool IsProcessElevated();
// There is no elevation on this system: nothing happens.
void RelaunchElevated();
// Starts PendingProgramPath with PendingProgramParams (split like a command
// line: blanks separate, double quotes group) directly, never through a shell.
// Nothing when the path is empty. True when the program was started.
bool RunPendingProgram();
