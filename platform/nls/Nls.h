#pragma once
// National-language services: string comparison under a locale. ICU underneath.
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
int CompareStringA(LCID Locale, DWORD Flags, std::string_view S1, std::string_view S2);
