/*
 * Turns fax-coded bits into rows of pixels by matching the next 32 bits against tables of codes,
 * which are built from text on first use and then shared. The row decoders fill the row with
 * white, set a BitReader to the start position and pass it by reference through the helpers, so
 * the position it ends at becomes the result. DecodeRow2D measures colour changes against the
 * reference row and copies the finished row there, so the rows of a strip must be decoded in
 * order. It hands a row to Decode1D when the tag bit after an end of line asks for that.
 */
#include "codecs/images/CcittFax.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The kinds of entries in the run code tables.
enum class RunKind : std::uint8_t { Terminating, MakeUp, EndOfLine, Skipped };

// An entry matches when the peeked bits, cut by mask, equal bits. run is a length in pixels and
// stays 0 for line ends and modes.
struct Code {
  std::uint32_t bits;  // the code in the top `length` bits
  std::uint32_t mask;
  std::int32_t length;
  std::int32_t run;
  RunKind kind;
};

// The text 011 has length 3 and value 3, so bits becomes 0x60000000 and mask 0xE0000000.
Code MakeCode(const char* text, std::int32_t run, RunKind kind) {
  const auto length = static_cast<std::int32_t>(std::strlen(text));
  std::uint32_t value = 0;
  for (const char* p = text; *p; ++p) value = (value << 1) | static_cast<std::uint32_t>(*p == '1');
  Code c{};
  c.length = length;
  c.bits = length == 32 ? value : value << (32 - length);
  // The longest end of line, 31 zeros and a one, fills all 32 bits, so its mask is all ones.
  c.mask = length == 32 ? 0xFFFFFFFFu : ~((1u << (32 - length)) - 1);
  c.run = run;
  c.kind = kind;
  return c;
}

const char* const kWhiteTerminating[64] = {
    "00110101", "000111",   "0111",     "1000",     "1011",     "1100",     "1110",     "1111",
    "10011",    "10100",    "00111",    "01000",    "001000",   "000011",   "110100",   "110101",
    "101010",   "101011",   "0100111",  "0001100",  "0001000",  "0010111",  "0000011",  "0000100",
    "0101000",  "0101011",  "0010011",  "0100100",  "0011000",  "00000010", "00000011", "00011010",
    "00011011", "00010010", "00010011", "00010100", "00010101", "00010110", "00010111", "00101000",
    "00101001", "00101010", "00101011", "00101100", "00101101", "00000100", "00000101", "00001010",
    "00001011", "01010010", "01010011", "01010100", "01010101", "00100100", "00100101", "01011000",
    "01011001", "01011010", "01011011", "01001010", "01001011", "00110010", "00110011", "00110100",
};

// Runs 64 to 1728 in steps of 64.
const char* const kWhiteMakeUp[27] = {
    "11011",     "10010",     "010111",    "0110111",   "00110110",  "00110111",  "01100100",
    "01100101",  "01101000",  "01100111",  "011001100", "011001101", "011010010", "011010011",
    "011010100", "011010101", "011010110", "011010111", "011011000", "011011001", "011011010",
    "011011011", "010011000", "010011001", "010011010", "011000",    "010011011",
};

const char* const kBlackTerminating[64] = {
    "0000110111",   "010",          "11",           "10",           "011",          "0011",
    "0010",         "00011",        "000101",       "000100",       "0000100",      "0000101",
    "0000111",      "00000100",     "00000111",     "000011000",    "0000010111",   "0000011000",
    "0000001000",   "00001100111",  "00001101000",  "00001101100",  "00000110111",  "00000101000",
    "00000010111",  "00000011000",  "000011001010", "000011001011", "000011001100", "000011001101",
    "000001101000", "000001101001", "000001101010", "000001101011", "000011010010", "000011010011",
    "000011010100", "000011010101", "000011010110", "000011010111", "000001101100", "000001101101",
    "000011011010", "000011011011", "000001010100", "000001010101", "000001010110", "000001010111",
    "000001100100", "000001100101", "000001010010", "000001010011", "000000100100", "000000110111",
    "000000111000", "000000100111", "000000101000", "000001011000", "000001011001", "000000101011",
    "000000101100", "000001011010", "000001100110", "000001100111",
};

