// The RIFF WAVE header walk (see WaveFile.h).
#include "platform/sound/WaveFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The size of an extensible format: its 16-byte sub-format starts at byte 24 and ends at 40.
constexpr std::size_t MaxFormatBytes = 40;
// KSDATAFORMAT_SUBTYPE_PCM.
constexpr std::uint8_t PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                           0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Built byte by byte, so alignment and host byte order do not matter. The casts come before the
// shifts to keep the top byte out of a signed int's sign bit.
std::uint32_t u32(const std::uint8_t* B) {
  return static_cast<std::uint32_t>(B[0]) | (static_cast<std::uint32_t>(B[1]) << 8) |
         (static_cast<std::uint32_t>(B[2]) << 16) | (static_cast<std::uint32_t>(B[3]) << 24);
}
std::uint16_t u16(const std::uint8_t* B) { return static_cast<std::uint16_t>(B[0] | (B[1] << 8)); }

// Size is the number of bytes actually read, not the stated one. Below 14 HasFormat stays false;
// with 14 or 15 the bit depth is 0.
void readFormat(const std::uint8_t* F, std::size_t Size, TWaveLayout& L) {
  if (Size < 14) return;  // not even the common fields
  WAVEFORMATEX& w = L.Format;
  w.wFormatTag = u16(F);
  w.nChannels = u16(F + 2);
  w.nSamplesPerSec = u32(F + 4);
  w.nAvgBytesPerSec = u32(F + 8);
  w.nBlockAlign = u16(F + 12);
  w.wBitsPerSample = Size >= 16 ? u16(F + 14) : 0;
  w.cbSize = 0;
  if (w.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    // Extensible: PCM only when its sub-format says so.
    const bool pcm = Size >= 40 && std::memcmp(F + 24, PcmSubFormat, 16) == 0;
    w.wFormatTag = pcm ? WAVE_FORMAT_PCM : 0;
  }
  L.HasFormat = true;
}

}  // namespace

// True does not promise a usable wave: a walk cut short keeps what it found, so check HasFormat
// and HasData.
bool ReadWaveLayout(const TWaveReader& Read, std::uint64_t SourceSize, TWaveLayout& L) {
  L = TWaveLayout{};
  std::uint8_t head[12];
  if (SourceSize < 12 || Read(0, head, 12) != 12) return false;
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return true;
  L.Riff = true;
  std::uint64_t pos = 12;
  while (pos + 8 <= SourceSize) {
    std::uint8_t chunk[8];
    if (Read(pos, chunk, 8) != 8) break;
    const std::uint32_t id = u32(chunk);
    if (id == 0) break;
    const std::uint64_t size = u32(chunk + 4);
    const std::uint64_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      std::uint8_t format[MaxFormatBytes] = {};
      // The stated size can be up to 4 GB; this bound keeps the read inside the buffer.
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(size, MaxFormatBytes));
      const std::size_t got = Read(body, format, want);
      L.FormatSize = static_cast<std::uint32_t>(size);
      readFormat(format, got, L);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      L.HasData = true;
      L.DataOffset = body;
      // With the body at 44 in a 544-byte source, a stated size of 1000 becomes 500. The loop
      // condition ensures body is at most SourceSize, so the subtraction cannot wrap.
      L.DataSize = std::min<std::uint64_t>(size, SourceSize - body);
    }
    // The next chunk, after a pad byte when the size is odd; a chunk that
    // runs past the source ends the walk.
    const std::uint64_t next = body + size + (size & 1);
    // A 5-byte body at 20 puts the next header at 26.
    if (next > SourceSize || next <= pos) break;
    pos = next;
  }
  return true;
}
