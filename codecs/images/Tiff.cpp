/*
 * Reads TIFF pictures into a 1-bit or 24-bit raster and writes 24-bit ones with LZW compression.
 * For reading, the directory's entries are gathered into a TTIFFVars, each strip or tile is
 * unpacked by DecodeChunk into a reused buffer, and ConvertRow turns its rows into raster pixels;
 * 8-bit pictures with separate colour planes are interleaved in ReadTiff itself. The byte order
 * has to be set on TiffBytes before any number is read through it. The LZW encoder and decoder
 * must widen their codes at the same point of the stream, so their limits can only be changed
 * together.
 */
#include "codecs/images/Tiff.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>

#include "codecs/inflate/Inflater.h"
#include "core/Exceptions.h"
#include "codecs/images/CcittFax.h"
#include "codecs/images/Png.h"

namespace {

// Codes 0-255 stand for single bytes, so table strings start after the two control codes. Both LZW
// directions share these numbers.
constexpr std::uint16_t kClear = 256;
constexpr std::uint16_t kEnd = 257;
constexpr std::uint16_t kFirstFree = 258;

// ---- reading the file -------------------------------------------------------------

class TiffBytes {
 public:
  TiffBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool bigEndian = false;

  // The second test subtracts instead of adding, so it cannot wrap round. The arguments are 64-bit
  // because callers add offsets and products of 32-bit values taken from the file.
  void Need(std::uint64_t at, std::uint64_t n) const {
    if (at > size_ || n > size_ - at) throw EAbort();
  }
  std::uint16_t U16(std::uint64_t at) const {
    Need(at, 2);
    const std::uint8_t* p = data_ + at;
    return bigEndian ? static_cast<std::uint16_t>(p[0] << 8 | p[1]) : static_cast<std::uint16_t>(p[1] << 8 | p[0]);
  }
  std::uint32_t U32(std::uint64_t at) const {
    Need(at, 4);
    const std::uint8_t* p = data_ + at;
    return bigEndian ? (std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3])
                     : (std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0]);
  }
  // Does no check of its own: the caller has to call Need first or compare with Size(), as ChunkAt
  // does.
  const std::uint8_t* At(std::uint64_t at) const { return data_ + at; }
  std::size_t Size() const { return size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// One 12-byte directory entry. For a small value valueAt points into the entry itself, so readers
// need not care whether the value was stored in place or elsewhere.
struct Entry {
  std::uint16_t tag = 0, type = 0;
  std::uint32_t count = 0;
  std::uint64_t valueAt = 0;  // where the value (or its array) lies in the file
};

// The values of the directory being decoded.
struct TTIFFVars {
  std::uint32_t width = 0, height = 0;
  // These defaults hold for tags the directory lacks or gives with a count of zero. A photometric
  // of 2 is therefore ambiguous, and photometricGiven tells a stored value from the default.
  std::uint32_t bitsPerSample = 1, compression = 1, photometric = 2, fillOrder = 1;
  std::uint32_t samplesPerPixel = 1, rowsPerStrip = 0, planar = 1, t4Options = 0, predictor = 1;
  std::uint32_t tileWidth = 0, tileLength = 0;
  bool photometricGiven = false;
  // Makes ConvertRow shift 16-bit grey samples by 4 instead of 8, so that 4095 becomes 255.
  bool twelveBitGrey = false;
  // The byte counts may be fewer than the offsets; a strip or tile without one is decoded with a
  // count of 0, which ChunkAt takes as "up to the end of the data".
  std::vector<std::uint32_t> stripOffsets, stripByteCounts, tileOffsets, tileByteCounts;
  std::vector<std::uint8_t> colorMap;  // 3 bytes (red, green, blue) per entry
};

// Bytes per value of an entry type: 3 is a 16-bit number, 4 a 32-bit one and 5 a fraction of two
// 32-bit numbers. Other types are counted as single bytes, which is also how ValueAt reads them.
std::uint32_t TypeSize(std::uint16_t type) {
  switch (type) {
    case 3: return 2;
    case 4: return 4;
    case 5: return 8;
    default: return 1;
  }
}

std::uint32_t ValueAt(const TiffBytes& f, const Entry& e, std::uint32_t i) {
  if (e.type == 3) return f.U16(e.valueAt + 2ull * i);
  if (e.type == 4) return f.U32(e.valueAt + 4ull * i);
  f.Need(e.valueAt + i, 1);
  return *f.At(e.valueAt + i);
}

std::vector<std::uint32_t> Values(const TiffBytes& f, const Entry& e) {
  // The whole array is checked against the file before the vector is made, so an absurd count
  // throws EAbort instead of asking for gigabytes of memory.
  f.Need(e.valueAt, static_cast<std::uint64_t>(e.count) * TypeSize(e.type));
  std::vector<std::uint32_t> v(e.count);
  for (std::uint32_t i = 0; i < e.count; ++i) v[i] = ValueAt(f, e, i);
  return v;
}

// Follows the chain of directories and returns the entries of the last one reached, as the list is
// emptied for each new directory. The walk ends at a zero link, at an offset already visited
// (which would loop for ever) or after 4096 directories.
std::vector<Entry> ReadLastDirectory(const TiffBytes& f, std::uint32_t first) {
  std::vector<Entry> entries;
  std::set<std::uint32_t> seen;
  std::uint32_t offset = first;
  while (offset != 0 && seen.insert(offset).second && seen.size() <= 4096) {
    const std::uint16_t count = f.U16(offset);
    // Covers all the entries and the 4-byte link to the next directory behind them.
    f.Need(offset + 2ull, 12ull * count + 4);
    entries.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t at = offset + 2ull + 12ull * i;
      Entry e;
      e.tag = f.U16(at);
      e.type = f.U16(at + 2);
      e.count = f.U32(at + 4);
      const std::uint64_t bytes = static_cast<std::uint64_t>(e.count) * TypeSize(e.type);
      // Values of up to 4 bytes are stored in the entry, larger ones at the offset it holds. One
      // 16-bit number takes 2 bytes and is read at byte 8 of the entry; three of them take 6 and
      // are looked up elsewhere.
      e.valueAt = bytes <= 4 ? at + 8 : f.U32(at + 8);
      entries.push_back(e);
    }
    offset = f.U32(offset + 2ull + 12ull * count);
  }
  return entries;
}

