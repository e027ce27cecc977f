#pragma once
// Helpers of the picture tests: PPM goldens and pixel comparison.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/pictures/Raster.h"
#include "tests/support/TestSupport.h"

namespace picturetest {

struct TPpm {
  int Width = 0, Height = 0;
  std::string Rgb;  // red, green, blue per pixel, rows top to bottom
};

inline TPpm ParsePpm(const std::string& data) {
  TPpm p;
  size_t pos = 2;
  auto next = [&]() {
    while (pos < data.size() && std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    const size_t start = pos;
    while (pos < data.size() && !std::isspace(static_cast<unsigned char>(data[pos]))) ++pos;
    return std::atoi(data.substr(start, pos - start).c_str());
  };
  p.Width = next();
  p.Height = next();
  next();
  p.Rgb = data.substr(pos + 1);
  return p;
}

inline std::filesystem::path FixtureDir() { return testsupport::SourceDir() / "tests/fixtures/core/pictures"; }

inline std::string Fixture(const std::string& name) { return testsupport::ReadFile(FixtureDir() / name); }

// The largest difference of any channel between a raster and an RGB picture
// of the same size; -1 when the sizes differ.
inline int MaxDifference(const TRaster& r, const TPpm& p) {
  if (r.Width != p.Width || r.Height != p.Height) return -1;
  int worst = 0;
  for (int y = 0; y < p.Height; ++y)
    for (int x = 0; x < p.Width; ++x) {
      const std::uint32_t c = RasterPixelColor(r, x, y);
      for (int k = 0; k < 3; ++k) {
        const int got = static_cast<int>((c >> (8 * k)) & 0xFF);
        const int want = static_cast<unsigned char>(p.Rgb[static_cast<size_t>((y * p.Width + x) * 3 + k)]);
        worst = std::max(worst, std::abs(got - want));
      }
    }
  return worst;
}

inline const std::uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

}  // namespace picturetest
