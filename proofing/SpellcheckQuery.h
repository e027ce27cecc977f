#pragma once
// What code below the proofing aids asks of the spellcheck manager. The
// spellcheck manager installs the query when it has loaded its definition;
// until then no language has a spellchecker.
#include <cstdint>

// True when a spellchecker serves the language (a locale identifier).
inline bool (*SpellcheckHasChecker)(std::int32_t Lang) = nullptr;
