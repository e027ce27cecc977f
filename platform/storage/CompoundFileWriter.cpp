// The compound-file writer: the layout of sectors and the directory tree.
#include "platform/storage/CompoundFileWriter.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <stdexcept>

namespace {

// Turns a tree of storages and streams held in memory into the bytes of a compound file. Adding
// entries only appends nodes and checks names; nothing is placed until the layout is computed from
// the finished nodes, which gives each part its sector numbers. Writing then emits the parts
// strictly in the order the layout counted them, since the sink receives no offsets and a piece
// out of turn would shift everything after it. The layout is computed afresh on each use, so
// stream bytes may change up to the moment of writing.
constexpr std::uint32_t SectorSize = 512, MiniSectSize = 64, MiniCutoff = 4096;
constexpr std::uint32_t FreeSect = 0xFFFFFFFF, EndOfChainSect = 0xFFFFFFFE, FatSect = 0xFFFFFFFD, DifSect = 0xFFFFFFFC;
constexpr std::uint32_t NoStreamId = 0xFFFFFFFF;
constexpr std::uint32_t HeaderDifat = 109, DifatPerSector = 127;
constexpr std::uint8_t TypeStorage = 1, TypeStream = 2, TypeRoot = 5;
constexpr std::uint8_t Red = 0, Black = 1;

// Rounds up, so zero bytes take no sector: 4096 bytes of 512 give 8, 4097 give 9.
std::uint64_t sectorsFor(std::uint64_t bytes, std::uint64_t size) { return (bytes + size - 1) / size; }

// Shifts put the low byte first whatever the byte order of the host.
void put16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
}
void put32(char* p, std::uint32_t v) {
  put16(p, static_cast<std::uint16_t>(v));
  put16(p + 2, static_cast<std::uint16_t>(v >> 16));
}

// The format's order of sibling names: shorter first, then by upper case.
bool nameLess(const std::u16string& a, const std::u16string& b) {
  // Length decides before any letter is looked at, so "b" sorts before "aa".
  if (a.size() != b.size()) return a.size() < b.size();
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<std::uint32_t>(std::towupper(a[i]));
    const auto y = static_cast<std::uint32_t>(std::towupper(b[i]));
    if (x != y) return x < y;
  }
  return false;
}

// Equal means that neither sorts first, so "Data" and "DATA" clash, and the duplicate check agrees
// with the order the sibling tree is built by.
bool sameEntryName(const std::u16string& a, const std::u16string& b) { return !nameLess(a, b) && !nameLess(b, a); }

}  // namespace

// Sector numbers here count from 0 just after the header, so sector n lies at file offset (n + 1)
// * 512.
struct TCompoundFileWriter::TLayout {
  struct TEntry {
    std::uint32_t Left = NoStreamId, Right = NoStreamId, Child = NoStreamId;
    std::uint8_t Colour = Black;
    // A sector number, or a mini sector number when Mini is set. Empty streams keep the default
    // and own no sector.
    std::uint32_t Start = EndOfChainSect;
    bool Mini = false;
  };
  std::vector<TEntry> Entries;
  std::uint32_t FatSectors = 0, DifatSectors = 0, DirSectors = 0, MiniFatSectors = 0, MiniStreamSectors = 0;
  std::uint32_t FirstDifat = 0, FirstDir = 0, FirstMiniFat = 0, FirstMiniStream = 0;
  std::uint64_t MiniStreamSize = 0;
  std::uint32_t TotalSectors = 0;
};

// The root must be node 0: Root refers to it by that id, and the loops over streams start at 1 to
// pass it by.
TCompoundFileWriter::TCompoundFileWriter() {
  TNode root;
  root.Name = u"Root Entry";
  root.Type = TypeRoot;
  Nodes_.push_back(std::move(root));
}

