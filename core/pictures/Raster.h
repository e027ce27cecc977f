#pragma once
// A decoded picture as the codecs hand it over: rows top to bottom, each padded
// to a multiple of 4 bytes, 24-bit pixels stored blue, green, red, 1-bit pixels
// most significant bit first (index 0 black, 1 white), 8-bit pixels an index
// into Palette.
#include <cstdint>
#include <vector>

#include "core/Exceptions.h"

struct TRaster {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 24;  // 1, 8 or 24
  std::int32_t Stride = 0;
  std::vector<std::uint8_t> Pixels;
  // Colours of an 8-bit raster as 0x00BBGGRR values.
  std::vector<std::uint32_t> Palette;

  static std::int32_t StrideFor(std::int32_t width, std::int32_t bitsPerPixel) {
    return static_cast<std::int32_t>(((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32) * 4);
  }

  // Resizes and clears to zero. A picture larger than MaxBytes is refused with EAbort.
  void Reset(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel, std::int64_t maxBytes) {
    if (width <= 0 || height <= 0) throw EAbort();
    const std::int64_t stride = (static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4;
    if (stride > INT32_MAX || stride * height > maxBytes) throw EAbort();
    Width = width;
    Height = height;
    BitsPerPixel = bitsPerPixel;
    Stride = static_cast<std::int32_t>(stride);
    Pixels.assign(static_cast<size_t>(stride * height), 0);
  }

  std::uint8_t* Row(std::int32_t y) { return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Stride); }
  const std::uint8_t* Row(std::int32_t y) const {
    return Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(Stride);
  }
};

// The default cap of decoded picture memory for the codecs (1 GiB); callers
// pass the picture-memory limit of the program where they have it.
constexpr std::int64_t DefaultMaxRasterBytes = 1LL << 30;
