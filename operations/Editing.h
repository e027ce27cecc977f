#pragma once
// The editing primitives and the text workers: inserting prepared content,
// deleting a range, typing text and deleting the selection. Each change is
// recorded as one insert-and-delete step in the operation being built.
#include <cstdint>

#include "core/containers/Memory.h"
#include "document/model/Formats.h"
#include "document/model/TextPos.h"

class TDoc;
class TCompoundFragment;

// Flags of the primitives: the objects the content refers to stay owned elsewhere.
constexpr std::uint32_t ifKeepObjectsOwned = 4;
// InsertPlainText: the text is UTF-16 (little-endian code units), not 8-bit.
constexpr std::uint32_t ifUnicodeText = 0x0800;
// CopyRangeTo: move the range instead of copying it.
constexpr std::uint32_t crMove = 0x2000;

// Inserts prepared content (stream bytes; paragraphs as pieces) at Pos inside
// the open operation; returns the position after it. Formatting the content
// leaves open is closed at its end: the text after it keeps its format.
TTextPos InsertContent(TDoc& Doc, const TMemory& Content, const TTextPos& Pos, std::uint32_t Flags);
// Inserts plain text at Pos inside the open operation: 8-bit text in the code
// page of the font in force, or UTF-16 with ifUnicodeText. A carriage return
// or a line feed (a CR LF pair once) ends a paragraph; tab, 11 (line break),
// 12 (page break), 15 (column break), 16 (non-breaking hyphen), 31 (optional
// hyphen), 150 and 151 (en and em dash) and 160 (no-break space) become
// special characters, as do the UTF-16 dashes and spaces the document stores
// so; other control characters are dropped. UTF-16 characters the font's code
// page lacks are stored as wide characters. The text takes Format when given,
// else the format in force at Pos. Returns the position after it.
TTextPos InsertPlainText(TDoc& Doc, const TMemory& Text, const TTextPos& Pos, std::uint32_t Flags,
                         const TCharFormat* Format = nullptr);
// The content of Range (inside its story) as prepared content that starts with
// the format in force at the range's start. Fields, pictures and objects are
// left out (their results and text stay); a section break becomes a paragraph mark.
void CopyRangeContent(TDoc& Doc, const TFragment& Range, TMemory& Content);
// Copies Range to Pos (or moves it there with crMove) inside the open
// operation and returns where the text lies afterwards. A copy leaves fields,
// pictures and objects out as CopyRangeContent does; a move keeps them. Pos
// may not lie inside a moved range.
TFragment CopyRangeTo(TDoc& Doc, const TFragment& Range, const TTextPos& Pos, std::uint32_t Flags);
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
