#pragma once
// A writer of compound files (structured storage), version 3: 512-byte
// sectors, streams under 4096 bytes in 64-byte mini sectors inside the root's
// mini stream, the FAT listed by the header and, beyond its 109 entries, by
// DIFAT sectors, and a directory whose storages keep their children in a
// balanced red-black tree of siblings.
//
// The streams are filled in memory and the file is laid out once, when it is
// written: header, FAT, DIFAT, directory, mini FAT, mini stream, then each
// large stream in one run of sectors. The bytes go to a sink in file order,
// so the caller decides where they end up (a save's output, a string).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TCompoundFileWriter {
 public:
  // The id of the root storage.
  static constexpr std::uint32_t Root = 0;

  TCompoundFileWriter();
  // A storage or stream below Parent (Root or a storage id); names are at
  // most 31 UTF-16 units and unique within their storage (compared without
  // regard to case), else std::invalid_argument.
  std::uint32_t AddStorage(std::uint32_t Parent, std::u16string Name);
  std::uint32_t AddStream(std::uint32_t Parent, std::u16string Name);
  // The bytes of a stream, to be filled before Write; the reference stays
  // valid while entries are added.
  std::string& Data(std::uint32_t Stream);

  // The size of the file Write gives.
  std::uint64_t FileSize() const;
  // Hands the whole file to Sink in order, in pieces.
  void Write(const std::function<void(const char*, std::size_t)>& Sink) const;
  // The whole file in one string.
  std::string Image() const;

 private:
  struct TNode {
    std::u16string Name;
    std::uint8_t Type = 0;
    std::uint32_t Parent = 0;
    std::vector<std::uint32_t> Children;
    std::string Bytes;
  };
  struct TLayout;
  TLayout layout() const;
  std::uint32_t add(std::uint32_t Parent, std::u16string Name, std::uint8_t Type);

  std::deque<TNode> Nodes_;
};
