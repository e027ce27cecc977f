#pragma once
// Data plugins: read-only container files of named elements, whose data may
// themselves be chains of elements (sound schemes are data plugins). The
// container knows nothing of what names and data mean.
//
// Layout (little-endian): a 32-bit signature that tells the kind of content,
// then the top-level element chain up to the end of the file. An element at
// P is a signed 32-bit Size (the bytes after this field up to the element's
// end), an 8-bit Kind, an 8-bit name length N, N name bytes and Size - 2 - N
// data bytes; the next element starts at P + 4 + Size. A chain fills its
// byte range exactly: an element that runs past the range, or one smaller
// than its own header (Size below 2 + N, negative sizes included), makes
// the range invalid.
//
// Listing reads only the headers; data are read on demand, each read at its
// own offset, so reads of different elements may come in any order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDataPlugin;

// One element of a chain.
class TDPElement {
 public:
  std::string Name;
  std::uint8_t Kind = 0;
  std::int64_t DataStart = 0;  // file offset of the first data byte
  std::int64_t DataEnd = 0;    // one past the last data byte
  TDataPlugin* Plugin = nullptr;

  std::int64_t DataSize() const { return DataEnd - DataStart; }
  // Reads the whole data into Buffer (DataSize bytes); the number read.
  std::int64_t ReadData(void* Buffer) const;
  // Reads Count bytes of the data from Offset (within the data); the number read.
  std::int64_t ReadDataAt(std::int64_t Offset, void* Buffer, std::int64_t Count) const;
  // The data as 8-bit text (empty when it cannot be read).
  void ReadText(std::string& Text) const;
};

// The elements of one byte range [First, Last) of a plugin's file, in file
// order.
class TDPElementList {
 public:
  // Lists the range; raises EAbort when the chain overruns it or an element
  // is smaller than its header.
  TDPElementList(std::int64_t First, std::int64_t Last, TDataPlugin& Plugin);
  // The elements of an element's data.
  TDPElementList(const TDPElement& Parent);
  std::vector<std::unique_ptr<TDPElement>> Items;
  TDataPlugin* Plugin = nullptr;

  // The first element whose name equals Name byte for byte; nil when none.
  const TDPElement* Find(const std::string& Name) const;
  // The data of that element as text; Default when there is none.
  std::string ReadText(const std::string& Name, const std::string& Default) const;
};

// One open container file. The file stays open, readable by others and not
// writable, while the object lives.
class TDataPlugin {
 public:
  TDataPlugin() = default;
  ~TDataPlugin();
  TDataPlugin(const TDataPlugin&) = delete;
  TDataPlugin& operator=(const TDataPlugin&) = delete;

  std::string FileName;
  std::unique_ptr<TDPElementList> Elements;
  std::int64_t FileSize = 0;

  // Opens the file, checks its signature and lists the top-level elements.
  // A file that cannot be opened asks "Cannot open file "%s"." with Retry
  // and Cancel; a wrong signature or an invalid chain says "File "%s" is
  // not a valid data plugin". False in those cases (Elements stays empty).
  bool Open(const std::string& FileName, std::uint32_t Signature);
  // Reads Count bytes at a file offset; the number read (short at the end
  // of the file or on an error).
  std::int64_t ReadAt(std::int64_t Offset, void* Buffer, std::int64_t Count) const;

 private:
  int Fd = -1;
};

// The file to open for a data plugin named in the settings: Name itself when
// that file exists or when no file of Name's file-name part lies in the
// program's documents folder (folder 4); otherwise that folder's file. A
// scheme stored by a bare name ("Basic.qsn") or by a path that no longer
// exists is found there.
std::string ResolveDataPluginFileName(const std::string& Name);
