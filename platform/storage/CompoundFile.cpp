// The compound-file reader: header, FAT and DIFAT, mini FAT and mini stream,
// directory tree and streams, each checked as it is read.
#include "platform/storage/CompoundFile.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

namespace {

constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;  // numbers above are markers
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t FreeSector = 0xFFFFFFFF;
constexpr std::uint32_t FatSector = 0xFFFFFFFD;
constexpr std::uint32_t NoStream = 0xFFFFFFFF;
constexpr std::uint32_t MiniSectorSize = 64;
constexpr std::uint64_t ToTheEnd = std::numeric_limits<std::uint64_t>::max();

std::uint16_t get16(std::string_view s, std::uint64_t pos) {
  if (pos + 2 > s.size()) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[pos]) | static_cast<std::uint8_t>(s[pos + 1]) << 8);
}

std::uint32_t get32(std::string_view s, std::uint64_t pos) {
  return static_cast<std::uint32_t>(get16(s, pos)) | static_cast<std::uint32_t>(get16(s, pos + 2)) << 16;
}

char16_t upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

bool TCompoundStream::ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const {
  if (Offset > Readable_ || Count > Readable_ - Offset) return false;
  auto* out = static_cast<char*>(Buffer);
  while (Count > 0) {
    const std::uint64_t index = Offset / SectorSize_;
    const std::uint32_t within = static_cast<std::uint32_t>(Offset % SectorSize_);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(Count, SectorSize_ - within));
    const std::uint64_t at = Sectors_[index] + within;
    if (at > Image_.size() || n > Image_.size() - at) return false;
    std::memcpy(out, Image_.data() + at, n);
    out += n;
    Offset += n;
    Count -= n;
  }
  return true;
}

std::optional<std::string_view> TCompoundStream::View() const {
  if (Size_ == 0) return std::string_view();
  if (Readable_ != Size_) return std::nullopt;
  for (std::size_t i = 1; i < Sectors_.size(); ++i)
    if (Sectors_[i] != Sectors_[i - 1] + SectorSize_) return std::nullopt;
  if (Sectors_.empty() || Sectors_[0] > Image_.size() || Size_ > Image_.size() - Sectors_[0]) return std::nullopt;
  return Image_.substr(static_cast<std::size_t>(Sectors_[0]), static_cast<std::size_t>(Size_));
}

std::string TCompoundStream::ReadAll() const {
  std::string out(static_cast<std::size_t>(Size_), '\0');
  if (!ReadAt(0, out.data(), out.size())) out.clear();
  return out;
}

std::string TCompoundStream::ReadWithGaps() const {
  std::string out(static_cast<std::size_t>(Size_), '\0');
  if (!ReadAt(0, out.data(), static_cast<std::size_t>(Readable_))) out.assign(out.size(), '\0');
  return out;
}

void TCompoundFile::noteDamage(std::string What) {
  if (std::find(Damage_.begin(), Damage_.end(), What) == Damage_.end()) Damage_.push_back(std::move(What));
}

bool TCompoundFile::fail(std::string Message) {
  Error_ = std::move(Message);
  Fat_.clear();
  MiniFat_.clear();
  MiniStreamSectors_.clear();
  Entries_.clear();
  ChildLists_.clear();
  return false;
}

bool TCompoundFile::OpenFile(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return fail("cannot read the file");
  Owned_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return fail("cannot read the file");
  return Open(Owned_);
}

bool TCompoundFile::Open(std::string_view Image) {
  Image_ = Image;
  Error_.clear();
  Damage_.clear();
  return readHeaderAndFat() && readDirectory() && checkTree();
}

// Follows a chain through Table from Start: Needed sectors, or up to the end
// marker when Needed is ToTheEnd. The sector numbers must stay below the
// table's size (the table never lists more sectors than the file holds), and
// a sector met twice is a loop. Empty when sound, else what is wrong; Out
// holds the sectors of the chain as far as it is sound either way.
std::string TCompoundFile::chain(const std::vector<std::uint32_t>& Table, std::uint32_t Start, std::uint64_t Needed,
                                 std::vector<std::uint32_t>& Out, const char* What) const {
  Out.clear();
  if (Needed == 0) return {};
  std::vector<bool> seen(Table.size());
  std::string why;
  std::uint32_t s = Start;
  while (true) {
    if (s == EndOfChain) {
      if (Needed != ToTheEnd) why = std::string("the ") + What + " is longer than its chain";
      break;
    }
    if (s >= Table.size()) {
      why = std::string("a sector of the ") + What + " lies outside the file";
      break;
    }
    if (seen[s]) {
      why = std::string("the chain of the ") + What + " loops";
      break;
    }
    seen[s] = true;
    Out.push_back(s);
    if (Out.size() == Needed) break;
    s = Table[s];
  }
  if (!why.empty() && Needed != ToTheEnd && Needed > Table.size())
    why = std::string("the ") + What + " is longer than the file";
  return why;
}

