#pragma once
// The RIFF WAVE header walk, shared by the sound manager's wave streams and
// PlaySoundA: where the "fmt " and "data" chunks of a wave image are. Every
// size in the source is distrusted: sizes are 64-bit, "fmt " is read up to
// 40 bytes, a data chunk is clamped to the source, and a chunk header that
// would step back or past the end of the source ends the walk.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/sound/DirectSound.h"

struct TWaveLayout {
  bool Riff = false;          // the source begins "RIFF" .... "WAVE"
  WAVEFORMATEX Format{};      // as read (an extensible PCM format becomes tag 1)
  std::uint32_t FormatSize = 0;  // the "fmt " chunk's size as stated
  bool HasFormat = false;
  std::uint64_t DataOffset = 0;  // the data chunk's first byte in the source
  std::uint64_t DataSize = 0;    // clamped to the source
  bool HasData = false;
  // A format the devices play (IsPlayableWaveFormat).
  bool Playable() const { return HasFormat && IsPlayableWaveFormat(Format); }
};

// Reads Count bytes at Offset of the source; the number read.
using TWaveReader = std::function<std::size_t(std::uint64_t Offset, void* Buffer, std::size_t Count)>;
// Walks the chunks of a source of SourceSize bytes. False when the source is
// shorter than the 12-byte RIFF header (a read error); a source that is not
// RIFF WAVE gives true with Riff false.
bool ReadWaveLayout(const TWaveReader& Read, std::uint64_t SourceSize, TWaveLayout& Layout);
