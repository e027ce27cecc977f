/*
 * Writes ZIP archives to a temporary file or a caller's sink, and reads them back from an image
 * held in memory. When writing, Open comes first, then entries go out one after another while
 * their directory records gather in central_; Close appends that directory and, for a file,
 * renames the temporary one into place. A failed entry sets Failed, and Close then refuses the
 * whole archive. When reading, the constructor loads the image and lists its entries as pointers
 * into it, and the extract and read functions unpack them under shared size limits.
 */
#include "codecs/zip/Zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "codecs/common/FileHelpers.h"
#include "codecs/inflate/Inflater.h"
#include "core/Exceptions.h"
#include "platform/nls/CodePages.h"

bool ZipProgress = true;
// While this is empty, ZipFolder writes no leading "mimetype" entry.
std::string ZipMimeType;
// Read at each deflateInit2 call, so a TZipEntryPacker keeps the level that was set when it was
// constructed.
int ZlibCompressionLevel = 9;
// The limits are variables that the reading code consults at each use. The first bounds the image
// held in memory (1 GiB), the second one entry's unpacked size (1 GiB), the third the sum over all
// unpacking calls on one TUnpackedZip (4 GiB). The cast before the shift matters: 4 << 30 does not
// fit a 32-bit int.
std::int64_t ZipMaxArchiveSize = std::int64_t{1} << 30;
std::int64_t ZipMaxEntrySize = std::int64_t{1} << 30;
std::int64_t ZipMaxTotalUnpacked = std::int64_t{4} << 30;
TZipUiHooks ZipUiHooks;

