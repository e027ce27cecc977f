/*
 * Turns PNG bytes into a raster and back. ReadPng collects the known chunks, checks the header,
 * builds the palette, then inflates one row at a time, undoes its filter and converts it into the
 * raster. WritePng filters each row, deflates it and wraps the result in chunks. Both keep the
 * previous row in unfiltered form, since filters refer to it, so rows must be handled in order.
 * Gamma and transparency are worked into palette entries or pixels while reading and do not
 * survive as separate data.
 */
#include "codecs/images/Png.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <zlib.h>

#include "codecs/inflate/Inflater.h"

namespace {

const std::uint8_t kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The chunks a picture is made of; other types are skipped when reading.
struct TChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

struct TChunkList {
  std::vector<TChunk> chunks;

  // The last chunk of a type wins. The pointer leads into chunks and holds only until that vector
  // changes.
  const TChunk* FindLast(const char* type) const {
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
      if (it->type == type) return &*it;
    return nullptr;
  }
  std::ptrdiff_t IndexOfLast(const char* type) const {
    for (std::ptrdiff_t i = static_cast<std::ptrdiff_t>(chunks.size()) - 1; i >= 0; --i)
      if (chunks[static_cast<size_t>(i)].type == type) return i;
    return -1;
  }
};

bool IsRegistered(const std::string& type) {
  return type == "IEND" || type == "IHDR" || type == "gAMA" || type == "IDAT" || type == "PLTE" || type == "tRNS";
}

// Walks the chunks from byte 8, just after the signature, and keeps the registered ones in file
// order. All IDAT data is gathered in the first IDAT chunk, because the compressed stream may be
// cut at any byte. Reading ends at IEND or at the end of the data.
TChunkList ReadChunks(const std::uint8_t* data, std::size_t size, std::size_t maxCompressed) {
  TChunkList list;
  std::size_t pos = 8;
  std::ptrdiff_t firstIdat = -1;
  while (pos < size) {
    if (size - pos < 8) throw EAbort();
    const std::uint32_t length = BigEndian32(data + pos);
    std::string type(reinterpret_cast<const char*>(data + pos + 4), 4);
    pos += 8;
    // The length is compared before it is subtracted, so size - pos - length cannot wrap below
    // zero. The 4 bytes asked for are the CRC that follows the data.
    if (length > size - pos || size - pos - length < 4) throw EAbort();
    if (IsRegistered(type)) {
      if (type == "IDAT" && firstIdat >= 0) {
        auto& joined = list.chunks[static_cast<size_t>(firstIdat)].data;
        if (joined.size() + length > maxCompressed) throw EAbort();
        joined.insert(joined.end(), data + pos, data + pos + length);
      } else {
        if (type == "IDAT") firstIdat = static_cast<std::ptrdiff_t>(list.chunks.size());
        list.chunks.push_back({type, std::vector<std::uint8_t>(data + pos, data + pos + length)});
      }
    }
    pos += length + 4;  // the CRC is not checked
    if (type == "IEND") break;
  }
  return list;
}

struct Header {
  std::uint32_t width, height;
  int depth, colorType, interlace;
};

// Streams the inflated image data.
class ImageDataReader {
 public:
  explicit ImageDataReader(const std::vector<std::uint8_t>& data) {
    if (!inflater_.Ready()) throw EAbort();
    inflater_.SetInput(data.data(), data.size());
  }

  // Reads exactly n bytes; throws EAbort when the data is damaged or ends first.
  void Read(std::uint8_t* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      std::size_t produced = 0;
      const TInflateStep step = inflater_.Step(out + got, n - got, produced);
      got += produced;
      if (step == TInflateStep::Ended && got < n) throw EAbort();
      if (step != TInflateStep::Going && step != TInflateStep::Ended) throw EAbort();
      // Without this check a truncated stream could loop forever: the inflater still wants input
      // but has none left.
      if (step == TInflateStep::Going && inflater_.InputLeft() == 0 && got < n) throw EAbort();
    }
  }

