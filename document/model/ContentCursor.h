#pragma once
// TContentCursor: the one reader of a paragraph's content stream (Par.h gives
// its layout). It stands on one item at a time, a run of text or a record,
// and keeps both the stream byte (Pos) and the character position (Offset:
// every text byte and every record of codes 23-29 counts one). It reads only:
// changes go through TMemory (InsertContentRecord, RemoveContentRecord).
//
// A record cut off by the end of the stream carries nothing: the cursor is
// AtEnd on it, as at the end itself.
//
// Beside it: the small maps from a record to what it means (ApplyFormatRecord,
// WideCharOfRecord) and ContentAt, which finds the item of a character.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"

class TContentCursor {
 public:
  // A cursor at byte Pos of a stream, which must be the start of an item or a
  // byte inside a run; Offset is the character position there (the caller's
  // word: 0 for a walk from the start).
  explicit TContentCursor(const TMemory& Stream, std::int32_t Pos = 0, std::int32_t Offset = 0)
      : data_(Stream.Data), size_(Stream.Size), pos_(Pos), offset_(Offset) {}
  TContentCursor(const std::uint8_t* Data, std::int32_t Size, std::int32_t Pos = 0, std::int32_t Offset = 0)
      : data_(Data), size_(Size), pos_(Pos), offset_(Offset) {}

  std::int32_t Pos() const { return pos_; }
  std::int32_t Offset() const { return offset_; }
  // The end of the stream, or a record cut off by it.
  bool AtEnd() const { return pos_ >= size_ || (data_[pos_] == 0 && pos_ + ContentRecordSize > size_); }

  // ---- The item the cursor stands on (not AtEnd) ----
  bool AtText() const { return pos_ < size_ && data_[pos_] != 0; }
  bool AtRecord() const { return pos_ + ContentRecordSize <= size_ && data_[pos_] == 0; }
  // The text from Pos to the end of its run.
  std::string_view Text() const {
    return {reinterpret_cast<const char*>(data_ + pos_), static_cast<std::size_t>(runEnd() - pos_)};
  }
  // The text byte at Pos.
  std::uint8_t Char() const { return data_[pos_]; }
  std::uint8_t Code() const { return data_[pos_ + 1]; }
  std::int32_t Value() const {
    std::uint32_t v;
    std::memcpy(&v, data_ + pos_ + 3, 4);
    return static_cast<std::int32_t>(v);  // the stream is little-endian, as every supported host
  }
  TContentRecord Record() const { return ReadContentRecord(data_, pos_); }
  // A record that occupies a character position (codes 23-29).
  bool IsCharRecord() const { return IsCharCode(Code()); }
  // A record that sets a field of the character format (codes 0-22).
  bool IsFormatRecord() const { return Code() <= ccLastFormat; }
  // A field's start or end mark.
  bool IsFieldMark() const { return Code() == ccFieldStart || Code() == ccFieldEnd; }
  // The byte after the item (for text: after its run).
  std::int32_t ItemEnd() const { return AtText() ? runEnd() : pos_ + ContentRecordSize; }

