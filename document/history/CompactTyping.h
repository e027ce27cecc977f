#pragma once
// TCompactTyping: a typed character's operation as the history keeps it once
// a later operation has been committed. A typed character (or space, or a
// deletion the typing commands mark alike) is one content step inside one
// paragraph, each selection the caret or cleared; kept whole, with its step,
// list and selection blocks, it costs some 450 bytes. The compact form holds
// what undo needs and nothing more, and Expand gives back an operation equal
// to the one it was made from.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;
class TOperation;

struct TCompactTyping {
  // Content of a removal up to this many bytes is kept here.
  static constexpr std::int32_t ContentBytes = 8;

  std::int32_t Serial = 0;
  std::int32_t StartPar = 0;
  std::int32_t StartOffset = 0;
  std::int32_t EndOffset = 0;
  std::int32_t Length = 0;
  std::int32_t FieldMarksKept = 0;
  TTextPos CaretBefore;
  TTextPos CaretAfter;
  std::uint8_t UndoName = 0;
  std::uint8_t Bits = 0;  // the operation's and the step's flags
  std::uint8_t Story = 0;
  std::uint8_t ContentSize = 0;
  std::uint8_t SingleDeletion = 0;  // a character deleted by Delete or Backspace
  std::uint8_t Content[ContentBytes] = {};

  // The compact form of Op, nil when Op is not a typed character's operation
  // of that shape (then it stays whole).
  static TCompactTyping* From(const TOperation& Op);
  // A new operation of Doc equal to the one this was made from.
  TOperation* Expand(TDoc* Doc) const;
};

// Entries of TDoc::History in compact form carry this tag in the lowest bit.
inline bool IsCompactHistoryEntry(const void* Entry) { return (reinterpret_cast<std::uintptr_t>(Entry) & 1) != 0; }
inline TCompactTyping* CompactHistoryEntry(void* Entry) {
  return reinterpret_cast<TCompactTyping*>(reinterpret_cast<std::uintptr_t>(Entry) & ~std::uintptr_t{1});
}
inline void* TagCompactHistoryEntry(TCompactTyping* Compact) {
  return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(Compact) | 1);
}