 private:
  TInflater inflater_;
};

// Maps samples through the exponent 1 / g, where g is the stored gamma (in units of 1/100000)
// times 2.2. A stored 45455 gives g of about 1 and changes nothing; 100000 gives g = 2.2 and lifts
// 128 to 186. A stored 0 yields the identity table.
std::array<std::uint8_t, 256> GammaTable(std::uint32_t stored) {
  std::array<std::uint8_t, 256> t{};
  const double g = stored / 100000.0 * 2.2;
  for (int i = 0; i < 256; ++i) {
    double v = g > 0 ? 255.0 * std::pow(i / 255.0, 1.0 / g) : i;
    t[static_cast<size_t>(i)] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return t;
}

int MulDivRound(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b * 2 + c) / (2LL * c)); }

// Packed samples of depth 1, 2 or 4 into a 1- or 4-bit raster row, at the
// columns whose bit is set in an 8-column mask.
void ExpandPackedSamples(const std::uint8_t* src, int depth, std::uint8_t mask, std::uint32_t width,
                         std::uint8_t* dst) {
  // Depth 2 has no raster format of its own and widens to 4 bits, so samples 0, 1, 2, 3 become
  // indices 0, 5, 10, 15.
  const int outBits = depth == 1 ? 1 : 4;
  const int maxIn = (1 << depth) - 1, maxOut = (1 << outBits) - 1;
  std::uint64_t inBit = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    // Skipped columns take nothing from src: the samples of an interlace pass are packed without
    // gaps, so inBit moves on only for columns set in the mask.
    if (!((mask >> (7 - (x & 7))) & 1)) continue;
    const int v = (src[inBit >> 3] >> (8 - depth - (inBit & 7))) & maxIn;
    inBit += static_cast<std::uint64_t>(depth);
    const int out = MulDivRound(v, maxOut, maxIn);
    const std::uint64_t outBit = static_cast<std::uint64_t>(x) * outBits;
    const int shift = 8 - outBits - static_cast<int>(outBit & 7);
    std::uint8_t& b = dst[outBit >> 3];
    // Only this pixel's bits are replaced, since its neighbours in the same byte may have come
    // from an earlier pass.
    b = static_cast<std::uint8_t>((b & ~(maxOut << shift)) | (out << shift));
  }
}

}  // namespace

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. For 10, 20
// and 15 the estimate is 15, so c is returned. Ties go to a, then b; the PNG standard fixes that
// order.
std::uint8_t PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  if (pb <= pc) return static_cast<std::uint8_t>(b);
  return static_cast<std::uint8_t>(c);
}

// Works from left to right in place, because row[i - bpp] must already be unfiltered when row[i]
// needs it. Sums wrap modulo 256. The filter byte is not part of row or n, and neighbours left of
// the first pixel count as 0.
void UnfilterRow(int type, std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp) {
  switch (type) {
    case 0:
      break;
    case 1:
      for (std::size_t i = bpp; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) row[i] = static_cast<std::uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + (left + prior[i]) / 2);
      }
      break;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const int left = i >= bpp ? row[i - bpp] : 0;
        const int upLeft = i >= bpp ? prior[i - bpp] : 0;
        row[i] = static_cast<std::uint8_t>(row[i] + PaethPredictor(left, prior[i], upLeft));
      }
      break;
    default:
      throw EAbort();
  }
}

