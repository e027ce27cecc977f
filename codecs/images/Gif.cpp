/*
 * Reads and writes GIF pictures, where a frame can hold packed code data, a decoded raster or
 * both. LoadFromStream parses the blocks and keeps the code data packed; FrameBitmap unpacks a
 * frame through GifLzwDecode when it is first asked for and keeps the raster. In the other
 * direction AddFrame stores just a raster, and SaveToStream has EncodeFrame make the code data and
 * colour table for frames that lack them, with GifFrequencyQuantize reducing deeper pictures to
 * 256 colours. Encoder and decoder share no state, yet they must widen their codes at the same
 * point of the stream.
 */
#include "codecs/images/Gif.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "codecs/images/Quantizer.h"

namespace {

std::uint32_t Le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

void PutLe16(std::string& out, std::int32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// Smallest bits >= 1 for which 2^bits reaches Count.
std::int32_t BitsFor(std::int32_t count) {
  // A count of 5 gives 3 and 256 gives 8. Counts up to 2 give 1, and the result stops at 8.
  std::int32_t bits = 1;
  while (bits < 8 && (1 << bits) < count) ++bits;
  return bits;
}

// Byte and Take advance without a bounds check, so callers test AtEnd or Remaining first. Take
// returns a pointer into the given buffer, which must outlive its use.
class TReader {
 public:
  TReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool AtEnd() const { return pos_ >= size_; }
  std::size_t Remaining() const { return size_ - pos_; }
  std::uint8_t Byte() { return data_[pos_++]; }
  const std::uint8_t* Take(std::size_t n) {
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Length-prefixed strings until a zero length or the end of the data.
std::vector<std::string> ReadSubBlocks(TReader& in) {
  std::vector<std::string> blocks;
  while (!in.AtEnd()) {
    const std::size_t declared = in.Byte();  // read before what remains is measured
    // A block cut by the end of the data is kept at the length that is left; if nothing is left,
    // the list ends as it does at a zero length.
    const std::size_t length = std::min<std::size_t>(declared, in.Remaining());
    if (length == 0) break;
    blocks.emplace_back(reinterpret_cast<const char*>(in.Take(length)), length);
  }
  return blocks;
}

bool ReadColorTable(TReader& in, std::int32_t bits, TGIFColorTable& table) {
  const std::int32_t count = 1 << bits;
  // Tested before anything is taken or set, so false leaves both the reader and the table as they
  // were.
  if (in.Remaining() < static_cast<std::size_t>(count) * 3) return false;
  table.Bits = bits;
  table.Count = count;
  const std::uint8_t* p = in.Take(static_cast<std::size_t>(count) * 3);
  for (std::int32_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) table.Entries[i][c] = p[i * 3 + c];
  return true;
}

// Writes decoded pixels row by row, in the four passes of an interlaced frame.
class TPixelSink {
 public:
  TPixelSink(TRaster& raster, bool interlaced) : raster_(raster), interlaced_(interlaced) {
    // 4 bits per pixel give the mask 15, so a code value too large for the pixel cannot spill into
    // its neighbour.
    mask_ = static_cast<std::uint32_t>((1 << raster.BitsPerPixel) - 1);
    row_ = raster.Row(0);
  }
  bool Done() const { return done_; }
  void Put(std::uint32_t v) {
    v &= mask_;
    switch (raster_.BitsPerPixel) {
      case 1:
        // The leftmost pixel takes the highest bit, and OR works only while the target bits are
        // still zero.
        row_[x_ >> 3] = static_cast<std::uint8_t>(row_[x_ >> 3] | (v << (7 - (x_ & 7))));
        break;
      case 4:
        row_[x_ >> 1] = static_cast<std::uint8_t>(row_[x_ >> 1] | (v << ((x_ & 1) ? 0 : 4)));
        break;
      default:
        row_[x_] = static_cast<std::uint8_t>(v);
    }
    if (++x_ < raster_.Width) return;
    x_ = 0;
    static const std::int32_t start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    if (!interlaced_) {
      ++y_;
    } else {
      // With height 10 the passes visit rows 0 8, then 4, then 2 6, then 1 3 5 7 9. The loop below
      // handles passes without rows: at height 3 row 4 lies outside too, so that pass is skipped
      // and row 2 comes next.
      y_ += step[pass_];
      while (y_ >= raster_.Height && pass_ < 3) y_ = start[++pass_];
    }
    if (y_ >= raster_.Height) {
      done_ = true;
      return;
    }
    row_ = raster_.Row(y_);  // every row is reached once, and starts cleared
  }

 private:
  TRaster& raster_;
  bool interlaced_;
  std::uint32_t mask_;
  std::uint8_t* row_;
  std::int32_t x_ = 0, y_ = 0, pass_ = 0;
  bool done_ = false;
};

// Packs codes least significant bit first and cuts the bytes into sub-blocks.
class TCodeWriter {
 public:
  // Codes 4 and 5 at width 3 gather as 4 + (5 << 3) = 44 in 6 bits. At most 7 bits stay behind
  // between calls, so the accumulator has ample room for the next code.
  void Put(std::uint32_t code, int width) {
    accumulator_ |= static_cast<std::uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      bytes_ += static_cast<char>(accumulator_ & 0xFF);
      accumulator_ >>= 8;
      bits_ -= 8;
    }
  }
  // Pads the last partial byte with zero bits and puts a length byte before each block: 300 bytes
  // become blocks of 255 and 45. The zero length at the end closes the list.
  std::string Finish() {
    if (bits_ > 0) bytes_ += static_cast<char>(accumulator_ & 0xFF);
    std::string out;
    for (std::size_t i = 0; i < bytes_.size(); i += 255) {
      const std::size_t n = std::min<std::size_t>(255, bytes_.size() - i);
      out += static_cast<char>(n);
      out.append(bytes_, i, n);
    }
    out += '\0';
    return out;
  }

 private:
  std::string bytes_;
  std::uint64_t accumulator_ = 0;
  int bits_ = 0;
};

}  // namespace

// The first byte of encoded is the minimum code size, and length-prefixed blocks follow. Short or
// damaged data ends the decoding without an exception, and the pixels put so far stay in the
// raster.
void GifLzwDecode(const std::string& encoded, bool interlaced, TRaster& raster) {
  if (encoded.empty()) return;
  int s = static_cast<std::uint8_t>(encoded[0]);
  const bool badSize = s < 2 || s > 9;
  // A size outside the range is clamped so that clear and end codes can still be read; the first
  // other code then stops at the badSize test.
  s = std::clamp(s, 2, 9);
  // The sub-blocks joined.
  std::string data;
  for (std::size_t pos = 1; pos < encoded.size();) {
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(encoded[pos]), encoded.size() - pos - 1);
    if (length == 0) break;
    data.append(encoded, pos + 1, length);
    pos += 1 + length;
  }
  std::size_t bitPos = 0;
  const std::size_t totalBits = data.size() * 8;
  auto readCode = [&](int width) -> int {
    // Codes lie low bit first and may cross bytes. Fewer than width bits left give -1, which ends
    // the main loop.
    if (bitPos + static_cast<std::size_t>(width) > totalBits) return -1;
    int code = 0;
    for (int i = 0; i < width; ++i, ++bitPos)
      code |= ((static_cast<std::uint8_t>(data[bitPos >> 3]) >> (bitPos & 7)) & 1) << i;
    return code;
  };

  // With s 2 the clear code is 4, the end code 5 and the first free code 6, read at width 3.
  const int clear = 1 << s, end = clear + 1;
  std::vector<std::uint16_t> prefix(4096), suffix(4096);
  std::vector<std::uint16_t> stack;
  stack.reserve(4097);
  int width = s + 1, next = clear + 2, prev = -1;
  TPixelSink sink(raster, interlaced);
  while (!sink.Done()) {
    const int code = readCode(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      width = s + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (badSize) break;
    if (prev < 0) {  // the code after a clear code is one pixel
      // Right after a clear code the table holds no strings, so a code above the pixel values
      // cannot be resolved.
      if (code > clear) break;
      sink.Put(static_cast<std::uint32_t>(code));
      prev = code;
      continue;
    }
    // A code equal to next is legal: the encoder has already stored that string, while this side
    // adds it only at the end of this turn.
    if (code > next) break;
    // Unwind the string (or, for the next free code, the previous one) through the prefix chain.
    stack.clear();
    int c = code == next ? prev : code;
    // Strings have codes above end and single pixels lie below clear. A prefix is older than its
    // entry, so the chain leads down to a pixel.
    while (c > end) {
      if (stack.size() >= 4096) return;
      stack.push_back(suffix[static_cast<size_t>(c)]);
      c = prefix[static_cast<size_t>(c)];
    }
    stack.push_back(static_cast<std::uint16_t>(c));
    // The chain gives the last pixel first, so the back of the stack is the string's first pixel.
    const std::uint16_t first = stack.back();
    for (auto it = stack.rbegin(); it != stack.rend() && !sink.Done(); ++it) sink.Put(*it);
    // The string not yet in the table is the previous one plus its own first pixel. Three equal
    // pixels A at s 2 arrive as A and 6: code 6 equals next, so A is put for prev and once more
    // here.
    if (code == next && !sink.Done()) sink.Put(first);
    // Once 4096 codes exist nothing is added; the table stays usable at 12 bits until a clear code
    // comes.
    if (next < 4096) {
      prefix[static_cast<size_t>(next)] = static_cast<std::uint16_t>(prev);
      suffix[static_cast<size_t>(next)] = first;
      ++next;
      // At s 2, storing entry 7 makes next 8, so the following code is read at width 4.
      if (next == (1 << width) && width < 12) ++width;
    }
    prev = code;
  }
}

// current is the code of the longest known string that ends at the latest pixel. When a pixel
// extends it to an unknown string, the code is written, the longer string gets a new code, and
// matching restarts from that pixel.
std::string GifLzwEncode(const TRaster& raster) {
  const int bpp = raster.BitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8) throw EAbort();
  // GIF allows no minimum code size below 2, so one-bit pictures use 2 as well.
  const int minCodeSize = bpp == 1 ? 2 : bpp;
  const int clear = 1 << minCodeSize, end = clear + 1, startWidth = minCodeSize + 1;
  constexpr int kSlots = 17777;
  struct TEntry {
    std::int16_t prefix;
    std::uint8_t pixel;
    std::int16_t code;
  };
  // The table is probed linearly. With a restart at code 4094 it holds at most 4089 entries in
  // 17777 slots, so a search always meets either its string or an empty slot.
  std::vector<std::int16_t> slots(kSlots, -1);  // index into entries
  std::vector<TEntry> entries;
  entries.reserve(4096);
  TCodeWriter writer;
  int width = startWidth, next = clear + 2;
  writer.Put(static_cast<std::uint32_t>(clear), width);
  int current = -1, length = 0;
  std::uint32_t hash = 0;
  auto startString = [&](int pixel) {
    current = pixel;
    length = 1;
    hash = static_cast<std::uint32_t>(301 * pixel + 903) % kSlots;
  };
  for (std::int32_t y = 0; y < raster.Height; ++y) {
    const std::uint8_t* row = raster.Row(y);
    for (std::int32_t x = 0; x < raster.Width; ++x) {
      const int pixel = bpp == 8 ? row[x] : bpp == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15 : (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (current < 0) {
        startString(pixel);
        continue;
      }
      // The home slot of the longer string is derived from the hash of the shorter one, the new
      // pixel and the length.
      const std::uint32_t h = static_cast<std::uint32_t>((static_cast<std::uint64_t>(pixel + length + 5) * hash) % kSlots);
      std::uint32_t slot = h;
      bool found = false;
      while (slots[slot] >= 0) {
        const TEntry& e = entries[static_cast<size_t>(slots[slot])];
        if (e.prefix == current && e.pixel == pixel) {
          current = e.code;
          // The home slot is kept, not the slot where probing ended, so the same string leads to
          // the same hash on each walk.
          hash = h;
          ++length;
          found = true;
          break;
        }
        slot = slot + 1 == kSlots ? 0 : slot + 1;
      }
      if (found) continue;
      writer.Put(static_cast<std::uint32_t>(current), width);
      const int newCode = next++;
      // The failed search stopped at an empty slot, which is where the new string goes.
      slots[slot] = static_cast<std::int16_t>(entries.size());
      entries.push_back({static_cast<std::int16_t>(current), static_cast<std::uint8_t>(pixel), static_cast<std::int16_t>(newCode)});
      startString(pixel);
      // The reader's table lags by one entry, so the test uses newCode and not next. At width 3
      // the width grows once code 8 is handed out, just when the reader has stored 7.
      if (newCode == (1 << width)) {
        ++width;
      } else if (newCode > 4093) {
        // Code 4094 forces a restart before 12 bits run out. current holds only the pixel that
        // broke the last match, so it must be written before the clear code or it would be lost.
        // Setting current to -1 makes the next pixel open a new string.
        writer.Put(static_cast<std::uint32_t>(current), width);
        writer.Put(static_cast<std::uint32_t>(clear), width);
        std::fill(slots.begin(), slots.end(), -1);
        entries.clear();
        width = startWidth;
        next = clear + 2;
        current = -1;
      }
    }
  }
  if (current >= 0) {
    writer.Put(static_cast<std::uint32_t>(current), width);
    // The reader adds an entry for this code too, and may widen before the end code.
    if (next == (1 << width) && width < 12) ++width;
  }
  // An empty raster yields just a clear and an end code. If the last pixel fell on a restart,
  // current is -1 and the end code goes out at the starting width.
  writer.Put(static_cast<std::uint32_t>(end), width);
  return std::string(1, static_cast<char>(minCodeSize)) + writer.Finish();
}

// Counts the colours of a 24-bit picture, coarsening them until they fit the hash table's limit,
// and gives the palette places to the most frequent ones.
TRaster GifFrequencyQuantize(const TRaster& raster) {
  if (raster.BitsPerPixel != 24) throw EAbort();
  constexpr std::uint32_t kBuckets = 5191;
  constexpr int kMaxColours = 2049;
  struct TBucket {
    bool used = false;
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint32_t count = 0;
    std::int32_t index = 0;
  };
  std::uint8_t masks[3] = {0xFF, 0xFF, 0xFF};  // red, green, blue
  int turn = 0;                                // blue, red, green in turn
  std::vector<TBucket> buckets;
  auto find = [&](std::uint8_t r, std::uint8_t g, std::uint8_t b) -> std::uint32_t {
    // At most 2049 of the 5191 buckets are in use, so probing ends at the colour itself or at a
    // free bucket.
    std::uint32_t k = static_cast<std::uint32_t>((r + g) * (b + g) * (r + b)) % kBuckets;
    while (buckets[k].used && !(buckets[k].r == r && buckets[k].g == g && buckets[k].b == b)) k = (k + 1) % kBuckets;
    return k;
  };
  for (;;) {
    buckets.assign(kBuckets, TBucket());
    int distinct = 0;
    bool overflow = false;
    for (std::int32_t y = 0; y < raster.Height && !overflow; ++y) {
      const std::uint8_t* row = raster.Row(y);
      for (std::int32_t x = 0; x < raster.Width; ++x) {
        const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
        // The bytes of a pixel lie in the order blue, green, red.
        const std::uint8_t r = p[2] & masks[0], g = p[1] & masks[1], b = p[0] & masks[2];
        TBucket& bucket = buckets[find(r, g, b)];
        if (!bucket.used) {
          // The 2050th distinct colour breaks off this count; one mask is narrowed and the
          // counting starts over from an empty table.
          if (distinct == kMaxColours) {
            overflow = true;
            break;
          }
          ++distinct;
          bucket.used = true;
          bucket.r = r;
          bucket.g = g;
          bucket.b = b;
        }
        ++bucket.count;
      }
    }
    if (!overflow) break;
    static const int order[3] = {2, 0, 1};
    std::uint8_t& m = masks[order[turn]];
    // Clears the lowest set bit, so 0xFF becomes 0xFE and then 0xFC. After 13 rounds 11 of the 24
    // bits are left, which allows at most 2048 colours, so the loop ends by then.
    m = static_cast<std::uint8_t>(m & (m - 1));
    turn = (turn + 1) % 3;
  }
  TRaster out;
  out.Reset(raster.Width, raster.Height, 8, std::numeric_limits<std::int64_t>::max());
  out.Palette.assign(256, 0x808080);
  int used = 0;
  for (; used < 256; ++used) {
    TBucket* best = nullptr;
    // The strict comparison lets the earlier bucket win a tie.
    for (auto& bucket : buckets)
      if (bucket.used && bucket.count > 0 && (!best || bucket.count > best->count)) best = &bucket;
    if (!best) break;
    // A count of 0 marks the bucket as placed in the palette; the nearest-colour loop below relies
    // on this to skip it.
    best->count = 0;
    best->index = used;
    out.Palette[static_cast<size_t>(used)] = std::uint32_t(best->r) | std::uint32_t(best->g) << 8 | std::uint32_t(best->b) << 16;
  }
  // Colours left out map to the nearest palette colour.
  for (auto& bucket : buckets) {
    if (!bucket.used || bucket.count == 0) continue;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < used; ++i) {
      const std::uint32_t e = out.Palette[static_cast<size_t>(i)];
      const int dr = bucket.r - static_cast<int>(e & 0xFF), dg = bucket.g - static_cast<int>((e >> 8) & 0xFF),
                db = bucket.b - static_cast<int>((e >> 16) & 0xFF);
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) {
        bestDistance = d;
        bucket.index = i;
      }
    }
  }
  for (std::int32_t y = 0; y < raster.Height; ++y) {
    const std::uint8_t* row = raster.Row(y);
    std::uint8_t* dst = out.Row(y);
    for (std::int32_t x = 0; x < raster.Width; ++x) {
      const std::uint8_t* p = row + 3 * static_cast<size_t>(x);
      // The masks are those of the last count, so find lands on a bucket that was counted and has
      // its index.
      dst[x] = static_cast<std::uint8_t>(buckets[find(p[2] & masks[0], p[1] & masks[1], p[0] & masks[2])].index);
    }
  }
  return out;
}

