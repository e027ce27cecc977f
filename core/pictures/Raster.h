#pragma once
// A decoded picture as the codecs hand it over: rows top to bottom, each padded
// to a multiple of 4 bytes, 24-bit pixels stored blue, green, red, 1- and 4-bit
// pixels most significant bits first, 1-, 4- and 8-bit pixels an index into
// Palette (a 1-bit raster without a palette: index 0 black, 1 white).
// 16- and 32-bit pixels are little-endian words laid out as a BMP file lays
// them out: without BitFields 5-5-5 (16 bits) or blue, green, red and an unused
// byte (32 bits); with BitFields the red, green and blue masks of Masks.
#include <array>
#include <cstdint>
#include <vector>

#include "core/Exceptions.h"

struct TRaster {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 24;  // 1, 4, 8, 16, 24 or 32
  std::int32_t Stride = 0;
  std::vector<std::uint8_t> Pixels;
  // Colours of a 1-, 4- or 8-bit raster as 0x00BBGGRR values. A deeper raster
  // may carry one too (a BMP file's colour table), which only suggests colours.
  std::vector<std::uint32_t> Palette;
  // 16 and 32 bits: the pixel layout is given by Masks (red, green, blue);
  // all-zero masks stand for the default ones (5-6-5, or 8-8-8).
  bool BitFields = false;
  std::array<std::uint32_t, 3> Masks{};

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

// The colour of pixel (X, Y) as 0x00BBGGRR, for any pixel format. An index past
// a palette gives black; a palette raster without palette is read as a grey
// ramp (for 1 bit: black and white).
std::uint32_t RasterPixelColor(const TRaster& Raster, std::int32_t X, std::int32_t Y);
// A 24-bit copy of a raster of any pixel format (a 24-bit raster is copied as
// it is). A copy larger than MaxBytes is refused with EAbort.
TRaster ConvertRasterTo24(const TRaster& Raster, std::int64_t MaxBytes = DefaultMaxRasterBytes);