// The id is the node's index, which stays right because nodes are only ever appended. All checks
// come before the first change, so a refused entry leaves the tree as it was.
std::uint32_t TCompoundFileWriter::add(std::uint32_t Parent, std::u16string Name, std::uint8_t Type) {
  if (Parent >= Nodes_.size() || Nodes_[Parent].Type == TypeStream)
    throw std::invalid_argument("compound file: no such storage");
  // 31 units and the closing NUL fill the 64 bytes before the length field at 0x40 of a directory
  // entry.
  if (Name.empty() || Name.size() > 31) throw std::invalid_argument("compound file: bad entry name");
  for (const std::uint32_t c : Nodes_[Parent].Children)
    if (sameEntryName(Nodes_[c].Name, Name)) throw std::invalid_argument("compound file: name used twice");
  TNode node;
  node.Name = std::move(Name);
  node.Type = Type;
  node.Parent = Parent;
  Nodes_.push_back(std::move(node));
  const auto id = static_cast<std::uint32_t>(Nodes_.size() - 1);
  Nodes_[Parent].Children.push_back(id);
  return id;
}

std::uint32_t TCompoundFileWriter::AddStorage(std::uint32_t Parent, std::u16string Name) {
  return add(Parent, std::move(Name), TypeStorage);
}

std::uint32_t TCompoundFileWriter::AddStream(std::uint32_t Parent, std::u16string Name) {
  return add(Parent, std::move(Name), TypeStream);
}

// The reference survives later additions because Nodes_ is a deque, whose push_back does not move
// existing elements.
std::string& TCompoundFileWriter::Data(std::uint32_t Stream) {
  if (Stream >= Nodes_.size() || Nodes_[Stream].Type != TypeStream)
    throw std::invalid_argument("compound file: no such stream");
  return Nodes_[Stream].Bytes;
}