namespace {

constexpr std::uint32_t LocalSignature = 0x04034B50;
constexpr std::uint32_t CentralSignature = 0x02014B50;
constexpr std::uint32_t EndSignature = 0x06054B50;
// Size of both the read block and out_. AddOpenFile works out the free room as BlockSize -
// outCount_, so out_ must keep exactly this size.
constexpr std::size_t BlockSize = 16384;
// General-purpose flag: the name is UTF-8.
constexpr std::uint16_t FlagUtf8 = 0x0800;
// Windows file attributes written for a source file.
constexpr std::uint32_t AttrReadOnly = 0x01;
constexpr std::uint32_t AttrArchive = 0x20;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  // Each byte is widened to unsigned before its shift; p[3] << 24 as a plain int could run into
  // the sign bit.
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// What an entry's local header and its central record both say of it.
struct TEntryFields {
  std::uint16_t Flags = 0, Time = 0, Date = 0;
  bool Deflated = false;
  // Zero until known: AddOpenFile writes its local header with these zeros and patches the
  // checksum and sizes in later, while writeEntry fills them before writing the header.
  std::uint32_t Crc = 0, PackedSize = 0, Size = 0, NameLength = 0;
};

// Sets only the fields that vary or are not zero. The length of the extra field at offset 28 is
// left alone, so the caller must pass a zeroed array. The name has to follow these 30 bytes
// directly.
void PutLocalHeader(std::uint8_t (&Local)[30], const TEntryFields& E) {
  Put32(Local + 0, LocalSignature);
  Put16(Local + 4, 20);
  Put16(Local + 6, E.Flags);
  // Method 8 is deflate, 0 is stored; ListEntries accepts no others.
  Put16(Local + 8, E.Deflated ? 8 : 0);
  Put16(Local + 10, E.Time);
  Put16(Local + 12, E.Date);
  Put32(Local + 14, E.Crc);
  Put32(Local + 18, E.PackedSize);
  Put32(Local + 22, E.Size);
  Put16(Local + 26, E.NameLength);
}

void PutCentralRecord(std::uint8_t (&Record)[46], const TEntryFields& E, std::uint32_t Attributes,
                      std::uint32_t LocalOffset) {
  Put32(Record + 0, CentralSignature);
  // The high byte of this field names the host system, and 0 means DOS. That is why DecodeName
  // reads an unflagged, non-ASCII name back through the OEM code page, which is how EncodeName
  // stored it.
  Put16(Record + 4, 20);
  Put16(Record + 6, 20);
  Put16(Record + 8, E.Flags);
  Put16(Record + 10, E.Deflated ? 8 : 0);
  Put16(Record + 12, E.Time);
  Put16(Record + 14, E.Date);
  Put32(Record + 16, E.Crc);
  Put32(Record + 20, E.PackedSize);
  Put32(Record + 24, E.Size);
  Put16(Record + 28, E.NameLength);
  // Bytes 30 to 37 are skipped and keep the caller's zeros, among them the lengths of the extra
  // field and the comment. The next record therefore starts right after the name.
  Put32(Record + 38, Attributes);
  Put32(Record + 42, LocalOffset);
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The bytes stored for a name (a UTF-8 file name): the OEM code page when it
// holds every character, else UTF-8 with the UTF-8 flag.
std::string EncodeName(const std::string& name, std::uint16_t& flags) {
  // ASCII bytes mean the same in both encodings, so neither a conversion nor the flag is needed.
  if (IsAscii(name)) return name;
  bool lossy = false;
  std::string oem = WideToAnsi(Utf8ToWide(name), CP_OEMCP, &lossy);
  if (!lossy) return oem;
  flags |= FlagUtf8;
  return name;
}

// The name as UTF-8: flagged names and names from non-DOS hosts that are
// valid UTF-8 are taken as they are, others are in the OEM code page.
std::string DecodeName(std::string_view raw, std::uint16_t flags, std::uint16_t madeBy) {
  if (IsAscii(raw)) return std::string(raw);
  // The flag settles it. Without the flag, a non-DOS host counts as a sign of UTF-8 only if the
  // bytes also form valid UTF-8.
  if ((flags & FlagUtf8) || ((madeBy >> 8) != 0 && IsValidUtf8(raw))) return std::string(raw);
  return WideToUtf8(AnsiToWide(raw, CP_OEMCP));
}

// Packs local time into the two 16-bit DOS fields, with seconds kept in steps of two. For
// 2024-03-15 13:45:31 the date is (44 << 9) | (3 << 5) | 15 = 22639 and the time is (13 << 11) |
// (45 << 5) | 15 = 28079.
void DosDateTime(std::time_t t, std::uint16_t& date, std::uint16_t& time) {
  std::tm tm{};
  localtime_r(&t, &tm);
  if (tm.tm_year < 80) {  // the format starts in 1980
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  // The year has seven bits, so 2107 (207 - 80 = 127) is the last that fits; later years are held
  // there rather than spilling out of the field.
  if (tm.tm_year > 207) tm.tm_year = 207;
  date = static_cast<std::uint16_t>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
  time = static_cast<std::uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
}

void ShowZipError(const std::string& message) {
  if (ZipUiHooks.ShowError) ZipUiHooks.ShowError(message);
}

// A single write may take only part of the data, so this goes on until nothing is left. An
// interrupted call is repeated; a result of 0 counts as failure, since repeating it could loop
// forever.
bool WriteAll(int fd, const void* data, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::write(fd, p, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Continues a running checksum: start with 0 and pass each result into the next call. zlib takes
// the length as a uInt, so longer data is fed in parts of at most 1 GiB.
std::uint32_t UpdateCrc32(std::uint32_t Crc, const void* Data, std::size_t Count) {
  const auto* p = static_cast<const Bytef*>(Data);
  while (Count > 0) {
    const uInt n = static_cast<uInt>(std::min<std::size_t>(Count, 1u << 30));
    Crc = static_cast<std::uint32_t>(crc32(Crc, p, n));
    p += n;
    Count -= n;
  }
  return Crc;
}

// Accepts a relative name that cannot climb out of the folder it is joined to. Both slash kinds
// separate parts, and only a part that is exactly ".." is refused: "a/../b" fails, "a..b/c"
// passes. ListEntries applies this before it joins a name to the target folder.
bool IsSafeZipEntryName(std::string_view Name) {
  if (Name.empty()) return false;
  if (Name.find('\0') != std::string_view::npos) return false;
  if (Name[0] == '/' || Name[0] == '\\') return false;
  if (Name.size() >= 2 && Name[1] == ':') return false;  // a drive
  std::size_t start = 0;
  // The <= lets the loop look at the empty part after a trailing separator; substr accepts a start
  // equal to the size.
  while (start <= Name.size()) {
    std::size_t end = Name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = Name.size();
    if (Name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// ---- TZipFile ----------------------------------------------------------------

TZipFile::TZipFile() : out_(BlockSize) {
  // Set before the first name is added, because MakeUniqueName looks names up with Find.
  names_.Sorted = true;
}

TZipFile::~TZipFile() { Discard(); }

// Drops whatever is open. While tempName_ is set, the temporary file belongs to this object and is
// deleted here, so destroying a TZipFile without Close leaves no archive behind. Close clears
// tempName_ after a successful rename for that reason.
void TZipFile::Discard() {
  sink_ = nullptr;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!tempName_.empty()) {
    ::unlink(tempName_.c_str());
    tempName_.clear();
  }
}

// Entries go to a temporary file, and FileName itself is not replaced before Close succeeds. An
// archive still open is discarded first. Store keeps its value across Open, while Failed is reset.
bool TZipFile::Open(const std::string& FileName) {
  Discard();
  fileName_ = FileName;
  fd_ = codecs::CreateTempBeside(FileName, tempName_);
  if (fd_ < 0) {
    tempName_.clear();
    return false;
  }
  position_ = 0;
  count_ = 0;
  central_.Clear();
  names_.Clear();
  Failed = 0;
  return true;
}

// Bytes reach the sink in archive order and cannot be taken back, so this mode takes entries only
// through AddData and AddPacked, which know the sizes before the header goes out. An empty
// function gives false.
bool TZipFile::Open(std::function<bool(const void* Data, std::size_t Count)> Sink) {
  Discard();
  fileName_.clear();
  sink_ = std::move(Sink);
  position_ = 0;
  count_ = 0;
  central_.Clear();
  names_.Clear();
  Failed = 0;
  return static_cast<bool>(sink_);
}

bool TZipFile::WriteBytes(const void* Data, std::size_t Count) {
  if (sink_) {
    if (Count > 0 && !sink_(Data, Count)) return false;
  } else if (!WriteAll(fd_, Data, Count)) {
    return false;
  }
  // position_ is the offset of the next byte from the start of the archive, for sinks too. Local
  // header offsets and the directory offset come from it, so archive bytes that are appended must
  // pass through here.
  position_ += Count;
  return true;
}

bool TZipFile::FlushOut() {
  const bool ok = WriteBytes(out_.data(), outCount_);
  outCount_ = 0;
  return ok;
}

// Numbers a name that is already taken, starting at 2 and placing the number before the extension:
// with "docs/a.txt" present the result is "docs/a (2).txt", then "docs/a (3).txt". It only
// proposes a name; the caller adds it to names_ once the entry is written.
std::string TZipFile::MakeUniqueName(const std::string& Name) const {
  std::int32_t index;
  if (!names_.Find(Name, index)) return Name;
  const std::size_t dot = Name.rfind('.');
  std::string base = dot == std::string::npos ? Name : Name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : Name.substr(dot);
  const std::size_t sep = base.find_last_of("\\:");
  if (sep != std::string::npos) base = base.substr(sep + 1);
  for (int n = 2;; ++n) {
    std::string candidate = FormatMessage("%s (%d)%s", base, n, ext);
    if (!names_.Find(candidate, index)) return candidate;
  }
}

bool TZipFile::AddFile(const std::string& SourceFileName, const std::string& NameInArchive) {
  if (fd_ < 0) {  // no file archive open (a sink takes data from memory only)
    Failed = 1;
    return false;
  }
  const int source = ::open(SourceFileName.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  // Only regular files are taken, so a folder, pipe or device ends here with the same message as a
  // file that cannot be opened.
  if (source < 0 || ::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (source >= 0) ::close(source);
    ShowZipError(FormatMessage("Cannot open file \"%s\".", SourceFileName));
    Failed = 1;
    return false;
  }
  const std::string unique = MakeUniqueName(NameInArchive);
  if (ZipProgress && ZipUiHooks.BeginProgress)
    ZipUiHooks.BeginProgress(static_cast<std::int64_t>(st.st_size), FormatMessage("Zipping file \"%s\" ...", unique));
  bool ok = false;
  try {
    ok = AddOpenFile(source, SourceFileName, unique);
  } catch (...) {
    // An exception, for instance one from a progress hook, becomes a plain failure, so that the
    // source is still closed and EndProgress is still called.
    ok = false;
  }
  ::close(source);
  if (ok) {
    names_.Add(unique);
  } else {
    // Part of the entry may already be in the temporary file. Failed makes Close throw the archive
    // away instead of publishing it with a broken entry.
    Failed = 1;
  }
  if (ZipProgress && ZipUiHooks.EndProgress) ZipUiHooks.EndProgress(ok);
  return ok;
}

// Streams a source of unknown final size: a provisional local header and the name, then the data
// block by block, then the true checksum and sizes patched into the header. AddFile owns Source
// and turns a false result into Failed.
bool TZipFile::AddOpenFile(int Source, const std::string& SourceFileName, const std::string& UniqueName) {
  struct stat st {};
  if (::fstat(Source, &st) != 0) return false;
  TEntryFields fields;
  DosDateTime(st.st_mtime, fields.Date, fields.Time);
  // The archive format counts entries in 16 bits and offsets in 32.
  if (count_ >= 0xFFFF || position_ > 0xFFFFFFFFu) return false;

  const bool deflated = Store == 0;
  fields.Deflated = deflated;
  fields.Flags = deflated ? 2 : 0;
  // May set the UTF-8 bit in fields.Flags, so it has to run before the header is built. The length
  // checked next is that of the encoded bytes, not of UniqueName.
  const std::string name = EncodeName(UniqueName, fields.Flags);
  if (name.size() > 0xFFFF) return false;
  fields.NameLength = static_cast<std::uint32_t>(name.size());
  const std::uint32_t localOffset = static_cast<std::uint32_t>(position_);

  // The sizes and the checksum are written into the local header once known.
  std::uint8_t local[30] = {};
  PutLocalHeader(local, fields);
  if (!WriteBytes(local, sizeof local) || !WriteBytes(name.data(), name.size())) return false;

  z_stream zs{};
  // The negative window size asks zlib for raw deflate data without its own header and trailer,
  // which is what a ZIP entry holds.
  if (deflated && deflateInit2(&zs, ZlibCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // Frees the deflate state on every way out, including the many early returns. For a stored entry
  // no state was set up, so active is false.
  struct StreamGuard {
    z_stream* zs;
    bool active;
    ~StreamGuard() {
      if (active) deflateEnd(zs);
    }
  } guard{&zs, deflated};

  std::uint32_t crc = 0;
  std::uint64_t bytesIn = 0, bytesOut = 0;
  outCount_ = 0;
  std::vector<std::uint8_t> block(BlockSize);
  // Runs deflate on the current input and writes out_ whenever it fills up. Leftover output stays
  // in out_ between calls: with outCount_ at 16000 the next call gets 384 bytes of room, and if
  // all are used the block is flushed and the loop goes round again. On normal return out_
  // therefore has room. Finishing continues until zlib reports the end of the stream.
  auto pump = [&](int flush) -> int {
    int rc;
    do {
      zs.next_out = out_.data() + outCount_;
      zs.avail_out = static_cast<uInt>(BlockSize - outCount_);
      rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) return rc;
      const std::size_t produced = BlockSize - outCount_ - zs.avail_out;
      outCount_ += produced;
      bytesOut += produced;
      if (outCount_ == BlockSize && !FlushOut()) return Z_ERRNO;
    } while (zs.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return rc;
  };
  for (;;) {
    ssize_t n = ::read(Source, block.data(), BlockSize);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    crc = UpdateCrc32(crc, block.data(), static_cast<std::size_t>(n));
    bytesIn += static_cast<std::uint64_t>(n);
    if (deflated) {
      zs.next_in = block.data();
      zs.avail_in = static_cast<uInt>(n);
      const int rc = pump(Z_NO_FLUSH);
      // Z_BUF_ERROR only says that no progress was possible, which happens when the previous round
      // filled the output exactly and nothing was pending.
      if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    } else {
      if (!WriteBytes(block.data(), static_cast<std::size_t>(n))) return false;
      bytesOut += static_cast<std::uint64_t>(n);
    }
    // Checked after every block, because the file may grow while it is read and the size fields
    // hold 32 bits.
    if (bytesIn > 0xFFFFFFFFu || bytesOut > 0xFFFFFFFFu) return false;
    if (ZipProgress && ZipUiHooks.SetProgress) ZipUiHooks.SetProgress(static_cast<std::int64_t>(bytesIn));
  }
  if (deflated) {
    zs.next_in = nullptr;
    zs.avail_in = 0;
    if (pump(Z_FINISH) != Z_STREAM_END) return false;
    if (outCount_ > 0 && !FlushOut()) return false;
  }
  // Finishing the stream may have added output since the check in the loop. position_ must also
  // still fit, as the next header or the directory starts there.
  if (bytesOut > 0xFFFFFFFFu || position_ > 0xFFFFFFFFu) return false;
  (void)SourceFileName;

  fields.Crc = crc;
  fields.PackedSize = static_cast<std::uint32_t>(bytesOut);
  fields.Size = static_cast<std::uint32_t>(bytesIn);
  std::uint8_t record[46] = {};
  // A source without owner write permission gets AttrArchive | AttrReadOnly = 0x21, others 0x20.
  PutCentralRecord(record, fields, AttrArchive | ((st.st_mode & S_IWUSR) ? 0 : AttrReadOnly), localOffset);
  std::uint8_t sizes[12];
  Put32(sizes + 0, crc);
  Put32(sizes + 4, static_cast<std::uint32_t>(bytesOut));
  Put32(sizes + 8, static_cast<std::uint32_t>(bytesIn));
  // Offset 14 is where PutLocalHeader puts the checksum, followed by the packed and the unpacked
  // size, in the order of this array. pwrite leaves the file position at the end, so the next
  // entry still appends correctly.
  if (::pwrite(fd_, sizes, sizeof sizes, static_cast<off_t>(localOffset) + 14) != static_cast<ssize_t>(sizeof sizes))
    return false;
  // Added last, so the directory never lists an entry whose data or patch failed.
  central_.Append(record, sizeof record);
  central_.AppendString(name);
  ++count_;
  return true;
}

bool TZipFile::AddData(const void* Data, std::size_t Count, const std::string& NameInArchive) {
  return AddData(std::vector<std::string_view>{std::string_view(static_cast<const char*>(Data), Count)}, NameInArchive);
}

// zlib's internal state points back at its z_stream, so the stream lives in its own heap block at
// a fixed address.
struct TZipEntryPacker::TStream {
  z_stream Z{};
};

TZipEntryPacker::TZipEntryPacker() : zs_(std::make_unique<TStream>()) {
  ok_ = deflateInit2(&zs_->Z, ZlibCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  // Without a stream the destructor has nothing to end, and Append and Finish answer false because
  // of ok_.
  if (!ok_) zs_.reset();
}

TZipEntryPacker::~TZipEntryPacker() {
  if (zs_) deflateEnd(&zs_->Z);
}

// Feeds the waiting input through deflate and appends the result to packed_. Each round adds 64
// KiB of room and then cuts off what was not used: with 100 bytes present and 1000 produced,
// avail_out is 64536 and the size becomes 100 + 65536 - 64536 = 1100.
bool TZipEntryPacker::pump(int Flush) {
  z_stream& zs = zs_->Z;
  constexpr std::size_t Step = 1u << 16;
  for (;;) {
    // The packed bytes grow in place, a step of free room at a time.
    const std::size_t used = packed_.size();
    packed_.resize(used + Step);
    zs.next_out = reinterpret_cast<Bytef*>(packed_.data() + used);
    zs.avail_out = static_cast<uInt>(Step);
    const int rc = deflate(&zs, Flush);
    packed_.resize(used + Step - zs.avail_out);
    if (rc == Z_STREAM_END) return true;
    if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
    // Without finishing, done once the input is taken and the output had room.
    if (Flush != Z_FINISH && zs.avail_in == 0 && zs.avail_out != 0) return true;
  }
}

// Can be called repeatedly before Finish; the checksum and size run over all pieces as one entry.
// An error sticks in ok_, so a caller may ignore the results here and look at Finish alone, as
// AddData does.
bool TZipEntryPacker::Append(std::string_view Bytes) {
  if (!ok_ || finished_) return false;
  crc_ = UpdateCrc32(crc_, Bytes.data(), Bytes.size());
  size_ += Bytes.size();
  // zlib counts input in 32 bits: large pieces go in parts.
  while (ok_ && !Bytes.empty()) {
    const std::size_t n = std::min<std::size_t>(Bytes.size(), 1u << 30);
    zs_->Z.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(Bytes.data()));
    zs_->Z.avail_in = static_cast<uInt>(n);
    ok_ = pump(Z_NO_FLUSH) && zs_->Z.avail_in == 0;
    Bytes.remove_prefix(n);
  }
  return ok_;
}

// Ends the stream so that Packed is complete. A second call after success changes nothing, and
// Append is refused from then on.
bool TZipEntryPacker::Finish() {
  if (!ok_) return false;
  if (finished_) return true;
  zs_->Z.next_in = nullptr;
  zs_->Z.avail_in = 0;
  ok_ = pump(Z_FINISH);
  finished_ = ok_;
  return ok_;
}

bool TZipFile::AddData(const std::vector<std::string_view>& Pieces, const std::string& NameInArchive) {
  if (Store != 0) {
    std::uint32_t crc = 0;
    std::string stored;
    for (std::string_view piece : Pieces) {
      crc = UpdateCrc32(crc, piece.data(), piece.size());
      // writeEntry takes the body as one block, so stored pieces are joined first. This needs
      // memory for the whole entry.
      stored.append(piece);
    }
    return writeEntry(NameInArchive, false, crc, stored.size(), stored);
  }
  // The whole entry is packed first, so that its header carries the sizes
  // and nothing written has to be patched afterwards.
  TZipEntryPacker packer;
  for (std::string_view piece : Pieces) packer.Append(piece);
  if (!packer.Finish()) {
    Failed = 1;
    return false;
  }
  return AddPacked(packer, NameInArchive);
}

// The packer is only read, so one finished packer can be added under several names or to several
// archives without compressing again.
bool TZipFile::AddPacked(const TZipEntryPacker& Packer, const std::string& NameInArchive) {
  if (!Packer.Finished()) {
    Failed = 1;
    return false;
  }
  return writeEntry(NameInArchive, true, Packer.Crc(), Packer.Size(), Packer.Packed());
}

// Writes an entry whose checksum and sizes are already known, for files and sinks alike. The
// limits are checked before the first byte goes out. Any refusal or write error sets Failed, which
// makes Close fail even if later entries succeed.
bool TZipFile::writeEntry(const std::string& NameInArchive, bool Deflated, std::uint32_t Crc, std::uint64_t Count,
                          std::string_view Body) {
  auto fail = [&] {
    Failed = 1;
    return false;
  };
  if (fd_ < 0 && !sink_) return fail();
  // The archive format counts entries in 16 bits and sizes and offsets in 32.
  if (count_ >= 0xFFFF || position_ > 0xFFFFFFFFu || Count > 0xFFFFFFFFu) return fail();
  const std::string unique = MakeUniqueName(NameInArchive);
  TEntryFields fields;
  fields.Deflated = Deflated;
  fields.Flags = Deflated ? 2 : 0;
  const std::string name = EncodeName(unique, fields.Flags);
  if (name.size() > 0xFFFF) return fail();
  fields.NameLength = static_cast<std::uint32_t>(name.size());
  const auto* body = reinterpret_cast<const std::uint8_t*>(Body.data());
  const std::size_t bodySize = Body.size();
  if (bodySize > 0xFFFFFFFFu) return fail();
  fields.Crc = Crc;
  fields.PackedSize = static_cast<std::uint32_t>(bodySize);
  fields.Size = static_cast<std::uint32_t>(Count);

  // Data from memory has no modification time, so the current time is used.
  DosDateTime(std::time(nullptr), fields.Date, fields.Time);
  const std::uint32_t localOffset = static_cast<std::uint32_t>(position_);
  std::uint8_t local[30] = {};
  PutLocalHeader(local, fields);
  if (!WriteBytes(local, sizeof local) || !WriteBytes(name.data(), name.size()) ||
      (bodySize > 0 && !WriteBytes(body, bodySize)))
    return fail();

  std::uint8_t record[46] = {};
  PutCentralRecord(record, fields, AttrArchive, localOffset);
  central_.Append(record, sizeof record);
  central_.AppendString(name);
  names_.Add(unique);
  ++count_;
  return true;
}

bool TZipFile::Close() {
  // The central directory after the entries, then the end record.
  auto writeDirectory = [this] {
    // The end record holds the directory's offset in 32 bits, so an archive whose entries run past
    // that cannot be finished.
    bool ok = position_ <= 0xFFFFFFFFu;
    const auto centralOffset = static_cast<std::uint32_t>(position_);
    if (ok && central_.Size > 0) ok = WriteBytes(central_.Data, static_cast<std::size_t>(central_.Size));
    std::uint8_t end[22] = {};
    Put32(end + 0, EndSignature);
    // The count is stored twice, for this disk and for the whole archive, which are the same here.
    // It fits 16 bits because entries are refused once count_ reaches 0xFFFF. The comment length
    // stays 0, so this record is the end of the archive.
    Put16(end + 8, static_cast<std::uint32_t>(count_));
    Put16(end + 10, static_cast<std::uint32_t>(count_));
    Put32(end + 12, static_cast<std::uint32_t>(central_.Size));
    Put32(end + 16, centralOffset);
    return ok && WriteBytes(end, sizeof end);
  };
  if (sink_) {
    // After a failed entry the sink receives no directory, but the bytes already passed to it are
    // not recalled. The caller has to drop them when this returns false.
    const bool ok = !Failed && writeDirectory();
    sink_ = nullptr;
    central_.Clear();
    return ok;
  }
  if (fd_ < 0) return false;
  bool ok = writeDirectory();
  // The data is forced to disk before the rename, so that a crash does not leave the final name
  // pointing at content that was never stored. The order sync, close, rename matters.
  if (ok && ::fsync(fd_) != 0) ok = false;
  if (::close(fd_) != 0) ok = false;
  fd_ = -1;
  if (ok && !Failed) ok = std::rename(tempName_.c_str(), fileName_.c_str()) == 0;
  else ok = false;
  if (ok) tempName_.clear();
  // On failure this deletes the temporary file, leaving an existing archive of that name as it
  // was. After success both members are already reset and nothing happens.
  Discard();
  central_.Clear();
  return ok;
}

bool ZipFolder(const std::string& Folder, const std::string& ArchiveFileName) {
  namespace fs = std::filesystem;
  TZipFile zip;
  if (!zip.Open(ArchiveFileName)) return false;
  bool ok = true;
  if (!ZipMimeType.empty()) {
    std::string tempName;
    const int fd = codecs::CreateTempBeside((fs::temp_directory_path() / "quillora-mimetype").string(), tempName);
    ok = fd >= 0 && WriteAll(fd, ZipMimeType.data(), ZipMimeType.size());
    if (fd >= 0) ::close(fd);
    if (ok) {
      // Formats such as EPUB expect the media type as the first entry and uncompressed, so it is
      // added before the folder's files and Store is switched on for it alone.
      zip.Store = 1;
      ok = zip.AddFile(tempName, "mimetype");
      zip.Store = 0;
    }
    if (fd >= 0) ::unlink(tempName.c_str());
  }
  fs::path root(Folder);
  TStringList files;
  std::error_code ec;
  if (ok) {
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code typeEc;
      if (it->is_regular_file(typeEc)) files.Add(it->path().string());
    }
    if (ec) ok = false;
  }
  // Directory order differs between file systems; sorting gives the same entry order for the same
  // set of paths.
  files.Sort();
  const fs::path archive = fs::absolute(ArchiveFileName, ec);
  for (std::int32_t i = 0; ok && i < files.Count; ++i) {
    const fs::path path(files.Ref(i));
    std::error_code eqEc;
    // With no older archive present, equivalent answers false through eqEc, and the file is added
    // normally.
    if (fs::equivalent(path, archive, eqEc)) continue;  // an older archive of the same name
    if (path.filename().string().rfind(archive.filename().string() + ".", 0) == 0 &&
        path.parent_path() == archive.parent_path())
      continue;  // the archive being written
    std::string relative = path.lexically_relative(root).generic_string();
    std::replace(relative.begin(), relative.end(), '\\', '/');
    ok = zip.AddFile(path.string(), relative);
  }
  // A failed folder walk or media type step may not have set Failed itself. Close still has to
  // run, as it removes the temporary file.
  if (!ok) zip.Failed = 1;
  return zip.Close() && ok;
}

// ---- TUnpackedZip --------------------------------------------------------------

TUnpackedZip::TUnpackedZip(int FileHandle, const std::string& TargetFolder) : target_(TargetFolder) {
  if (!target_.empty() && target_.back() != '/') target_ += '/';
  // A file's image is held at its size: growing it a chunk at a time would
  // leave it up to twice that, copied at each step.
  struct stat st {};
  const off_t start = ::lseek(FileHandle, 0, SEEK_CUR);
  if (start >= 0 && ::fstat(FileHandle, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > start &&
      st.st_size - start <= ZipMaxArchiveSize)
    image_.reserve(static_cast<std::size_t>(st.st_size - start));
  std::vector<std::uint8_t> chunk(1 << 20);
  for (;;) {
    const ssize_t n = ::read(FileHandle, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      image_.clear();
      break;
    }
    if (n == 0) break;
    // Checked against the bytes really read, because the size from fstat only guides the
    // reservation and is not available for a pipe.
    if (static_cast<std::int64_t>(image_.size()) + n > ZipMaxArchiveSize) {
      image_.clear();
      break;
    }
    image_.insert(image_.end(), chunk.begin(), chunk.begin() + n);
  }
  ListEntries();
}

TUnpackedZip::TUnpackedZip(std::string_view Image, const std::string& TargetFolder)
    : image_(Image.begin(), Image.end()), target_(TargetFolder) {
  if (!target_.empty() && target_.back() != '/') target_ += '/';
  if (static_cast<std::int64_t>(image_.size()) > ZipMaxArchiveSize) image_.clear();
  ListEntries();
}

TUnpackedZip::~TUnpackedZip() {
  // The list holds plain pointers and does not free them, so each removal in this class deletes
  // the entry first.
  for (std::int32_t i = 0; i < Count; ++i) delete Entry(i);
}

// Finds the end record, walks the central directory and adds an entry for each usable file.
// Entries point into image_, so image_ must not change afterwards. A damaged record stops the walk
// and keeps what came before it. Offsets are added in 64 bits, so that 32-bit values from the file
// cannot wrap past the range checks.
void TUnpackedZip::ListEntries() {
  const std::size_t size = image_.size();
  const std::uint8_t* base = image_.data();
  // The image must begin with a local header. Data with something in front of the first entry, or
  // an archive holding only an end record, lists nothing.
  if (size < 22 || Get32(base) != LocalSignature) return;

  // The end record: at the very end, or before a comment that runs to the end.
  std::size_t endPos = size;
  // A comment has at most 0xFFFF bytes, which bounds the search.
  const std::size_t lowest = size >= 22 + 0xFFFF ? size - 22 - 0xFFFF : 0;
  for (std::size_t pos = size - 22 + 1; pos-- > lowest;) {
    // The signature may also occur by chance in data or in the comment, so the comment length must
    // lead exactly to the end. In a 100-byte image with a 10-byte comment the record is at 68: 68
    // + 22 + 10 = 100.
    if (Get32(base + pos) == EndSignature && pos + 22 + Get16(base + pos + 20) == size) {
      endPos = pos;
      break;
    }
  }
  if (endPos == size) return;
  const std::uint32_t total = Get16(base + endPos + 10);
  const std::uint64_t centralOffset = Get32(base + endPos + 16);
  if (centralOffset > endPos) return;

  struct Span {
    std::uint64_t begin, end;
  };
  std::vector<Span> spans;
  std::uint64_t pos = centralOffset;
  for (std::uint32_t i = 0; i < total; ++i) {
    if (pos + 46 > endPos) break;
    const std::uint8_t* rec = base + pos;
    if (Get32(rec) != CentralSignature) break;
    const std::uint16_t madeBy = Get16(rec + 4);
    const std::uint16_t flags = Get16(rec + 8);
    const std::uint16_t method = Get16(rec + 10);
    // Bit 0 marks an encrypted entry. Such an entry, or one with a method other than stored or
    // deflate, ends the listing.
    if ((flags & 1) || (method != 0 && method != 8)) break;
    const std::uint32_t packed = Get32(rec + 20);
    const std::uint32_t unpacked = Get32(rec + 24);
    const std::uint64_t recordEnd = pos + 46 + Get16(rec + 28) + Get16(rec + 30) + Get16(rec + 32);
    if (recordEnd > endPos) break;
    const std::uint64_t localOffset = Get32(rec + 42);
    if (localOffset + 30 > centralOffset) break;
    const std::uint8_t* local = base + localOffset;
    if (Get32(local) != LocalSignature) break;
    const std::uint16_t nameLength = Get16(local + 26);
    // The local header has its own name and extra field lengths, which may differ from the central
    // ones, so the data start must come from it. The sizes come from the central record, since a
    // local header may leave them zero when a descriptor follows the data.
    const std::uint64_t dataOffset = localOffset + 30 + nameLength + Get16(local + 28);
    if (dataOffset + packed > centralOffset) break;
    // Moved on before the filters below, so that their continue goes to the next record.
    pos = recordEnd;

    std::string name = DecodeName(
        std::string_view(reinterpret_cast<const char*>(local + 30), nameLength), flags, madeBy);
    std::replace(name.begin(), name.end(), '\\', '/');
    // Folders and empty files are left out, so looking up an empty file later finds nothing.
    if (name.empty() || name.back() == '/' || unpacked == 0) continue;
    if (!IsSafeZipEntryName(name)) continue;
    if (method == 0 && packed != unpacked) continue;
    auto* entry = new TPackedFile();
    entry->Data = base + dataOffset;
    entry->PackedSize = packed;
    entry->UnpackedSize = unpacked;
    entry->Deflated = method == 8;
    AddObject(target_ + name, entry);
    spans.push_back({localOffset, dataOffset + packed});
  }

  // Entries that share bytes are a forged archive: none of them is trusted.
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
  for (std::size_t i = 1; i < spans.size(); ++i) {
    // After sorting by start, comparing neighbours is enough to find any overlap. Ranges 0-100 and
    // 90-200 collide, while 0-100 and 100-200 only touch and are allowed.
    if (spans[i].begin < spans[i - 1].end) {
      for (std::int32_t k = 0; k < Count; ++k) delete Entry(k);
      Clear();
      return;
    }
  }
  SetSorted(true);
  // Two entries of one name: the first in sorted order stays.
  for (std::int32_t i = Count - 1; i > 0; --i) {
    if (CompareStrings(Ref(i), Ref(i - 1)) == 0) {
      delete Entry(i);
      Delete(i);
    }
  }
}

namespace {

// Unpacks an entry block by block into Sink (which answers false when it
// cannot take a block). Throws EFormatError for damaged or oversized data;
// false when the sink failed.
template <typename TSink>
bool unpackEntry(TUnpackedZip& Archive, const TPackedFile* entry, const std::string& EntryPath, TSink&& Sink) {
  // Checked against the declared size before any output. The callers add to ExtractedTotal after
  // success, so a failed entry uses up none of the total.
  if (entry->UnpackedSize > ZipMaxEntrySize || Archive.ExtractedTotal + entry->UnpackedSize > ZipMaxTotalUnpacked)
    throw EFormatError(FormatMessage("The archive entry \"%s\" is too large to unpack.", EntryPath));
  const std::string damaged = FormatMessage("The archive entry \"%s\" is damaged.", EntryPath);
  if (!entry->Deflated) return Sink(entry->Data, static_cast<std::size_t>(entry->UnpackedSize));
  TInflater inflater(TInflater::TWrapping::Raw);
  if (!inflater.Ready()) throw EFormatError(damaged);
  bool sinkOk = true;
  std::string error;
  inflater.SetInput(entry->Data, entry->PackedSize);
  std::vector<std::uint8_t> out(65536);
  std::uint64_t remaining = entry->UnpackedSize;
  while (error.empty() && sinkOk && remaining > 0) {
    std::size_t produced = 0;
    const TInflateStep step =
        inflater.Step(out.data(), static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), remaining)), produced);
    remaining -= produced;
    if (produced > 0) sinkOk = Sink(out.data(), produced);
    if (step == TInflateStep::Ended) {
      if (remaining > 0) error = damaged;  // shorter than declared
      break;
    }
    // A step that yields nothing with no input left means the data was cut short; without this
    // test the loop would not end.
    if (step != TInflateStep::Going || (produced == 0 && inflater.InputLeft() == 0)) error = damaged;
  }
  if (error.empty() && sinkOk) {
    // Data beyond the declared size means the entry lies about its size.
    std::uint8_t extra;
    std::size_t produced = 0;
    if (inflater.Step(&extra, 1, produced) == TInflateStep::Damaged || produced == 1) error = damaged;
  }
  if (!error.empty()) throw EFormatError(error);
  return sinkOk;
}

}  // namespace

// With an empty TargetFileName the entry goes to its own listed path, at most once successfully
// per archive object. With a target given it is unpacked each time. Returns false only when the
// entry is not listed; other failures throw.
bool ExtractZipEntry(TUnpackedZip& Archive, const std::string& EntryPath, const std::string& TargetFileName) {
  std::int32_t index;
  if (!Archive.Find(EntryPath, index)) return false;
  TPackedFile* entry = Archive.Entry(index);
  if (TargetFileName.empty() && entry->Extracted) return true;
  // Repeats the test in unpackEntry because O_TRUNC below would already have emptied an existing
  // file by the time that one threw.
  if (entry->UnpackedSize > ZipMaxEntrySize ||
      Archive.ExtractedTotal + entry->UnpackedSize > ZipMaxTotalUnpacked)
    throw EFormatError(FormatMessage("The archive entry \"%s\" is too large to unpack.", EntryPath));

  const std::string output = TargetFileName.empty() ? EntryPath : TargetFileName;
  codecs::ForceFolderOf(output);
  // For a path made from an entry name, O_NOFOLLOW makes the open fail if the last component is a
  // symbolic link, so the write does not land in the link's target. A target chosen by the caller
  // may be a link.
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (TargetFileName.empty() ? O_NOFOLLOW : 0);
  const int fd = ::open(output.c_str(), flags, 0666);
  if (fd < 0) throw EFileError(FormatMessage("Cannot create file \"%s\". %s", output, std::strerror(errno)));

  bool writeOk = true;
  try {
    writeOk = unpackEntry(Archive, entry, EntryPath,
                          [&](const void* Data, std::size_t Count) { return WriteAll(fd, Data, Count); });
  } catch (...) {
    ::close(fd);
    ::unlink(output.c_str());
    throw;
  }
  // Some file systems report a write error only on close, so its result counts as well. A partly
  // written file is removed in each failure case.
  if (::close(fd) != 0) writeOk = false;
  if (!writeOk) {
    ::unlink(output.c_str());
    throw EFileError(FormatMessage("Cannot write file \"%s\".", output));
  }
  Archive.ExtractedTotal += entry->UnpackedSize;
  if (TargetFileName.empty()) entry->Extracted = 1;
  return true;
}

// The buffer may be larger than the entry; bytes past the unpacked size stay as they were.
bool ReadZipEntry(TUnpackedZip& Archive, const std::string& EntryPath, void* Buffer, std::size_t Size) {
  std::int32_t index;
  if (!Archive.Find(EntryPath, index)) return false;
  const TPackedFile* entry = Archive.Entry(index);
  // With this test passed, the check inside the sink does not trigger, as unpackEntry hands over
  // no more than the declared size. That is why its result is not looked at.
  if (entry->UnpackedSize > Size) throw EFormatError(FormatMessage("The archive entry \"%s\" is damaged.", EntryPath));
  std::size_t done = 0;
  unpackEntry(Archive, entry, EntryPath, [&](const void* Bytes, std::size_t Count) {
    if (Count > Size - done) return false;
    std::memcpy(static_cast<char*>(Buffer) + done, Bytes, Count);
    done += Count;
    return true;
  });
  Archive.ExtractedTotal += entry->UnpackedSize;
  return true;
}

bool ReadZipEntry(TUnpackedZip& Archive, const std::string& EntryPath, std::string& Data) {
  Data.clear();
  std::int32_t index;
  if (!Archive.Find(EntryPath, index)) return false;
  const TPackedFile* entry = Archive.Entry(index);
  // The reservation comes before unpackEntry tests the limits, so the declared size is capped
  // here; a false size cannot demand more than ZipMaxEntrySize.
  Data.reserve(static_cast<std::size_t>(std::min<std::int64_t>(entry->UnpackedSize, ZipMaxEntrySize)));
  // If unpacking throws midway, Data keeps the part appended so far, so callers should not use it
  // after an exception.
  unpackEntry(Archive, entry, EntryPath, [&](const void* Bytes, std::size_t Count) {
    Data.append(static_cast<const char*>(Bytes), Count);
    return true;
  });
  Archive.ExtractedTotal += entry->UnpackedSize;
  return true;
}
