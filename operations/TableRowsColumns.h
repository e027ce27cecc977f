#pragma once
// Changing the shape of an existing table: adding a row at an edge of the
// table, inserting rows above or below the selected ones, and deleting cells,
// rows or the whole table.
#include <cstdint>

#include "core/containers/Memory.h"
#include "document/model/TableRow.h"

class TDoc;

// Where the document window or the Enter key adds a row (operation kind 71).
struct TTableInsertPick {
  std::uint8_t Kind = 1;            // 1 a row; anything else a column
  std::int32_t TablePar = 0;        // a paragraph of the table
  TTableRow* SourceRow = nullptr;   // the row the new row copies
  TTableRow* NextRow = nullptr;     // the row the new one goes before; nil: after the table
  std::int32_t Edge = 0;            // twips: the column edge a column goes to
};

// Prepared content of one new row like Source (its Range current): empty
// cells with the formats at the start of Source's cells, then a row end
// holding Row (which the content then owns).
void AppendNewRowContent(TDoc& Doc, const TTableRow& Source, TTableRow* Row, TMemory& Content);
// Kind 71 for a row: a row copying the pick's source row, merges cleared
// after the table. False when nothing was added.
bool AddTableRow(TDoc& Doc, const TTableInsertPick& Pick);
// Kinds 72 (Above) and 73: as many rows as are selected, copies of the first
// (above) or last (below) row of each run of selected rows. Returns the
// closing normalisation's result.
bool InsertRows(TDoc& Doc, bool Above);
// Kind 68: 0 delete cells shifting up, 1 shifting left, 2 delete rows, 3 the table.
enum TDeleteCellsMode : std::uint8_t { dcShiftUp = 0, dcShiftLeft = 1, dcRows = 2, dcTable = 3 };
void DeleteCells(TDoc& Doc, std::uint8_t Mode);

// Also installs the merging and splitting workers (kinds 65 and 66) and
// those of columns and cells (kinds 74-76).
void RegisterTableRowsColumnsWorkers();
