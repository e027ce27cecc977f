#pragma once
// Conversion between 8-bit text in a Windows code page and UTF-16.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "platform/nls/Lcid.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_SYMBOL = 42;
constexpr UINT CP_UTF7 = 65000;
constexpr UINT CP_UTF8 = 65001;
constexpr UINT CP_MACROMAN = 10000;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// The process's ANSI and OEM code pages (1252 and 437 unless the locale maps to others).
UINT GetACP();
UINT GetOEMCP();
// True when the code page can be converted: 437, 850, 874, 932, 936, 949,
// 950, 1250-1258, 10000 (Mac Roman), 65001 (UTF-8) and the OEM code pages
// of the locale table (720, 737, 775, 852, 857, 862, 866).
BOOL IsValidCodePage(UINT CodePage);
// True when the byte starts a two-byte character in a double-byte code page.
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE Byte);

// Win32 shapes: a length of -1 converts up to and including the NUL; a
// destination size of 0 asks for the size needed. Return the number of units
// written (or needed), 0 on failure.
int MultiByteToWideChar(UINT CodePage, DWORD Flags, const char* Src, int SrcLen, WCHAR* Dst, int DstLen);
int WideCharToMultiByte(UINT CodePage, DWORD Flags, const WCHAR* Src, int SrcLen, char* Dst, int DstLen,
                        const char* DefaultChar, BOOL* UsedDefaultChar);

// Every byte of a single-byte code page round-trips exactly, unassigned ones
// included. UTF-8 is standard: a surrogate pair is one four-byte sequence, a
// lone surrogate is written as U+FFFD, and a malformed, overlong or cut
// sequence reads as U+FFFD (MultiByteToWideChar with MB_ERR_INVALID_CHARS
// fails instead).
//
// Convenience forms. Characters the code page lacks become DefaultChar ('?').
std::u16string AnsiToWide(std::string_view Text, UINT CodePage = CP_ACP);
// The same into a buffer the caller keeps: Out is replaced by the text's
// UTF-16 form (repeated short conversions without an allocation each).
void AnsiToWideInto(std::string_view Text, UINT CodePage, std::u16string& Out);
std::string WideToAnsi(std::u16string_view Text, UINT CodePage = CP_ACP, bool* UsedDefault = nullptr);
std::u16string Utf8ToWide(std::string_view Text);
std::string WideToUtf8(std::u16string_view Text);
// True when every sequence is well-formed UTF-8, so that Utf8ToWide reads the
// text without a replacement character: no stray, cut or overlong sequence,
// no surrogate and nothing above U+10FFFF.
bool IsValidUtf8(std::string_view Text);
// One code point (below U+110000, not a surrogate) appended as UTF-8, or as
// UTF-16 (a surrogate pair above U+FFFF).
void AppendUtf8(std::string& Out, char32_t C);
void AppendUtf16(std::u16string& Out, char32_t C);