TCompoundFileWriter::TLayout TCompoundFileWriter::layout() const {
  TLayout l;
  l.Entries.resize(Nodes_.size());
  // The siblings of each storage as a balanced tree: the middle name is the
  // root, the halves its subtrees. Nodes on the one level that may be partly
  // filled are red, every other node black, so each path down holds the same
  // number of black nodes.
  for (std::uint32_t s = 0; s < Nodes_.size(); ++s) {
    // A copy, so that sorting leaves the order of insertion in the node alone.
    std::vector<std::uint32_t> kids = Nodes_[s].Children;
    if (kids.empty()) continue;
    std::sort(kids.begin(), kids.end(),
              [&](std::uint32_t a, std::uint32_t b) { return nameLess(Nodes_[a].Name, Nodes_[b].Name); });
    // Counts the levels that are completely filled. With 5 names, 1 and 3 fit but 7 does not,
    // giving 2: depths 0 and 1 are black and the two nodes at depth 2 red. With 7 names all three
    // levels are full and no node is red.
    std::uint32_t fullLevels = 0;
    while ((std::uint64_t(2) << fullLevels) - 1 <= kids.size()) ++fullLevels;
    // Takes the half-open range lo to hi of the sorted names and returns the id at its top, or
    // NoStreamId for an empty range. Halving keeps the two sides within one node of each other, so
    // only the deepest level can have gaps.
    auto build = [&](auto& self, std::size_t lo, std::size_t hi, std::uint32_t depth) -> std::uint32_t {
      if (lo >= hi) return NoStreamId;
      const std::size_t mid = lo + (hi - lo) / 2;
      const std::uint32_t id = kids[mid];
      l.Entries[id].Colour = depth >= fullLevels ? Red : Black;
      l.Entries[id].Left = self(self, lo, mid, depth + 1);
      l.Entries[id].Right = self(self, mid + 1, hi, depth + 1);
      return id;
    };
    l.Entries[s].Child = build(build, 0, kids.size(), 0);
  }
  // Sectors in file order: FAT, DIFAT, directory, mini FAT, mini stream,
  // large streams.
  std::uint64_t miniSectors = 0, dataSectors = 0;
  for (std::uint32_t i = 1; i < Nodes_.size(); ++i) {
    const TNode& n = Nodes_[i];
    if (n.Type != TypeStream || n.Bytes.empty()) continue;
    // Small streams are numbered in mini sectors: one of 100 bytes takes 2, so the next starts at
    // 2. A stream of exactly 4096 bytes is already a large one.
    if (n.Bytes.size() < MiniCutoff) {
      l.Entries[i].Mini = true;
      l.Entries[i].Start = static_cast<std::uint32_t>(miniSectors);
      miniSectors += sectorsFor(n.Bytes.size(), MiniSectSize);
    } else {
      dataSectors += sectorsFor(n.Bytes.size(), SectorSize);
    }
  }
  // Includes the padding of each small stream to 64 bytes, so it is a multiple of 64.
  l.MiniStreamSize = miniSectors * MiniSectSize;
  l.MiniStreamSectors = static_cast<std::uint32_t>(sectorsFor(l.MiniStreamSize, SectorSize));
  l.MiniFatSectors = static_cast<std::uint32_t>(sectorsFor(miniSectors * 4, SectorSize));
  l.DirSectors = static_cast<std::uint32_t>(sectorsFor(Nodes_.size() * 128, SectorSize));
  const std::uint64_t base = l.DirSectors + l.MiniFatSectors + l.MiniStreamSectors + dataSectors;
  // The FAT maps itself and the DIFAT too: grow both until they hold all.
  std::uint64_t fat = 0, difat = 0;
  // Each pass sizes the FAT for the sectors known so far, its own included. With base 1020 the
  // first pass needs 8, those 8 make 1028 sectors and need 9, and 1029 still need 9, which ends
  // the loop. fat only grows, and difat matches it on leaving.
  for (;;) {
    difat = fat > HeaderDifat ? sectorsFor(fat - HeaderDifat, DifatPerSector) : 0;
    const std::uint64_t need = sectorsFor((base + fat + difat) * 4, SectorSize);
    if (need <= fat) break;
    fat = need;
  }
  // Keeps sector numbers below the special marks such as DifSect, and must precede the narrowing
  // of fat and difat.
  if (base + fat + difat >= 0xFFFFFFFA) throw std::length_error("compound file: too large");
  l.FatSectors = static_cast<std::uint32_t>(fat);
  l.DifatSectors = static_cast<std::uint32_t>(difat);
  // The FAT starts at sector 0, so its k-th sector is sector k; the header list and the DIFAT rely
  // on that.
  l.FirstDifat = l.FatSectors;
  l.FirstDir = l.FirstDifat + l.DifatSectors;
  l.FirstMiniFat = l.FirstDir + l.DirSectors;
  l.FirstMiniStream = l.FirstMiniFat + l.MiniFatSectors;
  std::uint32_t next = l.FirstMiniStream + l.MiniStreamSectors;
  // Visits the large streams in node order, the same order in which Write emits them; the two
  // loops must skip the same nodes.
  for (std::uint32_t i = 1; i < Nodes_.size(); ++i) {
    const TNode& n = Nodes_[i];
    if (n.Type != TypeStream || n.Bytes.empty() || l.Entries[i].Mini) continue;
    l.Entries[i].Start = next;
    next += static_cast<std::uint32_t>(sectorsFor(n.Bytes.size(), SectorSize));
  }
  l.TotalSectors = next;
  // The root entry's start is where the mini stream begins.
  l.Entries[0].Start = l.MiniStreamSectors ? l.FirstMiniStream : EndOfChainSect;
  return l;
}

std::uint64_t TCompoundFileWriter::FileSize() const {
  return (std::uint64_t(layout().TotalSectors) + 1) * SectorSize;
}