// Keeps the filter whose output has the most bytes equal to the four before them, a cheap sign of
// long runs for deflate. For the row 1 to 8 over a zero prior row with bpp 1, Sub and Paeth both
// yield eight 1s and score 4, None and Average score 0, and Sub wins as the earlier candidate.
// When nothing scores, the row stays unfiltered.
int ChooseRowFilter(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::size_t bpp,
                    std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> candidates[4];
  for (auto& c : candidates) c.resize(n);
  std::memcpy(candidates[0].data(), row, n);
  for (std::size_t i = 0; i < n; ++i) {
    const int left = i >= bpp ? row[i - bpp] : 0;
    const int upLeft = i >= bpp ? prior[i - bpp] : 0;
    candidates[1][i] = static_cast<std::uint8_t>(row[i] - left);
    candidates[2][i] = static_cast<std::uint8_t>(row[i] - (left + prior[i]) / 2);
    candidates[3][i] = static_cast<std::uint8_t>(row[i] - PaethPredictor(left, prior[i], upLeft));
  }
  // Candidate positions mapped to PNG filter numbers. Up (2) is not tried, so position 2 means
  // Average (3).
  const int types[4] = {0, 1, 3, 4};
  int best = 0, bestCount = 0;
  for (int c = 0; c < 4; ++c) {
    int count = 0;
    const auto& v = candidates[c];
    for (std::size_t k = 4; k < n; ++k)
      if (v[k] == v[k - 1] && v[k] == v[k - 2] && v[k] == v[k - 3] && v[k] == v[k - 4]) ++count;
    if (count > bestCount) {
      bestCount = count;
      best = c;
    }
  }
  out = std::move(candidates[best]);
  return types[best];
}

