#pragma once
// The command manager's flag word, as code below the command system reads it.
// The command manager owns the word and sets its bits; until it runs, it is 0.
#include <cstdint>

inline std::uint32_t CommandManagerFlags = 0;

// Keeps EncodeFolderPath from encoding paths on the portable drive.
constexpr std::uint32_t cmfKeepPortablePaths = 0x1000;
// Escape asked a long operation (find and replace, the overused-words
// analysis) to stop; cleared by the operation.
constexpr std::uint32_t cmfCancelRequested = 0x00010000;
// Makes the options writer set bit 0x200000 of the "Internal" Flags.
constexpr std::uint32_t cmfMarkInternalFlags = 0x40000;