bool TCompoundFile::readHeaderAndFat() {
  static const unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (Image_.size() < 512 || std::memcmp(Image_.data(), signature, 8) != 0) return fail("not a compound file");
  Major_ = get16(Image_, 0x1A);
  const std::uint16_t shift = get16(Image_, 0x1E);
  // Writers put 512-byte sectors under either version number now and then;
  // the sector size is what the layout depends on.
  if (shift != 9 && shift != 12) return fail("unsupported sector size");
  if (get16(Image_, 0x20) != 6) return fail("unsupported mini sector size");
  SectorSize_ = 1u << shift;
  MiniCutoff_ = get32(Image_, 0x38);
  // Sector n starts at (n + 1) * sector size: the header fills sector -1.
  SectorCount_ = Image_.size() > SectorSize_ ? (Image_.size() - SectorSize_ + SectorSize_ - 1) / SectorSize_ : 0;
  const std::uint32_t perSector = SectorSize_ / 4;

  // The FAT's sectors: 109 in the header, the rest in the DIFAT chain. The
  // list ends at the first free entry; a FAT longer than the file is cut.
  Fat_.clear();
  std::vector<std::uint32_t> fatSectors;
  bool listEnded = false;
  auto addFatSector = [&](std::uint32_t s) -> bool {
    if (listEnded || Fat_.size() >= SectorCount_) return true;
    if (s == FreeSector || s == EndOfChain) {
      listEnded = true;
      return true;
    }
    if (s >= SectorCount_) {
      // A file cut short: the FAT is what the file still holds.
      noteDamage("a sector of the FAT lies outside the file");
      listEnded = true;
      return true;
    }
    fatSectors.push_back(s);
    const std::uint64_t off = (std::uint64_t(s) + 1) * SectorSize_;
    for (std::uint32_t k = 0; k < perSector; ++k)
      Fat_.push_back(off + 4 * k + 4 <= Image_.size() ? get32(Image_, off + 4 * k) : FreeSector);
    return true;
  };
  for (std::uint32_t i = 0; i < 109; ++i)
    if (!addFatSector(get32(Image_, 0x4C + 4 * i))) return false;
  const std::uint32_t difatCount = get32(Image_, 0x48);
  std::uint32_t d = get32(Image_, 0x44);
  std::vector<bool> seenDifat(SectorCount_);
  for (std::uint32_t n = 0; n < difatCount && !listEnded && d < MaxRegularSector; ++n) {
    if (d >= SectorCount_) return fail("a DIFAT sector lies outside the file");
    if (seenDifat[d]) return fail("the DIFAT chain loops");
    seenDifat[d] = true;
    const std::uint64_t off = (std::uint64_t(d) + 1) * SectorSize_;
    for (std::uint32_t k = 0; k + 1 < perSector; ++k)
      if (!addFatSector(get32(Image_, off + 4 * k))) return false;
    d = get32(Image_, off + 4 * (perSector - 1));
  }
  // A list that ends before the number of FAT sectors the header gives: the
  // FAT marks its own sectors, so those it marks and the list misses are its
  // missing part, in the order of the file.
  const std::uint32_t declared = get32(Image_, 0x2C);
  if (fatSectors.size() < declared && Fat_.size() < SectorCount_) {
    noteDamage("the list of the FAT's sectors ends early");
    std::vector<bool> listed(static_cast<std::size_t>(SectorCount_));
    for (std::uint32_t f : fatSectors) listed[f] = true;
    for (std::size_t k = 0; k < Fat_.size() && fatSectors.size() < declared && Fat_.size() < SectorCount_; ++k) {
      if (Fat_[k] != FatSector || k >= SectorCount_ || listed[k]) continue;
      listed[k] = true;
      listEnded = false;
      if (!addFatSector(static_cast<std::uint32_t>(k))) return false;
    }
  }
  if (Fat_.size() > SectorCount_) Fat_.resize(static_cast<std::size_t>(SectorCount_));
  return true;
}