// Builds the picture in a local raster and moves it to result at the very end, so a throw before
// that leaves result untouched.
void ReadPng(const std::uint8_t* data, std::size_t size, TRaster& result, std::int64_t maxBytes) {
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) throw EAbort();
  const TChunkList list = ReadChunks(data, size, static_cast<std::size_t>(std::max<std::int64_t>(maxBytes, 1 << 20)));
  if (list.chunks.empty() || list.chunks[0].type != "IHDR" || list.chunks[0].data.size() < 13) throw EAbort();
  const std::ptrdiff_t idatIndex = list.IndexOfLast("IDAT");
  if (idatIndex < 0) throw EAbort();
  const auto& ih = list.chunks[0].data;
  Header h{BigEndian32(ih.data()), BigEndian32(ih.data() + 4), ih[8], ih[9], ih[12]};
  if (h.width == 0 || h.height == 0 || h.width > 0x7FFFFFF || h.height > 0x7FFFFFF) throw EAbort();
  const int c = h.colorType == 0 || h.colorType == 3 ? 1 : h.colorType == 2 ? 3 : h.colorType == 4 ? 2 : h.colorType == 6 ? 4 : 0;
  if (c == 0) throw EAbort();
  const bool validDepth = (h.colorType == 0 && (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16)) ||
                          (h.colorType == 3 && (h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8)) ||
                          ((h.colorType == 2 || h.colorType == 4 || h.colorType == 6) && (h.depth == 8 || h.depth == 16));
  if (!validDepth) throw EAbort();
  if (h.interlace != 0 && h.interlace != 1) throw EAbort();

  // A gAMA chunk counts only when it comes before the image data.
  const TChunk* gama = nullptr;
  for (std::ptrdiff_t i = 0; i < idatIndex; ++i)
    if (list.chunks[static_cast<size_t>(i)].type == "gAMA" && list.chunks[static_cast<size_t>(i)].data.size() >= 4)
      gama = &list.chunks[static_cast<size_t>(i)];
  std::array<std::uint8_t, 256> gamma;
  for (int i = 0; i < 256; ++i) gamma[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
  if (gama) gamma = GammaTable(BigEndian32(gama->data.data()));

  const int bitsPerPixel = (h.colorType == 2 || h.colorType == 6) ? 24 : h.depth == 1 ? 1 : h.depth <= 4 ? 4 : 8;
  TRaster out;
  out.Reset(static_cast<std::int32_t>(h.width), static_cast<std::int32_t>(h.height), bitsPerPixel, maxBytes);

  if (h.colorType == 0 || h.colorType == 4) {
    // 16-bit grey keeps just the high byte of a sample, hence 256 entries. At depth 4 entry 1 is 1
    // * 255 / 15 = 17 before gamma.
    const int n = h.depth == 16 ? 256 : 1 << h.depth;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t v = gamma[static_cast<size_t>(MulDivRound(i, 255, n - 1))];
      out.Palette.push_back(static_cast<std::uint32_t>(v) | static_cast<std::uint32_t>(v) << 8 | static_cast<std::uint32_t>(v) << 16);
    }
  } else if (h.colorType == 3) {
    const TChunk* plte = list.FindLast("PLTE");
    if (!plte || plte->data.size() % 3 != 0) throw EAbort();
    const TChunk* trns = list.FindLast("tRNS");
    const std::size_t entries = std::min<std::size_t>(plte->data.size() / 3, 256);
    for (std::size_t i = 0; i < entries; ++i) {
      int r = gamma[plte->data[i * 3]], g = gamma[plte->data[i * 3 + 1]], b = gamma[plte->data[i * 3 + 2]];
      // tRNS may be shorter than the palette; the entries beyond it stay opaque. A black entry
      // with alpha 128 becomes 127.
      if (trns && i < trns->data.size()) {
        const int a = trns->data[i];
        r = BlendOverWhite(a, r);
        g = BlendOverWhite(a, g);
        b = BlendOverWhite(a, b);
      }
      out.Palette.push_back(static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16);
    }
  }
  // ExpandPackedSamples turns 2-bit samples into 0, 5, 10 and 15, which modulo 4 are 0, 1, 2 and
  // 3. Repeating the four colours through all 16 entries therefore gives each widened index its
  // original colour; colours the file lacks are black.
  if (h.depth == 2 && !out.Palette.empty() && out.Palette.size() < 16) {
    const std::vector<std::uint32_t> first(out.Palette.begin(), out.Palette.begin() + static_cast<long>(std::min<size_t>(4, out.Palette.size())));
    out.Palette.resize(16, 0);
    for (size_t i = 4; i < 16; ++i) out.Palette[i] = i % 4 < first.size() ? first[i % 4] : 0;
  }

  ImageDataReader inflater(list.chunks[static_cast<size_t>(idatIndex)].data);
  // The filters' distance to the left neighbour: 1 for pixels smaller than a byte, 3 * 16 / 8 = 6
  // for 16-bit RGB.
  const std::size_t bpp = std::max<std::size_t>(1, static_cast<std::size_t>(c * h.depth / 8));
  auto rowLength = [&](std::uint64_t pixels) -> std::size_t {
    return static_cast<std::size_t>((pixels * static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(h.depth) + 7) / 8);
  };

  // Writes one unfiltered row of `count` pixels into raster row y from column x0, every `step` columns.
  auto convert = [&](const std::uint8_t* src, std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                     std::uint8_t mask) {
    std::uint8_t* dst = out.Row(static_cast<std::int32_t>(y));
    if (h.colorType == 0 || h.colorType == 3) {
      if (h.depth < 8) {
        // With a step of 1 the row covers all columns, and depths 1 and 4 need no widening, so the
        // bytes are copied. This serves plain rows and the last interlace pass.
        if (step == 1 && h.depth != 2) {
          std::memcpy(dst, src, rowLength(count));
        } else {
          ExpandPackedSamples(src, h.depth, mask, h.width, dst);
        }
      } else {
        // Samples are big-endian, so the first byte of a 16-bit one is its high byte.
        for (std::uint32_t i = 0; i < count; ++i) dst[x0 + i * step] = src[i * (h.depth / 8)];
      }
    } else if (h.colorType == 2 || h.colorType == 6) {
      const std::size_t s = static_cast<std::size_t>(c * h.depth / 8), k = static_cast<std::size_t>(h.depth / 8);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = src + i * s;
        // Gamma corrects the colour before blending; alpha itself is used as stored.
        int r = gamma[p[0]], g = gamma[p[k]], b = gamma[p[2 * k]];
        if (h.colorType == 6) {
          const int a = p[3 * k];
          r = BlendOverWhite(a, r);
          g = BlendOverWhite(a, g);
          b = BlendOverWhite(a, b);
        }
        std::uint8_t* q = dst + 3ull * (x0 + i * step);
        q[0] = static_cast<std::uint8_t>(b);
        q[1] = static_cast<std::uint8_t>(g);
        q[2] = static_cast<std::uint8_t>(r);
      }
    } else {  // grey with alpha: the grey blended over white
      const std::size_t k = static_cast<std::size_t>(h.depth / 8);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = src + i * 2 * k;
        // No gamma here: the grey palette built above already contains it, and the result is an
        // index into that palette.
        dst[x0 + i * step] = BlendOverWhite(p[k], p[0]);
      }
    }
  };

  if (h.interlace == 0) {
    const std::size_t n = rowLength(h.width);
    // The extra byte in front holds the filter number. The zeros serve as the row above the first
    // one.
    std::vector<std::uint8_t> a(n + 1, 0), b(n + 1, 0);
    std::uint8_t *row = a.data(), *prior = b.data();
    for (std::uint32_t y = 0; y < h.height; ++y) {
      inflater.Read(row, n + 1);
      UnfilterRow(row[0], row + 1, prior + 1, n, bpp);
      convert(row + 1, y, 0, 1, h.width, 0xFF);
      std::swap(row, prior);
    }
  } else {
    static const std::uint32_t rowStart[7] = {0, 0, 4, 0, 2, 0, 1}, rowStep[7] = {8, 8, 8, 4, 4, 2, 2};
    static const std::uint32_t colStart[7] = {0, 4, 0, 2, 0, 1, 0}, colStep[7] = {8, 8, 4, 4, 2, 2, 1};
    // The columns of each pass within a group of eight, bit 7 first: 0x22 in pass 3 marks columns
    // 2 and 6.
    static const std::uint8_t masks[7] = {0x80, 0x08, 0x88, 0x22, 0xAA, 0x55, 0xFF};
    for (int pass = 0; pass < 7; ++pass) {
      // A pass without columns or rows has no bytes in the stream, not even filter numbers, so
      // reading one would shift all later passes. A picture 4 pixels wide lacks pass 1, which
      // starts at column 4.
      if (h.width <= colStart[pass] || h.height <= rowStart[pass]) continue;
      const std::uint32_t p = (h.width + colStep[pass] - colStart[pass] - 1) / colStep[pass];
      const std::size_t n = rowLength(p);
      // Fresh zeros for each pass, as filtering starts anew there and must not see rows of the
      // pass before.
      std::vector<std::uint8_t> a(n + 1, 0), b(n + 1, 0);
      std::uint8_t *row = a.data(), *prior = b.data();
      for (std::uint32_t y = rowStart[pass]; y < h.height; y += rowStep[pass]) {
        inflater.Read(row, n + 1);
        UnfilterRow(row[0], row + 1, prior + 1, n, bpp);
        convert(row + 1, y, colStart[pass], colStep[pass], p, masks[pass]);
        std::swap(row, prior);
      }
    }
  }
  result = std::move(out);
}

