#pragma once
// What code below the proofing aids reads of a language's AutoCorrect options.
// The AutoCorrect manager installs the query when it has loaded its options;
// until then every option reads as off.
#include <cstdint>

// True when the AutoCorrect option "accept unaccented uppercase words" is on for
// the language (a locale identifier; its primary language counts).
inline bool (*AutocorrectAcceptsUnaccentedUppercase)(std::int32_t Lang) = nullptr;