TTIFFVars ReadVars(const TiffBytes& f, const std::vector<Entry>& entries) {
  TTIFFVars v;
  bool rowsGiven = false;
  for (const Entry& e : entries) {
    if (e.count == 0) continue;
    switch (e.tag) {
      case 256: v.width = ValueAt(f, e, 0); break;
      case 257: v.height = ValueAt(f, e, 0); break;
      case 258: {
        // One depth is used for all the samples of a pixel, so a picture with mixed depths such as
        // 5, 6, 5 is rejected.
        const auto bits = Values(f, e);
        for (auto b : bits)
          if (b != bits[0]) throw EAbort();
        v.bitsPerSample = bits[0];
        break;
      }
      case 259: v.compression = ValueAt(f, e, 0); break;
      case 262: v.photometric = ValueAt(f, e, 0); v.photometricGiven = true; break;
      case 266: v.fillOrder = ValueAt(f, e, 0); break;
      case 273: v.stripOffsets = Values(f, e); break;
      case 277: v.samplesPerPixel = ValueAt(f, e, 0); break;
      case 278: v.rowsPerStrip = ValueAt(f, e, 0); rowsGiven = true; break;
      case 279: v.stripByteCounts = Values(f, e); break;
      case 284: v.planar = ValueAt(f, e, 0); break;
      case 292: v.t4Options = ValueAt(f, e, 0); break;
      case 305: {
        // The comparison below runs only when there are at least 15 bytes, and in that case this
        // check has covered all 15 of them.
        f.Need(e.valueAt, std::min<std::uint64_t>(e.count, 15));
        const char* marker = "Look@Molli v1.1";
        v.twelveBitGrey = e.count >= 15 && std::memcmp(f.At(e.valueAt), marker, 15) == 0;
        break;
      }
      case 317: v.predictor = ValueAt(f, e, 0); break;
      case 320: {
        const auto map = Values(f, e);
        // The map holds all the reds, then all the greens, then all the blues, as 16-bit values.
        // With 768 values n is 256, and entry 5 is gathered from positions 5, 261 and 517. Only
        // the high byte of each is kept.
        const std::size_t n = map.size() / 3;
        v.colorMap.resize(n * 3);
        for (std::size_t i = 0; i < n; ++i) {
          v.colorMap[i * 3] = static_cast<std::uint8_t>(map[i] >> 8);
          v.colorMap[i * 3 + 1] = static_cast<std::uint8_t>(map[n + i] >> 8);
          v.colorMap[i * 3 + 2] = static_cast<std::uint8_t>(map[2 * n + i] >> 8);
        }
        break;
      }
      case 322: v.tileWidth = ValueAt(f, e, 0); break;
      case 323: v.tileLength = ValueAt(f, e, 0); break;
      case 324: v.tileOffsets = Values(f, e); break;
      case 325: v.tileByteCounts = Values(f, e); break;
      default: break;
    }
  }
  // Done after the loop, when the height is known whatever the order of the entries. A missing,
  // zero or largest possible value means one strip for the whole picture; a zero left in place
  // would put each strip at row 0.
  if (!rowsGiven || v.rowsPerStrip == 0xFFFFFFFFu || v.rowsPerStrip == 0) v.rowsPerStrip = v.height;
  return v;
}

// ---- decompression ------------------------------------------------------------------

struct Chunk {
  // Points into the caller's file data and owns nothing, so it is valid only as long as that data
  // is.
  const std::uint8_t* data;
  std::size_t size;
};

bool IsDeflate(std::uint32_t compression) { return compression == 8 || compression == 32946; }
bool IsFax(std::uint32_t compression) { return compression >= 2 && compression <= 4; }

// The compressions the reader decodes: none, the fax codings, LZW, Deflate
// (both its numbers) and PackBits.
bool IsKnownCompression(std::uint32_t compression) {
  return (compression >= 1 && compression <= 5) || IsDeflate(compression) || compression == 32773;
}

// Horizontal differencing is undone for the compressions that use it.
bool UsesPredictor(const TTIFFVars& v) { return v.predictor == 2 && (v.compression == 5 || IsDeflate(v.compression)); }

// Inflates a zlib stream into at most maxOut bytes; returns how many it gave
// (a damaged or cut-off stream gives what came before the damage).
std::size_t InflateInto(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t maxOut) {
  TInflater inflater;
  inflater.SetInput(data, size);
  std::size_t done = 0;
  while (done < maxOut) {
    const std::size_t left = inflater.InputLeft();
    std::size_t produced = 0;
    const TInflateStep step = inflater.Step(out + done, maxOut - done, produced);
    done += produced;
    // A step that neither wrote output nor used input would be repeated without end, so it stops
    // the loop just as the end of the stream does.
    if (step != TInflateStep::Going || (produced == 0 && inflater.InputLeft() == left)) break;
  }
  return done;
}

// Gives the bytes of one strip or tile. A count of 0 means the length is unknown, and everything
// from the offset to the end of the file is handed over; the decoders stop by themselves once the
// output is full.
Chunk ChunkAt(const TiffBytes& f, std::uint32_t offset, std::uint32_t count) {
  if (offset >= f.Size()) throw EAbort();
  std::size_t size = f.Size() - offset;
  if (count != 0) {
    // A strip that runs past the end of the file cannot be read whole.
    if (count > size) throw EAbort();
    size = count;
  }
  return {f.At(offset), size};
}

// A byte buffer kept across the strips of a picture: it grows as needed and
// is never cleared on its own.
class ByteBuffer {
 public:
  std::uint8_t* Reserve(std::size_t n) {
    // Growing throws the old contents away and leaves the new bytes unset, and it invalidates
    // pointers returned earlier. DecodeChunk copes because it fills or clears all the bytes it
    // reserved.
    if (n > capacity_) {
      data_.reset(new std::uint8_t[n]);
      capacity_ = n;
    }
    return data_.get();
  }
  std::uint8_t* Data() const { return data_.get(); }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
};

// Declared ahead of its definition because DecodeChunk calls it; the later unnamed namespace is
// the same one, so both refer to a single function.
std::size_t LzwDecodeInto(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t maxOut);