std::string WritePng(const TRaster& raster) {
  // Palette pictures of 1, 4 and 8 bits are written as they are; any other
  // pixel format as 24-bit RGB.
  const bool asIs = raster.BitsPerPixel == 1 || raster.BitsPerPixel == 4 || raster.BitsPerPixel == 8 ||
                    raster.BitsPerPixel == 24;
  const TRaster converted = asIs ? TRaster() : ConvertRasterTo24(raster, INT64_MAX);
  const TRaster& in = asIs ? raster : converted;
  std::string file(reinterpret_cast<const char*>(kSignature), 8);
  auto writeChunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    const auto n = static_cast<std::uint32_t>(data.size());
    for (int s = 24; s >= 0; s -= 8) file += static_cast<char>((n >> s) & 0xFF);
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    // The guard matters for IEND: crc32 given a null buffer returns its start value and would
    // discard the type already summed.
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    file.append(type, 4);
    file.append(reinterpret_cast<const char*>(data.data()), data.size());
    for (int s = 24; s >= 0; s -= 8) file += static_cast<char>((crc >> s) & 0xFF);
  };
  const bool palette = in.BitsPerPixel == 1 || in.BitsPerPixel == 4 || in.BitsPerPixel == 8;
  std::vector<std::uint8_t> ihdr(13, 0);
  for (int i = 0; i < 4; ++i) {
    ihdr[static_cast<size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(in.Width) >> (24 - 8 * i));
    ihdr[static_cast<size_t>(4 + i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(in.Height) >> (24 - 8 * i));
  }
  // Colour type 3 is palette and 2 is RGB. Bytes 10 to 12 stay 0: deflate, the standard filters,
  // no interlacing.
  ihdr[8] = static_cast<std::uint8_t>(palette ? in.BitsPerPixel : 8);
  ihdr[9] = palette ? 3 : 2;
  writeChunk("IHDR", ihdr);
  if (palette) {
    std::vector<std::uint8_t> plte;
    if (in.Palette.empty()) {
      // A palette picture always carries its palette: without one, a grey ramp.
      const int n = 1 << in.BitsPerPixel;
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) plte.push_back(static_cast<std::uint8_t>(i * 255 / (n - 1)));
    } else {
      for (std::uint32_t c : in.Palette) {
        plte.push_back(static_cast<std::uint8_t>(c));
        plte.push_back(static_cast<std::uint8_t>(c >> 8));
        plte.push_back(static_cast<std::uint8_t>(c >> 16));
      }
    }
    writeChunk("PLTE", plte);
  }
  z_stream z{};
  // 15 window bits without an offset select the zlib wrapper that PNG requires around the deflate
  // data.
  if (deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw EAbort();
  std::vector<std::uint8_t> compressed;
  std::vector<std::uint8_t> chunkBuf(1 << 16);
  // deflate may hold more output than chunkBuf takes, so a completely filled buffer means another
  // round. Z_FINISH goes on until the end of the stream is reported; otherwise the tail would be
  // lost.
  auto feed = [&](const std::uint8_t* p, std::size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(p);
    z.avail_in = static_cast<uInt>(n);
    int r;
    do {
      z.next_out = chunkBuf.data();
      z.avail_out = static_cast<uInt>(chunkBuf.size());
      r = deflate(&z, flush);
      compressed.insert(compressed.end(), chunkBuf.data(), chunkBuf.data() + (chunkBuf.size() - z.avail_out));
    } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
  };
  const std::size_t n = palette ? static_cast<std::size_t>((static_cast<std::int64_t>(in.Width) * in.BitsPerPixel + 7) / 8)
                                : static_cast<std::size_t>(in.Width) * 3;
  const std::size_t bpp = palette ? 1 : 3;
  std::vector<std::uint8_t> raw(n), prior(n, 0), filtered;
  for (std::int32_t y = 0; y < in.Height; ++y) {
    const std::uint8_t* src = in.Row(y);
    if (palette) {
      std::memcpy(raw.data(), src, n);
    } else if (in.BitsPerPixel == 24) {
      for (std::size_t x = 0; x < static_cast<std::size_t>(in.Width); ++x) {
        raw[3 * x] = src[3 * x + 2];
        raw[3 * x + 1] = src[3 * x + 1];
        raw[3 * x + 2] = src[3 * x];
      }
    } else {
      std::fill(raw.begin(), raw.end(), 0);
    }
    const std::uint8_t type = static_cast<std::uint8_t>(ChooseRowFilter(raw.data(), prior.data(), n, bpp, filtered));
    feed(&type, 1, Z_NO_FLUSH);
    feed(filtered.data(), filtered.size(), Z_NO_FLUSH);
    // Filters refer to the unfiltered row above, so raw, not filtered, becomes prior.
    std::swap(raw, prior);
  }
  feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  writeChunk("IDAT", compressed);
  writeChunk("IEND", {});
  return file;
}
