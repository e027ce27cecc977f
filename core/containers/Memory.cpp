/*
 * Implements a byte buffer held in one malloc block with signed 32-bit counts, and a collection of
 * distinct fixed-size records with summed weights. The buffer's editing methods set its length
 * through SetSize, which may move the block, so a pointer into Data may not survive growth. Attach
 * and Detach pass ownership of the block in and out. Loading a file fills a temporary buffer that
 * is swapped in only when complete. The record collection keeps records and weights in two pooled
 * lists whose indices must stay matched.
 */
#include "core/containers/Memory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Exceptions.h"

namespace {

// Doubles from 128 until newSize fits: 129 gives 256. The 64-bit count lets the doubling pass
// INT32_MAX before it is capped.
std::int32_t GrownCapacity(std::int32_t newSize) {
  std::int64_t cap = 128;
  while (cap < newSize) cap *= 2;
  // A buffer holds at most 2 GiB - 1 bytes (its size is a signed 32-bit count).
  return cap > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(cap);
}

}  // namespace

// A block pointer and two counts: paragraphs hold two buffers each.
static_assert(sizeof(TMemory) <= 16);

TMemory::~TMemory() { std::free(Data); }

// Bytes gained by growing are uninitialised. Shrinking keeps the block and its capacity, except
// that size 0 frees it and leaves Data null.
void TMemory::SetSize(std::int32_t NewSize) {
  if (NewSize == Size) return;
  if (NewSize < 0) throw std::bad_alloc();
  const std::int32_t oldSize = Size;
  Size = NewSize;
  if (NewSize == 0) {
    std::free(Data);
    Data = nullptr;
    Capacity = 0;
    return;
  }
  if (NewSize <= Capacity) return;
  const std::int32_t cap = GrownCapacity(NewSize);
  void* block = std::realloc(Data, static_cast<size_t>(cap));
  if (!block) {
    // Leave the buffer as it was: its old content and capacity stay valid.
    Size = oldSize;
    throw std::bad_alloc();
  }
  Data = static_cast<std::uint8_t*>(block);
  Capacity = cap;
}

void TMemory::GrowAppendByte(std::uint8_t B) {
  SetSize(Size + 1);
  Data[Size - 1] = B;
}

// Takes ownership of Block, which must come from malloc because it is later resized or freed here.
// A block with no positive length is freed at once, leaving the buffer empty.
void TMemory::Attach(void* Block, std::int32_t Len) {
  Clear();
  if (!Block || Len <= 0) {
    std::free(Block);
    return;
  }
  Data = static_cast<std::uint8_t*>(Block);
  Size = Capacity = Len;
}

// The caller now owns the block and must release it with std::free; an empty buffer gives null.
void* TMemory::Detach() {
  void* block = Data;
  Data = nullptr;
  Size = Capacity = 0;
  return block;
}

void TMemory::Append(const void* Buffer, std::int32_t Count) {
  if (Count <= 0) return;
  // Summed in 64 bits, since the 32-bit sum could overflow before the comparison.
  if (static_cast<std::int64_t>(Size) + Count > INT32_MAX) throw std::bad_alloc();
  const std::int32_t old = Size;
  // Growth may move the block, so Buffer must not point into this buffer's own data.
  SetSize(Size + Count);
  std::memmove(Data + old, Buffer, static_cast<size_t>(Count));
}

void TMemory::AppendWord(std::uint16_t W) {
  // Low byte first whatever the machine's byte order: 0x1234 is stored as 34 12.
  const std::uint8_t b[2] = {static_cast<std::uint8_t>(W), static_cast<std::uint8_t>(W >> 8)};
  Append(b, 2);
}

void TMemory::AppendInteger(std::int32_t I) {
  // Shifted as unsigned so that negative values keep their bit pattern: -2 is stored as FE FF FF
  // FF.
  const auto u = static_cast<std::uint32_t>(I);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  Append(b, 4);
}

// Writes each UTF-16 unit low byte first, adding neither a length nor a terminator.
void TMemory::AppendWideString(std::u16string_view W) {
  if (W.empty()) return;
  const std::int32_t old = Size;
  if (W.size() > static_cast<size_t>(INT32_MAX / 2)) throw std::bad_alloc();
  SetSize(Size + static_cast<std::int32_t>(W.size() * 2));
  std::uint8_t* p = Data + old;
  for (char16_t c : W) {
    *p++ = static_cast<std::uint8_t>(c);
    *p++ = static_cast<std::uint8_t>(c >> 8);
  }
}

// Pos must lie between 0 and the old size; at the old size nothing moves and this appends.
void TMemory::Insert(const void* Buffer, std::int32_t Pos, std::int32_t Count) {
  if (Count <= 0) return;
  if (static_cast<std::int64_t>(Size) + Count > INT32_MAX) throw std::bad_alloc();
  const std::int32_t old = Size;
  SetSize(Size + Count);
  // The tail moves up first, or the new bytes would overwrite it: with size 10, Pos 4 and Count 3,
  // bytes 4 to 9 go to 7 to 12.
  std::memmove(Data + Pos + Count, Data + Pos, static_cast<size_t>(old - Pos));
  std::memmove(Data + Pos, Buffer, static_cast<size_t>(Count));
}