// Decodes one strip or tile into `out` (reserved here): `rows` rows of
// `rowBytes` bytes; rows the data does not reach are zero.
void DecodeChunk(const TTIFFVars& v, Chunk c, std::uint32_t rows, std::uint32_t width, std::size_t rowBytes,
                 ByteBuffer& buffer) {
  const std::size_t total = rowBytes * rows;
  std::uint8_t* out = buffer.Reserve(total);
  std::size_t done = 0;
  const bool bilevel = v.samplesPerPixel == 1 && v.bitsPerSample == 1;
  switch (v.compression) {
    case 1:
      done = std::min(total, c.size);
      std::memcpy(out, c.data, done);
      break;
    case 2:
    case 3:
    case 4: {
      // Cleared first because the row loop can stop early, and done is set to the total so that
      // the final clearing does not wipe the decoded rows. Pictures other than one-bit, one-sample
      // ones stay zero here.
      std::memset(out, 0, total);
      done = total;
      if (!bilevel || width == 0) break;
      const auto w = static_cast<std::int32_t>(width);
      const std::size_t faxBytes = static_cast<std::size_t>(FaxRowBytes(w));
      // Two-dimensional coding describes a row by its differences from the one above. The first
      // row has none, so the reference starts as all ones, which is white in the fax decoder's
      // output.
      std::vector<std::uint8_t> row(faxBytes), reference(faxBytes, 0xFF);
      const auto size = static_cast<std::int64_t>(c.size);
      std::int64_t pos = 0;  // bits, or bytes for compression 2
      // Compression 4 is two-dimensional throughout, while compression 3 says so in the lowest bit
      // of its options.
      const bool twoD = v.compression == 4 || (v.compression == 3 && (v.t4Options & 1));
      const auto fill = static_cast<std::int32_t>(v.fillOrder);
      for (std::uint32_t y = 0; y < rows; ++y) {
        if (v.compression == 2) {
          if (pos >= size) break;
          // Each row of compression 2 is decoded from a whole byte onwards, so the position
          // advances by the bytes used. At least 1 is added, so that a row which used nothing
          // still moves on through the data.
          pos += std::max<std::int64_t>(1, DecodeRowMH(row.data(), c.data + pos, size - pos, w, fill));
        } else if (twoD) {
          pos = DecodeRow2D(row.data(), c.data, size, fill, pos, reference.data(), w);
        } else {
          pos = DecodeRow1D(row.data(), c.data, size, w, fill, pos);
        }
        // The decoder's row size and the strip's are worked out separately, so the smaller one
        // limits the copy.
        std::memcpy(out + y * rowBytes, row.data(), std::min(rowBytes, faxBytes));
      }
      break;
    }
    case 5:
      done = LzwDecodeInto(c.data, c.size, out, total);
      break;
    case 8:
    case 32946:
      done = InflateInto(c.data, c.size, out, total);
      break;
    case 32773: {
      const std::vector<std::uint8_t> unpacked = PackBitsDecode(c.data, c.size, total);
      done = unpacked.size();
      if (done > 0) std::memcpy(out, unpacked.data(), done);
      break;
    }
    default:
      break;  // refused before any strip is decoded (ReadTiff)
  }
  // The buffer still holds the previous strip or tile, whose pixels would otherwise show up where
  // this one's data ended early.
  if (done < total) std::memset(out + done, 0, total - done);
}

// ---- per-row conversions ----------------------------------------------------------

