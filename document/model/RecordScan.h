#pragma once
// ForEachRecord: the scan that looks at every record of a run of paragraphs
// (fonts and colours in use, field marks, notes in a range).
#include <cstdint>
#include <algorithm>
#include <type_traits>
#include <utility>

#include "document/model/ContentCursor.h"
#include "document/model/Doc.h"
#include "document/model/TextPos.h"

// Calls Fn(Par, Cursor) for every record of the paragraphs from Range's start
// paragraph to its end paragraph (whole paragraphs: the cursor's Offset lets
// the caller keep to the range's offsets). A Fn that returns bool stops the
// scan by returning false; ForEachRecord then returns false.
template <class Fn>
bool ForEachRecord(const TDoc& Doc, const TFragment& Range, Fn&& F) {
  const std::int32_t last = std::min(Range.EndPos.Par, Doc.GetParCount() - 1);
  for (std::int32_t par = std::max(0, Range.StartPos.Par); par <= last; ++par) {
    for (TContentCursor k(Doc.GetPar(par)->Content); !k.AtEnd(); k.Next()) {
      if (k.AtText()) continue;
      if constexpr (std::is_same_v<std::invoke_result_t<Fn&, std::int32_t, const TContentCursor&>, bool>) {
        if (!F(par, std::as_const(k))) return false;
      } else {
        F(par, std::as_const(k));
      }
    }
  }
  return true;
}

// Every paragraph of a document, for ForEachRecord.
inline TFragment WholeDocument(const TDoc& Doc) {
  TFragment f;
  f.StartPos.Par = 0;
  f.StartPos.Offset = 0;
  f.EndPos.Par = Doc.GetParCount() - 1;
  f.EndPos.Offset = 0;
  return f;
}
