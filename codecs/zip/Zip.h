#pragma once
// Zip archives of the office and e-book formats and of zipped documents.
//
// TZipFile writes an archive file by file (deflated with raw zlib streams, or
// stored); ZipFolder zips a whole folder. TUnpackedZip reads a whole archive
// into memory and lists its entries under a target folder; ExtractZipEntry
// writes one entry to a file.
//
// Entry names are checked before they become paths: a name with a ".."
// component, an absolute name or one with a drive is not listed, so
// extraction writes only inside the target folder. Every offset and size of
// the directory is checked against the archive, entries whose data overlap
// make the whole archive unusable, and inflation is capped and must give
// exactly the declared size.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/containers/Memory.h"
#include "core/containers/StringList.h"

// Adding a file reports progress through the shell's hooks (initially on).
extern bool ZipProgress;
// When not empty, ZipFolder first adds a stored "mimetype" entry with this text.
extern std::string ZipMimeType;
// The zlib compression level (9 at start).
extern int ZlibCompressionLevel;
// Limits for reading untrusted archives: the size of the archive read into
// memory, the unpacked size of one entry, and the bytes one archive may
// extract in all.
extern std::int64_t ZipMaxArchiveSize;
extern std::int64_t ZipMaxEntrySize;
extern std::int64_t ZipMaxTotalUnpacked;

// Services of the main window that the zip writer reports through; the shell
// installs them at start-up. Unset hooks do nothing.
struct TZipUiHooks {
  void (*ShowError)(const std::string& Message) = nullptr;
  void (*BeginProgress)(std::int64_t Max, const std::string& Text) = nullptr;
  void (*SetProgress)(std::int64_t Position) = nullptr;
  void (*EndProgress)(bool ShowComplete) = nullptr;
};
extern TZipUiHooks ZipUiHooks;

// Continues a CRC-32 (the one of zip; start with 0) over Count bytes.
std::uint32_t UpdateCrc32(std::uint32_t Crc, const void* Data, std::size_t Count);

// An entry deflated piece by piece before it is added to an archive
// (TZipFile::AddPacked), so that its bytes are never held whole: only the
// packed bytes are kept. Uses the zlib level in force when it is made.
class TZipEntryPacker {
 public:
  TZipEntryPacker();
  ~TZipEntryPacker();
  TZipEntryPacker(const TZipEntryPacker&) = delete;
  TZipEntryPacker& operator=(const TZipEntryPacker&) = delete;

  // Packs the next bytes of the entry; false once packing has failed.
  bool Append(std::string_view Bytes);
  // Ends the stream; false when packing failed at any point.
  bool Finish();

  const std::string& Packed() const { return packed_; }
  std::uint32_t Crc() const { return crc_; }
  std::uint64_t Size() const { return size_; }
  bool Finished() const { return finished_; }

 private:
  bool pump(int Flush);
  struct TStream;
  std::unique_ptr<TStream> zs_;
  std::string packed_;
  std::uint32_t crc_ = 0;
  std::uint64_t size_ = 0;
  bool ok_ = false;
  bool finished_ = false;
};

class TZipFile {
 public:
  TZipFile();
  ~TZipFile();
  TZipFile(const TZipFile&) = delete;
  TZipFile& operator=(const TZipFile&) = delete;

  // Starts a new archive; it replaces any file of that name when Close
  // succeeds (until then an existing file stays as it is). False when the
  // file cannot be created.
  bool Open(const std::string& FileName);
  // Starts a new archive whose bytes go, in order, to Sink (a descriptor, a
  // buffer in memory, a save driver's output); a false from Sink fails the
  // archive. Only entries from memory (AddData) can be added then.
  bool Open(std::function<bool(const void* Data, std::size_t Count)> Sink);
  // Adds Count bytes from memory under NameInArchive (made unique as AddFile
  // does). False and Failed set when it was not added.
  bool AddData(const void* Data, std::size_t Count, const std::string& NameInArchive);
  // The same for an entry whose bytes are the pieces one after the other.
  bool AddData(const std::vector<std::string_view>& Pieces, const std::string& NameInArchive);
  // Adds an entry packed beforehand (finished; added deflated even when Store
  // is set). False and Failed set when it was not added.
  bool AddPacked(const TZipEntryPacker& Packer, const std::string& NameInArchive);
  // Adds the source file under NameInArchive (made unique with " (2)", " (3)"
  // ... before the extension). False and Failed set when it was not added.
  bool AddFile(const std::string& SourceFileName, const std::string& NameInArchive);
  // Writes the central directory and the end record. False, and no archive
  // written, when that fails or when some file was not added.
  bool Close();