// Unpacks samples of under 8 bits to a byte each (4-bit grey scaled by 16).
std::vector<std::uint8_t> Unpack(const TTIFFVars& v, const std::uint8_t* row, std::uint32_t samples) {
  const std::uint32_t bits = v.bitsPerSample;
  std::vector<std::uint8_t> out(samples);
  std::uint64_t bit = 0;
  for (std::uint32_t i = 0; i < samples; ++i, bit += bits) {
    std::uint32_t value = 0;
    for (std::uint32_t k = 0; k < bits; ++k) {
      const std::uint64_t b = bit + k;
      // Samples are packed without gaps, highest bit first, and may straddle a byte. With 4 bits a
      // sample, the byte 0xA3 gives 10 and then 3.
      value = value << 1 | ((row[b >> 3] >> (7 - (b & 7))) & 1u);
    }
    // Brings 4-bit grey near the 8-bit range, so that ConvertRow can treat both alike: 15 becomes
    // 240. Palette indices must stay unscaled, hence the test of the photometric value.
    if (bits == 4 && (v.photometric == 0 || v.photometric == 1)) value *= 16;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return out;
}

// Turns stored differences back into samples by adding the same channel of the pixel to the left.
// Working from left to right in place matters, as the left neighbour must already be restored.
// Sums wrap on purpose: 250 plus a stored 16 gives 10. Sample layouts other than the two handled
// here are left as they are.
void UndoPredictor(const TTIFFVars& v, std::uint8_t* row, std::uint32_t width, bool bigEndian) {
  const std::uint32_t spp = v.samplesPerPixel;
  if (v.bitsPerSample == 8 && spp >= 1 && spp <= 4) {
    for (std::uint32_t i = spp; i < width * spp; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - spp]);
  } else if (v.bitsPerSample == 16 && spp == 3) {
    auto get = [&](std::uint32_t i) {
      // The addition is done on whole 16-bit values in the file's byte order, since a carry from
      // the low byte has to reach the high one.
      return bigEndian ? std::uint16_t(row[2 * i] << 8 | row[2 * i + 1]) : std::uint16_t(row[2 * i + 1] << 8 | row[2 * i]);
    };
    auto put = [&](std::uint32_t i, std::uint16_t value) {
      if (bigEndian) {
        row[2 * i] = static_cast<std::uint8_t>(value >> 8);
        row[2 * i + 1] = static_cast<std::uint8_t>(value);
      } else {
        row[2 * i] = static_cast<std::uint8_t>(value);
        row[2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
      }
    };
    for (std::uint32_t i = 3; i < width * 3; ++i) put(i, static_cast<std::uint16_t>(get(i) + get(i - 3)));
  }
}

std::uint8_t LabChannel(double c) {
  if (c <= 0) return 0;
  if (c >= 1) return 255;
  return static_cast<std::uint8_t>(std::min(255.0, std::sqrt(c) * 256));
}

// Writes one decoded row into the raster from column x0 (pixels past the raster are dropped).
// Row holds the row's bytes (the predictor is undone in place).
template <std::uint32_t Spp>
void ConvertRgb8(std::uint8_t* row, std::uint32_t width, std::uint32_t limit, bool predictor, std::uint8_t* dst) {
  if (predictor) {
    // Differences undone and channels reordered in one pass; every byte of the
    // row is undone, also those past the raster, as later samples of the row
    // need none of them.
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    for (std::uint32_t x = 0; x < width; ++x, row += Spp) {
      r = static_cast<std::uint8_t>(r + row[0]);
      g = static_cast<std::uint8_t>(g + row[1]);
      b = static_cast<std::uint8_t>(b + row[2]);
      if constexpr (Spp == 4) a = static_cast<std::uint8_t>(a + row[3]), row[3] = a;
      row[0] = r;
      row[1] = g;
      row[2] = b;
      if (x < limit) {
        dst[0] = b;
        dst[1] = g;
        dst[2] = r;
        dst += 3;
      }
    }
    return;
  }
  // Without differences nothing links a pixel to its neighbours, so the loop can stop at the
  // raster's edge.
  for (std::uint32_t x = 0; x < limit; ++x, row += Spp, dst += 3) {
    dst[0] = row[2];
    dst[1] = row[1];
    dst[2] = row[0];
  }
}

// Converts in a fixed order: the common 8-bit colour case first, then the differences are undone
// on the packed bytes, then one-bit rasters, and at last samples under 8 bits are unpacked and the
// branch for the colour model and depth is chosen. Rows below the raster are ignored.
void ConvertRow(const TTIFFVars& v, bool bigEndian, std::uint8_t* row, std::uint32_t width, TRaster& out,
                std::uint32_t y, std::uint32_t x0) {
  if (y >= static_cast<std::uint32_t>(out.Height)) return;
  const std::uint32_t spp = v.samplesPerPixel, bits = v.bitsPerSample, ph = v.photometric;
  std::uint8_t* dst = out.Row(static_cast<std::int32_t>(y));
  // The inner minimum keeps the unsigned subtraction from wrapping when x0 lies beyond the raster.
  // For a raster 100 pixels wide and a 64-pixel tile at column 64, the limit is 36.
  const std::uint32_t limit = std::min<std::uint32_t>(width, static_cast<std::uint32_t>(out.Width) - std::min(x0, static_cast<std::uint32_t>(out.Width)));
  const bool predictor = UsesPredictor(v);
  // This path undoes the differences itself and has to return before UndoPredictor, which would
  // add them a second time.
  if (ph == 2 && bits == 8 && out.BitsPerPixel == 24 && (spp == 3 || spp == 4)) {
    if (spp == 3)
      ConvertRgb8<3>(row, width, limit, predictor, dst + 3ull * x0);
    else
      ConvertRgb8<4>(row, width, limit, predictor, dst + 3ull * x0);
    return;
  }
  if (predictor) UndoPredictor(v, row, width, bigEndian);
  auto put = [&](std::uint32_t x, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = dst + 3ull * (x0 + x);
    p[0] = b;
    p[1] = g;
    p[2] = r;
  };
  auto u16 = [&](const std::uint8_t* p) { return bigEndian ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]); };

  if (out.BitsPerPixel == 1) {
    // The bitmap's 1 is white. Stored bits are the samples (white is zero:
    // 1 is black); the fax decoder gives 1 for the coding's white runs,
    // which are the samples' 0 bits, black where black is zero.
    const bool invert = IsFax(v.compression) ? ph == 1 : ph == 0;
    for (std::uint32_t x = 0; x < limit; ++x) {
      int bit = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (invert) bit ^= 1;
      // A tile need not start on a byte boundary, so the mask is taken from the raster's column,
      // not from the row's. Bits are both set and cleared, so what the raster held before does not
      // matter.
      const std::uint32_t dx = x0 + x;
      const auto mask = static_cast<std::uint8_t>(0x80 >> (dx & 7));
      if (bit)
        dst[dx >> 3] |= mask;
      else
        dst[dx >> 3] &= static_cast<std::uint8_t>(~mask);
    }
    return;
  }

  std::vector<std::uint8_t> unpacked;
  const std::uint8_t* s = row;
  // One-bit palette pictures also come through here, since they are given a 24-bit raster.
  if (bits < 8) {
    unpacked = Unpack(v, row, width * spp);
    s = unpacked.data();
  }
  if (ph == 2 && (spp == 3 || spp == 4) && bits == 8) {
    for (std::uint32_t x = 0; x < limit; ++x) put(x, s[x * spp], s[x * spp + 1], s[x * spp + 2]);
  } else if (ph == 2 && (spp == 3 || spp == 4) && bits == 16) {
    for (std::uint32_t x = 0; x < limit; ++x) {
      const std::uint8_t* p = s + 2ull * x * spp;
      put(x, static_cast<std::uint8_t>(u16(p) >> 8), static_cast<std::uint8_t>(u16(p + 2) >> 8),
          static_cast<std::uint8_t>(u16(p + 4) >> 8));
    }
  } else if (ph == 2 && spp == 1 && bits == 16) {
    // A single 16-bit sample holds three 5-bit channels with red highest. The top bit is ignored,
    // and 31 becomes 248.
    for (std::uint32_t x = 0; x < limit; ++x) {
      const std::uint16_t value = u16(s + 2ull * x);
      put(x, static_cast<std::uint8_t>(((value >> 10) & 31) * 8), static_cast<std::uint8_t>(((value >> 5) & 31) * 8),
          static_cast<std::uint8_t>((value & 31) * 8));
    }
  } else if (ph == 3 && spp == 1 && bits >= 1 && bits <= 8) {
    const std::size_t entries = v.colorMap.size() / 3;
    for (std::uint32_t x = 0; x < limit; ++x) {
      const std::size_t i = s[x];
      // An index beyond the colour map leaves its pixel as the raster had it.
      if (i < entries) put(x, v.colorMap[i * 3], v.colorMap[i * 3 + 1], v.colorMap[i * 3 + 2]);
    }
  } else if ((ph == 0 || ph == 1) && spp == 1 && (bits == 8 || bits == 4)) {
    for (std::uint32_t x = 0; x < limit; ++x) {
      const auto g = static_cast<std::uint8_t>(ph == 0 ? 255 - s[x] : s[x]);
      put(x, g, g, g);
    }
  } else if ((ph == 0 || ph == 1) && spp == 1 && bits == 16 && v.compression == 1) {
    for (std::uint32_t x = 0; x < limit; ++x) {
      std::uint32_t value = u16(s + 2ull * x);
      if (ph == 0) value = 65535 - value;
      value >>= v.twelveBitGrey ? 4 : 8;
      // With the shift of 4, samples above 4095 would not fit a byte, so they are capped at 255.
      const auto g = static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255));
      put(x, g, g, g);
    }
  } else if ((ph == 0 || ph == 1) && spp == 2 && (bits == 8 || (bits == 16 && v.compression == 1))) {
    // Grey with alpha: 16-bit samples keep their high byte as 16-bit grey
    // does, and the grey is blended over white by its alpha.
    for (std::uint32_t x = 0; x < limit; ++x) {
      std::uint32_t grey, alpha;
      if (bits == 8) {
        grey = s[2ull * x];
        alpha = s[2ull * x + 1];
      } else {
        const unsigned shift = v.twelveBitGrey ? 4 : 8;
        grey = std::min<std::uint32_t>(u16(s + 4ull * x) >> shift, 255);
        alpha = std::min<std::uint32_t>(u16(s + 4ull * x + 2) >> shift, 255);
      }
      if (ph == 0) grey = 255 - grey;
      const std::uint8_t g = BlendOverWhite(static_cast<int>(alpha), static_cast<int>(grey));
      put(x, g, g, g);
    }
  } else if (ph == 5 && spp == 4 && bits == 8) {
    for (std::uint32_t x = 0; x < limit; ++x) {
      const std::uint8_t* p = s + 4ull * x;
      // Turns the black ink into the light it lets through, which then scales each channel. A cyan
      // of 51 with a black of 55 gives a red of 204 * 200 / 255 = 160.
      const int k = 255 - p[3];
      put(x, static_cast<std::uint8_t>((255 - p[0]) * k / 255), static_cast<std::uint8_t>((255 - p[1]) * k / 255),
          static_cast<std::uint8_t>((255 - p[2]) * k / 255));
    }
  } else if (ph == 8 && spp == 3 && bits == 8) {
    for (std::uint32_t x = 0; x < limit; ++x) {
      const std::uint8_t* p = s + 3ull * x;
      // The lightness byte is spread over 0 to 100. The two colour axes are signed bytes brought
      // to a range of -100 to 100: -127 gives -100 and 127 about 99.2.
      const double L = p[0] * 100.0 / 255;
      auto signedAxis = [](std::uint8_t byte) {
        int value = static_cast<std::int8_t>(byte);
        if (value == -128) value = 128;
        return (value + 127) * 200.0 / 255 - 100;
      };
      const double a = signedAxis(p[1]), b = signedAxis(p[2]);
      const double fy = (L + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
      double X, Y, Z;
      // The cube applies above this lightness and a straight line below it. Both give Y as about
      // 0.008856 at the limit, so brightness does not jump there.
      if (L >= 7.9996) {
        X = fx * fx * fx;
        Y = fy * fy * fy;
        Z = fz * fz * fz;
      } else {
        Y = L / 903.3;
        X = Y + a / 3893.5;
        Z = Y - b / 1557.4;
      }
      // X, Y and Z are relative to white, and the factors of each channel add up to 1. A lightness
      // of 100 with both axes at zero has all three at 1 and therefore comes out as pure white.
      put(x, LabChannel(2.69 * X - 1.276 * Y - 0.414 * Z), LabChannel(-1.022 * X + 1.978 * Y + 0.044 * Z),
          LabChannel(0.061 * X - 0.224 * Y + 1.163 * Z));
    }
  }
  // Anything else: nothing is written and the picture stays blank.
}