bool TCompoundFile::readDirectory() {
  std::vector<std::uint32_t> dirSectors;
  if (std::string why = chain(Fat_, get32(Image_, 0x30), ToTheEnd, dirSectors, "directory"); !why.empty()) {
    if (dirSectors.empty()) return fail(why);
    noteDamage(why);  // the entries of the sound part are read
  }
  if (dirSectors.empty()) return fail("the directory is empty");
  Entries_.clear();
  for (std::uint32_t s : dirSectors) {
    const std::uint64_t off = (std::uint64_t(s) + 1) * SectorSize_;
    for (std::uint32_t e = 0; e + 128 <= SectorSize_; e += 128) {
      const std::uint64_t at = off + e;
      TCompoundEntry entry;
      if (at + 128 <= Image_.size()) {
        const std::uint16_t nameBytes = std::min<std::uint16_t>(get16(Image_, at + 0x40), 64);
        for (std::uint32_t c = 0; c + 1 < nameBytes / 2u; ++c) entry.Name.push_back(get16(Image_, at + 2 * c));
        entry.Type = static_cast<std::uint8_t>(Image_[at + 0x42]);
        entry.Left = get32(Image_, at + 0x44);
        entry.Right = get32(Image_, at + 0x48);
        entry.Child = get32(Image_, at + 0x4C);
        entry.Start = get32(Image_, at + 0x74);
        entry.Size = get32(Image_, at + 0x78);
        // Version 3 files may leave garbage in the high half of the size.
        if (SectorSize_ != 512) entry.Size |= std::uint64_t(get32(Image_, at + 0x7C)) << 32;
      }
      Entries_.push_back(std::move(entry));
    }
  }
  if (Entries_[CompoundRoot].Type != CompoundEntryRoot) return fail("the directory has no root entry");

  // The mini stream lives in the root entry's chain; the mini FAT has a chain of its own.
  const TCompoundEntry& root = Entries_[CompoundRoot];
  std::vector<std::uint32_t> sectors;
  MiniStreamSize_ = root.Size;
  // A damaged mini stream or mini FAT is read as far as its chain is sound:
  // the small streams there read or not, each on its own.
  if (std::string why = chain(Fat_, root.Start, (root.Size + SectorSize_ - 1) / SectorSize_, sectors, "mini stream");
      !why.empty())
    noteDamage(why);
  MiniStreamSectors_.clear();
  for (std::uint32_t s : sectors) MiniStreamSectors_.push_back((std::uint64_t(s) + 1) * SectorSize_);
  MiniFat_.clear();
  const std::uint64_t miniSectors = (MiniStreamSize_ + MiniSectorSize - 1) / MiniSectorSize;
  if (miniSectors > 0) {
    if (std::string why = chain(Fat_, get32(Image_, 0x3C), ToTheEnd, sectors, "mini FAT"); !why.empty())
      noteDamage(why);
    for (std::uint32_t s : sectors) {
      const std::uint64_t off = (std::uint64_t(s) + 1) * SectorSize_;
      for (std::uint32_t k = 0; k < SectorSize_ / 4 && MiniFat_.size() < miniSectors; ++k)
        MiniFat_.push_back(off + 4 * k + 4 <= Image_.size() ? get32(Image_, off + 4 * k) : FreeSector);
    }
  }
  return true;
}

// Collects the children of every storage reached from the root, each entry
// once: an entry met a second time is a cycle.
bool TCompoundFile::checkTree() {
  ChildLists_.assign(Entries_.size(), {});
  std::vector<bool> seen(Entries_.size());
  seen[CompoundRoot] = true;
  std::vector<std::uint32_t> storages{CompoundRoot};
  while (!storages.empty()) {
    const std::uint32_t storage = storages.back();
    storages.pop_back();
    // In-order walk of the sibling tree.
    std::vector<std::uint32_t> stack;
    std::uint32_t node = Entries_[storage].Child;
    while ((node != NoStream && node < Entries_.size()) || !stack.empty()) {
      // A link past the directory's end is read as no link, as other
      // readers do (damaged files that open elsewhere keep opening).
      while (node != NoStream && node < Entries_.size()) {
        if (seen[node]) return fail("the directory tree has a cycle");
        seen[node] = true;
        stack.push_back(node);
        node = Entries_[node].Left;
      }
      const std::uint32_t id = stack.back();
      stack.pop_back();
      const TCompoundEntry& e = Entries_[id];
      if (e.Type == CompoundEntryStorage) {
        storages.push_back(id);
      } else if (e.Type != CompoundEntryStream && e.Type != 0) {
        return fail("a directory entry has an unknown type");
      }
      if (e.Type != 0) ChildLists_[storage].push_back(id);
      node = e.Right;
    }
  }
  return true;
}