void TGIFFile::LoadFromStream(const std::uint8_t* data, std::size_t size, std::int64_t maxBytes) {
  *this = TGIFFile();
  // Frames after the first are decoded on demand after this call and must obey the same limit.
  maxBytes_ = maxBytes;
  // No data at all gives an empty picture. 1 to 12 bytes are too few for the 6 signature and 7
  // screen bytes and abort.
  if (size == 0) return;
  TReader in(data, size);
  if (size < 13) throw EAbort();
  const std::uint8_t* sig = in.Take(6);
  // Letter case is ignored, and the three version characters are not looked at.
  if (std::tolower(sig[0]) != 'g' || std::tolower(sig[1]) != 'i' || std::tolower(sig[2]) != 'f') throw EAbort();
  const std::uint8_t* screen = in.Take(7);
  ScreenWidth = static_cast<std::int32_t>(Le16(screen));
  ScreenHeight = static_cast<std::int32_t>(Le16(screen + 2));
  // The low three bits hold the table size less one, so 7 means 8 bits or 256 colours. Bits is set
  // even when no table follows; Count tells whether one was read.
  GlobalColorTable.Bits = (screen[4] & 7) + 1;
  if ((screen[4] & 0x80) && !ReadColorTable(in, GlobalColorTable.Bits, GlobalColorTable)) throw EAbort();

  // Extensions wait here for the next frame, which takes them over. Those behind the last frame
  // are dropped.
  std::vector<TExtension> pending;
  // Reads one extension after its "!"; false when the data ends inside its fixed part.
  auto readExtension = [&]() -> bool {
    if (in.AtEnd()) return false;
    const std::uint8_t label = in.Byte();
    TExtension e;
    // The fixed part includes its size byte. For a graphic control it also includes the closing
    // zero, 1 + 4 + 1 = 6 bytes, so no sub-blocks are read after it.
    std::size_t fixed = 0;
    switch (label) {
      case 0xF9: e.Kind = TExtension::GraphicControl; fixed = 6; break;
      case 0x01: e.Kind = TExtension::PlainText; fixed = 13; break;
      case 0xFF: e.Kind = TExtension::Application; fixed = 12; break;
      case 0xFE: e.Kind = TExtension::Comment; break;
      default: throw EAbort();
    }
    if (in.Remaining() < fixed) return false;
    e.Fixed.assign(reinterpret_cast<const char*>(in.Take(fixed)), fixed);
    if (label != 0xF9) e.SubBlocks = ReadSubBlocks(in);
    pending.push_back(std::move(e));
    return true;
  };
  // Reads one frame after its ","; false when the data ends inside its descriptor or colour table.
  auto readFrame = [&]() -> bool {
    if (in.Remaining() < 9) return false;
    TGIFFrame frame;
    const std::uint8_t* d = in.Take(9);
    frame.Left = static_cast<std::int32_t>(Le16(d));
    frame.Top = static_cast<std::int32_t>(Le16(d + 2));
    frame.Width = static_cast<std::int32_t>(Le16(d + 4));
    frame.Height = static_cast<std::int32_t>(Le16(d + 6));
    // A zero width or height is replaced by that of the screen.
    if (frame.Width == 0) frame.Width = ScreenWidth;
    if (frame.Height == 0) frame.Height = ScreenHeight;
    const std::uint8_t flags = d[8];
    frame.Interlaced = (flags & 0x40) != 0;
    // Flags of 0x87 announce an own table of 256 colours. Without one the frame gets a copy of the
    // global table, so the change made for transparency below does not touch the other frames.
    if (flags & 0x80) {
      if (!ReadColorTable(in, (flags & 7) + 1, frame.ColorTable)) return false;
      frame.HasOwnColorTable = true;
    } else if (GlobalColorTable.Count > 0) {
      frame.ColorTable = GlobalColorTable;
    }
    // The minimum code size and the sub-blocks as they are; a block cut by the
    // end of the data gets the length that remains.
    if (!in.AtEnd()) frame.EncodedData += static_cast<char>(in.Byte());
    while (!in.AtEnd()) {
      // The length byte is read before what remains is measured.
      const std::size_t declared = in.Byte();
      const std::size_t length = std::min<std::size_t>(declared, in.Remaining());
      frame.EncodedData += static_cast<char>(length);
      if (length == 0) break;
      frame.EncodedData.append(reinterpret_cast<const char*>(in.Take(length)), length);
    }
    frame.Extensions = std::move(pending);
    pending.clear();
    // In the fixed part of a graphic control, the lowest bit of byte 1 says that a transparent
    // colour exists and byte 4 is its index. That entry turns white, so transparent pixels decode
    // as white; an index beyond the table is ignored.
    for (const TExtension& e : frame.Extensions)
      if (e.Kind == TExtension::GraphicControl && (static_cast<std::uint8_t>(e.Fixed[1]) & 1)) {
        const std::int32_t index = static_cast<std::uint8_t>(e.Fixed[4]);
        if (index < frame.ColorTable.Count)
          for (auto& c : frame.ColorTable.Entries[index]) c = 255;
      }
    Frames.push_back(std::move(frame));
    return true;
  };

  if (!in.AtEnd()) {
    std::uint8_t b = in.Byte();
    // Reading ends at a semicolon, at a zero or at a byte that opens neither an extension nor a
    // frame. The frames read up to there are kept.
    while (b != 0 && b != ';') {
      bool stop = false;
      while (b == '!' && !stop) {
        if (!readExtension()) stop = true;
        b = in.AtEnd() ? ';' : in.Byte();
      }
      if (stop || b != ',') break;
      if (!readFrame() || in.AtEnd()) break;
      // Zero bytes after a frame are treated as padding.
      do b = in.Byte();
      while (b == 0 && !in.AtEnd());
    }
  }
  if (Frames.empty()) return;
  CurrentFrame = 0;
  try {
    // Decoding the first frame now makes unusable data show up during the load. On failure that
    // frame is removed, the later ones stay, and the exception travels on.
    FrameBitmap(0);
  } catch (...) {
    Frames.erase(Frames.begin());
    CurrentFrame = Frames.empty() ? -1 : 0;
    throw;
  }
}