std::size_t RowBytes(std::uint32_t width, std::uint32_t spp, std::uint32_t bits) {
  // Rows are padded to whole bytes: 10 one-bit pixels take 2 bytes. The product is formed in 64
  // bits, since width and sample count come from the file.
  return static_cast<std::size_t>((static_cast<std::uint64_t>(width) * spp * bits + 7) / 8);
}

// ---- LZW ----------------------------------------------------------------------------------

class BitWriter {
 public:
  // Appends a code, highest bit first; it must fit in the given width. At most 7 bits wait from
  // the call before, so with 12-bit codes 19 bits are in use and the 32-bit accumulator cannot
  // overflow.
  void Put(std::uint32_t code, int width) {
    acc_ = acc_ << width | code;
    bits_ += width;
    while (bits_ >= 8) {
      out.push_back(static_cast<std::uint8_t>(acc_ >> (bits_ - 8)));
      bits_ -= 8;
    }
    acc_ &= (1u << bits_) - 1;
  }
  void Flush() {
    // The last byte is filled up with zero bits on the right.
    if (bits_ > 0) out.push_back(static_cast<std::uint8_t>(acc_ << (8 - bits_)));
    bits_ = 0;
    acc_ = 0;
  }
  std::vector<std::uint8_t> out;

 private:
  std::uint32_t acc_ = 0;
  int bits_ = 0;
};

}  // namespace

std::vector<std::uint8_t> TiffLzwEncode(const std::uint8_t* data, std::size_t size) {
  // Larger than the 3836 strings the table holds between two clear codes, so a free slot exists
  // and the probing ends. The size is prime, so the fixed step can reach all the slots.
  constexpr int kHashSize = 5003;
  std::vector<std::int32_t> keys(kHashSize, -1);
  std::vector<std::uint16_t> codes(kHashSize, 0);
  BitWriter w;
  int width = 9;
  std::uint32_t next = kFirstFree;
  w.Put(kClear, width);
  if (size == 0) {
    w.Put(kEnd, width);
    w.Flush();
    return std::move(w.out);
  }
  // The count here runs one ahead of the decoder's: after the first data code it is 259, while
  // LzwDecodeInto is still at 258. Widening here at 512 therefore falls on the same code as the
  // decoder's change at 511.
  auto account = [&]() {
    // After a code is written the reader adds an entry; widen one code early.
    if (next > (1u << width) - 1 && width < 12) ++width;
  };
  std::uint32_t prefix = data[0];
  for (std::size_t i = 1; i < size; ++i) {
    const std::uint32_t byte = data[i];
    // Joins the new byte with the code of the string before it. Codes stay below 4096, so
    // different pairs give different keys, and none of them is negative, which leaves -1 free to
    // mark an empty slot.
    const std::int32_t key = static_cast<std::int32_t>(byte * 4096 + prefix);
    int h = static_cast<int>((byte << 4) ^ prefix);
    const int step = h == 0 ? 1 : kHashSize - h;
    bool found = false;
    while (keys[static_cast<size_t>(h)] != -1) {
      if (keys[static_cast<size_t>(h)] == key) {
        found = true;
        break;
      }
      h -= step;
      if (h < 0) h += kHashSize;
    }
    if (found) {
      // The longer string is known already, so nothing is written yet and the search goes on from
      // its code.
      prefix = codes[static_cast<size_t>(h)];
      continue;
    }
    w.Put(prefix, width);
    prefix = byte;
    // The probing stopped at an empty slot, and that is where the new string goes: the prefix just
    // written plus the byte that did not fit. That byte also starts the next string.
    keys[static_cast<size_t>(h)] = key;
    codes[static_cast<size_t>(h)] = static_cast<std::uint16_t>(next);
    ++next;
    // The table is restarted before 12-bit codes run out. The clear code is still written in the
    // old width. Only the keys are reset, as a stale code cannot be read without a matching key;
    // the pending prefix is kept and becomes the first code after the restart.
    if (next == 4094) {
      w.Put(kClear, width);
      std::fill(keys.begin(), keys.end(), -1);
      width = 9;
      next = kFirstFree;
    } else {
      account();
    }
  }
  w.Put(prefix, width);
  // The reader adds an entry for this last code too, so it is counted here; otherwise the end code
  // could be written in a narrower width than the reader expects.
  ++next;
  account();
  w.Put(kEnd, width);
  w.Flush();
  return std::move(w.out);
}

