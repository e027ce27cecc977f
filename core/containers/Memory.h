#pragma once
// TMemory: the growable byte buffer in which content streams, undo data,
// files read into memory, clipboard payloads and writer output travel.
// TFrequencyMemList: counts how often each distinct fixed-size record occurs.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/containers/List.h"
#include "core/containers/Object.h"

// A plain value without a virtual table: a paragraph holds two of them, so
// every byte counts. Nothing deletes one through a base pointer; a class
// built on it that must live in an owning TList adds TObject itself.
class TMemory {
 public:
  TMemory() = default;
  TMemory(const TMemory&) = delete;
  TMemory& operator=(const TMemory&) = delete;
  ~TMemory();

  // The owned block; meaningful only while Size > 0.
  std::uint8_t* Data = nullptr;
  std::int32_t Size = 0;
  std::int32_t Capacity = 0;

  // The only operation that allocates or releases. Growing gives the smallest
  // power of two >= NewSize, at least 128; shrinking never reallocates;
  // NewSize 0 releases the block. Bytes added by growing are not cleared.
  void SetSize(std::int32_t NewSize);
  void Clear() { SetSize(0); }
  // Takes ownership of a block allocated with std::malloc.
  void Attach(void* Block, std::int32_t Len);
  // Gives up the block to the caller (who frees it with std::free); the buffer is empty after.
  void* Detach();

  void Append(const void* Buffer, std::int32_t Count);
  void AppendByte(std::uint8_t B) {
    if (Size < Capacity) {
      Data[Size++] = B;
    } else {
      GrowAppendByte(B);
    }
  }
  void AppendWord(std::uint16_t W);
  void AppendInteger(std::int32_t I);
  void AppendString(std::string_view S) { Append(S.data(), static_cast<std::int32_t>(S.size())); }
  void AppendWideString(std::u16string_view W);
  void AppendMemory(const TMemory& Other) { Append(Other.Data, Other.Size); }
  // Grows by Count and moves the bytes from Pos up; Pos == Size appends.
  void Insert(const void* Buffer, std::int32_t Pos, std::int32_t Count);
  void Delete(std::int32_t Pos, std::int32_t Count);
  void Assign(const TMemory& Source);
  void SetData(const void* Buffer, std::int32_t Count);

  // Replace the content with the whole file / write the content to a file.
  // Both throw EFileError when the file cannot be opened, read or written;
  // the buffer is unchanged when loading fails.
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName) const;

  std::string_view View() const {
    return Size > 0 ? std::string_view(reinterpret_cast<const char*>(Data), static_cast<size_t>(Size))
                    : std::string_view();
  }

 private:
  void GrowAppendByte(std::uint8_t B);
};

class TFrequencyMemList : public TObject {
 public:
  explicit TFrequencyMemList(std::int32_t RecordSize);
  ~TFrequencyMemList() override;
  TFrequencyMemList(const TFrequencyMemList&) = delete;
  TFrequencyMemList& operator=(const TFrequencyMemList&) = delete;

  // One owned copy of each distinct record, in order of first appearance.
  TList* Records;
  // The accumulated weight of the record at the same index.
  TList* Weights;
  std::int32_t RecordSize;
  std::int32_t MaxWeight = 0;
  std::int32_t MaxIndex = -1;

  void Add(const void* Record, std::int32_t Weight);
  std::int32_t IndexOf(const void* Record) const;
  std::int32_t WeightAt(std::int32_t Index) const { return static_cast<std::int32_t>(Weights->GetInt(Index)); }
  const void* RecordAt(std::int32_t Index) const { return Records->GetItem(Index); }
};
