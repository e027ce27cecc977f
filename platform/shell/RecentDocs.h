#pragma once
// The desktop's list of recently used files (the freedesktop.org
// "recently-used.xbel" in the user's data folder), which file choosers and
// launchers show.
#include <string>

#include "platform/WinTypes.h"

constexpr UINT SHARD_PATHA = 0x00000002;
constexpr UINT SHARD_PATHW = 0x00000003;

// Adds a file (Data: an 8-bit path with SHARD_PATHA, a wide one with
// SHARD_PATHW; UTF-8 and UTF-16 here) to the list, or moves its entry to the
// front with the time of now. A null Data would clear the list on Windows;
// the desktop's list is shared with other programs, so it is left alone.
// A list that cannot be read as one the desktop writes is not touched.
void SHAddToRecentDocs(UINT Flags, const void* Data);

// The list's file.
std::string RecentDocsFileName();
