#pragma once
// TInsDelOperation: the one reversible step through which all content is
// inserted into and removed from a document, from a typed character to runs
// of paragraphs with their sections, table rows, fields and objects. The step
// holds the content either in the document (InDocument = 1) or in Content;
// every Undo or Redo moves it across and flips the direction.
//
// The step's buffer (Content). Content inside one paragraph is stream bytes
// as a paragraph holds them (Par.h). Content spanning paragraphs is one piece
// per paragraph, then a final part:
//   piece      = stream bytes, PieceEnd (29), and, when the paragraph's format
//                must be restored, PieceFormat (30) and the TParFormat's bytes
//   final part = stream bytes of the head of the paragraph that followed the
//                content (no PieceEnd)
// Text bytes are 32 and up and a 0 byte starts an 8-byte record, so 29 and 30
// are unambiguous where an item starts. TPieceCursor reads the buffer,
// AppendPieceEnd writes a piece's end.
//
// TFastReplaceTextOperation(2): exchange characters of equal length in place.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/containers/Memory.h"
#include "document/history/Operation.h"
#include "document/model/ContentCursor.h"

constexpr std::uint8_t PieceEnd = 29;
constexpr std::uint8_t PieceFormat = 30;

// Reads a step buffer item by item: text runs and records of the pieces'
// streams, piece ends and paragraph formats.
class TPieceCursor {
 public:
  explicit TPieceCursor(const TMemory& Buffer, std::int32_t Pos = 0)
      : data_(Buffer.Data), size_(Buffer.Size), pos_(Pos) {}

  std::int32_t Pos() const { return pos_; }
  // The end of the buffer, or a record or paragraph format cut off by it.
  bool AtEnd() const {
    if (pos_ >= size_) return true;
    if (data_[pos_] == PieceFormat) return pos_ + formatBytes > size_;
    return data_[pos_] == 0 && stream().AtEnd();
  }
  bool AtPieceEnd() const { return pos_ < size_ && data_[pos_] == PieceEnd; }
  bool AtParFormat() const { return pos_ + formatBytes <= size_ && data_[pos_] == PieceFormat; }
  bool AtText() const { return pos_ < size_ && data_[pos_] >= 32; }
  bool AtRecord() const { return pos_ < size_ && data_[pos_] == 0 && !stream().AtEnd(); }

  // The paragraph format at a PieceFormat.
  void GetParFormat(TParFormat& Format) const { std::memcpy(&Format, data_ + pos_ + 1, sizeof Format); }
  // The text from Pos to the end of its run.
  std::string_view Text() const {
    std::int32_t end = pos_;
    while (end < size_ && data_[end] >= 32) ++end;
    return {reinterpret_cast<const char*>(data_ + pos_), static_cast<std::size_t>(end - pos_)};
  }
  std::uint8_t Code() const { return stream().Code(); }
  std::int32_t Value() const { return stream().Value(); }
  bool IsCharRecord() const { return stream().IsCharRecord(); }

  // Over the item; nothing at the end.
  void Next() {
    if (AtEnd()) return;
    const std::uint8_t b = data_[pos_];
    if (b == 0) {
      TContentCursor k = stream();
      k.Next();
      pos_ = k.Pos();
    } else if (b == PieceFormat) {
      pos_ += formatBytes;
    } else if (b >= 32) {
      pos_ += static_cast<std::int32_t>(Text().size());
    } else {
      ++pos_;  // a piece end (or a stray control byte)
    }
  }
  // To the end of the current piece's stream bytes: its PieceEnd, or the end
  // of the buffer in the final part.
  void SkipToPieceEnd() {
    while (!AtEnd() && !AtPieceEnd()) Next();
  }

 private:
  static constexpr std::int32_t formatBytes = 1 + static_cast<std::int32_t>(sizeof(TParFormat));
  TContentCursor stream() const { return TContentCursor(data_, size_, pos_); }

  const std::uint8_t* data_;
  std::int32_t size_;
  std::int32_t pos_;
};

// Ends a piece: PieceEnd, then PieceFormat and the format when one is given.
inline void AppendPieceEnd(TMemory& Buffer, const TParFormat* Format) {
  Buffer.AppendByte(PieceEnd);
  if (!Format) return;
  Buffer.AppendByte(PieceFormat);
  Buffer.Append(Format, sizeof(TParFormat));
}

class TInsDelOperation : public TSubOperation {
 public:
  TInsDelOperation(TDoc* ADoc, std::uint8_t AInDocument);
  ~TInsDelOperation() override;

  std::int32_t FieldMarksKept;
  std::uint8_t Story = 0;
  std::uint8_t InDocument;
  std::int32_t StartPar = 0;
  std::int32_t StartOffset = 0;
  std::int32_t EndPar = 0;
  std::int32_t EndOffset = 0;
  std::int32_t Length = 0;
  std::int32_t ParCount = 0;
  std::uint8_t OwnsObjects = 1;
  TMemory Content;

  // The caret position after the change.
  void GetEndPos(std::int32_t& Par, std::int32_t& Offset) const;
  // Whether the step moved sections between the document and its buffer.
  bool MovedSections() const { return sectionsMoved; }
  void Undo() override;
  std::int64_t MemorySize() const override;
  void Compact() override;

 private:
  void registerObjects(bool inserting);
  void orderSections();
  bool sectionsMoved = false;
  void insertWithin();
  void removeWithin();
  void insertParagraphs();
  void removeParagraphs();
};

// While one lives, the content steps of its document leave the paragraphs'
// numbers (TPar::Index) to it, and it renumbers once, from the first place
// any step changed, when it goes. For a worker that inserts or
// removes paragraphs in many places one after another: each step would
// otherwise renumber every paragraph after it. Meanwhile the numbers of the
// paragraphs after the first change are stale, so the worker must not lay
// out or read them while it lives. Batches nest; the outermost one renumbers.
class TParIndexBatch {
 public:
  explicit TParIndexBatch(TDoc& Doc);
  ~TParIndexBatch();
  TParIndexBatch(const TParIndexBatch&) = delete;
  TParIndexBatch& operator=(const TParIndexBatch&) = delete;
  // Renews the numbers from Par on, or leaves them to the document's
  // open batch.
  static void RenewFrom(TDoc& Doc, std::int32_t Par);

 private:
  TDoc& doc_;
  TParIndexBatch* outer_;
  std::int32_t from_;
};

// Appends to Text the character text of a stream piece.
void TextOfStream(const std::uint8_t* Bytes, std::int32_t Count, TMemory& Text);
// The number of paragraph marks (piece ends) in saved content.
std::int32_t CountPieces(const TMemory& Content);

class TFastReplaceTextOperation : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::int32_t Par = 0;
  std::int32_t Offset = 0;
  std::string Text;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this) + static_cast<std::int64_t>(Text.capacity()); }
};

class TFastReplaceTextOperation2 : public TSubOperation {
 public:
  using TSubOperation::TSubOperation;
  std::int32_t Par = 0;
  std::int32_t Offset = 0;
  std::uint8_t Char = 0;
  void Undo() override;
  std::int64_t MemorySize() const override { return sizeof(*this); }
};
