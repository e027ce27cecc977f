#pragma once
// Field marks as the text holds them: where a field's start and end marks
// stand, read from the paragraphs' streams (the positions the editing code
// trusts, whatever state the field index is in).
#include <cstdint>

#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/TextPos.h"

// Calls Visit(par, code, id, offset) for each field mark of the paragraphs
// First..Last, offset being the character the mark stands before.
template <typename F>
void ForEachFieldMark(const TDoc& Doc, std::int32_t First, std::int32_t Last, F Visit) {
  for (std::int32_t par = First; par <= Last && par < Doc.GetParCount(); ++par) {
    std::int32_t offset = 0;
    for (TContentCursor k(Doc.GetPar(par)->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) {
        offset += static_cast<std::int32_t>(k.Text().size());
      } else if (k.Code() == ccFieldStart || k.Code() == ccFieldEnd) {
        Visit(par, k.Code(), k.Value(), offset);
      } else if (k.IsCharRecord()) {
        ++offset;
      }
    }
  }
}

// The positions of a field's two marks; false when either is missing.
inline bool FindFieldMarks(const TDoc& Doc, std::int32_t Id, TTextPos& Start, TTextPos& End) {
  bool start = false, end = false;
  ForEachFieldMark(Doc, 0, Doc.GetParCount() - 1,
                   [&](std::int32_t par, std::uint8_t code, std::int32_t id, std::int32_t offset) {
                     if (id != Id) return;
                     if (code == ccFieldStart && !start) {
                       Start = TTextPos{par, offset, 0, 0};
                       start = true;
                     } else if (code == ccFieldEnd) {
                       End = TTextPos{par, offset, 0, 0};
                       end = true;
                     }
                   });
  return start && end;
}
