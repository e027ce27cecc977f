/*
 * Decodes a Targa picture in a single forward pass over its bytes. ReadTarga checks the 18-byte
 * header, skips the identification field, loads or builds the colour table, then reads the rows in
 * stored order and places them by the descriptor's row and column flags. Reads after the header go
 * through TTargaReader, whose position only moves forward and which throws EAbort when the data
 * runs out. The picture is built in a local raster and moved to the caller's at the end, so an
 * exception leaves that one untouched.
 */
#include "codecs/images/Targa.h"

#include <vector>

namespace {

std::int32_t Le16At(const std::uint8_t* p) { return p[0] | p[1] << 8; }

class TTargaReader {
 public:
  TTargaReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}
  const std::uint8_t* Take(std::size_t n) {
    // Compared by subtraction, as pos_ + n could wrap round for a large n. This relies on pos_ not
    // exceeding size_, which the 18-byte check in ReadTarga establishes.
    if (n > size_ - pos_) throw EAbort();
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  std::uint8_t Byte() { return *Take(1); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_;
};

}  // namespace

void ReadTarga(const std::uint8_t* data, std::size_t size, TRaster& result, std::int64_t maxBytes) {
  if (size < 18) throw EAbort();
  const std::uint8_t* h = data;
  const int idLength = h[0], mapType = h[1], type = h[2], mapFirst = Le16At(h + 3), mapLength = Le16At(h + 5),
            mapBits = h[7], depth = h[16], descriptor = h[17];
  const std::int32_t width = Le16At(h + 12), height = Le16At(h + 14);
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) throw EAbort();
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) throw EAbort();
  const bool rle = type >= 9;
  // No row format exists for 4-bit pixels, nor a run-length one for 1-bit pixels.
  if (depth == 4 || (depth == 1 && rle)) throw EAbort();
  TTargaReader in(data, size, 18);
  in.Take(static_cast<std::size_t>(idLength));

  // The colour table, 6 bits a channel as red, green, blue.
  std::uint8_t table[256][3] = {};
  if (mapType != 0) {
    const std::size_t entryBytes = static_cast<std::size_t>((mapBits + 7) / 8);
    for (int i = 0; i < mapLength; ++i) {
      const std::uint8_t* e = in.Take(entryBytes);
      const int index = mapFirst + i;
      if (index >= 256) continue;  // read past, not kept
      // Five-bit channels are doubled to fit the 6-bit table: 31 becomes 62 and ends as 248 in the
      // palette. Entries of 24 or 32 bits lie as blue, green, red and are divided by 4, so 255
      // becomes 63 and ends as 252.
      if (mapBits == 15 || mapBits == 16) {
        const int v = Le16At(e);
        table[index][0] = static_cast<std::uint8_t>(((v >> 10) & 31) * 2);
        table[index][1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 2);
        table[index][2] = static_cast<std::uint8_t>((v & 31) * 2);
      } else if (mapBits == 24 || mapBits == 32) {
        table[index][0] = e[2] / 4;
        table[index][1] = e[1] / 4;
        table[index][2] = e[0] / 4;
      }
    }
  } else if (depth == 8) {
    // Without a colour table an 8-bit picture gets a grey ramp on the same 6-bit scale: index 128
    // gives 63 * 128 / 255 = 31, then 124 in the palette.
    for (int i = 0; i < 256; ++i) table[i][0] = table[i][1] = table[i][2] = static_cast<std::uint8_t>(63 * i / 255);
  }

  TRaster out;
  const int rasterBits = depth == 1 ? 1 : depth == 8 ? 8 : 24;
  out.Reset(width, height, rasterBits, maxBytes);
  if (depth == 1) {
    out.Palette = {0x000000, 0xFFFFFF};
  } else if (depth == 8) {
    for (auto& e : table) out.Palette.push_back(std::uint32_t(e[0] * 4) | std::uint32_t(e[1] * 4) << 8 | std::uint32_t(e[2] * 4) << 16);
  }

  const bool topFirst = (descriptor & 0x20) != 0, mirrored = (descriptor & 0x10) != 0;
  const std::size_t pixelBytes = static_cast<std::size_t>(depth / 8);
  // Run-length state carries over row ends: some writers let packets cross them.
  int runLeft = 0;
  bool repeat = false;
  const std::uint8_t* repeated = nullptr;
  auto nextPixel = [&]() -> const std::uint8_t* {
    if (!rle) return in.Take(pixelBytes);
    if (runLeft == 0) {
      const std::uint8_t header = in.Byte();
      // Header 0x83 has the top bit set and 3 below it: one pixel is taken and handed out 4 times.
      // Header 0x03 announces 4 pixels that are each read from the data.
      runLeft = (header & 127) + 1;
      repeat = (header & 128) != 0;
      if (repeat) repeated = in.Take(pixelBytes);
    }
    --runLeft;
    return repeat ? repeated : in.Take(pixelBytes);
  };
  for (std::int32_t r = 0; r < height; ++r) {
    std::uint8_t* dst = out.Row(topFirst ? r : height - 1 - r);
    if (depth == 1) {
      const std::uint8_t* src = in.Take(static_cast<std::size_t>((width + 7) / 8));
      for (std::int32_t x = 0; x < width; ++x) {
        const int bit = (src[x >> 3] >> (7 - (x & 7))) & 1;
        const std::int32_t to = mirrored ? width - 1 - x : x;
        // Bits are only ever set here, so the row has to start out as zeros.
        dst[to >> 3] = static_cast<std::uint8_t>(dst[to >> 3] | (bit << (7 - (to & 7))));
      }
      continue;
    }
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = nextPixel();
      const std::int32_t to = mirrored ? width - 1 - x : x;
      if (depth == 8) {
        dst[to] = p[0];
        continue;
      }
      std::uint8_t* q = dst + 3 * static_cast<std::size_t>(to);
      if (depth == 16) {
        // Blue is in the lowest five bits and the top bit is ignored; 31 becomes 248.
        const int v = Le16At(p);
        q[0] = static_cast<std::uint8_t>((v & 31) * 8);
        q[1] = static_cast<std::uint8_t>(((v >> 5) & 31) * 8);
        q[2] = static_cast<std::uint8_t>(((v >> 10) & 31) * 8);
      } else {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
      }
    }
  }
  result = std::move(out);
}