void TGIFFile::ReadData(const std::uint8_t* data, std::size_t size, std::int64_t maxBytes) {
  // Tested first, because size - 4 would wrap around for smaller sizes.
  if (size < 4) throw EAbort();
  // A little-endian 32-bit length comes before the GIF data; bytes behind that length are ignored.
  const std::uint32_t length = Le16(data) | Le16(data + 2) << 16;
  if (length > size - 4) throw EAbort();
  LoadFromStream(data + 4, length, maxBytes);
}

const TRaster& TGIFFile::FrameBitmap(std::int32_t index) {
  // An index out of range throws from at().
  TGIFFrame& frame = Frames.at(static_cast<size_t>(index));
  if (frame.Bitmap) return *frame.Bitmap;
  const std::int32_t bits = frame.ColorTable.Bits;
  if (bits < 1 || bits > 8 || frame.ColorTable.Count == 0) throw EAbort();
  // 2 to 4 bits share a 4-bit raster and 5 to 8 bits an 8-bit one, so the palette can have more
  // places than the table has colours.
  const std::int32_t depth = bits == 1 ? 1 : bits <= 4 ? 4 : 8;
  TRaster raster;
  raster.Reset(frame.Width, frame.Height, depth, maxBytes_);
  raster.Palette.assign(static_cast<size_t>(1) << depth, 0x808080);
  for (std::int32_t i = 0; i < frame.ColorTable.Count && i < (1 << depth); ++i) {
    const std::uint8_t* e = frame.ColorTable.Entries[i];
    raster.Palette[static_cast<size_t>(i)] = std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
  }
  GifLzwDecode(frame.EncodedData, frame.Interlaced, raster);
  // Stored only after decoding has succeeded, so an exception leaves the frame without a bitmap
  // and a later call tries again.
  frame.Bitmap = std::move(raster);
  return *frame.Bitmap;
}