std::vector<std::uint8_t> TiffLzwDecode(const std::uint8_t* data, std::size_t size, std::size_t maxOut) {
  // Takes the full limit at once, as the decoder writes straight into it, and then shrinks to what
  // was produced.
  std::vector<std::uint8_t> out(maxOut);
  out.resize(LzwDecodeInto(data, size, out.data(), maxOut));
  return out;
}

namespace {

// Decodes into out (maxOut bytes) and returns the bytes written.
std::size_t LzwDecodeInto(const std::uint8_t* data, std::size_t size, std::uint8_t* out, std::size_t maxOut) {
  // A table string is the previous string plus one byte, and both were written
  // next to each other: so each entry is kept as where its bytes already are in
  // the output, and emitting it is a copy. A string that does not fit is cut at
  // the end of the output, which ends the decoding.
  struct Item {
    std::size_t offset;
    std::uint16_t length;
    std::uint8_t first;
  };
  // Only the entries below the next free code are read, so the table is made
  // once per thread and only its literals are set.
  thread_local std::vector<Item> table(4096);
  // The offset of a literal is not used, because emit writes the byte directly; its length and
  // first byte are needed when a new string is built on it.
  for (std::uint32_t i = 0; i < 256; ++i) table[i] = {0, 1, static_cast<std::uint8_t>(i)};
  std::size_t pos = 0, previousPos = 0;
  std::uint32_t next = kFirstFree;
  int width = 9;
  std::int32_t previous = -1;
  // Writes the string of a literal or of a table entry whose bytes are all before pos.
  auto emit = [&](std::uint32_t code) {
    previousPos = pos;
    if (code < 256) {
      out[pos++] = static_cast<std::uint8_t>(code);
      return;
    }
    const Item& item = table[code];
    // Source and target cannot overlap: a string's bytes all lie before pos when it is emitted.
    const std::size_t n = std::min<std::size_t>(item.length, maxOut - pos);
    std::memcpy(out + pos, out + item.offset, n);
    pos += n;
  };
  // Codes most significant bit first, through a bit buffer.
  std::uint64_t buffer = 0;
  int buffered = 0;
  std::size_t in = 0;
  while (pos < maxOut) {
    while (buffered < width && in < size) {
      // Bits already used stay above the unread ones and are masked off when a code is taken, so
      // the buffer needs no clearing.
      buffer = buffer << 8 | data[in++];
      buffered += 8;
    }
    // Data that ends without an end code is accepted, and the bytes decoded so far are kept.
    if (buffered < width) break;
    const std::uint32_t code = static_cast<std::uint32_t>(buffer >> (buffered - width)) & ((1u << width) - 1);
    buffered -= width;
    if (code == kEnd) break;
    if (code == kClear) {
      // The old strings are not erased; putting next back is enough, since codes above it are
      // rejected.
      next = kFirstFree;
      width = 9;
      previous = -1;
      continue;
    }
    if (previous < 0) {
      // At the start and after a clear code there is no previous string, so only a literal is
      // possible, and it adds no table entry.
      if (code > 255) throw EAbort();
      emit(code);
      previous = static_cast<std::int32_t>(code);
      continue;
    }
    // A code may equal next, the string about to be defined, but not exceed it. The second test
    // stops before an entry would be written beyond the table's 4096 places.
    if (code > next || next > 4095) throw EAbort();
    const Item& prev = table[static_cast<size_t>(previous)];
    // The new entry: the previous string and the byte after it, where the previous string was written.
    const std::size_t start = previousPos;
    table[next] = {start, static_cast<std::uint16_t>(prev.length + 1), prev.first};
    // The code equals next when a string is used as soon as it is defined. For "aaa" the codes are
    // 97 and 258: at the second one next is still 258, so the previous "a" is written again,
    // followed by its first byte, giving "aa".
    if (code < next) {
      emit(code);
    } else {
      // The string being defined: the previous one again, then its first byte.
      const std::size_t n = std::min<std::size_t>(prev.length, maxOut - pos);
      previousPos = pos;
      std::memcpy(out + pos, out + start, n);
      pos += n;
      if (pos < maxOut) out[pos++] = prev.first;
    }
    ++next;
    previous = static_cast<std::int32_t>(code);
    // The width changes one entry before the codes would need it, so from next = 511 codes have 10
    // bits, not from 512. It only grows here; the clear code sets it back to 9.
    if (next >= 2047)
      width = 12;
    else if (next >= 1023)
      width = 11;
    else if (next >= 511)
      width = 10;
  }
  return pos;
}

}  // namespace

// Each run starts with a signed count. From 0 up, that many plus one bytes are copied: 2 copies
// three. Below zero the next byte is repeated: -2 writes it three times. The value -128 is skipped
// and writes nothing.
std::vector<std::uint8_t> PackBitsDecode(const std::uint8_t* data, std::size_t size, std::size_t maxOut) {
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  while (i < size && out.size() < maxOut) {
    const auto n = static_cast<std::int8_t>(data[i++]);
    if (n >= 0) {
      const std::size_t count = std::min<std::size_t>({static_cast<std::size_t>(n) + 1, size - i, maxOut - out.size()});
      out.insert(out.end(), data + i, data + i + count);
      // Advances by the announced length even if fewer bytes were left; the index then passes the
      // end of the data and the loop stops.
      i += static_cast<std::size_t>(n) + 1;
    } else if (n != -128) {
      if (i >= size) break;
      const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(1 - n), maxOut - out.size());
      out.insert(out.end(), count, data[i++]);
    }
  }
  return out;
}

