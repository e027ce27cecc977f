// The minimal compound-file builder of the storage tests.
#include "tests/platform/storage/CompoundFileBuilder.h"

#include <cstring>
#include <stdexcept>

namespace cfbtest {

namespace {

// The first three mark FAT entries, while NoStream marks an absent link between directory entries;
// it merely has the same value as FreeSector.
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE, FreeSector = 0xFFFFFFFF, FatSector = 0xFFFFFFFD,
                        NoStream = 0xFFFFFFFF;

// Rounds up: 65 bytes in units of 64 take 2, and 0 bytes take none.
std::uint32_t sectorsFor(std::uint64_t bytes, std::uint32_t size) {
  return static_cast<std::uint32_t>((bytes + size - 1) / size);
}

}  // namespace

// Reads from the highest byte down, since the lowest is stored first. Image.at throws if the
// offset runs past the image.
std::uint32_t TBuiltFile::Get32(std::uint64_t o) const {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(Image.at(o + i));
  return v;
}

void TBuiltFile::Put32(std::uint64_t o, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Image.at(o + i) = static_cast<char>(v >> (8 * i));
}

void TBuiltFile::Put16(std::uint64_t o, std::uint16_t v) {
  Image.at(o) = static_cast<char>(v);
  Image.at(o + 1) = static_cast<char>(v >> 8);
}

// Sectors are numbered before anything is written, because the header, FAT and directory all refer
// to them. The order is FAT (sector 0), directory, mini FAT, mini stream, then the large streams
// as given. Starts runs parallel to Streams.
TBuiltFile BuildCompoundFile(int Version, const std::vector<std::pair<std::u16string, std::string>>& Streams) {
  TBuiltFile f;
  f.SectorSize = Version == 4 ? 4096 : 512;
  const std::uint32_t ss = f.SectorSize;
  // Plan the sectors.
  std::uint32_t next = 1;
  f.DirSector = next;
  // A directory entry takes 128 bytes and the root needs one too: 4 streams make 640 bytes, so 2
  // sectors of 512.
  const std::uint32_t dirSectors = sectorsFor(128 * (Streams.size() + 1), ss);
  next += dirSectors;
  std::uint32_t miniSectors = 0;
  // Streams below 4096 bytes share the mini stream in blocks of 64; one of exactly 4096 gets
  // sectors of its own.
  for (const auto& s : Streams)
    if (s.second.size() < 4096) miniSectors += sectorsFor(s.second.size(), 64);
  const std::uint32_t miniFatSectors = sectorsFor(4 * std::uint64_t(miniSectors), ss);
  const std::uint32_t miniStreamSectors = sectorsFor(64 * std::uint64_t(miniSectors), ss);
  f.MiniFatSector = miniFatSectors ? next : EndOfChain;
  next += miniFatSectors;
  f.MiniStreamSector = miniStreamSectors ? next : EndOfChain;
  next += miniStreamSectors;
  std::uint32_t mini = 0;
  for (const auto& s : Streams) {
    if (s.second.size() < 4096) {
      // For a small stream this is a block number within the mini stream, not a sector number. An
      // empty stream occupies no block.
      f.Starts.push_back(s.second.empty() ? EndOfChain : mini);
      mini += sectorsFor(s.second.size(), 64);
    } else {
      f.Starts.push_back(next);
      next += sectorsFor(s.second.size(), ss);
    }
  }
  // A FAT entry takes 4 bytes, so one FAT sector describes 128 sectors of 512 bytes or 1024 of
  // 4096.
  if (next > ss / 4) throw std::runtime_error("the builder makes one FAT sector only");
  // The extra sector is the header, which fills a whole sector in front of sector 0 in both
  // versions.
  f.Image.assign(std::size_t(ss) * (next + 1), '\0');

  // Header.
  static const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(f.Image.data(), sig, 8);
  f.Put16(0x18, 0x3E);
  f.Put16(0x1A, static_cast<std::uint16_t>(Version));
  f.Put16(0x1C, 0xFFFE);
  // Sizes are stored as powers of two: 9 gives 512, 12 gives 4096, and the 6 below gives the
  // 64-byte mini blocks.
  f.Put16(0x1E, Version == 4 ? 12 : 9);
  f.Put16(0x20, 6);
  // Only version 4 records the number of directory sectors; version 3 requires 0 here.
  f.Put32(0x28, Version == 4 ? dirSectors : 0);
  f.Put32(0x2C, 1);
  f.Put32(0x30, f.DirSector);
  f.Put32(0x38, 4096);
  f.Put32(0x3C, f.MiniFatSector);
  f.Put32(0x40, miniFatSectors);
  f.Put32(0x44, EndOfChain);
  f.Put32(0x48, 0);
  // The header's list of FAT sectors starts with sector 0, the only one; the other 108 places are
  // marked free.
  f.Put32(0x4C, 0);
  for (int i = 1; i < 109; ++i) f.Put32(0x4C + 4 * i, FreeSector);

  // FAT: every run of sectors chained, the rest free.
  for (std::uint32_t s = 0; s < ss / 4; ++s) f.SetFat(s, FreeSector);
  f.SetFat(0, FatSector);
  // Each sector points to the next and the last ends the chain: first 3 and count 2 give 3 -> 4
  // and 4 -> end.
  auto chainRun = [&](std::uint32_t first, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) f.SetFat(first + i, i + 1 < count ? first + i + 1 : EndOfChain);
  };
  chainRun(f.DirSector, dirSectors);
  if (miniFatSectors) chainRun(f.MiniFatSector, miniFatSectors);
  if (miniStreamSectors) chainRun(f.MiniStreamSector, miniStreamSectors);
  for (std::size_t i = 0; i < Streams.size(); ++i)
    if (Streams[i].second.size() >= 4096) chainRun(f.Starts[i], sectorsFor(Streams[i].second.size(), ss));
  // Mini FAT and mini stream.
  if (miniFatSectors)
    for (std::uint32_t m = 0; m < miniFatSectors * ss / 4; ++m) f.SetMiniFat(m, FreeSector);
  for (std::size_t i = 0; i < Streams.size(); ++i) {
    const std::string& data = Streams[i].second;
    if (data.size() >= 4096) {
      std::memcpy(f.Image.data() + f.SectorOffset(f.Starts[i]), data.data(), data.size());
      continue;
    }
    const std::uint32_t n = sectorsFor(data.size(), 64);
    // Same chaining as for sectors, but counted in mini blocks. An empty stream has n = 0 and
    // leaves the table alone.
    for (std::uint32_t k = 0; k < n; ++k) f.SetMiniFat(f.Starts[i] + k, k + 1 < n ? f.Starts[i] + k + 1 : EndOfChain);
    // An empty stream's start is EndOfChain, which must not be turned into an offset.
    if (!data.empty())
      std::memcpy(f.Image.data() + f.SectorOffset(f.MiniStreamSector) + 64 * std::uint64_t(f.Starts[i]), data.data(),
                  data.size());
  }
  // Directory: unused entries have no siblings or children.
  for (std::uint32_t e = 0; e < dirSectors * ss / 128; ++e) {
    // The zero fill will not do here, as 0 is a valid link: it names the root entry.
    f.Put32(f.EntryOffset(e) + 0x44, NoStream);
    f.Put32(f.EntryOffset(e) + 0x48, NoStream);
    f.Put32(f.EntryOffset(e) + 0x4C, NoStream);
  }
  auto entry = [&](std::uint32_t id, std::u16string_view name, std::uint8_t type, std::uint32_t start,
                   std::uint64_t size) {
    const std::uint64_t o = f.EntryOffset(id);
    for (std::size_t c = 0; c < name.size(); ++c) f.Put16(o + 2 * c, name[c]);
    // The length is in bytes and counts the terminator, which the zero fill supplies: "Root Entry"
    // gives 22. The name field is 64 bytes, so a name may have at most 31 units.
    f.Put16(o + 0x40, static_cast<std::uint16_t>(2 * (name.size() + 1)));
    f.Image[o + 0x42] = static_cast<char>(type);
    f.Image[o + 0x43] = 1;  // black
    f.Put32(o + 0x74, start);
    f.Put32(o + 0x78, static_cast<std::uint32_t>(size));
  };
  // The root entry's start and size describe the mini stream, counted in whole 64-byte blocks.
  entry(0, u"Root Entry", 5, f.MiniStreamSector, 64 * std::uint64_t(miniSectors));
  if (!Streams.empty()) f.Put32(f.EntryOffset(0) + 0x4C, 1);
  for (std::uint32_t i = 0; i < Streams.size(); ++i) {
    entry(i + 1, Streams[i].first, 2, f.Starts[i], Streams[i].second.size());
    // The root's child is entry 1 and each entry has the next as its right sibling, so the tree is
    // a plain list in the caller's order.
    if (i + 1 < Streams.size()) f.Put32(f.EntryOffset(i + 1) + 0x48, i + 2);
  }
  return f;
}

