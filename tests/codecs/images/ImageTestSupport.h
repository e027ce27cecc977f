#pragma once
// Helpers shared by the picture codec tests: golden PPM files and pixel colours.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/pictures/Raster.h"

namespace imagetest {

struct Ppm {
  int width = 0, height = 0;
  std::string rgb;
};

inline Ppm ReadPpm(const std::string& data) {
  Ppm p;
  size_t pos = 2;
  auto next = [&]() {
    while (pos < data.size() && isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    size_t start = pos;
    while (pos < data.size() && !isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return std::atoi(data.substr(start, pos - start).c_str());
  };
  p.width = next();
  p.height = next();
  next();
  p.rgb = data.substr(pos + 1);
  return p;
}

// The colour of a raster pixel as red, green, blue.
inline void PixelAt(const TRaster& r, int x, int y, int rgb[3]) {
  const std::uint8_t* row = r.Row(y);
  std::uint32_t index = 0;
  switch (r.BitsPerPixel) {
    case 24:
      rgb[0] = row[3 * x + 2];
      rgb[1] = row[3 * x + 1];
      rgb[2] = row[3 * x];
      return;
    case 1: index = (row[x / 8] >> (7 - x % 8)) & 1; break;
    case 4: index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15; break;
    case 8: index = row[x]; break;
  }
  const std::uint32_t c = index < r.Palette.size() ? r.Palette[index] : 0xFFFFFFFF;
  rgb[0] = c & 0xFF;
  rgb[1] = (c >> 8) & 0xFF;
  rgb[2] = (c >> 16) & 0xFF;
}

// 0xRRGGBB of a pixel.
inline std::uint32_t Rgb(const TRaster& r, int x, int y) {
  int c[3];
  PixelAt(r, x, y, c);
  return static_cast<std::uint32_t>(c[0] << 16 | c[1] << 8 | c[2]);
}

// Largest channel difference from the golden; -1 when the sizes differ.
inline int MaxDifference(const TRaster& r, const Ppm& golden) {
  if (r.Width != golden.width || r.Height != golden.height) return -1;
  int worst = 0;
  for (int y = 0; y < golden.height; ++y)
    for (int x = 0; x < golden.width; ++x) {
      int got[3];
      PixelAt(r, x, y, got);
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(got[c] - static_cast<unsigned char>(golden.rgb[static_cast<size_t>((y * golden.width + x) * 3 + c)])));
    }
  return worst;
}

inline const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace imagetest
