/*
 * Turns BMP files and bare DIBs into a TRaster and writes a raster back as an uncompressed BMP.
 * ReadBmp takes off the 14-byte file header and ReadDibData has none; both end in ReadDib, which
 * moves one position through header, masks, colour table and pixels. Malformed headers, masks or
 * tables throw EAbort, while pixel data that ends early just leaves the remaining pixels
 * unwritten. The picture is built in a local raster and handed over at the end, so a failed read
 * leaves the caller's raster as it was.
 */
#include "core/pictures/Bmp.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

namespace {

constexpr std::uint32_t kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitFields = 3;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
// Reading byte by byte works at any alignment and byte order; the casts keep the shift by 24 out
// of the sign bit.
std::uint32_t Le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The table size meant by a count of 0 in the header: 2, 16 or 256 entries. Deeper pixels imply no
// table.
std::uint32_t ColorCountOfBits(std::uint32_t bits) { return bits == 1 || bits == 4 || bits == 8 ? 1u << bits : 0; }

// A mask must be one run of bits inside the pixel.
bool MaskIsUsable(std::uint32_t mask, std::uint32_t bits) {
  // This also protects the shift below: a zero mask has 32 trailing zeros, and shifting a 32-bit
  // value by 32 is undefined.
  if (mask == 0) return true;
  if (bits == 16 && mask > 0xFFFF) return false;
  // A run of ones plus 1 shares no bit with it: 0x07E0 shifts to 0x3F, and 0x3F & 0x40 is 0. A gap
  // shows up: 5 & 6 is 4.
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

// The info header in the fields the reader uses.
struct TInfo {
  std::uint32_t headerSize = 0;
  // Held in 64 bits so that the lowest 32-bit height can be negated without overflow and then
  // refused by the range check.
  std::int64_t width = 0, height = 0;
  std::uint32_t planes = 0, bits = 0, compression = 0, sizeImage = 0, colorsUsed = 0;
  // In the order red, green, blue.
  std::array<std::uint32_t, 3> masks{};
};

// Decodes RLE8 or RLE4 data into a bottom-up picture (row 0 of the data is the
// raster's last row). Escapes: 0 0 end of line, 0 1 end of picture, 0 2 dx dy
// move, 0 n a literal run padded to a 16-bit boundary. Pixels beyond the right
// edge are dropped; pixels that are never written keep index 0. Decoding stops
// quietly where the data ends.
void DecodeRle(const std::uint8_t* data, std::size_t size, bool rle4, TRaster& out) {
  std::int64_t x = 0, y = 0;
  const std::int64_t w = out.Width, h = out.Height;
  auto put = [&](std::uint32_t index) {
    if (x < w && y < h) {
      std::uint8_t* row = out.Row(static_cast<std::int32_t>(h - 1 - y));
      if (rle4) {
        // Two pixels share a byte, the even x in the upper half, so the other half must be kept.
        std::uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | index) : static_cast<std::uint8_t>((b & 0x0F) | index << 4);
      } else {
        row[x] = static_cast<std::uint8_t>(index);
      }
    }
    ++x;
  };
  std::size_t pos = 0;
  // pos never passes size, so the unsigned difference cannot wrap; every advance below keeps to
  // that.
  while (size - pos >= 2 && y < h) {
    const std::uint32_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      // An RLE4 run alternates the two halves of value: count 5 with 0x12 gives 1, 2, 1, 2, 1. A
      // run stops at the right edge and does not wrap to the next line.
      for (std::uint32_t i = 0; i < count && x < w; ++i) put(rle4 ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {
      x = 0;
      ++y;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (size - pos < 2) break;
      // Both offsets are unsigned, so a move goes only right and onward in data order. It may
      // leave the picture; put and the loop condition handle that.
      x += data[pos];
      y += data[pos + 1];
      pos += 2;
    } else {
      // Five RLE4 pixels take 3 bytes, and with the padding pos moves on by 4.
      const std::size_t bytes = rle4 ? (value + 1) / 2 : value;
      const std::size_t available = std::min(bytes, size - pos);
      // A literal run cut off by the end of the data is still decoded as far as its bytes reach.
      for (std::uint32_t i = 0; i < value && (rle4 ? i / 2 : i) < available && x < w; ++i)
        put(rle4 ? ((i & 1) ? data[pos + i / 2] & 15 : data[pos + i / 2] >> 4) : data[pos + i]);
      // The whole run is skipped even when its pixels were dropped at the edge, so the next code
      // is read from the right place.
      pos += std::min(size - pos, (bytes + 1) & ~std::size_t{1});
    }
  }
}

// Reads the DIB at Data. BitsOffset, when given, is where the file header says
// the pixel bits begin, counted from Data.
void ReadDib(const std::uint8_t* data, std::size_t size, TRaster& result, std::int64_t maxBytes,
             std::optional<std::uint64_t> bitsOffset) {
  if (size < 4) throw EAbort();
  TInfo info;
  info.headerSize = Le32(data);
  bool os2 = false;
  // This header has 16-bit unsigned sizes and no compression field, so the picture is bottom-up
  // and compression stays 0, kBiRgb.
  if (info.headerSize == 12) {
    if (size < 12) throw EAbort();
    os2 = true;
    info.width = Le16(data + 4);
    info.height = Le16(data + 6);
    info.planes = Le16(data + 8);
    info.bits = Le16(data + 10);
  } else if (info.headerSize == 40 || info.headerSize == 52 || info.headerSize == 56 || info.headerSize == 64 ||
             info.headerSize == 108 || info.headerSize == 124) {
    if (size < info.headerSize) throw EAbort();
    // Width and height are signed here: a negative height marks a top-down picture, a negative
    // width is refused below.
    info.width = static_cast<std::int32_t>(Le32(data + 4));
    info.height = static_cast<std::int32_t>(Le32(data + 8));
    info.planes = Le16(data + 12);
    info.bits = Le16(data + 14);
    info.compression = Le32(data + 16);
    info.sizeImage = Le32(data + 20);
    info.colorsUsed = Le32(data + 32);
    // V2 and later headers carry the masks; the 64-byte OS/2 header has other fields there.
    if (info.headerSize != 40 && info.headerSize != 64)
      for (int i = 0; i < 3; ++i) info.masks[static_cast<size_t>(i)] = Le32(data + 40 + 4 * i);
  } else {
    throw EAbort();
  }
  std::size_t pos = info.headerSize;

  if (info.planes != 1) throw EAbort();
  const std::uint32_t bits = info.bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) throw EAbort();
  switch (info.compression) {
    case kBiRgb: break;
    case kBiRle8: if (bits != 8) throw EAbort(); break;
    case kBiRle4: if (bits != 4) throw EAbort(); break;
    case kBiBitFields: if ((bits != 16 && bits != 32) || info.headerSize == 64) throw EAbort(); break;
    default: throw EAbort();
  }
  const bool rle = info.compression == kBiRle8 || info.compression == kBiRle4;
  const bool topDown = info.height < 0;
  const std::int64_t height = topDown ? -info.height : info.height;
  // DecodeRle fills from the last row upwards, so a top-down picture with RLE data is refused.
  if (info.width <= 0 || height <= 0 || height > INT32_MAX || (topDown && rle)) throw EAbort();

  if (info.compression == kBiBitFields) {
    // With the 40-byte header the masks stand between header and colour table and must be stepped
    // over. Longer headers contain them, and pos is already past them.
    if (info.headerSize == 40) {
      if (size - pos < 12) throw EAbort();
      for (int i = 0; i < 3; ++i) info.masks[static_cast<size_t>(i)] = Le32(data + pos + 4 * i);
      pos += 12;
    }
    for (std::uint32_t m : info.masks)
      if (!MaskIsUsable(m, bits)) throw EAbort();
  }

  std::uint64_t colors = info.colorsUsed != 0 ? info.colorsUsed : ColorCountOfBits(bits);
  // A palette picture may not declare more colours than its pixels can index, for example 17 at 4
  // bits.
  if (bits <= 8 && colors > (1u << bits)) throw EAbort();
  const std::size_t entrySize = os2 ? 3 : 4;
  // Dividing the remaining size avoids a product that could overflow, and proves that the whole
  // table is present before it is read.
  if (colors > (size - pos) / entrySize) throw EAbort();
  TRaster out;
  // Entries are stored blue, green, red and become 0x00BBGGRR, so the bytes 0, 0, 255 give
  // 0x0000FF. At most 256 are kept, though pos later skips all the declared ones.
  for (std::uint64_t i = 0; i < colors && i < 256; ++i) {
    const std::uint8_t* e = data + pos + i * entrySize;
    out.Palette.push_back(std::uint32_t(e[2]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[0]) << 16);
  }
  pos += static_cast<std::size_t>(colors) * entrySize;

  // The bits follow the colour table, unless the file header places them further on.
  if (bitsOffset && *bitsOffset > pos && *bitsOffset <= size) pos = static_cast<std::size_t>(*bitsOffset);

  out.Reset(static_cast<std::int32_t>(info.width), static_cast<std::int32_t>(height), static_cast<std::int32_t>(bits),
            maxBytes);
  if (bits == 16 || bits == 32) {
    out.BitFields = info.compression == kBiBitFields;
    if (out.BitFields) out.Masks = info.masks;
  }
  const std::uint64_t fullSize = static_cast<std::uint64_t>(out.Stride) * static_cast<std::uint64_t>(height);
  // A size of 0 in the header means the full picture. Otherwise the stated size limits what is
  // read, even if more data follows.
  const std::uint64_t declared = info.sizeImage != 0 ? info.sizeImage : fullSize;
  const std::size_t available = static_cast<std::size_t>(std::min<std::uint64_t>(size - pos, declared));
  if (rle) {
    DecodeRle(data + pos, available, info.compression == kBiRle4, out);
  } else {
    const std::size_t stride = static_cast<std::size_t>(out.Stride);
    // Raster row 0 is the top one: in a bottom-up picture of 3 rows, data row 0 goes to raster row
    // 2. A last row that is cut short is copied as far as it goes.
    for (std::int64_t r = 0; r < height; ++r) {
      const std::size_t start = static_cast<std::size_t>(r) * stride;
      if (start >= available) break;
      std::uint8_t* row = out.Row(static_cast<std::int32_t>(topDown ? r : height - 1 - r));
      std::memcpy(row, data + pos + start, std::min(stride, available - start));
    }
  }
  result = std::move(out);
}

}  // namespace