  // ---- Moves ----
  // Over the run (from Pos to its end) or the record; nothing at the end.
  void Next() {
    if (pos_ >= size_) return;
    if (data_[pos_] != 0) {
      const std::int32_t end = runEnd();
      offset_ += end - pos_;
      pos_ = end;
    } else {
      if (pos_ + ContentRecordSize > size_) return;  // a cut-off record stays the end
      offset_ += IsCharCode(data_[pos_ + 1]) ? 1 : 0;
      pos_ += ContentRecordSize;
    }
    runEnd_ = -1;
  }
  // Back over the run or record that ends at Pos (for text: to the start of
  // its run); false, without moving, at the start of the stream.
  bool Prev() {
    if (pos_ <= 0) return false;
    runEnd_ = -1;
    if (recordEndsAt(pos_)) {
      pos_ -= ContentRecordSize;
      if (IsCharCode(data_[pos_ + 1])) --offset_;
      return true;
    }
    const std::int32_t p = runStartBefore(pos_);
    offset_ -= pos_ - p;
    pos_ = p;
    return true;
  }
  // Forward over N character positions, the records without one on the way
  // included; stops right after the N-th (inside a run if it is there).
  // Returns the number passed, less than N only at the end.
  std::int32_t SkipChars(std::int32_t N) {
    std::int32_t passed = 0;
    while (passed < N && !AtEnd()) {
      if (AtText()) {
        std::int32_t step;
        if (runEnd_ >= 0) {
          step = std::min(N - passed, runEnd_ - pos_);
        } else {
          // Only as far as the characters still wanted: the run may go on far beyond.
          const std::int32_t window = std::min(N - passed, size_ - pos_);
          const void* zero = std::memchr(data_ + pos_, 0, static_cast<std::size_t>(window));
          step = zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - (data_ + pos_)) : window;
        }
        pos_ += step;
        offset_ += step;
        passed += step;
        if (pos_ == runEnd_) runEnd_ = -1;  // inside the run the known end still holds
      } else {
        if (IsCharCode(data_[pos_ + 1])) {
          ++passed;
          ++offset_;
        }
        pos_ += ContentRecordSize;
      }
    }
    return passed;
  }
  // Over a record that takes no character position, to the next record at
  // the same character position: true when the cursor now stands on a record
  // (of any kind). False, without moving, on text, on a character record or
  // at the end.
  bool NextRecordHere() {
    if (!AtRecord() || IsCharCode(data_[pos_ + 1])) return false;
    pos_ += ContentRecordSize;
    runEnd_ = -1;
    return AtRecord();
  }

 private:
  bool recordEndsAt(std::int32_t P) const {
    return P >= ContentRecordSize && data_[P - 1] == 1 && data_[P - ContentRecordSize] == 0;
  }
  // The start of the text run that holds the byte before P: just after the
  // record that ends before it, else after the last zero byte, else 0. Text
  // holds no zero byte and a record starts with one, so the record (if any)
  // ends within a record's length after the last zero: one backward search.
  std::int32_t runStartBefore(std::int32_t P) const {
    const void* zero = memrchr(data_, 0, static_cast<std::size_t>(P - 1));
    if (!zero) return 0;
    const std::int32_t z = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - data_);
    for (std::int32_t q = std::min(P - 1, z + ContentRecordSize); q > z + 1; --q)
      if (recordEndsAt(q)) return q;
    return z + 1;
  }
  // The end of the run at Pos, found once per run.
  std::int32_t runEnd() const {
    if (runEnd_ < 0) {
      const void* zero = std::memchr(data_ + pos_, 0, static_cast<std::size_t>(size_ - pos_));
      runEnd_ = zero ? static_cast<std::int32_t>(static_cast<const std::uint8_t*>(zero) - data_) : size_;
    }
    return runEnd_;
  }

  const std::uint8_t* data_;
  std::int32_t size_;
  std::int32_t pos_;
  std::int32_t offset_;
  mutable std::int32_t runEnd_ = -1;  // -1: not yet known
};

// The item that holds character Offset of a paragraph: inside a run, or the
// character record (after the records without a character position that stand
// before it). Offsets below 0 give the first character; offsets at or beyond
// the length give the last one (the closing mark), or the start of an empty stream.
inline TContentCursor ContentAt(const TPar& Par, std::int32_t Offset) {
  TContentCursor k(Par.Content);
  k.SkipChars(Offset < 0 ? 0 : Offset);
  while (!k.AtEnd() && !k.AtText() && !k.IsCharRecord()) k.Next();
  if (!k.AtEnd()) return k;
  // Beyond the text: back to the last character.
  while (k.Prev()) {
    if (k.AtText()) {
      k.SkipChars(static_cast<std::int32_t>(k.Text().size()) - 1);
      return k;
    }
    if (k.IsCharRecord()) return k;
  }
  return k;
}

// A format record sets the field of its code.
inline void ApplyFormatRecord(TCharFormat& Format, std::uint8_t Code, std::int32_t Value) {
  if (Code <= ccLastFormat) Format.Field(Code) = Value;
}

// The UTF-16 unit of a record that occupies a character position; 0 for the others.
inline char16_t WideCharOfRecord(std::uint8_t Code, std::int32_t Value) {
  if (Code == ccWideChar) return static_cast<char16_t>(Value & 0xFFFF);
  return static_cast<char16_t>(CharTextOfRecord(Code, Value));
}

// The byte of the last record that takes a character position (a paragraph
// mark, a cell end, a break) when no text stands after it; -1 otherwise.
inline std::int32_t LastCharRecordPos(const TMemory& Stream) {
  TContentCursor k(Stream, Stream.Size);
  while (k.Prev()) {
    if (k.AtText()) return -1;
    if (k.IsCharRecord()) return k.Pos();
  }
  return -1;
}

// Gives the record at byte Pos of a stream another code and value (nothing
// when no record starts there).
inline void ReplaceContentRecord(TMemory& Stream, std::int32_t Pos, std::uint8_t Code, std::int32_t Value) {
  if (Pos < 0 || Pos + ContentRecordSize > Stream.Size || Stream.Data[Pos] != 0) return;
  TContentRecord r = ReadContentRecord(Stream.Data, Pos);
  r.Code = Code;
  r.SetValue(Value);
  std::memcpy(Stream.Data + Pos, &r, sizeof r);
}

// Removes the record at byte Pos of a stream (nothing when none starts there).
inline void RemoveContentRecord(TMemory& Stream, std::int32_t Pos) {
  if (Pos >= 0 && Pos + ContentRecordSize <= Stream.Size && Stream.Data[Pos] == 0)
    Stream.Delete(Pos, ContentRecordSize);
}
