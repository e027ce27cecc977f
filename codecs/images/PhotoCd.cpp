/*
 * Walks 256 groups, each two full luma rows followed by two half-width chroma rows, so every
 * chroma pair serves a block of 2 by 2 pixels. Each sample is converted and written straight to
 * its upright position.
 */
#include "codecs/images/PhotoCd.h"

#include <algorithm>

void PhotoYccToRgb(int y, int c1, int c2, std::uint8_t& red, std::uint8_t& green, std::uint8_t& blue) {
  // Chroma of 156 and 137 is neutral: with y = 100 all three channels become 141.
  const double l = 1.407488 * y, a = c1 - 156, b = c2 - 137;
  // Rounded to nearest; a sum of these products never lands exactly on a half.
  auto channel = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5); };
  red = channel(l + 1.3230336 * b);
  green = channel(l - 0.3954176 * a - 0.67392 * b);
  blue = channel(l + 2.0360448 * a);
}

void ReadPhotoCd(const std::uint8_t* data, std::size_t size, TRaster& result, std::int64_t maxBytes) {
  if (size < PhotoCdMinimumSize) throw EAbort();
  const bool landscape = (data[PhotoCdOrientationOffset] & 63) == 8;
  TRaster out;
  out.Reset(landscape ? 768 : 512, landscape ? 512 : 768, 24, maxBytes);
  for (std::int32_t i = 0; i < 256; ++i) {
    const std::uint8_t* group = data + PhotoCdBaseOffset + static_cast<std::size_t>(i) * PhotoCdGroupSize;
    const std::uint8_t* chroma1 = group + 2 * 768;
    const std::uint8_t* chroma2 = chroma1 + 384;
    for (int half = 0; half < 2; ++half) {
      const std::uint8_t* luma = group + half * 768;
      const std::int32_t row = 2 * i + half;
      for (std::int32_t x = 0; x < 768; ++x) {
        // For portrait, a stored row becomes a column read from the bottom up, a quarter turn
        // counterclockwise: x = 0 lands in row 767.
        std::uint8_t* p = landscape ? out.Row(row) + 3 * x : out.Row(767 - x) + 3 * row;
        PhotoYccToRgb(luma[x], chroma1[x / 2], chroma2[x / 2], p[2], p[1], p[0]);
      }
    }
  }
  result = std::move(out);
}