void ReadBmp(const std::uint8_t* data, std::size_t size, TRaster& out, std::int64_t maxBytes) {
  // Empty input is an empty picture, not an error, matching what WriteBmp gives for an empty
  // raster.
  if (size == 0) {
    out = TRaster();
    return;
  }
  if (size < 14 || data[0] != 'B' || data[1] != 'M') throw EAbort();
  // Counted from the start of the file, while ReadDib counts from behind the file header: 1078
  // becomes 1064. A value below 14 cannot be meant and counts as none given.
  const std::uint32_t offset = Le32(data + 10);
  ReadDib(data + 14, size - 14, out, maxBytes,
          offset >= 14 ? std::optional<std::uint64_t>(offset - 14) : std::nullopt);
}

void ReadDibData(const std::uint8_t* data, std::size_t size, TRaster& out, std::int64_t maxBytes) {
  ReadDib(data, size, out, maxBytes, std::nullopt);
}

// With withSize a 32-bit length precedes the file, not counting its own 4 bytes; an empty raster
// then gives just a length of 0, and otherwise an empty string.
std::string WriteBmp(const TRaster& in, bool withSize) {
  std::string file;
  if (in.Width <= 0 || in.Height <= 0 || in.Pixels.empty()) {
    if (withSize) Put32(file, 0);
    return file;
  }
  const std::uint32_t bits = static_cast<std::uint32_t>(in.BitsPerPixel);
  // The colour table: the raster's palette, or for a palette picture without
  // one the colours it is read with (black and white, or a grey ramp).
  std::vector<std::uint32_t> table(in.Palette.begin(),
                                   in.Palette.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(
                                                            in.Palette.size(), bits <= 8 ? 1u << bits : 256)));
  if (table.empty() && bits <= 8)
    for (std::uint32_t i = 0; i < (1u << bits); ++i) {
      // Spreads the indexes evenly over 0 to 255: at 4 bits the step is 17, at 1 bit the values
      // are 0 and 255.
      const std::uint32_t v = i * 255 / ((1u << bits) - 1);
      table.push_back(v | v << 8 | v << 16);
    }
  const bool masks = (bits == 16 || bits == 32) && in.BitFields;
  std::array<std::uint32_t, 3> maskValues = in.Masks;
  // Masks that are all zero would select no bits, so the usual 5-6-5 or 8-8-8 layout is written
  // instead.
  if (masks && maskValues == std::array<std::uint32_t, 3>{})
    maskValues = bits == 16 ? std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F}
                            : std::array<std::uint32_t, 3>{0xFF0000, 0x00FF00, 0x0000FF};
  const std::uint64_t sizeImage = static_cast<std::uint64_t>(in.Stride) * static_cast<std::uint64_t>(in.Height);
  // File header, info header, masks and table: 54 for a 24-bit picture without a palette, 1078 for
  // an 8-bit one with 256 colours.
  const std::uint64_t offset = 14 + 40 + (masks ? 12 : 0) + 4 * table.size();
  const std::uint64_t total = offset + sizeImage;
  // The size fields of the format have 32 bits, so a larger file cannot be described.
  if (total > 0xFFFFFFFFu) throw EAbort();
  file.reserve(static_cast<size_t>(total) + 4);
  if (withSize) Put32(file, static_cast<std::uint32_t>(total));
  file += "BM";
  Put32(file, static_cast<std::uint32_t>(total));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(offset));
  Put32(file, 40);
  Put32(file, static_cast<std::uint32_t>(in.Width));
  // A positive height announces bottom-up rows, which the loop at the end must deliver.
  Put32(file, static_cast<std::uint32_t>(in.Height));
  Put16(file, 1);
  Put16(file, bits);
  Put32(file, masks ? kBiBitFields : kBiRgb);
  Put32(file, static_cast<std::uint32_t>(sizeImage));
  Put32(file, 0);
  Put32(file, 0);
  // The exact count is written because the palette may hold fewer colours than the pixel depth
  // allows, and the reader finds the pixels behind it.
  Put32(file, static_cast<std::uint32_t>(table.size()));
  Put32(file, 0);
  if (masks)
    for (std::uint32_t m : maskValues) Put32(file, m);
  // The reverse of the order in ReadDib: blue, green, red and a zero byte.
  for (std::uint32_t c : table) {
    file += static_cast<char>((c >> 16) & 0xFF);
    file += static_cast<char>((c >> 8) & 0xFF);
    file += static_cast<char>(c & 0xFF);
    file += '\0';
  }
  // Whole strides are written, row padding included, which is the same row length that ReadDib
  // steps by.
  for (std::int32_t y = in.Height - 1; y >= 0; --y)
    file.append(reinterpret_cast<const char*>(in.Row(y)), static_cast<size_t>(in.Stride));
  return file;
}
