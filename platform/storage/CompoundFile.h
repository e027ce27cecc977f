#pragma once
// A reader of compound files (structured storage): a 512-byte header, sectors
// of 512 or 4096 bytes chained through a FAT (listed by the header and by
// DIFAT sectors), small streams in 64-byte mini sectors inside the root's
// mini stream, and a directory whose storages hold their children in a
// binary tree of siblings.
//
// Open checks the container before anything is read: every FAT, DIFAT,
// directory and mini-FAT sector lies inside the file, every chain ends before
// it could loop, and the directory tree visits each entry once. A stream is
// checked when it is opened: its chain holds its size without a loop and its
// bytes lie inside the file, else it does not open (so one damaged stream
// that a reader never needs does not stop the others). Nothing in here can
// loop on hostile bytes. Streams are reads at absolute offsets that give the
// whole count or fail.
//
// Damaged files that other programs still read are read as far as their
// chains are sound: a FAT whose list of sectors ends early (its missing
// sectors found by the marks the FAT gives its own sectors), a directory,
// mini FAT or mini stream whose chain breaks off; Damage() says what was
// wrong. RecoverStream opens a stream whose chain breaks off with the part
// before the break, and says how much of it is lost.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One directory entry as the reader keeps it.
struct TCompoundEntry {
  std::u16string Name;
  std::uint8_t Type = 0;  // CompoundEntryStorage, CompoundEntryStream or CompoundEntryRoot
  std::uint32_t Left = 0, Right = 0, Child = 0;
  std::uint32_t Start = 0;
  std::uint64_t Size = 0;
};

constexpr std::uint8_t CompoundEntryStorage = 1, CompoundEntryStream = 2, CompoundEntryRoot = 5;
// The id of the root storage.
constexpr std::uint32_t CompoundRoot = 0;

class TCompoundFile;

// An opened stream: its size and the file offsets of its sectors.
class TCompoundStream {
 public:
  std::uint64_t Size() const { return Size_; }
  // Count bytes from Offset into Buffer; false (and nothing promised about
  // Buffer) when the range is not wholly inside the stream.
  bool ReadAt(std::uint64_t Offset, void* Buffer, std::size_t Count) const;
  // The bytes at the end of the stream that its chain does not give (only a
  // stream from RecoverStream has any); reads that touch them fail.
  std::uint64_t Lost() const { return Size_ - Readable_; }
  // The whole stream (empty when part of it is lost).
  std::string ReadAll() const;
  // The whole stream, its lost bytes as zeros.
  std::string ReadWithGaps() const;
  // The whole stream in place, when its sectors follow each other in the
  // file (no copy); empty otherwise.
  std::optional<std::string_view> View() const;

 private:
  friend class TCompoundFile;
  std::string_view Image_;
  std::vector<std::uint64_t> Sectors_;  // file offset of each sector, in stream order
  std::uint32_t SectorSize_ = 0;
  std::uint64_t Size_ = 0;
  std::uint64_t Readable_ = 0;  // the bytes from the start that the chain gives
};

// Streams point into the file's bytes: they must not outlive the file (or,
// for Open, the caller's image).
class TCompoundFile {
 public:
  TCompoundFile() = default;
  TCompoundFile(const TCompoundFile&) = delete;
  TCompoundFile& operator=(const TCompoundFile&) = delete;
  // Opens an image in memory; the caller keeps the bytes alive while the file
  // and its streams are used. False, with Error() saying why, when the image
  // is not a sound compound file.
  bool Open(std::string_view Image);
  // Reads a file whole and opens it.
  bool OpenFile(const std::string& FileName);
  const std::string& Error() const { return Error_; }
  // What is wrong with a file that opened all the same (empty when sound).
  const std::vector<std::string>& Damage() const { return Damage_; }

  std::uint16_t MajorVersion() const { return Major_; }
  // The entries of a storage (CompoundRoot or an id from OpenStorage), in
  // tree order.
  std::vector<std::uint32_t> Children(std::uint32_t Storage) const;
  const TCompoundEntry& Entry(std::uint32_t Id) const { return Entries_[Id]; }
  // A storage or stream below Storage by name (names compare without regard
  // to the case of ASCII letters, as the format does).
  std::optional<std::uint32_t> OpenStorage(std::uint32_t Storage, std::u16string_view Name) const;
  std::optional<TCompoundStream> OpenStream(std::uint32_t Storage, std::u16string_view Name) const;
  // The stream of one entry; empty when its chain or size is damaged
  // (StreamError() says how).
  std::optional<TCompoundStream> StreamOf(std::uint32_t Id) const;
  // A stream whose chain may be damaged: the part its chain gives as far as
  // it is sound (Lost() says how much is missing, StreamError() why).
  std::optional<TCompoundStream> RecoverStream(std::uint32_t Storage, std::u16string_view Name) const;
  std::optional<TCompoundStream> RecoverStreamOf(std::uint32_t Id) const;
  const std::string& StreamError() const { return LastStreamError_; }

 private:
  bool fail(std::string Message);
  void noteDamage(std::string What);
  bool readHeaderAndFat();
  bool readDirectory();
  bool checkTree();
  std::string chain(const std::vector<std::uint32_t>& Table, std::uint32_t Start, std::uint64_t Needed,
                    std::vector<std::uint32_t>& Out, const char* What) const;
  std::optional<TCompoundStream> streamOf(std::uint32_t Id, std::string& Why) const;
  std::optional<std::uint32_t> find(std::uint32_t Storage, std::u16string_view Name, std::uint8_t Type) const;

  std::string Owned_;
  std::string_view Image_;
  std::string Error_;
  std::vector<std::string> Damage_;
  mutable std::string LastStreamError_;
  std::uint16_t Major_ = 0;
  std::uint32_t SectorSize_ = 512;
  std::uint32_t MiniCutoff_ = 4096;
  std::uint64_t SectorCount_ = 0;  // sectors that start inside the file
  std::vector<std::uint32_t> Fat_, MiniFat_;
  std::vector<std::uint64_t> MiniStreamSectors_;  // file offsets of the mini stream's sectors
  std::uint64_t MiniStreamSize_ = 0;
  std::vector<TCompoundEntry> Entries_;
  std::vector<std::vector<std::uint32_t>> ChildLists_;
};
