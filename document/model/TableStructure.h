#pragma once
// The table structure of a document as the content stream gives it: a table
// is a run of paragraphs whose format has InTable set; a cell ends with the
// paragraph whose last character is a cell end (4); a row ends with a
// paragraph that holds only its row-end mark (5), whose record names the row's
// TTableRow. The lookups change nothing in the document; the table ranges
// and their row lists are cached in TDoc::TableRangeCache and TableRowsCache
// (sorted by start) until TDoc::ClearTableCache. Every walk stops at the
// table's end, so damaged tables (a missing row end, a stray merge) get an
// answer rather than a walk into the text after them.
#include <cstdint>
#include <vector>

#include "document/model/TextPos.h"

class TDoc;
class TTableRow;
class TCompoundFragment;
class TList;

bool IsParInTable(const TDoc& Doc, std::int32_t Par);
// The last character of the paragraph is a cell end, or a row end.
bool IsCellEndPar(const TDoc& Doc, std::int32_t Par);
bool IsRowEndPar(const TDoc& Doc, std::int32_t Par);
bool DocHasTables(const TDoc& Doc);
// From offset 0 of the cell's first paragraph to the length of its cell-end paragraph.
void GetCellRange(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The paragraphs of the row that holds Par, to the length of its row-end paragraph.
void GetRowRange(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The whole table around Par (Par must lie in a table), through the cache.
void GetTableRange(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The cached definitions of the table's rows, top row first (a row whose
// definition is missing from the content gets a spare row of evenly spread
// cells); each row's Range and RowIndex are set. Valid until the cache is
// cleared.
TList& GetCachedTableRows(const TDoc& Doc, std::int32_t Par, TFragment& Range);
// The table range, and the rows of GetCachedTableRows copied into List.
void GetTableRows(const TDoc& Doc, std::int32_t Par, TList& List, TFragment& Range);
// GetTableRows for the start of the first selected fragment, or the caret's paragraph.
void GetCurrentTableRows(const TDoc& Doc, TList& List, TFragment& Range);
// The range of the cell Count cells after the cell of Par (0: that cell);
// the table's last cell (its last row end) when the table ends first.
void GetCellRangeAfter(const TDoc& Doc, std::int32_t Par, std::int32_t Count, TFragment& Range);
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
// false when the row has none. A row-end paragraph gives its last cell's.
bool GetCellBounds(const TDoc& Doc, std::int32_t Par, std::int32_t& Left, std::int32_t& Right);
// The same, but the row-end paragraph (and any cell beyond the row's cell
// count) is a column of its own at RowEndEdge, RowEndEdge; so is a row without
// a definition.
constexpr std::int32_t RowEndEdge = 0x3FFFFFFF;
void GetCellEdges(const TDoc& Doc, std::int32_t Par, std::int32_t& Left, std::int32_t& Right);
// A new compound fragment (the caller releases it) of the cells of the table
// that overlap the span [Left, Right], in the rows numbered FirstRow to
// LastRow (NoRowLimit = no limit); cells covered by a vertical merge are left out.
constexpr std::int32_t NoRowLimit = static_cast<std::int32_t>(0x80000000u);
TCompoundFragment* GetColumnCells(const TDoc& Doc, const TFragment& TableRange, std::int32_t Left,
                                  std::int32_t Right, std::int32_t FirstRow, std::int32_t LastRow);
// The cells of a column selection: every cell, row ends included, whose
// bounds overlap [Left, Right] within the 3-twip tolerance, in the rows whose
// RowIndex is FirstRow..LastRow (FirstRow NoRowLimit: every row); cells of
// vertical merges are included. A new compound fragment the caller releases.
TCompoundFragment* GetTableColumnCells(const TDoc& Doc, const TFragment& TableRange, std::int32_t FirstRow,
                                       std::int32_t Left, std::int32_t Right, std::int32_t LastRow);
// The distinct cell edges of Rows (nil: the rows of the table of Par),
// ascending. With Merge, of two nearly equal neighbours the less used goes
// (on a tie the higher); the scan then moves two places down.
std::vector<std::int32_t> GetTableColumnEdges(const TDoc& Doc, std::int32_t Par, const TList* Rows, bool Merge);

// The fragments cut at row boundaries, touching fragments joined first; row
// ends are never part of the result. A new compound fragment the caller releases.
TCompoundFragment* SplitFragmentsByRows(const TDoc& Doc, const TCompoundFragment& Fragments);
// In place: each fragment widened to whole cells and cut into one fragment per
// cell; fragments starting in the same cell are joined first.
void SplitFragmentsByCells(const TDoc& Doc, TCompoundFragment& Fragments);
// What a cellwise selection covers: 0 cells, 1 columns, 2 rows, 3 the whole table.
enum TTableSelectionKind : std::uint8_t { tskCells = 0, tskColumns = 1, tskRows = 2, tskTable = 3 };
std::uint8_t GetTableSelectionKind(const TDoc& Doc);
// The cell indices, one per row below, of the cells that continue the
// vertical merge starting in the cell of Par; empty when that cell starts none.
std::vector<std::int32_t> GetMergeContinuationCells(const TDoc& Doc, std::int32_t Par);
// The first paragraph of every selected cell, each once, in selection order;
// without a selection the caret's cell.
std::vector<std::int32_t> GetSelectedCellStarts(const TDoc& Doc);
// A caret standing in a row-end paragraph moves on to the next paragraph, and
// on past the cells a vertical merge covers. Always false.
bool MoveCaretOffRowEnd(TDoc& Doc);