// The range must lie inside the buffer, as Pos and Count are not checked. The tail moves down
// before the size drops.
void TMemory::Delete(std::int32_t Pos, std::int32_t Count) {
  if (Count <= 0) return;
  std::memmove(Data + Pos, Data + Pos + Count, static_cast<size_t>(Size - Pos - Count));
  SetSize(Size - Count);
}

void TMemory::Assign(const TMemory& Source) {
  if (&Source == this) return;
  SetSize(Source.Size);
  if (Source.Size > 0) std::memcpy(Data, Source.Data, static_cast<size_t>(Source.Size));
}

// A Count of zero or less empties the buffer and frees its block.
void TMemory::SetData(const void* Buffer, std::int32_t Count) {
  SetSize(Count > 0 ? Count : 0);
  if (Count > 0) std::memmove(Data, Buffer, static_cast<size_t>(Count));
}

void TMemory::LoadFromFile(const std::string& FileName) {
  int fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFileError(FormatMessage("Cannot open file \"%s\". %s", FileName, std::strerror(errno)));
  // Other writers are kept out while the file is read (advisory lock).
  struct flock lock {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  // Only a conflicting lock stops the load; when locking fails for another reason, such as a file
  // system without support, reading goes on. Closing the descriptor releases the lock.
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && (errno == EAGAIN || errno == EACCES)) {
    ::close(fd);
    throw EFileError(FormatMessage("Cannot open file \"%s\". The file is in use by another program.", FileName));
  }
  struct stat st {};
  // Only regular files have a size to rely on here, and it must fit the buffer's signed 32-bit
  // count.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) {
    ::close(fd);
    throw EFileError(FormatMessage("Cannot read file \"%s\".", FileName));
  }
  TMemory tmp;
  tmp.SetSize(static_cast<std::int32_t>(st.st_size));
  std::int64_t done = 0;
  while (done < st.st_size) {
    ssize_t n = ::read(fd, tmp.Data + done, static_cast<size_t>(st.st_size - done));
    if (n < 0 && errno == EINTR) continue;
    // An early end of file also stops the loop; the size check below then rejects the short read.
    if (n <= 0) break;
    done += n;
  }
  ::close(fd);
  if (done != st.st_size) throw EFileError(FormatMessage("Cannot read file \"%s\".", FileName));
  // Until this point a failure leaves the old content untouched. After the swap, tmp holds the old
  // block and frees it.
  std::swap(Data, tmp.Data);
  std::swap(Size, tmp.Size);
  std::swap(Capacity, tmp.Capacity);
}

void TMemory::SaveToFile(const std::string& FileName) const {
  int fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) throw EFileError(FormatMessage("Cannot create file \"%s\". %s", FileName, std::strerror(errno)));
  std::int64_t done = 0;
  while (done < Size) {
    ssize_t n = ::write(fd, Data + done, static_cast<size_t>(Size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  bool ok = done == Size;
  // Some file systems report a failed write only on close, so its result counts too.
  if (::close(fd) != 0) ok = false;
  if (!ok) throw EFileError(FormatMessage("Cannot write file \"%s\".", FileName));
}

TFrequencyMemList::TFrequencyMemList(std::int32_t RecordSize_)
    : Records(AcquireList()), Weights(AcquireList()), RecordSize(RecordSize_) {}

TFrequencyMemList::~TFrequencyMemList() {
  // Release does not free items, so the record copies must be freed before the list returns to the
  // pool.
  Records->FreeBlocks();
  Records->Release();
  Weights->Release();
}

// Compares whole records byte by byte, so padding inside a record must be set consistently for
// equal records to match.
std::int32_t TFrequencyMemList::IndexOf(const void* Record) const {
  for (std::int32_t i = Records->Count - 1; i >= 0; --i)
    if (std::memcmp(Records->GetItem(i), Record, static_cast<size_t>(RecordSize)) == 0) return i;
  return -1;
}

// Adds Weight to an equal record or stores a copy of a new one. Only a strictly greater weight
// takes the maximum, so ties keep the earlier leader: after A 2 and B 3, adding 1 to A leaves B
// leading, and another 1 puts A ahead with 4.
void TFrequencyMemList::Add(const void* Record, std::int32_t Weight) {
  std::int32_t i = Records->Count == 0 ? -1 : IndexOf(Record);
  if (i >= 0) {
    std::int32_t w = WeightAt(i) + Weight;
    Weights->PutInt(i, w);
    if (w > MaxWeight) {
      MaxWeight = w;
      MaxIndex = i;
    }
    return;
  }
  // At least one byte is requested, because malloc(0) may return null and would look like a
  // failure.
  void* copy = std::malloc(static_cast<size_t>(RecordSize > 0 ? RecordSize : 1));
  if (!copy) throw std::bad_alloc();
  if (RecordSize > 0) std::memcpy(copy, Record, static_cast<size_t>(RecordSize));
  const bool first = Records->Count == 0;
  Records->Add(copy);
  Weights->AddInt(Weight);
  // The first record becomes the maximum whatever its weight, even zero or negative.
  if (first || Weight > MaxWeight) {
    MaxWeight = Weight;
    MaxIndex = Records->Count - 1;
  }
}
