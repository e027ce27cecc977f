#pragma once
// The table of locale identifiers the program knows.
#include <string>

#include "platform/WinTypes.h"

// The ICU locale name for a locale identifier ("en_US" for 1033). The user's
// default (0x400) and the system default (0x800) follow the process locale
// (LC_ALL, LC_COLLATE, LANG); unknown identifiers give the root locale "".
std::string LcidToIcuLocale(LCID Locale);

// The ANSI code page of a locale identifier (1252 for Western languages).
UINT LcidAnsiCodePage(LCID Locale);
