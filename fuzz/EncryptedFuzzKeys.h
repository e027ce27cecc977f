#pragma once
// The fixed keys of the encrypted-document fuzz targets and their seeds, so
// that fuzzing gets past the key wrap and the first chunk.
#include <cstdint>

inline const std::uint8_t* FuzzPasswordKey() {
  static std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
  return key;
}

inline const std::uint8_t* FuzzDataKey() {
  static std::uint8_t key[32];
  for (int i = 0; i < 32; ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}