const char* const kBlackMakeUp[27] = {
    "0000001111",    "000011001000",  "000011001001",  "000001011011",  "000000110011",  "000000110100",
    "000000110101",  "0000001101100", "0000001101101", "0000001001010", "0000001001011", "0000001001100",
    "0000001001101", "0000001110010", "0000001110011", "0000001110100", "0000001110101", "0000001110110",
    "0000001110111", "0000001010010", "0000001010011", "0000001010100", "0000001010101", "0000001011010",
    "0000001011011", "0000001100100", "0000001100101",
};

// Runs 1792 to 2560 in steps of 64, the same for both colours.
const char* const kExtendedMakeUp[13] = {
    "00000001000",  "00000001100",  "00000001101",  "000000010010", "000000010011",
    "000000010100", "000000010101", "000000010110", "000000010111", "000000011100",
    "000000011101", "000000011110", "000000011111",
};

std::vector<Code> BuildRunTable(const char* const* terminating, const char* const* makeUp) {
  std::vector<Code> t;
  // 64 terminating, 27 make-up, 13 extended, 4 single and 20 zero-filled end-of-line entries make
  // 128.
  t.reserve(128);
  for (int i = 0; i < 64; ++i) t.push_back(MakeCode(terminating[i], i, RunKind::Terminating));
  for (int i = 0; i < 27; ++i) t.push_back(MakeCode(makeUp[i], 64 * (i + 1), RunKind::MakeUp));
  for (int i = 0; i < 13; ++i) t.push_back(MakeCode(kExtendedMakeUp[i], 1792 + 64 * i, RunKind::MakeUp));
  t.push_back(MakeCode("000000000001", 0, RunKind::EndOfLine));
  // Eight, nine or ten zeros and a one are too short for an end of line. Decode1D steps over them
  // without painting, while ReadHorizontalRun gives up on them.
  t.push_back(MakeCode("000000001", 0, RunKind::Skipped));
  t.push_back(MakeCode("0000000001", 0, RunKind::Skipped));
  t.push_back(MakeCode("00000000001", 0, RunKind::Skipped));
  // An end of line with 1 to 20 extra fill zeros.
  for (int extra = 1; extra <= 20; ++extra) {
    std::string s(static_cast<size_t>(11 + extra), '0');
    s += '1';
    t.push_back(MakeCode(s.c_str(), 0, RunKind::EndOfLine));
  }
  return t;
}

// The order from VL3 to VR3 matters: DecodeRow2D takes a vertical mode's offset as its distance
// from V0.
enum class Mode : std::uint8_t { Zeros, Pass, Horizontal, VL3, VL2, VL1, V0, VR1, VR2, VR3, Uncompressed, EndOfLine };

struct ModeCode {
  Code code;
  Mode mode;
};

// Zeros must stay the first entry, because DecodeRow2D falls back to it when no code matches.
std::vector<ModeCode> BuildModeTable() {
  const struct {
    const char* text;
    Mode mode;
  } entries[] = {
      {"000000000000", Mode::Zeros}, {"0001", Mode::Pass},  {"001", Mode::Horizontal},
      {"0000010", Mode::VL3},        {"000010", Mode::VL2}, {"010", Mode::VL1},
      {"1", Mode::V0},               {"011", Mode::VR1},    {"000011", Mode::VR2},
      {"0000011", Mode::VR3},        {"0000001111", Mode::Uncompressed},
      {"000000001111", Mode::Uncompressed}, {"000000000001", Mode::EndOfLine},
  };
  std::vector<ModeCode> t;
  // Modes use only bits, mask and length of the inner code; run and kind are fillers.
  for (const auto& e : entries) t.push_back({MakeCode(e.text, 0, RunKind::Skipped), e.mode});
  return t;
}

struct Tables {
  std::vector<Code> white = BuildRunTable(kWhiteTerminating, kWhiteMakeUp);
  std::vector<Code> black = BuildRunTable(kBlackTerminating, kBlackMakeUp);
  std::vector<ModeCode> modes = BuildModeTable();
};

const Tables& GetTables() {
  // C++ builds a function-local static once, even when several threads arrive together; after that
  // the tables are only read.
  static const Tables tables;
  return tables;
}

