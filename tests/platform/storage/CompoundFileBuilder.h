#pragma once
// Builds minimal compound files for tests: a root storage holding streams,
// in a file of 512-byte (version 3) or 4096-byte (version 4) sectors. Layout:
// sector 0 the FAT, then the directory, the mini FAT, the mini stream, then
// each large stream. The result remembers where things are so that a test can
// damage them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace cfbtest {

struct TBuiltFile {
  std::string Image;
  std::uint32_t SectorSize = 512;
  std::uint32_t DirSector = 0;       // first directory sector
  std::uint32_t MiniFatSector = 0;   // first mini FAT sector (when there is one)
  std::uint32_t MiniStreamSector = 0;
  std::vector<std::uint32_t> Starts;  // first (mini) sector of each stream

  std::uint64_t SectorOffset(std::uint32_t s) const { return (std::uint64_t(s) + 1) * SectorSize; }
  // Offset of directory entry Id (entries follow each other in the directory sectors).
  std::uint64_t EntryOffset(std::uint32_t Id) const { return SectorOffset(DirSector) + 128 * std::uint64_t(Id); }
  std::uint32_t Get32(std::uint64_t Offset) const;
  void Put32(std::uint64_t Offset, std::uint32_t Value);
  void Put16(std::uint64_t Offset, std::uint16_t Value);
  // The FAT entry of sector s (the FAT is sector 0).
  void SetFat(std::uint32_t s, std::uint32_t Next) { Put32(SectorOffset(0) + 4 * std::uint64_t(s), Next); }
  void SetMiniFat(std::uint32_t m, std::uint32_t Next) {
    Put32(SectorOffset(MiniFatSector) + 4 * std::uint64_t(m), Next);
  }
};

// Streams live in the root storage, entry i + 1 for stream i, linked as
// right siblings.
TBuiltFile BuildCompoundFile(int Version, const std::vector<std::pair<std::u16string, std::string>>& Streams);

// The bytes of a summary-information property set with a code page and
// 8-bit string properties.
std::string BuildSummaryInformation(std::uint16_t CodePage,
                                    const std::vector<std::pair<std::uint32_t, std::string>>& Strings);

}  // namespace cfbtest
