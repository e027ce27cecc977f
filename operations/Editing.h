#pragma once
// The editing primitives and the text workers: inserting prepared content,
// deleting a range, typing text and deleting the selection. Each change is
// recorded as one insert-and-delete step in the operation being built.
#include <cstdint>

#include "core/containers/Memory.h"
#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

// Flags of the primitives: the objects the content refers to stay owned elsewhere.
constexpr std::uint32_t ifKeepObjectsOwned = 4;

// Inserts prepared content (stream bytes; paragraphs as pieces) at Pos inside
// the open operation; returns the position after it. Formatting the content
// leaves open is closed at its end: the text after it keeps its format.
TTextPos InsertContent(TDoc& Doc, const TMemory& Content, const TTextPos& Pos, std::uint32_t Flags);
// Inserts 8-bit text at Pos inside the open operation: a carriage return or a
// line feed (a CR LF pair once) ends a paragraph, a tab becomes a tab
// character, other control bytes are dropped. Returns the position after it.
TTextPos InsertPlainText(TDoc& Doc, const TMemory& Text, const TTextPos& Pos, std::uint32_t Flags);
// Removes a range inside the open operation. An end at (paragraph count, 0)
// removes whole paragraphs at the end of the document (from offset 0).
void DeleteRange(TDoc& Doc, const TFragment& Range, std::uint32_t Flags);

// Worker of okInputText: (text TMemory, flags *w) inserts text at the caret,
// replacing the selection.
void InputText(TDoc& Doc, const TMemory& Text, std::uint16_t Flags);
// Worker of okDeleteText: (fragments, caret pointer or nil, range pointer or
// nil, flags *w) deletes the range, or else the fragments last first, and
// places the caret at the start of what was deleted (or at the given caret).
void DeleteText(TDoc& Doc, const TCompoundFragment* Fragments, const TTextPos* Caret, const TFragment* Range,
                std::uint16_t Flags);

// Installs the workers of this module in the dispatcher.
void RegisterEditingWorkers();