// Swaps the two halves, then pairs, then single bits: 0x01 becomes 0x10, then 0x40, then 0x80.
std::uint8_t ReverseBits(std::uint8_t b) {
  b = static_cast<std::uint8_t>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
  b = static_cast<std::uint8_t>((b & 0xCC) >> 2 | (b & 0x33) << 2);
  b = static_cast<std::uint8_t>((b & 0xAA) >> 1 | (b & 0x55) << 1);
  return b;
}

// The coded bits, read 32 at a time from a bit position; bytes past the end read as 0.
struct BitReader {
  const std::uint8_t* data;
  std::int64_t size;
  bool reversed;
  std::int64_t pos;

  std::uint8_t ByteAt(std::int64_t i) const {
    if (i < 0 || i >= size) return 0;
    return reversed ? ReverseBits(data[i]) : data[i];
  }
  // 32 bits that start inside a byte touch five bytes. With pos & 7 at 3, the 40-bit value moves
  // right by 5 and the cast drops the 3 bits already used. pos itself stays, so callers advance it
  // by the length of the code they matched.
  std::uint32_t Peek32() const {
    const std::int64_t byte = pos >> 3;
    std::uint64_t v = 0;
    for (int i = 0; i < 5; ++i) v = (v << 8) | ByteAt(byte + i);
    return static_cast<std::uint32_t>(v >> (8 - (pos & 7)));
  }
  int Bit() {
    const int b = (ByteAt(pos >> 3) >> (7 - (pos & 7))) & 1;
    ++pos;
    return b;
  }
  // Peeks past the end keep returning zeros, so the decoding loops need this test to stop.
  bool AtEnd() const { return pos >= size * 8; }
};

// Takes the first match, which relies on no code being the start of another in the same table.
// Null means that no entry fits.
const Code* MatchRun(const std::vector<Code>& table, std::uint32_t bits) {
  for (const Code& c : table)
    if ((bits & c.mask) == c.bits) return &c;
  return nullptr;
}

struct RowPainter {
  std::uint8_t* row;
  std::int32_t w;
  // Pixels [from, to) in a colour (true = white), cut to the row.
  void Paint(std::int64_t from, std::int64_t to, bool white) const {
    // Cutting both ends lets callers pass the start column -1 and runs that pass the row's end. An
    // empty or reversed range paints nothing.
    from = std::max<std::int64_t>(from, 0);
    to = std::min<std::int64_t>(to, w);
    for (std::int64_t x = from; x < to; ++x) {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      if (white)
        row[x >> 3] |= bit;
      else
        row[x >> 3] &= static_cast<std::uint8_t>(~bit);
    }
  }
};

bool IsWhiteAt(const std::uint8_t* row, std::int32_t w, std::int64_t x) {
  // The place before the row counts as white, so a black first pixel in the reference row is a
  // change at column 0.
  if (x < 0) return true;
  if (x >= w) return false;  // never reached by the searches below, which stop at w
  return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// One-dimensional decoding of the rest of a row from column `column`.
void Decode1D(BitReader& in, const RowPainter& out, std::int64_t column) {
  const Tables& t = GetTables();
  bool white = true;
  bool waiting = false;  // a make-up code waits for its terminating code
  bool first = true;
  // While waiting is set, make-up codes could go on for as long as there is data; this bound, two
  // of the longest runs past the row, stops them.
  const std::int64_t limit = static_cast<std::int64_t>(out.w) + 2560 * 2;
  // waiting keeps the loop alive on a full row. With w 1728, one make-up code of 1728 fills the
  // row, and the terminating code for 0 must still be consumed or the next row would start at the
  // wrong bit.
  while ((column < out.w || waiting) && column < limit) {
    if (in.AtEnd()) break;
    const Code* c = MatchRun(white ? t.white : t.black, in.Peek32());
    if (!c) break;  // no code of this colour: the row ends as it stands
    in.pos += c->length;
    switch (c->kind) {
      case RunKind::Terminating:
        out.Paint(column, column + c->run, white);
        column += c->run;
        white = !white;
        waiting = false;
        break;
      case RunKind::MakeUp:
        out.Paint(column, column + c->run, white);
        column += c->run;
        // The colour stays, because the codes that follow add to the same run.
        waiting = true;
        break;
      case RunKind::Skipped:
        break;
      case RunKind::EndOfLine:
        // An end of line before any other code opens this row and is passed over. A later one ends
        // the row early, and the remainder gets the colour whose turn it is.
        if (first) break;
        out.Paint(column, out.w, white);
        return;
    }
    first = false;
  }
}

// A run of one colour in horizontal mode: make-up codes summed up to a
// terminating code. False when an end of line, a skipped code or no code comes.
bool ReadHorizontalRun(BitReader& in, bool white, std::int64_t& run) {
  const Tables& t = GetTables();
  run = 0;
  for (;;) {
    if (in.AtEnd()) return false;
    const Code* c = MatchRun(white ? t.white : t.black, in.Peek32());
    if (!c) {
      // Moving on by 12 bits where nothing matched keeps the caller from meeting the same bits
      // again.
      in.pos += 12;
      return false;
    }
    in.pos += c->length;
    if (c->kind == RunKind::EndOfLine || c->kind == RunKind::Skipped) return false;
    run += c->run;
    // The cap stops a long chain of make-up codes from growing the sum without bound; Paint cuts
    // the run to the row in any case.
    if (run > (1 << 24)) run = 1 << 24;
    if (c->kind == RunKind::Terminating) return true;
  }
}

}  // namespace

