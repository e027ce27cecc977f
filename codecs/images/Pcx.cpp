/*
 * Decodes in three stages: the header is checked and gives the layout, the run-length data is
 * expanded into one buffer of all plane lines, and the planes of each pixel are then merged into
 * the raster. Both the size of the buffer and the raster depth come from the header, so the checks
 * must precede the allocations.
 */
#include "codecs/images/Pcx.h"

#include <algorithm>
#include <vector>

namespace {

std::int32_t ReadLe16(const std::uint8_t* p) { return p[0] | p[1] << 8; }

// Red goes in the low byte: 255, 128, 0 becomes 0x0080FF.
std::uint32_t Tcolor(const std::uint8_t* rgb) {
  return std::uint32_t(rgb[0]) | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]) << 16;
}

}  // namespace

void ReadPcx(const std::uint8_t* data, std::size_t size, TRaster& result, std::int64_t maxBytes) {
  if (size < 128) throw EAbort();
  const std::uint8_t* h = data;
  const int version = h[1], bits = h[3], planes = h[65];
  if (h[0] != 10 || (version != 0 && version != 2 && version != 5)) throw EAbort();
  if (planes != 1 && planes != 3 && planes != 4) throw EAbort();
  if (bits != 1 && bits != 4 && bits != 8) throw EAbort();
  // The header holds inclusive corners, so 0 to 319 is a width of 320.
  const std::int32_t width = ReadLe16(h + 8) - ReadLe16(h + 4) + 1, height = ReadLe16(h + 10) - ReadLe16(h + 6) + 1;
  if (width <= 0 || height <= 0) throw EAbort();
  const std::int64_t bytesPerLine = ReadLe16(h + 66);
  // Each plane's line must hold the row's pixels.
  if (bytesPerLine * 8 < static_cast<std::int64_t>(width) * bits) throw EAbort();
  // A row is stored as one line for each plane, one after the other, padding included.
  const std::int64_t lineSize = planes * bytesPerLine;
  const std::int64_t total = lineSize * height;
  if (total > maxBytes) throw EAbort();

  // Depth by bits x planes: up to 4 bits (one bit in three planes is the
  // 8-colour kind) index the header's 16 colours, 8 bits the 256 at the end.
  const int product = bits * planes;
  // A product of 8 can only be one plane of 8 bits; 12 and above go to 24 bits.
  const int rasterBits = product <= 4 ? 4 : product == 8 ? 8 : 24;
  TRaster out;
  out.Reset(width, height, rasterBits, maxBytes);
  const std::uint8_t* rest = data + 128;
  const std::size_t restSize = size - 128;
  if (rasterBits == 4) {
    for (int i = 0; i < 16; ++i) out.Palette.push_back(Tcolor(h + 16 + 3 * i));
  } else if (rasterBits == 8) {
    if (restSize < 768) throw EAbort();
    // The palette is found from the end of the file, as the length of the run-length data is not
    // known beforehand.
    const std::uint8_t* p = data + size - 768;
    for (int i = 0; i < 256; ++i) out.Palette.push_back(Tcolor(p + 3 * i));
  }

  // Run-length decoding; runs may continue across rows, and are cut at the end of the image.
  std::vector<std::uint8_t> decoded(static_cast<std::size_t>(total), 0);
  std::size_t o = 0, pos = 0;
  while (o < decoded.size() && pos < restSize) {
    const std::uint8_t b = rest[pos++];
    // Bytes below 192 stand for themselves. Others hold a count in the low six bits: 197 repeats
    // the next byte 5 times, and 192 uses up its value byte but writes nothing.
    if (b < 192) {
      decoded[o++] = b;
      continue;
    }
    if (pos >= restSize) break;
    const std::uint8_t v = rest[pos++];
    const std::size_t n = std::min<std::size_t>(b & 63, decoded.size() - o);
    std::fill_n(decoded.begin() + static_cast<std::ptrdiff_t>(o), n, v);
    o += n;
  }

  // A fourth plane has no place in a 24-bit pixel and is ignored.
  const int usedPlanes = rasterBits == 24 ? std::min(planes, 3) : planes;
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* line = decoded.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(lineSize);
    std::uint8_t* dst = out.Row(y);
    for (std::int32_t x = 0; x < width; ++x) {
      int values[4] = {0, 0, 0, 0};
      for (int j = 0; j < usedPlanes; ++j) {
        const std::uint8_t* plane = line + static_cast<std::size_t>(j) * static_cast<std::size_t>(bytesPerLine);
        // The leftmost pixel is in the highest bits: at 1 bit, x = 10 reads byte 1 shifted right
        // by 5.
        values[j] = bits == 8 ? plane[x] : bits == 4 ? (plane[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                                     : (plane[x >> 3] >> (7 - (x & 7))) & 1;
      }
      if (rasterBits == 24) {
        // Planes come red first, while the raster row keeps blue first.
        dst[3 * x] = static_cast<std::uint8_t>(values[2]);
        dst[3 * x + 1] = static_cast<std::uint8_t>(values[1]);
        dst[3 * x + 2] = static_cast<std::uint8_t>(values[0]);
        continue;
      }
      int value = 0;
      // Plane 0 gives the lowest bit: at 1 bit a plane, planes 0 and 2 set make index 5.
      for (int j = 0; j < usedPlanes; ++j) value |= values[j] << (j * bits);
      if (rasterBits == 8)
        dst[x] = static_cast<std::uint8_t>(value);
      else
        dst[x >> 1] = static_cast<std::uint8_t>(dst[x >> 1] | ((value & 15) << ((x & 1) ? 0 : 4)));
    }
  }
  // Handed over only when complete, so a throw leaves the caller's raster as it was.
  result = std::move(out);
}