const TRaster& TGIFFile::GetCurrentBitmap() {
  // A picture without frames gets one with an empty raster, so there is something to return a
  // reference to.
  if (Frames.empty()) {
    TGIFFrame frame;
    frame.Bitmap = TRaster();
    Frames.push_back(std::move(frame));
    CurrentFrame = 0;
  }
  const std::int32_t index = CurrentFrame >= 0 && CurrentFrame < static_cast<std::int32_t>(Frames.size()) ? CurrentFrame : 0;
  return FrameBitmap(index);
}

// The size comes from the decoded raster, so this call may decode the frame and can throw. Without
// a valid current frame it is 0.
std::int32_t TGIFFile::GetWidth() {
  if (CurrentFrame < 0 || CurrentFrame >= static_cast<std::int32_t>(Frames.size())) return 0;
  return FrameBitmap(CurrentFrame).Width;
}

std::int32_t TGIFFile::GetHeight() {
  if (CurrentFrame < 0 || CurrentFrame >= static_cast<std::int32_t>(Frames.size())) return 0;
  return FrameBitmap(CurrentFrame).Height;
}

// Answers without decoding: code data alone already counts as content.
bool TGIFFile::GetEmpty() const {
  if (Frames.empty()) return true;
  const std::int32_t index = CurrentFrame >= 0 && CurrentFrame < static_cast<std::int32_t>(Frames.size()) ? CurrentFrame : 0;
  const TGIFFrame& frame = Frames[static_cast<size_t>(index)];
  return !(frame.Bitmap || !frame.EncodedData.empty());
}