std::int64_t DecodeRow1D(std::uint8_t* Row, const std::uint8_t* Data, std::int64_t DataSize, std::int32_t W,
                         std::int32_t FillOrder, std::int64_t Position) {
  if (W <= 0) return Position;
  // Pixels that no code reaches, as when the data ends early, stay white.
  std::memset(Row, 0xFF, static_cast<size_t>(FaxRowBytes(W)));
  BitReader in{Data, DataSize, FillOrder == 2, Position};
  Decode1D(in, RowPainter{Row, W}, 0);
  return in.pos;
}

std::int64_t DecodeRowMH(std::uint8_t* Row, const std::uint8_t* Data, std::int64_t DataSize, std::int32_t W,
                         std::int32_t FillOrder) {
  const std::int64_t bits = DecodeRow1D(Row, Data, DataSize, W, FillOrder, 0);
  // 13 bits used count as 2 bytes. The last code can carry the position past the end, hence the
  // cut to DataSize, where a negative size counts as 0.
  return std::min<std::int64_t>((bits + 7) / 8, std::max<std::int64_t>(DataSize, 0));
}

// Each turn of the main loop reads one mode. a0 is the column where the undecided pixels begin,
// and white is the colour of the run that starts there.
std::int64_t DecodeRow2D(std::uint8_t* Row, const std::uint8_t* Data, std::int64_t DataSize, std::int32_t FillOrder,
                         std::int64_t Position, std::uint8_t* Reference, std::int32_t W) {
  if (W <= 0) return Position;
  const Tables& t = GetTables();
  const std::int32_t rowBytes = FaxRowBytes(W);
  std::memset(Row, 0xFF, static_cast<size_t>(rowBytes));
  BitReader in{Data, DataSize, FillOrder == 2, Position};
  const RowPainter out{Row, W};
  // -1 stands for an imaginary white pixel before the row. Horizontal and uncompressed modes raise
  // it to 0 before they add lengths to it.
  std::int64_t a0 = -1;
  bool white = true;
  bool first = true;

  // b1 is the next column where the reference turns from the current colour to the other, b2 the
  // change after that; either is W when there is none. The first loop passes pixels of the other
  // colour, so a change at a0 itself is not taken. With white set, a0 at 2 and reference pixels 4
  // to 6 black, b1 is 4 and b2 is 7.
  auto findB1B2 = [&](std::int64_t& b1, std::int64_t& b2) {
    std::int64_t x = a0;
    while (x < W && IsWhiteAt(Reference, W, x) != white) ++x;
    while (x < W && IsWhiteAt(Reference, W, x) == white) ++x;
    b1 = x;
    while (x < W && IsWhiteAt(Reference, W, x) != white) ++x;
    b2 = x;
  };

  while (a0 < W && !in.AtEnd()) {
    const std::uint32_t bits = in.Peek32();
    // Fill zeros before the end of line that opens a row: 12 or more zeros and a one.
    if (first && (bits & 0xFFF00000u) == 0) {
      // The look-ahead runs on a copy, so the real position moves only if a one turns up within 64
      // bits.
      BitReader scan = in;
      int zeros = 0;
      bool one = false;
      while (zeros < 64 && !scan.AtEnd()) {
        if (scan.Bit() == 1) {
          one = true;
          break;
        }
        ++zeros;
      }
      if (one) {
        in.pos = scan.pos;
        first = false;
        // This is the tag bit: 1 announces a one-dimensional row, 0 goes on with mode codes.
        if (in.Bit() == 1) {
          Decode1D(in, out, 0);
          break;
        }
        continue;
      }
    }
    // Bits that fit no mode act like Zeros: 12 bits are spent and no pixel changes, so the loop
    // still moves on.
    const ModeCode* m = &t.modes[0];
    for (const ModeCode& c : t.modes)
      if ((bits & c.code.mask) == c.code.bits) {
        m = &c;
        break;
      }
    in.pos += m->code.length;
    std::int64_t b1 = 0, b2 = 0;
    switch (m->mode) {
      case Mode::Zeros:
        break;
      case Mode::Pass:
        findB1B2(b1, b2);
        out.Paint(a0, b2, white);
        // The colour is kept, since the run continues past b2.
        a0 = b2;
        break;
      case Mode::Horizontal: {
        std::int64_t r1 = 0, r2 = 0;
        // A broken run leaves a0 and the colour as they were, though the bits read stay spent.
        if (!ReadHorizontalRun(in, white, r1) || !ReadHorizontalRun(in, !white, r2)) break;
        a0 = std::max<std::int64_t>(a0, 0);
        out.Paint(a0, a0 + r1, white);
        out.Paint(a0 + r1, a0 + r1 + r2, !white);
        a0 += r1 + r2;
        break;
      }
      case Mode::VL3:
      case Mode::VL2:
      case Mode::VL1:
      case Mode::V0:
      case Mode::VR1:
      case Mode::VR2:
      case Mode::VR3: {
        findB1B2(b1, b2);
        // With b1 at 10, VL2 gives 10 + (4 - 6) = 8.
        const std::int64_t a1 = b1 + (static_cast<int>(m->mode) - static_cast<int>(Mode::V0));
        out.Paint(a0, a1, white);
        a0 = a1;
        white = !white;
        break;
      }
      case Mode::Uncompressed: {
        a0 = std::max<std::int64_t>(a0, 0);
        bool done = false;
        while (!done && !in.AtEnd()) {
          int zeros = 0;
          while (zeros < 11 && in.Bit() == 0) ++zeros;
          // Up to ten, zeros counts the zeros ahead of a one. Three zeros and a one are three
          // white pixels and a black one; five zeros and a one are five white pixels with no black
          // one.
          if (zeros <= 4) {
            out.Paint(a0, a0 + zeros, true);
            out.Paint(a0 + zeros, a0 + zeros + 1, false);
            a0 += zeros + 1;
          } else if (zeros == 5) {
            out.Paint(a0, a0 + 5, true);
            a0 += 5;
          } else if (zeros <= 10) {
            // Six to ten zeros leave this mode after zeros - 6 more white pixels, so 8 gives two.
            out.Paint(a0, a0 + zeros - 6, true);
            a0 += zeros - 6;
            white = in.Bit() == 1;
            done = true;
          } else {
            done = true;  // eleven zeros: no count applies; leave uncompressed mode
          }
          if (a0 >= W) done = true;
        }
        break;
      }
      case Mode::EndOfLine:
        if (first) {
          if (in.Bit() == 1) {
            Decode1D(in, out, 0);
            a0 = W;
          }
        } else {
          out.Paint(a0, W, white);
          // The code is handed back so that the next row meets it as its opening end of line and
          // reads the tag bit behind it.
          in.pos -= m->code.length;
          a0 = W;
        }
        break;
    }
    first = false;
  }
  // This also happens after an early end of data, so the next row is measured against what was
  // really produced.
  std::memcpy(Reference, Row, static_cast<size_t>(rowBytes));
  return in.pos;
}