std::optional<TCompoundStream> TCompoundFile::StreamOf(std::uint32_t Id) const {
  std::string why;
  auto stream = streamOf(Id, why);
  LastStreamError_ = why;
  if (!why.empty()) return std::nullopt;
  return stream;
}

std::optional<TCompoundStream> TCompoundFile::RecoverStreamOf(std::uint32_t Id) const {
  std::string why;
  auto stream = streamOf(Id, why);
  LastStreamError_ = why;
  return stream;
}

std::optional<TCompoundStream> TCompoundFile::streamOf(std::uint32_t Id, std::string& Why) const {
  if (Id >= Entries_.size() || Entries_[Id].Type != CompoundEntryStream) return std::nullopt;
  const TCompoundEntry& e = Entries_[Id];
  TCompoundStream stream;
  stream.Image_ = Image_;
  stream.Size_ = e.Size;
  std::vector<std::uint32_t> sectors;
  if (e.Size < MiniCutoff_) {
    stream.SectorSize_ = MiniSectorSize;
    Why = chain(MiniFat_, e.Start, (e.Size + MiniSectorSize - 1) / MiniSectorSize, sectors, "stream");
    for (std::uint32_t m : sectors) {
      const std::uint64_t byte = std::uint64_t(m) * MiniSectorSize;
      if (byte / SectorSize_ >= MiniStreamSectors_.size()) {
        Why = "a sector of the stream lies outside the mini stream";
        break;
      }
      stream.Sectors_.push_back(MiniStreamSectors_[byte / SectorSize_] + byte % SectorSize_);
    }
  } else {
    stream.SectorSize_ = SectorSize_;
    Why = chain(Fat_, e.Start, (e.Size + SectorSize_ - 1) / SectorSize_, sectors, "stream");
    for (std::uint32_t s : sectors) stream.Sectors_.push_back((std::uint64_t(s) + 1) * SectorSize_);
  }
  // Every byte of the stream must lie inside the file (the file's last
  // sector may be cut short, and a chain may pass through it anywhere). The
  // stream is readable up to its first sector that is missing.
  std::uint64_t readable = 0;
  for (std::size_t i = 0; i < stream.Sectors_.size() && readable < e.Size; ++i) {
    const std::uint64_t used = std::min<std::uint64_t>(stream.SectorSize_, e.Size - readable);
    if (stream.Sectors_[i] + used > Image_.size()) {
      if (Why.empty()) Why = "the stream runs past the end of the file";
      break;
    }
    readable += used;
  }
  stream.Readable_ = readable;
  if (readable < e.Size && Why.empty()) Why = "the stream is longer than its chain";
  // A damaged stream claims no more bytes than the file holds, so that what
  // is lost of it stays within the size of the file too.
  if (readable < e.Size) stream.Size_ = std::max<std::uint64_t>(readable, std::min<std::uint64_t>(e.Size, Image_.size()));
  return stream;
}

std::vector<std::uint32_t> TCompoundFile::Children(std::uint32_t Storage) const {
  if (Storage >= ChildLists_.size()) return {};
  return ChildLists_[Storage];
}

std::optional<std::uint32_t> TCompoundFile::find(std::uint32_t Storage, std::u16string_view Name,
                                                 std::uint8_t Type) const {
  if (Storage >= ChildLists_.size()) return std::nullopt;
  for (std::uint32_t id : ChildLists_[Storage])
    if (Entries_[id].Type == Type && sameName(Entries_[id].Name, Name)) return id;
  return std::nullopt;
}

std::optional<std::uint32_t> TCompoundFile::OpenStorage(std::uint32_t Storage, std::u16string_view Name) const {
  return find(Storage, Name, CompoundEntryStorage);
}

std::optional<TCompoundStream> TCompoundFile::OpenStream(std::uint32_t Storage, std::u16string_view Name) const {
  const auto id = find(Storage, Name, CompoundEntryStream);
  if (!id) return std::nullopt;
  return StreamOf(*id);
}

std::optional<TCompoundStream> TCompoundFile::RecoverStream(std::uint32_t Storage, std::u16string_view Name) const {
  const auto id = find(Storage, Name, CompoundEntryStream);
  if (!id) return std::nullopt;
  return RecoverStreamOf(*id);
}