// Returns false only when the header points to no directory; other failures throw. The caller's
// raster is assigned in the last step of each path, so a failed read leaves it as it was.
bool ReadTiff(const std::uint8_t* data, std::size_t size, TRaster& out, std::int64_t maxBytes) {
  TiffBytes f(data, size);
  f.Need(0, 8);
  if (data[0] == 'I' && data[1] == 'I')
    f.bigEndian = false;
  else if (data[0] == 'M' && data[1] == 'M')
    f.bigEndian = true;
  else
    throw EAbort();
  const std::uint32_t first = f.U32(4);
  if (first == 0) return false;
  TTIFFVars v = ReadVars(f, ReadLastDirectory(f, first));
  // The upper limit keeps sizes within signed 32-bit numbers. With at most 16 samples a pixel,
  // width times samples is at most 134217727 * 16 = 2147483632, which still fits.
  if (v.width == 0 || v.height == 0 || v.width > 0x7FFFFFF || v.height > 0x7FFFFFF) throw EAbort();
  if (v.samplesPerPixel == 0 || v.samplesPerPixel > 16 || v.bitsPerSample == 0 || v.bitsPerSample > 16) throw EAbort();
  if (!IsKnownCompression(v.compression))
    throw EFormatError("The TIFF picture is compressed in a way this program cannot read.");
  // ConvertRow has no branch for these pictures and would leave them blank, so the user gets a
  // message instead.
  if ((v.photometric == 0 || v.photometric == 1) && (v.samplesPerPixel == 1 || v.samplesPerPixel == 2) &&
      v.bitsPerSample == 16 && v.compression != 1)
    throw EFormatError("This program reads 16-bit grey TIFF pictures only when they are not compressed.");
  const bool bilevel = v.samplesPerPixel == 1 && v.bitsPerSample == 1;
  // The default of 2 stands for colour and makes no sense for one-bit samples. Where the file says
  // nothing, zero is taken as white.
  if (bilevel && v.compression >= 1 && v.compression <= 4 && !v.photometricGiven) v.photometric = 0;
  // A palette picture is shown in its colours even with 1-bit samples.
  const bool oneBit = bilevel && v.photometric != 3;

  TRaster raster;
  const bool tiled = v.tileWidth > 0 || v.tileLength > 0;
  if (tiled) {
    if (v.tileOffsets.empty() || v.planar == 2 || v.tileWidth == 0 || v.tileLength == 0) throw EAbort();
    // The working raster has room for one more tile each way, so tiles at the right and bottom
    // edges can be written in full. A picture 100 wide with 64-pixel tiles gets 164 columns, of
    // which the two tiles use 128.
    raster.Reset(static_cast<std::int32_t>(std::min<std::uint64_t>(v.width + v.tileWidth, INT32_MAX)),
                 static_cast<std::int32_t>(std::min<std::uint64_t>(v.height + v.tileLength, INT32_MAX)), oneBit ? 1 : 24,
                 maxBytes);
    const std::size_t rowBytes = RowBytes(v.tileWidth, v.samplesPerPixel, v.bitsPerSample);
    // Checked before the tile buffer is reserved, because the tile size comes from the file and is
    // independent of the picture's size.
    if (static_cast<std::int64_t>(rowBytes) * v.tileLength > maxBytes) throw EAbort();
    ByteBuffer tile;
    std::uint64_t col = 0, row = 0;
    // Tiles are stored left to right, then top to bottom. Surplus ones are ignored, and missing
    // ones leave their area of the raster as it was.
    for (std::size_t t = 0; t < v.tileOffsets.size() && row < v.height; ++t) {
      const Chunk c = ChunkAt(f, v.tileOffsets[t], t < v.tileByteCounts.size() ? v.tileByteCounts[t] : 0);
      DecodeChunk(v, c, v.tileLength, v.tileWidth, rowBytes, tile);
      for (std::uint32_t y = 0; y < v.tileLength; ++y)
        ConvertRow(v, f.bigEndian, tile.Data() + y * rowBytes, v.tileWidth, raster, static_cast<std::uint32_t>(row + y),
                   static_cast<std::uint32_t>(col));
      col += v.tileWidth;
      if (col >= v.width) {
        col = 0;
        row += v.tileLength;
      }
    }
    // Cut back to the picture's own size.
    TRaster cut;
    cut.Reset(static_cast<std::int32_t>(v.width), static_cast<std::int32_t>(v.height), raster.BitsPerPixel, maxBytes);
    for (std::int32_t y = 0; y < cut.Height; ++y) std::memcpy(cut.Row(y), raster.Row(y), static_cast<size_t>(cut.Stride));
    if (cut.BitsPerPixel == 1 && cut.Width % 8) {
      // Bits past the width came from the next tile: clear them.
      for (std::int32_t y = 0; y < cut.Height; ++y) {
        std::uint8_t* r = cut.Row(y);
        // Keeps just the leading bits that belong to the picture: for a width of 10 the second
        // byte is masked with 0xC0. The line below clears the padding up to the end of the row.
        r[cut.Width / 8] &= static_cast<std::uint8_t>(0xFF << (8 - cut.Width % 8));
        std::memset(r + cut.Width / 8 + 1, 0, static_cast<size_t>(cut.Stride - cut.Width / 8 - 1));
      }
    }
    out = std::move(cut);
    return true;
  }

  if (v.stripOffsets.empty()) throw EAbort();
  raster.Reset(static_cast<std::int32_t>(v.width), static_cast<std::int32_t>(v.height), oneBit ? 1 : 24, maxBytes);
  if (v.planar == 2) {
    if (v.bitsPerSample == 8 && v.samplesPerPixel == 3) {
      // The offsets list all the strips of the first channel, then those of the second and the
      // third. With 12 offsets there are 4 strips a channel, and strip 1 of the second channel is
      // number 5.
      const std::size_t planes = v.stripOffsets.size() / 3;
      TTIFFVars plane = v;
      // Each plane is decoded as a picture of its own with one sample a pixel, which matches the
      // row size of one byte a pixel.
      plane.samplesPerPixel = 1;
      const std::size_t rowBytes = v.width;
      ByteBuffer channel[3];
      for (std::size_t i = 0; i < planes; ++i) {
        const std::uint64_t y0 = static_cast<std::uint64_t>(i) * v.rowsPerStrip;
        if (y0 >= v.height) break;
        const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(v.rowsPerStrip, v.height - y0));
        for (int p = 0; p < 3; ++p) {
          const std::size_t s = static_cast<std::size_t>(p) * planes + i;
          DecodeChunk(plane, ChunkAt(f, v.stripOffsets[s], s < v.stripByteCounts.size() ? v.stripByteCounts[s] : 0),
                      rows, v.width, rowBytes, channel[p]);
        }
        for (std::uint32_t y = 0; y < rows; ++y) {
          std::uint8_t* dst = raster.Row(static_cast<std::int32_t>(y0 + y));
          for (int p = 0; p < 3; ++p) {
            std::uint8_t* r = channel[p].Data() + y * rowBytes;
            // Within a plane the left neighbour is one byte away, not three, so the differences
            // are undone here and not by ConvertRow.
            if (UsesPredictor(v))
              for (std::uint32_t x = 1; x < v.width; ++x) r[x] = static_cast<std::uint8_t>(r[x] + r[x - 1]);
          }
          for (std::uint32_t x = 0; x < v.width; ++x) {
            // The raster stores blue first, so the third plane goes to the first byte.
            dst[3 * x] = channel[2].Data()[y * rowBytes + x];
            dst[3 * x + 1] = channel[1].Data()[y * rowBytes + x];
            dst[3 * x + 2] = channel[0].Data()[y * rowBytes + x];
          }
        }
      }
    }
    out = std::move(raster);
    return true;
  }
  const std::size_t rowBytes = RowBytes(v.width, v.samplesPerPixel, v.bitsPerSample);
  ByteBuffer strip;
  for (std::size_t i = 0; i < v.stripOffsets.size(); ++i) {
    const std::uint64_t y0 = static_cast<std::uint64_t>(i) * v.rowsPerStrip;
    if (y0 >= v.height) break;
    // The last strip may hold fewer rows than the others, and decoding a full one would give rows
    // below the picture.
    const auto rows = static_cast<std::uint32_t>(std::min<std::uint64_t>(v.rowsPerStrip, v.height - y0));
    if (static_cast<std::int64_t>(rowBytes) * rows > maxBytes) throw EAbort();
    const Chunk c = ChunkAt(f, v.stripOffsets[i], i < v.stripByteCounts.size() ? v.stripByteCounts[i] : 0);
    DecodeChunk(v, c, rows, v.width, rowBytes, strip);
    for (std::uint32_t y = 0; y < rows; ++y)
      ConvertRow(v, f.bigEndian, strip.Data() + y * rowBytes, v.width, raster, static_cast<std::uint32_t>(y0 + y), 0);
  }
  out = std::move(raster);
  return true;
}

