/*
 * Works out the colour of single pixels in any raster format and builds 24-bit copies from them.
 * ConvertRasterTo24 asks RasterPixelColor for each pixel; that reads an index or a word from the
 * row and passes it to IndexColor or MaskedChannel. Coordinates are not checked, so callers must
 * stay within Width and Height.
 */
#include "core/pictures/Raster.h"

#include <bit>

namespace {

// One channel of a bit-field pixel widened to 8 bits: fewer bits are repeated
// down the byte (5 bits abcde give abcdeabc), more bits keep the top 8.
std::uint8_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  // Counts the lowest unbroken run of ones: mask 0x07E0 gives shift 5 and 6 bits. Higher bits
  // after a gap are ignored.
  const int bits = std::countr_one(mask >> shift);
  const std::uint32_t value = (pixel >> shift) & ((bits >= 32) ? 0xFFFFFFFFu : ((1u << bits) - 1));
  if (bits >= 8) return static_cast<std::uint8_t>(value >> (bits - 8));
  std::uint32_t wide = 0;
  int filled = 0;
  // For 5 bits of value 18 (10010), two rounds give 1001010010; dropping the 2 surplus bits leaves
  // 10010100, or 148.
  while (filled < 8) {
    wide = wide << bits | value;
    filled += bits;
  }
  return static_cast<std::uint8_t>(wide >> (filled - 8));
}

std::uint32_t IndexColor(const TRaster& r, std::uint32_t index) {
  if (r.Palette.empty()) {
    const std::uint32_t levels = (1u << r.BitsPerPixel) - 1;
    // Spreads the indices evenly over 0..255: at 4 bits, index 5 gives 5 * 255 / 15 = 85.
    const std::uint32_t v = index * 255 / levels;
    return v | v << 8 | v << 16;
  }
  return index < r.Palette.size() ? r.Palette[index] & 0xFFFFFF : 0;
}

}  // namespace

std::uint32_t RasterPixelColor(const TRaster& r, std::int32_t x, std::int32_t y) {
  const std::uint8_t* row = r.Row(y);
  switch (r.BitsPerPixel) {
    case 1: return IndexColor(r, (row[x >> 3] >> (7 - (x & 7))) & 1);
    // An even x is the high half of its byte: x = 5 reads the low half of byte 2.
    case 4: return IndexColor(r, (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
    case 8: return IndexColor(r, row[x]);
    case 24: {
      const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
      return std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
    }
    case 16:
    case 32: {
      std::uint32_t pixel;
      std::array<std::uint32_t, 3> masks;
      if (r.BitsPerPixel == 16) {
        const std::uint8_t* p = row + 2 * static_cast<size_t>(x);
        pixel = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
        masks = r.BitFields ? r.Masks : std::array<std::uint32_t, 3>{0x7C00, 0x03E0, 0x001F};
        if (r.BitFields && masks == std::array<std::uint32_t, 3>{}) masks = {0xF800, 0x07E0, 0x001F};
      } else {
        const std::uint8_t* p = row + 4 * static_cast<size_t>(x);
        pixel = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        masks = r.BitFields ? r.Masks : std::array<std::uint32_t, 3>{};
        if (masks == std::array<std::uint32_t, 3>{}) masks = {0xFF0000, 0x00FF00, 0x0000FF};
      }
      return std::uint32_t(MaskedChannel(pixel, masks[0])) | std::uint32_t(MaskedChannel(pixel, masks[1])) << 8 |
             std::uint32_t(MaskedChannel(pixel, masks[2])) << 16;
    }
  }
  return 0;
}

TRaster ConvertRasterTo24(const TRaster& in, std::int64_t maxBytes) {
  if (in.BitsPerPixel == 24) return in;
  TRaster out;
  // Returned early because Reset would refuse an empty size with EAbort.
  if (in.Width <= 0 || in.Height <= 0) return out;
  out.Reset(in.Width, in.Height, 24, maxBytes);
  for (std::int32_t y = 0; y < in.Height; ++y) {
    std::uint8_t* p = out.Row(y);
    for (std::int32_t x = 0; x < in.Width; ++x, p += 3) {
      // The colour has red in its low byte, while the row stores blue first.
      const std::uint32_t c = RasterPixelColor(in, x, y);
      p[0] = static_cast<std::uint8_t>(c >> 16);
      p[1] = static_cast<std::uint8_t>(c >> 8);
      p[2] = static_cast<std::uint8_t>(c);
    }
  }
  return out;
}
