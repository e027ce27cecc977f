#pragma once
// TInsDelOperation: the one reversible step through which all content is
// inserted into and removed from a document, from a typed character to runs
// of paragraphs with their sections, table rows, fields and objects. The step
// holds the content either in the document (InDocument = 1) or in Content;
// every Undo or Redo moves it across and flips the direction.
//
// Saved content spanning paragraphs: one piece per paragraph (its stream
// bytes, the byte 29, then 30 and the 80 bytes of its TParFormat when that
// must be restored), then the head of the paragraph that followed the
// content. A 0 byte starts an 8-byte record, so 29 and 30 are unambiguous at
// text positions.
//
// TFastReplaceTextOperation(2): exchange characters of equal length in place.
#include <cstdint>
#include <string>

#include "core/containers/Memory.h"
#include "document/history/Operation.h"

constexpr std::uint8_t PieceEnd = 29;
constexpr std::uint8_t PieceFormat = 30;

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
  void Undo() override;
  std::int64_t MemorySize() const override;

 private:
  void registerObjects(bool inserting);
  void orderSections();
  bool sectionsMoved = false;
  void insertWithin();
  void removeWithin();
  void insertParagraphs();
  void removeParagraphs();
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