// Builds the file front to back as header, sample depths, one LZW strip, fractions and directory.
// The header's link to the directory is filled in last, when its place is known.
std::string WriteTiff(const TRaster& raster, std::int32_t ppi) {
  // The file is always 24-bit: other pixel formats are converted first.
  const TRaster converted = raster.BitsPerPixel == 24 ? TRaster() : ConvertRasterTo24(raster, INT64_MAX);
  const TRaster& in = raster.BitsPerPixel == 24 ? raster : converted;
  const std::int32_t w = in.Width, h = in.Height;
  // Rows as red, green, blue with horizontal differencing.
  std::vector<std::uint8_t> data;
  data.reserve(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = in.Row(y);
    std::uint8_t prev[3] = {0, 0, 0};
    for (std::int32_t x = 0; x < w; ++x) {
      const std::uint8_t rgb[3] = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
      for (int k = 0; k < 3; ++k) {
        // The first pixel of a row is stored as it is, later ones as the difference from the left
        // neighbour modulo 256. A 10 after 250 is stored as 16, and the reader's 250 + 16 wraps
        // back to 10.
        data.push_back(x == 0 ? rgb[k] : static_cast<std::uint8_t>(rgb[k] - prev[k]));
        prev[k] = rgb[k];
      }
    }
  }
  const std::vector<std::uint8_t> lzw = TiffLzwEncode(data.data(), data.size());
  // Eight bytes are set aside for the header.
  std::string file(8, '\0');
  auto put16 = [&](std::uint16_t v) {
    file += static_cast<char>(v & 0xFF);
    file += static_cast<char>(v >> 8);
  };
  auto put32 = [&](std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v));
    put16(static_cast<std::uint16_t>(v >> 16));
  };
  // The three sample depths take 6 bytes, too many for a directory entry, so they lie at offset 8,
  // where entry 258 points. The strip then starts at 8 + 6 = 14, the fixed value of entry 273;
  // adding anything before it would mean changing that number.
  put16(8);
  put16(8);
  put16(8);
  file.append(reinterpret_cast<const char*>(lzw.data()), lzw.size());
  // Four fractions of 8 bytes each follow: the horizontal and vertical resolution, then two
  // positions of 0 / 10000. The directory refers to them as rational0 plus 0, 8, 16 and 24.
  const auto rational0 = static_cast<std::uint32_t>(file.size());
  put32(static_cast<std::uint32_t>(ppi));
  put32(1);
  put32(static_cast<std::uint32_t>(ppi));
  put32(1);
  put32(0);
  put32(10000);
  put32(0);
  put32(10000);
  // The format wants a directory to begin at an even offset, and the compressed strip can have an
  // odd length.
  if (file.size() % 2) file += '\0';
  const auto ifd = static_cast<std::uint32_t>(file.size());
  file[0] = 'I';
  file[1] = 'I';
  file[2] = 42;
  file[3] = 0;
  for (int i = 0; i < 4; ++i) file[static_cast<size_t>(4 + i)] = static_cast<char>((ifd >> (8 * i)) & 0xFF);
  struct E {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  // The format requires ascending tag order. The number written in front of the entries has to
  // match this list when one is added or removed.
  const E entries[] = {
      {256, 4, 1, static_cast<std::uint32_t>(w)}, {257, 4, 1, static_cast<std::uint32_t>(h)},
      {258, 3, 3, 8},                             {259, 3, 1, 5},
      {262, 3, 1, 2},                             {273, 4, 1, 14},
      {277, 3, 1, 3},                             {278, 4, 1, static_cast<std::uint32_t>(h)},
      {279, 4, 1, static_cast<std::uint32_t>(lzw.size())},
      {282, 5, 1, rational0},                     {283, 5, 1, rational0 + 8},
      {286, 5, 1, rational0 + 16},                {287, 5, 1, rational0 + 24},
      {296, 3, 1, 2},                             {317, 3, 1, 2},
  };
  put16(15);
  for (const E& e : entries) {
    put16(e.tag);
    put16(e.type);
    put32(e.count);
    // A single 16-bit value fills the first half of the 4-byte field, and the rest is zero. The
    // three sample depths have type 3 as well, but their field holds an offset and is written
    // whole.
    if (e.type == 3 && e.count == 1) {
      put16(static_cast<std::uint16_t>(e.value));
      put16(0);
    } else {
      put32(e.value);
    }
  }
  // A zero link says that no further directory follows.
  put32(0);
  return file;
}
