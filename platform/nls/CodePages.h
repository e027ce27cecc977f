#pragma once
// Conversion between 8-bit text in a Windows code page and UTF-16.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_MACCP = 2;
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
// True when the code page can be converted.
BOOL IsValidCodePage(UINT CodePage);

// Win32 shapes: a length of -1 converts up to and including the NUL; a
// destination size of 0 asks for the size needed. Return the number of units
// written (or needed), 0 on failure.
int MultiByteToWideChar(UINT CodePage, DWORD Flags, const char* Src, int SrcLen, WCHAR* Dst, int DstLen);
int WideCharToMultiByte(UINT CodePage, DWORD Flags, const WCHAR* Src, int SrcLen, char* Dst, int DstLen,
                        const char* DefaultChar, BOOL* UsedDefaultChar);

// Convenience forms. Characters the code page lacks become DefaultChar ('?').
std::u16string AnsiToWide(std::string_view Text, UINT CodePage = CP_ACP);
std::string WideToAnsi(std::u16string_view Text, UINT CodePage = CP_ACP, bool* UsedDefault = nullptr);
std::u16string Utf8ToWide(std::string_view Text);
std::string WideToUtf8(std::u16string_view Text);
