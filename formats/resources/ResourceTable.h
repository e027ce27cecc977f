#pragma once
// The table of the program's built-in resources, generated at build time from
// the files under resources/data/ (see resources/CMakeLists.txt).
#include <cstddef>

struct TResourceEntry {
  const char* Type;
  const char* Name;
  const unsigned char* Data;
  std::size_t Size;
};

extern const TResourceEntry ProgramResources[];
extern const std::size_t ProgramResourceCount;
