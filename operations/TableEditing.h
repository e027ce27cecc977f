#pragma once
// Small pieces the table operations share (TableColumns, TableConversion,
// TableCreation, TableMerging, TableRows, TableRowsColumns): a cell's values
// in a row definition, the character format records that open a prepared
// cell, the caret after a table change, and a compound fragment that goes
// back to its pool on leaving scope. Only the operations' own .cpp files
// include this header; it is not part of what operations/ offers the folders
// above.
#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <memory>

#include "core/containers/Memory.h"
#include "document/layout/Layout.h"
#include "document/model/CompoundFragment.h"
#include "document/model/Doc.h"
#include "document/model/Formats.h"
#include "document/model/Par.h"
#include "document/model/TableGeometry.h"
#include "operations/TableRows.h"

namespace tableedit {

// Value Item (one of the tc* constants) of cell Cell of a row definition.
inline std::int32_t& CellValue(TRowData& Row, std::int32_t Cell, int Item) {
  return Row[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}
inline std::int32_t CellValue(const TRowData& Row, std::int32_t Cell, int Item) {
  return Row[static_cast<std::size_t>(trHeaderSize + Cell * trCellSize + Item)];
}

// The number of cells of a row definition, kept within 0..MaxRowCells.
inline std::int32_t CellCount(const TRowData& Row) { return std::max(0, std::min(Row[trCellCount], MaxRowCells)); }

// The records of every character format field, last field first, as
// prepared content gives them before a mark.
inline void AppendCharFormat(TMemory& Content, const TCharFormat& Format) {
  for (int f = CharFormatFieldCount - 1; f >= 0; --f)
    AppendContentRecord(Content, static_cast<std::uint8_t>(f), Format.Field(f));
}

// A collapsed caret at Pos, now and once the operation ends (its selection
// cleared).
inline void PlaceCaretAfterChange(TDoc& Doc, const TTextPos& Pos) {
  PlaceCaret(Doc, Pos, PlaceCaretCollapse);
  TPostActions& pa = Doc.GetPostActions();
  pa.CaretPos = Pos;
  pa.Selection->Clear();
}

// A compound fragment from the pool that is released when it goes out of
// scope: OwnFragments(GetSomeCells(...)).
using TOwnedFragments = std::unique_ptr<TCompoundFragment, void (*)(TCompoundFragment*)>;
inline TOwnedFragments OwnFragments(TCompoundFragment* Fragments) {
  return TOwnedFragments(Fragments, ReleaseCompoundFragment);
}

}  // namespace tableedit
