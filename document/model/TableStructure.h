#pragma once
// The table structure of a document as the content stream gives it: a table
// is a run of paragraphs whose format has InTable set; a cell ends with the
// paragraph whose last character is a cell end (4); a row ends with a
// paragraph that holds only its row-end mark (5), whose record names the row's
// TTableRow. The table editing module keeps the cached ranges; these lookups
// read the paragraphs directly and change nothing.
#include <cstdint>

#include "document/model/TextPos.h"

class TDoc;
class TTableRow;
class TCompoundFragment;

bool IsParInTable(const TDoc& Doc, std::int32_t Par);
// The last character of the paragraph is a cell end, or a row end.
bool IsCellEndPar(const TDoc& Doc, std::int32_t Par);
bool IsRowEndPar(const TDoc& Doc, std::int32_t Par);
bool DocHasTables(const TDoc& Doc);
// From offset 0 of the cell's first paragraph to the length of its cell-end paragraph.
void GetCellRange(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The paragraphs of the row that holds Par, to the length of its row-end paragraph.
void GetRowRange(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The whole table around Par (Par must lie in a table).
void GetTableRange(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The definition of the row that holds Par, nil when the row has none.
TTableRow* GetTableRow(const TDoc& Doc, std::int32_t Par);
// 0-based number of the row within its table, and of the cell within its row.
std::int32_t GetRowNumber(const TDoc& Doc, std::int32_t Par);
std::int32_t GetCellNumber(const TDoc& Doc, std::int32_t Par);
// The paragraph is in a cell that a vertical merge covers (not the merge's first cell).
bool IsInMergedCell(const TDoc& Doc, std::int32_t Par);
// The first paragraph of the first cell of the vertical merge that covers the
// cell of Par (Par itself when it lies in no covered cell).
std::int32_t GetMergeOriginPar(const TDoc& Doc, std::int32_t Par);
// Horizontal boundaries of the cell of Par, in twips, from its row definition;
// false when the row has none.
bool GetCellBounds(const TDoc& Doc, std::int32_t Par, std::int32_t& Left, std::int32_t& Right);
// A new compound fragment (the caller releases it) of the cells of the table
// that overlap the span [Left, Right], in the rows numbered FirstRow to
// LastRow (NoRowLimit = no limit); cells covered by a vertical merge are left out.
constexpr std::int32_t NoRowLimit = static_cast<std::int32_t>(0x80000000u);
TCompoundFragment* GetColumnCells(const TDoc& Doc, const TFragment& TableRange, std::int32_t Left,
                                  std::int32_t Right, std::int32_t FirstRow, std::int32_t LastRow);