// Builds a property set with one section. The code page comes first as property 1, and the strings
// are stored byte for byte, so they must already be in that code page.
std::string BuildSummaryInformation(std::uint16_t CodePage,
                                    const std::vector<std::pair<std::uint32_t, std::string>>& Strings) {
  auto le32 = [](std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  };
  // Section body: (id, offset) table, then the values, each padded to 4 bytes.
  const std::uint32_t count = static_cast<std::uint32_t>(Strings.size() + 1);
  std::string values;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> table;
  // Offsets count from the start of the section: 8 bytes for size and count, then 8 per table row.
  // Two strings plus the code page put the values at 32.
  const std::uint32_t valuesAt = 8 + 8 * count;
  table.emplace_back(1, valuesAt);
  le32(values, 2);
  values.push_back(static_cast<char>(CodePage));
  values.push_back(static_cast<char>(CodePage >> 8));
  values.append(2, '\0');
  for (const auto& [id, text] : Strings) {
    table.emplace_back(id, valuesAt + static_cast<std::uint32_t>(values.size()));
    le32(values, 30);
    // The length includes the terminator but not the padding: "abcd" is stored as 5 and takes 8
    // bytes.
    le32(values, static_cast<std::uint32_t>(text.size() + 1));
    values += text;
    values.push_back('\0');
    while (values.size() % 4) values.push_back('\0');
  }
  std::string section;
  le32(section, valuesAt + static_cast<std::uint32_t>(values.size()));
  le32(section, count);
  for (const auto& [id, at] : table) {
    le32(section, id);
    le32(section, at);
  }
  section += values;
  std::string out;
  // The explicit length keeps the zero bytes, at which a plain literal would be cut off.
  out += std::string("\xFE\xFF\x00\x00", 4);
  out += std::string("\x0A\x00\x02\x00", 4);  // system
  out.append(16, '\0');                       // class id
  le32(out, 1);
  static const unsigned char fmtid[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                          0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
  out.append(reinterpret_cast<const char*>(fmtid), 16);
  // The section begins after 4 + 4 + 16 + 4 + 16 + 4 = 48 bytes, this offset field included.
  le32(out, 48);
  return out + section;
}

}  // namespace cfbtest