std::int32_t TGIFFile::AddFrame(const TRaster& source) {
  TGIFFrame frame;
  frame.Bitmap = source;
  frame.Width = source.Width;
  frame.Height = source.Height;
  frame.HasOwnColorTable = true;
  // EncodedData is still empty here, which tells SaveToStream to encode the frame.
  Frames.push_back(std::move(frame));
  CurrentFrame = static_cast<std::int32_t>(Frames.size()) - 1;
  RecomputeScreenSize();
  return CurrentFrame;
}

// Finds the smallest screen that reaches from the origin over the frames: Left 10 with Width 20
// needs 30.
void TGIFFile::RecomputeScreenSize() {
  ScreenWidth = 0;
  ScreenHeight = 0;
  for (const TGIFFrame& f : Frames) {
    ScreenWidth = std::max(ScreenWidth, f.Left + f.Width);
    ScreenHeight = std::max(ScreenHeight, f.Top + f.Height);
  }
}

// The frame must have its bitmap, which SaveToStream checks before the call.
void TGIFFile::EncodeFrame(TGIFFrame& frame) {
  const TRaster& bitmap = *frame.Bitmap;
  if (bitmap.Width > 0xFFFF || bitmap.Height > 0xFFFF)
    throw EFormatError("A GIF picture can be at most 65535 pixels wide and high.");
  TRaster bmp = bitmap.BitsPerPixel == 1 || bitmap.BitsPerPixel == 4 || bitmap.BitsPerPixel == 8
                    ? bitmap
                    : GifFrequencyQuantize(ConvertRasterTo24(bitmap, INT64_MAX));
  // A palette picture without (all of) its palette gets the colours it is shown with.
  const size_t paletteSize = static_cast<size_t>(1) << bmp.BitsPerPixel;
  for (size_t i = bmp.Palette.size(); i < paletteSize; ++i) {
    // Missing entries form a grey ramp: with 16 entries index 1 is 17 and index 15 is 255. The
    // factor 0x010101 copies the value into all three channels.
    const int v = static_cast<int>(i * 255 / (paletteSize - 1));
    bmp.Palette.push_back(static_cast<std::uint32_t>(v * 0x010101));
  }
  std::vector<std::uint32_t> colours;
  CountBitmapColors(bitmap, colours, frame.Transparency);
  // The table covers the used colours and, for a palette picture whose used
  // entries lie further on, every index the pixels use.
  std::int32_t needed = static_cast<std::int32_t>(colours.size());
  std::int32_t highest = 0;
  for (std::int32_t y = 0; y < bmp.Height; ++y)
    for (std::int32_t x = 0; x < bmp.Width; ++x) {
      const std::uint8_t* row = bmp.Row(y);
      const int index = bmp.BitsPerPixel == 8 ? row[x]
                        : bmp.BitsPerPixel == 4 ? (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15
                                                : (row[x >> 3] >> (7 - (x & 7))) & 1;
      highest = std::max(highest, index);
    }
  // A picture that uses only indexes 0 and 9 has two colours but needs 10 entries, or the pixels
  // with index 9 would point past the table.
  needed = std::max(needed, highest + 1);
  std::int32_t tableSize = 256;
  // Table sizes are powers of two: 10 needed entries give 16, while 0 or more than 128 give 256.
  if (needed > 0 && needed <= 128) {
    tableSize = 2;
    while (tableSize < needed) tableSize *= 2;
  }
  TGIFColorTable table;
  table.Count = tableSize;
  table.Bits = BitsFor(tableSize);
  for (std::int32_t i = 0; i < tableSize; ++i) {
    const std::uint32_t c = static_cast<size_t>(i) < bmp.Palette.size() ? bmp.Palette[static_cast<size_t>(i)] : 0;
    table.Entries[i][0] = static_cast<std::uint8_t>(c);
    table.Entries[i][1] = static_cast<std::uint8_t>(c >> 8);
    table.Entries[i][2] = static_cast<std::uint8_t>(c >> 16);
  }
  frame.EncodedData = GifLzwEncode(bmp);
  frame.ColorTable = table;
  frame.Interlaced = false;
  // If no global table exists, the frame's table takes that role and need not be written twice.
  // Frames encoded later carry their own.
  if (GlobalColorTable.Count == 0) {
    GlobalColorTable = table;
    frame.HasOwnColorTable = false;
  } else {
    frame.HasOwnColorTable = true;
  }
  frame.Width = bmp.Width;
  frame.Height = bmp.Height;
  ScreenWidth = std::max(ScreenWidth, frame.Left + frame.Width);
  ScreenHeight = std::max(ScreenHeight, frame.Top + frame.Height);
}

// Frames that have code data are written back from it without decoding. A frame of zero size never
// gets any, so the writing loop skips it.
std::string TGIFFile::SaveToStream() {
  for (TGIFFrame& frame : Frames)
    if (frame.EncodedData.empty() && frame.Bitmap && frame.Bitmap->Width > 0 && frame.Bitmap->Height > 0)
      EncodeFrame(frame);
  RecomputeScreenSize();
  // A frame that fits by itself can still reach past 65535 through its offset, and PutLe16 would
  // keep just the low 16 bits.
  if (ScreenWidth > 0xFFFF || ScreenHeight > 0xFFFF)
    throw EFormatError("A GIF picture can be at most 65535 pixels wide and high.");
  auto writeTable = [](std::string& out, const TGIFColorTable& table, std::int32_t bits) {
    // The format stores the table length as a power of two, so places beyond Count are filled with
    // black.
    for (std::int32_t i = 0; i < (1 << bits); ++i)
      for (int c = 0; c < 3; ++c) out += static_cast<char>(i < table.Count ? table.Entries[i][c] : 0);
  };
  std::string out = "GIF87a";
  PutLe16(out, ScreenWidth);
  PutLe16(out, ScreenHeight);
  if (GlobalColorTable.Count == 0) {
    out += '\0';
  } else {
    // Bits can be too small for Count; the clamp raises it so that no entry is left out.
    const std::int32_t g = std::clamp(GlobalColorTable.Bits, BitsFor(GlobalColorTable.Count), 8);
    // With 256 colours this is 0x80 + 112 + 7 = 0xF7: the table flag, the colour resolution and
    // the table size.
    out += static_cast<char>(0x80 + 16 * (BitsFor(GlobalColorTable.Count) - 1) + (g - 1));
  }
  // The two zero bytes are the background colour index and the pixel aspect ratio.
  out += '\0';
  out += '\0';
  if (GlobalColorTable.Count > 0)
    writeTable(out, GlobalColorTable, std::clamp(GlobalColorTable.Bits, BitsFor(GlobalColorTable.Count), 8));
  for (const TGIFFrame& frame : Frames) {
    if (frame.EncodedData.empty()) continue;
    out += ',';
    PutLe16(out, frame.Left);
    PutLe16(out, frame.Top);
    PutLe16(out, frame.Width);
    PutLe16(out, frame.Height);
    std::uint8_t flags = 0;
    const std::int32_t bits = BitsFor(frame.ColorTable.Count);
    // An own table of 16 colours gives 0x83. With the top bit clear, readers use the global table.
    if (frame.HasOwnColorTable && frame.ColorTable.Count > 0) flags = static_cast<std::uint8_t>(0x80 + (bits - 1));
    // Stored data of an interlaced frame keeps its row order, so the flag goes with it.
    if (frame.Interlaced) flags |= 0x40;
    out += static_cast<char>(flags);
    if (flags & 0x80) writeTable(out, frame.ColorTable, bits);
    // The data already starts with the minimum code size and is cut into length-prefixed blocks,
    // so it is copied as it stands.
    out += frame.EncodedData;
  }
  out += ';';
  return out;
}