  // Add entries stored instead of deflated.
  std::uint8_t Store = 0;
  // Some file was not added.
  std::uint8_t Failed = 0;

 private:
  bool WriteBytes(const void* Data, std::size_t Count);
  bool FlushOut();
  bool writeEntry(const std::string& NameInArchive, bool Deflated, std::uint32_t Crc, std::uint64_t Size,
                  std::string_view Body);
  bool AddOpenFile(int Source, const std::string& SourceFileName, const std::string& UniqueName);
  std::string MakeUniqueName(const std::string& Name) const;
  void Discard();

  std::function<bool(const void*, std::size_t)> sink_;
  std::string fileName_;
  std::string tempName_;
  TStringList names_;
  int fd_ = -1;
  std::uint64_t position_ = 0;
  TMemory central_;
  std::int32_t count_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t outCount_ = 0;
};

// Zips every file under Folder (sorted by path, names relative to the folder
// with "/" separators) into ArchiveFileName. False, with no archive written,
// when the archive cannot be made or a file cannot be added.
bool ZipFolder(const std::string& Folder, const std::string& ArchiveFileName);

class TPackedFile : public TObject {
 public:
  const std::uint8_t* Data = nullptr;
  std::uint32_t PackedSize = 0;
  std::uint32_t UnpackedSize = 0;
  std::uint8_t Deflated = 0;
  std::uint8_t Extracted = 0;
};

// A sorted list of the archive's entries: the string is the entry's target
// path (the target folder followed by the entry name), the object its
// TPackedFile. An unusable archive gives an empty list; nothing is raised.
class TUnpackedZip : public TStringList {
 public:
  // Reads the archive from the descriptor's current position.
  TUnpackedZip(int FileHandle, const std::string& TargetFolder);
  // The same on an archive image in memory (copied).
  TUnpackedZip(std::string_view Image, const std::string& TargetFolder);
  ~TUnpackedZip() override;
  TUnpackedZip(const TUnpackedZip&) = delete;
  TUnpackedZip& operator=(const TUnpackedZip&) = delete;

  TPackedFile* Entry(std::int32_t Index) const { return static_cast<TPackedFile*>(GetObject(Index)); }
  // The target folder, ending with "/".
  const std::string& TargetFolder() const { return target_; }
  // Bytes written by ExtractZipEntry so far.
  std::int64_t ExtractedTotal = 0;

 private:
  void ListEntries();
  std::vector<std::uint8_t> image_;
  std::string target_;
};

// Writes the entry EntryPath to TargetFileName, or to the entry path itself
// when that is empty (only once: later calls return true at once). False when
// the entry is not listed. Throws EFormatError for damaged or oversized data
// and EFileError when the file cannot be written (no partial file is left).
bool ExtractZipEntry(TUnpackedZip& Archive, const std::string& EntryPath, const std::string& TargetFileName);

// Unpacks the entry EntryPath into Data (replacing it), with the limits and
// checks of ExtractZipEntry, and counts it in ExtractedTotal. False when the
// entry is not listed. Throws EFormatError for damaged or oversized data.
bool ReadZipEntry(TUnpackedZip& Archive, const std::string& EntryPath, std::string& Data);
// The same into Buffer, which holds the entry's UnpackedSize bytes.
bool ReadZipEntry(TUnpackedZip& Archive, const std::string& EntryPath, void* Buffer, std::size_t Size);

// Whether an entry name may become a path below a folder: not empty, not
// absolute, no drive, no ".." component, no NUL. Backslashes count as "/".
bool IsSafeZipEntryName(std::string_view Name);