void TCompoundFileWriter::Write(const std::function<void(const char*, std::size_t)>& Sink) const {
  const TLayout l = layout();
  std::string sector(SectorSize, '\0');
  char* p = sector.data();
  // Clearing after each sector leaves unset fields zero, and leaves a zero sector to pad large
  // streams from at the end.
  auto flush = [&] {
    Sink(sector.data(), SectorSize);
    std::memset(p, 0, SectorSize);
  };
  // A table of 32-bit entries written sector by sector, the last padded with
  // Fill.
  auto writeTable = [&](std::uint64_t count, std::uint32_t sectors, std::uint32_t fill, auto&& entry) {
    std::uint64_t i = 0;
    for (std::uint32_t s = 0; s < sectors; ++s) {
      for (std::uint32_t k = 0; k < SectorSize / 4; ++k, ++i) put32(p + 4 * k, i < count ? entry(i) : fill);
      flush();
    }
  };

  // Header.
  static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::memcpy(p, signature, 8);
  put16(p + 0x18, 0x3E);
  put16(p + 0x1A, 3);
  put16(p + 0x1C, 0xFFFE);
  // Sector sizes as powers of two: 1 << 9 is SectorSize and, on the next line, 1 << 6 is
  // MiniSectSize, so they must change together.
  put16(p + 0x1E, 9);
  put16(p + 0x20, 6);
  put32(p + 0x2C, l.FatSectors);
  put32(p + 0x30, l.FirstDir);
  put32(p + 0x38, MiniCutoff);
  put32(p + 0x3C, l.MiniFatSectors ? l.FirstMiniFat : EndOfChainSect);
  put32(p + 0x40, l.MiniFatSectors);
  put32(p + 0x44, l.DifatSectors ? l.FirstDifat : EndOfChainSect);
  put32(p + 0x48, l.DifatSectors);
  // The 109 numbers from 0x4C run exactly to the end of the 512-byte header.
  for (std::uint32_t k = 0; k < HeaderDifat; ++k) put32(p + 0x4C + 4 * k, k < l.FatSectors ? k : FreeSect);
  flush();

  // FAT: each run of sectors chains to its next sector and ends its chain.
  std::vector<std::uint32_t> fat(l.TotalSectors, FreeSect);
  // For first 5 and count 3, sectors 5 and 6 point to 6 and 7, and 7 ends the chain. A count of 0
  // touches nothing.
  auto chain = [&](std::uint32_t first, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k)
      fat[first + k] = k + 1 < count ? static_cast<std::uint32_t>(first + k + 1) : EndOfChainSect;
  };
  for (std::uint32_t k = 0; k < l.FatSectors; ++k) fat[k] = FatSect;
  for (std::uint32_t k = 0; k < l.DifatSectors; ++k) fat[l.FirstDifat + k] = DifSect;
  chain(l.FirstDir, l.DirSectors);
  chain(l.FirstMiniFat, l.MiniFatSectors);
  chain(l.FirstMiniStream, l.MiniStreamSectors);
  for (std::uint32_t i = 1; i < Nodes_.size(); ++i)
    if (Nodes_[i].Type == TypeStream && !Nodes_[i].Bytes.empty() && !l.Entries[i].Mini)
      chain(l.Entries[i].Start, sectorsFor(Nodes_[i].Bytes.size(), SectorSize));
  writeTable(fat.size(), l.FatSectors, FreeSect, [&](std::uint64_t i) { return fat[i]; });

  // DIFAT: 127 FAT sector numbers and the next DIFAT sector.
  for (std::uint32_t s = 0; s < l.DifatSectors; ++s) {
    for (std::uint32_t k = 0; k < DifatPerSector; ++k) {
      // Continues after the header's list: DIFAT sector 0 holds FAT sectors 109 to 235, sector 1
      // starts at 236.
      const std::uint64_t f = HeaderDifat + std::uint64_t(s) * DifatPerSector + k;
      put32(p + 4 * k, f < l.FatSectors ? static_cast<std::uint32_t>(f) : FreeSect);
    }
    put32(p + 4 * DifatPerSector, s + 1 < l.DifatSectors ? l.FirstDifat + s + 1 : EndOfChainSect);
    flush();
  }

  // Directory, four entries a sector, unused entries empty.
  for (std::uint32_t i = 0; i < l.DirSectors * 4; ++i) {
    char* e = p + 128 * (i % 4);
    if (i < Nodes_.size()) {
      const TNode& n = Nodes_[i];
      const TLayout::TEntry& le = l.Entries[i];
      for (std::size_t k = 0; k < n.Name.size(); ++k) put16(e + 2 * k, static_cast<std::uint16_t>(n.Name[k]));
      // Length in bytes with the closing NUL, which the cleared buffer supplies: "Root Entry"
      // gives 22.
      put16(e + 0x40, static_cast<std::uint16_t>(2 * (n.Name.size() + 1)));
      e[0x42] = static_cast<char>(n.Type);
      e[0x43] = static_cast<char>(le.Colour);
      put32(e + 0x44, le.Left);
      put32(e + 0x48, le.Right);
      put32(e + 0x4C, le.Child);
      // The root's size is that of the mini stream, as its start is.
      const std::uint64_t size = i == 0 ? l.MiniStreamSize : n.Bytes.size();
      put32(e + 0x74, n.Type == TypeStorage ? 0 : le.Start);
      put32(e + 0x78, static_cast<std::uint32_t>(size));
    } else {
      // Zero would name the root entry, so absent links need the explicit mark.
      put32(e + 0x44, NoStreamId);
      put32(e + 0x48, NoStreamId);
      put32(e + 0x4C, NoStreamId);
    }
    if (i % 4 == 3) flush();
  }

  // Mini FAT, then the mini stream.
  std::vector<std::uint32_t> miniFat;
  // Must follow the node order in which layout handed out mini sectors. Streams of 100 and 64
  // bytes give 1, end, end.
  for (std::uint32_t i = 1; i < Nodes_.size(); ++i) {
    if (!l.Entries[i].Mini) continue;
    const std::uint64_t count = sectorsFor(Nodes_[i].Bytes.size(), MiniSectSize);
    for (std::uint64_t k = 0; k < count; ++k)
      miniFat.push_back(k + 1 < count ? static_cast<std::uint32_t>(miniFat.size() + 1) : EndOfChainSect);
  }
  writeTable(miniFat.size(), l.MiniFatSectors, FreeSect, [&](std::uint64_t i) { return miniFat[i]; });
  std::string mini;
  mini.reserve(std::size_t(l.MiniStreamSectors) * SectorSize);
  for (std::uint32_t i = 1; i < Nodes_.size(); ++i) {
    if (!l.Entries[i].Mini) continue;
    mini += Nodes_[i].Bytes;
    // Padding after each stream puts the next one at its Start times 64.
    mini.resize(sectorsFor(mini.size(), MiniSectSize) * MiniSectSize, '\0');
  }
  mini.resize(std::size_t(l.MiniStreamSectors) * SectorSize, '\0');
  if (!mini.empty()) Sink(mini.data(), mini.size());

  // Large streams, each padded to its last sector.
  for (std::uint32_t i = 1; i < Nodes_.size(); ++i) {
    const TNode& n = Nodes_[i];
    if (n.Type != TypeStream || n.Bytes.empty() || l.Entries[i].Mini) continue;
    Sink(n.Bytes.data(), n.Bytes.size());
    // A stream of 5000 bytes leaves 392 in its last sector and gets 120 zeros.
    const std::size_t tail = n.Bytes.size() % SectorSize;
    if (tail) Sink(sector.data(), SectorSize - tail);
  }
}

std::string TCompoundFileWriter::Image() const {
  std::string out;
  out.reserve(static_cast<std::size_t>(FileSize()));
  Write([&](const char* d, std::size_t n) { out.append(d, n); });
  return out;
}
